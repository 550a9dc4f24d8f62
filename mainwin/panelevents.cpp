// The panels' control events, the drive lists and the copy, move and delete front ends.
#include "mainwin/panelevents.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "foundation/commands.h"
#include "foundation/drivebar.h"
#include "foundation/fileio.h"
#include "foundation/general.h"
#include "foundation/layoutcfg.h"
#include "foundation/mainform.h"
#include "foundation/mainmsgs.h"
#include "foundation/mainport.h"
#include "foundation/panelaccess.h"
#include "foundation/smallsvc.h"
#include "foundation/startconfig.h"
#include "foundation/startup.h"
#include "foundation/userkeys.h"
#include "archive/arcfront.h"
#include "mainwin/clipcmds.h"
#include "mainwin/dispatch.h"
#include "mainwin/filecmds.h"
#include "mainwin/inplaceedit.h"
#include "mainwin/mainwin.h"
#include "mainwin/openentry.h"
#include "mainwin/packcmds.h"
#include "mainwin/panelviews.h"
#include "mainwin/selectcmds.h"
#include "mainwin/quickview.h"
#include "mainwin/syscmds.h"
#include "panels/drivelist.h"
#include "panels/drivetip.h"
#include "panels/panelread.h"
#include "panels/panelsort.h"
#include "panels/panelstatus.h"
#include "panels/treeview.h"
#include "panels/typedpath.h"
#include "platform/host/globalreset.h"
#include "platform/win16/keystate.h"
#include "platform/win16/messages.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "platform/win16/timers.h"
#include "remote/ftptransfer.h"
#include "remote/remoteops.h"
#include "remote/remotepanel.h"
#include "remote/s2scopy.h"

// Turns the events of the lists, headers and drive boxes, and the matching commands, into drive
// and folder changes and file operations. WirePanelEvents binds the controls of one side and
// InstallPanelCommands registers the command rows; both ways meet in the same functions, such as
// ChangeSideDrive and RootClick. CopyOrMove chooses the engine from what the source and target
// panels are: disk, archive or remote. A few flags last from one event to the next, and
// ResetPanelEvents puts them back to their starting values.
bool SuppressExitClick = false;

