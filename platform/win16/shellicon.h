// SHELL's ExtractIcon and ExtractIconEx, USER's icon handles (DestroyIcon).
//
// An icon handle is a 16-bit value in one table of the process holding the icon's picture (with
// its transparency). Icons come from .ico files through Qt's ICO reader and from NE and PE
// programs and libraries through our own reader of their icon group resources; any other file
// has no icon.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/win16/gdi.h"
#include "platform/win16/wintypes.h"

class QImage;

using HICON = WORD;

// ---- exported functions ----

// ExtractIcon: Windows gives the index-th icon of a program, library or .ico file (a copy the
// caller destroys), 0 when there is none, 1 when the file is no program or icon file; index
// 0xFFFFFFFF asks for the number of icons. Here the same, with the large (32 x 32) picture;
// "1" is not answered for a file that is not an icon source (0 instead), so no caller takes it
// for a handle. The instance is not looked at. A PNG, SVG or XPM file is one icon of its own
// picture.
HICON ExtractIcon(HINSTANCE instance, LPCSTR file, UINT index);

// ExtractIconEx: Windows fills up to count large and small icons from index on (index < 0: the
// icon of resource number -index) and answers how many were found; index -1 with both arrays
// nil asks for the number. Here the large picture is the group's image nearest 32 x 32, the
// small one the image nearest 16 x 16.
UINT ExtractIconEx(LPCSTR file, int index, HICON* large, HICON* small, UINT count);

// DestroyIcon: frees an icon made by the functions above; FALSE for a handle that is no icon.
BOOL DestroyIcon(HICON icon);

namespace kvwin {

// The picture of an icon (nullptr for a handle that is no icon).
const QImage* IconImage(HICON icon);
// The program's icon, which the desktop shows on its windows and in its task list: a copy of the
// icon's picture (the handle stays the caller's). False for a handle that is no icon.
bool SetApplicationIcon(HICON icon);
// A new icon of a picture; 0 when the picture is empty or the table is full.
HICON IconFromImage(const QImage& image);
// How many icons exist now (tests look for leaks with it).
std::size_t LiveIconCount();
// The picture of an .ico's bytes whose size is nearest edge (an empty image when none).
QImage IcoImageNearest(const std::vector<BYTE>& ico, int edge);

}  // namespace kvwin
