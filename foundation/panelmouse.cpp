// Panel list mouse helpers.
#include "foundation/panelmouse.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/filelistbox.h"
#include "foundation/mainport.h"
#include "foundation/registrations.h"
#include "foundation/panelaccess.h"
#include "foundation/startconfig.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/keystate.h"
#include "platform/win16/messages.h"
#include "platform/win16/ticks.h"

// Turns mouse positions over a panel list into selection changes, drags and scrolling. A pending
// click is owned by the caller and passed by reference: the release applies it to the selection,
// while a detected drag cancels it, so one press never does both. PanelMouse carries the anchors
// and the select or deselect direction from one call to the next. Dragging a selection works in
// steps, each extending the range from the entry the previous step reached.
TPanelMouseState PanelMouse;

// ---- helpers ----

namespace {

constexpr DWORD kDragDelayMs = 125;

// The high bit tells whether the key is down at this moment; the mask drops the other bits.
bool ButtonDown(int key) { return (GetAsyncKeyState(key) & 0x8000) != 0; }

void StatusHook(PanelSide side)
{
    if (PanelServices().updatePanelStatus)
        PanelServices().updatePanelStatus(side);
}

// The mouse position in the list's client coordinates.
POINT MouseInList(PanelSide side)
{
    POINT p{};
    GetCursorPos(&p);
    if (TMyListBox* list = PanelState[side & 1].Controls.List)
        return list->ScreenToClient(p);
    return p;
}

// Entry 0 stands for all entries; an empty list gives 0, so callers that need a real height must
// guard against it.
int EntryHeight(PanelSide side)
{
    RECT r{};
    if (PanelListItemRect(side, 0, r) == LB_ERR)
        return 0;
    return r.bottom - r.top;
}

}  // namespace

// ---- public ----

void PanelListLButtonUp(PanelSide side, bool& pending, POINT point)
{
    if (pending) {
        const int entry = PanelListItemAt(side, point);
        // A release over no entry changes neither the selection nor the anchor, and pending stays
        // set.
        if (entry >= 0) {
            const bool ctrl = kvwin::KeyHeld(VK_CONTROL);
            if (!ctrl)
                PanelListSelect(side, false, -1);
            int& anchor = PanelMouse.Anchor[side & 1];
            // Shift repeats the direction of the last plain or Ctrl click and leaves the anchor in
            // place. After a Ctrl click on entry 4, Ctrl+Shift on entry 7 deselects 4 to 7.
            if (kvwin::KeyHeld(VK_SHIFT) && IsValidItemIndex(anchor, side)) {
                PanelListSelectRange(side, PanelMouse.LastSelect, anchor, entry);
            } else {
                anchor = entry;
                PanelListSelect(side, !ctrl, entry);
                PanelMouse.LastSelect = !ctrl;
            }
            pending = false;
        }
    }
    StatusHook(side);
    PanelMouse.MousePressed = false;
}

bool DetectPanelDragStart(PanelSide side, bool& pending, POINT downPoint, DWORD downTime)
{
    if (!ButtonDown(VK_LBUTTON) && !ButtonDown(VK_RBUTTON)) {
        PanelMouse.MousePressed = false;
        return false;
    }
    const POINT now = MouseInList(side);
    // With entries 17 pixels high half is 8, so a move of 9 pixels in either direction counts.
    const int half = EntryHeight(side) / 2;
    const bool moved = std::abs(now.x - downPoint.x) > half || std::abs(now.y - downPoint.y) > half;
    // The unsigned subtraction gives the right elapsed time even when the tick counter wraps
    // between press and move.
    if (!moved || GetTickCount() - downTime < kDragDelayMs)
        return false;
    // Cleared before the drag loop runs, so that the release ending the drag is not also taken as
    // a click.
    pending = false;
    PanelMouse.MousePressed = false;
    // The drag takes the selection; with none the entry under the cursor, for the drag only.
    int temporary = -1;
    if (PanelListSelCount(ActivePanel) <= 0) {
        temporary = PanelListCaretIndex(ActivePanel);
        if (IsValidItemIndex(temporary, ActivePanel))
            PanelListSelect(ActivePanel, true, temporary);
        else
            temporary = -1;
    }
    if (MainFormPort().runDragLoop) {
        PanelDragActive = 1;
        MainFormPort().runDragLoop(side);
        PanelDragActive = 0;
    }
    // Only an entry selected here for the drag is deselected again; a selection that existed
    // before stays.
    if (temporary >= 0)
        PanelListSelect(ActivePanel, false, temporary);
    return true;
}

