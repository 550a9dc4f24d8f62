// Dragging panel entries.
#include "panels/dragdrop.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/entrynames.h"
#include "foundation/filelistbox.h"
#include "foundation/general.h"
#include "foundation/guardedtarget.h"
#include "foundation/langunit.h"
#include "foundation/mainport.h"
#include "foundation/registrations.h"
#include "foundation/panelaccess.h"
#include "foundation/settings.h"
#include "foundation/smallsvc.h"
#include "foundation/startup.h"
#include "panels/dropactions.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/keystate.h"
#include "platform/win16/messages.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "platform/win16/ticks.h"
#include "platform/win16/timers.h"
#include "platform/win16/user.h"

// ---- state ----

BYTE DragActive = 0;
// 0 means no entry is targeted, 1 the right panel, 2 the left one. It is valid together with
// DropTargetIndex, and ClearDropHighlight resets both.
BYTE DropTargetSide = 0;
std::int32_t DropTargetIndex = -1;
// 0 means no list is open, 1 the left panel's combo, 2 the right panel's. This numbering is the
// reverse of DropTargetSide, so the two codes must not be mixed and SideOfCode does not fit here.
BYTE DroppedDownDriveCombo = 0;
// The row the combo showed before the drag opened it; CloseDragDriveCombo(true) puts it back.
std::int32_t SavedDriveComboIndex = -1;
char DropDriveLetter = 0;
// Index of an entry selected only because nothing else was when the drag began, or -1. Whoever
// ends the drag must deselect it again.
std::int32_t DragTempSelection = -1;
// Tick count at which the cursor entered a scroll zone or the list last scrolled; -1 while it is
// in no zone. Both lists share it.
std::int32_t AutoScrollStart = -1;
POINT LastDragPoint{};
bool LastDragRightButton = false;

