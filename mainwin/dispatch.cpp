// The command dispatcher: TKORVANE::ExecuteCommand and its table.
#include "mainwin/dispatch.h"

#include <algorithm>

#include "foundation/fileio.h"
#include "foundation/layoutcfg.h"
#include "foundation/mainform.h"
#include "foundation/masks.h"
#include "foundation/panelaccess.h"
#include "foundation/selection.h"
#include "foundation/settings.h"
#include "foundation/startconfig.h"
#include "foundation/startup.h"
#include "foundation/usercmd.h"
#include "foundation/userkeys.h"
#include "mainwin/cmd_fileops.h"
#include "mainwin/cmd_tree.h"
#include "mainwin/mainmsgs.h"
#include "mainwin/mainwin.h"
#include "mainwin/quickview.h"
#include "mainwin/syscmds.h"
#include "panels/panelread.h"
#include "panels/panelsort.h"
#include "panels/treefile.h"
#include "platform/vcl/placement.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/keystate.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "platform/win16/user.h"

namespace {

// The side of a per-panel command: 1xx left, 2xx right, 3xx the active side.
PanelSide SideOf(WORD command)
{
    switch (command / 100) {
    case 1: return LeftPanel;
    case 2: return RightPanel;
    default: return ActivePanel;
    }
}

bool Held(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// ---- panels ----

void SortCommand(TKORVANE&, WORD command, LONG) { SetPanelSort(SideOf(command), command % 100 - 21); }

void ReverseCommand(TKORVANE&, WORD command, LONG)
{
    const PanelSide side = SideOf(command);
    PanelState[side].Descending = PanelState[side].Descending ? 0 : 1;
    ResortPanel(side, true);
}

void DropDriveListCommand(TKORVANE& form, WORD command, LONG)
{
    TMyComboBox* drives = form.DrivesOf(SideOf(command));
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
    case 305:
        VerticalArrangement = !VerticalArrangement;
        form.ArrangeControls();
        form.UpdateDivider();
        form.FormResize();
        for (PanelSide side : {LeftPanel, RightPanel}) {
            form.ListOf(side)->Invalidate();
            PanelListSetCaretPartial(side, PanelListCaretIndex(side));
        }
        break;
    case 493:
        form.SavePosition();
        break;
    case 498:
        form.ConfigureButtonBar();
        break;
    case 580:
        FlashWindow(form.Handle(), TRUE);
        form.SavePosition();
        SavePanelSettings(true);
        FlashWindow(form.Handle(), FALSE);
        break;
    case 909:
        form.SetDivider(500);
        break;
    default:
        break;
    }
}

void LayoutToggleCommand(TKORVANE& form, WORD command, LONG) { form.ToggleLayoutCommand(command); }

void SystemCommand(TKORVANE& form, WORD command, LONG)
{
    const WPARAM sc = command == 2000 ? SC_MINIMIZE : command == 2015 ? SC_MAXIMIZE : command == 2016 ? SC_RESTORE : SC_CLOSE;
    PostMessage(form.Handle(), WM_SYSCOMMAND, sc, 0);
}

void EmptyCmdLineCommand(TKORVANE& form, WORD, LONG)
{
    form.CmdLine->SetText("");
    form.CmdLineChange();
}

void FocusCommand(TKORVANE& form, WORD command, LONG)
{
    // The quick view covering that side takes the focus in its place.
    if (command == 4001 || command == 4002) {
        const PanelSide side = command == 4001 ? LeftPanel : RightPanel;
        if (!FocusQuickViewOver(form, side))
            form.ListOf(side)->SetFocus();
        return;
    }
    if ((RestrictInterface & 2) == 0 && form.CmdLine->Visible())
        form.CmdLine->SetFocus();
}

// 2010-2013: the switches that change how every panel lists or shows its entries.
void SwitchCommand(TKORVANE& form, WORD command, LONG)
{
    switch (command) {
    case 2010: {
        const bool on = GetPrivateProfileInt("Configuration", "UseLongNames", 1, SettingsFilePath) == 0;
        FsSetLongNameMode(on);
        WriteIniInt(on ? 1 : 0, "UseLongNames", "Configuration");
        for (PanelSide side : {LeftPanel, RightPanel})
            PanelListSetCaret(side, 0);
        PostMessage(form.Handle(), WM_REREADPANELS, 3, 0);
        break;
    }
    case 2011:
        ShowHiddenSystem = ShowHiddenSystem == 0x27 ? 0x21 : 0x27;
        WriteIniInt(ShowHiddenSystem == 0x27 ? 1 : 0, "ShowHiddenSystem", "Configuration");
        PostMessage(form.Handle(), WM_REREADPANELS, 3, 0);
        break;
    case 2012:
        SortDirsByName = !SortDirsByName;
        WriteIniInt(SortDirsByName ? 1 : 0, "SortDirsByName", "Configuration");
        PostMessage(form.Handle(), WM_REREADPANELS, 3, 0);
        break;
    case 2013:
        Small83Names = !Small83Names;
        WriteIniInt(Small83Names ? 1 : 0, "Small83Names", "Configuration");
        form.LeftList->Invalidate();
        form.RightList->Invalidate();
        break;
    default:
        break;
    }
}

// 700: the Start menu's own editor.
void EditStartMenuCommand(TKORVANE& form, WORD command, LONG extra)
{
    FsChDir(GetPanelDir(ActivePanel));
    if ((RestrictInterface & 1) != 0)
        return;
    // FIXME: the configuration's Start-menu editor (EditStartMenu) runs here and the menu is
    // rebuilt when it closes with OK; until it is built the command is not available.
    NotBuiltCommand(form, command, extra);
}

void UserMenuCommand(TKORVANE& form, WORD command, LONG)
{
    const bool ctrl = Held(VK_CONTROL) && !Held(VK_MENU);
    RunUserMenuEntry(form.Handle(), command - 700, ctrl);
}

// ---- commands carried out by the file operations, the tree unit and the archive commands ----

void CopyCommand(TKORVANE& form, WORD command, LONG)
{
    switch (command) {
    case 905: CopyMoveToOtherPanel(ActivePanel, 1, false); break;
    case 906: CopyMoveToOtherPanel(ActivePanel, 3, false); break;
    case 1004: CopyMoveToOtherPanel(ActivePanel, 4, false); break;
    case 1005: CopyMoveToOtherPanel(ActivePanel, 3, false); break;
    case 3100:
    case 3101:
        // FIXME: a remote panel's 3100 copies to another server session (the connections).
        CopyMoveToOtherPanel(ActivePanel, 1, command == 3100);
        form.ListOf(ActivePanel)->SetFocus();
        break;
    default: break;
    }
}

void DeleteCommand(TKORVANE&, WORD, LONG extra) { DeleteFromPanel(ActivePanel, extra != 0); }

void MakeDirectoryCommand(TKORVANE&, WORD, LONG) { MakeDirectoryFromPanel(); }

// FIXME: a remote panel changes the permissions of its selection (the connections).
void AttributesCommand(TKORVANE&, WORD, LONG) { AttributesOfPanel(ActivePanel); }

void OccupiedSpaceCommand(TKORVANE& form, WORD command, LONG extra)
{
    // 1003 with one entry shows its properties (system commands, not built yet).
    if (command == 1003 && PanelListSelCount(ActivePanel) <= 1)
        return NotBuiltCommand(form, command, extra);
    OccupiedSpaceOfPanel();
}

void CompareCommand(TKORVANE&, WORD command, LONG)
{
    if (command == 534)
        MarkNewerFromPanels();
    else
        CompareFromPanels(command == 536);
}

void QuickSearchCommand(TKORVANE&, WORD, LONG) { OpenQuickSearch(ActivePanel, 0); }

void PackCommand(TKORVANE& form, WORD command, LONG extra)
{
    if (PanelIsRemote(ActivePanel)) {
        MessageBeep(0);
        return;
    }
    const tfilecollection* list = PanelFileList(ActivePanel);
    // FIXME: an archive panel packs its selected entries into another archive (archive commands).
    if (list != nullptr && list->ArchiveKind != 0)
        return NotBuiltCommand(form, command, extra);
    const bool ctrl = Held(VK_CONTROL);
    ::PackCommand(MainFormHandle(), ctrl, ctrl && Held(VK_SHIFT) && Held(VK_MENU));
}

// The table. Rows marked notBuilt belong to units this program does not have yet; their
// FIXME is the unit that turns them into real handlers:
// views, filters, quick view, drive lists of keys, opening entries, the command line's commands,
// selections, hotlist, panel commands (issue 19, panel commands); options, menu files and the
// Start-menu editor (the configuration); find files, printing, properties, system information,
// volume label, network dialogs (issue 23, system commands and dialogs); unpacking (issue 25,
// archive commands); the file tools; the viewer; the remote connections; help.
const std::vector<TCommandRow> kTable = {
    {101, 104, &NotBuiltCommand, true},          {111, 114, &NotBuiltCommand, true},
    {121, 125, &SortCommand, false},             {130, 130, &ReverseCommand, false},
    {131, 131, &DropDriveListCommand, false},    {201, 204, &NotBuiltCommand, true},
    {211, 214, &NotBuiltCommand, true},          {221, 225, &SortCommand, false},
    {230, 230, &ReverseCommand, false},          {231, 231, &DropDriveListCommand, false},
    {301, 304, &NotBuiltCommand, true},          {305, 305, &FormCommand, false},
    {311, 314, &NotBuiltCommand, true},          {321, 325, &SortCommand, false},
    {330, 330, &ReverseCommand, false},          {331, 331, &DropDriveListCommand, false},
    {485, 486, &NotBuiltCommand, true},          {489, 492, &NotBuiltCommand, true},
    {493, 493, &FormCommand, false},             {494, 496, &NotBuiltCommand, true},
    {498, 498, &FormCommand, false},             {499, 501, &NotBuiltCommand, true},
    {502, 502, &AttributesCommand, false},       {503, 503, &OccupiedSpaceCommand, false},
    {504, 507, &NotBuiltCommand, true},          {508, 508, &PackCommand, false},
    {509, 518, &NotBuiltCommand, true},          {521, 528, &NotBuiltCommand, true},
    {529, 529, &RestoreSelectionCommand, false}, {530, 530, &SaveSelectionCommand, false},
    {531, 532, &NotBuiltCommand, true},          {533, 534, &CompareCommand, false},
    {536, 536, &CompareCommand, false},          {540, 540, &RereadCommand, false},
    {550, 556, &NotBuiltCommand, true},          {560, 565, &NotBuiltCommand, true},
    {570, 572, &NotBuiltCommand, true},          {580, 580, &FormCommand, false},
    {581, 581, &NotBuiltCommand, true},          {610, 610, &NotBuiltCommand, true},
    {620, 620, &NotBuiltCommand, true},          {640, 640, &NotBuiltCommand, true},
    {700, 700, &EditStartMenuCommand, false},    {701, 898, &UserMenuCommand, false},
    {900, 900, &NotBuiltCommand, true},          {903, 904, &NotBuiltCommand, true},
    {905, 906, &CopyCommand, false},             {907, 907, &MakeDirectoryCommand, false},
    {908, 908, &DeleteCommand, false},           {909, 909, &FormCommand, false},
    {1000, 1002, &NotBuiltCommand, true},        {1003, 1003, &OccupiedSpaceCommand, false},
    {1004, 1005, &CopyCommand, false},           {1006, 1006, &NotBuiltCommand, true},
    {2000, 2000, &SystemCommand, false},         {2001, 2003, &NotBuiltCommand, true},
    {2004, 2004, &EmptyCmdLineCommand, false},   {2005, 2006, &NotBuiltCommand, true},
    {2010, 2013, &SwitchCommand, false},         {2014, 2014, &NotBuiltCommand, true},
    {2015, 2016, &SystemCommand, false},         {2017, 2035, &NotBuiltCommand, true},
    {2050, 2050, &NotBuiltCommand, true},        {2300, 2300, &NotBuiltCommand, true},
    {2400, 2400, &NotBuiltCommand, true},        {2500, 2500, &NotBuiltCommand, true},
    {2600, 2600, &NotBuiltCommand, true},        {2901, 2911, &LayoutToggleCommand, false},
    {2912, 2912, &NotBuiltCommand, true},        {2915, 2915, &QuickSearchCommand, false},
    {2919, 2919, &LayoutToggleCommand, false},   {3100, 3101, &CopyCommand, false},
    {4001, 4003, &FocusCommand, false},          {24340, 24340, &SystemCommand, false},
};

}  // namespace

