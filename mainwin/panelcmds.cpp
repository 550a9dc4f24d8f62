// The panel commands: what a panel shows changes, no file is touched.
#include "mainwin/panelcmds.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "archive/arctype.h"
#include "foundation/commands.h"
#include "mainwin/dirhistory.h"
#include "foundation/drivebar.h"
#include "foundation/fileio.h"
#include "foundation/general.h"
#include "foundation/generalmisc.h"
#include "foundation/inputdlg.h"
#include "foundation/langunit.h"
#include "foundation/mainmsgs.h"
#include "foundation/menuwalk.h"
#include "foundation/panelaccess.h"
#include "foundation/selection.h"
#include "foundation/settings.h"
#include "foundation/startup.h"
#include "mainwin/dispatch.h"
#include "mainwin/hotlist.h"
#include "mainwin/mainwin.h"
#include "mainwin/openentry.h"
#include "mainwin/volumedlg.h"
#include "panels/dirsize.h"
#include "panels/paneldraw.h"
#include "panels/panelread.h"
#include "panels/panelsort.h"
#include "panels/panelstatus.h"
#include "panels/treedlg.h"
#include "panels/treeview.h"
#include "platform/win16/kernelsvc.h"
#include "platform/win16/messages.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"

// ---- constants ----

namespace {

// Carries out the commands that change what a panel lists, where its cursor stands or how its
// entries are sized. InstallPanelCommandUnit registers ranges of command numbers; the row
// functions turn a number into a side and call the matching public function. Those functions work
// on the shared PanelState and ActivePanel and pass a path to ShowPathInPanel or ReadPanelDir, or
// send WM_REREADPANELS. A read replaces the side's list, so paths, entry names and archive values
// that are needed afterwards have to be copied before it.
constexpr size_t kPathRoom = 511;
constexpr const char* kProgramsFilter = "*.EXE;*.COM;*.BAT;*.PIF";

// ---- helpers ----

WPARAM RereadBit(PanelSide side) { return side == LeftPanel ? 1 : 2; }

bool InTreeView(PanelSide side) { return PanelState[side].ViewMode == vmTree; }

bool IsSearchResult(PanelSide side) { return PanelState[side].ResultListMark != 0; }

// Zero also stands for a side without a list, so callers pass the result on unchecked.
WORD ArchiveKindOf(PanelSide side)
{
    const tfilecollection* list = PanelFileList(side);
    return list != nullptr ? list->ArchiveKind : 0;
}

int ArchivePathLenOf(PanelSide side)
{
    const tfilecollection* list = PanelFileList(side);
    return list != nullptr ? list->ArchivePathLen : 0;
}

// The entry under the side's cursor, or nil.
const tfileitem* CursorEntry(PanelSide side)
{
    const tfilecollection* list = PanelFileList(side);
    const int index = GetCursorIndex(side);
    // Also covers an empty list, where no index is valid.
    if (list == nullptr || index < 0 || index >= list->Count())
        return nullptr;
    return list->At(index);
}

std::string Text(WORD number, const char* fallback)
{
    // A missing and an empty language string are treated alike: both give the built-in text.
    const char* t = LangStr(number);
    return t != nullptr && *t != '\0' ? std::string(t) : std::string(fallback);
}

// A side's search-result list gives way to a plain listing: no view to return to, so the brief
// view with its list style and header.
void LeaveSearchResult(PanelSide side)
{
    TPanelState& p = PanelState[side];
    p.ViewMode = vmBrief;
    p.RestoreViewMode = vmBrief;
    SetPanelListStyle(side, true);
    LayoutPanelHeader(side);
    p.ResultListMark = 0;
}

// Finds a name from the start of the side's list; -1 when it is not there.
int FindListName(PanelSide side, const std::string& name)
{
    const tfilecollection* list = PanelFileList(side);
    return list != nullptr && !name.empty() ? list->FindName(-1, name.c_str()) : -1;
}

// The filters: the side's filter text by kind, the side re-read, the kind checked in the menu.
void ApplyFilter(HWND window, TMenuItem* menu, PanelSide side, BYTE kind)
{
    // The selection saved is the active panel's, whichever side gets the filter, and it is saved
    // before the re-read is asked for.
    if (PanelListSelCount(ActivePanel) > 0)
        SaveSelection(ActivePanel);
    TPanelState& p = PanelState[side];
    // Has to be set before the message: SendMessage returns after the window has handled it, so
    // the re-read already runs with this text.
    p.FilterText = kind == fkPrograms ? std::string(kProgramsFilter) : kind == fkAllFiles ? std::string("*.*") : p.UserFilter;
    SendMessage(window, WM_REREADPANELS, RereadBit(side), 0);
    if (menu != nullptr)
        CheckMenuRadio(menu, 111, 113, 111 + kind, side == RightPanel);
    // The menu sum above holds only while fkPrograms, fkAllFiles and fkUser are 0, 1 and 2, in the
    // order of commands 111 to 113.
    p.FilterKind = kind;
}

// The entry under the source's cursor added to the text that the other side will show;
// fileName gets the name of a search result's file to be found there.
void AppendCursorEntry(PanelSide source, std::string& text, int& archiveLen, std::string& fileName)
{
    const tfileitem* entry = CursorEntry(source);
    if (entry == nullptr)
        return;
    const bool result = IsSearchResult(source);
    if (entry->IsDirectory()) {
        if (entry->Name == "..")
            return;  // the other side shows the source's own folder
        if (result) {
            // The caller leaves the text empty for a search result, because the names listed there
            // carry their own path.
            text += entry->Name;
        } else {
            const size_t slash = entry->Name.rfind('\\');
            text += slash == std::string::npos ? entry->Name : entry->Name.substr(slash + 1);
        }
        return;
    }
    if (result) {
        text += entry->Name;
        // "C:\docs\a.txt" has its last backslash at 7 and splits into folder "C:\docs" and file
        // "a.txt". For "C:\a.txt" the backslash is at 2, so three characters stay and the folder
        // is "C:\".
        const size_t slash = text.rfind('\\');
        if (slash == std::string::npos)
            return;
        fileName = text.substr(slash + 1);
        // A drive root keeps its backslash.
        text.resize(slash == 2 && text[1] == ':' ? slash + 1 : slash);
        return;
    }
    // The length before the name is kept so that the name can be taken off again when it turns out
    // to be an ordinary file.
    const size_t before = text.size();
    text += entry->Name;
    if (text.size() <= kPathRoom && GetArchiveType(text.c_str()) != PackerNone) {
        // The whole text is the archive file's name, so the archive part ends where the text ends.
        archiveLen = static_cast<int>(text.size());
        return;
    }
    // An empty file is no archive and no folder: the text names it, and the other side shows
    // what the panel read makes of such a path.
    if (entry->Size() == 0)
        return;
    // An ordinary file leads to its folder. In a branch view the name may hold a path: with
    // "C:\d\" (5 characters) and "sub\a.txt" the backslash is at 3, so 8 characters stay:
    // "C:\d\sub".
    const size_t slash = entry->Name.rfind('\\');
    text.resize(slash == std::string::npos ? before : before + slash);
}

// ---- the rows ----

PanelSide SideOf(WORD command)
{
    // The hundreds give the side: 114 is left, 214 is right, and 314 falls to the default, the
    // active panel.
    switch (command / 100) {
    case 1: return LeftPanel;
    case 2: return RightPanel;
    default: return ActivePanel;
    }
}

void FilterRow(TKORVANE& form, WORD command, LONG)
{
    const PanelSide side = SideOf(command);
    TMenuItem* menu = form.MainMenu != nullptr ? form.MainMenu->Items() : nullptr;
    // The last two digits give the filter, the same for the three sides: 111, 211 and 311 all
    // leave 11.
    switch (command % 100) {
    case 11: ProgramsFilterCommand(form.Handle(), menu, side); break;
    case 12: AllFilesFilterCommand(form.Handle(), menu, side); break;
    case 13: CustomFilterAgainCommand(form.Handle(), menu, side); break;
    case 14: AskCustomFilter(form.Handle(), menu, side); break;
    default: break;
    }
}

void PanelRow(TKORVANE& form, WORD command, LONG)
{
    switch (command) {
    case 500: CdTreeCommand(form.Handle()); break;
    case 505:
        VolumeLabelCommand(form.Handle());
        // Runs after a cancelled dialog too, since the command reports no result. A bar that does
        // not exist is skipped.
        for (int i = 0; i < 2; ++i)
            if (TDrivePanel* bar = DriveBar(i))
                bar->HideDriveHints();
        break;
    case 531: SwapPanelsCommand(); break;
    case 532: TargetEqualsSourceCommand(); break;
    case 2014: CalcAllDirSizesCommand(); break;
    case 2024: OpenDirInPanelCommand(RightPanel); break;
    case 2025: OpenDirInPanelCommand(LeftPanel); break;
    case 2026: BranchViewCommand(form.Handle(), ActivePanel); break;
    case 2034: BranchViewCommand(form.Handle(), LeftPanel); break;
    case 2035: BranchViewCommand(form.Handle(), RightPanel); break;
    case 2050: CursorToFirstFileCommand(ActivePanel); break;
    default: break;
    }
    // Brief view: the status line below the list shows the cursor entry.
    if (command >= 2026 && command <= 2035) {
        // Commands 2024 and 2025 lie below this range, so opening an entry in the other panel does
        // not move the focus here.
        const PanelSide side = command == 2034 ? LeftPanel : command == 2035 ? RightPanel : ActivePanel;
        form.ListOf(side)->SetFocus();
        if (PanelState[side].ViewMode == vmBrief)
            form.SizeOf(side)->Invalidate();
    }
}

void HistoryRow(TKORVANE& form, WORD command, LONG extra)
{
    switch (command) {
    case 570: DirHistoryBack(form.Handle()); break;
    case 571: DirHistoryForward(form.Handle()); break;
    case 572: DirHistoryMenuCommand(form, extra); break;
    default: break;
    }
}

void HotlistRow(TKORVANE& form, WORD, LONG extra) { HotlistMenuCommand(form, extra); }

}  // namespace