namespace {

constexpr std::size_t kMaxDragNames = 2400;
constexpr int kAutoScrollDelayMs = 300;
constexpr int kAutoScrollZone = 18;

// The button bar's drop highlight taken away (a program without the bar has none).
void ClearButtonBarHighlight()
{
    if (ButtonBarServices().clearHighlight)
        ButtonBarServices().clearHighlight();
}

// InitDragDrop loads these, and they are 0 before it and after DoneDragDrop. shownCursor is more
// than display state: the drag loop compares it with cursorNoDrop to learn whether the last
// position accepted a drop.
HCURSOR cursorMove = 0, cursorAccept = 0, cursorNoDrop = 0, cursorLink = 0;
HCURSOR shownCursor = 0;
bool rightButtonDown = false;


void Show(HCURSOR cursor)
{
    shownCursor = cursor;
    kvwin::ShowDragCursor(cursor);
}

// The cursor of an accepting target by the keys and buttons.
HCURSOR CursorByKeys()
{
    // Ctrl+Shift is tested first, since the later test would see only the Shift and answer with
    // the move cursor. With no key, or Ctrl alone, the result is accept; Shift, Alt or the right
    // button gives move.
    if (IsWin95OrLater && kvwin::KeyHeld(VK_CONTROL) && kvwin::KeyHeld(VK_SHIFT))
        return cursorLink;
    if (!kvwin::KeyHeld(VK_SHIFT) && !kvwin::KeyHeld(VK_MENU) && !rightButtonDown)
        return cursorAccept;
    return cursorMove;
}

// 1 right, 2 left: the DropTargetSide of a panel side.
BYTE TargetSideCode(PanelSide side) { return side == LeftPanel ? 2 : 1; }
PanelSide SideOfCode(BYTE code) { return code == 2 ? LeftPanel : RightPanel; }

// Sets or clears efHighlight on one entry. An index outside the list is ignored, so callers may
// pass -1.
void SetEntryHighlight(PanelSide side, int index, bool on)
{
    tfilecollection* list = PanelState[side].FileList.get();
    if (list == nullptr || index < 0 || index >= list->Count())
        return;
    tfileitem* e = list->At(index);
    const BYTE before = e->ExtFlags;
    e->ExtFlags = on ? (e->ExtFlags | efHighlight) : (e->ExtFlags & ~efHighlight);
    RECT r{};
    // Only a real change repaints, and only that row. EntryTarget calls this for nearly the whole
    // list on each look, which would flicker otherwise. An entry without a visible rectangle keeps
    // its new flag but needs no painting.
    if (before != e->ExtFlags && PanelListItemRect(side, index, r) != LB_ERR)
        InvalidatePanelList(side, &r, false);
}

// Step 6 of the main window: auto-scroll zones just above and below each list.
void AutoScroll(POINT screen)
{
    bool inZone = false;
    for (PanelSide side : {LeftPanel, RightPanel}) {
        const HWND list = PanelState[side].ListWindow;
        if (list == 0)
            continue;
        const POINT c = kvwin::ScreenPointToClient(list, screen);
        RECT r{};
        GetClientRect(list, &r);
        if (c.x < r.left || c.x >= r.right)
            continue;
        int step = 0;
        // The zones reach 18 pixels outside the list and 2 inside. For a client area 200 high, y
        // from -18 to 1 scrolls up and y from 198 to 217 scrolls down.
        if (c.y >= r.top - kAutoScrollZone && c.y < r.top + 2)
            step = -1;
        else if (c.y >= r.bottom - 2 && c.y < r.bottom + kAutoScrollZone)
            step = 1;
        if (step == 0)
            continue;
        inZone = true;
        const std::int32_t now = static_cast<std::int32_t>(GetTickCount());
        // The first look in a zone only starts the clock, so crossing the edge quickly does not
        // scroll. With a start at 1000, a look at 1300 does nothing and one at 1301 scrolls a row
        // and restarts the delay.
        if (AutoScrollStart == -1) {
            AutoScrollStart = now;
        } else if (std::abs(now - AutoScrollStart) > kAutoScrollDelayMs) {
            PanelListSetTopIndex(side, std::max(0, PanelListTopIndex(side) + step));
            AutoScrollStart = now;
        }
        // The loop's timer input looks again while the cursor rests, so scrolling repeats.
    }
    // Leaving the zones forgets the clock, so a later entry waits the full delay again.
    if (!inZone)
        AutoScrollStart = -1;
}

// Step 8: the entry under the cursor as a drop target.
bool EntryTarget(PanelSide side, POINT screen)
{
    POINT client{};
    // Outside this list nothing is changed, not even an old highlight; DragOverMainWindow clears
    // that once no entry is a target.
    if (!PanelListUnderPoint(side, screen, client))
        return false;
    const tfilecollection* list = PanelState[side].FileList.get();
    const int index = PanelListItemAt(side, client);
    bool target = false;
    if (list != nullptr && index >= 0 && index < list->Count()) {
        const tfileitem* e = list->At(index);
        const char* ext = e->Ext();
        // In a panel showing an archive only \"..\" of the active side can be a target. Elsewhere
        // directories and files with a packer's extension qualify, except selected entries of the
        // active panel, which are themselves being dragged.
        if (list->ArchivePathLen > 0)
            target = side == ActivePanel && e->Name == "..";
        else
            target = (e->IsDirectory() || (ext != nullptr && IsPackerExt(ext))) &&
                     !(side == ActivePanel && PanelListIsSelected(side, index));
    }
    // Clears the other rows before the new one is marked, so one row at most stays highlighted in
    // this list. The target row is skipped to spare it a clear and repaint while the cursor rests
    // on it.
    for (int i = 0; list != nullptr && i < list->Count(); ++i)
        if (i != index || !target)
            SetEntryHighlight(side, i, false);
    if (!target)
        return false;
    SetEntryHighlight(side, index, true);
    DropTargetSide = TargetSideCode(side);
    DropTargetIndex = index;
    return true;
}

// The screen rectangle of a control (empty without one).
RECT ScreenRectOf(const TControl* control)
{
    if (control == nullptr)
        return RECT{};
    const TPoint topLeft = control->ClientToScreen(TPoint{0, 0});
    return RECT{topLeft.x, topLeft.y, topLeft.x + control->Width(), topLeft.y + control->Height()};
}

// Whether the point lies over the other panel's area: from its path bar's top to its status
// line's bottom, across its list's width.
bool OverOtherPanel(POINT screen)
{
    const PanelSide other = OtherSide(ActivePanel);
    // While the quick view covers the other panel, its area takes no drop.
    if (MainFormPort().quickViewCovers && MainFormPort().quickViewCovers(other))
        return false;
    POINT client{};
    // The list itself is the quick answer; the rectangle below adds the path bar and status line,
    // where a drop goes to the panel as a whole and not to an entry.
    if (PanelListUnderPoint(other, screen, client))
        return true;
    const TPanelControls& c = PanelState[other].Controls;
    RECT area = ScreenRectOf(c.List);
    if (c.PathBar != nullptr)
        area.top = std::min(area.top, ScreenRectOf(c.PathBar).top);
    if (c.StatusLine != nullptr)
        area.bottom = std::max(area.bottom, ScreenRectOf(c.StatusLine).bottom);
    return c.List != nullptr && screen.x >= area.left && screen.x < area.right && screen.y >= area.top &&
           screen.y < area.bottom;
}

}  // namespace