std::function<bool(WORD command, LONG extra)> CommandObserver;

const std::vector<TCommandRow>& CommandTable() { return kTable; }

namespace {
// Rows of the units that carry out commands of their own (panel commands, file operations, tree,
// archive and system commands); each unit registers them at start, and they take the place of the
// built-in table's rows for the same numbers.
std::vector<TCommandRow> unitRows;
}  // namespace

void RegisterCommandRows(const std::vector<TCommandRow>& rows)
{
    unitRows.insert(unitRows.begin(), rows.begin(), rows.end());
}

void ResetCommandRows() { unitRows.clear(); }

const TCommandRow* FindCommandRow(WORD command)
{
    for (const TCommandRow& row : unitRows)
        if (command >= row.first && command <= row.last)
            return &row;
    for (const TCommandRow& row : kTable)
        if (command >= row.first && command <= row.last)
            return &row;
    return nullptr;
}

void NotBuiltCommand(TKORVANE& form, WORD, LONG)
{
    MessageBox(form.Handle(), "Function not implemented!", "Korvane", MB_OK);
}

void TKORVANE::MenuDispatch(TObject* sender)
{
    ExecuteCommand(static_cast<WORD>(static_cast<TComponent*>(sender)->Tag), 0);
}

void TKORVANE::StartHandlerClick(TObject* sender)
{
    const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0 && (GetKeyState(VK_MENU) & 0x8000) == 0;
    RunUserMenuEntry(Handle(), static_cast<int>(static_cast<TComponent*>(sender)->Tag) - 700, ctrl);
}

void TKORVANE::ExecuteCommand(WORD command, LONG extra)
{
    if (W_InPlaceEdit->Visible()) {
        ListOf(ActivePanel)->SetFocus();
        W_InPlaceEdit->Hide();
    }
    if (CommandObserver && CommandObserver(command, extra))
        return;
    const TCommandRow* row = FindCommandRow(command);
    if (row != nullptr)
        row->run(*this, command, extra);
    else
        NotBuiltCommand(*this, command, extra);
    ApplyTreeChanges();
}