// ---- public ----

void TargetEqualsSourceCommand()
{
    char path[kPathRoom + 2];
    std::strncpy(path, GetPanelFullPath(ActivePanel), kPathRoom);
    // strncpy writes no terminator when the source fills the whole count.
    path[kPathRoom] = '\0';
    if (path[0] == '\0') {
        MessageBeep(0);
        return;
    }
    // For a tree the path is cut back to its root before the other side shows it.
    if (InTreeView(ActivePanel)) {
        PanelState[ActivePanel].ListingCheckValue = 0;
        CutToRoot(path);
    }
    ShowPathInPanel(OtherSide(ActivePanel), path, ArchiveKindOf(ActivePanel), ArchivePathLenOf(ActivePanel), true);
}

bool SwapPanelsCommand()
{
    // Both paths are copied because the panels' own ones are cleared below.
    const std::string left = GetPanelFullPath(LeftPanel);
    const std::string right = GetPanelFullPath(RightPanel);
    // Checked before anything is changed, so a refused swap leaves both panels as they were.
    if (left.empty() || right.empty() || InTreeView(LeftPanel) || InTreeView(RightPanel)) {
        MessageBeep(0);
        return false;
    }
    SetPanelPath(LeftPanel, "");
    SetPanelPath(RightPanel, "");
    // Showing the right place on the left replaces the left list, so its archive values are saved
    // first. The right list is still untouched then and can be asked in the call itself.
    const WORD leftKind = ArchiveKindOf(LeftPanel);
    const int leftLen = ArchivePathLenOf(LeftPanel);
    ShowPathInPanel(LeftPanel, right.c_str(), ArchiveKindOf(RightPanel), ArchivePathLenOf(RightPanel), true);
    ShowPathInPanel(RightPanel, left.c_str(), leftKind, leftLen, true);
    // True says that the swap was started, not that both places could be shown.
    return true;
}

