// Opening the entry under a panel's cursor.
#include "mainwin/openentry.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "archive/arctype.h"
#include "foundation/entrynames.h"
#include "foundation/fileio.h"
#include "foundation/fileio_shell.h"
#include "foundation/general.h"
#include "foundation/generalmisc.h"
#include "foundation/langunit.h"
#include "foundation/layoutcfg.h"
#include "foundation/mainform.h"
#include "foundation/mainmsgs.h"
#include "mainwin/maintimer.h"
#include "foundation/panelaccess.h"
#include "foundation/settings.h"
#include "foundation/smallsvc.h"
#include "foundation/startup.h"
#include "config/usercmd.h"
#include "mainwin/archivecmds.h"
#include "panels/drivelist.h"
#include "panels/panelarchive.h"
#include "panels/panelread.h"
#include "panels/panelstatus.h"
#include "panels/treeview.h"
#include "panels/typedpath.h"
#include "platform/host/globalreset.h"
#include "platform/host/hostpath.h"
#include "platform/win16/keystate.h"
#include "platform/win16/messages.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/process.h"
#include "platform/win16/profile.h"
#include "platform/win16/shell.h"
#include "platform/win16/user.h"
#include "remote/remotepanel.h"

// Starts off and is changed in two ways here: FollowInOtherPanel turns it off only for the length
// of its nested call, while entering, leaving or opening an archive in a panel turns it off and
// leaves it off.
bool SyncBrowsing = false;

