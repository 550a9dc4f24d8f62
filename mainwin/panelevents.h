// The events of the panels' own controls (list focus, selection change, root and parent buttons,
// the drive lists) and the function-key buttons, with the front ends that route copy, move and
// delete by the kinds of the two panels: local, archive, connection or search result.
#pragma once

#include "foundation/panelstate.h"
#include "platform/win16/wintypes.h"

class TKORVANE;
class TDrivePanel;

// A list got the focus: its side becomes the active one and its drive bar follows it.
void ListEnter(TKORVANE& form, PanelSide side);
// The selection of a side changed: its status line is rebuilt when it shows something else now.
void ListChange(TKORVANE& form, PanelSide side);
// A click on a section of a side's column header: sort by that column.
void HeaderSectionClick(PanelSide side, int section);
// The root (2001) and parent (2002) buttons of a side.
void RootClick(TKORVANE& form, PanelSide side);
void ParentClick(TKORVANE& form, PanelSide side);

// The drive lists. fromKeys: the change came from browsing the list with the cursor keys.
void DrivesChange(TKORVANE& form, PanelSide side, bool fromKeys);
void DrivesKeyDown(TKORVANE& form, PanelSide side, WORD key);
void DrivesDropdown(TKORVANE& form, PanelSide side);
void DrivesCloseup(TKORVANE& form, PanelSide side);
void LeftDrivesExit(TKORVANE& form, PanelSide side);
void ChangeDriveFromCombo(TKORVANE& form, PanelSide side);
// Command 1000 and the drive bars: bar 0 or 1 (-1 none), the letter ("\" root, "." parent).
void ChangeDriveByLetter(TKORVANE& form, int bar, char letter);

// Copy (type 1), move (3) or shortcuts (4) from the active side to the other, by the panels' kinds.
void CopyOrMove(TKORVANE& form, int type, bool flag);
void DeleteSelected(TKORVANE& form, bool fromMouse);

// The function-key buttons (modifier keys read at the call).
// F5 and F6 by the modifier keys (kKeyCtrl | kKeyAlt | kKeyShift) of the button click; the keys
// name their commands themselves and come with none.
void idbCopyClick(TKORVANE& form, WORD modifiers);
void idbRenmovClick(TKORVANE& form, WORD modifiers);
void idbDeleteClick(TKORVANE& form, bool fromMouse);
void idbExitClick(TKORVANE& form);
// Set when the Alt+F4 button's click is to be ignored once.
extern bool SuppressExitClick;
void ResetPanelEvents();

// Connects a side's list and drive list to the handlers above (called when the form is made).
void WirePanelEvents(TKORVANE& form, PanelSide side);

// Registers the panel commands' rows with the dispatcher and fills the seams they serve.
void InstallPanelCommands();
