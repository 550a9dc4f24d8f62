// GDI bitmaps: handles in one table of the process, each holding a Qt image.
//
// A GDI handle of the 16-bit program is a 16-bit value (the program keeps bitmap handles in
// words); 0 is no object. Bitmap resources have no resource section to come from on Linux: the
// program registers its pictures by name at start (RegisterBitmapResource) and LoadBitmap makes a
// bitmap of such a picture.
#pragma once

#include <cstddef>

#include "platform/win16/wintypes.h"

class QFont;
class QImage;
class QPixmap;
class QString;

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
// Here 1 bit per pixel (1 = white, 0 = black), 4 and 8 bits (indexes into the depth's default
// colour table, as GetDIBits writes it), 24 bits (blue, green, red) and 32 bits (blue, green,
// red, unused) are read; other depths are made blank and refuse bits (0). A width or height of 0
// gives a 1 x 1 monochrome bitmap, as Windows does; a negative one gives 0.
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
// was deleted already). Stock objects are not deleted (FALSE).
BOOL DeleteObject(HGDIOBJ object);

// GetObject: Windows copies the object's description (a BITMAP for a bitmap, a LOGFONT for a
// font) into the buffer and returns the bytes copied; 0 for a handle that is no object. Here a
// buffer of null asks for the size; a shorter buffer gets the first bytes.
int GetObject(HGDIOBJ object, int size, void* buffer);

// ---- fonts, pens, brushes and text ----
//
// A device context is a canvas of the class library; drawing goes to the canvas's painter (none:
// measuring only). Fonts, pens and brushes are GDI objects of the same handle table as bitmaps.

using HFONT = HGDIOBJ;
using HPEN = HGDIOBJ;
using HBRUSH = HGDIOBJ;

struct TEXTMETRIC {
    int tmHeight = 0;
    int tmAscent = 0;
    int tmDescent = 0;
    int tmInternalLeading = 0;
    int tmExternalLeading = 0;
    int tmAveCharWidth = 0;
    int tmMaxCharWidth = 0;
    int tmWeight = 0;
    BYTE tmItalic = 0;
    BYTE tmUnderlined = 0;
    BYTE tmStruckOut = 0;
    BYTE tmPitchAndFamily = 0;  // bit 0 set: variable pitch (Windows' inverted sense)
    BYTE tmCharSet = 0;
};

struct SIZE {
    LONG cx = 0;
    LONG cy = 0;
};

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int OEM_FIXED_FONT = 10;
constexpr int SYSTEM_FONT = 13;
constexpr int SYSTEM_FIXED_FONT = 16;

constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_NULL = 5;
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// CreateFontIndirect: a font of the logical font's face, height (logical units of the context it
// is selected into), weight, slant and character set. 0 when the table is full. A font of
// character set 255 (OEM) draws each byte as its CP437 character; others draw UTF-8.
HFONT CreateFontIndirect(const LOGFONT* font);
// GetStockObject: the stock fonts (the system font, the system fixed font and the OEM fixed font,
// the system fixed face with character set 255), pens and brushes; they are never deleted.
HGDIOBJ GetStockObject(int index);
// SelectObject: makes a font, pen or brush the context's current one and returns the one it
// replaces (0 for a handle that is none of them).
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
HPEN CreatePen(int style, int width, DWORD colour);
HBRUSH CreateSolidBrush(DWORD colour);

// The current font's measures in the context's logical units.
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics);
// The width (low word) and height (high word) of a text in logical units.
DWORD GetTextExtent(HDC dc, LPCSTR text, int count);
BOOL GetTextExtentPoint(HDC dc, LPCSTR text, int count, SIZE* size);
// TextOut: the text with its cell's top-left corner at the logical point, in the text colour,
// on the background colour when the background mode is OPAQUE.
BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count);
// TabbedTextOut: as TextOut, a tab going to the next of the logical tab positions (counted from
// origin; none given: every 8 average character widths); the extent drawn (width, height).
LONG TabbedTextOut(HDC dc, int x, int y, LPCSTR text, int count, int tabCount, const int* tabs, int origin);
DWORD SetTextColor(HDC dc, DWORD colour);
DWORD SetBkColor(HDC dc, DWORD colour);
int SetBkMode(HDC dc, int mode);
DWORD MoveTo(HDC dc, int x, int y);
BOOL LineTo(HDC dc, int x, int y);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);

// ---- mapping modes ----

constexpr int MM_TEXT = 1;
constexpr int MM_LOMETRIC = 2;     // 0.1 mm, y grows upwards
constexpr int MM_ANISOTROPIC = 8;  // window and viewport extents