void OpenDirInPanelCommand(PanelSide source)
{
    // The side indexes two-element arrays, so it is held to 0 or 1.
    source &= 1;
    const PanelSide target = OtherSide(source);
    if (InTreeView(target))
        return;
    std::string text;
    if (!IsSearchResult(source)) {
        char start[kPathRoom + 2];
        // One character less than the room is copied, because AddPathSeparator may add a
        // backslash: 510 and 1 make 511.
        std::strncpy(start, GetPanelFullPath(source), kPathRoom - 1);
        start[kPathRoom - 1] = '\0';
        if (start[0] != '\0')
            AddPathSeparator(start);
        text = start;
    }
    const int archiveKind = ArchiveKindOf(source);
    // Not constant, unlike the kind: AppendCursorEntry sets a new length when the cursor is on an
    // archive file.
    int archiveLen = ArchivePathLenOf(source);
    std::string fileName;
    if (InTreeView(source)) {
        char extra[MAX_PATH] = "";
        AppendTreeSelection(source, extra, sizeof extra);
        text += extra;
        // The row becomes the tree's marked row.
        const int row = PanelListCaretIndex(source);
        // The old row loses its mark while TreeOpenMarkIndex still names it; the index is moved on
        // last.
        SetItemOpenMark(source, TreeOpenMarkIndex, false);
        SetItemOpenMark(source, row, true);
        TreeOpenMarkIndex = row;
    } else if (source == ActivePanel) {
        // The cursor counts only when the source is the active panel. Otherwise the text stays the
        // source's own folder, and that is what the target shows.
        AppendCursorEntry(source, text, archiveLen, fileName);
    }
    // The text is empty for a search result that is not active, has no cursor entry or has the
    // cursor on "..": the target then keeps its contents.
    if (!text.empty()) {
        // Done before the new place is shown, so that the listing is drawn in the brief view and
        // not as a result list.
        if (IsSearchResult(target))
            LeaveSearchResult(target);
        ShowPathInPanel(target, text.c_str(), archiveKind, archiveLen, false);
    }
    if (fileName.empty())
        return;
    const int found = FindListName(target, fileName);
    if (found < 0)
        return;
    // The old selection is cleared before the found file is selected, and scrolling comes in
    // between.
    PanelListSelect(target, false, -1);
    // Keeps up to four rows visible above the file: row 10 puts row 6 at the top, row 2 puts row 0
    // there.
    PanelListSetTopIndex(target, std::max(0, found - 4));
    PanelListSelect(target, true, found);
    UpdatePanelStatus(target);
}