namespace {


const kvhost::GlobalReset kReset(kvhost::ResetStage::Subsystem, &ResetOpenEntry);


// The extension of a name's last part (empty when it has no dot).
std::string ExtensionOf(const std::string& name)
{
    // Both searches run from the end, so a dot in a folder name is not taken for an extension:
    // "a.b\file" gives an empty text, "x.tar.gz" gives "gz".
    const size_t slash = name.find_last_of('\\');
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    return name.substr(dot + 1);
}

// Only ext is lowered before the comparison, so the words in the list must be written in lower
// case to match at all.
bool OneOf(const std::string& ext, std::initializer_list<const char*> list)
{
    const std::string lower = kvwin::LowerText(ext);
    return std::any_of(list.begin(), list.end(), [&](const char* e) { return lower == e; });
}

HWND MainWindow() { return MainFormHandle(); }

const char* ProgramTitle() { return "Korvane"; }

void ErrorBox(const std::string& text, UINT icon)
{
    MessageBox(MainWindow(), text.c_str(), ProgramTitle(), MB_OK | icon);
}

// The fallback is used both when the language has no such text and when its text is empty.
std::string NumberedText(WORD number, const char* fallback)
{
    const char* text = LangStr(number);
    return text != nullptr && *text != '\0' ? std::string(text) : std::string(fallback);
}

// The state one opening shares between its steps.
struct TOpening {
    PanelSide side;
    bool openAsArchive;
    bool fromMouse;
    bool infoOnly;
    WORD packerType;
    // The Shift key as it was when the opening began, so later steps agree even if the key is
    // released meanwhile.
    bool shift;
    int index;
    std::string name;
    // Borrowed from the panel, not owned. It describes the listing from before the opening, so
    // values needed after a read are taken from it beforehand.
    tfilecollection* list;
};

void OpenArchiveInPanel(TOpening& o, int type, const std::string& file);

// Leaves a search-result list as the panel switches to its brief view.
void LeaveSearchResult(PanelSide side)
{
    // The command is sent, not posted, so the view has switched before the caller goes on to read
    // the new listing.
    if (PanelState[side].ResultListMark != 0 && PanelState[side].RestoreViewMode == vmBrief)
        SendMessage(MainWindow(), WM_EXECCOMMAND, side == RightPanel ? 201 : 101, 0);
}

// Declared ahead because FollowInOtherPanel and EnterDirectory call each other.
void EnterDirectory(TOpening& o, const std::string& name, int index);

// Synchronised browsing: the other panel enters the directory of the same name when it has one.
void FollowInOtherPanel(const TOpening& o, const std::string& name)
{
    const PanelSide other = OtherSide(o.side);
    if (!SyncBrowsing || PanelState[other].ViewMode == vmTree)
        return;
    // The nested EnterDirectory calls this function again for the opposite side. With the flag
    // still on, the two panels would keep sending each other into directories.
    SyncBrowsing = false;
    tfilecollection* otherList = PanelFileList(other);
    int found = -1;
    if (otherList != nullptr) {
        // An exact match wins; the second search, FindName, is tried only when the first finds
        // nothing. With no match the other panel stays where it is.
        found = otherList->FindNameExact(-1, name.c_str());
        if (found < 0)
            found = otherList->FindName(-1, name.c_str());
    }
    if (found >= 0) {
        // The copy keeps the name and the key state but must get the other panel's side, list and
        // row, or the nested call would mark and read the wrong panel.
        TOpening follow = o;
        follow.side = other;
        follow.list = otherList;
        follow.index = found;
        EnterDirectory(follow, name, found);
        // The focus returns to the panel where the opening began.
        FocusPanelList(o.side);
    }
    SyncBrowsing = true;
}

// Works for a plain directory, for a remote one and for ".." at the top of an archive. The row is
// marked first and the mark is taken off again on each path that fails.
void EnterDirectory(TOpening& o, const std::string& name, int index)
{
    FollowInOtherPanel(o, name);
    SetItemOpenMark(o.side, index, true);
    // Kept because after ".." this path names the directory that the cursor should land on.
    const std::string oldPath = GetPanelPath(o.side);
    char newPath[MAX_PATH + 2];
    std::snprintf(newPath, sizeof newPath, "%s", oldPath.c_str());
    LeaveSearchResult(o.side);
    if (name == "..") {
        CutToParentDir(newPath);
    } else {
        std::snprintf(newPath, sizeof newPath, "%s", EntryFullName(oldPath, name).c_str());
        newPath[MAX_PATH - 1] = '\0';
    }
    // Read before ReadPanelDir, since afterwards the panel's listing is that of the new directory.
    const bool showedArchive = o.list->ArchivePathLen > 0;
    // A remote panel must change directory on its connection first; if that fails, the old listing
    // stays and nothing is read.
    if (PanelIsRemote(o.side)) {
        const bool changed = ChangeRemoteDirInPanel(name.c_str(), o.side);
        if (!changed) {
            SetItemOpenMark(o.side, index, false);
            MessageBeep(MB_ICONHAND);
            return;
        }
    }
    PanelState[o.side].ListingCheckValue = -1;
    if (!ReadPanelDir(newPath, PanelState[o.side].FilterText.c_str(), o.side, false, true, false)) {
        MessageBeep(MB_ICONHAND);
        SetItemOpenMark(o.side, index, false);
        return;
    }
    if (name == "..")
        FocusNameInPanel(o.side, oldPath.c_str(), showedArchive, 0);
    // A tree in the other panel follows to the directory now shown here.
    if (PanelState[OtherSide(o.side)].ViewMode == vmTree)
        ShowPathInTreeView(GetPanelDir(o.side), OtherSide(o.side));
}

// The tree panel itself stays as it is: the chosen directory is read into the other panel, with
// that panel's filter.
void OpenTreeEntry(TOpening& o)
{
    // Only one tree row carries the mark, so the previous one is cleared before TreeOpenMarkIndex
    // takes the new row.
    if (TreeOpenMarkIndex >= 0)
        SetItemOpenMark(o.side, TreeOpenMarkIndex, false);
    SetItemOpenMark(o.side, o.index, true);
    TreeOpenMarkIndex = o.index;
    std::string path = GetPanelPath(o.side);
    // The row named ".\." adds nothing, so the panel's own path is read.
    if (o.name != ".\\.")
        path += o.name;
    const PanelSide other = OtherSide(o.side);
    ReadPanelDir(path.c_str(), PanelState[other].FilterText.c_str(), other, false, false, false);
    UpdateDriveInfoLine(o.side);
    // A double click on a tree row also opens or closes its branch.
    if (o.fromMouse) {
        switch (TreeExpanderHit(o.index, 0x7FFF)) {
        case 1: ExpandTreeEntry(ActivePanel); break;
        case 2: CollapseTreeEntry(ActivePanel); break;
        default: break;
        }
    }
}

// Builds the full path of the folder and splits it at ArchivePathLen. With a length of 8,
// "C:\a.zip\docs\" and the entry "img" give the archive "C:\a.zip" and the inner path "docs\img".
void EnterArchiveFolder(TOpening& o, const std::string& fullPath)
{
    SyncBrowsing = false;
    SetItemOpenMark(o.side, o.index, true);
    const size_t slash = o.name.rfind('\\');
    // Only the last part of the entry's name is added, because fullPath already holds the folders
    // above it.
    std::string path = fullPath + (slash == std::string::npos ? o.name : o.name.substr(slash + 1));
    if (path.size() > 511)
        path.resize(511);
    const size_t cut = o.list->ArchivePathLen;
    const std::string archive = path.substr(0, std::min(cut, path.size()));
    // The extra 1 skips the backslash between the archive and the inner path; a path that ends at
    // the archive gives an empty inner path, its top level.
    const std::string inner = path.size() > cut + 1 ? path.substr(cut + 1) : std::string();
    ReadPanelArchive(o.list->ArchiveKind, archive.c_str(), inner.c_str(), PanelState[o.side].FilterText.c_str(),
                     o.side, false, false);
}

// Goes up one level within the same archive. From "C:\a.zip\docs\img\" it keeps "img" for the
// cursor and reads the inner path "docs"; from "C:\a.zip\docs\" the inner path is empty.
void LeaveArchiveFolder(TOpening& o, const std::string& fullPath)
{
    SyncBrowsing = false;
    std::string path = fullPath.substr(0, std::min<size_t>(fullPath.size(), MAX_PATH - 1));
    if (!path.empty() && path.back() == '\\')
        path.pop_back();
    const size_t slash = path.rfind('\\');
    if (slash == std::string::npos)
        return;
    const std::string left = path.substr(slash + 1);
    path.resize(slash);
    const size_t cut = o.list->ArchivePathLen;
    const std::string archive = path.substr(0, std::min(cut, path.size()));
    const std::string inner = path.size() > cut + 1 ? path.substr(cut + 1) : std::string();
    // Copied before the read, together with the paths, because the panel's list is fetched afresh
    // afterwards.
    const WORD kind = o.list->ArchiveKind;
    ReadPanelArchive(kind, archive.c_str(), inner.c_str(), PanelState[o.side].FilterText.c_str(), o.side, false,
                     false);
    tfilecollection* list = PanelFileList(o.side);
    if (list == nullptr)
        return;
    // Without long names the folder is looked up in lower case.
    const std::string name = LongNameMode ? left : kvwin::LowerText(left);
    int hit = list->FindName(-1, name.c_str());
    // A second try looks for the name with a leading backslash. If both fail, the cursor stays
    // where the read put it.
    if (hit < 0)
        hit = list->FindName(-1, ("\\" + name).c_str());
    if (hit >= 0) {
        PanelListSetCaret(o.side, hit);
        UpdatePanelStatus(o.side);
    }
}

void OpenArchiveInPanel(TOpening& o, int type, const std::string& file)
{
    SyncBrowsing = false;
    SetItemOpenMark(o.side, o.index, true);
    LeaveSearchResult(o.side);
    // This is the same setting that UnpackCommand tests for its first-time hint, so opening an
    // archive as a folder also uses the hint up. A missing setting counts as 1.
    if (GetPrivateProfileInt("Configuration", "FirstTimeUnpack", 1, SettingsFilePath) != 0)
        WriteIniInt(0, "FirstTimeUnpack", "Configuration");
    ReadPanelArchive(type, file.c_str(), "", PanelState[o.side].FilterText.c_str(), o.side, false, false);
}

void OpenDirectoryEntry(TOpening& o)
{
    PanelState[o.side].SelectedCount = -1;
    if (PanelState[o.side].ViewMode == vmTree) {
        OpenTreeEntry(o);
        return;
    }
    const std::string fullPath = GetPanelFullPath(o.side);
    const size_t cut = o.list->ArchivePathLen;
    // True only below the archive's top level. With a length of 8, "C:\a.zip\" has 9 characters
    // and fails the test, while "C:\a.zip\docs\" has 14 and passes.
    const bool dotDotInside = o.name == ".." && cut > 0 && fullPath.size() > cut + 1;
    const bool showedArchive = cut > 0;
    // At the top level of an archive ".." leaves it, which is an ordinary directory change, so
    // EnterDirectory handles that case too.
    if (cut == 0 || (o.name == ".." && !dotDotInside))
        EnterDirectory(o, o.name, o.index);
    else if (dotDotInside)
        LeaveArchiveFolder(o, fullPath);
    else
        EnterArchiveFolder(o, fullPath);
    // Leaving an archive offers the edited copies of its files for repacking at once.
    if (showedArchive && o.name == ".." && !dotDotInside && !TempFileWatchList.empty())
        CheckWatchedFiles(MainWindow(), 1);
    if (PanelState[OtherSide(o.side)].ViewMode == vmTree)
        UpdateDriveInfoLine(OtherSide(o.side));
}

// The host path of a Windows path (the text itself when no drive maps it).
std::string HostOf(const std::string& windowsPath)
{
    return kvhost::HostPathOf(windowsPath).value_or(windowsPath);
}

// A program started in the desktop's terminal, which stays open after it ends: the file is one
// argument of the terminal's command, never shell text.
int RunInTerminal(const std::string& file, const std::string& dir)
{
    const std::string host = HostOf(file);
    // The shell takes the argument after its script as $0, so the quoted "$0" runs the file even
    // with blanks in its name. Then exec puts the user's shell in its place, or sh when SHELL is
    // unset or empty.
    const kvwin::SpawnResult r = kvwin::SpawnHostProgram(
        {kvwin::DesktopTerminal(), "-e", "sh", "-c", "\"$0\"; exec \"${SHELL:-sh}\"", host}, HostOf(dir));
    if (r.error != 0)
        return static_cast<int>(r.error);
    return static_cast<int>(kvwin::AdoptAsTask(r.process));
}

void RunProgram(const TOpening& o, const std::string& path, const std::string& file)
{
    // Bit 0x80 of RestrictInterface bars starting programs; OpenDocument tests the same bit before
    // each of its own starts.
    if ((RestrictInterface & 0x80) != 0) {
        MessageBeep(0);
        return;
    }
    FsChDirPath(path.c_str());
    std::string dir = path;
    // The length test keeps a drive's root whole: "C:\" stays, "C:\bin\" becomes "C:\bin".
    if (dir.size() > 3 && dir.back() == '\\')
        dir.pop_back();
    const int result = o.shift ? RunInTerminal(file, dir)
                               : FsShellExecuteAlt(MainWindow(), "open", file.c_str(), "", dir.c_str(), SW_SHOWNORMAL,
                                                   false, nullptr, 0, 0, 0);
    ReportExecError(MainWindow(), result);
}

// Tries in turn the desktop's association, the Extensions section of the Windows profile, the
// archive type, the tool commands and last the choice of application. The first that applies ends
// the search, so the order decides what a file with several answers does.
void OpenDocument(TOpening& o, const std::string& pathIn, std::string file, const std::string& ext)
{
    std::string path = pathIn;
    if (!path.empty() && path.back() == '\\')
        path.pop_back();
    // Cutting the backslash turns "C:\" into "C:", which on Windows means the drive's current
    // directory, so the root gets its backslash back.
    if (path.size() == 2 && path[1] == ':')
        path += '\\';
    if (!LongNameMode && file.size() > 120)
        file.resize(120);
    FsChDirPathRemember(path.c_str());
    bool known = false;
    const std::string verb = GetDefaultVerbForExt(ext.c_str(), &known);
    known = known || DesktopKnowsFile(file.c_str());
    // Under the restriction this step is passed over without a beep, so archives and the tool
    // commands below can still be reached.
    if (known && (RestrictInterface & 0x80) == 0) {
        const int result = FsShellExecuteAlt(MainWindow(), verb.c_str(), file.c_str(), "", path.c_str(),
                                             SW_SHOWNORMAL, false, nullptr, 0, 0, 0);
        ReportExecError(MainWindow(), result);
        return;
    }
    char line[MAX_PATH] = "";
    // The default text "not found" marks a missing entry, which keeps it apart from an entry that
    // exists but is empty.
    GetProfileString("Extensions", ext.c_str(), "not found", line, sizeof line);
    if (std::strcmp(line, "not found") != 0) {
        if ((RestrictInterface & 0x80) != 0) {
            MessageBeep(0);
            return;
        }
        // The line serves only to find a working folder. "c:\tools\ed.exe ^.abc" is cut before the
        // blank and the caret, then at its first blank, giving "c:\tools"; a program without a
        // folder leaves the document's own.
        std::string command = line;
        const size_t caret = command.find('^');
        if (caret != std::string::npos)
            command.resize(caret > 0 ? caret - 1 : 0);
        const std::string program = command.substr(0, command.find(' '));
        const size_t slash = program.rfind('\\');
        const std::string folder = slash != std::string::npos ? program.substr(0, slash) : path;
        // The shell reads the same line and hands the file over as one argument, whatever its
        // name holds; pasted into a command line, blanks or quotes in it could add arguments.
        const int result = FsShellExecuteAlt(MainWindow(), "open", file.c_str(), "", folder.c_str(), SW_SHOWNORMAL,
                                             false, nullptr, 0, 0, 0);
        ReportExecError(MainWindow(), result);
        return;
    }
    const int type = GetArchiveType(file.c_str());
    if (type != 0) {
        OpenArchiveInPanel(o, type, file);
        return;
    }
    WORD command = 0;
    if (OneOf(ext, {"001", "crc"}))
        command = 561;
    else if (OneOf(ext, {"sfv", "md5"}))
        command = 565;
    else if (OneOf(ext, {"uue", "xxe", "mim", "b64"}))
        command = 563;
    if (command != 0) {
        // Posted, so the command runs from the message queue after this opening has returned.
        PostMessage(MainWindow(), WM_EXECCOMMAND, command, 0);
        return;
    }
    if ((RestrictInterface & 0x80) != 0) {
        MessageBeep(0);
        return;
    }
    if (!ShowOpenWithDialog(file.c_str())) {
        MessageBeep(MB_ICONASTERISK);
        char text[600];
        FormatWithShortPath(text, NumberedText(52, "No program associated with\r%s!").c_str(), file.c_str());
        ErrorBox(text, MB_ICONINFORMATION);
    }
}

void OpenFileEntry(TOpening& o)
{
    if (PanelIsRemote(o.side)) {
        MessageBeep(0);
        return;
    }
    // Taken in full first, because the folder is derived from it before it is cut to MAX_PATH - 1
    // characters.
    std::string file = PanelEntryFullName(o.side, o.name);
    // A search result's row lies in a folder of its own, which takes the panel's place.
    const std::string path = IsFullEntryName(o.name) ? file.substr(0, file.rfind('\\') + 1) : GetPanelPath(o.side);
    if (file.size() > MAX_PATH - 1)
        file.resize(MAX_PATH - 1);
    std::string ext = ExtensionOf(o.name);
    const bool isArchive = IsArchiveExt(ext.c_str()) || o.openAsArchive;
    int type = 0;
    if (isArchive) {
        if (!o.infoOnly)
            SetItemOpenMark(o.side, o.index, true);
        type = o.packerType;
        // A type handed in by the caller is used as it is; detection runs only for 0, and only
        // when FsPathKind gives 1.
        if (type == 0 && FsPathKind(file.c_str()) == 1)
            type = GetArchiveType(file.c_str());
    }
    // Shift reverses the setting. With ZIPlikeDirectory at 1 an archive opens as a folder without
    // Shift; with another value it does so only with Shift.
    const bool likeFolder =
        o.shift != (GetPrivateProfileInt("Packer", "ZIPlikeDirectory", 1, SettingsFilePath) == 1);
    if (isArchive && type != 0 && likeFolder) {
        OpenArchiveInPanel(o, type, file);
        return;
    }
    // From here on the file is not shown in the panel, so the mark set above is removed.
    SetItemOpenMark(o.side, o.index, false);
    // An archive by its extension or by request whose type is not recognised gets the error box
    // instead of being passed to a program.
    if (isArchive && GetArchiveType(file.c_str()) == 0 && likeFolder) {
        MessageBeep(MB_ICONEXCLAMATION);
        ErrorBox(NumberedText(165, "Error in packed file ") + file + "!", MB_ICONEXCLAMATION);
        return;
    }
    const bool program = OneOf(ext, {"exe", "com", "bat", "pif", "lnk"}) || kvwin::IsHostProgramFile(HostOf(file));
    if (program)
        RunProgram(o, path, file);
    else
        OpenDocument(o, path, file, ext);
}

}  // namespace

