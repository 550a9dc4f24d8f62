// The mouse over the two file lists.
#include "mainwin/listmouse.h"

#include <cstdlib>

#include "foundation/fileio.h"
#include "mainwin/maintimer.h"
#include "foundation/panelaccess.h"
#include "foundation/panelmouse.h"
#include "foundation/startconfig.h"
#include "mainwin/ctxmenu.h"
#include "mainwin/inplaceedit.h"
#include "mainwin/mainwin.h"
#include "mainwin/openentry.h"
#include "mainwin/panelevents.h"
#include "mainwin/quickview.h"
#include "panels/panelstatus.h"
#include "panels/treeview.h"
#include "platform/host/globalreset.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/keystate.h"
#include "platform/win16/ticks.h"
#include "platform/win16/timers.h"

// Turns the mouse messages of the two lists into selecting, moving the cursor, dragging, opening
// and renaming. WireListMouse connects a list's events to the handlers; a press records its point,
// time and kind in ListMouse and PanelMouse, movement decides whether it has become a drag, and
// the release works out what the click meant. Timer 2 carries the delayed rename and timer 3 the
// right button's wait. Both lists share this one state, so it describes a single gesture at a
// time, and a press has to reset it before its release is judged.
TListMouseState ListMouse;

namespace {

constexpr int kClickSlack = 4;          // pixels a click may move and still open an entry
constexpr DWORD kActivationQuiet = 300; // ms after the program became active before a click opens
// Milliseconds between the release and the rename. The wait leaves room for a second click, as
// DoubleClick stops this timer.
constexpr UINT kRenameDelay = 500;
constexpr UINT kHoldDelay = 500;
// Used when the right button doesn't select: timer 3 then starts at the release instead of at the
// press.
constexpr UINT kAfterReleaseDelay = 50;

const kvhost::GlobalReset kReset(kvhost::ResetStage::Subsystem, &ResetListMouse);


// Each axis is judged alone and the limit itself still counts as near: with a slack of 4, a move
// by (4, 4) is near and one by (5, 0) is far.
bool FarFrom(POINT a, POINT b, int slack) { return std::abs(a.x - b.x) > slack || std::abs(a.y - b.y) > slack; }

// Starting again restarts the full delay. The running flag takes SetTimer's result, so a timer
// that couldn't be created isn't reported as running.
void StartTimer(TKORVANE& form, int id, UINT ms)
{
    KillTimer(form.Handle(), static_cast<UINT_PTR>(id));
    form.SetTimerRunning(id, SetTimer(form.Handle(), static_cast<UINT_PTR>(id), ms, nullptr) != 0);
}

void StopTimer(TKORVANE& form, int id)
{
    if (!form.TimerRunning(id))
        return;
    KillTimer(form.Handle(), static_cast<UINT_PTR>(id));
    form.SetTimerRunning(id, false);
}

// The right button's start point is kept in screen coordinates, so later points are converted here
// before they are compared with it.
POINT ToScreen(TKORVANE& form, PanelSide side, POINT client)
{
    const TPoint p = form.ListOf(side)->ClientToScreen(TPoint{client.x, client.y});
    return POINT{p.x, p.y};
}


// Ctrl on an unselected entry: it joins the selection; the first one brings the old cursor entry.
void CtrlSelect(PanelSide side, int entry)
{
    // Must be read before the caret moves; ListLButtonDown sets the new caret after this call.
    const int previous = PanelListCaretIndex(side);
    PanelListSelect(side, true, entry);
    // A count of 1 means the clicked entry is the whole selection. With the cursor on 3 and
    // nothing selected, Ctrl and a click on 7 selects 7 and then 3.
    if (PanelListSelCount(side) == 1 && IsValidItemIndex(previous, side))
        PanelListSelect(side, true, previous);
}

void RefreshAfterCursorMove(TKORVANE& form, PanelSide side)
{
    ListChange(form, side);
    UpdateQuickView();
}

}  // namespace

// Both structures are reset together because they hold parts of the same gesture.
void ResetListMouse()
{
    ListMouse = TListMouseState();
    PanelMouse = TPanelMouseState();
}

