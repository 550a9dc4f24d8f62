// The command line: running a typed line, and the keys and commands that edit it.
#include "mainwin/cmdline.h"

#include <QComboBox>
#include <QLineEdit>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "foundation/comboboxitems.h"
#include "foundation/cmdlinetext.h"
#include "foundation/commands.h"
#include "mainwin/dirhistory.h"
#include "foundation/fileio.h"
#include "foundation/fileio_shell.h"
#include "foundation/filelist.h"
#include "foundation/general.h"
#include "foundation/guardedtarget.h"
#include "foundation/layoutcfg.h"
#include "foundation/mainform.h"
#include "foundation/mainprocs.h"
#include "foundation/mainmsgs.h"
#include "foundation/openurl.h"
#include "foundation/panelaccess.h"
#include "foundation/programend.h"
#include "foundation/settings.h"
#include "foundation/startup.h"
#include "foundation/treequeue.h"
#include "config/usercmd.h"
#include "mainwin/dispatch.h"
#include "mainwin/mainwin.h"
#include "mainwin/openentry.h"
#include "panels/drivelist.h"
#include "panels/makedir.h"
#include "panels/paneldraw.h"
#include "panels/panelread.h"
#include "panels/treeview.h"
#include "platform/host/hostpath.h"
#include "platform/win16/codepage.h"
#include "platform/win16/kernelsvc.h"
#include "platform/win16/keystate.h"
#include "platform/win16/messages.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/process.h"
#include "platform/win16/shell.h"
#include "platform/win16/sysinfo.h"
#include "platform/win16/user.h"
#include "remote/ftpconnect.h"
#include "remote/remoteops.h"

