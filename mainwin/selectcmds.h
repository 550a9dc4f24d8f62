// The commands that change which entries of the active panel are selected: by a mask or the
// cursor entry's extension, all, none, inverted, only the selected kept, and a list of names from
// a file or the clipboard; and Space in a list.
#pragma once

#include <string>

#include "foundation/panelstate.h"
#include "platform/win16/wintypes.h"

class TKORVANE;

// The mask of the last group selection that changed something (the dialog's preset).
extern std::string LastGroupMask;

// caption nullptr: the cursor entry's extension; select false unselects.
void SelectGroupCommand(HWND owner, const char* caption, bool select);
// The same with a mask given (the dialog's answer); true when something changed.
bool SelectByMask(PanelSide side, const std::string& mask, bool select);
void SelectAllCommand();
void InvertSelectionCommand();
void ShowOnlySelectedCommand(PanelSide side);
// Selects the names of a list (lines: names, paths, masks, "name\" for a directory). text is
// read whole, whatever its length.
void SelectListedNames(PanelSide side, const std::string& text);
void LoadSelectionFromList(HWND owner, PanelSide side, const char* file);

// Space in the active list: with text on the command line a blank is typed there (true: the key
// is used up); else an unselected folder under the cursor gets its size counted and shown, and
// the key goes on to select it (false).
bool SpaceKeyCommand(TKORVANE& form);

// Registers 521-525, 527, 528, 2023, 2032, 2033.
void InstallSelectionCommands();