bool ListLButtonDown(TKORVANE& form, PanelSide side, POINT point)
{
    ListMouse.singleClickPending = false;
    ListMouse.dragStarted = false;
    ListMouse.pressPoint = point;
    TMyListBox* list = form.ListOf(side);
    // Has to be asked before SetFocus below, after which the earlier focus can't be told any more.
    const bool hadFocus = list->Focused();
    // While the reread after activation is pending, the press is not recorded and the mouse not
    // captured, so this press doesn't start a drag.
    if (!ActivationRereadPending) {
        PanelMouse.MousePressed = true;
        SetCapture(list->Handle());
    }
    const int entry = PanelListItemAt(side, point);
    if (entry >= 0) {
        const bool ctrl = kvwin::KeyHeld(VK_CONTROL), shift = kvwin::KeyHeld(VK_SHIFT);
        if (PanelListIsSelected(side, entry)) {
            // Pressing a selected entry leaves the selection alone, so that all of it can be
            // dragged.
            ListMouse.dragSelection = !UseRightButton;
        } else {
            if (!UseRightButton && !ctrl)
                PanelListSelect(side, false, -1);
            int& anchor = PanelMouse.Anchor[side & 1];
            // With the anchor at 4, Shift and a click on 9 selects 4 to 9 and leaves the anchor
            // here. Without a valid anchor the clicked entry becomes the anchor.
            if (shift && IsValidItemIndex(anchor, side)) {
                PanelListSelectRange(side, true, anchor, entry);
            } else {
                anchor = entry;
                if (ctrl)
                    CtrlSelect(side, entry);
            }
            ListMouse.dragSelection = false;
            UpdatePanelStatus(side);
        }
        const bool remembered = side == ActivePanel && entry == ListMouse.rememberedIndex;
        // A click that merely brings the list or the program to the front shouldn't open an entry.
        // The list must have had the focus already, or the entry be the remembered one, and the
        // quiet time must be over.
        ListMouse.singleClickPending =
            (hadFocus || remembered) && GetTickCount() - LastActivationTime > kActivationQuiet;
        PanelListSetCaretPartial(side, entry);
    }
    list->SetFocus();
    // Taken after SetFocus, so time spent in focus handlers doesn't count as holding the button.
    ListMouse.pressTime = GetTickCount();
    if (entry >= 0 && PanelState[side].ViewMode == vmTree) {
        switch (TreeExpanderHit(entry, point.x)) {
        case 1: ExpandTreeEntry(side); break;
        case 2:
            CollapseTreeEntry(side);
            // Forgetting the entry keeps the coming release from being taken as a second click
            // that starts a rename.
            ListMouse.rememberedIndex = -1;
            break;
        default: break;
        }
    }
    return true;
}

void ListLButtonUp(TKORVANE& form, PanelSide side, POINT point)
{
    // Cleared before the early return below, so a click with Ctrl or Shift also breaks the
    // sequence that leads to a rename.
    const int taken = ListMouse.rememberedIndex;
    ListMouse.rememberedIndex = -1;
    ReleaseCapture();
    if (PanelMouse.MousePressed)
        PanelListLButtonUp(side, ListMouse.dragSelection, ListMouse.pressPoint);
    if (kvwin::KeyHeld(VK_CONTROL) || kvwin::KeyHeld(VK_SHIFT) || side != ActivePanel)
        return;
    const tfilecollection* list = PanelFileList(side);
    const int cursor = PanelListCaretIndex(side);
    if (!IsArchivePanel(side) || (list != nullptr && list->ArchiveKind == 1)) {
        // A rename needs a release on the entry remembered beforehand. When icons are shown the
        // click must also be right of the picture: with a PictureSize of 16, x has to be at least
        // 18.
        if (cursor == taken && !form.TimerRunning(2) && InplaceRename) {
            const bool overEntry = PanelListItemAt(side, point) >= 0;
            if (overEntry && (Showicons == 0 || point.x > PanelMetrics.PictureSize + 1)) {
                form.SetTimer2Target(0);
                StartTimer(form, 2, kRenameDelay);
            }
        }
        ListMouse.rememberedIndex = cursor;
    }
    if (QuickViewOpen())
        UpdateQuickView();
    else if (PanelState[side].ViewMode == vmTree && autotreechange)
        ExecuteListEntry(side, false, true, false, 0);
    // Opens on a single click unless the press became a drag or moved beyond the slack.
    // DoubleClick also stops the rename timer that this same release may have started.
    if (SingleClickStart && ListMouse.singleClickPending && !ListMouse.dragStarted &&
        !FarFrom(point, ListMouse.pressPoint, kClickSlack)) {
        const int entry = PanelListItemAt(side, point);
        // The press has already expanded or collapsed the tree entry, so it isn't opened as well.
        const bool onExpander = PanelState[side].ViewMode == vmTree && entry >= 0 && TreeExpanderHit(entry, point.x) != 0;
        if (!onExpander)
            DoubleClick(form, side);
    }
    ListMouse.singleClickPending = false;
}

