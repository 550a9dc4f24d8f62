// The places a panel records in its directory history, and its last local drive path (the
// tables themselves live with the main-window procedures' unit start, foundation/mainprocs.h).
// Going back and forth in the history is the main window's (mainwin/dirhistory.h).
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