// ---- public functions ----

bool PanelListUnderPoint(PanelSide side, POINT screen, POINT& client)
{
    const HWND list = PanelState[side].ListWindow;
    if (list == 0)
        return false;
    client = kvwin::ScreenPointToClient(list, screen);
    RECT r{};
    GetClientRect(list, &r);
    return client.x >= r.left && client.x < r.right && client.y >= r.top && client.y < r.bottom;
}

// Does nothing when no list is open, so it may be called more than once. With restoreSelection the
// row from before the drag returns; without it the row last shown stays.
void CloseDragDriveCombo(bool restoreSelection)
{
    if (DroppedDownDriveCombo == 0)
        return;
    if (TComboBox* combo = PanelState[DroppedDownDriveCombo == 1 ? LeftPanel : RightPanel].Controls.DriveCombo) {
        combo->SetDroppedDown(false);
        if (restoreSelection)
            combo->SetItemIndex(SavedDriveComboIndex);
    }
    DroppedDownDriveCombo = 0;
}

void InitDragDrop()
{
    cursorMove = kvwin::LoadDragCursor("MOVE");
    cursorAccept = kvwin::LoadDragCursor("ACCEPT");
    cursorNoDrop = kvwin::LoadDragCursor("NODROP");
    // Where IsWin95OrLater is false the link cursor is the move cursor, so cursorLink is set on
    // either path.
    cursorLink = IsWin95OrLater ? kvwin::LoadDragCursor("LINK") : cursorMove;
    DropTargetIndex = -1;
    DropTargetSide = 0;
    SavedDriveComboIndex = -1;
    DroppedDownDriveCombo = 0;
    DragTempSelection = -1;
    AutoScrollStart = -1;
    DragActive = 0;
}

void DoneDragDrop()
{
    cursorMove = cursorAccept = cursorNoDrop = cursorLink = 0;
}

// Must run while DropTargetSide still names the panel, because that decides which list is cleaned.
// Callers that need the index afterwards have to copy it first.
void ClearDropHighlight()
{
    ClearButtonBarHighlight();
    if (DropTargetSide != 0) {
        const PanelSide side = SideOfCode(DropTargetSide);
        const tfilecollection* list = PanelState[side].FileList.get();
        for (int i = 0; list != nullptr && i < list->Count(); ++i)
            SetEntryHighlight(side, i, false);
    }
    DropTargetIndex = -1;
    DropTargetSide = 0;
}

bool DragOverDriveCombo(POINT screen)
{
    // Without the form's hit test no combo can be opened here, so there is none to close either.
    if (!MainFormPort().controlAt)
        return false;
    const TMainFormHit hit = MainFormPort().controlAt(screen);
    if (hit.Spot != TMainFormSpot::DriveCombo) {
        // The cursor has left the combo: the list closes with its old row and the focus goes back
        // to the panel.
        if (DroppedDownDriveCombo != 0) {
            CloseDragDriveCombo(true);
            FocusActivePanel();
        }
        return false;
    }
    TComboBox* combo = PanelState[hit.Side].Controls.DriveCombo;
    if (combo == nullptr)
        return false;
    const BYTE code = hit.Side == LeftPanel ? 1 : 2;
    // The old row is saved only on opening. Later moves within the list change the combo's row
    // below, and saving again would lose the one to restore.
    if (DroppedDownDriveCombo != code) {
        DroppedDownDriveCombo = code;
        SavedDriveComboIndex = combo->ItemIndex();
        combo->SetDroppedDown(true);
    }
    // The form names the drive of the row under the cursor ("[-c-]": the third character).
    if (hit.DriveLetter != 0) {
        DropDriveLetter = hit.DriveLetter;
        // Compares without case: for the letter 'C' the row \"[-c-]\" matches by its third
        // character. Rows shorter than three characters are passed over.
        for (int i = 0; i < combo->ItemCount(); ++i)
            if (combo->Item(i).size() > 2 && std::tolower(static_cast<unsigned char>(combo->Item(i)[2])) ==
                                                 std::tolower(static_cast<unsigned char>(hit.DriveLetter)))
                combo->SetItemIndex(i);
    }
    // The combo accepts even where no row names a drive; DropDriveLetter then keeps its former
    // value.
    return true;
}

