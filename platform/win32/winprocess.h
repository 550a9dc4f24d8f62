// The 32-bit functions for processes, the shell, the common file dialogs and the network dialogs
// that the program reaches through the generic thunks (kernel32, shell32, comdlg32, mpr).
//
// Records keep the field order of their 32-bit layout; pointers and handles are as wide as a
// pointer here, since 32-bit code on this platform sees the program's own memory. A record's size
// field carries the 32-bit size the program writes (STARTUPINFO 68, OPENFILENAME 76); the
// functions accept that value or the record's size here.
#pragma once

#include <cstdint>

#include "platform/win16/commdlg.h"
#include "platform/win16/wintypes.h"

// ---- processes (kernel32) ----

struct STARTUPINFOA {
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    BYTE* lpReserved2;
    HANDLE hStdInput, hStdOutput, hStdError;
};
constexpr DWORD kStartupInfoSize32 = 68;

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};

constexpr DWORD STARTF_USESHOWWINDOW = 0x1;
constexpr DWORD CREATE_DEFAULT_ERROR_MODE = 0x04000000;
constexpr DWORD NORMAL_PRIORITY_CLASS = 0x20;
constexpr DWORD DUPLICATE_CLOSE_SOURCE = 0x1;
constexpr DWORD DUPLICATE_SAME_ACCESS = 0x2;
constexpr DWORD SYNCHRONIZE = 0x00100000;
constexpr DWORD PROCESS_QUERY_INFORMATION = 0x0400;
constexpr DWORD STANDARD_RIGHTS_REQUIRED = 0x000F0000;
constexpr DWORD ERROR_BAD_EXE_FORMAT = 193;
// The pseudo handle of the calling process, as 32-bit code sees it.
constexpr DWORD kCurrentProcessPseudo = 0xFFFFFFFFu;

BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, void* processAttributes,
                    void* threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    void* environment, LPCSTR currentDirectory, STARTUPINFOA* startupInfo,
                    PROCESS_INFORMATION* processInformation);
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode);
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target,
                     DWORD access, BOOL inherit, DWORD options);
HANDLE GetCurrentProcess();

// ---- shell (shell32) ----

// An item list of the shell's name space; here only the special folders are items.
struct ITEMIDLIST;
using LPITEMIDLIST = ITEMIDLIST*;
constexpr int CSIDL_DESKTOP = 0x0000;
constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
constexpr DWORD E_INVALIDARG = 0x80070057u;

HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters,
                        LPCSTR directory, int show);
DWORD SHGetSpecialFolderLocation(HWND owner, int folder, LPITEMIDLIST* itemList);
BOOL SHGetPathFromIDListA(const ITEMIDLIST* itemList, LPSTR path);

// ---- common file dialogs (comdlg32) ----

// The 32-bit record has the field order of COMMDLG's; with pointers as wide as a pointer here
// both are one record, told apart by their size field.
using OPENFILENAMEA = OPENFILENAME;
constexpr DWORD kOpenFileNameSize32 = 76;

BOOL GetOpenFileNameA(OPENFILENAMEA* record);
BOOL GetSaveFileNameA(OPENFILENAMEA* record);

// ---- network dialogs (mpr) ----

// WN_CANCEL of the 32-bit network functions: the user closed the dialog, nothing was done.
constexpr DWORD kNetDialogCancelled = 0xFFFFFFFFu;
DWORD WNetConnectionDialog(HWND owner, DWORD resourceType);
DWORD WNetDisconnectDialog(HWND owner, DWORD resourceType);
