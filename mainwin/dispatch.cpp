// The command dispatcher: TKORVANE::ExecuteCommand and its table.
#include "foundation/mainport.h"
#include "mainwin/panelevents.h"
#include "mainwin/dispatch.h"

#include <algorithm>

#include "config/usermenudlg.h"
#include "foundation/commands.h"
#include "foundation/fileio.h"
#include "foundation/layoutcfg.h"
#include "foundation/mainform.h"
#include "foundation/masks.h"
#include "foundation/panelaccess.h"
#include "foundation/selection.h"
#include "foundation/settings.h"
#include "foundation/startconfig.h"
#include "foundation/startup.h"
#include "config/usercmd.h"
#include "foundation/userkeys.h"
#include "mainwin/filecmds.h"
#include "mainwin/mainmsgs.h"
#include "mainwin/mainwin.h"
#include "mainwin/quickview.h"
#include "mainwin/treecmds.h"
#include "panels/panelread.h"
#include "panels/panelsort.h"
#include "panels/treefile.h"
#include "platform/vcl/placement.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "platform/win16/user.h"
#include "remote/remoteops.h"

namespace {

// The side of a per-panel command: 1xx left, 2xx right, 3xx the active side.
PanelSide SideOf(WORD command)
{
    // The hundreds of the number pick the side: 131 / 100 is 1, the left panel, and 231 / 100 is
    // 2, the right one. Anything outside 1xx and 2xx falls to the active panel.
    switch (command / 100) {
    case 1: return LeftPanel;
    case 2: return RightPanel;
    default: return ActivePanel;
    }
}

// ---- panels ----

void SortCommand(TKORVANE&, WORD command, LONG) { SetPanelSort(SideOf(command), command % 100 - 21); }

void ReverseCommand(TKORVANE&, WORD command, LONG)
{
    const PanelSide side = SideOf(command);
    // The flag is kept as 0 or 1, and it has to turn before ResortPanel is called, since the new
    // order depends on it.
    PanelState[side].Descending = PanelState[side].Descending ? 0 : 1;
    ResortPanel(side, true);
}

void DropDriveListCommand(TKORVANE& form, WORD command, LONG)
{
    TMyComboBox* drives = form.DrivesOf(SideOf(command));
    // The combo box takes the focus before its list drops, so the keys go to the open list and not
    // to the panel.
    drives->SetFocus();
    drives->Perform(CB_SHOWDROPDOWN, TRUE, 0);
}

void RereadCommand(TKORVANE&, WORD, LONG) { RereadActivePanel(); }
void SaveSelectionCommand(TKORVANE&, WORD, LONG) { SaveSelection(ActivePanel); }
void RestoreSelectionCommand(TKORVANE&, WORD, LONG) { RestoreSelection(ActivePanel); }

// ---- the form's own ----

void FormCommand(TKORVANE& form, WORD command, LONG)
{
    switch (command) {
    case CmVerticalArrangement:
        // The flag turns first, so the layout calls after it work with the new arrangement.
        VerticalArrangement = !VerticalArrangement;
        form.ArrangeControls();
        form.UpdateDivider();
        form.FormResize();
        // Both lists have changed their shape, so each is repainted and its caret is set again on
        // the entry it already had.
        for (PanelSide side : {LeftPanel, RightPanel}) {
            form.ListOf(side)->Invalidate();
            PanelListSetCaretPartial(side, PanelListCaretIndex(side));
        }
        break;
    case CmSavePosition:
        form.SavePosition();
        break;
    case CmButtonBarSetup:
        form.ConfigureButtonBar();
        break;
    case CmSaveSettings:
        // The caption is flashed for as long as the saving lasts; the call with FALSE puts it back
        // to its original state.
        FlashWindow(form.Handle(), TRUE);
        form.SavePosition();
        SavePanelSettings(true);
        FlashWindow(form.Handle(), FALSE);
        break;
    case CmDividerCentre:
        form.SetDivider(500);
        break;
    default:
        break;
    }
}

void LayoutToggleCommand(TKORVANE& form, WORD command, LONG) { form.ToggleLayoutCommand(command); }

void SystemCommand(TKORVANE& form, WORD command, LONG)
{
    // Three numbers are told apart and every other one means close, which is how CmQuit gets its
    // effect. A new row for this handler needs its own case here, or it would close the window.
    const WPARAM sc = command == CmMinimize   ? SC_MINIMIZE
                      : command == CmMaximize ? SC_MAXIMIZE
                      : command == CmRestore  ? SC_RESTORE
                                              : SC_CLOSE;
    // Posted and not sent: the handler returns before the window starts to minimize or close.
    PostMessage(form.Handle(), WM_SYSCOMMAND, sc, 0);
}

void EmptyCmdLineCommand(TKORVANE& form, WORD, LONG)
{
    form.CmdLine->SetText("");
    // The change handler is called outright after the text is set, so that what the form does on
    // an edited line is also done for an emptied one.
    form.CmdLineChange();
}

void FocusCommand(TKORVANE& form, WORD command, LONG)
{
    // The quick view covering that side takes the focus in its place.
    if (command == CmFocusLeft || command == CmFocusRight) {
        const PanelSide side = command == CmFocusLeft ? LeftPanel : RightPanel;
        if (!FocusQuickViewOver(form, side))
            form.ListOf(side)->SetFocus();
        return;
    }
    // Bit 2 of RestrictInterface or a hidden command line leaves the focus where it is.
    if ((RestrictInterface & 2) == 0 && form.CmdLine->Visible())
        form.CmdLine->SetFocus();
}

// CmToggleLongNames..CmToggleSmall83Names: the switches that change how every panel lists or
// shows its entries.
void SwitchCommand(TKORVANE& form, WORD command, LONG)
{
    switch (command) {
    case CmToggleLongNames: {
        // The new state comes from the settings file: a stored 0 turns long names on, any other
        // number turns them off. A missing entry reads as 1, so the first use of the command
        // switches them off and writes 0.
        const bool on = GetPrivateProfileInt("Configuration", "UseLongNames", 1, SettingsFilePath) == 0;
        FsSetLongNameMode(on);
        WriteIniInt(on ? 1 : 0, "UseLongNames", "Configuration");
        for (PanelSide side : {LeftPanel, RightPanel})
            PanelListSetCaret(side, 0);
        // MakeOneDirectory posts this message with 1 for the left and 2 for the right panel; 3
        // stands for both. The mode is already set by then, so the rereading sees the new one.
        PostMessage(form.Handle(), WM_REREADPANELS, 3, 0);
        break;
    }
    case CmToggleHiddenSystem:
        // The masks differ in the bits 0x06, the hidden and system bits of DOS attributes. A value
        // other than 0x27 becomes 0x27. The settings file gets 1 or 0, not the mask.
        ShowHiddenSystem = ShowHiddenSystem == 0x27 ? 0x21 : 0x27;
        WriteIniInt(ShowHiddenSystem == 0x27 ? 1 : 0, "ShowHiddenSystem", "Configuration");
        PostMessage(form.Handle(), WM_REREADPANELS, 3, 0);
        break;
    case CmToggleSortDirsByName:
        SortDirsByName = !SortDirsByName;
        WriteIniInt(SortDirsByName ? 1 : 0, "SortDirsByName", "Configuration");
        PostMessage(form.Handle(), WM_REREADPANELS, 3, 0);
        break;
    case CmToggleSmall83Names:
        // Unlike the switches above, this one needs no rereading: the entries stay as they are and
        // are only drawn again.
        Small83Names = !Small83Names;
        WriteIniInt(Small83Names ? 1 : 0, "Small83Names", "Configuration");
        form.LeftList->Invalidate();
        form.RightList->Invalidate();
        break;
    default:
        break;
    }
}

// CmEditStartMenu: the Start menu's own editor.
void EditStartMenuCommand(TKORVANE& form, WORD, LONG)
{
    FsChDir(GetPanelDir(ActivePanel));
    if ((RestrictInterface & 1) != 0)
        return;
    // The menu is built again only when the editor returns true.
    if (EditStartMenu(form.Handle()))
        form.RebuildStartMenu();
}

// CmStartMenuFirst..CmStartMenuLast: extra 1 runs the entry as a Ctrl+click does.
void UserMenuCommand(TKORVANE& form, WORD command, LONG extra)
{
    // Entries count from 700: command 700 runs entry 0 and 703 runs entry 3. StartHandlerClick
    // uses the same base, so the two must change together.
    RunUserMenuEntry(form.Handle(), command - 700, extra != 0);
}

// ---- commands carried out by the file operations, the tree unit and the archive commands ----

void MakeDirectoryCommand(TKORVANE&, WORD, LONG) { MakeDirectoryFromPanel(); }

// A remote panel changes the permissions of its selection on the server.
void AttributesCommand(TKORVANE&, WORD, LONG)
{
    if (!PanelIsRemote(ActivePanel))
        AttributesOfPanel(ActivePanel);
    else
        ChmodRemoteCommand(MainFormPortWindow(), ActivePanel);
}

void OccupiedSpaceCommand(TKORVANE&, WORD, LONG)
{
    OccupiedSpaceOfPanel();
}

void CompareCommand(TKORVANE&, WORD command, LONG)
{
    // Three commands end here: one marks newer files, the other two share CompareFromPanels and
    // differ only in its flag.
    if (command == CmMarkNewerHideSame)
        MarkNewerFromPanels();
    else
        CompareFromPanels(command == CmCompareDirectoriesSecond);
}

void QuickSearchCommand(TKORVANE&, WORD, LONG) { OpenQuickSearch(ActivePanel, 0); }

// A Start-menu entry clicked with Ctrl (and without Alt) is run differently (RunUserMenuEntry).
LONG StartEntryClickExtra(WORD modifiers)
{
    // Both bits are masked and compared with Ctrl alone: Ctrl gives 1, Ctrl with Alt gives 0, and
    // other modifiers make no difference.
    return (modifiers & (kKeyCtrl | kKeyAlt)) == kKeyCtrl ? 1 : 0;
}

constexpr WORD Left(WORD command) { return PanelCommand(command, CommandSide::Left); }
constexpr WORD Right(WORD command) { return PanelCommand(command, CommandSide::Right); }
constexpr WORD Active(WORD command) { return PanelCommand(command, CommandSide::Active); }

}  // namespace

