// Bulk changes of a panel's selection as every selection command ends them: the list drawn again
// and the status line brought up to date; and every entry of the active panel unselected.
#pragma once

#include "foundation/panelstate.h"

// After a bulk change of the side's selection: the list's drawing switched back on, the list
// drawn again and its status line updated.
void RepaintSelection(PanelSide side);
// Unselects every entry of the active panel; a selection there was is saved first, so that
// "restore selection" brings it back.
void UnselectAllCommand();