namespace {

// Keeps the drive box from starting a second change. The end of a change does not clear it: the
// next change event, the Return key or the opening of the list does.
bool driveChangeInProgress = false;
// The selected count last shown in each side's status line.
int lastSelCount[2] = {-1, -1};
// The list top index each side had when it got the focus.
int lastTopIndex[2] = {0, 0};

// Ties ResetPanelEvents to the Subsystem stage of the global reset by being constructed.
const kvhost::GlobalReset kReset(kvhost::ResetStage::Subsystem, &ResetPanelEvents);



WORD ArchiveKindOf(PanelSide side)
{
    const tfilecollection* list = PanelFileList(side);
    return list != nullptr ? list->ArchiveKind : 0;
}

// The length of the archive file's name at the front of the panel's full path; 0 when the side has
// no list.
BYTE ArchivePathLenOf(PanelSide side)
{
    const tfilecollection* list = PanelFileList(side);
    return list != nullptr ? list->ArchivePathLen : 0;
}

bool IsSearchResult(PanelSide side) { return PanelState[side].ResultListMark != 0; }

void RefreshQuickView()
{
    UpdateQuickView();
}

// The drive bar that belongs to a side: the first bar for the left side, the second (or the first
// when there is only one) for the right side.
TDrivePanel* BarOf(const TKORVANE& form, PanelSide side)
{
    if (side == LeftPanel || form.DriveBar(1) == nullptr)
        return form.DriveBar(0);
    return form.DriveBar(1);
}

// Runs a step for the other side with synchronised browsing off when it is on.
template <typename Step>
void WithOtherSideInStep(PanelSide side, Step step)
{
    const PanelSide other = OtherSide(side);
    // A tree on the other side takes no part in synchronised browsing.
    if (!SyncBrowsing || PanelState[other].ViewMode == vmTree)
        return;
    // The step calls the same click function for the other side, which comes back here. With the
    // flag still on, the two sides would call each other without end.
    SyncBrowsing = false;
    step(other);
    SyncBrowsing = true;
}

// Gives 0 for a path without a drive letter, such as an empty one.
char DriveLetterOf(const std::string& path) { return path.size() >= 2 && path[1] == ':' ? path[0] : 0; }

// Steps 4 to 9 of a drive change: the side leaves a search result or tree view, opens the drive
// where the other panel is when both are on it, and reads it.
void ChangeSideDrive(TKORVANE& form, PanelSide side, char letter)
{
    TPanelState& panel = PanelState[side];
    // A drive change ends a search result or a tree. The view used before comes back, or the brief
    // view if that was a tree too.
    if (panel.ResultListMark != 0 || panel.ViewMode == vmTree) {
        panel.ViewMode = panel.RestoreViewMode == vmTree ? vmBrief : panel.RestoreViewMode;
        panel.ResultListMark = 0;
    }
    const std::string otherPath = GetPanelDir(OtherSide(side));
    // Drive letters are compared without regard to case. An archive panel is left out, as its
    // place is no folder that could become the current one.
    if (std::toupper(static_cast<unsigned char>(DriveLetterOf(otherPath))) ==
            std::toupper(static_cast<unsigned char>(letter)) &&
        !IsArchivePanel(OtherSide(side)))
        FsChDir(otherPath.c_str());
    SetInfoLabel(side, "");
    if (QuickViewCovers(side))
        CloseQuickView();
    // "C:" without a backslash means the current folder of that drive, which is why the folder was
    // set above: the panel opens where the other one is, not at the root.
    const char path[3] = {letter, ':', '\0'};
    ReadPanelDir(path, panel.FilterText.c_str(), side, false, false, false);
    // The running flag keeps a second quick change from starting the 200 ms of timer 6 over.
    if (QuickViewCovers(OtherSide(side)) && !form.TimerRunning(6)) {
        SetTimer(form.Handle(), 6, 200, nullptr);
        form.SetTimerRunning(6, true);
    }
    FocusPanelList(side);
    // Posted rather than sent, so the other side's tree command (203 for the right, 103 for the
    // left) runs after this change has returned.
    if (PanelState[OtherSide(side)].ViewMode == vmTree)
        PostMessage(form.Handle(), WM_EXECCOMMAND, side == LeftPanel ? 203 : 103, 0);
}

void StopDriveTip(TKORVANE& form)
{
    HideDriveTip();
    // The timer is stopped as well, or a tip that was still waiting would come up after the list
    // is gone.
    KillTimer(form.Handle(), 4);
    form.SetTimerRunning(4, false);
}

// The other panel's path as the target of a copy or move (with the tree view's cursor folder).
std::string TargetPath(PanelSide other, bool full)
{
    char target[MAX_PATH + 2] = "";
    std::snprintf(target, MAX_PATH, "%s", full ? GetPanelFullPath(other) : GetPanelPath(other));
    if (PanelState[other].ViewMode == vmTree) {
        // The tree's folder is written straight behind the path, with just the room that is left
        // in MAX_PATH.
        const size_t used = std::strlen(target);
        AppendTreeSelection(other, target + used, static_cast<int>(MAX_PATH - used));
    }
    target[MAX_PATH - 1] = '\0';
    return target;
}

// The path inside another archive panel: "/" after the archive file's name.
std::string ArchiveTarget(PanelSide other)
{
    std::string target = TargetPath(other, true);
    const size_t cut = ArchivePathLenOf(other);
    if (!target.empty() && target.back() == '\\')
        target.pop_back();
    // With "C:\a.zip\dir" and a length of 8 the backslash at 8 becomes a slash: "C:\a.zip/dir". At
    // the archive's root the text is no longer than the archive name and gets no slash.
    if (target.size() > cut && cut > 0)
        target[cut] = '/';
    return target;
}

// The local engines with the target the caller worked out (a tree view's cursor folder included).
void LocalEngine(int type, bool flag, const std::string& target)
{
    CopyMoveFromPanel(ActivePanel, type, flag, target);
}

// ---- command rows ----

void ExecuteEntryCommand(TKORVANE&, WORD, LONG) { ExecuteListEntry(ActivePanel, false, false, false, 0); }
void OpenAsArchiveCommand(TKORVANE&, WORD, LONG) { OpenEntryUnderCursor(); }
void RootCommand(TKORVANE& form, WORD, LONG) { RootClick(form, ActivePanel); }
void ParentCommand(TKORVANE& form, WORD, LONG) { ParentClick(form, ActivePanel); }
void ChangeDriveCommand(TKORVANE& form, WORD, LONG extra)
{
    // The low byte of the extra value is the letter; bar -1 stands for the active panel.
    ChangeDriveByLetter(form, -1, static_cast<char>(extra & 0xFF));
}
void SyncBrowsingCommand(TKORVANE&, WORD, LONG) { SyncBrowsing = !SyncBrowsing; }
// Shift+F6 too: one entry is renamed in place (not inside an archive other than ZIP), a
// selection moved with an empty target proposed.
void RenameCommand(TKORVANE& form, WORD, LONG)
{
    const bool zipOrLocal = !IsArchivePanel(ActivePanel) || ArchiveKindOf(ActivePanel) == 1;
    // A selection goes to CopyOrMove even inside an archive, since that function decides itself
    // what an archive allows.
    if (PanelListSelCount(ActivePanel) > 1)
        CopyOrMove(form, 3, true);
    else if (zipOrLocal)
        StartInplaceRename(form, ActivePanel, false);
}
void PathEditCommand(TKORVANE& form, WORD, LONG) { BeginInplaceEdit(form, ActivePanel, true); }
// F5 and F6 (extra 0), or their buttons clicked with the modifiers in extra.
void CopyKeyCommand(TKORVANE& form, WORD, LONG extra)
{
    idbCopyClick(form, static_cast<WORD>(extra));
}
void RenMovKeyCommand(TKORVANE& form, WORD, LONG extra)
{
    idbRenmovClick(form, static_cast<WORD>(extra));
}
// Hands a click's modifiers on unchanged as the extra value, which the copy and move rows turn
// back into a WORD.
LONG ModifiersOfClick(WORD modifiers) { return modifiers; }
void DeleteKeyCommand(TKORVANE& form, WORD, LONG extra) { idbDeleteClick(form, extra != 0); }
void ShortcutsCommand(TKORVANE& form, WORD, LONG)
{
    // Type 4 creates shortcuts, type 3 moves and type 1 copies.
    CopyOrMove(form, 4, false);
    form.ListOf(ActivePanel)->SetFocus();
}
void MoveCommand(TKORVANE& form, WORD, LONG)
{
    CopyOrMove(form, 3, false);
    form.ListOf(ActivePanel)->SetFocus();
}
void CopyFlagCommand(TKORVANE& form, WORD command, LONG)
{
    // Command 3100 is the copy with the flag set, the other number in the row the one without it.
    // From a remote panel, 3100 has its own command.
    if (command == 3100 && PanelIsRemote(ActivePanel))
        RemoteCopyCommand(MainFormPortWindow(), ActivePanel);
    else
        CopyOrMove(form, 1, command == 3100);
    form.ListOf(ActivePanel)->SetFocus();
}

}  // namespace

