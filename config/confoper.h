// The Operation page (how the program behaves) and the Edit/View page (the viewer for F3 and the
// editor for F4) of the options dialog.
#pragma once

#include <string>

class TDLGCONFIGALL;

void BuildOperationPage(TDLGCONFIGALL& dialog);
void LoadOperationPage(TDLGCONFIGALL& dialog);
void SaveOperationPage(TDLGCONFIGALL& dialog);

void BuildEditViewPage(TDLGCONFIGALL& dialog);
void LoadEditViewPage(TDLGCONFIGALL& dialog);
void SaveEditViewPage(TDLGCONFIGALL& dialog);
// Hands out the three key labels so that the chosen viewer mode (0..2) shows the first one.
void RelabelViewerKeys(TDLGCONFIGALL& dialog, int viewerMode);
// A command written to the settings file: a text that begins with a double quote gets one more
// pair around it, since reading a profile string strips one pair.
std::string ProfileCommandText(const std::string& command);
