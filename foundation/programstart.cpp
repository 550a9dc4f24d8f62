// The program entry.
#include "foundation/programstart.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unistd.h>

#include "foundation/checksum.h"
#include "foundation/commandentry.h"
#include "foundation/fileio.h"
#include "foundation/general.h"
#include "foundation/langunit.h"
#include "foundation/mainprocs.h"
#include "foundation/msgstrings.h"
#include "foundation/runtime.h"
#include "foundation/settings.h"
#include "foundation/startup.h"
#include "foundation/thunks.h"
#include "platform/host/globalreset.h"
#include "platform/host/hostpath.h"
#include "platform/win16/codepage.h"
#include "platform/win16/ipc.h"
#include "platform/win16/keystate.h"
#include "platform/win16/messages.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/process.h"
#include "platform/win16/profile.h"
#include "platform/win16/shell.h"
#include "platform/win16/sysinfo.h"
#include "platform/win16/ticks.h"
#include "platform/win16/user.h"

BYTE IsShell = 0;
int FirstShowState = SW_SHOWNORMAL;
HWND ApplicationWindow = 0;

namespace {

// ---- constants ----

constexpr WORD kSystemIniText = 1024;  // "system.ini"

// ---- file-local helpers ----

std::string NameAfterLastBackslash(const std::string& path)
{
    const size_t slash = path.rfind('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "load" and "run" of WIN.INI: the names are split by the Windows rules (a quoted name keeps its
// blanks), and each is started as a program only.
void StartProgramList(const char* key)
{
    char list[1024];
    GetProfileString("windows", key, "", list, sizeof(list));
    // The "x " in front stands in for the program name of a command line, and the loop skips it by
    // starting at 1. "a.exe b.exe" gives x, a.exe, b.exe and two starts; an empty list leaves only
    // x and starts nothing.
    const std::vector<std::string> names = kvwin::SplitCommandLine(std::string("x ") + list);
    for (size_t i = 1; i < names.size(); ++i) {
        const kvwin::SpawnResult r = kvwin::StartWindowsCommand(kvwin::JoinCommandLine({names[i]}), "");
        // Nobody waits for these programs, so the handle is given back at once; otherwise one
        // would stay open for each program.
        if (r.error == 0)
            kvwin::CloseProcessHandle(r.process);
    }
}

// The program of a startup.bar command: a quoted name, or the whole command when it names an
// existing file (a name with blanks), else the text up to the first blank.
void SplitBarCommand(const std::string& command, std::string& program, std::string& parameters)
{
    size_t end;
    if (!command.empty() && command[0] == '"') {
        const size_t close = command.find('"', 1);
        // An unclosed quote takes the whole command. With "a b" /x in quotes as written, the
        // closing quote is at 4 and end becomes 5, so the program keeps both quotes and the
        // parameters start at 6 with /x.
        end = close == std::string::npos ? command.size() : close + 1;
    } else {
        end = command.find(' ');
        for (size_t blank = end; blank != std::string::npos; blank = command.find(' ', blank + 1)) {
            const auto host = kvhost::HostPathOf(command.substr(0, blank));
            if (host && access(host->c_str(), F_OK) == 0)
                end = blank;
        }
        // Without a blank the whole command is the program and the parameters stay empty.
        if (end == std::string::npos)
            end = command.size();
    }
    program = command.substr(0, end);
    parameters = end < command.size() ? command.substr(end + 1) : std::string();
}

// Looks at the last dot only: tools.bar and "tools.bar x" match, tools.barn does not, and neither
// does "tools.bar x.txt", whose last dot belongs to the text file.
bool IsOtherButtonBar(const char* cmd)
{
    const char* dot = std::strrchr(cmd, '.');
    return dot != nullptr && strncasecmp(dot, ".bar", 4) == 0 && (dot[4] == '\0' || dot[4] == ' ');
}

void RunStartupBar()
{
    char module[256];
    GetModuleFileName(0, module, sizeof(module));
    std::string bar = module;
    const size_t slash = bar.rfind('\\');
    bar = (slash == std::string::npos ? bar : bar.substr(0, slash + 1)) + "startup.bar";
    // A missing bar file or key gives 0, and nothing is started. The buttons are counted from 1.
    const int count = static_cast<int>(GetPrivateProfileInt("Buttonbar", "Buttoncount", 0, bar.c_str()));
    for (int i = 1; i <= count; ++i) {
        const CommandEntry entry = ReadCommandEntry(bar.c_str(), "Buttonbar", i);
        char path[MAX_PATH];
        std::strncpy(path, entry.path.c_str(), MAX_PATH - 1);
        // strncpy writes no terminator when the path fills the buffer.
        path[MAX_PATH - 1] = '\0';
        ExpandEnvironmentVars(path, MAX_PATH);
        // The folder is changed for the whole process, so an entry without a path starts wherever
        // the entries before it left off.
        if (path[0] != '\0')
            FsChDirPath(path);
        const int show = entry.iconic != 0 ? SW_SHOWMINNOACTIVE : SW_SHOWNORMAL;
        const std::string cmd = entry.cmd;
        // Another bar is not a program to start. Its folder change above has already taken effect
        // for the entries that follow.
        if (IsOtherButtonBar(cmd.c_str()))
            continue;
        const std::string param = entry.param;
        std::string program, parameters;
        SplitBarCommand(cmd, program, parameters);
        if (!param.empty())
            parameters += (parameters.empty() ? "" : " ") + param;
        ShellExecute(0, nullptr, program.c_str(), parameters.c_str(), "", show);
    }
}

void BringForward(HWND window)
{
    // A minimized window must be restored to be seen. Otherwise the last active popup is raised,
    // so that an open dialog does not stay behind its own window.
    if (IsIconic(window))
        ShowWindow(window, SW_RESTORE);
    else
        BringWindowToTop(GetLastActivePopup(window));
}

}  // namespace

// ---- the unit's functions ----

HWND FindOtherCopyWindow(const char* className, const char* title)
{
    return kvwin::ipc::FindRemoteWindow(className, title);
}

// Only the file names count, without regard to case or folder. An empty shell entry is never a
// match.
bool IsWindowsShell()
{
    char shell[MAX_PATH];
    GetPrivateProfileString("boot", "shell", "", shell, MAX_PATH, LangStr(kSystemIniText));
    char module[MAX_PATH];
    GetModuleFileName(0, module, MAX_PATH);
    const std::string a = NameAfterLastBackslash(shell), b = NameAfterLastBackslash(module);
    return !a.empty() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

void RunStartupPrograms()
{
    char windows[MAX_PATH];
    GetWindowsDirectory(windows, MAX_PATH);
    // Done before any start, so that names without a folder are looked up from the Windows
    // directory.
    FsChDirPath(windows);
    StartProgramList("load");
    StartProgramList("run");
    RunStartupBar();
    if (ParamCount() >= 1) {
        // A parameter starting with - or / is an option, not a program. WinExec reports success
        // with a value above 32; only then does the first window come up minimized and without the
        // focus.
        const std::string first = kvwin::CutUtf8(ParamStr(1), 259);
        // One parameter is one name, blanks and all.
        if (!first.empty() && first[0] != '-' && first[0] != '/' &&
            WinExec(kvwin::JoinCommandLine({first}).c_str(), SW_SHOWNORMAL) > 32)
            FirstShowState = SW_SHOWMINNOACTIVE;
    }
}

bool CheckSingleInstance()
{
    if (GetPrivateProfileInt("Configuration", "onlyonce", 0, SettingsFilePath) == 0)
        return false;
    const HWND main = FindOtherCopyWindow(kMainFormClass, nullptr);
    if (main != 0) {
        // The running copy comes forward, and this one ends: a second copy is what onlyonce
        // asks not to have.
        BringForward(main);
        return true;
    }
    // No main form was found, but the other copy's hidden application window was. The message is
    // posted, so this copy ends without waiting for the answer.
    const HWND app = FindOtherCopyWindow(kApplicationClass, kApplicationWindowTitle);
    if (app != 0) {
        PostMessage(app, WM_ACTIVATEINSTANCE, 0, kActivateInstanceCheck);
        return true;
    }
    return false;
}

void WaitStartupDelay(DWORD (*clock)())
{
    if (StartupDelaySeconds == 0)
        return;
    if (clock == nullptr)
        clock = &GetTickCount;
    const DWORD start = clock();
    const LONG limit = static_cast<LONG>(StartupDelaySeconds) * 1000;
    for (;;) {
        kvwin::ProcessMessages();
        // The unsigned difference survives a wrap of the clock: from 0xFFFFFFF0 to 0x10 it is 32.
        const LONG passed = std::abs(static_cast<LONG>(clock() - start));
        if (passed > limit)
            break;
        // Sleeping suits the real clock only; a clock given by the caller is polled without a
        // pause.
        if (clock == &GetTickCount && QCoreApplication::instance() != nullptr) {
            // Sleep in Qt's loop until something happens or a moment has passed.
            QEventLoop loop;
            // Wakes after at most 50 ms, sooner near the end: with a limit of 2000 and 1990 passed
            // it waits 11 ms, to reach the 2001 that ends the loop. The value is at least 1, since
            // passed is not above limit here.
            QTimer::singleShot(std::min<LONG>(50, limit - passed + 1), &loop, &QEventLoop::quit);
            loop.exec();
        }
    }
}

namespace {
const kvhost::GlobalReset kProgramStartResetRegistered(kvhost::ResetStage::Foundation, [] {
    IsShell = 0;
    FirstShowState = SW_SHOWNORMAL;
    ApplicationWindow = 0;
});
}  // namespace
