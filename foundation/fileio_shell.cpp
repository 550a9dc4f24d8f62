// The file-system layer's processes, shell, dialogs, registry, network and 32-bit helpers.
//
// Each function has two branches: the 32-bit functions reached through the generic thunks (ids
// in FsWin32, or declared here on first use), and the 16-bit functions of Windows 3.1. Results
// follow the 16-bit rule either way: above 32 started, 32 or below an error.
#include "foundation/fileio_shell.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <strings.h>

#include "foundation/fileio_internal.h"
#include "foundation/general.h"
#include "foundation/generalmisc.h"
#include "foundation/thunks.h"
#include "platform/win16/commdlg.h"
#include "platform/win16/kernelsvc.h"
#include "platform/win16/messages.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/process.h"
#include "platform/win16/shell.h"
#include "platform/win16/sysinfo.h"
#include "platform/win16/ticks.h"
#include "platform/win16/user.h"
#include "platform/win32/advapi32.h"
#include "platform/win32/winprocess.h"
#include "platform/win16/codepage.h"

using fsdetail::Bound;
using fsdetail::Call32;
using fsdetail::P;

namespace {

// ---- constants ----

constexpr int kStarted = 33;
constexpr size_t kCommandLineSize = 512;
constexpr DWORD kPropertiesWaitMs = 30000;
constexpr DWORD kNetNotBound = 12345;
// SYNCHRONIZE, PROCESS_QUERY_INFORMATION and the standard rights: enough to wait and read the
// exit code.
constexpr DWORD kWaitableProcessAccess = 0x1F0400;

// ---- functions declared on first use ----

struct FirstUseIds {
    bool shellDeclared = false, shortcutDeclared = false;
    LONG SHGetSpecialFolderLocation = -1, SHGetPathFromIDList = -1;
    LONG InitOle2 = -1, DoneOle2 = -1, CreateShortcut = -1;
};
FirstUseIds g_firstUse;

void DeclareShellFolderFunctions()
{
    if (g_firstUse.shellDeclared)
        return;
    g_firstUse.shellDeclared = true;
    g_firstUse.SHGetSpecialFolderLocation = DeclareWin32Function("SHGetSpecialFolderLocation", "shell32", "wip");
    g_firstUse.SHGetPathFromIDList = DeclareWin32Function("SHGetPathFromIDList", "shell32", "ip");
}

void DeclareShortcutFunctions()
{
    if (!g_firstUse.shortcutDeclared) {
        g_firstUse.shortcutDeclared = true;
        g_firstUse.InitOle2 = DeclareWin32Function("InitOle2@0", "kdscut32", "");
        g_firstUse.DoneOle2 = DeclareWin32Function("DoneOle2@0", "kdscut32", "");
        g_firstUse.CreateShortcut = DeclareWin32Function("CreateShortcut@12", "kdscut32", "ppp");
    }
    DeclareShellFolderFunctions();
}

// ---- file-local helpers ----

std::string Text(const char* s)
{
    return s ? std::string(s) : std::string();
}

void SetHandleOut(HANDLE* handleOut, HANDLE value)
{
    if (handleOut)
        *handleOut = value;
}

// A program name that holds a blank goes into a command line in double quotes, so that it stays
// one argument.
std::string CommandLinePiece(const std::string& name)
{
    if (name.empty() || name[0] == '"' || name.find_first_of(" \t") == std::string::npos)
        return name;
    std::string quoted(name.size() + 2, '\0');
    std::memcpy(quoted.data(), name.c_str(), name.size() + 1);
    QuoteText(quoted.data(), static_cast<int>(quoted.size()));
    return quoted;
}


// The last 32-bit error as StartProcess reports it: a 16-bit shell error, 2 for anything above 32.
int StartError()
{
    const WORD e = fsdetail::LastError32();
    return e > 32 ? 2 : e;
}

// CreateProcess of a command line (at most 511 characters) with the start-up record's show
// command; on success the thread handle is closed and the process handle handed on.
bool CreateProcess32(const std::string& commandLine, const char* directory, int show,
                     bool wantHandle, HANDLE* handleOut)
{
    STARTUPINFOA si{};
    si.cb = kStartupInfoSize32;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = static_cast<WORD>(show);
    char line[kCommandLineSize];
    fsdetail::CopyTo(line, commandLine, sizeof line);
    PROCESS_INFORMATION pi{};
    const std::uintptr_t dir = directory && *directory ? P(directory) : 0;
    if (Call32(FsWin32.CreateProcess, 0, P(line), 0, 0, 0, CREATE_DEFAULT_ERROR_MODE | NORMAL_PRIORITY_CLASS,
               0, dir, P(&si), P(&pi)) == 0)
        return false;
    SetHandleOut(handleOut, FsTakeProcessHandle(pi.hProcess, wantHandle));
    Call32(FsWin32.CloseHandle, pi.hThread);
    return true;
}

// The name part of a path has an extension (a dot after its last "\").
bool NameHasExtension(const std::string& path)
{
    const size_t slash = path.find_last_of("\\:");
    return path.find('.', slash == std::string::npos ? 0 : slash + 1) != std::string::npos;
}

// The filter list of the file dialogs: one entry whose description and pattern are both the
// mask ("*.bar\0*.bar\0\0").
std::string FilterList(const char* mask)
{
    const std::string m = Text(mask);
    return m + '\0' + m + '\0' + '\0';
}

template <typename Record>
void FillDialogRecord(Record& o, HWND owner, const std::string& filter, char* file,
                      const char* initialDir, const char* title, DWORD flags, bool flat)
{
    // 32-bit code sees pointers inside a record only as flat addresses.
    auto flatten = [flat](const void* p, size_t size) -> std::uintptr_t {
        return p == nullptr ? 0 : flat ? GetVdmPointer32(p, static_cast<WORD>(size)) : reinterpret_cast<std::uintptr_t>(p);
    };
    o.hwndOwner = owner;
    o.lpstrFilter = reinterpret_cast<LPCSTR>(flatten(filter.data(), filter.size()));
    o.nFilterIndex = 1;
    o.lpstrFile = reinterpret_cast<LPSTR>(flatten(file, MAX_PATH));
    o.nMaxFile = MAX_PATH;
    o.lpstrInitialDir = reinterpret_cast<LPCSTR>(flatten(initialDir, initialDir ? std::strlen(initialDir) + 1 : 0));
    o.lpstrTitle = reinterpret_cast<LPCSTR>(flatten(title, title ? std::strlen(title) + 1 : 0));
    o.Flags = flags;
}

// The open or save dialog of the 32-bit comdlg32 when asked for and bound, else of COMMDLG.
bool RunFileDialog(char* file, const char* mask, const char* title, const char* initialDir,
                   DWORD flags, bool save, bool prefer32)
{
    const std::string filter = FilterList(mask);
    const LONG id = save ? FsWin32.GetSaveFileName : FsWin32.GetOpenFileName;
    if (prefer32 && Bound(id)) {
        OPENFILENAMEA o{};
        o.lStructSize = kOpenFileNameSize32;
        FillDialogRecord(o, GetActiveWindow(), filter, file, initialDir, title, flags, true);
        return Call32(id, P(&o)) != 0;
    }
    OPENFILENAME o{};
    o.lStructSize = kOpenFileNameSize16;
    o.hInstance = 0;  // the program's own instance
    FillDialogRecord(o, GetActiveWindow(), filter, file, initialDir, title, flags, false);
    return (save ? GetSaveFileName(&o) : GetOpenFileName(&o)) != FALSE;
}

}  // namespace

