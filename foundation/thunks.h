// Generic thunks: the way this 16-bit program reaches 32-bit functions of the system.
//
// A 32-bit function is declared once by its name, its DLL and a parameter signature; the
// declaration gives a small id, and every call goes through CallWin32Function with that id. A
// failed declaration gives a negative id that stays negative for the program's life, so callers
// test the sign before they call. On Windows 3.1 nothing can be declared and Win32Unavailable
// stays 1; the file-system layer then works through DOS alone.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "platform/win16/wintypes.h"

// 1 when the 37 core functions of the file-system layer are not all bound.
extern BYTE Win32Unavailable;

// One declared 32-bit function.
struct Win32Declaration {
    DWORD DllHandle;
    DWORD ProcAddress;
    DWORD PointerMask;  // one bit per pointer parameter, the last parameter is bit 0
    DWORD WindowMask;   // one bit per window-handle parameter, same order
    DWORD ParamCount;
};

// Unit initialisation: decides once whether thunks can work on the reported Windows version.
void InitCall32();

// Declares a function; signature letters: p pointer, i 32-bit value, w window handle. Returns the
// id (0, 1, 2 ...) or minus (signature length + 1) when the function cannot be declared.
LONG DeclareWin32Function(const char* functionName, const char* dllName, const char* signature);

// Calls a declared function with its arguments in the order of its parameters. Arguments are as
// wide as a pointer here, since 32-bit code on this platform sees the program's own pointers.
DWORD CallWin32Function(std::initializer_list<std::uintptr_t> args, LONG id);

// The flat address under which 32-bit code sees memory the program points to (0 without it).
std::uintptr_t GetVdmPointer32(const void* pointer, WORD mode);

// Replaces a 16-bit window handle argument by the 32-bit handle of the same window.
void Call32ConvertHwnd(std::uintptr_t& argument);

// Exit routine: releases every declared function's DLL and the declaration table.
void FreeWin32Functions();

// Initialisation of the file-system layer: declares the 45 functions of FsWin32Bindings, clears the
// per-drive directory table and sets FsLayerReady.
void BindWin32Functions();

// The ids of the file-system layer's 32-bit functions, in declaration order; negative = missing.
struct FsWin32Ids {
    LONG FindFirstFile = -1, FindNextFile = -1, FindClose = -1, FileTimeToSystemTime = -1,
         FileTimeToLocalFileTime = -1, SystemTimeToFileTime = -1, FileTimeToDosDateTime = -1,
         LocalFileTimeToFileTime = -1, GetCurrentDirectory = -1, SetCurrentDirectory = -1,
         CreateFile = -1, MoveFile = -1, GetLastError = -1, CreateDirectory = -1,
         RemoveDirectory = -1, SetFileAttributes = -1, GetFileAttributes = -1, DeleteFile = -1,
         SetFilePointer = -1, SetFileTime = -1, GetFileTime = -1, CloseHandle = -1,
         SetEndOfFile = -1, ReadFile = -1, WriteFile = -1, FlushFileBuffers = -1,
         ShellExecute = -1, WaitForSingleObject = -1, CreateProcess = -1, GetOpenFileName = -1,
         GetSaveFileName = -1, GetVersion = -1, GetExitCodeProcess = -1, DuplicateHandle = -1,
         GetCurrentProcess = -1, GetDiskFreeSpace = -1, GetTimeZoneInformation = -1,
         SetVolumeLabel = -1, RegQueryValueEx = -1, RegOpenKeyEx = -1, RegCloseKey = -1,
         SHFileOperation = -1, WNetConnectionDialog = -1, WNetDisconnectDialog = -1,
         SetScrollInfo = -1;
};
extern FsWin32Ids FsWin32;