void ResetPanelEvents()
{
    driveChangeInProgress = false;
    // No real selection count is -1, so the first change on each side builds the status line.
    lastSelCount[0] = lastSelCount[1] = -1;
    lastTopIndex[0] = lastTopIndex[1] = 0;
    SuppressExitClick = false;
}

void ListEnter(TKORVANE& form, PanelSide side)
{
    form.ActivatePanel(side);
    lastTopIndex[side] = PanelListTopIndex(side);
    // When both sides share one bar, this makes it follow the side that got the focus, with its
    // drive and its info text.
    if (TDrivePanel* bar = BarOf(form, side); bar != nullptr) {
        const std::string path = GetPanelPath(side);
        if (!path.empty())
            bar->SetActiveDrive(static_cast<char>(std::toupper(static_cast<unsigned char>(path[0]))));
        bar->SetInfoText(form.InfoOf(side)->Caption());
    }
}

void ListChange(TKORVANE& form, PanelSide side)
{
    // A waiting timer 2 is dropped, because this change is dealt with here.
    if (form.TimerRunning(2)) {
        KillTimer(form.Handle(), 2);
        form.SetTimerRunning(2, false);
    }
    const int count = PanelListSelCount(side);
    const TPanelState& panel = PanelState[side];
    // The status line is built again when the number of selected entries changes. With the same
    // number it is built only where the line can depend on the cursor entry, such as the tree, a
    // search result or the brief view with nothing selected.
    bool rebuild = count != lastSelCount[side];
    if (!rebuild)
        rebuild = panel.ViewMode == vmTree || (count == 0 && panel.ViewMode == vmBrief) || LongInStatus ||
                  panel.ResultListMark != 0 || (PanelFileList(side) != nullptr && PanelFileList(side)->NameOnly);
    lastSelCount[side] = count;
    if (rebuild)
        UpdatePanelStatus(side);
}