void PanelListDragScroll(PanelSide side)
{
    TPanelState& p = PanelState[side & 1];
    const POINT m = MouseInList(side);
    const bool brief = p.ViewMode == vmBrief;
    RECT client{};
    if (p.ListWindow != 0)
        GetClientRect(p.ListWindow, &client);
    int entry = PanelListItemAt(side, m);
    bool scrollMore = true;
    const int count = PanelListCount(side);
    if (entry < 0 && count > 0) {
        const bool before = brief ? m.x < 0 : m.y < 0;
        const bool after = brief ? m.x >= client.right : m.y >= client.bottom;
        const int top = PanelListTopIndex(side);
        if (before) {
            // Above the first visible entry the target is the one just before it; at the top of
            // the list it stays at 0 and no further scrolling is requested.
            entry = top > 0 ? top - 1 : 0;
            scrollMore = top > 0;
        } else if (after) {
            // The entry just past the visible ones, at most the last.
            const int rows = brief ? std::max(p.VisibleRows, 1) * 2 : std::max(p.VisibleRows, 1);
            // Brief view counts two columns of rows: with 20 visible rows, top 0 and 100 entries
            // the target is 40, with 30 entries it is 29.
            entry = std::min(count - 1, top + rows);
            scrollMore = false;
        }
    }
    // An unchanged entry ends the step here, before any selecting or scrolling.
    if (entry < 0 || entry == PanelListCaretIndex(side))
        return;
    // The cursor follows without scrolling; the scrolling is step 4's alone.
    const int top = PanelListTopIndex(side);
    PanelListSetCaretPartial(side, entry);
    PanelListSetTopIndex(side, top);
    PanelListSelectRange(side, PanelMouse.DragSelects, PanelMouse.DragAnchor, entry);
    // The next step starts where this one ended: moving from 3 to 6 and then to 8 handles 3 to 6,
    // then 6 to 8.
    PanelMouse.DragAnchor = entry;
    const int button = UseRightButton ? VK_RBUTTON : VK_LBUTTON;
    if (!ButtonDown(button))
        return;
    const int h = std::max(EntryHeight(side), 1);
    bool scrolled = false;
    if (!brief) {
        if (m.y >= client.bottom) {
            // The distance sets the speed: with entries 16 pixels high, up to 31 pixels below the
            // edge scrolls a line, 32 or more a page.
            SendMessage(p.ListWindow, WM_VSCROLL, m.y - client.bottom < 2 * h ? SB_LINEDOWN : SB_PAGEDOWN, 0);
            scrolled = true;
        } else if (m.y <= 0) {
            SendMessage(p.ListWindow, WM_VSCROLL, -m.y > 2 * h ? SB_PAGEUP : SB_LINEUP, 0);
            scrolled = true;
        }
    } else if (m.x >= client.right) {
        SendMessage(p.ListWindow, WM_HSCROLL, SB_LINEDOWN, 0);
        scrolled = true;
    } else if (m.x < 0) {
        SendMessage(p.ListWindow, WM_HSCROLL, SB_LINEUP, 0);
        scrolled = true;
    }
    // The posted move gives the list another mouse message even when the mouse rests outside it,
    // so scrolling need not wait for real movement.
    if (scrolled && scrollMore)
        PostMessage(p.ListWindow, WM_MOUSEMOVE, MK_RBUTTON, MakePointParam(m.x, m.y));
}
