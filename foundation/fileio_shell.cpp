// The file-system layer's processes, shell, dialogs, registry, network and 32-bit helpers.
//
// On this platform the 32-bit functions and the 16-bit ones reach the same stand-ins, so the two
// branches of each function meet: a started process always has a handle to wait on.
#include "foundation/fileio_shell.h"

#include <QApplication>
#include <QFileDialog>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <strings.h>

#include "foundation/fileio_internal.h"
#include "foundation/general.h"
#include "foundation/generalmisc.h"
#include "platform/host/hostpath.h"
#include "platform/win32/advapi32.h"
#include "platform/win16/messages.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/process.h"
#include "platform/win16/profile.h"
#include "platform/win16/shell.h"
#include "platform/win16/sysinfo.h"
#include "platform/win16/ticks.h"
#include "platform/win16/user.h"

namespace {

// ---- constants ----

constexpr int kStarted = 33;
constexpr DWORD kPropertiesWaitMs = 30000;
constexpr DWORD kNetCancelled = 0xFFFFFFFF;  // WN_CANCEL: the dialog did nothing

// ---- file-local helpers ----

std::string Text(const char* s)
{
    return s ? std::string(s) : std::string();
}

// A piece of a command line that holds a blank is quoted, so the split gives it back whole.
std::string CommandPiece(const std::string& piece)
{
    if (piece.empty() || piece[0] == '"' || piece.find_first_of(" \t") == std::string::npos)
        return piece;
    return "\"" + piece + "\"";
}

int Finish(const kvwin::SpawnResult& r, bool wantHandle, HANDLE* handleOut)
{
    if (r.error != 0) {
        if (handleOut)
            *handleOut = 0;
        return static_cast<int>(r.error > 32 ? 2 : r.error);
    }
    const HANDLE h = FsTakeProcessHandle(r.process, wantHandle);
    if (handleOut)
        *handleOut = h;
    return kStarted;
}

std::string HostOfWindows(const std::string& windowsPath)
{
    const auto host = kvhost::HostPathOf(windowsPath);
    return host ? *host : std::string();
}

bool RunFileDialog(char* path, const char* mask, const char* title, bool save)
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return false;
    const QString filter = QString::fromUtf8(mask) + " (" + QString::fromUtf8(mask) + ")";
    QString start;
    if (save && path[0] != '\0')
        start = QString::fromStdString(HostOfWindows(path));
    const QString caption = title ? QString::fromUtf8(title) : QString();
    QWidget* owner = kvwin::WidgetOf(GetActiveWindow());
    const QString chosen = save ? QFileDialog::getSaveFileName(owner, caption, start, filter)
                                : QFileDialog::getOpenFileName(owner, caption, start, filter);
    if (chosen.isEmpty()) {
        if (!save)
            path[0] = '\0';
        return false;
    }
    const std::string windows = kvwin::WindowsPathOfHost(chosen.toStdString());
    std::strncpy(path, windows.c_str(), MAX_PATH - 1);
    path[MAX_PATH - 1] = '\0';
    return true;
}

// The desktop folder of the XDG user directories ("$HOME/Desktop" when none is set).
std::string DesktopHost()
{
    const char* home = std::getenv("HOME");
    const std::string h = home ? home : "";
    const char* cfg = std::getenv("XDG_CONFIG_HOME");
    std::ifstream in((cfg && *cfg ? std::string(cfg) : h + "/.config") + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("XDG_DESKTOP_DIR=", 0) != 0)
            continue;
        std::string v = line.substr(16);
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
            v = v.substr(1, v.size() - 2);
        if (v.rfind("$HOME", 0) == 0)
            v = h + v.substr(5);
        return v;
    }
    return h + "/Desktop";
}

}  // namespace

// ---- programs ----

HANDLE FsTakeProcessHandle(HANDLE process, bool wantHandle)
{
    if (wantHandle) {
        const HANDLE dup = kvwin::DuplicateProcessHandle(process);
        kvwin::CloseProcessHandle(process);
        return dup;
    }
    kvwin::CloseProcessHandle(process);
    return kStartedNoHandle;
}