// Gathers the rows in one vector, first the three per-panel rows of each side and then the fixed
// ones, and registers them in a single call. A row holds the first and last number, the handler
// and, where a click with modifiers matters, a function that turns these into the extra. Ranges
// must not overlap, as a number belongs to one row.
void InstallDispatcherCommands()
{
    std::vector<TCommandRow> rows;
    for (CommandSide side : {CommandSide::Left, CommandSide::Right, CommandSide::Active}) {
        const WORD reverse = PanelCommand(CmReversedOrder, side);
        const WORD drives = PanelCommand(CmDriveListDropDown, side);
        // One row spans all sort orders of a side. SortCommand takes the order from the number
        // itself, so 21 in the last two digits is order 0 and 23 is order 2; the numbers in the
        // range have to stay consecutive.
        rows.push_back(
            {PanelCommand(CmSortByName, side), PanelCommand(CmUnsorted, side), &SortCommand});
        rows.push_back({reverse, reverse, &ReverseCommand});
        rows.push_back({drives, drives, &DropDriveListCommand});
    }
    const std::vector<TCommandRow> own = {
        {CmVerticalArrangement, CmVerticalArrangement, &FormCommand},
        {CmSavePosition, CmSavePosition, &FormCommand},
        {CmButtonBarSetup, CmButtonBarSetup, &FormCommand},
        {CmChangeAttributes, CmChangeAttributes, &AttributesCommand},
        {CmCalcOccupiedSpace, CmCalcOccupiedSpace, &OccupiedSpaceCommand},
        {CmRestoreSelection, CmRestoreSelection, &RestoreSelectionCommand},
        {CmSaveSelection, CmSaveSelection, &SaveSelectionCommand},
        {CmCompareDirectories, CmMarkNewerHideSame, &CompareCommand},
        {CmCompareDirectoriesSecond, CmCompareDirectoriesSecond, &CompareCommand},
        {CmRereadSource, CmRereadSource, &RereadCommand},
        {CmSaveSettings, CmSaveSettings, &FormCommand},
        {CmEditStartMenu, CmEditStartMenu, &EditStartMenuCommand},
        {CmStartMenuFirst, CmStartMenuLast, &UserMenuCommand, &StartEntryClickExtra},
        {CmMakeDir, CmMakeDir, &MakeDirectoryCommand},
        {CmDividerCentre, CmDividerCentre, &FormCommand},
        {CmMinimize, CmMinimize, &SystemCommand},
        {CmClearCommandLine, CmClearCommandLine, &EmptyCmdLineCommand},
        {CmToggleLongNames, CmToggleSmall83Names, &SwitchCommand},
        {CmMaximize, CmRestore, &SystemCommand},
        {CmToggleLayoutFirst, CmToggleLayoutLast, &LayoutToggleCommand},
        {CmQuickSearch, CmQuickSearch, &QuickSearchCommand},
        {CmToggleLayout2919, CmToggleLayout2919, &LayoutToggleCommand},
        {CmFocusLeft, CmFocusCommandLine, &FocusCommand},
        {CmQuit, CmQuit, &SystemCommand},
    };
    rows.insert(rows.end(), own.begin(), own.end());
    RegisterCommandRows(rows);
}

