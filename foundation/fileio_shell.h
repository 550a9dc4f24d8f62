// The file-system layer's processes, shell, dialogs, registry, network and the two 32-bit
// helpers (the Properties program and the shortcut library). Every function reports failure in
// its result only; LastFileError is not used here.
#pragma once

#include <string>

#include "platform/win16/process.h"
#include "platform/win16/registry.h"
#include "platform/win16/wintypes.h"
#include "platform/win32/winbase.h"

// A process handle owned by the caller; 0 none; 100 started without a handle kept.
constexpr HANDLE kStartedNoHandle = 100;

// The Properties program's window and its WM_COPYDATA request.
constexpr const char* kPropertiesClass = "KDPROP32_CLASS";
constexpr const char* kPropertiesTitle = "KDPROP32_WINDOW";
constexpr DWORD kPropertiesShow = 1;
constexpr DWORD kPropertiesQuit = 0;

// Programs.
int StartProcess(HWND window, const char* file, const char* parameters, const char* directory,
                 int show, bool wantHandle, HANDLE* handleOut);
HANDLE FsTakeProcessHandle(HANDLE process, bool wantHandle);
int FsShellExecute(HWND window, const char* verb, const char* file, const char* parameters,
                   const char* directory, int show, bool wantHandle, HANDLE* handleOut);
int FsShellExecuteAlt(HWND window, const char* verb, const char* file, const char* parameters,
                      const char* directory, int show, bool wantHandle, HANDLE* handleOut,
                      DWORD unused1, DWORD unused2, DWORD unused3);
int FsWinExec(HWND window, const char* commandLine, int show, bool wantHandle, HANDLE* handleOut);
bool FsProcessRunning(HANDLE process, bool windowFlag);
WORD FsProcessExitCode(HANDLE process);

// Dialogs and shell.
bool FsOpenFileDialog(char* outPath, const char* mask, const char* title, bool prefer32);
bool FsSaveFileDialog(char* path, const char* mask, const char* title, bool prefer32);
LONG FsRegQueryValue(DWORD rootKey, const char* subKey, const char* valueName, char* buffer,
                     DWORD& size);
DWORD FsNetConnectDialog(HWND window, DWORD resourceType);
DWORD FsNetDisconnectDialog(HWND window, DWORD resourceType);
bool FsGetDesktopFolder(HWND window, char* outPath);
int MakeShortcut(HWND window, const char* target, const char* linkFile);
bool ShowPropertiesSheet(HWND window, const char* path);
void ClosePropertiesHelper(HWND window);

// Thin 32-bit services: the function's result, 0 when it is not bound.
DWORD FsWin32Version();
DWORD FsGetTimeZoneInfo(TIME_ZONE_INFORMATION& info);
DWORD FsFileTimeToSystemTime(const FILETIME& fileTime, SYSTEMTIME& systemTime);
DWORD FsSystemTimeToFileTime(const SYSTEMTIME& systemTime, FILETIME& fileTime);
DWORD FsFileTimeToDosDateTime(const FILETIME& fileTime, WORD& dosDate, WORD& dosTime);

// Forgets the functions declared on first use (the shell's folder functions and the shortcut
// library); called when the layer's functions are bound anew.
void FsForgetFirstUseDeclarations();

// A text as one argument of a command line, by the Windows rules of the process layer.
using kvwin::CommandLineArgument;
using kvwin::QuotedCommandLineArgument;

// The pieces of the helpers' rules, for their callers and tests.
// The link name MakeShortcut writes: ".LNK" becomes ".lnk" unless the name before its first dot
// is all capitals (the text after ".LNK" is dropped then).
std::string ShortcutLinkName(const std::string& linkFile);
// The folder and name ShowPropertiesSheet sends; false for a path without "\".
bool SplitPropertiesPath(const std::string& path, std::string& folder, std::string& name);
