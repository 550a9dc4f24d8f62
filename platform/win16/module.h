// KERNEL module functions: libraries loaded at run time and their entry points.
//
// A library "NAME.DLL" of the program is the shared object libname.so (the name in lower case).
// Its entry points are its exported C names; an entry point asked for by ordinal is found through
// the entry table that the library registers when it is loaded, which names the export of each
// ordinal.
#pragma once

#include <cstddef>
#include <string>

#include "platform/win16/wintypes.h"

using FARPROC = void (*)();

// An ordinal passed where a name is expected: the ordinal in the low word, the high word 0.
inline LPCSTR MAKEINTRESOURCE(WORD ordinal) {
  return reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(ordinal));
}

// The loader's error codes, returned by LoadLibrary in place of a handle (below 32).
constexpr HINSTANCE LoadErrorFileNotFound = 2;
constexpr HINSTANCE LoadErrorBadFormat = 11;

// One line of a library's entry table.
struct ModuleEntry {
  WORD ordinal;
  const char* name;
};

// LoadLibrary: loads a library and returns its handle, or an error code below 32.
HINSTANCE LoadLibrary(LPCSTR libraryName);
// GetProcAddress: the entry point of a name (any case) or of an ordinal (MAKEINTRESOURCE), or null.
FARPROC GetProcAddress(HINSTANCE module, LPCSTR procName);
// FreeLibrary: releases one load of the library.
void FreeLibrary(HINSTANCE module);

// Called by a library while it loads: its entry table (anchor: any address inside the library).
void RegisterModuleEntryTable(const void* anchor, const ModuleEntry* entries, std::size_t count);

namespace kvwin {

// The host file a library name stands for ("KDMZIP16.DLL" -> "libkdmzip16.so").
std::string LibraryFileName(const std::string& libraryName);

// For tests: the host folder taken as the program folder by LoadLibrary ("" = the real one).
void SetLibraryFolderForTests(const std::string& hostFolder);

}  // namespace kvwin