namespace {

constexpr size_t kCommandRoom = 259;

HWND MainHandle() { return Korvane != nullptr ? Korvane->Handle() : PanelMainWindow(); }

// The wait cursor while a program starts.
struct WaitCursor {
    WaitCursor() { SetCursor(LoadCursor(0, IDC_WAIT)); }
    ~WaitCursor() { SetCursor(LoadCursor(0, IDC_ARROW)); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};


bool StartsNoCase(const std::string& s, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    return s.size() >= n && kvwin::LowerText(s.substr(0, n)) == kvwin::LowerText(prefix);
}

bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

bool HasDrive(const std::string& s, size_t at = 0)
{
    return s.size() >= at + 2 && IsLetter(s[at]) && s[at + 1] == ':';
}

std::string WithoutTrailingBackslash(std::string dir)
{
    if (dir.size() > 3 && dir.back() == '\\')
        dir.pop_back();
    return dir;
}

// The host folder of a Windows directory; empty (the current one) when no drive maps it.
std::string HostDirOf(const std::string& windowsDir)
{
    return kvhost::HostPathOf(WithoutTrailingBackslash(windowsDir)).value_or(std::string());
}

// ---- the combo box and its history ----

// Sets the line's text with the caret at its end.
void SetLineText(TComboBox* box, const std::string& text)
{
    box->SetText(text);
    if (QLineEdit* edit = box->Combo()->lineEdit())
        edit->end(false);
}

// The history entry a text stands for: the entry equal to it (ignoring case), else the first that
// starts with it; -1 for an empty text or none.
int FindHistoryEntry(TComboBox* box, const std::string& text, bool exactFirst)
{
    if (text.empty())
        return -1;
    const std::string lower = kvwin::LowerText(text);
    if (exactFirst)
        for (int i = 0; i < box->ItemCount(); ++i)
            if (kvwin::LowerText(box->Item(i)) == lower)
                return i;
    for (int i = 0; i < box->ItemCount(); ++i)
        if (kvwin::LowerText(box->Item(i)).rfind(lower, 0) == 0)
            return i;
    return -1;
}

void SelectHistoryEntry(TComboBox* box, int index)
{
    if (index < 0 || index >= box->ItemCount())
        return;
    box->SetItemIndex(index);
    SetLineText(box, box->Item(index));
}

// ---- what a line means ----

// The active directory: the panel's directory, in tree view with the directory under the tree
// cursor.
std::string ActiveDirectory(PanelSide side)
{
    char buffer[512] = "";
    std::snprintf(buffer, sizeof buffer, "%s", GetPanelDir(side));
    const size_t len = std::strlen(buffer);
    AppendTreeSelection(side, buffer + len, static_cast<int>(sizeof buffer - len));
    return kvwin::CutUtf8(buffer, kCommandRoom);
}

// A panel's place as a line names it: a connection's URL, else its path with a backslash.
std::string PanelPlace(PanelSide side)
{
    if (PanelIsRemote(side))
        return ConnectionUrlOfPath(GetPanelPath(side));
    std::string path = GetPanelPath(side);
    if (!path.empty() && path.back() != '\\')
        path += '\\';
    return path;
}

// "cd": the panel changes to the argument (the text after "cd "). True when the panel read it.
bool ChangeDirectory(std::string arg, PanelSide active, const std::string& activeDir)
{
    SyncBrowsing = false;
    const size_t colon = arg.find(':');
    if (colon != std::string::npos && colon > 0 && !IsDriveAllowed(arg[colon - 1]))
        return false;
    const size_t first = arg.find_first_not_of(' ');
    if (first != std::string::npos && (HasDrive(arg, first) || arg.compare(first, 2, "\\\\") == 0))
        arg.erase(0, first);
    if (arg.empty())
        return false;  // a bare "cd" names nothing
    // A host folder typed as on Linux ("/usr/share") goes to the drive path that maps it
    // (Z:\usr\share with Z: = "/"); a "/" path that names no host folder keeps the DOS meaning,
    // a folder from the root of the current drive.
    if (arg[0] == '/')
        if (const std::optional<std::string> windows = kvhost::WindowsPathOf(arg);
            windows && FsPathKind(windows->c_str()) == 2)
            arg = *windows;
    const tfilecollection* list = PanelFileList(active);
    const int archiveLength = list != nullptr ? list->ArchivePathLen : 0;
    const bool inArchive = archiveLength > 0;
    const bool uncServer = IsUncServerPath(arg.c_str());
    ReplaceChar(arg.data(), '/', '\\');
    LastFileError = 0;
    if (!inArchive && !uncServer) {
        FsChDirPath(arg.c_str());
        if (LastFileError != 0)
            return false;
    }
    TPanelState& p = PanelState[active];
    if (p.ViewMode == vmTree)
        return false;  // only the current directory changes
    if (!inArchive)
        FsChDirPathRemember(activeDir.c_str());
    const bool up = arg.rfind("..", 0) == 0;
    std::string left;
    if (up) {
        left = GetPanelFullPath(active);
        if (left.empty()) {
            GoToDirHistory(MainHandle(), active, GetDirHistoryPos(active));
            return false;
        }
    }
    if (p.ResultListMark != 0) {
        p.ViewMode = p.RestoreViewMode;
        if (p.ViewMode == vmBrief) {
            SetPanelListStyle(active, true);
            LayoutPanelHeader(active);
        }
        p.ResultListMark = 0;
    }
    const bool result = ReadPanelDir(arg.c_str(), p.FilterText.c_str(), active, false, false, false);
    const PanelSide other = OtherSide(active);
    if (PanelState[other].ViewMode == vmTree)
        ShowPathInTreeView(GetPanelDir(active), other);
    if (up)
        FocusNameInPanel(active, left.c_str(), inArchive, archiveLength);
    return result;
}

// "d:": the panel changes to the drive's current directory, when the drive is allowed.
void ChangeDrive(char letter, PanelSide active)
{
    if (!IsDriveAllowed(letter))
        return;
    char remembered[MAX_PATH] = "";
    FsGetDir(remembered, 0, MAX_PATH - 1);
    const char drive[3] = {letter, ':', '\0'};
    LastFileError = 0;
    FsChDirRemember(drive);
    if (LastFileError != 0) {
        FsChDirPath(remembered);
        return;
    }
    TPanelState& p = PanelState[active];
    if (p.ViewMode == vmTree)
        p.ListingCheckValue = 0;
    ReadPanelDir(drive, p.FilterText.c_str(), active, false, false, false);
}

// "rd": removes a directory; the panels are read again, a failure beeps.
void RemoveDirectory(const std::string& arg, const std::string& activeDir)
{
    FsChDirPath(activeDir.c_str());
    // "rd ." or "rd .." (or the panel's folder by its path, or a drive's root) would take the
    // folder shown away: refused with the folder named.
    std::string shown;
    if (!arg.empty() && (IsGuardedPath(arg, shown) || IsFolderOrAbove(arg, activeDir))) {
        if (shown.empty())
            shown = ShownPathOf(std::string(), arg);
        ShowGuardedFolder(MainHandle(), shown);
        return;
    }
    LastFileError = 0;
    FsRmDir(arg.c_str());
    if (LastFileError != 0) {
        MessageBeep(0);
        return;
    }
    const bool absolute = HasDrive(arg) || (!arg.empty() && arg[0] == '\\');
    TreeDirRemoved((absolute ? arg : activeDir + (activeDir.empty() || activeDir.back() == '\\' ? "" : "\\") + arg).c_str());
    PostMessage(MainHandle(), WM_REREADPANELS, 3, 0);
}

// The words of two letters: "md", "rd", "cd" and a drive. handled false: the line runs as any
// other.
bool RunTwoLetterWord(const std::string& text, const std::string& word, PanelSide active,
                      const std::string& activeDir, bool& handled)
{
    handled = true;
    std::string arg = UnquoteCmdLineText(text.size() > 3 ? text.substr(3) : std::string());
    while (!arg.empty() && arg.back() == ' ')
        arg.pop_back();
    if (word == "md" && text.size() > 2) {
        MakeDirectory(arg, MainHandle(), PanelState[LeftPanel].ListingCheckValue,
                      PanelState[RightPanel].ListingCheckValue);
        return false;
    }
    if (word == "rd") {
        RemoveDirectory(arg, activeDir);
        return false;
    }
    if (word == "cd")
        return ChangeDirectory(arg, active, activeDir);
    if (IsLetter(word[0]) && word[1] == ':') {
        ChangeDrive(static_cast<char>(std::toupper(static_cast<unsigned char>(word[0]))), active);
        return false;
    }
    handled = false;
    return false;
}

// "del" with a relative name: the name becomes the panel's path and the name, quoted as the line
// needs it (the name is program text then, never shell code). With long names an unquoted name
// runs over blanks up to a switch.
std::string AbsoluteDeleteLine(const std::string& text, PanelSide active)
{
    size_t i = 3;
    for (;;) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        if (i < text.size() && (text[i] == '/' || text[i] == '-')) {
            while (i < text.size() && text[i] != ' ')
                ++i;
            continue;
        }
        break;
    }
    if (i >= text.size())
        return text;
    const bool quoted = text[i] == '"';
    const size_t nameStart = quoted ? i + 1 : i;
    if ((nameStart + 1 < text.size() && text[nameStart + 1] == ':') || text[nameStart] == '\\')
        return text;
    size_t end;
    std::string name;
    if (quoted) {
        const size_t close = text.find('"', nameStart);
        end = close == std::string::npos ? text.size() : close + 1;
        name = text.substr(nameStart, (close == std::string::npos ? text.size() : close) - nameStart);
    } else {
        end = text.find(' ', nameStart);
        const bool longNames = IsWinNT || IsWin95OrLater;
        if (longNames && end != std::string::npos && end + 1 < text.size() && text[end + 1] != '/') {
            const size_t sw = text.find(" /", nameStart);
            end = sw == std::string::npos ? text.size() : sw;
        }
        if (end == std::string::npos)
            end = text.size();
        name = text.substr(nameStart, end - nameStart);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
    }
    std::string path = GetPanelPath(active);
    if (!path.empty() && path.back() != '\\')
        path += '\\';
    const std::string full = kvwin::CutUtf8(path + name, 255);
    return text.substr(0, i) + QuoteCmdLineName(full) + text.substr(end);
}

bool IsInterpreterWord(const std::string& word)
{
    static const char* const kWords[] = {"dir", "ren", "del", "copy", "type", "date", "time"};
    for (const char* w : kWords)
        if (word == w)
            return true;
    return false;
}

// The host argv that runs a line in the user's shell inside the desktop's terminal; stayOpen keeps
// the terminal open with an interactive shell after the line has run, else it stays open when the
// line failed or wrote something. The line is one argument of the shell's -c, never part of the
// terminal's or a wrapper's own script.
std::vector<std::string> ShellCommandOfLine(const std::string& shellLine, bool stayOpen)
{
    const char* env = std::getenv("SHELL");
    const std::string shell = env != nullptr && *env != '\0' ? env : "/bin/sh";
    if (!stayOpen)
        return kvwin::InTerminal({shell, "-c", shellLine});
    // The wrapper's script is fixed; the shell and the line are its arguments.
    return {kvwin::DesktopTerminal(), "-e", "sh", "-c", "\"$0\" -c \"$1\"; exec \"$0\"", shell, shellLine};
}

// Starts a host argv in the active directory: a start the shell accepted is watched, so that the
// panels are read again when the program ends.
int SpawnWatched(const std::vector<std::string>& argv, const std::string& activeDir)
{
    const kvwin::SpawnResult r = kvwin::SpawnHostProgram(argv, HostDirOf(activeDir));
    if (r.error != 0)
        return static_cast<int>(r.error);
    RereadWhenProgramEnds(r.process);
    return static_cast<int>(kvwin::AdoptAsTask(r.process));
}

// The interpreter's line: the user's shell in the desktop's terminal, in the active directory.
bool RunInShell(HWND main, const std::string& text, const std::string& activeDir, bool stayOpen)
{
    const int result = SpawnWatched(ShellCommandOfLine(ShellTextOfCmdLine(text), stayOpen), activeDir);
    ReportExecError(main, result);
    return result >= 32;
}

// One program and its parameters, split by the Windows rules, started without a shell in the
// active directory; a bare name not in that directory is looked up in PATH.
bool StartProgram(HWND main, const std::string& text, const std::string& activeDir)
{
    std::string program = text, parameters;
    if (!text.empty() && text[0] == '"') {
        const size_t close = text.find('"', 1);
        if (close != std::string::npos) {
            program = text.substr(1, close - 1);
            parameters = close + 2 <= text.size() ? text.substr(close + 2) : std::string();
        }
    } else if (const size_t blank = text.find(' '); blank != std::string::npos) {
        program = text.substr(0, blank);
        parameters = text.substr(blank + 1);
    }
    if (!parameters.empty() && parameters.back() == ' ')
        parameters.pop_back();
    const std::string dir = WithoutTrailingBackslash(activeDir);
    const WaitCursor wait;
    if (StartsNoCase(program, "http://") || StartsNoCase(program, "www.")) {
        const std::string url = StartsNoCase(program, "www.") ? "http://" + program : program;
        return OpenUrl(main, url.c_str(), SW_SHOWNORMAL);
    }
    const size_t dot = program.find_last_of('.');
    const size_t sep = program.find_last_of("\\/:");
    const bool noDot = dot == std::string::npos || (sep != std::string::npos && dot < sep);
    const std::string verb = noDot ? std::string("open") : GetDefaultVerbForExt(program.c_str() + dot + 1);
    int result;
    const std::string inDir = (dir.empty() || dir.back() == '\\' ? dir : dir + "\\") + program;
    // A text program gets a terminal window of its own, where the user reads what it writes.
    const std::vector<std::string> textProgram =
        kvwin::TerminalAvailable() ? kvwin::TextProgramCommand(program, parameters, dir) : std::vector<std::string>{};
    if (!textProgram.empty()) {
        result = SpawnWatched(kvwin::InTerminal(textProgram), dir);
    } else if (sep == std::string::npos && FsPathKind(inDir.c_str()) == 0) {
        const kvwin::SpawnResult r = kvwin::StartWindowsCommand(
            kvwin::JoinCommandLine({program}) + (parameters.empty() ? "" : " " + parameters), dir);
        if (r.error == 0)
            RereadWhenProgramEnds(r.process);
        result = r.error != 0 ? static_cast<int>(r.error) : static_cast<int>(kvwin::AdoptAsTask(r.process));
    } else {
        result = FsShellExecuteAlt(main, verb.c_str(), program.c_str(), parameters.empty() ? nullptr : parameters.c_str(),
                                   dir.c_str(), SW_SHOWNORMAL, false, nullptr, 0, 0, 0);
        // The 16-bit start answers the task's instance; the 32-bit one keeps no process.
        if (result > 32 && result < 0x10000)
            RereadWhenProgramEnds(static_cast<HANDLE>(result));
    }
    ReportExecError(main, result);
    return result >= 32 || result < 0;
}

// Commands 2005, 2006 and 2019.
void CmdLineCommand(TKORVANE& form, WORD command, LONG)
{
    if (command == 2019)
        SetLineText(form.CmdLine, kvwin::CutUtf8(form.CmdLine->Text() + AppendPathToCmdLine(ActivePanel), kCommandRoom));
    else
        CmdLineHistoryCommand(command == 2005);
    form.CmdLineChange();
}

}  // namespace