void ListMouseMove(TKORVANE& form, PanelSide side, POINT point, bool buttonHeld)
{
    if (ListMouse.holdPending &&
        FarFrom(ToScreen(form, side, point), ListMouse.rightPoint, kClickSlack)) {
        StopTimer(form, 3);
        ListMouse.holdPending = false;
    }
    // With the left button down, nothing below runs until the movement counts as a drag; from then
    // on the release no longer opens the entry.
    if (PanelMouse.MousePressed) {
        if (!DetectPanelDragStart(side, ListMouse.dragSelection, ListMouse.pressPoint, ListMouse.pressTime))
            return;
        ListMouse.dragStarted = true;
    }
    if (ListMouse.rightDragMode != 0)
        PanelListDragScroll(side);
    // Windows can send move messages while the pointer rests. Without this test they would pull
    // the cursor back to the entry under the mouse after a move by keyboard.
    const bool moved = point.x != ListMouse.lastMove.x || point.y != ListMouse.lastMove.y;
    ListMouse.lastMove = point;
    if (SingleClickStart && side == ActivePanel && !form.W_InPlaceEdit->Visible() && !buttonHeld && moved) {
        const int entry = PanelListItemAt(side, point);
        if (entry >= 0 && entry != PanelListCaretIndex(side)) {
            PanelListSetCaretPartial(side, entry);
            RefreshAfterCursorMove(form, side);
        }
    }
}

void ListRButtonDown(TKORVANE& form, PanelSide side, POINT point)
{
    TMyListBox* list = form.ListOf(side);
    if (UseRightButton) {
        ListMouse.rightPressed = true;
        const int entry = PanelListItemAt(side, point);
        if (entry >= 0) {
            // Read before the toggle, since it decides the direction: an unselected entry gives
            // mode 1 and a drag that selects, a selected one gives mode 2 and a drag that
            // unselects.
            const bool wasSelected = PanelListIsSelected(side, entry);
            PanelMouse.DragAnchor = entry;
            PanelMouse.DragSelects = !wasSelected;
            ListMouse.rightDragMode = wasSelected ? 2 : 1;
            PanelListSelect(side, !wasSelected, entry);
            ListMouse.rememberedIndex = entry;
            SetCapture(list->Handle());
        }
        if (side != ActivePanel)
            list->SetFocus();
        ListMouse.rightSide = side;
        ListMouse.rightPoint = ToScreen(form, side, point);
        ListMouse.holdPending = true;
        StartTimer(form, 3, kHoldDelay);
        return;
    }
    ListMouse.holdPending = false;
    if (side != ActivePanel)
        list->SetFocus();
    ListMouse.rightPressed = true;
    ListMouse.rightPoint = ToScreen(form, side, point);
    const int entry = PanelListItemAt(side, point);
    if (entry < 0)
        return;
    // A selected entry of the active side keeps the whole selection; otherwise the selection is
    // dropped and the entry becomes cursor and anchor.
    if (side == ActivePanel && PanelListIsSelected(side, entry)) {
        PanelListSetCaretPartial(side, entry);
    } else {
        PanelListSelect(side, false, -1);
        PanelListSetCaretPartial(side, entry);
        PanelMouse.Anchor[side & 1] = entry;
    }
}

void ListRButtonUp(TKORVANE& form, PanelSide side, POINT point)
{
    // When the right button selects, a release within the hold delay cancels timer 3. When it
    // doesn't, the press left holdPending false, so the branch below starts the short wait.
    if (ListMouse.holdPending) {
        ListMouse.holdPending = false;
        if (UseRightButton)
            StopTimer(form, 3);
    } else if (!UseRightButton && ListMouse.rightPressed) {
        ListMouse.rightPressed = false;
        ListMouse.holdPending = true;
        ListMouse.rightPoint = ToScreen(form, side, point);
        ListMouse.rightSide = side;
        StartTimer(form, 3, kAfterReleaseDelay);
    }
    if (UseRightButton && ListMouse.rightPressed) {
        ListMouse.rightPressed = false;
        ListMouse.rightDragMode = 0;
        ReleaseCapture();
        UpdatePanelStatus(side);
    }
}

