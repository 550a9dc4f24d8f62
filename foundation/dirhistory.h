// The directory history of each panel and its last local drive path (the tables themselves live
// with the main-window procedures' unit start, foundation/mainprocs.h).
#pragma once

#include <string>

#include "foundation/panelstate.h"
#include "platform/win16/wintypes.h"

// Adds a place to the side's history: the history text of the path, not again when it is the
// current place, the oldest dropped when all 50 slots are used, the slots after it freed.
void AddToDirHistory(PanelSide side, const char* path, int archivePathLen);
// The history text of a place (what AddToDirHistory stores).
std::string DirHistoryText(PanelSide side, const char* path, int archivePathLen);
// GetPanelDir of the side, when it is a drive path, becomes its last local path.
void RememberLocalPath(PanelSide side);
// The last local path, or the default drive root when none is remembered (260-byte buffer).
void GetLastLocalPath(PanelSide side, char* buffer);
// The side goes back to its last local path (or the default drive root) and window re-reads it.
void RestoreLocalPath(HWND window, PanelSide side);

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
