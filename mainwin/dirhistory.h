// The directory history commands of the main window. The places themselves are recorded below it
// (foundation/placehistory.h), wherever a panel changes its folder.
#pragma once

#include "foundation/placehistory.h"
#include "platform/win16/wintypes.h"

// Commands 570 and 571 for the active side (the other side when the active one shows the tree
// of the other's drive).
void DirHistoryBack(HWND window);
void DirHistoryForward(HWND window);
// Goes to the place of slot index; with HistoryAppend off the position moves there first, so
// that nothing is added on arrival.
void GoToDirHistory(HWND window, PanelSide side, int index);
// Opens a history text in the side: a connection URL (with its proxy prefix) through the
// connections, a local or archive place (a "/" marks the archive file's end) in the panel.
// A text only ever changes the side's folder.
void GoToHistoryPath(HWND window, PanelSide side, const char* text);