// Sections 0 to 3 sort the side by name, extension, size or date (the same column again reverses
// the order); the attributes section has no sort and beeps.
void HeaderSectionClick(PanelSide side, int section)
{
    if (section >= 0 && section <= 3)
        SetPanelSort(side, section);
    else
        MessageBeep(0);
}

void RootClick(TKORVANE& form, PanelSide side)
{
    const PanelSide other = OtherSide(side);
    // For a tree the caret goes to the first row, and the other panel is the one that reads a new
    // folder: the root of its own path.
    if (PanelState[side].ViewMode == vmTree) {
        PanelListSetCaret(side, 0);
        char root[MAX_PATH + 2];
        std::snprintf(root, sizeof root, "%s", GetPanelPath(other));
        CutToRoot(root);
        ReadPanelDir(root, PanelState[other].FilterText.c_str(), other, false, false, false);
        UpdatePanelStatus(other);
    } else {
        WithOtherSideInStep(side, [&](PanelSide o) { RootClick(form, o); });
        if (IsSearchResult(side)) {
            // The side is made active first, since the re-read below works on the active panel.
            form.ActivatePanel(side);
            std::string drive = form.DrivesOf(side)->Text();
            char root[4] = {DefaultDriveRoot[0], ':', '\\', '\0'};
            // The third character of the drive box's text is the drive letter; a shorter text
            // leaves the default drive.
            if (drive.size() >= 3)
                root[0] = drive[2];
            FsChDir(root);
            // The mark and the path are set before the re-read, so that it lists the root and not
            // the search result.
            PanelState[side].ResultListMark = 0;
            SetPanelPath(side, root);
            RereadActivePanel();
        } else {
            // On a remote side the server's folder is changed first and the listing is read after
            // it.
            if (PanelIsRemote(side))
                ChangeRemoteDirInPanel("\\", side);
            char root[MAX_PATH + 2];
            std::snprintf(root, sizeof root, "%s", GetPanelDir(side));
            CutToRoot(root);
            ReadPanelDir(root, PanelState[side].FilterText.c_str(), side, false, false, false);
        }
        // The other side's tree follows by moving to its first row.
        if (PanelState[other].ViewMode == vmTree)
            PanelListSetCaret(other, 0);
    }
    RefreshQuickView();
    form.ActivatePanel(side);
}

void ParentClick(TKORVANE& form, PanelSide side)
{
    if (PanelState[side].ViewMode == vmTree) {
        MessageBeep(0);
        return;
    }
    WithOtherSideInStep(side, [&](PanelSide o) { ParentClick(form, o); });
    if (IsSearchResult(side)) {
        FocusPanelList(side);
        // Going up from a search result leads back to the panel's own folder, not to its parent,
        // so the mark is cleared and that path read again.
        PanelState[side].ResultListMark = 0;
        ReadPanelDir(GetPanelPath(side), PanelState[side].FilterText.c_str(), side, false, false, false);
    } else {
        char path[512];
        std::snprintf(path, sizeof path, "%s", GetPanelFullPath(side));
        if (path[0] == '\0')
            return;
        if (PanelIsRemote(side))
            ChangeRemoteDirInPanel("..", side);
        // CutToParentDir changes the buffer in place; the old path is kept so that the cursor can
        // be put on the entry just left.
        const std::string left = path;
        const int kind = ArchiveKindOf(side);
        const int archiveLen = ArchivePathLenOf(side);
        CutToParentDir(path);
        // A panel at an archive's root goes back to the folder that holds the archive.
        const bool leavesArchive = archiveLen > 0 && std::strlen(path) < static_cast<size_t>(archiveLen) + 1;
        // For an archive "C:\a.zip" of length 8, a parent "C:\" has 3 characters, fewer than 9, so
        // the archive is left and kind and length are passed as 0. A longer parent still lies
        // inside it and keeps both.
        ShowPathInPanel(side, path, leavesArchive ? 0 : kind, leavesArchive ? 0 : archiveLen, false);
        FocusNameInPanel(side, left.c_str(), false, 0);
        // A tree on the other side is moved to the folder that this side has now reached.
        if (PanelState[OtherSide(side)].ViewMode == vmTree)
            ShowPathInTreeView(GetPanelDir(side), OtherSide(side));
    }
    RefreshQuickView();
    form.ActivatePanel(side);
}