// Empty unless somebody sets it; ExecuteCommand tests for that before the call.
std::function<bool(WORD command, LONG extra)> CommandObserver;


void UnknownCommand(TKORVANE& form, WORD, LONG)
{
    MessageBox(form.Handle(), "Function not implemented!", "Korvane", MB_OK);
}

// A menu item carries its command number in Tag, so one handler serves any item. The modifier keys
// are read at the click and passed on as the extra.
void TKORVANE::MenuDispatch(TObject* sender)
{
    const WORD command = static_cast<WORD>(static_cast<TComponent*>(sender)->Tag);
    ExecuteCommand(command, ClickExtraOf(command, HeldModifiers()));
}

// Runs the entry directly and not through ExecuteCommand, so CommandObserver is not asked. The
// Ctrl rule is the one the table row uses, which keeps both ways alike.
void TKORVANE::StartHandlerClick(TObject* sender)
{
    const WORD entry = static_cast<WORD>(static_cast<TComponent*>(sender)->Tag);
    RunUserMenuEntry(Handle(), entry - 700, StartEntryClickExtra(HeldModifiers()) != 0);
}

void TKORVANE::ExecuteCommand(WORD command, LONG extra)
{
    // An open in-place editor is closed before any command runs. The focus goes to the list first,
    // because hiding a control that still holds it would leave the keyboard without a target. This
    // happens even for a command the observer then takes.
    if (W_InPlaceEdit->Visible()) {
        ListOf(ActivePanel)->SetFocus();
        W_InPlaceEdit->Hide();
    }
    // A command taken here ends at once: no handler runs, and ApplyTreeChanges is not called
    // either.
    if (CommandObserver && CommandObserver(command, extra))
        return;
    const TCommandRow* row = FindCommandRow(command);
    if (row != nullptr)
        row->run(*this, command, extra);
    else
        UnknownCommand(*this, command, extra);
    // Runs after the handler has returned, for unknown numbers too, so handlers need not call it
    // themselves.
    ApplyTreeChanges();
}
