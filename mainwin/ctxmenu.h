// The program's own popup menu for the entry under the cursor (or the selection) of the active
// panel: open, the desktop's other applications for the entry, view, edit, print, copy, rename,
// move, create shortcut, delete and properties. Each item runs the numbered command of the same
// meaning; an application item runs that application on the entry.
#pragma once

#include <string>
#include <vector>

#include "foundation/panelstate.h"
#include "platform/vcl/placement.h"
#include "platform/win16/wintypes.h"

class TKORVANE;
class tfileitem;

// The menu identifiers of the entry's applications: 15000 + the application's index.
constexpr UINT kFirstVerbItem = 15000;
constexpr UINT kLastVerbItem = 15100;

// The menu's first line for an entry: its name, the tail lower-cased for an entry without a short
// name when Small83Names is on, cut to 32 characters and "..", a directory in brackets with
// DirBrackets.
std::string ContextMenuName(const tfileitem& entry);

// Builds and runs the menu at a screen position.
void ShowEntryContextMenu(TKORVANE& form, int x, int y);

// The desktop's applications for the active panel's cursor entry (its MIME type's, the default
// one, which Open starts, left out). addMode: appends an item 15000 + index for each to menu.
// Otherwise runs the application of verbIndex on the entry in the panel's folder; process (when
// given) receives the started process, which the caller then owns. True when something was added
// or started.
bool AddDirectoryShellVerbs(HWND window, bool addMode, int verbIndex, std::vector<kvwin::TrackItem>* menu,
                            HANDLE* process = nullptr);

// Command 2500 (Shift+F10): the menu at the left-bottom corner of the cursor entry's row.
void ContextMenuCommand(TKORVANE& form);
// Timer 3: the menu after the right button was held on an entry (or right after its release when
// the right button does not select).
void RightButtonHoldMenu(TKORVANE& form);

// Registers command 2500 and the right-button hold timer.
void InstallContextMenu();
