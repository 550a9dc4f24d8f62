// KERNEL's generic-thunk entry points: how a 16-bit program loads a 32-bit DLL, finds a function
// in it and calls it. Here the 32-bit DLLs are the stand-ins of this library: each export is a
// function of the platform that takes its arguments as pointer-wide values. The entry points
// work only where the reported Windows version has them (Windows 95 and NT, not 3.1).
#pragma once

#include <cstdint>

#include "platform/win16/wintypes.h"

// The uniform calling form of a 32-bit export: its arguments, left to right.
using Export32Proc = DWORD (*)(const std::uintptr_t* args);

// LoadLibraryEx32W: Windows loads a 32-bit DLL for a 16-bit program; 0 on failure. Here one of
// the stand-in DLLs by name ("kernel32", "KERNEL32.DLL" ...); each load counts. A name without a
// stand-in is the program's own library, loaded as LoadLibrary loads it (libname.so from the
// program folder or the system folder).
DWORD LoadLibraryEx32W(LPCSTR name, DWORD file, DWORD flags);

// FreeLibrary32W: releases one load of a DLL.
BOOL FreeLibrary32W(DWORD module);

// GetProcAddress32W: the 32-bit address of an export by its exact name; 0 when missing. In a
// library of the program the standard-call name "Name@n" is its C export "Name", called with n/4
// pointer-wide arguments (at most 6).
DWORD GetProcAddress32W(DWORD module, LPCSTR name);

// CallProc32W: Windows calls a 32-bit function with count arguments, converting the 16:16
// pointers that addressConvert marks (last argument = bit 0) to flat ones. Here pointers are
// flat already; the call fails (0, last error 87) when count is not the export's count.
DWORD CallProc32W(const std::uintptr_t* args, DWORD count, DWORD procAddress, DWORD addressConvert);

// GetVDMPointer32W: the flat address of a 16:16 pointer; here the pointer itself.
std::uintptr_t GetVDMPointer32W(const void* pointer, UINT mode);

// Adds an export to a stand-in DLL (the DLL is created when new); later stand-ins use this.
void RegisterExport32(const char* dll, const char* name, Export32Proc proc, DWORD paramCount);
