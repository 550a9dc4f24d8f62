// VER: the version resource of a program file, read from its NE (16-bit) or PE (32-bit) header.
// Every offset read from the file is checked against the file's size first, so a damaged or
// hostile file gives no version, never a crash. A Linux program (ELF) has no resource: its block
// is made from the package that installed it (dpkg -S of its path, then dpkg-query: package,
// version, maintainer, summary, as a US-English string table); a file of no package has none.
#pragma once

#include <cstddef>

#include "platform/win16/wintypes.h"

struct VS_FIXEDFILEINFO {
    DWORD dwSignature;  // 0xFEEF04BD
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};

// The size of the version block of a file (0 when it has none); *handle is set to 0.
DWORD GetFileVersionInfoSize(LPCSTR fileName, DWORD* handle);
// Copies up to size bytes of the version block into data.
BOOL GetFileVersionInfo(LPCSTR fileName, DWORD handle, DWORD size, void* data);
// "\" gives the fixed file information inside the block; "\VarFileInfo\Translation" the
// translation pairs; "\StringFileInfo\<lang><codepage>\<Name>" a text (keys compare without case;
// the texts of 32-bit blocks come in the ANSI code page).
BOOL VerQueryValue(const void* block, LPCSTR subBlock, void** buffer, UINT* length);

namespace kvwin {
// Where the version block of a program file's bytes lies (NE or PE); false when there is none.
bool FindVersionResource(const unsigned char* data, size_t size, size_t& offset, size_t& length);
}  // namespace kvwin
