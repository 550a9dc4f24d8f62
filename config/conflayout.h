// The Layout page (the parts of the main window) and the Display page (which files are listed and
// how) of the options dialog.
#pragma once

class TDLGCONFIGALL;
class TObject;

void BuildLayoutPage(TDLGCONFIGALL& dialog);
void LoadLayoutPage(TDLGCONFIGALL& dialog);
void SaveLayoutPage(TDLGCONFIGALL& dialog);
void Layoutclick(TDLGCONFIGALL& dialog, TObject* sender);

void BuildDisplayPage(TDLGCONFIGALL& dialog);
void LoadDisplayPage(TDLGCONFIGALL& dialog);
void SaveDisplayPage(TDLGCONFIGALL& dialog);
void SymbolsClick(TDLGCONFIGALL& dialog, TObject* sender);