int SetMapMode(HDC dc, int mode);
DWORD SetWindowExt(HDC dc, int x, int y);
DWORD SetViewportExt(HDC dc, int x, int y);
DWORD SetWindowOrg(HDC dc, int x, int y);
DWORD SetViewportOrg(HDC dc, int x, int y);
BOOL DPtoLP(HDC dc, POINT* points, int count);
BOOL LPtoDP(HDC dc, POINT* points, int count);

// ---- devices and printing ----

constexpr int HORZSIZE = 4;     // millimetres
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8;      // device units
constexpr int VERTRES = 10;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
int GetDeviceCaps(HDC dc, int index);

constexpr int GETPHYSPAGESIZE = 12;
constexpr int GETPRINTINGOFFSET = 13;
// Escape: GETPHYSPAGESIZE and GETPRINTINGOFFSET put the sheet's size and the printable area's
// offset (device units) into the POINT of out; > 0 on success, 0 for a context that is no
// printer or another escape.
int Escape(HDC dc, int escape, int inCount, LPCSTR in, void* out);

// StretchDIBits stands here for its use: a part of a bitmap stretched onto a rectangle of logical
// units (the source rectangle in the bitmap's pixels, top-down).
int StretchBitmap(HDC dc, int x, int y, int width, int height, HBITMAP bitmap, int srcX, int srcY,
                  int srcWidth, int srcHeight);

// ---- memory contexts, block transfers and device-independent bitmaps ----
//
// A memory context draws into the bitmap selected into it (a new one holds a 1 x 1 monochrome
// bitmap, as Windows gives it). A bitmap is selected into one memory context at a time and is
// not deleted while it is.

// CreateCompatibleDC: a memory context (the context given is not looked at: every context here
// is a true-colour surface); 0 when none can be made. DeleteDC frees it (FALSE for a context
// that is no memory context).
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);

constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;

// BitBlt and StretchBlt copy a rectangle of a context's pixels onto another's (SRCCOPY only;
// other operations draw nothing and give FALSE). The source must be a memory context or a
// canvas painting on a picture. StretchBlt mirrors when the widths' (heights') signs differ and
// scales by keeping the nearest source pixel, dropping or repeating whole rows and columns as
// COLORONCOLOR does, whatever the stretch mode.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int srcX, int srcY, DWORD rop);
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop);
// The stretch mode a context keeps (BLACKONWHITE at first); the mode it had, 0 for a bad mode.
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);

struct RGBQUAD {
    BYTE rgbBlue = 0;
    BYTE rgbGreen = 0;
    BYTE rgbRed = 0;
    BYTE rgbReserved = 0;
};

constexpr DWORD BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT DIB_PAL_COLORS = 1;

// The header of a device-independent bitmap: a positive height stores the rows bottom-up, a
// negative one top-down. Rows are padded to 4 bytes. Depths 1, 4 and 8 take a colour table of
// biClrUsed entries (0: all 2^depth) after the header; 24 takes none. Only BI_RGB is read.
struct BITMAPINFOHEADER {
    DWORD biSize = 40;
    LONG biWidth = 0;
    LONG biHeight = 0;
    WORD biPlanes = 1;
    WORD biBitCount = 0;
    DWORD biCompression = BI_RGB;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// The header and its colour table (a caller with a palette depth gives room for its entries).
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

// GetDIBits: rows start .. start + lines - 1 of the bitmap (counted in the DIB's own order, from
// the bottom for a bottom-up DIB) into bits at the header's depth, pixels of a palette depth as
// the nearest entry of the depth's default colour table, which is written after the header.
// The DIB's rows lie over the bitmap's, top-left on top-left. With bits nil: a header of depth 0
// gets the bitmap's size and depth, and any header its image size (and colour table). Returns
// the rows copied (with bits nil, the bitmap's height); 0 for a bad bitmap, header or usage
// (only DIB_RGB_COLORS).
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);
// SetDIBits: rows start .. start + lines - 1 of a DIB (bits holds those rows) into the bitmap;
// a palette index past the colour table gives black. Returns the rows copied.
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
              UINT usage);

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

// The logical font of a font handle (stock fonts too); false for a handle that is no font.
bool FontOf(HFONT font, LOGFONT& out);
// The Qt font of a logical font at a pixel height of the device (character or cell height as the
// sign of lfHeight says, the height already in device units).
QFont QtFontOfLogFont(const LOGFONT& font, int deviceHeight);
// The text of a font's bytes: CP437 for character set 255, else UTF-8.
QString TextOfBytes(const LOGFONT& font, const char* text, int count);

// How many GDI objects exist now (tests look for leaks with it).
std::size_t LiveObjectCount();

}  // namespace kvgdi
