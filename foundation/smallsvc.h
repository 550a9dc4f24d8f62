// Small shared services of the main-window procedures: the size text of the panels, the
// extension tests that decide whether a file opens like a folder, the "not supported" box and two
// bitmap helpers.
#pragma once

#include <cstdint>

#include "platform/win16/gdi.h"
#include "platform/win16/wintypes.h"

// Size styles: 0 bytes, 1 kilobytes, 2 automatic whole units, 3 automatic units with one
// decimal. The buffer needs 40 bytes.
void FormatFileSize(DWORD sizeLow, DWORD sizeHigh, LPSTR buffer, int style);
void FormatFileSize64(std::uint64_t size, LPSTR buffer, int style);
// "zip", "arj", "lzh", "rar", "uc2", "gz", "tar", "tgz", "lha", "ace", without case.
bool IsArchiveExt(LPCSTR extension);
// The same without "gz", "tar" and "tgz": archives that outside packers handle.
bool IsPackerExt(LPCSTR extension);
// The error box of a refused function: text 1348 "Function not supported!" with a stop icon.
void ShowNotSupported(HWND window);
// Every pixel of the bitmap's width x height area that has oldColor gets newColor (colours as
// 0x00BBGGRR); nothing when the two are equal.
void RecolorBitmap(HBITMAP bitmap, DWORD oldColor, DWORD newColor, int width, int height);
// Deletes the GDI object a variable holds and sets the variable to 0; nothing for 0.
void FreeGdiObject(HGDIOBJ& handle);
