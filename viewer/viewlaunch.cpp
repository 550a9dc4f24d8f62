#include "viewer/viewlaunch.h"

#include <cctype>
#include <cstring>
#include <strings.h>

#include "archive/arcfront.h"
#include "archive/arctemp.h"
#include "archive/unpacksel.h"
#include "foundation/commandrows.h"
#include "foundation/commands.h"
#include "foundation/entrynames.h"
#include "foundation/fileio.h"
#include "foundation/fileio_shell.h"
#include "foundation/general.h"
#include "foundation/inputdlg.h"
#include "foundation/langunit.h"
#include "foundation/mainform.h"
#include "foundation/mainport.h"
#include "foundation/watchlist.h"
#include "foundation/panelaccess.h"
#include "foundation/programstart.h"
#include "foundation/settings.h"
#include "foundation/startconfig.h"
#include "foundation/startup.h"
#include "foundation/execreport.h"
#include "foundation/userkeys.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/kernelsvc.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/process.h"
#include "platform/win16/profile.h"
#include "platform/win16/registry.h"
#include "platform/win16/shell.h"
#include "platform/win16/ticks.h"
#include "platform/win16/user.h"
#include "remote/ftpsession.h"
#include "remote/ftptransfer.h"
#include "remote/remotepanel.h"
#include "viewer/viewerinstall.h"
#include "viewer/viewsettings.h"

std::string ExtensionsValueProgram(const std::string& value)
{
    const size_t caret = value.find('^');
    if (caret == std::string::npos)
        return value;
    if (caret == 0)
        return {};
    return value.substr(0, caret - 1);
}