bool DragOverMainWindow(POINT screen)
{
    // DragSelectedFiles sets DragActive around the loop; without it nothing is highlighted,
    // scrolled or opened.
    if (!DragActive)
        return false;
    bool accepts = false;
    if (MainFormPort().controlAt) {
        const TMainFormHit hit = MainFormPort().controlAt(screen);
        switch (hit.Spot) {
        case TMainFormSpot::DeleteButton:
        case TMainFormSpot::ViewButton:
        case TMainFormSpot::EditButton:
        case TMainFormSpot::CommandLine: accepts = true; break;
        case TMainFormSpot::ButtonBar:
            // With Shift held the bar accepts at any point, so no single button is highlighted.
            // Without Shift the bar's own hit test decides.
            if (kvwin::KeyHeld(VK_SHIFT)) {
                accepts = true;
                ClearButtonBarHighlight();
            } else if (ButtonBarServices().dropTargetAt) {
                accepts = ButtonBarServices().dropTargetAt(screen) != 0;
            }
            break;
        case TMainFormSpot::DriveBar:
            accepts = hit.DriveLetter != 0;
            DropDriveLetter = hit.DriveLetter;
            break;
        default: break;
        }
        if (hit.Spot != TMainFormSpot::ButtonBar)
            ClearButtonBarHighlight();
    }
    // Asked even if a control has already accepted, because this call also closes a list the
    // cursor has left. Over a combo the panels are not looked at.
    if (DragOverDriveCombo(screen))
        return true;
    AutoScroll(screen);
    if (OverOtherPanel(screen))
        accepts = true;
    const PanelSide other = OtherSide(ActivePanel);
    const bool otherOpen = !(MainFormPort().quickViewCovers && MainFormPort().quickViewCovers(other));
    // The other panel's entries are tried first, and the active panel's only if that fails.
    // EntryTarget marks the row and sets the target state, so the order of these tests has
    // effects.
    const bool targetHere = (otherOpen && !PanelIsRemote(ActivePanel) && EntryTarget(other, screen)) ||
                            (!PanelIsRemote(other) && EntryTarget(ActivePanel, screen));
    if (!targetHere && DropTargetSide != 0)
        ClearDropHighlight();
    // Either answer is enough: a point in the other panel accepts without an entry under it, and
    // DropTargetSide then stays 0.
    return accepts || targetHere;
}

// Full names of the selected entries in list order, leaving out \"..\"; empty when the side has no
// list.
std::vector<std::string> DraggedNames(PanelSide side)
{
    std::vector<std::string> names;
    const tfilecollection* list = PanelState[side].FileList.get();
    if (list == nullptr)
        return names;
    const std::string dir = GetPanelDir(side);
    // A search result's rows carry their files' full names.
    for (int i = 0; i < list->Count(); ++i)
        if (PanelListIsSelected(side, i) && list->At(i)->Name != "..")
            names.push_back(EntryFullName(dir, list->At(i)->Name));
    return names;
}