void CdTreeCommand(HWND owner)
{
    if (InTreeView(ActivePanel)) {
        MessageBeep(0);
        return;
    }
    std::string dir = GetPanelDir(ActivePanel);
    // A drive path starts with a letter; a text that starts with a digit ends the command without
    // a beep.
    if (!dir.empty() && std::isdigit(static_cast<unsigned char>(dir[0])))
        return;
    // A panel without a folder starts the dialog at the default drive's root.
    if (dir.empty())
        dir = DefaultDriveRoot;
    std::string chosen;
    if (!ShowTreeDialog(owner, dir, true, chosen))
        return;
    if (chosen.size() > MAX_PATH - 1)
        chosen.resize(MAX_PATH - 1);
    // Without long names the chosen path is turned to lower case before it is read.
    if (!LongNameMode)
        for (char& c : chosen)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ReadPanelDir(chosen.c_str(), PanelState[ActivePanel].FilterText.c_str(), ActivePanel, false, false, false);
    const PanelSide other = OtherSide(ActivePanel);
    if (InTreeView(other)) {
        // The panel is asked where it is after the read, so the tree follows the place really
        // reached and not the one chosen.
        const std::string now = GetPanelDir(ActivePanel);
        ShowPathInTreeView(now.c_str(), other);
    }
}

void BranchViewCommand(HWND, PanelSide side)
{
    side &= 1;
    TPanelState& p = PanelState[side];
    std::string path = GetPanelPath(side);
    if (path.size() > 258)
        path.resize(258);
    // Both pointers lead into the present listing, which the read below replaces; the cursor
    // entry's name is therefore copied, and so is the filter text.
    const tfilecollection* list = PanelFileList(side);
    const tfileitem* entry = CursorEntry(side);
    std::string remembered = entry != nullptr ? entry->Name : std::string();
    const std::string filter = p.FilterText;
    // Names with paths mean that the branch view is on, so the same command switches it on and
    // off. The last argument of the read asks for it.
    if (list == nullptr || !list->NamesHavePaths) {
        ReadPanelDir(path.c_str(), filter.c_str(), side, false, false, true);
    } else {
        // The entry's name is a path below the panel's folder: the folder part is entered and
        // the rest is found there.
        if (!remembered.empty() && remembered.back() == '\\')
            remembered.pop_back();
        // With path "C:\d" and name "sub\a.txt" the panel enters "C:\d\sub" and looks for "a.txt".
        // A trailing backslash was dropped first, or nothing would be left to look for.
        const size_t slash = remembered.rfind('\\');
        if (slash != std::string::npos) {
            if (!path.empty() && path.back() != '\\')
                path += '\\';
            path += remembered.substr(0, slash);
            remembered.erase(0, slash + 1);
        }
        ReadPanelDir(path.c_str(), filter.c_str(), side, false, false, false);
    }
    const int found = FindListName(side, remembered);
    // Becomes -1 when the name is not in the new list; the caret and the status line are then left
    // alone.
    p.CursorIndex = found;
    if (found >= 0) {
        PanelListSetCaret(side, found);
        // The full view shows up to ten rows above the entry: row 25 puts row 15 at the top, row 4
        // puts row 0 there.
        if (p.ViewMode == vmFull)
            PanelListSetTopIndex(side, std::max(0, found - 10));
        UpdatePanelStatus(side);
    }
}

