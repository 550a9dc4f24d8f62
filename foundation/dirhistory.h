// The directory history of each panel and its last local drive path (the tables themselves live
// with the main-window procedures' unit start, foundation/mainprocs.h).
#pragma once

#include <functional>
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

// The URL under which a connection drive path ("d:" and a remote path) is remembered.
// FIXME: filled by the remote connections (the slot's proxy, scheme, user and host); until they
// exist a connection path is remembered as it is.
extern std::function<std::string(const char* path)> ConnectionHistoryText;

// What going to a history place needs of the units above the foundation.
struct TDirHistoryHooks {
    // Shows a path in a side (archivePathLen: the archive file's name length, 0 = none).
    std::function<void(PanelSide side, const char* path, int archivePathLen)> ShowPathInPanel;
    // Moves the tree of a side in tree view to a directory.
    std::function<void(const char* dir, PanelSide treeSide)> ShowPathInTreeView;
    // FIXME: the remote connections reuse an open connection to the same host and user that the
    // other side does not show, else open the URL (with its proxy prefix) in the side and create
    // the connection toolbar; until they exist a remembered URL answers "Function not implemented!".
    std::function<void(HWND window, PanelSide side, const char* url)> OpenConnectionPlace;
};
TDirHistoryHooks& DirHistoryHooks();