namespace {

constexpr int kMaxListBytes = 65000;
constexpr std::size_t kMaxCommandLine = 511;

std::string ExtensionOf(const std::string& name)
{
    const std::string part = PathNamePart(name);
    const std::size_t dot = part.rfind('.');
    return dot == std::string::npos ? std::string() : part.substr(dot + 1);
}

std::string WithBackslash(std::string path)
{
    if (!path.empty() && path.back() != '\\')
        path += '\\';
    return path;
}

std::string ExpandedCommand(const std::string& command)
{
    std::string buffer = command;
    buffer.resize(1024);
    ExpandEnvironmentVars(buffer.data(), static_cast<int>(buffer.size()));
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

bool IsDirectoryEntry(const tfileitem& item) { return (item.Attr & faDirectory) != 0; }

// A panel whose files are not on a local drive: a connection, or a path of three backslashes.
bool NotLocal(PanelSide side)
{
    const std::string path = GetPanelPath(side);
    return PanelIsRemote(side) || (path.rfind("\\\\\\", 0) == 0 && (path.size() == 3 || path[3] != '\\'));
}

// An archive entry's name as the unpackers write it: without a UC2 version suffix, in 8.3 form
// without long names.
std::string ArchiveEntryName(std::string name, WORD kind)
{
    if (kind == 5) {
        const std::size_t semi = name.rfind(';');
        if (semi != std::string::npos && semi + 1 < name.size() && std::isdigit(static_cast<unsigned char>(name[semi + 1])))
            name.resize(semi);
    }
    if (!LongNameMode) {
        const std::size_t cut = name.find_last_of('\\') + 1;
        char part[MAX_PATH] = {};
        std::strncpy(part, name.c_str() + cut, sizeof part - 1);
        FsMakeShortName(part);
        name = name.substr(0, cut) + part;
    }
    return name;
}

// The wait cursor while the launcher works, the arrow on every way out.
struct WaitCursor {
    WaitCursor() { SetCursor(LoadCursor(0, IDC_WAIT)); }
    ~WaitCursor() { SetCursor(LoadCursor(0, IDC_ARROW)); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

void Tell(HWND main, UINT icon, WORD text)
{
    MessageBeep(icon);
    MessageBox(main, LangStr(text), kApplicationTitle, icon);
}

// The shell's Quick View command for files of an extension: registered (Windows 95 and later)
// under HKEY_CLASSES_ROOT\QuickView, whose "shell\open\command" is the program and whose subkeys
// name the extensions it shows (".txt"). Empty when none is registered for the extension.
std::string QuickViewCommand(const std::string& extension)
{
    if (extension.empty() || !IsWin95OrLater)
        return {};
    HKEY quickView = 0;
    if (RegOpenKey(HKEY_CLASSES_ROOT, "QuickView", &quickView) != ERROR_SUCCESS)
        return {};
    char command[260] = {};
    LONG size = sizeof command;
    HKEY forExtension = 0;
    const bool registered = RegQueryValue(quickView, "shell\\open\\command", command, &size) == ERROR_SUCCESS &&
                            command[0] != '\0' &&
                            RegOpenKey(quickView, ("." + extension).c_str(), &forExtension) == ERROR_SUCCESS;
    if (forExtension != 0)
        RegCloseKey(forExtension);
    RegCloseKey(quickView);
    if (!registered)
        return {};
    FsExpandSystemRoot(command, sizeof command);
    return command;
}

// A command's program part from its last "\" on (the whole command when it has none).
const char* FromLastBackslash(const std::string& command)
{
    const std::size_t slash = command.rfind('\\');
    return command.c_str() + (slash == std::string::npos ? 0 : slash);
}

// The outside viewer chosen for a name; quickView: the shell's Quick View program, whose window
// is then placed as the viewer's own.
struct OutsideViewer {
    std::string command;
    bool quickView = false;
};

// The command of the outside viewer for a name: its [Extensions] line wins, else the shell's
// Quick View program registered for the extension, else the viewer of the settings; "none" leaves
// the file to the internal viewer. A line's document part (from the blank before its "^") is not
// part of the command. A command that names the Quick View program counts as it.
OutsideViewer ChooseOutsideViewer(const std::string& name)
{
    const std::string extension = ExtensionOf(name);
    const std::string quickView = QuickViewCommand(extension);
    OutsideViewer viewer{quickView.empty() ? ViewerProgram : quickView, !quickView.empty()};
    if (!extension.empty()) {
        char value[kMaxCommandLine + 1] = {};
        constexpr const char* kAbsent = "\x01";
        GetPrivateProfileString("Extensions", extension.c_str(), kAbsent, value, sizeof value, SettingsFilePath);
        if (std::strcmp(value, kAbsent) != 0)
            viewer = {value, false};
    }
    if (strcasecmp(viewer.command.c_str(), "none") == 0)
        return {"none", false};
    if (viewer.command.find('^') != 0)
        viewer.command = ExtensionsValueProgram(viewer.command);
    if (!viewer.quickView && !quickView.empty())
        viewer.quickView = strcasecmp(FromLastBackslash(viewer.command), FromLastBackslash(quickView)) == 0;
    return viewer;
}

// A command with the file put in: "%1" stands for it, else it comes last after a blank. The file
// always goes as one argument of the command line (quoted when it holds blanks or quotes), so a
// name with blanks, ";", "$" or quotes reaches the program whole; a "%1" in the command's own
// double quotes gives its quotes up to the file's.
std::string CommandWithFile(const std::string& command, const std::string& file)
{
    const std::string expanded = ExpandedCommand(command);
    const std::size_t at = expanded.find("%1");
    std::string head = expanded + " ", tail;
    if (at != std::string::npos) {
        head = expanded.substr(0, at);
        tail = expanded.substr(at + 2, 259);
        if (!head.empty() && head.back() == '"' && !tail.empty() && tail.front() == '"') {
            head.pop_back();
            tail.erase(0, 1);
        }
    }
    return head + kvwin::CommandLineArgument(file) + tail;
}

// Starts a command line; the process handle is kept for a copy that is to be watched. A line too
// long for the DOS branch is refused, never cut.
int StartCommand(HWND main, const std::string& line, const std::string& folder, bool keepHandle, HANDLE& process)
{
    process = 0;
    if (line.size() > kMaxCommandLine || (!LongNameMode && line.size() > 119))
        return ReportExecError(main, SE_ERR_OOM);
    if (!folder.empty())
        FsChDirPath(folder.c_str());
    const int result = FsWinExec(main, line.c_str(), SW_SHOWNORMAL, keepHandle, &process);
    ReportExecError(main, result);
    return result;
}

// The internal viewer on a list (the viewer's entry keeps its window in ViewerWindowList); text
// 116 when its window cannot be made.
void ShowInViewer(HWND main, const ViewerFileList& list)
{
    if (OpenViewerOnList(main, list) == 0)
        Tell(main, MB_ICONEXCLAMATION, 116);
}

// An archive member copied into the program's temporary folder: the copy's Windows path, empty
// when it could not be unpacked (the unpacker has told why).
std::string UnpackedCopy(PanelSide side, const tfileitem& item, bool keepPath)
{
    const tfilecollection* list = PanelFileList(side);
    const std::string path = GetPanelFullPath(side);
    std::string archive = path.substr(0, std::min<std::size_t>(list->ArchivePathLen, path.size()));
    while (!archive.empty() && archive.back() == '\\')
        archive.pop_back();
    std::string copy = archive + "/" + item.Name;
    if (!ExtractToTemp(static_cast<std::uint64_t>(item.ReadOrder), copy, false, keepPath) || copy.size() < 2 ||
        copy[0] != '\t')
        return {};
    return copy.substr(1);
}

// A connection's file downloaded into the temporary folder under its name part; a name taken
// there already gets the suffix .000 to .999 in place of its extension. Empty when it failed.
std::string DownloadedCopy(HWND main, PanelSide side, const tfileitem& item)
{
    std::string part = PathNamePart(item.Name);
    if (!LongNameMode)
        part = ArchiveEntryName(part, 0);
    const std::string folder = GetArchiveTempDir();
    if (folder.empty())
        return {};
    std::string target = folder + part;
    const std::string extension = ExtensionOf(part);
    const std::string stem = extension.empty() ? part : part.substr(0, part.size() - extension.size() - 1);
    for (int n = 0; n < 1000 && FsExists(target.c_str()); ++n) {
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, ".%03d", n);
        target = folder + stem + suffix + (LongNameMode && !extension.empty() ? "." + extension : "");
    }
    if (!FetchPanelRemoteFile(main, side, item.Name, target, static_cast<std::uint64_t>(item.Size())))
        return {};
    return target;
}

// The selected files of a side (directories deselected), or the cursor entry when nothing is
// selected; false after a refusal was shown.
bool ChosenEntries(HWND main, PanelSide side, bool multiple, std::vector<const tfileitem*>& chosen)
{
    const tfilecollection* list = PanelFileList(side);
    if (list == nullptr || list->Count() == 0)
        return true;
    const int count = multiple ? PanelListSelCount(side) : 0;
    if (count <= 0) {
        const int cursor = GetCursorIndex(side);
        if (cursor >= 0 && cursor < list->Count() && !IsDirectoryEntry(*list->At(cursor)))
            chosen.push_back(list->At(cursor));
        return true;
    }
    std::vector<int> rows(static_cast<std::size_t>(count));
    const int got = PanelListSelItems(side, count, rows.data());
    std::int64_t bytes = 300;
    for (int i = 0; i < got; ++i)
        if (rows[i] >= 0 && rows[i] < list->Count() && !IsDirectoryEntry(*list->At(rows[i])))
            bytes += static_cast<std::int64_t>(list->At(rows[i])->Name.size()) + 1;
    if (bytes > kMaxListBytes) {
        Tell(main, MB_ICONSTOP, 115);
        return false;
    }
    for (int i = 0; i < got; ++i) {
        if (rows[i] < 0 || rows[i] >= list->Count())
            continue;
        const tfileitem* item = list->At(rows[i]);
        if (IsDirectoryEntry(*item))
            PanelListSelect(side, false, rows[i]);
        else
            chosen.push_back(item);
    }
    return true;
}

// The internal viewer on the chosen entries: local files where they are, archive members
// unpacked flat into a private folder of their own, a connection's file downloaded.
void ViewInternally(HWND main, PanelSide side, const std::vector<const tfileitem*>& chosen, bool ignoreStartSettings)
{
    ViewerFileList files;
    if (IsArchivePanel(side)) {
        const WORD kind = PanelFileList(side)->ArchiveKind;
        if (chosen.size() == 1) {
            const std::string copy = UnpackedCopy(side, *chosen[0], false);
            if (copy.empty())
                return;
            files.directory = copy.substr(0, copy.find_last_of('\\') + 1);
            files.names.push_back(PathNamePart(copy));
        } else {
            std::string folder;
            if (!MakeUniqueTempDir(folder))
                return;
            if (!UnpackFiles(ActiveArchivePanelView(), folder, false, false, uoOverwrite, main)) {
                RemoveTempTree(folder);
                return;
            }
            files.directory = folder;
            for (const tfileitem* item : chosen)
                files.names.push_back(PathNamePart(ArchiveEntryName(item->Name, kind)));
        }
        files.temporary = true;
    } else if (NotLocal(side)) {
        const std::string copy = DownloadedCopy(main, side, *chosen[0]);
        if (copy.empty())
            return;
        files.directory = copy.substr(0, copy.find_last_of('\\') + 1);
        files.names.push_back(PathNamePart(copy));
        files.temporary = true;
    } else {
        files.directory = WithBackslash(GetPanelPath(side));
        for (const tfileitem* item : chosen)
            files.names.push_back(item->Name);
    }
    files.ignoreStartSettings = ignoreStartSettings;
    ShowInViewer(main, files);
}

// The name an editor is given: a name part without "." gets one, so that the editor adds no
// extension of its own.
std::string WithDotIfBare(std::string name)
{
    if (PathNamePart(name).find('.') == std::string::npos)
        name += '.';
    return name;
}

// A downloaded copy handed to the watch list with its origin ("d:/dir/name"), the host of its
// connection and its name there: the watch offers a changed copy for upload once the program has
// ended, and deletes it. before: the copy as it was before the program started.
void WatchConnectionCopy(PanelSide side, const tfileitem& item, const std::string& copy, const CopyStamp& before,
                         HANDLE process, bool processIsWindow)
{
    std::string source = GetPanelPath(side);
    if (source.empty() || source.back() != '/')
        source += '/';
    source += item.Name;
    WatchTempFile(copy.c_str(), process, source.c_str(), before.time, before.size, before.identity,
                  processIsWindow);
    if (!TempFileWatchList.empty() && TempFileWatchList.back()->CopyName == copy) {
        TempFileWatchList.back()->ConnectionName = GetSlotHostNameStr(PanelSlot(side));
        TempFileWatchList.back()->DisplayName = item.Name;
    }
}

// What the watch of a copy waits for: the started program, or its window.
struct WatchedProgram {
    HANDLE handle = 0;
    bool isWindow = false;
};

// The shell's Quick View window for an entry placed as the viewer's own, once its program started.
// The watch then waits for that window, not for the program that opened it (whose handle is let go);
// while no window was found it keeps waiting for the program, so the copy is not taken away from
// under a viewer that is still starting.
WatchedProgram PlaceQuickView(bool quickView, int startResult, const tfileitem& item, HANDLE process)
{
    if (!quickView || startResult <= 32)
        return {process, false};
    const HWND window = PlaceExternalViewer(ArchiveEntryName(item.Name, 0));
    if (window == 0)
        return {process, false};
    if (process != 0 && process != kStartedNoHandle)
        FsClose(static_cast<FsHandle>(process));
    return {static_cast<HANDLE>(window), true};
}

// The outside viewer (or editor) on one entry: a temporary copy for archive and connection files,
// handed to the watch list with the started program. quickView: the program is the shell's Quick
// View, whose window is placed.
void StartOnEntry(HWND main, PanelSide side, const tfileitem& item, const std::string& command, bool editing,
                  bool quickView = false)
{
    if (IsArchivePanel(side)) {
        const std::string copy = UnpackedCopy(side, item, true);
        if (copy.empty())
            return;
        HANDLE process = 0;
        const std::string named = editing ? WithDotIfBare(copy) : copy;
        const CopyStamp before = StampCopy(copy);
        const int result = StartCommand(main, CommandWithFile(command, named), "", true, process);
        const WatchedProgram watched = PlaceQuickView(quickView, result, item, process);
        WatchArchiveCopy(result, watched.handle, copy, before, GetPanelFullPath(side), std::string(), item.Name,
                         watched.isWindow);
        return;
    }
    if (NotLocal(side)) {
        const std::string copy = DownloadedCopy(main, side, item);
        if (copy.empty())
            return;
        HANDLE process = 0;
        const std::string named = editing ? WithDotIfBare(copy) : copy;
        const CopyStamp before = StampCopy(copy);
        const int result = StartCommand(main, CommandWithFile(command, named), "", true, process);
        const WatchedProgram watched = PlaceQuickView(quickView, result, item, process);
        if (result > 32)
            WatchConnectionCopy(side, item, copy, before, watched.handle, watched.isWindow);
        else
            FsDeleteFile(copy.c_str(), false);
        return;
    }
    const std::string folder = WithBackslash(GetPanelPath(side));
    HANDLE process = 0;
    const std::string name = editing ? WithDotIfBare(item.Name) : item.Name;
    PlaceQuickView(quickView, StartCommand(main, CommandWithFile(command, EntryFullName(folder, name)), folder, false, process),
                   item, process);
}

// Shift+F4: a new file (or an existing one) of a name asked for, in the panel's folder.
void EditNewFile(HWND main, PanelSide side)
{
    if (PanelIsRemote(side)) {
        MessageBeep(MB_ICONSTOP);
        return;
    }
    std::string name;
    const tfilecollection* list = PanelFileList(side);
    const int cursor = GetCursorIndex(side);
    if (list != nullptr && cursor >= 0 && cursor < list->Count() && !IsDirectoryEntry(*list->At(cursor)))
        name = list->At(cursor)->Name;
    if (InputLineDialogPlain(main, kApplicationTitle, LangStr(20), name, MAX_PATH - 1) != IDOK || name.empty())
        return;
    name = WithDotIfBare(name);
    const std::string folder = WithBackslash(GetPanelPath(side));
    const std::string path = name.size() >= 2 && name[1] == ':' ? name : folder + name;
    // Created only when it is not there: a file that cannot be opened for writing is never emptied.
    if (!FsExists(path.c_str())) {
        const FsHandle h = FsCreateNew(path.c_str(), faArchive);
        if (h != FsNoHandle)
            FsClose(h);
    }
    std::string command = EditorProgram;
    const std::size_t at = command.find("%1");
    if (at != std::string::npos) {
        command.resize(at > 0 && command[at - 1] == '"' ? at - 1 : at);
        command += "%1";
    }
    HANDLE process = 0;
    StartCommand(main, CommandWithFile(command, path), folder, false, process);
}

}  // namespace

void ViewFiles(HWND main, bool internalOnly, WORD modifiers)
{
    const WaitCursor wait;
    const PanelSide side = ActivePanel;
    const bool shift = (modifiers & kKeyShift) != 0, alt = (modifiers & kKeyAlt) != 0;
    bool internal = (Viewertype <= 1) != alt;
    if (Viewertype == 2 && shift)
        internal = true;
    bool multiple = internal && (Viewertype == 1 ? !shift : shift);
    const bool ignoreStartSettings = internalOnly || (shift && alt);
    if (ignoreStartSettings) {
        multiple = false;
        internal = true;
    }
    if (NotLocal(side))
        multiple = false;

    std::vector<const tfileitem*> chosen;
    if (!ChosenEntries(main, side, multiple, chosen))
        return;
    if (chosen.empty()) {
        Tell(main, MB_ICONINFORMATION, 51);
        return;
    }
    OutsideViewer viewer;
    if (!internal && chosen.size() == 1) {
        viewer = ChooseOutsideViewer(chosen[0]->Name);
        internal = viewer.command == "none";
    }
    // The first view inside an archive, by either viewer, offers the packer settings.
    if (IsArchivePanel(side))
        FirstTimeZipStep(main);
    if (internal)
        ViewInternally(main, side, chosen, ignoreStartSettings);
    else
        StartOnEntry(main, side, *chosen[0], viewer.command, false, viewer.quickView);
}

void EditFile(HWND main, WORD modifiers)
{
    const PanelSide side = ActivePanel;
    if ((modifiers & kKeyShift) != 0)
        return EditNewFile(main, side);
    const tfilecollection* list = PanelFileList(side);
    const int cursor = GetCursorIndex(side);
    if (list == nullptr || cursor < 0 || cursor >= list->Count() || IsDirectoryEntry(*list->At(cursor))) {
        Tell(main, MB_ICONINFORMATION, 51);
        return;
    }
    const tfileitem& item = *list->At(cursor);
    if (IsArchivePanel(side)) {
        FirstTimeZipStep(main);
        if (!ExpertMode && MessageBox(main, LangStr(171), kApplicationTitle, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    StartOnEntry(main, side, item, EditorProgram, true);
}

namespace {

// What FindWindowByClassTitle looks for, and the window it found.
struct WindowSought {
    const char* className;
    std::string prefix;
    bool anyTitle;
    HWND found = 0;
};

BOOL MatchWindow(HWND window, LPARAM param)
{
    auto& sought = *reinterpret_cast<WindowSought*>(param);
    char text[260] = {};
    if (sought.className != nullptr) {
        GetClassName(window, text, sizeof text);
        if (strcasecmp(text, sought.className) != 0)
            return TRUE;
    }
    if (!sought.anyTitle) {
        GetWindowText(window, text, sizeof text);
        if (strncasecmp(text, sought.prefix.c_str(), sought.prefix.size()) != 0)
            return TRUE;
    }
    sought.found = window;
    return FALSE;
}

}  // namespace

HWND FindWindowByClassTitle(const char* className, const char* titlePrefix)
{
    WindowSought sought{className, titlePrefix != nullptr ? titlePrefix : "", titlePrefix == nullptr};
    std::string& prefix = sought.prefix;
    if (prefix.size() >= 4 && strcasecmp(prefix.c_str() + prefix.size() - 4, ".EXE") == 0)
        prefix.resize(prefix.size() - 4);
    EnumWindows(&MatchWindow, reinterpret_cast<LPARAM>(&sought));
    return sought.found;
}

namespace {

int PlaceDepth = 0;
bool PlaceAbort = false;

// A place of [Lister] that was never stored reads as this.
constexpr std::int32_t kPlaceNotStored = -32768;

// The shell's Quick View window placed as the viewer's own window: maximised, or moved to the
// stored rectangle when all four of its numbers are stored.
void PlaceAsViewer(HWND window)
{
    if (ReadIniLong(kListerSection, "Maximized", 0, SettingsFilePath) == 1) {
        ShowWindow(window, SW_SHOWMAXIMIZED);
        return;
    }
    std::int32_t place[4];
    const char* const keys[4] = {"x", "y", "dx", "dy"};
    for (int i = 0; i < 4; ++i) {
        place[i] = ReadIniLong(kListerSection, keys[i], kPlaceNotStored, SettingsFilePath);
        if (place[i] == kPlaceNotStored)
            return;
    }
    SetWindowPos(window, HWND_TOP, place[0], place[1], place[2], place[3], SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

// The wait for the window ends when it is found, after 30 s of the millisecond clock, or when a
// nested call was refused (the user pressed F3 again twice while waiting).
HWND PlaceExternalViewer(const std::string& fileName)
{
    if (PlaceDepth >= 2) {
        PlaceAbort = true;
        return 0;
    }
    ++PlaceDepth;
    const std::string name = PathNamePart(fileName);
    const DWORD start = GetTickCount();
    HWND found = 0;
    while (found == 0) {
        Application->ProcessMessages();
        if (Application->Terminated() || PlaceAbort)
            break;
        found = FindWindowByClassTitle("Fileviewer", name.c_str());
        const DWORD now = GetTickCount();
        if ((now > start ? now - start : start - now) > 30000)
            break;
    }
    if (found != 0)
        PlaceAsViewer(found);
    --PlaceDepth;
    if (PlaceDepth == 0)
        PlaceAbort = false;
    return found;
}

namespace {

LONG ModifiersOfClick(WORD modifiers) { return modifiers; }

// The keys name no modifiers of their own: those held at the key count.
WORD ModifiersOf(LONG extra) { return static_cast<WORD>(extra) | HeldModifiers(); }

void ViewCommand(TKORVANE&, WORD, LONG extra) { ViewFiles(MainFormPortWindow(), false, ModifiersOf(extra)); }
void EditCommand(TKORVANE&, WORD, LONG extra) { EditFile(MainFormPortWindow(), ModifiersOf(extra)); }
void ViewInternalCommand(TKORVANE&, WORD, LONG) { ViewFiles(MainFormPortWindow(), true, 0); }

}  // namespace

void InstallViewLauncher()
{
    RegisterCommandRows({
        {CmView, CmView, &ViewCommand, &ModifiersOfClick},
        {CmEdit, CmEdit, &EditCommand, &ModifiersOfClick},
        {CmViewInternal, CmViewInternal, &ViewInternalCommand},
    });
}
