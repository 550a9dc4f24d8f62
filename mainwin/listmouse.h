// How the two file lists react to the mouse: selection by clicks and by dragging, the drag of the
// selection, single-click opening, right-button selection or the context menu, and the delayed
// in-place rename. The selection helpers of the lists (anchor, drag anchor) are the foundation's
// (foundation/panelmouse.h); this unit holds the main form's side of it.
#pragma once

#include "foundation/panelstate.h"
#include "platform/win16/messages.h"

class TKORVANE;

// The main form's mouse state over the lists.
struct TListMouseState {
    bool dragSelection = false;      // the press was on a selected entry (its release may only select it)
    bool dragStarted = false;        // a drag of the selection ran since the press
    POINT pressPoint{};              // the left press, in the list's client coordinates
    DWORD pressTime = 0;
    bool singleClickPending = false;
    int rememberedIndex = -1;        // the cursor index of the last click (-1 none)
    POINT lastMove{-1, -1};          // the last mouse-move point (client) of each list's hovering
    // The right button.
    bool holdPending = false;        // timer 3 runs for the hold menu
    bool rightPressed = false;
    int rightDragMode = 0;           // 0 none, 1 selecting, 2 unselecting
    PanelSide rightSide = LeftPanel;
    POINT rightPoint{};              // the press (or release) point, screen coordinates
};
extern TListMouseState ListMouse;
void ResetListMouse();

// The handlers of both lists (points in the list's client coordinates). ListLButtonDown answers
// whether the list's own handling of the press is to be suppressed.
bool ListLButtonDown(TKORVANE& form, PanelSide side, POINT point);
void ListLButtonUp(TKORVANE& form, PanelSide side, POINT point);
void ListMouseMove(TKORVANE& form, PanelSide side, POINT point, bool buttonHeld);
void ListRButtonDown(TKORVANE& form, PanelSide side, POINT point);
void ListRButtonUp(TKORVANE& form, PanelSide side, POINT point);
void ListClick(TKORVANE& form, PanelSide side);
void ListExit(TKORVANE& form, PanelSide side);
void DoubleClick(TKORVANE& form, PanelSide side);

// Timer 2: the delayed in-place rename of the cursor entry, or the path bar's edit.
void DelayedRenameTimer(TKORVANE& form);

// Connects a side's list to the handlers above (called when the form is made).
void WireListMouse(TKORVANE& form, PanelSide side);
// Registers the context menu's command and fills the quick view's seams when they are empty.
void InstallListMouse();
