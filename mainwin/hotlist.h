// The two popup menus of folders: the directory hotlist of [DirMenu] (with its entries to add or
// remove the current folder and to edit the list) and the directory history of a panel.
#pragma once

#include <string>

#include "foundation/panelstate.h"
#include "platform/win16/wintypes.h"

class TKORVANE;

// Menu item ids: the hotlist's entries 16001 + entry number, add or remove 16000, configure
// 16001; the history's entries 17001 + history index.
constexpr UINT kHotlistAddId = 16000;
constexpr UINT kHotlistConfigureId = 16001;
constexpr UINT kHistoryFirstId = 17001;
constexpr UINT kHistoryLastId = 17001 + 199;

// When the last hotlist or history menu was tracked (GetTickCount): a click that closed it is
// not taken for a click on the panels.
extern DWORD DirMenuTrackTime;

// Command 526 at a screen point: the hotlist of the side.
void ShowHotlistMenu(HWND window, PanelSide side, int x, int y);
// Item 16000: the side's folder leaves the hotlist when it is there, else the user names a new
// entry for it.
void AddToHotlist(HWND window, PanelSide side);
// Copies the [DirMenu] value of key keyText formatted with from to the key formatted with to;
// an empty value deletes the target key.
void MoveHotlistKey(WORD keyText, int to, int from);
// Command 572 at a screen point: the newest places of the side's history.
void ShowDirHistoryMenu(HWND window, PanelSide side, int x, int y);
// Doubles every "&" so that a menu shows it (at most 259 characters).
std::string DoubleAmpersands(const std::string& text);
// The side's place as the hotlist names it: a local path with "\", a connection's URL.
std::string PanelPlaceUrl(PanelSide side);

// A choice of these menus that arrived as WM_COMMAND (menus tracked without an answer);
// false when the id is none of theirs.
bool RunDirMenuChoice(HWND window, UINT id);

// The dispatcher's rows: 526 and 572 with their position from extra.
void HotlistMenuCommand(TKORVANE& form, LONG extra);
void DirHistoryMenuCommand(TKORVANE& form, LONG extra);

// Timer 10: the history of the path bar the mouse is still held in.
void PathBarHoldTimer(HWND window);
