// GDI bitmaps: handles in one table of the process, each holding a Qt image.
//
// A GDI handle of the 16-bit program is a 16-bit value (the program keeps bitmap handles in
// words); 0 is no object. Bitmap resources have no resource section to come from on Linux: the
// program registers its pictures by name at start (RegisterBitmapResource) and LoadBitmap makes a
// bitmap of such a picture.
#pragma once

#include <cstddef>

#include "platform/win16/wintypes.h"

class QImage;
class QPixmap;

using HGDIOBJ = WORD;
using HBITMAP = HGDIOBJ;
// A device context is a canvas of the class library (platform/vcl/graphics.h).
using HDC = std::uintptr_t;

// A logical font as CreateFontIndirect and the font dialog take it. Heights are in the device
// context's logical units: negative = character height, positive = cell height.
constexpr int LF_FACESIZE = 32;
struct LOGFONT {
    int lfHeight = 0;
    int lfWidth = 0;
    int lfEscapement = 0;
    int lfOrientation = 0;
    int lfWeight = 0;          // 0 = the default (400); 700 = bold
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;        // 0 ANSI, 1 default, 2 symbol, 255 OEM
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0; // low bits: 1 fixed pitch, 2 variable pitch
    char lfFaceName[LF_FACESIZE] = {};
};
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE SYMBOL_CHARSET = 2;
constexpr BYTE OEM_CHARSET = 255;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;

// GetObject's description of a bitmap.
struct BITMAP {
    int bmType = 0;          // always 0
    int bmWidth = 0;
    int bmHeight = 0;
    int bmWidthBytes = 0;    // bytes of one row, rounded up to a word as Windows 3.1 keeps them
    BYTE bmPlanes = 1;
    BYTE bmBitsPixel = 1;
    void* bmBits = nullptr;  // Windows gives no pointer to a device-dependent bitmap's bits either
};

// ---- exported functions ----

// CreateBitmap: Windows makes a device-dependent bitmap of that size and depth, with its rows
// taken from bits (each row padded to a 16-bit word) or uninitialised without bits.
// Here 1 bit per pixel (1 = white, 0 = black), 24 bits (blue, green, red) and 32 bits (blue,
// green, red, unused) are read; other depths are made blank and refuse bits (0). A width or
// height of 0 gives a 1 x 1 monochrome bitmap, as Windows does; a negative one gives 0.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);

// CreateCompatibleBitmap: Windows makes a bitmap of the device context's format. Here every
// device context is a 32-bit true-colour surface; the new bitmap is black.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);

// LoadBitmap: Windows loads a bitmap resource of a module, by name (any case) or by number
// (MAKEINTRESOURCE). Here the program's registered pictures stand for its resources (the
// instance is not looked at); instance 0 asks for the system's predefined bitmaps, which do not
// exist here: 0. An unknown name gives 0.
HBITMAP LoadBitmap(HINSTANCE instance, LPCSTR name);

// DeleteObject: Windows frees the object; FALSE for a handle that is no object (also one that
// was deleted already). Here only bitmaps exist.
BOOL DeleteObject(HGDIOBJ object);

// GetObject: Windows copies the object's description (a BITMAP for a bitmap) into the buffer
// and returns the bytes copied; 0 for a handle that is no object. Here a buffer of null asks
// for the size; a buffer shorter than BITMAP gets the first bytes.
int GetObject(HGDIOBJ object, int size, void* buffer);

// ---- for the class library and the program's start ----

namespace kvgdi {

// The screen's logical pixels per inch, as Windows reports them for a normal-size display.
inline constexpr int ScreenPixelsPerInch = 96;

// The module handle under which the program's registered pictures are loaded.
inline constexpr HINSTANCE ProgramInstance = 0x0100;

// Registers a picture as the bitmap resource of that name (or "#n" for the number n); a name
// registered again gets the new picture.
void RegisterBitmapResource(const char* name, const QImage& picture);

// A bitmap from an image (the image is copied); 0 when the image is empty or the table is full.
HBITMAP BitmapFromImage(const QImage& image);

// The image of a bitmap, or nullptr for a handle that is no bitmap. Valid until the bitmap is
// deleted; drawing into it changes the bitmap.
QImage* BitmapImage(HBITMAP bitmap);

// A pixmap copy of a bitmap (an empty one for no bitmap).
QPixmap BitmapPixmap(HBITMAP bitmap);

// How many GDI objects exist now (tests look for leaks with it).
std::size_t LiveObjectCount();

}  // namespace kvgdi