// Forgets the functions declared on first use; the binding of the layer's functions starts a
// new declaration table.
void FsForgetFirstUseDeclarations()
{
    g_firstUse = FirstUseIds{};
}

// ---- programs ----

HANDLE FsTakeProcessHandle(HANDLE process, bool wantHandle)
{
    if (!wantHandle) {
        Call32(FsWin32.CloseHandle, process);
        return kStartedNoHandle;
    }
    const DWORD self = Call32(FsWin32.GetCurrentProcess);
    HANDLE copy = 0;
    if (Call32(FsWin32.DuplicateHandle, self, process, self, P(&copy), kWaitableProcessAccess, 0,
               DUPLICATE_CLOSE_SOURCE) == 0)
        return 0;
    return copy;
}

// StartProcess: the file with its parameters as a program; when that is no program, the program
// that FindExecutable names for it, with the file as its argument.
int StartProcess(HWND, const char* file, const char* parameters, const char* directory, int show,
                 bool wantHandle, HANDLE* handleOut)
{
    SetHandleOut(handleOut, 0);
    if (!Bound(FsWin32.CreateProcess))
        return SE_ERR_FNF;
    const std::string f = Text(file), params = Text(parameters);
    const std::string tail = params.empty() ? std::string() : " " + params;
    if (CreateProcess32(f + tail, directory, show, wantHandle, handleOut))
        return kStarted;
    char bare[MAX_PATH];
    fsdetail::CopyTo(bare, f, sizeof bare);
    RemoveQuotes(bare);
    char found[MAX_PATH] = "";
    const HINSTANCE program = FindExecutable(bare, directory ? directory : "", found);
    if (program <= 32)
        return static_cast<int>(program);
    std::string line = CommandLinePiece(found);
    if (NameHasExtension(bare))
        line += " " + CommandLineArgument(bare);
    if (CreateProcess32(line + tail, directory, show, wantHandle, handleOut))
        return kStarted;
    return StartError();
}