// Runs the drag until release, Esc or quit and answers DO_DROPFILE or 0. It performs no drop
// itself: the caller finds the place in LastDragPoint, the entry target and the open combo.
// Passing mainWindow as ownWindowsOnly keeps the drag inside the program.
DWORD BeginDragFiles(HWND ownWindowsOnly, HWND mainWindow, WORD, const std::vector<std::string>& names,
                     HCURSOR moveCursor)
{
    AutoScrollStart = -1;
    DropTargetIndex = -1;
    DroppedDownDriveCombo = 0;
    rightButtonDown = false;
    SetCapture(mainWindow);
    Show(cursorNoDrop);
    const bool mayLeave = ownWindowsOnly != mainWindow;
    // Nothing accepts until a move has been examined, so a release before any move answers 0.
    bool target = false;
    DWORD answer = 0;
    for (;;) {
        const kvwin::DragInput in = kvwin::NextDragInput(200);
        if (in.kind == kvwin::DragInput::Quit)
            break;
        if (in.kind == kvwin::DragInput::KeyDown || in.kind == kvwin::DragInput::KeyUp) {
            if (in.key == VK_ESCAPE && in.kind == kvwin::DragInput::KeyDown) {
                Show(IDC_ARROW);
                ReleaseCapture();
                ClearDropHighlight();
                CloseDragDriveCombo(true);
                return 0;
            }
            if ((in.key == VK_RETURN || in.key == VK_SPACE) && in.kind == kvwin::DragInput::KeyDown &&
                DropTargetSide != 0 && SideOfCode(DropTargetSide) != ActivePanel && DropTargetIndex >= 0) {
                // Descend into the directory under the cursor and drag on.
                const PanelSide other = SideOfCode(DropTargetSide);
                // Copied because ClearDropHighlight sets DropTargetIndex to -1.
                const int index = DropTargetIndex;
                ClearDropHighlight();
                PanelListSetCaret(other, index);
                if (MainFormPort().openCursorEntry)
                    MainFormPort().openCursorEntry(other);
                // The mouse has not moved but the rows under it have changed, so a move to the
                // same point makes the loop judge the new list.
                kvwin::PushDragInput(kvwin::DragInput{kvwin::DragInput::MouseMove, LastDragPoint, 0});
                continue;
            }
            // Keys change how a drop works, not whether it is accepted, so the no-drop cursor
            // stays until the next look.
            if (shownCursor != cursorNoDrop)
                Show(CursorByKeys());
            continue;
        }
        if (in.kind == kvwin::DragInput::RightDown || in.kind == kvwin::DragInput::RightUp) {
            rightButtonDown = in.kind == kvwin::DragInput::RightDown;
            // Once true it stays true for the drag, so the right button is remembered even if it
            // is released before the drop.
            LastDragRightButton = LastDragRightButton || rightButtonDown;
            if (shownCursor != cursorNoDrop)
                Show(rightButtonDown ? moveCursor : CursorByKeys());
            continue;
        }
        if (in.kind == kvwin::DragInput::LeftUp) {
            LastDragPoint = in.screen;
            // Uses the result of the last look; the release point is not tested again. Highlight
            // and open combo are left as they are for DropFilesOnWindow.
            answer = target ? DO_DROPFILE : 0;
            break;
        }
        // A move, or the timer looking again at the resting cursor.
        LastDragPoint = in.screen;
        const HWND under = WindowFromPoint(in.screen);
        // An open drive list keeps the drag inside even where no window is found, so that
        // DragOverMainWindow can still follow the list or close it.
        if (under == 0 && DroppedDownDriveCombo == 0) {
            if (mayLeave) {
                // Out of the program: the desktop's drag takes over; the receiver copies, moves
                // or links, and nothing here changes whatever it answers.
                ClearDropHighlight();
                // The capture is given up before the desktop's drag starts. Answering 0 makes
                // DragSelectedFiles undo its temporary selection and skip the drop.
                ReleaseCapture();
                Show(IDC_ARROW);
                kvwin::StartUriListDrag(mainWindow, names);
                return 0;
            }
            Show(cursorNoDrop);
            target = false;
            continue;
        }
        target = DragOverMainWindow(in.screen);
        Show(target ? CursorByKeys() : cursorNoDrop);
    }
    Show(IDC_ARROW);
    ReleaseCapture();
    return answer;
}