void ProgramsFilterCommand(HWND window, TMenuItem* menu, PanelSide side) { ApplyFilter(window, menu, side & 1, fkPrograms); }

void AllFilesFilterCommand(HWND window, TMenuItem* menu, PanelSide side) { ApplyFilter(window, menu, side & 1, fkAllFiles); }

// Uses the text last stored by AskCustomFilter, without asking again.
void CustomFilterAgainCommand(HWND window, TMenuItem* menu, PanelSide side) { ApplyFilter(window, menu, side & 1, fkUser); }

void AskCustomFilter(HWND window, TMenuItem* menu, PanelSide side)
{
    side &= 1;
    TPanelState& p = PanelState[side];
    // Goes into the dialog as the proposal and comes back as the answer.
    std::string text = p.UserFilter;
    const WORD answer = ShowComboInputDialog(window, "Korvane", Text(1, "Enter file types (e.g. *.doc;*.txt)").c_str(),
                                             Text(1339, "Or select predefined selection type:").c_str(),
                                             Text(1340, "&Define...").c_str(), text, 259, "Selection", "searches",
                                             SettingsFilePath);
    // Nothing has been changed so far, so any other answer leaves the old filter in force.
    if (answer != 1)
        return;
    if (text.size() > 259)
        text.resize(259);
    if (PanelListSelCount(ActivePanel) > 0)
        SaveSelection(ActivePanel);
    p.FilterKind = fkUser;
    if (menu != nullptr) {
        // The caption is looked up by the side's own number, 113 or 213, while the radio check
        // takes the left numbers and a flag for the right side.
        SetMenuCaptionByTag(menu, side == RightPanel ? 213 : 113, text);
        CheckMenuRadio(menu, 111, 113, 113, side == RightPanel);
    }
    // FilterText is what the next read uses. UserFilter keeps the text while another filter is on,
    // so that the custom filter command can bring it back.
    p.FilterText = text;
    p.UserFilter = text;
    SendMessage(window, WM_REREADPANELS, RereadBit(side), 0);
    WritePrivateProfileString(side == LeftPanel ? "left" : "right", "userspec", text.c_str(), SettingsFilePath);
}

bool StoreDirectorySize(PanelSide side, int index)
{
    tfilecollection* list = PanelFileList(side);
    // No such entry counts as finished: false is kept for a count that the user stopped, which
    // ends the loop in CalcAllDirSizesCommand.
    if (list == nullptr || index < 0 || index >= list->Count())
        return true;
    tfileitem* entry = list->At(index);
    // In an archive or a search result the listed entries are summed up; otherwise the folder is
    // walked on disk, and only that walk can report a stop.
    const bool listed = list->ArchivePathLen > 0 || list->ArchiveKind != 0 || IsSearchResult(side);
    std::int64_t bytes = 0, sourceRounded = 0, targetRounded = 0;
    DWORD files = 0, directories = 0, unused = 0;
    bool finished = true;
    if (listed) {
        SumListedEntriesUnder(side, entry->Name.c_str(), bytes, files, unused, targetRounded, 0, 0);
    } else {
        finished = CountDirectoryTree(PanelEntryFullName(side, entry->Name).c_str(), "", bytes, files, directories, sourceRounded,
                                      targetRounded, 0, 0, false);
        if (!finished)
            bytes = 0;  // stopped by the user: the folder shows no size
    }
    // The 64-bit count is split into two halves: 5368709120 bytes give a high part of 1 and a low
    // part of 1073741824.
    entry->SizeLow = static_cast<DWORD>(static_cast<std::uint64_t>(bytes) & 0xFFFFFFFFu);
    entry->SizeHigh = static_cast<DWORD>(static_cast<std::uint64_t>(bytes) >> 32);
    entry->CachedColor = -1;
    RECT row{};
    // Only this row is repainted, and only when the list can give its rectangle.
    if (PanelListItemRect(side, index, row) != LB_ERR)
        InvalidatePanelList(side, &row, false);
    return finished;
}