// ---- drive lists ----

void DrivesChange(TKORVANE& form, PanelSide side, bool fromKeys)
{
    driveChangeInProgress = false;
    // While an arrow key, Home or End is held the user is only looking through the drives, so the
    // panel does not read each one on the way.
    const bool browsing = fromKeys || kvwin::KeyHeld(VK_DOWN) || kvwin::KeyHeld(VK_UP) || kvwin::KeyHeld(VK_LEFT) ||
                          kvwin::KeyHeld(VK_RIGHT) || kvwin::KeyHeld(VK_HOME) || kvwin::KeyHeld(VK_END);
    if (!browsing)
        ChangeDriveFromCombo(form, side);
}

void DrivesKeyDown(TKORVANE& form, PanelSide side, WORD key)
{
    // Return confirms the drive picked with the keys, which DrivesChange left alone.
    if (key != VK_RETURN)
        return;
    driveChangeInProgress = false;
    ChangeDriveFromCombo(form, side);
}

// The list opens: it is refilled, and after [Configuration] DrivetipDelay (at least 50 ms) timer 4
// shows the drive tip beside it.
void DrivesDropdown(TKORVANE& form, PanelSide side)
{
    FillDriveCombo(side);
    // Refilling the list reports changes of its text; none of them is the user's choice.
    driveChangeInProgress = false;
    if (IsOS2)
        return;
    // Without an entry the default 0 is raised to 50, and so is any smaller value.
    const int delay = std::max(50, static_cast<int>(GetPrivateProfileInt("Configuration", "DrivetipDelay", 0,
                                                                         SettingsFilePath)));
    // The old timer is stopped first, so the delay counts from this opening; the flag then tells
    // whether a new one could be set.
    KillTimer(form.Handle(), 4);
    form.SetTimerRunning(4, SetTimer(form.Handle(), 4, static_cast<UINT>(delay), nullptr) != 0);
}

void DrivesCloseup(TKORVANE& form, PanelSide) { StopDriveTip(form); }

// Serves both sides. If the user leaves the box without changing the drive, the entry of the drive
// that the panel really shows is put back.
void LeftDrivesExit(TKORVANE& form, PanelSide side)
{
    // Its own dropped-down list takes the focus here, where Windows leaves it in the box: no exit.
    if (form.DrivesOf(side)->DroppedDown())
        return;
    StopDriveTip(form);
    const std::string path = GetPanelPath(side);
    if (path.empty())
        return;
    TComboBox* combo = form.DrivesOf(side);
    const std::string entry = DriveEntryText(path[0]);
    for (int i = 0; i < combo->ItemCount(); ++i)
        if (combo->Item(i) == entry) {
            combo->SetItemIndex(i);
            break;
        }
}