void ListClick(TKORVANE& form, PanelSide side)
{
    const int cursor = PanelListCaretIndex(side);
    ListMouse.rememberedIndex = cursor;
    PanelMouse.Anchor[side & 1] = cursor;
    TInEdit* edit = form.W_InPlaceEdit;
    // A hidden editor is handed back to the form; a visible one stays with its parent, as moving
    // it would disturb a running edit.
    if (edit->Parent() != &form && !edit->Visible())
        edit->SetParent(&form);
    // A click on a list during a splitter drag ends that drag, by passing the splitter a left
    // release at the pointer in its own coordinates.
    if (form.Dragging()) {
        POINT at{};
        GetCursorPos(&at);
        const TPoint p = form.SplitPanel->ScreenToClient(TPoint{at.x, at.y});
        form.SplitPanelMouseUp(TMouseButton::mbLeft, 0, p.x, p.y);
    }
}

void ListExit(TKORVANE& form, PanelSide)
{
    StopTimer(form, 2);
    ListMouse.rememberedIndex = -1;
}

void DoubleClick(TKORVANE& form, PanelSide side)
{
    // Otherwise the rename editor could still open after the entry has been run.
    StopTimer(form, 2);
    ListMouse.rememberedIndex = -1;
    // Ctrl is excluded because Windows reports AltGr as Ctrl+Alt.
    if (kvwin::KeyHeld(VK_MENU) && !kvwin::KeyHeld(VK_CONTROL)) {
        form.ExecuteCommand(510, 0);
        return;
    }
    ExecuteListEntry(side, false, true, false, 0);
}

void DelayedRenameTimer(TKORVANE& form)
{
    // Windows timers repeat until killed, so this one is stopped before anything else happens.
    KillTimer(form.Handle(), 2);
    form.SetTimerRunning(2, false);
    if (form.Timer2Target() == 1) {
        form.SetTimer2Target(0);
        BeginInplaceEdit(form, ActivePanel, true);
        return;
    }
    POINT at{};
    GetCursorPos(&at);
    const TPoint client = form.ListOf(ActivePanel)->ScreenToClient(TPoint{at.x, at.y});
    // The pointer is looked up again, so one that moved to another entry during the wait starts no
    // rename.
    if (PanelListItemAt(ActivePanel, POINT{client.x, client.y}) == PanelListCaretIndex(ActivePanel))
        StartInplaceRename(form, ActivePanel, false);
}

// The handlers keep a plain pointer to the form, so the form must outlive their use. Calling this
// again for a side replaces its handlers.
void WireListMouse(TKORVANE& form, PanelSide side)
{
    TKORVANE* f = &form;
    TMyListBox* list = form.ListOf(side);
    auto at = [](const TMessage& m) { return POINT{PointParamX(m.LParam), PointParamY(m.LParam)}; };
    list->OnLButtonDown = [f, side, at](TObject*, TMessage& m) {
        if (ListLButtonDown(*f, side, at(m)))
            m.Msg = 0;
    };
    list->OnLButtonUp = [f, side, at](TObject*, TMessage& m) { ListLButtonUp(*f, side, at(m)); };
    list->OnRButtonDown = [f, side, at](TObject*, TMessage& m) { ListRButtonDown(*f, side, at(m)); };
    list->OnRButtonUp = [f, side, at](TObject*, TMessage& m) { ListRButtonUp(*f, side, at(m)); };
    list->OnMouseMove = [f, side](TObject*, TShiftState shift, int x, int y) {
        ListMouseMove(*f, side, POINT{x, y}, (shift & (ssLeft | ssRight | ssMiddle)) != 0);
    };
    list->OnClick = [f, side](TObject*) { ListClick(*f, side); };
    list->OnExit = [f, side](TObject*) { ListExit(*f, side); };
    list->OnDblClick = [f, side](TObject*) { DoubleClick(*f, side); };
}

// Connects no list itself; WireListMouse does that for one side per call.
void InstallListMouse()
{
    InstallContextMenu();
}