void CalcAllDirSizesCommand()
{
    const PanelSide side = ActivePanel;
    tfilecollection* list = PanelFileList(side);
    if (list == nullptr)
        return;
    SetMouseCursor(IDC_WAIT);
    for (int i = 0; i < list->Count(); ++i) {
        const tfileitem* entry = list->At(i);
        // The ".." entry is passed over, since counting it would walk the parent folder.
        if (!entry->IsDirectory() || entry->Name == "..")
            continue;
        if (!StoreDirectorySize(side, i)) {
            // Stopped by the user: the others stay as they are.
            SetMouseCursor(IDC_ARROW);
            return;
        }
    }
    SetMouseCursor(IDC_ARROW);
    // Sorting waits until the loop is done, because moving entries under the running index would
    // skip some and count others twice.
    ResortPanel(side, true);
    // The pointer is compared first, so that the old list is asked for its count only if it is
    // still the panel's list.
    if (list == PanelFileList(side) && list->Count() == 1)
        InvalidatePanelList(side, nullptr, true);
}

void CursorToFirstFileCommand(PanelSide side)
{
    const tfilecollection* list = PanelFileList(side & 1);
    if (list == nullptr)
        return;
    // Goes by the order shown. Attribute 0x10 marks a folder, and with folders only the cursor
    // stays where it is.
    for (int i = 0; i < list->Count(); ++i)
        if ((list->At(i)->Attr & 0x10) == 0) {
            PanelListSetCaret(side & 1, i);
            return;
        }
}

void VolumeLabelCommand(HWND owner)
{
    char dir[kPathRoom + 2];
    std::strncpy(dir, GetPanelDir(ActivePanel), kPathRoom);
    dir[kPathRoom] = '\0';
    if (dir[0] == '\0' || PanelIsRemote(ActivePanel)) {
        MessageBeep(0);
        return;
    }
    // A label belongs to the drive, so the folder part is dropped.
    CutToRoot(dir);
    if (ShowVolumeLabelDialog(owner, dir)) {
        // Both sides are refreshed, as both may show the same drive.
        UpdateDriveInfoLine(LeftPanel);
        UpdateDriveInfoLine(RightPanel);
    }
}

void InstallPanelCommandUnit()
{
    std::vector<TCommandRow> rows;
    // One range for each side, with numbers 100 apart; FilterRow reads the side and the filter
    // back from the number.
    for (CommandSide side : {CommandSide::Left, CommandSide::Right, CommandSide::Active})
        rows.push_back(
            {PanelCommand(CmProgramsFilter, side), PanelCommand(CmCustomFilter, side), &FilterRow});
    // Each row holds the first and last number of a range and its handler. A command added here
    // also needs a case in that handler, as its default does nothing.
    const std::vector<TCommandRow> own = {
        {CmCdTree, CmCdTree, &PanelRow},
        {CmVolumeLabel, CmVolumeLabel, &PanelRow},
        {CmDirectoryHotlist, CmDirectoryHotlist, &HotlistRow},
        {CmSwapPanels, CmTargetEqualsSource, &PanelRow},
        {CmGoBack, CmDirHistoryMenu, &HistoryRow},
        {CmCalcAllDirSizes, CmCalcAllDirSizes, &PanelRow},
        {CmOpenDirInLeft, CmBranchView, &PanelRow},
        {CmBranchViewLeft, CmBranchViewRight, &PanelRow},
        {CmCursorToFirstFile, CmCursorToFirstFile, &PanelRow},
    };
    rows.insert(rows.end(), own.begin(), own.end());
    RegisterCommandRows(rows);
}