// StartProcess: the file with its parameters as a program; when that is no program, the file's
// association (a document opens in the program the desktop gives it).
int StartProcess(HWND, const char* file, const char* parameters, const char* directory, int,
                 bool wantHandle, HANDLE* handleOut)
{
    const std::string f = Text(file), params = Text(parameters), dir = Text(directory);
    const std::string line = CommandPiece(f) + (params.empty() ? "" : " " + params);
    kvwin::SpawnResult r = kvwin::StartWindowsCommand(line, dir);
    if (r.error == 0)
        return Finish(r, wantHandle, handleOut);
    char bare[MAX_PATH];
    std::strncpy(bare, f.c_str(), MAX_PATH - 1);
    bare[MAX_PATH - 1] = '\0';
    RemoveQuotes(bare);
    char found[MAX_PATH];
    const HINSTANCE assoc = FindExecutable(bare, dir.c_str(), found);
    if (assoc <= 32) {
        if (handleOut)
            *handleOut = 0;
        return static_cast<int>(assoc);
    }
    // The association's own command line (its Exec line), with the document as one argument.
    r = kvwin::ShellStart("open", bare, params, dir);
    return Finish(r, wantHandle, handleOut);
}

int FsShellExecute(HWND window, const char* verb, const char* file, const char* parameters,
                   const char* directory, int show, bool wantHandle, HANDLE* handleOut)
{
    if (verb == nullptr || wantHandle)
        return StartProcess(window, file, parameters, directory, show, wantHandle, handleOut);
    if (handleOut)
        *handleOut = 0;
    const HINSTANCE r = ShellExecute(window, *verb ? verb : "open", file, parameters, directory, show);
    return r > 32 ? kStarted : static_cast<int>(r);
}

int FsShellExecuteAlt(HWND window, const char* verb, const char* file, const char* parameters,
                      const char* directory, int show, bool wantHandle, HANDLE* handleOut, DWORD,
                      DWORD, DWORD)
{
    return FsShellExecute(window, verb, file, parameters, directory, show, wantHandle, handleOut);
}

// FsWinExec: the program is the quoted text (quotes kept) or the text up to the first blank; the
// rest after one separating character are its parameters. The command is not cut.
int FsWinExec(HWND window, const char* commandLine, int show, bool wantHandle, HANDLE* handleOut)
{
    std::string line = Text(commandLine);
    if (line.size() >= 12 && strncasecmp(line.c_str(), "%systemroot%", 12) == 0) {
        const char* root = std::getenv("SystemRoot");
        size_t rest = 12;
        if (rest < line.size() && line[rest] == '\\')
            ++rest;
        line = std::string(root ? root : "") + "\\" + line.substr(rest);
    }
    size_t end;
    if (!line.empty() && line[0] == '"') {
        const size_t close = line.find('"', 1);
        end = close == std::string::npos ? line.size() : close + 1;
    } else {
        end = line.find(' ');
        if (end == std::string::npos)
            end = line.size();
    }
    const std::string program = line.substr(0, end);
    const std::string params = end + 1 < line.size() ? line.substr(end + 1) : std::string();
    return StartProcess(window, program.c_str(), params.c_str(), nullptr, show, wantHandle,
                        handleOut);
}

bool FsProcessRunning(HANDLE process, bool windowFlag)
{
    if (windowFlag)
        return IsWindow(static_cast<HWND>(process)) != FALSE;
    return kvwin::WaitForProcess(process, 0) == WAIT_TIMEOUT;
}

WORD FsProcessExitCode(HANDLE process)
{
    DWORD code = 0;
    return kvwin::GetProcessExitCode(process, &code) ? LOWORD(code) : 0;
}

// ---- dialogs and shell ----

bool FsOpenFileDialog(char* outPath, const char* mask, const char* title, bool)
{
    outPath[0] = '\0';
    return RunFileDialog(outPath, mask, title, false);
}

bool FsSaveFileDialog(char* path, const char* mask, const char* title, bool)
{
    return RunFileDialog(path, mask, title, true);
}

// FsRegQueryValue: one text value of the registration database through the 32-bit functions
// (advapi32), which exist only where the generic thunks do; -1 without them. A key that cannot be
// opened gives its error and the buffer stays as it was.
LONG FsRegQueryValue(DWORD rootKey, const char* subKey, const char* valueName, char* buffer,
                     DWORD& size)
{
    using fsdetail::Bound, fsdetail::Call32, fsdetail::P;
    if (!Bound(FsWin32.RegOpenKeyEx) || !Bound(FsWin32.RegQueryValueEx))
        return -1;
    DWORD key = 0;
    const LONG opened = static_cast<LONG>(
        Call32(FsWin32.RegOpenKeyEx, rootKey, P(subKey), 0, KEY_QUERY_VALUE, P(&key)));
    if (opened != ERROR_SUCCESS)
        return opened;
    DWORD type = REG_SZ;
    const LONG result = static_cast<LONG>(Call32(FsWin32.RegQueryValueEx, key, P(valueName),
                                                 0, P(&type), P(buffer), P(&size)));
    if (Bound(FsWin32.RegCloseKey))
        Call32(FsWin32.RegCloseKey, key);
    return result;
}