void ResetOpenEntry()
{
    SyncBrowsing = false;
}

void SetItemOpenMark(PanelSide side, int index, bool on)
{
    tfilecollection* list = PanelFileList(side);
    // An index outside the list is ignored, so callers may pass a row that a new listing no longer
    // has.
    if (list == nullptr || index < 0 || index >= list->Count())
        return;
    tfileitem* item = list->At(index);
    if (on)
        item->ExtFlags |= 0x40;
    else
        item->ExtFlags &= static_cast<BYTE>(~0x40);
    RECT rect{};
    // When the row has no rectangle the flag still changes, but nothing is repainted.
    if (PanelListItemRect(side, index, rect) != LB_ERR)
        InvalidatePanelList(side, &rect, false);
}

// Sorts the entry under the cursor into three paths: directories, files in a plain directory, and
// files inside an archive. An empty list or a cursor outside it ends the call silently.
void ExecuteListEntry(PanelSide side, bool openAsArchive, bool fromMouse, bool infoOnly, WORD packerType)
{
    tfilecollection* list = PanelFileList(side);
    if (list == nullptr || list->Count() == 0)
        return;
    const int index = GetCursorIndex(side);
    if (index < 0 || index >= list->Count())
        return;
    const tfileitem* item = list->At(index);
    char name[MAX_PATH] = "";
    item->GetNameN(name, MAX_PATH - 1);
    TOpening o{side, openAsArchive, fromMouse, infoOnly, packerType, kvwin::KeyHeld(VK_SHIFT), index, name, list};
    // Remote listings may mark a directory in ExtFlags instead of Attr, so both are tested there.
    const bool directory = (item->Attr & 0x10) != 0 || (PanelIsRemote(side) && (item->ExtFlags & 0x10) != 0);
    if (directory) {
        OpenDirectoryEntry(o);
        return;
    }
    if (list->ArchivePathLen == 0) {
        OpenFileEntry(o);
        return;
    }
    // An entry inside an archive: a nested archive or a file to unpack and run.
    RunArchiveEntry(side, openAsArchive, infoOnly, o.shift);
}