bool ExecuteCommandLine(const char* textArg)
{
    TKORVANE* form = Korvane;
    const HWND main = MainHandle();
    const PanelSide active = ActivePanel, other = OtherSide(active);
    const std::string activeDir = ActiveDirectory(active);
    std::string text;
    bool localTarget = false;
    if (textArg != nullptr) {
        text = kvwin::CutUtf8(textArg, kCommandRoom);
    } else {
        if (form == nullptr)
            return false;
        FocusPanelList(active);
        text = kvwin::CutUtf8(form->CmdLine->Text(), kCommandRoom);
        ComboBoxItems history(form->CmdLine);
        AddToHistory(history, true);
    }
    text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
    // "cd" to a local drive or a network path leaves a connection's panel, typed or handed in;
    // "cd" with a connection drive names the connection's own folder.
    if (StartsNoCase(text, "cd ")) {
        std::string rest = text.substr(3);
        rest.erase(0, std::min(rest.find_first_not_of(' '), rest.size()));
        if (rest.size() >= 2 && std::isdigit(static_cast<unsigned char>(rest[0])) != 0 && rest[1] == ':')
            text = "cd " + rest.substr(2);
        else
            localTarget = HasDrive(rest) || rest.rfind("\\\\", 0) == 0;
    }
    if (PanelIsRemote(active) && !localTarget) {
        RunFtpCommandLine(main, text, active);
        return false;
    }
    if (PanelIsRemote(other) && StartsNoCase(text, "PUT ")) {
        RunFtpCommandLine(main, text, other);
        return false;
    }
    SetErrorMode(0x8001);
    FsChDirPath(WithoutTrailingBackslash(GetPanelDir(other)).c_str());
    const bool bareDrive = text.size() == 2 && HasDrive(text);
    if (!bareDrive && activeDir.rfind("\\\\\\", 0) != 0 && !PanelIsRemote(active) &&
        !IsUncServerPath(activeDir.c_str()))
        FsChDirPath(activeDir.c_str());
    {
        char buffer[1024] = "";
        std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
        ExpandEnvironmentVars(buffer, static_cast<int>(kCommandRoom));
        text = buffer;
    }
    std::string lower = kvwin::LowerText(text);
    if (lower == "\\\\" || lower == "\\\\\\")
        return false;
    if ((lower.rfind("cd", 0) == 0 || lower.rfind("md", 0) == 0) && lower.size() > 2 &&
        (lower[2] == '\\' || lower[2] == '.')) {
        text.insert(2, " ");
        lower.insert(2, " ");
    }
    const std::string word = lower.substr(0, std::min(lower.find(' '), lower.size()));
    if (word.size() == 2) {
        bool handled = false;
        const bool result = RunTwoLetterWord(text, word, active, activeDir, handled);
        if (handled)
            return result;
    }
    const bool interpreter = IsInterpreterWord(word) || text.find_first_of("<>|") != std::string::npos;
    if (word == "del")
        text = AbsoluteDeleteLine(text, active);
    if (!LongNameMode && text.size() > 120)
        text.resize(120);
    const bool shift = kvwin::KeyHeld(VK_SHIFT);
    if (interpreter || shift)
        return RunInShell(main, text, activeDir, shift);
    return StartProgram(main, text, activeDir);
}