void ChangeDriveFromCombo(TKORVANE& form, PanelSide side)
{
    // Closing the list and reading the drive can cause further events for the box; the flag set
    // below stops them from starting the change again.
    if (driveChangeInProgress)
        return;
    driveChangeInProgress = true;
    TComboBox* combo = form.DrivesOf(side);
    const std::string text = combo->Text();
    // The letter is the third character, so a shorter text names no drive.
    if (text.size() < 3)
        return;
    // Taken before the list is closed, which may change the text of the box.
    const char letter = text[2];
    StopDriveTip(form);
    combo->SetDroppedDown(false);
    ChangeSideDrive(form, side, static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
}

void ChangeDriveByLetter(TKORVANE& form, int bar, char letter)
{
    PanelSide side = ActivePanel;
    // With a single bar, or with bar -1, the change goes to the active panel; with two bars, bar 0
    // is the left side and the other the right.
    if (bar >= 0 && form.DriveBar(1) != nullptr)
        side = bar == 0 ? LeftPanel : RightPanel;
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    // A backslash and a dot take the place of a letter and mean root and parent folder.
    if (letter == '\\') {
        RootClick(form, side);
        return;
    }
    if (letter == '.') {
        ParentClick(form, side);
        return;
    }
    if (letter == 0)
        return;
    ChangeSideDrive(form, side, letter);
    if (TDrivePanel* b = BarOf(form, side); b != nullptr) {
        const std::string path = GetPanelPath(side);
        // If the panel ends up on another drive than the one asked for, the bar is set back to the
        // drive the panel shows.
        if (!path.empty() && std::toupper(static_cast<unsigned char>(path[0])) != letter)
            b->SetActiveDrive(static_cast<char>(std::toupper(static_cast<unsigned char>(path[0]))));
    }
}

// ---- front ends ----

void CopyOrMove(TKORVANE& form, int type, bool flag)
{
    // The order of the tests matters: an archive source is settled first, then the remote cases,
    // then packing. With the flag set, a source that is no archive passes by all of them and goes
    // to the local engine.
    const PanelSide source = ActivePanel, other = OtherSide(source);
    const bool sourceArchive = IsArchivePanel(source), targetArchive = IsArchivePanel(other);
    const bool sourceRemote = PanelIsRemote(source), targetRemote = PanelIsRemote(other);
    const std::string target = TargetPath(other, false);
    const HWND main = form.Handle();
    if (sourceArchive) {
        // Comes before the type is looked at, so any type means an upload when the target is
        // remote.
        if (targetRemote)
            return UploadFromArchiveCommand(main);
        // Entries inside an archive are neither moved nor made into shortcuts.
        if (type == 3 || type == 4)
            return;
        if (targetArchive)
            return PackFromArchiveCommand(ArchiveTarget(other), main, source != 0);
        return UnpackSelectedCommand(TargetPath(other, true), main);
    }
    if (sourceRemote && !flag) {
        if (targetRemote)
            return ServerToServerCopyCommand(main, source);
        // Creating shortcuts takes the download way even when the other panel shows an archive;
        // other types are reported there as not supported.
        if (!targetArchive || type == 4)
            return DownloadCommand(main, source, &target);
        ShowNotSupported(main);
        return;
    }
    if (!sourceRemote && targetRemote && !flag)
        return UploadCommand(main, source);
    if (!sourceRemote && targetArchive && !flag && (type == 1 || type == 3)) {
        // For an archive name of length 8, the full path "C:\a.zip\" has 9 characters and counts
        // as the root. "C:\a.zip\dir" has 12, so ArchiveTarget adds the inner folder.
        const bool atRoot = std::string(GetPanelFullPath(other)).size() <= static_cast<size_t>(ArchivePathLenOf(other)) + 1;
        std::string into = atRoot ? target : ArchiveTarget(other);
        if (atRoot && !into.empty() && into.back() == '\\')
            into.pop_back();
        return PackToArchiveCommand(type, 0, into, main, PanelState[source].VisibleRows);
    }
    // Shortcuts with an archive on the other side run with the flag forced on.
    LocalEngine(type, type == 4 && targetArchive ? true : flag, target);
}

void DeleteSelected(TKORVANE& form, bool fromMouse)
{
    const PanelSide side = ActivePanel;
    // Whether the command came from the mouse matters to the disk engine only; the other two are
    // not told.
    if (IsArchivePanel(side)) {
        DeleteFromArchiveCommand(form.Handle());
    } else if (PanelIsRemote(side)) {
        DeleteRemoteCommand(form.Handle(), side);
    } else {
        DeleteFromPanel(side, fromMouse);
    }
    form.ListOf(ActivePanel)->SetFocus();
}

void idbCopyClick(TKORVANE& form, WORD modifiers)
{
    const bool shift = (modifiers & kKeyShift) != 0, alt = (modifiers & kKeyAlt) != 0;
    const bool ctrl = (modifiers & kKeyCtrl) != 0;
    const bool remote = PanelIsRemote(ActivePanel);
    // A remote source ignores Alt, so packing is reached from local and archive panels only.
    // Without Alt, Ctrl goes before Shift: Ctrl creates shortcuts, Shift alone copies with the
    // flag set.
    if (shift && remote) {
        RemoteCopyCommand(MainFormPortWindow(), ActivePanel);
    } else if (!alt || remote) {
        if (ctrl)
            CopyOrMove(form, 4, false);
        else
            CopyOrMove(form, 1, shift);
    } else if (IsArchivePanel(ActivePanel)) {
        // Ctrl proposes the archive's own folder, as the menu's Pack command does.
        PackFromArchiveCommand(std::string(), form.Handle(), ctrl);
    } else {
        // Ctrl leaves out the proposed target, and Shift packs as a move.
        PackCommand(form.Handle(), ctrl, shift);
    }
    form.ListOf(ActivePanel)->SetFocus();
}

void idbRenmovClick(TKORVANE& form, WORD modifiers)
{
    const PanelSide side = ActivePanel;
    const bool shift = (modifiers & kKeyShift) != 0, remote = PanelIsRemote(side);
    const bool zipOrLocal = !IsArchivePanel(side) || ArchiveKindOf(side) == 1;
    // One entry, or none selected, is renamed in place; a larger selection goes on to the dialogs
    // below, and so does an entry in an archive that is not ZIP.
    if ((shift || remote) && PanelListSelCount(side) <= 1 && zipOrLocal) {
        form.ListOf(side)->SetFocus();
        // The editor keeps the focus: the list taking it back would end the rename at once.
        StartInplaceRename(form, side, false);
        return;
    }
    if (remote) {
        RenameRemoteCommand(MainFormPortWindow(), ActivePanel);
    } else {
        CopyOrMove(form, 3, shift);
    }
    form.ListOf(ActivePanel)->SetFocus();
}

void idbDeleteClick(TKORVANE& form, bool fromMouse) { DeleteSelected(form, fromMouse); }

void idbExitClick(TKORVANE& form)
{
    // The flag swallows a single click: it is cleared either way, so the next one closes the
    // window. The close is posted and runs after this handler has returned.
    if (!SuppressExitClick)
        PostMessage(form.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    SuppressExitClick = false;
}

void InstallPanelCommands()
{
    // Just the copy and move rows have a fourth field, as the other handlers do not look at a
    // click's modifiers in detail.
    RegisterCommandRows({
        {CmCopy, CmCopy, &CopyKeyCommand, &ModifiersOfClick},
        {CmRenameMove, CmRenameMove, &RenMovKeyCommand, &ModifiersOfClick},
        {CmDelete, CmDelete, &DeleteKeyCommand},
        {CmChangeDrive, CmChangeDrive, &ChangeDriveCommand},
        {CmExecuteEntry, CmExecuteEntry, &ExecuteEntryCommand},
        {CmRenameInPlace, CmRenameInPlace, &RenameCommand},
        {CmEditPathBar, CmEditPathBar, &PathEditCommand},
        {CmCreateShortcuts, CmCreateShortcuts, &ShortcutsCommand},
        {CmMoveWithoutRename, CmMoveWithoutRename, &MoveCommand},
        {CmGoToRoot, CmGoToRoot, &RootCommand},
        {CmGoToParent, CmGoToParent, &ParentCommand},
        {CmOpenAsArchive, CmOpenAsArchive, &OpenAsArchiveCommand},
        {CmSyncBrowsing, CmSyncBrowsing, &SyncBrowsingCommand},
        {CmCopyToOtherSession, CmCopyPlain, &CopyFlagCommand},
    });
    // These calls add the command rows of the view, selection and clipboard units.
    InstallPanelViews();
    InstallSelectionCommands();
    InstallClipboardCommands();
}

void WirePanelEvents(TKORVANE& form, PanelSide side)
{
    // The handlers keep a plain pointer to the form, which therefore has to outlive its controls'
    // events.
    TKORVANE* f = &form;
    form.ListOf(side)->OnEnter = [f, side](TObject*) { ListEnter(*f, side); };
    form.ListOf(side)->OnChange = [f, side](TObject*) { ListChange(*f, side); };
    form.HeaderOf(side)->OnSectionClick = [side](TObject*, int section) { HeaderSectionClick(side, section); };
    // The editor is shared by both sides. Wiring the second side sets an equal handler again,
    // which does no harm because it holds the form and no side.
    form.W_InPlaceEdit->OnGoingOff = [f](TObject*, TGoingOffReason reason, const std::string& text, bool cut,
                                         bool& allowExit) {
        // Leaving is allowed unless FinishInplaceEdit decides otherwise.
        allowExit = true;
        FinishInplaceEdit(*f, reason, text, cut, allowExit);
    };
    TMyComboBox* drives = form.DrivesOf(side);
    // The box does not say what caused the change, so DrivesChange finds out from the keys held
    // down.
    drives->OnChange = [f, side](TObject*) { DrivesChange(*f, side, false); };
    drives->OnKeyDown = [f, side](TObject*, WORD& key, TShiftState) { DrivesKeyDown(*f, side, key); };
    drives->OnExit = [f, side](TObject*) { LeftDrivesExit(*f, side); };
    drives->OnDropDown = [f, side](TObject*) { DrivesDropdown(*f, side); };
    drives->OnCloseup = [f, side](TObject*) { DrivesCloseup(*f, side); };
}