// Directories and entries within an archive go straight on; another file is passed on only when
// its archive type is recognised, so documents and programs are not started from here.
void OpenEntryUnderCursor()
{
    const PanelSide side = ActivePanel;
    tfilecollection* list = PanelFileList(side);
    const int index = GetCursorIndex(side);
    if (list == nullptr || list->Count() == 0 || index < 0 || index >= list->Count())
        return;
    const tfileitem* item = list->At(index);
    if ((item->Attr & 0x10) != 0 || list->ArchivePathLen > 0) {
        ExecuteListEntry(side, true, false, false, 0);
        return;
    }
    char name[MAX_PATH] = "";
    item->GetNameN(name, MAX_PATH - 1);
    const std::string file = PanelEntryFullName(side, name);
    // Full names that begin with three backslashes or a digit are left alone before their type is
    // asked for.
    if (file.rfind("\\\\\\", 0) == 0 || (!file.empty() && std::isdigit(static_cast<unsigned char>(file[0]))))
        return;
    const int type = GetArchiveType(file.c_str());
    // The type found here travels along, which spares OpenFileEntry a second detection.
    if (type != 0)
        ExecuteListEntry(side, true, false, false, static_cast<WORD>(type));
}

bool ShowOpenWithDialog(const char* file)
{
    std::string dir = file;
    const size_t slash = dir.rfind('\\');
    if (slash != std::string::npos)
        dir.resize(slash);
    if (dir.size() == 2 && dir[1] == ':')
        dir += '\\';
    const int result =
        FsShellExecuteAlt(MainWindow(), "openas", file, "", dir.c_str(), SW_SHOWNORMAL, false, nullptr, 0, 0, 0);
    // ShellExecute's convention: results up to 32 are errors, larger ones mean success.
    return result > 32;
}