// True only when a drop was accepted, and then the caller must go on to DropFilesOnWindow, which
// undoes the temporary selection. On false that selection has been taken back here.
bool DragSelectedFiles(HWND mainWindow)
{
    // A setting with bit 0x80 on, such as 129, turns panel drags off; the default 0 leaves them
    // on.
    if (GetPrivateProfileInt("Configuration", "NT", 0, SettingsFilePath) & 0x80)
        return false;
    const PanelSide side = ActivePanel;
    const tfilecollection* list = PanelState[side].FileList.get();
    int selected = PanelListSelCount(side);
    if (list == nullptr || list->Count() == 0 || selected < 0)
        return false;
    // The parent entry is never dragged. If it was the only selected one, the count falls from 1
    // to 0 and the caret entry is tried next.
    if (PanelListIsSelected(side, 0) && list->At(0)->Name == "..") {
        PanelListSelect(side, false, 0);
        --selected;
    }
    DragTempSelection = -1;
    if (selected == 0) {
        const int caret = PanelListCaretIndex(side);
        // With the caret on \"..\" or outside the list there is nothing to drag.
        if (caret < 0 || caret >= list->Count() || list->At(caret)->Name == "..")
            return false;
        PanelListSelect(side, true, caret);
        DragTempSelection = caret;
    }
    const std::vector<std::string> names = DraggedNames(side);
    // Exactly 2400 names still pass; 2401 bring the message, and the temporary selection is undone
    // before leaving.
    if (names.size() > kMaxDragNames) {
        MessageBeep(MB_ICONINFORMATION);
        MessageBox(mainWindow, LangStr(115), "Korvane", MB_ICONINFORMATION);
        if (DragTempSelection >= 0)
            PanelListSelect(side, false, DragTempSelection);
        DragTempSelection = -1;
        return false;
    }
    WORD kind = names.size() > 1 ? DOF_MULTIPLE : DOF_DOCUMENT;
    if (names.size() == 1) {
        const char* ext = std::strrchr(names[0].c_str(), '.');
        if (ext != nullptr && (StrLCompNoCase(ext, ".exe", 5) == 0 || StrLCompNoCase(ext, ".pif", 5) == 0 ||
                               StrLCompNoCase(ext, ".com", 5) == 0 || StrLCompNoCase(ext, ".bat", 5) == 0))
            kind = DOF_EXECUTABLE;
    }
    DragActive = 1;
    LastDragRightButton = kvwin::KeyHeld(VK_RBUTTON);
    // A drive's root or the folder itself (the tree view's root entry) stays within the program,
    // whose drops never delete or move it: the desktop's trash or a file manager would.
    std::string guarded;
    const bool ownOnly = PanelIsRemote(side) || list->ArchivePathLen > 0 ||
                         SelectionHoldsGuardedEntry(side, list, GetPanelDir(side), guarded);
    // The window passed first decides whether the drag may leave: the main window confines it, the
    // desktop window lets it out.
    const DWORD answer = BeginDragFiles(ownOnly ? mainWindow : GetDesktopWindow(), mainWindow, kind, names, cursorMove);
    DragActive = 0;
    if (answer == DO_PRINTFILE) {
        if (kind == DOF_EXECUTABLE || kind == DOF_MULTIPLE) {
            MessageBeep(MB_ICONEXCLAMATION);
            MessageBox(mainWindow, LangStr(kind == DOF_EXECUTABLE ? 124 : 123), "Korvane", MB_ICONEXCLAMATION);
        } else {
            PrintFileByAssociation(mainWindow, names[0].c_str());
        }
    }
    if (answer != DO_DROPFILE && DragTempSelection >= 0) {
        PanelListSelect(side, false, DragTempSelection);
        DragTempSelection = -1;
    }
    // After an accepted drop the combo stays open, because DropFilesOnWindow recognises a drop on
    // a drive by it. After Esc it is already closed and this does nothing.
    if (answer != DO_DROPFILE)
        CloseDragDriveCombo(false);
    return answer == DO_DROPFILE;
}

void DropFilesOnWindow(HWND mainWindow, int visibleRows)
{
    // The open combo is tested first: its list may lie over a panel, and the drop is meant for the
    // drive.
    if (DroppedDownDriveCombo != 0) {
        DropOnDriveCombo(mainWindow, visibleRows);
    } else if (WindowFromPoint(LastDragPoint) != 0) {
        DropInsideMainWindow(mainWindow, visibleRows, LastDragPoint);
    }
    // A drag that left the program was handed to the desktop inside the loop.
    if (DragTempSelection >= 0) {
        // Comes after the drop, so the entry is still selected while the drop calls run.
        PanelListSelect(ActivePanel, false, DragTempSelection);
        DragTempSelection = -1;
    }
    ClearDropHighlight();
}

bool RunPanelDragLoop(PanelSide)
{
    const HWND main = PanelMainWindow();
    // A cancelled drag, or one handed to the desktop, ends here with false and without a drop.
    if (!DragSelectedFiles(main))
        return false;
    DropFilesOnWindow(main, PanelState[ActivePanel].VisibleRows);
    return true;
}
