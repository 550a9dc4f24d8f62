#include "mainwin/syscmds.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <memory>
#include <optional>

#include "archive/arccmds.h"
#include "archive/arcfront.h"
#include "archive/arctype.h"
#include "archive/packset.h"
#include "archive/unpacksel.h"
#include "archive/unzalldl.h"
#include "archive/zipdl.h"
#include "foundation/checksum.h"
#include "foundation/commands.h"
#include "foundation/progress.h"
#include "foundation/datetime.h"
#include "foundation/fileio.h"
#include "foundation/fileio_shell.h"
#include "foundation/general.h"
#include "foundation/langunit.h"
#include "foundation/mainform.h"
#include "foundation/mainmsgs.h"
#include "foundation/masks.h"
#include "foundation/panelaccess.h"
#include "foundation/programstart.h"
#include "foundation/selection.h"
#include "foundation/settings.h"
#include "foundation/startup.h"
#include "foundation/usercmd.h"
#include "mainwin/cmd_fileops.h"
#include "mainwin/dispatch.h"
#include "mainwin/mainwin.h"
#include "mainwin/openentry.h"
#include "foundation/netdrives.h"
#include "mainwin/sysinfodlg.h"
#include "mainwin/versiondlg.h"
#include "mainwin/volumedlg.h"
#include "panels/copymove.h"
#include "panels/dropactions.h"
#include "panels/fileopservices.h"
#include "panels/inpcombo.h"
#include "panels/overwrite.h"
#include "panels/paneldraw.h"
#include "panels/panelarchive.h"
#include "panels/panelread.h"
#include "panels/panelstatus.h"
#include "platform/host/globalreset.h"
#include "platform/win16/keystate.h"
#include "platform/win16/messages.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/registry.h"
#include "platform/win16/shell.h"
#include "platform/win16/sysinfo.h"
#include "platform/win16/user.h"
#include "platform/vcl/vclmsgs.h"

const char* const kHomePageUrl = "https://korvane.org/";

namespace {

// ---- constants ----

constexpr BYTE kDirectory = 0x10;
constexpr BYTE kTextLine = 0x40;  // ExtFlags of a print list's text lines
constexpr UINT kErrorModeQuiet = 0x8001;
constexpr WORD kCmCalcAllDirSizes = 2014;

void ResetSystemCommands()
{
    ResetSystemCommandSeams();
}
const kvhost::GlobalReset kReset(kvhost::ResetStage::Subsystem, &ResetSystemCommands);

// ---- helpers ----

bool ShiftHeld()
{
    return (GetKeyState(VK_SHIFT) & 0x8000) != 0;
}

tfileitem* CursorItem(PanelSide side)
{
    tfilecollection* list = PanelFileList(side);
    const int index = GetCursorIndex(side);
    return list != nullptr && index >= 0 && index < list->Count() ? list->At(index) : nullptr;
}


bool TreeView(PanelSide side)
{
    return PanelState[side].ViewMode == vmTree;
}

void Warn(HWND window, UINT icon, const char* text, const char* caption = kApplicationTitle)
{
    MessageBeep(icon);
    MessageBox(window, text, caption, icon);
}

// Reports a command whose subsystem is not in the program: the dispatcher's one answer.
void NotBuilt(WORD command)
{
    if (Korvane != nullptr)
        NotBuiltCommand(*Korvane, command, 0);
}

std::string WithBackslash(std::string path)
{
    if (path.empty() || path.back() != '\\')
        path += '\\';
    return path;
}

void CalcOccupiedOrNotBuilt() { OccupiedSpaceOfPanel(); }

// The shell's sheet where the platform has it, else the occupied space of a directory or the
// version information of a file.
void ShowItemProperties(HWND window, std::string path, bool directory)
{
    // The tree view's root entry "X:\.\." stands for the drive's root.
    if (path.size() >= 6 && path.compare(2, 4, "\\.\\.") == 0)
        path.resize(3);
    if (IsWin95OrLater && ShowPropertiesSheet(window, path.c_str()))
        return;
    if (directory)
        CalcOccupiedOrNotBuilt();
    else
        ShowVersionInfo(window, path.c_str());
}

}  // namespace

TSystemCommandSeams& SystemCommandSeams()
{
    static TSystemCommandSeams seams;
    return seams;
}

void ResetSystemCommandSeams()
{
    SystemCommandSeams() = TSystemCommandSeams{};
}

// ---- Properties ----

void PropertiesCommand(HWND window)
{
    const tfilecollection* list = PanelFileList(ActivePanel);
    if (list == nullptr || list->Count() == 0)
        return;
    if (IsArchivePanel(ActivePanel)) {
        if (ShiftHeld() && !TreeView(ActivePanel))
            PostMessage(MainFormHandle(), WM_EXECCOMMAND, kCmCalcAllDirSizes, 0);
        else
            ExecuteListEntry(ActivePanel, true, true, false, 0);
        return;
    }
    if (PanelIsRemote(ActivePanel)) {
        auto& seams = SystemCommandSeams();
        if (ShiftHeld()) {
            if (seams.ResetPanelServerType)
                seams.ResetPanelServerType(ActivePanel);
            return;
        }
        const std::string listing = seams.PanelListingFile ? seams.PanelListingFile(ActivePanel) : "";
        if (listing.empty() || seams.OpenViewer == nullptr)
            return NotBuilt(510);
        if (!seams.OpenViewer(window, listing))
            Warn(window, MB_ICONEXCLAMATION, LangStr(116));
        return;
    }
    const tfileitem* item = CursorItem(ActivePanel);
    if (item == nullptr)
        return;
    if (ShiftHeld() && !TreeView(ActivePanel)) {
        PostMessage(MainFormHandle(), WM_EXECCOMMAND, kCmCalcAllDirSizes, 0);
        return;
    }
    const std::string path = (std::string(GetPanelPath(ActivePanel)) + item->Name).substr(0, MAX_PATH - 1);
    ShowItemProperties(window, path, (item->Attr & kDirectory) != 0);
}