DWORD FsNetConnectDialog(HWND, DWORD)
{
    return kNetCancelled;
}

DWORD FsNetDisconnectDialog(HWND, DWORD)
{
    return kNetCancelled;
}

bool FsGetDesktopFolder(HWND, char* outPath)
{
    const std::string windows = kvwin::WindowsPathOfHost(DesktopHost());
    if (windows.size() >= MAX_PATH)
        return false;
    std::strcpy(outPath, windows.c_str());
    return true;
}

std::string ShortcutLinkName(const std::string& linkFile)
{
    std::string link = linkFile.substr(0, MAX_PATH - 1);
    const size_t slash = link.find_last_of('\\');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t lnk = link.find(".LNK", nameStart);
    if (lnk == std::string::npos)
        return link;
    const size_t dot = link.find('.', nameStart);
    bool allCapitals = true;
    for (size_t i = nameStart; i < dot; ++i)
        if (link[i] >= 'a' && link[i] <= 'z')
            allCapitals = false;
    if (!allCapitals)
        link = link.substr(0, lnk) + ".lnk";
    return link;
}

// MakeShortcut: -2 while the shortcut library is not there.
// FIXME: the shortcut library (kdscut32) and its thunks come with the 32-bit helpers.
int MakeShortcut(HWND, const char* target, const char* linkFile)
{
    (void)target;
    (void)linkFile;
    return -2;
}

bool SplitPropertiesPath(const std::string& path, std::string& folder, std::string& name)
{
    const std::string p = path.substr(0, 255);
    const size_t slash = p.find_last_of('\\');
    if (slash == std::string::npos)
        return false;
    folder = p.substr(0, slash);
    name = p.substr(slash + 1);
    if (folder.size() == 2 && folder[1] == ':')
        folder += '\\';  // a name directly in a drive's root
    return true;
}

bool ShowPropertiesSheet(HWND window, const char* path)
{
    SetErrorMode(SEM_NOOPENFILEERRORBOX | SEM_FAILCRITICALERRORS);
    HWND helper = FindWindow(kPropertiesClass, kPropertiesTitle);
    if (helper == 0) {
        char dir[MAX_PATH];
        GetProgramDir(dir, sizeof(dir));
        const std::string program = std::string(dir) + "KDPROP32.EXE";
        if (WinExec(program.c_str(), SW_HIDE) < 32) {
            char self[MAX_PATH];
            GetModuleFileName(0, self, sizeof(self));
            MessageBox(window, "Program KDPROP32.EXE not found!", self, MB_OK);
            return false;
        }
        EnableWindow(window, FALSE);
        const DWORD start = GetTickCount();
        MSG msg;
        while (helper == 0 && GetTickCount() - start < kPropertiesWaitMs) {
            while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
            helper = FindWindow(kPropertiesClass, kPropertiesTitle);
        }
        EnableWindow(window, TRUE);
    }
    std::string folder, name;
    if (helper == 0 || !SplitPropertiesPath(Text(path), folder, name))
        return false;
    std::string data = folder;
    data += '\0';
    data += name;
    data += '\0';
    COPYDATASTRUCT cds;
    cds.dwData = kPropertiesShow;
    cds.cbData = static_cast<DWORD>(folder.size() + name.size() + 3);
    data += '\0';  // cbData counts one byte more than the two texts and their zeros
    cds.lpData = data.data();
    return SendMessage(helper, WM_COPYDATA, window, reinterpret_cast<LPARAM>(&cds)) == 0;
}

void ClosePropertiesHelper(HWND window)
{
    const HWND helper = FindWindow(kPropertiesClass, kPropertiesTitle);
    if (helper == 0)
        return;
    COPYDATASTRUCT cds;
    cds.dwData = kPropertiesQuit;
    SendMessage(helper, WM_COPYDATA, window, reinterpret_cast<LPARAM>(&cds));
}

DWORD FsWin32Version()
{
    return kvwin::Win32Version();
}
