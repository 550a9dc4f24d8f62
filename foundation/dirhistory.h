// The directory history of each panel and its last local drive path (the tables themselves live
// with the main-window procedures' unit start, foundation/mainprocs.h).
#pragma once

#include <functional>
#include <string>

#include "foundation/panelstate.h"

// Adds a place to the side's history: the history text of the path, not again when it is the
// current place, the oldest dropped when all 50 slots are used, the slots after it freed.
void AddToDirHistory(PanelSide side, const char* path, int archivePathLen);
// The history text of a place (what AddToDirHistory stores).
std::string DirHistoryText(PanelSide side, const char* path, int archivePathLen);
// GetPanelDir of the side, when it is a drive path, becomes its last local path.
void RememberLocalPath(PanelSide side);
// The last local path, or the default drive root when none is remembered (260-byte buffer).
void GetLastLocalPath(PanelSide side, char* buffer);

// The URL under which a connection drive path ("d:" and a remote path) is remembered.
// FIXME: filled by the remote connections (the slot's proxy, scheme, user and host); until they
// exist a connection path is remembered as it is.
extern std::function<std::string(const char* path)> ConnectionHistoryText;