void ItemPropertiesCommand(HWND window)
{
    if (IsArchivePanel(ActivePanel) || PanelIsRemote(ActivePanel))
        return PropertiesCommand(window);
    const tfileitem* item = CursorItem(ActivePanel);
    if (item == nullptr)
        return;
    const std::string path = WithBackslash(GetPanelDir(ActivePanel)) + item->Name;
    if ((item->Attr & kDirectory) != 0 && ShiftHeld() && !TreeView(ActivePanel)) {
        PostMessage(MainFormHandle(), WM_EXECCOMMAND, kCmCalcAllDirSizes, 0);
        return;
    }
    ShowItemProperties(window, path, (item->Attr & kDirectory) != 0);
}

// ---- print, associate, share ----

void PrintFileCommand(HWND window)
{
    if (IsArchivePanel(ActivePanel))
        return Warn(window, MB_ICONEXCLAMATION, LangStr(160));
    if (PanelIsRemote(ActivePanel))
        return Warn(window, MB_ICONEXCLAMATION, LangStr(1348));
    const tfileitem* item = CursorItem(ActivePanel);
    if (item == nullptr || (item->Attr & kDirectory) != 0)
        return Warn(window, MB_ICONASTERISK, LangStr(51));
    PrintFileByAssociation(window, (std::string(GetPanelPath(ActivePanel)) + item->Name).c_str());
}

void AssociateCommand(HWND window)
{
    std::string extension;
    if (const tfileitem* item = CursorItem(ActivePanel); item != nullptr && (item->Attr & kDirectory) == 0) {
        const size_t dot = item->Name.find_last_of('.');
        if (dot != std::string::npos)
            extension = item->Name.substr(dot + 1);
        std::string lower = extension;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower.size() == 3 && std::string(" exe com bat pif").find(" " + lower) != std::string::npos)
            extension.clear();
    }
    if (SystemCommandSeams().ShowAssociateDialog == nullptr)
        return NotBuilt(507);
    if (SystemCommandSeams().ShowAssociateDialog(window, extension)) {
        InvalidatePanelList(LeftPanel, nullptr, true);
        InvalidatePanelList(RightPanel, nullptr, true);
        InvalidateRect(window, nullptr, TRUE);
    }
}

WORD ShareDirCommand(HWND window, bool share)
{
    std::string dir = GetPanelDir(ActivePanel);
    const tfileitem* item = CursorItem(ActivePanel);
    if (item != nullptr && (TreeView(ActivePanel) || (!IsArchivePanel(ActivePanel) &&
                                                      (item->Attr & kDirectory) != 0 && item->Name != "..")))
        dir = WithBackslash(dir) + item->Name;
    char path[MAX_PATH] = "";
    std::snprintf(path, sizeof path, "%s", dir.c_str());
    return ShareDirectoryDialog(window, share, path) ? 1 : 0;
}

// ---- programs ----

void RunDosCommand(HWND window)
{
    const UINT oldMode = SetErrorMode(kErrorModeQuiet);
    FsChDirPath(GetPanelDir(ActivePanel));
    const char* comspec = GetEnvironmentVar("COMSPEC");
    const int result = static_cast<int>(WinExec(comspec && *comspec ? comspec : "COMMAND.COM", SW_SHOWNORMAL));
    SetErrorMode(oldMode);
    ReportExecError(window, result);
}

void EditSettingsFilesCommand(HWND window)
{
    int mainResult = 33;
    for (const char* file : {static_cast<const char*>(FtpSettingsFilePath), static_cast<const char*>(SettingsFilePath)}) {
        std::string path = file;
        if (path.find('\\') == std::string::npos) {
            char windows[MAX_PATH] = "";
            GetWindowsDirectory(windows, sizeof windows);
            path = WithBackslash(windows) + path;
        }
        if (FsPathKind(path.c_str()) != 1)
            continue;
        // The path stays one argument, blanks and all.
        const std::string line = "notepad.exe " + CommandLineArgument(path);
        const int result = static_cast<int>(WinExec(line.c_str(), SW_SHOWNORMAL));
        if (file == SettingsFilePath)
            mainResult = result;
    }
    ReportExecError(window, mainResult);
}

LONG ReadHkcrValueAt(const char* subKey, char* out)
{
    LONG size = MAX_PATH;
    out[0] = 0;
    return RegQueryValue(HKEY_CLASSES_ROOT, subKey, out, &size);
}