void AppendNameToCmdLine()
{
    if ((RestrictInterface & 2) != 0 || Korvane == nullptr)
        return;
    TComboBox* box = Korvane->CmdLine;
    const std::string text = kvwin::CutUtf8(box->Text(), kCommandRoom - 1);
    if (!text.empty() && std::strchr(" \\|<>:.,-/!=\"'@", text.back()) == nullptr) {
        SelectHistoryEntry(box, FindHistoryEntry(box, text, false));
        return;
    }
    const PanelSide side = ActivePanel;
    const tfilecollection* list = PanelFileList(side);
    const int cursor = GetCursorIndex(side);
    if (list == nullptr || cursor < 0 || cursor >= list->Count())
        return;
    std::string addition = kvwin::KeyHeld(VK_SHIFT) ? kvwin::CutUtf8(PanelPlace(side), kCommandRoom) : std::string();
    char name[MAX_PATH] = "";
    list->At(cursor)->GetNameN(name, MAX_PATH - 1);
    addition = QuoteCmdLineName(addition + name) + " ";
    std::string line = kvwin::CutUtf8(text + addition, kCommandRoom);
    if (!LongNameMode)
        line = kvwin::CutUtf8(line, 119);
    SetLineText(box, line);
}

std::string AppendPathToCmdLine(PanelSide side)
{
    char buffer[1024] = "";
    std::snprintf(buffer, 512, "%s", PanelPlace(side).c_str());
    const size_t len = std::strlen(buffer);
    AppendTreeSelection(side, buffer + len, static_cast<int>(512 - len));
    return QuoteCmdLineName(kvwin::CutUtf8(buffer, 255));
}

