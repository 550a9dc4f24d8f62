// TKORVANE: the keyboard. Every key of the main window passes the form first (it previews keys):
// the user's keys, then the built-in keys turn it into a command or an action; characters typed
// in a panel go to the command line, a type-ahead search or the quick search; the application's
// message filter takes the keys the form never sees and the single-instance activation.
#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <cctype>

#include "foundation/commands.h"
#include "foundation/layoutcfg.h"
#include "foundation/panelaccess.h"
#include "foundation/programstart.h"
#include "foundation/startconfig.h"
#include "foundation/userkeys.h"
#include "mainwin/cmdline.h"
#include "mainwin/dispatch.h"
#include "mainwin/keytable.h"
#include "mainwin/mainmsgs.h"
#include "mainwin/mainwin.h"
#include "mainwin/openentry.h"
#include "mainwin/panelevents.h"
#include "mainwin/quickview.h"
#include "mainwin/selectcmds.h"
#include "mainwin/treecmds.h"
#include "panels/panelstatus.h"
#include "panels/treeview.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/keystate.h"
#include "platform/win16/messages.h"
#include "platform/win16/ticks.h"
#include "platform/win16/timers.h"
#include "platform/win16/user.h"

namespace {

// Turns the main window's keys into commands, cursor moves, selections and typed text. FormKeyDown
// offers a key in turn to the user's keys, the quick view and Enter handling, PlainKey or CtrlKey,
// the built-in table and the Alt search; a step that uses it up sets it to 0, which later steps
// test. keyHandled_ passes from FormKeyDown to FormKeyPress so that the character of a handled key
// is dropped. AppMessage works at the message level, and ListKeyUp lets the quick view or the
// other panel follow the cursor.
constexpr TColor kActiveCaption = clSystem | 2;
constexpr TColor kInactiveCaption = clSystem | 3;
constexpr TColor kCaptionText = clSystem | 9;
constexpr TColor kInactiveCaptionText = clSystem | 19;

// Virtual-key codes of letters and digits equal their upper-case ASCII codes, so a lower-case
// character does not count here.
bool IsLetterOrDigit(WORD key) { return (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'); }

// ---- the quick view ----

bool QuickViewIsOpen() { return QuickViewOpen(); }

HWND QuickViewHandle() { return QuickViewWindow(); }

// Whether the keyboard focus lies in the quick view's window or one of its controls.
bool QuickViewHasFocus()
{
    QWidget* view = kvwin::WidgetOf(QuickViewHandle());
    QWidget* focus = QApplication::focusWidget();
    // The controls inside the viewer count too, hence the test for a descendant.
    return view != nullptr && focus != nullptr && (focus == view || view->isAncestorOf(focus));
}

// The panel the quick view stands over (the side whose path bar it colours).
PanelSide CoveredSide()
{
    // When the quick view covers neither side, the inactive panel is the answer.
    for (PanelSide side : {LeftPanel, RightPanel})
        if (QuickViewCovers(side))
            return side;
    return OtherSide(ActivePanel);
}

// The accelerator letter of a caption (the character after its "&"), upper-cased; 0 for none.
WORD AcceleratorOf(const std::string& caption)
{
    // "E&xit" gives X; a caption ending in "&" gives 0 like one without it.
    const size_t amp = caption.find('&');
    if (amp == std::string::npos || amp + 1 >= caption.size())
        return 0;
    return static_cast<WORD>(std::toupper(static_cast<unsigned char>(caption[amp + 1])));
}

// The key that types "." on the main keyboard, and on the numeric pad.
constexpr WORD kPeriodKey = 0xBE;
constexpr WORD kDecimalKey = 0x6E;

}  // namespace

// ---- small answers about the focus ----

bool TKORVANE::ListFocused() const { return LeftList->Focused() || RightList->Focused(); }
bool TKORVANE::CmdLineFocused() const { return CmdLine->Focused(); }
bool TKORVANE::DriveListFocused() const { return LeftDrives->Focused() || RightDrives->Focused(); }

void TKORVANE::KeyCommand(WORD& key, WORD command)
{
    // Both marks are set before the command runs: the 0 ends the handling of the key, and
    // keyHandled_ makes FormKeyPress drop its character.
    key = 0;
    keyHandled_ = 1;
    ExecuteCommand(command, 0);
}

void TKORVANE::DropDriveList(int side)
{
    // The combo gets the focus before it drops, so that DriveListFocused holds and Escape closes
    // the list instead of clearing the command line.
    DrivesOf(side)->SetFocus();
    DrivesOf(side)->SetDroppedDown(true);
}

void TKORVANE::ColorPathBars(int side)
{
    // Only the colours change here, not ActivePanel; AppMessage relies on that when it marks the
    // side under the quick view.
    for (int s : {0, 1}) {
        TMyPanel* bar = PathOf(s);
        const bool active = s == side;
        bar->SetColor(active ? kActiveCaption : kInactiveCaption);
        TFont f = bar->Font();
        f.Color = active ? kCaptionText : kInactiveCaptionText;
        bar->SetFont(f);
    }
}

void TKORVANE::ActivatePanel(int side)
{
    ColorPathBars(side);
    // Set before the focus moves, so code run by the focus change already finds the new side
    // active.
    ActivePanel = static_cast<PanelSide>(side & 1);
    if (!ListOf(side)->Focused() && ListOf(side)->CanFocus())
        ListOf(side)->SetFocus();
    UpdateCmdLinePrompt();
}

// ---- range selections ----

// The entries from `from` to `to` get the opposite of the state of the entry at `from`.
void TKORVANE::ToggleRange(PanelSide side, int from, int to)
{
    // The state of the first entry decides for the whole range; mixed entries are not flipped one
    // by one. From 8 to 3 with 8 unselected, entries 3 to 8 all become selected.
    const bool select = !PanelListIsSelected(side, from);
    PanelListSelectRange(side, select, std::min(from, to), std::max(from, to));
    UpdatePanelStatus(side);
}

bool TKORVANE::ShiftPageSelect(WORD key)
{
    const PanelSide side = ActivePanel;
    const int count = PanelListCount(side);
    const int c = PanelListCaretIndex(side);
    // Returning false leaves the key unused, so the list does its normal paging.
    if (c < 0 || c >= count)
        return false;
    const int r = std::max(PanelState[side].VisibleRows, 1);
    const bool up = key == VK_PRIOR;
    // The range ends one entry short of the new cursor, so the next press starts on a fresh entry.
    // Going down from 10 with 20 visible rows of 100 entries, 10 to 27 change and the cursor goes
    // to 28. At either end of the list both stop at the last entry there.
    const int last = up ? std::max(c - r + 3, 0) : std::min(c + r - 3, count - 1);
    ToggleRange(side, c, last);
    PanelListSetCaret(side, up ? std::max(c - r + 2, 0) : std::min(c + r - 2, count - 1));
    rangeSelect_ = 1;
    return true;
}

void TKORVANE::ShiftArrowSelect(WORD key)
{
    const PanelSide side = ActivePanel;
    const int count = PanelListCount(side);
    int index = PanelListCaretIndex(side);
    if (count <= 0 || index < 0)
        return;
    if (rangeSelect_)
        index = std::clamp(index + (key == VK_DOWN ? 1 : -1), 0, count - 1);
    PanelListSelect(side, !PanelListIsSelected(side, index), index);
    UpdatePanelStatus(side);
    rangeSelect_ = 1;
}

// ---- the built-in key table ----

bool TKORVANE::BuiltInKeyCommand(WORD& key, WORD modifiers)
{
    // Finding no row, or being in the wrong place, returns false with the key untouched, so
    // FormKeyDown can still try its later steps.
    const TBuiltInKey* row = FindBuiltInKey(key, modifiers);
    if (row == nullptr)
        return false;
    switch (row->place) {
    case TKeyPlace::Anywhere: break;
    case TKeyPlace::NotCommandLine:
        if (CmdLineFocused())
            return false;
        break;
    case TKeyPlace::List:
        if (!ListFocused())
            return false;
        break;
    case TKeyPlace::ActiveList:
        if (!ListOf(ActivePanel)->Focused())
            return false;
        break;
    }
    key = 0;
    keyHandled_ = 1;
    // A posted command runs after this key message is finished; the others run before it returns.
    if (row->posted) {
        PostMessage(Handle(), WM_EXECCOMMAND, row->command, row->extra);
        return true;
    }
    // The in-place rename starts from the active list, as for the user's keys.
    if (row->command == CmRenameInPlace)
        ListOf(ActivePanel)->SetFocus();
    ExecuteCommand(row->command, row->extra);
    return true;
}

// ---- the keys without Ctrl that depend on the focus, the view or the settings ----

// Left and right: into the command line in the full view (or with Shift), open or close a tree's
// branch, to the first or last entry from the brief view's first or last column.
void TKORVANE::LeftRightKey(WORD& key, TShiftState shift)
{
    const bool sh = (shift & ssShift) != 0, alt = (shift & ssAlt) != 0;
    // Alt with Shift does not count as Alt alone, so the pair still passes the test below.
    const bool onlyAlt = alt && !sh;
    const PanelSide side = ActivePanel;
    const BYTE view = PanelState[side].ViewMode;
    // In the drive list and the command line the arrows keep their usual meaning.
    if (onlyAlt || DriveListFocused() || CmdLineFocused())
        return;
    if (view == vmFull || sh) {
        // Bit 2 of RestrictInterface keeps the focus out of the command line, here as in
        // FormKeyPress. Outside the lists the arrow is left as it is.
        if (ListFocused() && (RestrictInterface & 2) == 0) {
            key = 0;
            CmdLine->SetFocus();
        }
        return;
    }
    if (view == vmTree) {
        if (key == VK_RIGHT) {
            // The key is replaced, not used up: the branch opens and the Down that goes on moves
            // the cursor to the entry below.
            key = VK_DOWN;
            ExpandTreeEntry(side);
        } else {
            key = 0;
            // Nothing to collapse: the cursor goes up to the entry it lies in.
            if (!CollapseTreeEntry(side))
                if (const int parent = TreeParentIndex(side); parent >= 0)
                    PanelListSetCaret(side, parent);
        }
        return;
    }
    if (view == vmBrief) {
        // Entries per column of the brief view; both lower bounds of 1 guard the divisions against
        // a missing item height or a very low list.
        const int rows = std::max(1, ListOf(side)->Height() / std::max<int>(ListItemHeight, 1));
        const int caret = PanelListCaretIndex(side);
        const int count = PanelListCount(side);
        // With 20 rows and 50 entries, Left from 0 to 19 goes to entry 0, and Right from 40 to 49
        // goes to 49. In the columns between, the list moves the cursor itself.
        if (key == VK_LEFT && caret < rows) {
            key = 0;
            PanelListSetCaret(side, 0);
        } else if (key == VK_RIGHT && caret / rows == (count - 1) / rows) {
            key = 0;
            PanelListSetCaret(side, count - 1);
        }
    }
}

void TKORVANE::PlainKey(WORD& key, TShiftState shift)
{
    const bool sh = (shift & ssShift) != 0, alt = (shift & ssAlt) != 0;
    const bool onlyAlt = alt && !sh;
    const PanelSide side = ActivePanel;
    const BYTE view = PanelState[side].ViewMode;
    // A case that leaves key nonzero passes it on to the built-in table and then to the focused
    // control.
    switch (key) {
    case VK_ESCAPE:
        // With Alt or Shift, Escape is not used here. Alone it closes the drive lists or clears
        // the command line, and either way returns to the active list.
        if (alt || sh)
            return;
        key = 0;
        if (DriveListFocused()) {
            LeftDrives->SetDroppedDown(false);
            RightDrives->SetDroppedDown(false);
        } else {
            CmdLine->SetText("");
            CmdLine->SetDroppedDown(false);
            CmdLineChange();
        }
        ListOf(side)->SetFocus();
        return;
    case VK_SPACE:
        if (shift == 0 && SpaceKeyCommand(*this)) {
            key = 0;
            return;
        }
        // The space itself goes on to the list, and the posted Down arrives after it, so the entry
        // is dealt with before the cursor leaves it.
        if (shift == 0 && spacemovesdown && ListOf(side)->Focused())
            PostMessage(ListOf(side)->Handle(), WM_KEYDOWN, VK_DOWN, 0);
        return;
    case VK_INSERT:
        if (shift != 0)
            return;
        if (ListOf(side)->Focused()) {
            // Insert acts as a space followed by a step down; the Down is posted so that it comes
            // second. With the focus elsewhere the key only brings it to the list.
            key = VK_SPACE;
            PostMessage(ListOf(side)->Handle(), WM_KEYDOWN, VK_DOWN, 0);
        } else {
            ListOf(side)->SetFocus();
        }
        return;
    case VK_PRIOR:
    case VK_NEXT:
        if (sh && !CmdLineFocused() && ShiftPageSelect(key))
            key = 0;
        return;
    case VK_UP:
    case VK_DOWN:
        if (alt)
            return;
        if (sh && !CmdLineFocused()) {
            // The key goes on: the list moves the cursor, which leaves the selection alone.
            ShiftArrowSelect(key);
            return;
        }
        // A plain arrow leaves the command line for the list, unless its history is dropped down
        // and needs the arrows.
        if (shift == 0 && CmdLineFocused() && !CmdLine->DroppedDown()) {
            const WORD pressed = key;
            key = 0;
            ListOf(side)->SetFocus();
            // With CmdUpDown the press is repeated to the list and moves its cursor; without it
            // only the focus changes.
            if (CmdUpDown) {
                PostMessage(ListOf(side)->Handle(), WM_KEYDOWN, pressed, 0);
                PostMessage(ListOf(side)->Handle(), WM_KEYUP, pressed, 0);
            }
        }
        return;
    case VK_LEFT:
    case VK_RIGHT:
        LeftRightKey(key, shift);
        return;
    case VK_ADD:
    case VK_SUBTRACT:
        // Gray + and Gray - open and close the tree's branches; elsewhere the key table selects.
        if (alt || CmdLineFocused())
            return;
        // Stops the typed + or - from reaching the command line through FormKeyPress. Outside the
        // tree view the key itself stays alive for the built-in table.
        keyHandled_ = 1;
        if (view == vmTree) {
            const bool add = key == VK_ADD;
            key = 0;
            if (add)
                ExpandTreeEntry(side);
            else
                CollapseTreeEntry(side);
        }
        return;
    case VK_F1:
    case VK_F1 + 1:
        // Alt+F1 drops the left drive list and Alt+F2 the right one; without Alt both keys go on
        // to the table.
        if (alt) {
            const PanelSide dropped = key == VK_F1 ? ::LeftPanel : ::RightPanel;
            key = 0;
            DropDriveList(dropped);
        }
        return;
    case VK_F1 + 7:
        if (!alt)
            return;
        key = 0;
        if (ListFocused()) {
            CmdLine->SetFocus();
            CmdLine->Invalidate();
        }
        // Alt+F8 works as a switch: a second press closes the history again.
        CmdLine->SetDroppedDown(!CmdLine->DroppedDown());
        return;
    case VK_F1 + 8:
        if (alt)
            return;
        key = 0;
        // F9 is replayed as F10, which activates the menu bar. With the right panel active, two
        // posted Left presses then move on along the bar.
        PostMessage(Handle(), WM_KEYDOWN, VK_F1 + 9, 0);
        PostMessage(Handle(), WM_KEYUP, VK_F1 + 9, 0);
        if (ActivePanel == ::RightPanel)
            for (int i = 0; i < 2; ++i) {
                PostMessage(Handle(), WM_KEYDOWN, VK_LEFT, 0);
                PostMessage(Handle(), WM_KEYUP, VK_LEFT, 0);
            }
        return;
    case 'X':
        // When AltSearch is 1, Alt with a letter belongs to the quick search, so Alt+X does not
        // quit then.
        if (onlyAlt && AltSearch != 1)
            KeyCommand(key, CmQuit);
        return;
    default:
        return;
    }
}

// ---- the keys with Ctrl and without Alt that are not commands of the key table ----

void TKORVANE::CtrlKey(WORD& key, TShiftState)
{
    switch (key) {
    case VK_RETURN:
    case 'J':
        key = 0;
        AppendNameToCmdLine();
        CmdLineChange();
        return;
    case VK_UP:
    case VK_DOWN:
        // The history is worked from the lists as well; there the key is used up, so the list's
        // cursor stays where it is.
        CmdLineHistoryKey(key, CmdLineFocused());
        if (ListFocused())
            key = 0;
        return;
    case 'I':
        key = 0;
        ListOf(OtherSide(ActivePanel))->SetFocus();
        return;
    default:
        // Ctrl+C, Ctrl+V and Ctrl+X stay with the command line's edit.
        return;
    }
}

void TKORVANE::FormKeyDown(WORD& key, TShiftState shift)
{
    // Cleared on each press, so a mark left by an earlier key cannot swallow this one's character.
    keyHandled_ = 0;
    const bool ctrl = (shift & ssCtrl) != 0, alt = (shift & ssAlt) != 0, sh = (shift & ssShift) != 0;
    // While the in-place editor is open the form leaves the keys to it.
    if (W_InPlaceEdit->Visible())
        return;
    const WORD modifiers = (ctrl ? kKeyCtrl : 0) | (alt ? kKeyAlt : 0) | (sh ? kKeyShift : 0);
    // The user's keys come before all built-in ones, so they can replace them. The command is
    // posted and runs after the key message is done.
    if (const WORD command = FindShortcut(key, modifiers); command != 0) {
        key = 0;
        // This command needs the focus in the active list, and gets it before the posted message
        // arrives.
        if (command == 1002)
            ListOf(ActivePanel)->SetFocus();
        keyHandled_ = 1;
        PostMessage(Handle(), WM_EXECCOMMAND, command, 0);
        return;
    }
    if (key == 'Q' && ctrl && !alt && !sh)
        ExecuteCommand(CmQuickViewPanel, 0);   // the active panel's quick view; the key goes on
    if (QuickViewIsOpen()) {
        // The viewer has its own keys; typed elsewhere, the Alt+F4 button's letter must not close
        // the program through the button's accelerator.
        if (QuickViewHasFocus())
            return;
        if (!alt && key != 0 && key == AcceleratorOf(idbExit->Caption()))
            SuppressExitClick = true;
    }
    if (key == VK_RETURN && !ctrl) {
        // Text in the command line wins over the entry under the cursor, even with a list focused.
        // With the drive list focused nothing is run, and Enter goes on to it. Enter without Ctrl
        // never gets past this block to the tables.
        if (alt) {
            key = 0;
            ExecuteCommand(CmProperties, 0);
        } else if (!IsIconic(Handle())) {
            if (!CmdLine->Text().empty() && !DriveListFocused()) {
                key = 0;
                ExecuteCommandLine();
                CmdLineChange();
            } else if (CmdLine->Text().empty()) {
                if (LeftList->Focused() || RightList->Focused()) {
                    key = 0;
                    ExecuteCommand(CmExecuteEntry, 0);
                }
            }
        }
        return;
    }
    // Keys with Alt but no Ctrl also go through PlainKey; keys with Ctrl and Alt together skip
    // both helpers and go straight to the table.
    if (!ctrl && key != 0)
        PlainKey(key, shift);
    if (ctrl && !alt && key != 0)
        CtrlKey(key, shift);
    if (key != 0)
        BuiltInKeyCommand(key, modifiers);
    // The key is not used up: the range from the cursor to the end of the list is changed first,
    // then the list moves its cursor there.
    if (key != 0 && sh && !alt && (key == VK_HOME || key == VK_END)) {
        if (ListFocused()) {
            const PanelSide side = ActivePanel;
            const int caret = PanelListCaretIndex(side);
            ToggleRange(side, caret, key == VK_HOME ? 0 : PanelListCount(side) - 1);
            rangeSelect_ = 1;
        }
    }
    if (key != 0 && alt && key > VK_SPACE) {
        const WORD pressed = key;
        // An Alt key with a code above the space bar that got this far is dropped even when it
        // starts no search; lower codes such as Tab pass.
        key = 0;
        const bool searchKey = IsLetterOrDigit(pressed) || pressed == kPeriodKey || pressed == VK_MULTIPLY;
        // AltSearch 1 searches with Alt and a letter, AltSearch 0 with Ctrl+Alt and a letter.
        if (searchKey && !CmdLineFocused() && ((AltSearch == 1 && !ctrl) || (AltSearch == 0 && ctrl))) {
            ListOf(ActivePanel)->SetFocus();
            OpenQuickSearch(ActivePanel, pressed);
            keyHandled_ = 1;
        }
    }
}

void TKORVANE::FormKeyUp(WORD&, TShiftState) { rangeSelect_ = 0; }

bool TKORVANE::SearchListPrefix(int start, int count)
{
    const PanelSide side = ActivePanel;
    const tfilecollection* list = PanelFileList(side);
    if (list == nullptr || count <= 0)
        return false;
    // Callers may pass caret + 1: past the last entry the search begins at the top, and a negative
    // start means the last entry.
    if (start >= count)
        start = 0;
    if (start < 0)
        start = count - 1;
    auto matches = [&](int i) {
        const std::string& name = list->At(i)->Name;
        // In lists whose names carry paths only the part behind the last backslash is compared.
        const size_t slash = name.rfind('\\');
        const std::string part = slash == std::string::npos ? name : name.substr(slash + 1);
        if (part.size() < typePrefix_.size())
            return false;
        for (size_t k = 0; k < typePrefix_.size(); ++k)
            if (std::tolower(static_cast<unsigned char>(part[k])) != std::tolower(static_cast<unsigned char>(typePrefix_[k])))
                return false;
        return true;
    };
    // The first pass runs from start to the end, the second from the top, so the search wraps.
    // With nothing found the cursor stays put.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = pass == 0 ? start : 0; i < count; ++i)
            if (matches(i)) {
                PanelListSetCaret(side, i);
                // The panel's own cursor index is kept in step with the list's.
                PanelState[side].CursorIndex = i;
                return true;
            }
    return false;
}

void TKORVANE::FormKeyPress(char32_t& key)
{
    // The mark holds for one character and is cleared as it is used.
    if (keyHandled_) {
        keyHandled_ = 0;
        key = 0;
        return;
    }
    const bool alt = kvwin::KeyHeld(VK_MENU);
    // Control characters and the space are left to the focused control unless Alt is held.
    if (!(key > U' ' || alt))
        return;
    const PanelSide side = ActivePanel;
    if ((AltSearch == 0 || AltSearch == 1 || AltSearch == 4) && (RestrictInterface & 2) == 0 && key != 127) {
        if (CmdLine->DroppedDown())
            CmdLine->SetDroppedDown(false);
        std::string text = CmdLine->Text();
        // With the text at its limit, or for a character above 255, nothing is added, but the
        // focus still moves and the character is used up.
        if (text.size() < 260 && key < 256)
            text += static_cast<char>(key);
        CmdLine->SetText(text);
        CmdLine->SetFocus();
        key = 0;
        return;
    }
    // In this mode each character typed in the panel opens the quick search directly; what remains
    // below is the type-ahead of mode 2.
    if (AltSearch == 3) {
        ListOf(side)->SetFocus();
        OpenQuickSearch(side, static_cast<WORD>(key));
        key = 0;
        return;
    }
    if (AltSearch != 2 || key >= 256)
        return;
    const char typed = static_cast<char>(key);
    key = 0;
    const DWORD now = KeyClock ? KeyClock() : GetTickCount();
    // A pause of more than a second starts a new prefix. The unsigned difference stays right when
    // the tick count wraps.
    if (now - typeTime_ > 1000)
        typePrefix_.clear();
    const int count = PanelListCount(side);
    const int caret = PanelListCaretIndex(side);
    // A new prefix is searched from the entry after the cursor, so the same letter typed again
    // after a pause moves on. A growing prefix starts at the cursor, so an entry that still
    // matches is kept.
    const int start = typePrefix_.empty() ? (caret + 1 >= count ? 0 : caret + 1) : caret;
    if (typePrefix_.size() < 255)
        typePrefix_ += typed;
    if (!SearchListPrefix(start, count)) {
        typePrefix_.pop_back();
        // Repeating the last letter steps to the next match of the old prefix: with no name
        // starting "aa", typing a twice goes from one "a" name to the next.
        if (!typePrefix_.empty() &&
            std::tolower(static_cast<unsigned char>(typePrefix_.back())) == std::tolower(static_cast<unsigned char>(typed)))
            SearchListPrefix(caret + 1, count);
    }
    UpdatePanelStatus(side);
    typeTime_ = now;
}

void TKORVANE::ListKeyUp(WORD& key)
{
    const PanelSide side = ActivePanel;
    if (QuickViewIsOpen()) {
        // In an archive the quick view follows once the keys rest (timer 6); elsewhere at once.
        const tfilecollection* list = PanelFileList(side);
        if (list != nullptr && list->ArchiveKind != 0) {
            // Each key starts the half second afresh, so the view is updated once, after the last
            // of a run of keys.
            KillTimer(Handle(), 6);
            SetTimerRunning(6, SetTimer(Handle(), 6, 500, nullptr) != 0);
        } else if (key != VK_ESCAPE) {
            UpdateQuickView();
        }
        return;
    }
    // Outside the tree view, or with following switched off, a released key has no effect here.
    if (PanelState[side].ViewMode != vmTree || !autotreechange)
        return;
    // The tree in follow mode shows the folder under the cursor in the other panel's place.
    ExecuteListEntry(side, false, false, false, 0);
    const std::string left = GetPanelDir(::LeftPanel), right = GetPanelDir(::RightPanel);
    // The empty test comes first because the first characters are read next. When a folder is
    // missing or the drive letters differ, regardless of case, the tree command is posted for the
    // active side.
    if (left.empty() || right.empty() ||
        std::toupper(static_cast<unsigned char>(left[0])) != std::toupper(static_cast<unsigned char>(right[0])))
        PostMessage(Handle(), WM_EXECCOMMAND,
                    PanelCommand(CmTree, side == ::LeftPanel ? CommandSide::Left
                                                             : CommandSide::Right),
                    0);
}

bool TKORVANE::AppMessage(MSG& message)
{
    const bool sysKey = message.message == WM_SYSKEYDOWN;
    // Alt on its own is let through, and so are keys aimed at other windows than the two lists.
    if (sysKey && AltSearch == 1 && message.wParam != VK_MENU &&
        (message.hwnd == LeftList->Handle() || message.hwnd == RightList->Handle())) {
        const WORD key = static_cast<WORD>(message.wParam);
        if ((IsLetterOrDigit(key) || key == kPeriodKey || key == kDecimalKey) && !kvwin::KeyHeld(VK_CONTROL)) {
            const char c = static_cast<char>(std::tolower(key == kPeriodKey || key == kDecimalKey ? '.' : key));
            // The first key opens the search, later ones are added to it. Both period keys count
            // as ".", and letters are sent in lower case.
            if (QuickSearchIsOpen())
                SendCharToQuickSearch(c);
            else
                OpenQuickSearch(ActivePanel, key);
            return true;
        }
    }
    // Alt+F4 in another window of the program is handed to that window, so it does not act on the
    // main form.
    if (sysKey && message.wParam == VK_F4 && GetActiveWindow() != Handle() && GetActiveWindow() != 0) {
        SendMessage(GetActiveWindow(), WM_SYSKEYDOWN, message.wParam, message.lParam);
        return true;
    }
    if (const HWND view = QuickViewHandle(); view != 0) {
        // Tab goes back and forth between the active list and the quick view, and the path bars
        // are coloured for the side that gets the focus. Ctrl+Tab is left alone.
        if (message.message == WM_KEYDOWN && message.wParam == VK_TAB && !kvwin::KeyHeld(VK_CONTROL)) {
            TWinControl* list = ListOf(ActivePanel);
            if (list->Focused()) {
                if (QWidget* w = kvwin::WidgetOf(view))
                    w->setFocus(Qt::TabFocusReason);
                ColorPathBars(CoveredSide());
            } else if (QuickViewHasFocus() || GetActiveWindow() == Handle()) {
                list->SetFocus();
                ColorPathBars(ActivePanel);
            }
            return true;
        }
        if (message.message == WM_KEYDOWN && message.hwnd == view &&
            (message.wParam == VK_LEFT || message.wParam == VK_UP || message.wParam == VK_RIGHT ||
             message.wParam == VK_DOWN)) {
            // Sent straight to the view and reported as handled, so these arrows take no further
            // route through the form's keys.
            SendMessage(view, message.message, message.wParam, message.lParam);
            return true;
        }
        if (message.message == WM_LBUTTONDOWN && message.hwnd == view)
            ColorPathBars(CoveredSide());
    }
    if (message.message == WM_ACTIVATEINSTANCE) {
        // Without the expected check value the message is not treated as an activation.
        if (static_cast<LPARAM>(message.lParam) != kActivateInstanceCheck)
            return false;
        if (IsIconic(Handle()))
            ShowWindow(Handle(), SW_RESTORE);
        else
            BringWindowToTop(GetLastActivePopup(Handle()));
        return true;
    }
    return false;
}