std::string BrowserCommandLine(const std::string& registered, const std::string& url)
{
    std::string line = registered;
    const size_t mark = line.find("%1");
    if (mark != std::string::npos) {
        size_t cut = mark;
        if (cut > 0 && line[cut - 1] == '"')
            --cut;
        line.resize(cut);
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    // The address is one argument: a blank or a quote in it cannot add arguments.
    return (line + " " + CommandLineArgument(url)).substr(0, 513);
}

bool OpenUrl(HWND window, const char* url, int show)
{
    if (url == nullptr || *url == 0)
        return false;
    if (ShellExecute(window, "open", url, nullptr, DefaultDriveRoot, show) > 32)
        return true;
    char className[MAX_PATH], command[MAX_PATH];
    if (ReadHkcrValueAt(".htm", className) != 0 || className[0] == 0)
        return false;
    if (ReadHkcrValueAt((std::string(className) + "\\shell\\open\\command").c_str(), command) != 0 || command[0] == 0)
        return false;
    return WinExec(BrowserCommandLine(command, url).c_str(), static_cast<UINT>(show)) >= 32;
}

void VisitHomePageCommand(HWND window)
{
    OpenUrl(window, kHomePageUrl, SW_SHOWNORMAL);
}

// ---- pack and unpack ----

namespace {

constexpr int kPackTextRoom = 511;

// A side's folder with '\', and in tree view the folder under its tree cursor.
std::string FolderWithTree(PanelSide side)
{
    char buffer[kPackTextRoom + 1] = {};
    std::snprintf(buffer, sizeof buffer, "%s", WithBackslash(GetPanelDir(side)).c_str());
    const size_t used = std::strlen(buffer);
    AppendTreeSelection(side, buffer + used, static_cast<int>(sizeof buffer - used));
    return WithBackslash(buffer);
}

// The packer proposed for a new archive: only the kinds with a button of their own are taken.
PackerTypeCode ProposedPacker()
{
    const int last = static_cast<int>(ReadPackerInt("LastUsedPacker", 1));
    for (int taken : {2, 3, 4, 5, 8, 9, 11, 12})
        if (last == taken)
            return static_cast<PackerTypeCode>(last);
    return PackerZip;
}

bool IsAbsolutePath(const std::string& path)
{
    return (path.size() >= 2 && path[1] == ':') || (!path.empty() && path[0] == '\\');
}

// The archive of one file of a one-archive-per-file run: the text's name part applied as a mask
// to the file's name, in the text's folder (the base folder when the text names none), quoted
// when it holds a blank; the text's packer options follow.
std::string PerFileArchive(const std::string& text, const std::string& fileName, const std::string& baseFolder)
{
    std::string name = text;
    const std::optional<std::string> options = SplitArchiveOptions(name);
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
    const size_t slash = name.find_last_of('\\');
    const std::string folder = slash == std::string::npos ? WithBackslash(baseFolder) : name.substr(0, slash + 1);
    char mask[MAX_PATH + 1] = {};
    std::snprintf(mask, sizeof mask, "%s", name.substr(slash == std::string::npos ? 0 : slash + 1).c_str());
    FsApplyNameMask(mask, fileName.c_str());
    std::string archive = folder + mask;
    if (archive.find(' ') != std::string::npos)
        archive = "\"" + archive + "\"";
    if (options && !options->empty())
        archive += " " + *options;
    return archive;
}

void DropPendingRereads(HWND window)
{
    MSG msg{};
    while (PeekMessage(&msg, window, WM_REREADPANELS, WM_REREADPANELS, PM_REMOVE)) {
    }
}

// One archive per selected file; true when every file went through.
bool PackEachFile(HWND window, int operation, PackerTypeCode type, const std::string& text, bool withPaths,
                  bool recurse, const tfilecollection& list)
{
    const bool progressWindow = type == PackerZip || type == PackerGz || type == PackerTar || type == PackerTgz ||
                                type > 9999;
    HWND progress = progressWindow ? OpenProgressWindowFor(window, 2) : 0;
    const std::string panelPath = GetPanelPath(ActivePanel);
    const bool textHasFolder = text.find('\\') != std::string::npos;
    bool ok = true;
    for (int i = 0; i < list.Count() && ok; ++i) {
        if (progress != 0)
            ProgressSetPercent(progress, i * 100 / std::max(1, list.Count()), true);
        PackListEntry entry = PackListEntryOf(*list.At(i));
        std::string base = panelPath;
        std::string fileName = entry.Name;
        std::string archiveFolder = panelPath;
        if (const size_t cut = entry.Name.find_last_of('\\'); cut != std::string::npos) {
            const std::string fileDir = entry.Name.substr(0, cut + 1);
            fileName = entry.Name.substr(cut + 1);
            if (!IsAbsolutePath(fileDir)) {
                base += fileDir;
                entry.Name = fileName;
            }
            archiveFolder = IsAbsolutePath(fileDir) ? fileDir : base;
        }
        const std::string archive = PerFileArchive(text, fileName, textHasFolder ? panelPath : archiveFolder);
        ok = PackFiles(operation, type, archive, withPaths, recurse, window, {entry}, base, false, false,
                       std::string()) == 0;
        DropPendingRereads(window);
    }
    if (progress != 0)
        CloseProgressWindow(progress);
    PostMessage(window, WM_REREADPANELS, 3, 0);
    return ok;
}

// The folder of its own that an archive gets inside target: target, '\', the archive's file name
// cut at its last dot (trailing dots removed), '\'; made with its missing parents.
std::string SeparateFolderFor(const std::string& target, const std::string& archive)
{
    std::string name = archive.substr(archive.find_last_of('\\') + 1);
    if (const size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0)
        name.resize(dot);
    while (!name.empty() && name.back() == '.')
        name.pop_back();
    std::string folder = WithBackslash(target) + name + "\\";
    CreatePathDirs(folder.c_str());
    return folder;
}

// A relative unpack target lies below the active panel's folder.
std::string BelowActiveFolder(const std::string& target)
{
    if (target.empty())
        return GetPanelDir(ActivePanel);
    return IsAbsolutePath(target) ? target : WithBackslash(GetPanelDir(ActivePanel)) + target;
}

int IndexOfName(const tfilecollection* list, const std::string& name)
{
    if (list != nullptr)
        for (int i = 0; i < list->Count(); ++i)
            if (list->At(i)->Name == name)
                return i;
    return -1;
}

void Deselect(PanelSide side, const std::string& name)
{
    tfilecollection* list = PanelFileList(side);
    const int index = IndexOfName(list, name);
    if (index < 0)
        return;
    PanelListSelect(side, false, index);
}

void UpdateStatusLine(PanelSide side)
{
    UpdatePanelStatus(side);
}

}  // namespace

void PackCommand(HWND window, bool noTarget, bool move)
{
    const PanelSide side = ActivePanel;
    if (IsArchivePanel(side))
        return Warn(window, MB_ICONEXCLAMATION, LangStr(160));
    SetErrorMode(kErrorModeQuiet);
    tfilecollection* list = PanelFileList(side);
    const int count = SelectCursorEntryIfNone(window, side, list);
    if (count < 0)
        return;
    int operation = move ? 3 : 1;
    const PanelSide other = side == LeftPanel ? RightPanel : LeftPanel;
    std::string text = noTarget || PanelIsRemote(other) ? std::string() : FolderWithTree(other);
    PackerTypeCode proposed = ProposedPacker();
    std::string extension;
    text += DefaultArchiveName(count, proposed, &extension);
    if (text.find(' ') != std::string::npos)
        text = "\"" + text + "\"";
    const bool pathsBefore = ReadPackerInt("ZIPDirectoryOfFile", 1) != 0;
    const bool recurseBefore = ReadPackerInt("ZIPRecurseSubdirs", 1) != 0;
    bool withPaths = pathsBefore, recurse = recurseBefore, separate = true;
    int type = proposed;
    const WORD answer = ShowPackDialog(window, LangStr(105), text, kPackTextRoom, withPaths, recurse, type, operation,
                                       count, &extension, nullptr, separate);
    if (answer == 1 && type == 0) {
        DWORD flags = 0;
        ReadOverwriteConfirmations(flags);
        CopyMoveFiles(count, operation, text, std::string(), window, list, PanelState[side].ViewMode,
                      PanelState[other].ViewMode, GetCursorIndex(side), false, 0, flags);
    } else if (answer == 1) {
        const std::unique_ptr<tfilecollection> selected = CollectSelectedFiles(window, side, 0, -1, false);
        if (selected && separate) {
            PackEachFile(window, operation, static_cast<PackerTypeCode>(type), text, withPaths, recurse, *selected);
        } else if (selected) {
            std::vector<PackListEntry> entries;
            for (int i = 0; i < selected->Count(); ++i)
                entries.push_back(PackListEntryOf(*selected->At(i)));
            PackFiles(operation, static_cast<PackerTypeCode>(type), text, withPaths, recurse, window, entries,
                      GetPanelPath(side), false, true, std::string());
        }
        if (withPaths != pathsBefore)
            WriteIniInt(withPaths ? 1 : 0, "ZIPDirectoryOfFile", "Packer");
        if (recurse != recurseBefore)
            WriteIniInt(recurse ? 1 : 0, "ZIPRecurseSubdirs", "Packer");
        if (type != proposed)
            WriteIniInt(type, "LastUsedPacker", "Packer");
    }
    UndoCursorEntrySelection(side);
    UpdateStatusLine(side);
}

namespace {

std::string NamePartOf(const std::string& path)
{
    const size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A test that went through tells so: its failures were each told by a box of their own, and a
// test without any would otherwise end without a word.
void TellTestResult(HWND window, std::uint32_t failuresBefore, const std::string& archive, int archives)
{
    if (UnpackFailuresReported() != failuresBefore)
        return;
    char text[600];
    if (!archive.empty())
        std::snprintf(text, sizeof text, LangStr(30013), archive.c_str());
    else
        std::snprintf(text, sizeof text, LangStr(30014), archives);
    MessageBox(window, text, kApplicationTitle, MB_OK | MB_ICONINFORMATION);
}

}  // namespace

void UnpackCommand(HWND window, bool test)
{
    const PanelSide side = ActivePanel;
    if (PanelIsRemote(side)) {
        MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    if (ReadIniLong("Configuration", "FirstTimeUnpack", 1, SettingsFilePath) != 0) {
        // The first-time hint; a language without its text shows nothing.
        if (*LangStr(148) != 0) {
            MessageBeep(MB_ICONASTERISK);
            MessageBox(window, LangStr(148), kApplicationTitle, MB_ICONINFORMATION);
        }
        WriteIniInt(0, "FirstTimeUnpack", "Configuration");
    }
    tfilecollection* list = PanelFileList(side);
    std::string archive;
    PackerTypeCode kind = 0;
    int count = 0;
    if (IsArchivePanel(side)) {
        archive = GetPanelPath(side);
        if (!archive.empty() && archive.back() == '\\')
            archive.pop_back();
        kind = static_cast<PackerTypeCode>(list->ArchiveKind);
    } else {
        if (list == nullptr)
            return;
        for (int i = 0; i < list->Count(); ++i)
            if ((list->At(i)->Attr & kDirectory) != 0 && PanelListIsSelected(side, i))
                PanelListSelect(side, false, i);
        count = SelectCursorEntryIfNone(window, side, list);
        if (count < 0)
            return;
        int first = -1;
        if (PanelListSelItems(side, 1, &first) != 1 || first < 0 || first >= list->Count()) {
            UndoCursorEntrySelection(side);
            return;
        }
        const tfileitem* item = list->At(first);
        archive = std::string(GetPanelPath(side)) + item->Name;
        kind = static_cast<PackerTypeCode>(GetArchiveType(archive.c_str()));
        if (kind == 0) {
            MessageBeep(MB_ICONASTERISK);
            UndoCursorEntrySelection(side);
            if ((item->Attr & kDirectory) != 0)
                MessageBox(window, LangStr(51), kApplicationTitle, MB_ICONEXCLAMATION);
            else
                MessageBox(window, LangStr(609), item->Name.c_str(), MB_ICONEXCLAMATION);
            return;
        }
    }
    FirstTimeZipStep(window);
    std::string target, mask = "*.*";
    bool withPaths = true, overwrite = true, separate = false;
    if (!test) {
        const PanelSide other = side == LeftPanel ? RightPanel : LeftPanel;
        target = PanelIsRemote(other) ? std::string(GetPanelDir(side)) : FolderWithTree(other);
        const bool pathsBefore = ReadPackerInt("ExtractPathInZIP", 1) != 0;
        const bool overwriteBefore = ReadPackerInt("UnZIPOverwrite", 0) != 0;
        withPaths = pathsBefore;
        overwrite = overwriteBefore;
        if (ShowUnzipAllDialog(LangStr(104), LangStr(101), target, mask, kPackTextRoom, withPaths, overwrite,
                               separate) != 1) {
            UndoCursorEntrySelection(side);
            return;
        }
        if (target == ".")
            target.clear();
        if (withPaths != pathsBefore)
            WriteIniInt(withPaths ? 1 : 0, "ExtractPathInZIP", "Packer");
        if (overwrite != overwriteBefore)
            WriteIniInt(overwrite ? 1 : 0, "UnZIPOverwrite", "Packer");
    }
    BYTE flags = overwrite ? 1 : 0;
    const std::uint32_t failuresBefore = UnpackFailuresReported();
    if (count <= 1) {
        std::string into = target;
        if (separate && !test)
            into = SeparateFolderFor(BelowActiveFolder(target), archive);
        const bool done =
            UnpackArchive(window, kind, archive, into, mask, withPaths, flags, true, true, true);
        UndoCursorEntrySelection(side);
        UpdateStatusLine(side);
        if (test && done)
            TellTestResult(window, failuresBefore, NamePartOf(archive), 1);
        else if (!test)
            PostMessage(window, WM_REREADPANELS, 3, 0);  // the target panel shows what came out
        return;
    }
    const std::unique_ptr<tfilecollection> selected = CollectSelectedFiles(window, side, 0, -1, false);
    HWND progress = OpenProgressWindowFor(window, 2);
    bool ended = false;
    int tested = 0;
    for (int i = 0; selected && i < selected->Count() && !ended; ++i) {
        const std::string name = selected->At(i)->Name;
        const std::string file = std::string(GetPanelPath(side)) + name;
        if (const int row = IndexOfName(list, name); row >= 0)
            PanelListSetCaret(side, row);
        const PackerTypeCode type = static_cast<PackerTypeCode>(GetArchiveType(file.c_str()));
        if (type != 0) {
            ++tested;
            const std::string into = separate && !test ? SeparateFolderFor(BelowActiveFolder(target), file) : target;
            flags = overwrite ? 1 : 0;
            if (!UnpackArchive(window, type, file, into, mask, withPaths, flags, false, false, false)) {
                CloseProgressWindow(progress);
                if (!test)
                    PostMessage(window, WM_REREADPANELS, 3, 0);
                return;
            }
        } else if (!test) {
            MessageBeep(MB_ICONEXCLAMATION);
            if (MessageBox(progress != 0 ? progress : window, LangStr(609), name.c_str(),
                           MB_OKCANCEL | MB_ICONEXCLAMATION) == IDCANCEL)
                ended = true;
        }
        Deselect(side, name);
        UpdateStatusLine(side);
    }
    CloseProgressWindow(progress);
    FreeProgressWindow();
    if (!test)
        PostMessage(window, WM_REREADPANELS, 3, 0);
    else if (tested > 0)
        TellTestResult(window, failuresBefore, {}, tested);
}

// ---- find files ----

void FindFilesCommand(HWND window, bool useCursor, LONG start)
{
    std::string folder;
    if (start == 0) {
        folder = GetPanelPath(ActivePanel);
        if (folder.size() > 3 && folder.back() == '\\')
            folder.pop_back();
        const tfileitem* item = CursorItem(ActivePanel);
        if (item != nullptr && (TreeView(ActivePanel) || (useCursor && (item->Attr & kDirectory) != 0 && item->Name != "..")))
            folder = WithBackslash(folder) + item->Name + "\\";
    } else if (start == 1 || start == 2) {
        folder = GetPanelDir(start == 1 ? RightPanel : LeftPanel);
    } else if (start == '\\') {
        folder = GetPanelDir(ActivePanel);
    } else {
        folder = DefaultDriveRoot;
        folder[0] = static_cast<char>(start);
    }
    if (!folder.empty() && std::isdigit(static_cast<unsigned char>(folder[0])))
        return;  // a connection drive
    if (SystemCommandSeams().ShowFindFilesDialog == nullptr)
        return NotBuilt(501);
    std::string result;
    tfilecollection* list = nullptr;
    SystemCommandSeams().ShowFindFilesDialog(window, folder, result, list, IsArchivePanel(ActivePanel));
    if (result.empty())
        FocusActivePanel();
    else if (result[0] == '#')
        ShowSearchResultList(ActivePanel, list, result.size() > 1 && result[1] == '#');
    else
        GoToFoundFile(result);
}

void ShowSearchResultList(PanelSide side, tfilecollection* list, bool kind2)
{
    if (list == nullptr)
        return;
    TPanelState& state = PanelState[side];
    PanelListReset(side);
    if (state.ViewMode != vmTree && state.ResultListMark == 0)
        state.RestoreViewMode = state.ViewMode;
    if (state.ViewMode == vmTree)
        PostMessage(MainFormHandle(), WM_LAYOUTCHANGED, 0, 0);
    state.FileList.reset(list);
    state.ViewMode = vmFull;
    state.ResultListMark = kind2 ? 2 : 1;
    const char drive = state.Path.empty() ? 'c' : state.Path[0];
    ShowPanelList(side, drive, state.Path.c_str(), false, false, vmFull, TPanelPosition{});
    SetInfoLabel(side, LangStr(656));
    state.ListingCheckValue = 0;
}

TFoundFile SplitFoundFile(const std::string& textIn)
{
    TFoundFile f;
    std::string text = textIn;
    f.inArchive = text.find('/') != std::string::npos && text.rfind("\\\\\\", 0) != 0;
    if (!text.empty() && text.back() == '\\')
        text.pop_back();
    const size_t back = text.find_last_of('\\');
    const size_t slash = text.find_last_of('/');
    size_t cut = back;
    if (f.inArchive && slash != std::string::npos && (back == std::string::npos || slash > back))
        cut = slash;
    if (cut == std::string::npos) {
        f.name = text;
        return f;
    }
    f.name = text.substr(cut + 1);
    f.folder = text.substr(0, cut < 3 ? cut + 1 : cut);
    if (f.inArchive) {
        const size_t first = f.folder.find('/');
        f.archive = f.folder.substr(0, first);
        f.innerFolder = first == std::string::npos ? "" : f.folder.substr(first + 1);
        for (char& c : f.innerFolder)
            if (c == '/')
                c = '\\';
        if (!f.innerFolder.empty() && f.innerFolder.back() == '\\')
            f.innerFolder.pop_back();
        if (!f.innerFolder.empty())
            f.name = f.innerFolder + "\\" + f.name;
    }
    return f;
}

void GoToFoundFile(const std::string& text)
{
    const TFoundFile f = SplitFoundFile(text);
    const PanelSide side = ActivePanel;
    TPanelState& state = PanelState[side];
    if (state.ViewMode == vmTree)
        PostMessage(MainFormHandle(), WM_LAYOUTCHANGED, 0, 0);
    if (state.ViewMode == vmTree || state.ResultListMark != 0)
        state.ViewMode = state.RestoreViewMode;
    state.ResultListMark = 0;
    if (state.ViewMode == vmBrief)
        SetPanelListStyle(side, true);
    if (f.inArchive)
        ReadPanelArchive(0, f.archive.c_str(), f.innerFolder.c_str(), state.FilterText.c_str(), side, false, false);
    else
        ReadPanelDir(f.folder.c_str(), state.FilterText.c_str(), side, false, false, false);
    std::string name = f.name;
    if (!LongNameMode)
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const tfilecollection* list = PanelFileList(side);
    const int index = list ? list->FindName(0, name.c_str()) : -1;
    state.CursorIndex = index;
    if (index >= 0) {
        PanelListSetCaret(side, index);
        if (state.ViewMode == vmFull)
            PanelListSetTopIndex(side, index > 10 ? index - 10 : 0);
    }
    FocusActivePanel();
}

// ---- compare by content ----

void CompareByContentCommand(HWND window)
{
    // FIXME: the compare tool fills QuickCompareFiles; the files of archives and connections are
    // then prepared (ExtractToTemp, FetchPanelRemoteFile) before it is called.
    const tfilecollection* active = PanelFileList(ActivePanel);
    if (active == nullptr)
        return;
    const PanelSide other = ActivePanel == LeftPanel ? RightPanel : LeftPanel;
    int selected[2] = {-1, -1};
    const int count = PanelListSelItems(ActivePanel, 2, selected);
    const int firstIndex = count > 0 ? selected[0] : GetCursorIndex(ActivePanel);
    const tfileitem* firstItem = firstIndex >= 0 && firstIndex < active->Count() ? active->At(firstIndex) : nullptr;
    std::string first = firstItem ? std::string(GetPanelPath(ActivePanel)) + firstItem->Name : "";
    std::string second;
    if (count >= 2 && selected[1] < active->Count()) {
        second = std::string(GetPanelPath(ActivePanel)) + active->At(selected[1])->Name;
    } else if (const tfilecollection* otherList = PanelFileList(other); otherList != nullptr && firstItem != nullptr) {
        int otherSelected = -1;
        std::string name = firstItem->Name.substr(firstItem->Name.find_last_of('\\') + 1);
        if (PanelListSelItems(other, 1, &otherSelected) == 1 && otherSelected < otherList->Count())
            name = otherList->At(otherSelected)->Name;
        second = std::string(GetPanelPath(other)) + name;
        if (!IsArchivePanel(other) && !PanelIsRemote(other) && FsPathKind(second.c_str()) != 1)
            second.clear();
        if (ActivePanel == RightPanel)
            std::swap(first, second);
    }
    for (std::string* file : {&first, &second}) {
        const size_t cut = file->find_last_of("\\/");
        if (cut != std::string::npos && file->substr(cut + 1) == "..")
            file->clear();
    }
    if (SystemCommandSeams().QuickCompareFiles == nullptr)
        return NotBuilt(2022);
    SystemCommandSeams().QuickCompareFiles(window, first, second, 0);
}

// ---- print list ----

namespace {

tfileitem* TextLine(const std::string& text, BYTE attr)
{
    return new tfileitem(text.c_str(), nullptr, 0, 0, 0, 0, attr, kTextLine, 0);
}

std::string SummaryText(std::int64_t bytes, std::int64_t files)
{
    char kilo[40] = "", count[40] = "";
    FormatThousands64(bytes / 1024, kilo);
    FormatThousands64(files, count);
    return std::string(kilo) + LangStr(1435) + count + " " + LangStr(1436);
}

bool IsTextLine(const tfileitem* item)
{
    return (item->ExtFlags & kTextLine) != 0;
}

bool Insert(tfilecollection& list, int at, tfileitem* item)
{
    if (!list.CollectionAtInsert(at, item)) {
        delete item;
        return false;
    }
    return true;
}

// Lists one directory after position at: the separating line, the header, its entries, the
// summary. Gives the position after the block and the directories it added.
int ExpandOne(tfilecollection& list, int at, const std::string& dir, const std::string& mask,
              std::vector<std::string>& subdirectories)
{
    SearchRecord rec{};
    FsFindFirst((dir + "\\*.*").c_str(), 0x3F, rec);
    if (LastFileError != 0)
        return at;
    if (at > 0)
        Insert(list, at++, TextLine(" ", 0));
    Insert(list, at++, TextLine(dir, kDirectory));
    std::int64_t bytes = 0, files = 0;
    while (LastFileError == 0) {
        const std::string name = rec.Name;
        if (name != "." && name != "..") {
            if ((rec.Attr & kDirectory) != 0) {
                subdirectories.push_back(dir + "\\" + name);
                Insert(list, at++, new tfileitem(name.c_str(), nullptr, 0, 0, rec.Time, 0, rec.Attr, 0, 0));
            } else if (MatchMaskList(mask.c_str(), name.c_str())) {
                Insert(list, at++, new tfileitem(name.c_str(), nullptr, rec.SizeLow, rec.SizeHigh, rec.Time, 0,
                                                 rec.Attr, 0, 0));
                bytes += static_cast<std::int64_t>(rec.Size());
                ++files;
            }
        }
        FsFindNext(rec);
    }
    FsFindClose(rec);
    Insert(list, at++, TextLine(SummaryText(bytes, files), 0));
    return at;
}

void ExpandLevel(tfilecollection& list, int& at, const std::vector<std::string>& dirs, int level, int levels,
                 const std::string& mask, bool& aborted)
{
    for (const std::string& dir : dirs) {
        if (aborted || (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0) {
            aborted = true;
            return;
        }
        std::vector<std::string> below;
        at = ExpandOne(list, at, dir, mask, below);
        if (level < levels)
            ExpandLevel(list, at, below, level + 1, levels, mask, aborted);
    }
}

// Drops the directory blocks that hold no file (their header, entries, summary and separating
// line); the blocks of their subdirectories stay when they hold files.
void DropEmptyBlocks(tfilecollection& list)
{
    for (int i = 0; i + 1 < list.Count(); ++i) {
        const tfileitem* item = list.At(i);
        if (!IsTextLine(item) || (item->Attr & kDirectory) == 0)
            continue;
        int end = i + 1;
        bool hasFile = false;
        for (; end < list.Count() && !IsTextLine(list.At(end)); ++end)
            hasFile = hasFile || (list.At(end)->Attr & kDirectory) == 0;
        if (hasFile || end >= list.Count())
            continue;
        for (int k = end; k >= i; --k)  // the summary, the block's entries and the header
            list.AtFree(k);
        if (i > 0 && IsTextLine(list.At(i - 1)) && list.At(i - 1)->Name == " ")
            list.AtFree(--i);
        else if (i < list.Count() && IsTextLine(list.At(i)) && list.At(i)->Name == " ")
            list.AtFree(i);
        --i;
    }
}

}  // namespace

void AppendPrintSummary(tfilecollection& list)
{
    std::int64_t bytes = 0, files = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const tfileitem* item = list.At(i);
        if (IsTextLine(item) || (item->Attr & kDirectory) != 0)
            continue;
        bytes += static_cast<std::int64_t>((std::uint64_t(item->SizeHigh) << 32) | item->SizeLow);
        ++files;
    }
    Insert(list, list.Count(), TextLine(SummaryText(bytes, files), 0));
}

void ExpandPrintList(const std::string& base, tfilecollection& list, int levels, const std::string& mask)
{
    if (list.Count() == 0 || levels <= 0)
        return;
    std::vector<std::string> dirs;
    for (int i = 0; i < list.Count(); ++i) {
        const tfileitem* item = list.At(i);
        if (!IsTextLine(item) && (item->Attr & kDirectory) != 0 && item->Name != "..")
            dirs.push_back(WithBackslash(base) + item->Name);
    }
    int at = list.Count();
    bool aborted = false;
    ExpandLevel(list, at, dirs, 1, levels, mask, aborted);
    while (list.Count() > 0 && list.At(0)->Name.empty())
        list.AtFree(0);
    if (mask != "*.*")
        DropEmptyBlocks(list);
}

namespace {

// The print list's question: the number of directory levels (-1 all) and the mask of the files.
// False when cancelled or the number is not one.
bool AskPrintLevels(HWND window, int& levels, std::string& mask)
{
    std::string levelsText = "-1";
    mask = "*.*";
    DWORD options = 0, flags = 0;
    // The texts are copied: LangStr keeps only its last two answers.
    const std::string caption = LangStr(1433), typeLabel = LangStr(1342), prompt = LangStr(1434);
    if (InpComboDialog(window, caption.c_str(), typeLabel.c_str(), prompt, levelsText, mask, 259, options, false,
                       flags, false, 0) != 1)
        return false;
    if (mask.empty())
        mask = "*.*";
    const std::string digits = levelsText.substr(0, levelsText.find_last_not_of(' ') + 1);
    char* end = nullptr;
    const long value = std::strtol(digits.c_str(), &end, 10);
    if (digits.empty() || end == nullptr || *end != '\0')
        return false;
    levels = value == -1 ? 32000 : static_cast<int>(std::clamp<long>(value, -1, 32000));
    return true;
}

// Takes from a list the files that the mask does not match (directories stay).
void KeepMatchingFiles(tfilecollection& list, const std::string& mask)
{
    for (int i = list.Count() - 1; i >= 0; --i) {
        const tfileitem* item = list.At(i);
        if ((item->Attr & kDirectory) == 0 && !MatchMaskList(mask.c_str(), item->Name.c_str()))
            list.AtFree(i);
    }
}

}  // namespace

void PrintFileListCommand(HWND window, bool withSubdirectories)
{
    const std::string path = GetPanelPath(ActivePanel);
    auto& seams = SystemCommandSeams();
    if (seams.ShowPrintDirDialog == nullptr)
        return NotBuilt(withSubdirectories ? 2028 : 2027);
    TPanelState& state = PanelState[ActivePanel];
    if (TreeView(ActivePanel) || state.ResultListMark == 2) {
        if (tfilecollection* list = PanelFileList(ActivePanel))
            seams.ShowPrintDirDialog(window, *list, path, state.ViewMode);
        return;
    }
    const bool expand = withSubdirectories && !IsArchivePanel(ActivePanel) && !PanelIsRemote(ActivePanel);
    int levels = 0;
    std::string mask = "*.*";
    if (expand && !AskPrintLevels(window, levels, mask))
        return;
    std::unique_ptr<tfilecollection> list = CollectSelectedFiles(window, ActivePanel, 0, -1, false);
    if (!list)
        return;
    if (expand)
        KeepMatchingFiles(*list, mask);
    AppendPrintSummary(*list);
    if (expand)
        ExpandPrintList(path, *list, levels, mask);
    seams.ShowPrintDirDialog(window, *list, path, state.ViewMode);
}

// ---- the rows ----

namespace {

HWND Window(TKORVANE&)
{
    return MainFormHandle();
}

void RunSystemCommand(TKORVANE& form, WORD command, LONG extra)
{
    const HWND w = Window(form);
    switch (command) {
    case 501: return FindFilesCommand(w, false, 0);
    case 504: return PrintFileCommand(w);
    case 506: return ShowSystemInfo(w);
    case 507: return AssociateCommand(w);
    case 509: return UnpackCommand(w, false);
    case 510: return PropertiesCommand(w);
    case 511: return RunDosCommand(w);
    case 512:
    case 513: {
        const char* dir = GetPanelDir(ActivePanel);
        const char letter = dir && *dir ? dir[0] : 'C';
        const bool done = command == 512 ? NetConnectDialog(w, letter) : NetDisconnectDialog(w, letter);
        if (done)
            PostMessage(w, WM_REREADPANELS, 3, 0);
        return;
    }
    case 514: ShareDirCommand(w, true); return;
    case 515: ShareDirCommand(w, false); return;
    case 517: return FindFilesCommand(w, true, extra);
    case 518: return UnpackCommand(w, true);
    case 581: return EditSettingsFilesCommand(w);
    case 640: return VisitHomePageCommand(w);
    case 1003:
        if (PanelListSelCount(ActivePanel) > 1)
            return CalcOccupiedOrNotBuilt();
        return ItemPropertiesCommand(w);
    case 2022: return CompareByContentCommand(w);
    case 2027: return PrintFileListCommand(w, false);
    case 2028: return PrintFileListCommand(w, true);
    default: return NotBuiltCommand(form, command, extra);
    }
}

}  // namespace

void InstallSystemCommands()
{
    RegisterCommandRows({
        {CmSearch, CmSearch, &RunSystemCommand},
        {CmPrintFile, CmPrintFile, &RunSystemCommand},
        {CmSystemInformation, CmAssociateWith, &RunSystemCommand},
        {CmUnpack, CmUnshareDir, &RunSystemCommand},
        {CmSearchWithParameter, CmTestArchives, &RunSystemCommand},
        {CmEditSettingsFiles, CmEditSettingsFiles, &RunSystemCommand},
        {CmVisitHomePage, CmVisitHomePage, &RunSystemCommand},
        {CmItemProperties, CmItemProperties, &RunSystemCommand},
        {CmCompareByContent, CmCompareByContent, &RunSystemCommand},
        {CmPrintFileList, CmPrintFileListWithSubdirs, &RunSystemCommand},
    });
}