int FsShellExecute(HWND window, const char* verb, const char* file, const char* parameters,
                   const char* directory, int show, bool wantHandle, HANDLE* handleOut)
{
    if (LongNameMode) {
        if (verb == nullptr || wantHandle)
            return StartProcess(window, file, parameters, directory, show, wantHandle, handleOut);
        SetHandleOut(handleOut, 0);
        const DWORD r = Call32(FsWin32.ShellExecute, window, P(*verb ? verb : "open"), P(file),
                               P(parameters), P(directory), show);
        return static_cast<std::int16_t>(HIWORD(r)) < 0 ? kStarted : static_cast<int>(r);
    }
    const HINSTANCE r = ShellExecute(window, verb && !*verb ? "open" : verb, file, parameters, directory, show);
    SetHandleOut(handleOut, r > 32 ? r : 0);
    return static_cast<int>(r);
}

int FsShellExecuteAlt(HWND window, const char* verb, const char* file, const char* parameters,
                      const char* directory, int show, bool wantHandle, HANDLE* handleOut, DWORD,
                      DWORD, DWORD)
{
    return FsShellExecute(window, verb, file, parameters, directory, show, wantHandle, handleOut);
}

// FsWinExec: the program is the quoted text (quotes kept) or the text up to the first blank; the
// rest after one separating character are its parameters.
int FsWinExec(HWND window, const char* commandLine, int show, bool wantHandle, HANDLE* handleOut)
{
    if (!FsWin32Available()) {
        const HINSTANCE r = WinExec(commandLine, static_cast<UINT>(show));
        SetHandleOut(handleOut, r > 32 ? r : 0);
        return static_cast<int>(r);
    }
    std::string line = Text(commandLine);
    if (line.size() >= 12 && strncasecmp(line.c_str(), "%systemroot%", 12) == 0) {
        char expanded[kCommandLineSize];
        fsdetail::CopyTo(expanded, line, sizeof expanded);
        FsExpandSystemRoot(expanded, sizeof expanded);
        line = expanded;
    }
    size_t end;
    if (!line.empty() && line[0] == '"') {
        const size_t close = line.find('"', 1);
        end = close == std::string::npos ? line.size() : close + 1;
    } else {
        end = std::min(line.find(' '), line.size());
    }
    const std::string program = line.substr(0, end);
    const std::string params = end + 1 < line.size() ? line.substr(end + 1) : std::string();
    return StartProcess(window, program.c_str(), params.c_str(), nullptr, show, wantHandle, handleOut);
}