void CmdLineHistoryKey(WORD& key, bool focused)
{
    if ((RestrictInterface & 2) != 0 || Korvane == nullptr)
        return;
    TComboBox* box = Korvane->CmdLine;
    if (!focused) {
        key = 0;
        box->Show();
        box->SetFocus();
        SelectHistoryEntry(box, 0);
        Korvane->CmdLineChange();
        return;
    }
    const bool dropped = box->DroppedDown();
    if (key == VK_DOWN && !dropped) {
        box->SetDroppedDown(true);
        SelectHistoryEntry(box, 0);
    } else if (key == VK_UP && box->ItemIndex() == 0) {
        box->SetDroppedDown(false);
    }
    if (!dropped)
        key = 0;
}

void CmdLineHistoryCommand(bool newer)
{
    if (Korvane == nullptr)
        return;
    TComboBox* box = Korvane->CmdLine;
    int index = FindHistoryEntry(box, kvwin::CutUtf8(box->Text(), 511), true);
    if (index >= 0)
        index += newer ? -1 : 1;
    else
        index = newer ? -1 : 0;
    if (index >= 0)
        SelectHistoryEntry(box, index);
    box->SetFocus();
}

void InstallCommandLine()
{
    RegisterCommandRows({{CmNextCommandLine, CmPreviousCommandLine, &CmdLineCommand},
                         {CmAppendPathToCommandLine, CmAppendPathToCommandLine, &CmdLineCommand}});
}

void SetCommandLineText(const std::string& text)
{
    if (Korvane == nullptr)
        return;
    SetLineText(Korvane->CmdLine, kvwin::CutUtf8(text, kCommandRoom));
    Korvane->CmdLineChange();
}
