// Panel list mouse helpers: a press on an entry only marks a pending click; the release decides
// between a click and the start of a drag; while the button is held the selection follows the
// mouse and the list scrolls when the mouse leaves it. The main form's mouse handlers call them.
#pragma once

#include "foundation/panelstate.h"
#include "platform/vcl/graphics.h"

// The mouse state the main form's handlers share with these helpers.
struct TPanelMouseState {
    int Anchor[2] = {-1, -1};  // per side: the selection anchor (-1 = none)
    bool LastSelect = true;    // the last click selected (false: deselected)
    int DragAnchor = -1;       // the anchor of a selection drag
    bool DragSelects = true;   // the selection drag selects (false: deselects)
    bool MousePressed = false; // the mouse was pressed in a list
};
extern TPanelMouseState PanelMouse;

// The release of the left button: a pending click selects (Ctrl: toggles off, Shift: a range
// from the anchor); the status line is updated and the mouse-pressed flag cleared.
void PanelListLButtonUp(PanelSide side, bool& pending, POINT point);
// While a button is held: a move of more than half an entry height, at least 125 ms after the
// press, starts a drag (the drag-and-drop loop through the main-form port); true when it started.
bool DetectPanelDragStart(PanelSide side, bool& pending, POINT downPoint, DWORD downTime);
// While a selection is dragged: the cursor and the selection follow the mouse; the list scrolls
// when the mouse leaves it.
void PanelListDragScroll(PanelSide side);