bool FsProcessRunning(HANDLE process, bool windowFlag)
{
    if (!FsWin32Available())
        return GetExePtr(process) != 0;
    if (windowFlag)
        return IsWindow(static_cast<HWND>(process)) != FALSE;
    return Call32(FsWin32.WaitForSingleObject, process, 0) == WAIT_TIMEOUT;
}

WORD FsProcessExitCode(HANDLE process)
{
    DWORD code = 0;
    if (!Bound(FsWin32.GetExitCodeProcess) || Call32(FsWin32.GetExitCodeProcess, process, P(&code)) == 0)
        return 0;
    return LOWORD(code);
}

// ---- dialogs and shell ----

bool FsOpenFileDialog(char* outPath, const char* mask, const char* title, bool prefer32)
{
    char file[MAX_PATH] = "";
    const bool chosen = RunFileDialog(file, mask, title, nullptr, 0, false, prefer32);
    std::strcpy(outPath, file);
    return chosen;
}

// FsSaveFileDialog: the path's name part is the start name and its folder the initial folder;
// the path changes only when the user confirmed.
bool FsSaveFileDialog(char* path, const char* mask, const char* title, bool prefer32)
{
    const std::string p = Text(path);
    const size_t slash = p.find_last_of('\\');
    const std::string dir = slash == std::string::npos ? std::string() : p.substr(0, slash);
    char file[MAX_PATH];
    fsdetail::CopyTo(file, slash == std::string::npos ? p : p.substr(slash + 1), sizeof file);
    if (!RunFileDialog(file, mask, title, dir.empty() ? nullptr : dir.c_str(),
                       OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, true, prefer32))
        return false;
    std::strcpy(path, file);
    return true;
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

DWORD FsNetConnectDialog(HWND window, DWORD resourceType)
{
    if (!Bound(FsWin32.WNetConnectionDialog))
        return kNetNotBound;
    return Call32(FsWin32.WNetConnectionDialog, window, resourceType);
}

DWORD FsNetDisconnectDialog(HWND window, DWORD resourceType)
{
    if (!Bound(FsWin32.WNetDisconnectDialog))
        return kNetNotBound;
    return Call32(FsWin32.WNetDisconnectDialog, window, resourceType);
}

bool FsGetDesktopFolder(HWND window, char* outPath)
{
    const BYTE remembered = Win32Unavailable;
    DeclareShellFolderFunctions();
    if (remembered != 0 || !Bound(g_firstUse.SHGetSpecialFolderLocation) ||
        !Bound(g_firstUse.SHGetPathFromIDList)) {
        Win32Unavailable = remembered;
        return false;
    }
    std::uintptr_t itemList = 0;
    const DWORD r = Call32(g_firstUse.SHGetSpecialFolderLocation, window, 0, P(&itemList));
    if (static_cast<LONG>(r) < 0)
        return false;
    return Call32(g_firstUse.SHGetPathFromIDList, itemList, P(outPath)) != 0;
}

std::string ShortcutLinkName(const std::string& linkFile)
{
    std::string link = kvwin::CutUtf8(linkFile, MAX_PATH - 1);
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

// MakeShortcut: through the shortcut library, with OLE opened and closed around the one link.
int MakeShortcut(HWND, const char* target, const char* linkFile)
{
    const BYTE remembered = Win32Unavailable;
    DeclareShortcutFunctions();
    if (remembered != 0 || !Bound(g_firstUse.InitOle2) || !Bound(g_firstUse.DoneOle2) ||
        !Bound(g_firstUse.CreateShortcut) || !Bound(g_firstUse.SHGetSpecialFolderLocation) ||
        !Bound(g_firstUse.SHGetPathFromIDList)) {
        Win32Unavailable = remembered;
        return -2;
    }
    const std::string link = ShortcutLinkName(Text(linkFile));
    if (link.empty() || Call32(g_firstUse.InitOle2) == 0)
        return -1;
    const DWORD made = Call32(g_firstUse.CreateShortcut, P(target), P(link.c_str()), P(target));
    Call32(g_firstUse.DoneOle2);
    return made != 0 ? 0 : -1;
}

bool SplitPropertiesPath(const std::string& path, std::string& folder, std::string& name)
{
    const std::string p = kvwin::CutUtf8(path, 255);
    const size_t slash = p.find_last_of('\\');
    if (slash == std::string::npos)
        return false;
    folder = p.substr(0, slash);
    name = p.substr(slash + 1);
    if (folder.size() == 2 && folder[1] == ':')
        folder += '\\';  // a name directly in a drive's root
    return true;
}

namespace {

// Starts the Properties program and waits for its window (up to 30 seconds, messages pumped,
// the owner disabled meanwhile); 0 when it cannot be started or does not show up.
HWND StartPropertiesHelper(HWND window)
{
    char dir[MAX_PATH];
    GetProgramDir(dir, sizeof(dir));
    const std::string program = std::string(dir) + "KDPROP32.EXE";
    if (WinExec(program.c_str(), SW_HIDE) < 32) {
        char self[MAX_PATH];
        GetModuleFileName(0, self, sizeof(self));
        MessageBox(window, "Program KDPROP32.EXE not found!", self, MB_OK);
        return 0;
    }
    EnableWindow(window, FALSE);
    const DWORD start = GetTickCount();
    HWND helper = 0;
    MSG msg;
    while (helper == 0 && GetTickCount() - start < kPropertiesWaitMs) {
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        helper = FindWindow(kPropertiesClass, kPropertiesTitle);
        if (helper == 0)   // the helper is another process: give it the processor meanwhile
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EnableWindow(window, TRUE);
    return helper;
}

bool SendPropertiesRequest(HWND window, HWND helper, const char* path)
{
    std::string folder, name;
    if (!SplitPropertiesPath(Text(path), folder, name))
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

}  // namespace

bool ShowPropertiesSheet(HWND window, const char* path)
{
    SetErrorMode(SEM_NOOPENFILEERRORBOX | SEM_FAILCRITICALERRORS);
    SetMouseCursor(IDC_WAIT);
    HWND helper = FindWindow(kPropertiesClass, kPropertiesTitle);
    if (helper == 0)
        helper = StartPropertiesHelper(window);
    const bool shown = helper != 0 && SendPropertiesRequest(window, helper, path);
    SetMouseCursor(IDC_ARROW);
    return shown;
}

void ClosePropertiesHelper(HWND window)
{
    const HWND helper = FindWindow(kPropertiesClass, kPropertiesTitle);
    if (helper == 0)
        return;
    COPYDATASTRUCT cds{};
    cds.dwData = kPropertiesQuit;
    SendMessage(helper, WM_COPYDATA, window, reinterpret_cast<LPARAM>(&cds));
}

// ---- thin 32-bit services ----

DWORD FsWin32Version()
{
    return Bound(FsWin32.GetVersion) ? Call32(FsWin32.GetVersion) : 0;
}

DWORD FsGetTimeZoneInfo(TIME_ZONE_INFORMATION& info)
{
    return Bound(FsWin32.GetTimeZoneInformation) ? Call32(FsWin32.GetTimeZoneInformation, P(&info)) : 0;
}

DWORD FsFileTimeToSystemTime(const FILETIME& fileTime, SYSTEMTIME& systemTime)
{
    return Bound(FsWin32.FileTimeToSystemTime) ? Call32(FsWin32.FileTimeToSystemTime, P(&fileTime), P(&systemTime)) : 0;
}

DWORD FsSystemTimeToFileTime(const SYSTEMTIME& systemTime, FILETIME& fileTime)
{
    return Bound(FsWin32.SystemTimeToFileTime) ? Call32(FsWin32.SystemTimeToFileTime, P(&systemTime), P(&fileTime)) : 0;
}

DWORD FsFileTimeToDosDateTime(const FILETIME& fileTime, WORD& dosDate, WORD& dosTime)
{
    return Bound(FsWin32.FileTimeToDosDateTime)
               ? Call32(FsWin32.FileTimeToDosDateTime, P(&fileTime), P(&dosDate), P(&dosTime))
               : 0;
}
