// The Tabstops page of the options dialog: where the columns of the full file list begin, how sizes
// and dates are shown. The columns are the main window's, in pixels; the page shows them in
// quarters of the panel font's average character width.
#pragma once

class TDLGCONFIGALL;
class TEdit;

void BuildTabstopsPage(TDLGCONFIGALL& dialog);
void LoadTabstopsPage(TDLGCONFIGALL& dialog);
void SaveTabstopsPage(TDLGCONFIGALL& dialog);
// Cancel puts back the columns and the century switch as they were when the page was loaded.
void UndoTabstopsPage(TDLGCONFIGALL& dialog);
void id_TabDefaultsClick(TDLGCONFIGALL& dialog);
// One step of a spin bar: code 0 adds one, code 1 takes one away; never below 0; -1 stays.
void SpinEditValue(TEdit* edit, int code);
// The pixels of a column typed in quarter characters, kept within what a 16-bit column holds.
int ColumnPixels(int charUnits);
