// The class library's graphics: colours, fonts, pens, brushes and the canvas, over QPainter.
//
// Colours are Windows colour values (0x00BBGGRR); the system colours are 0x80000000 + the
// COLOR_ index and take their value from the Qt palette of the classic Windows style.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win16/wintypes.h"

class QPainter;
class QFont;
class QColor;
class QPixmap;

// ---- rectangles ----

struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};
using TRect = RECT;
using TPoint = POINT;

inline TRect Rect(LONG l, LONG t, LONG r, LONG b) { return TRect{l, t, r, b}; }
inline TRect Bounds(LONG l, LONG t, LONG w, LONG h) { return TRect{l, t, l + w, t + h}; }
inline bool PtInRect(const TRect& r, TPoint p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// ---- colours ----

using TColor = std::int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clNavy = 0x800000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;

constexpr TColor clSystem = static_cast<TColor>(0x80000000u);
constexpr TColor clScrollBar = clSystem | 0;
constexpr TColor clBackground = clSystem | 1;
constexpr TColor clWindow = clSystem | 5;
constexpr TColor clWindowText = clSystem | 8;
constexpr TColor clHighlight = clSystem | 13;
constexpr TColor clHighlightText = clSystem | 14;
constexpr TColor clBtnFace = clSystem | 15;
constexpr TColor clBtnShadow = clSystem | 16;
constexpr TColor clGrayText = clSystem | 17;
constexpr TColor clBtnText = clSystem | 18;
constexpr TColor clBtnHighlight = clSystem | 20;
constexpr TColor clInfoBk = clSystem | 24;

constexpr TColor RGB(int r, int g, int b) { return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16); }

// GetSysColor: the colour value of a COLOR_ index; here from the Qt palette.
DWORD GetSysColor(int index);
// ColorToRGB: a system colour becomes its plain value; plain values stay.
TColor ColorToRGB(TColor color);

namespace vcl {
QColor QtColor(TColor color);
}

// ---- font, pen, brush ----

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;
enum class TFontPitch { fpDefault, fpVariable, fpFixed };

// A font as the class library keeps it: Height < 0 is the character height in pixels, Size the
// points at the screen's pixels per inch (96 here, so Size 8 is Height -11).
class TFont {
public:
    std::string Name = "MS Sans Serif";
    int Height = -11;
    TFontStyles Style = 0;
    TColor Color = clWindowText;
    BYTE CharSet = 1;
    TFontPitch Pitch = TFontPitch::fpDefault;

    int Size() const;
    void SetSize(int points);
    bool operator==(const TFont&) const = default;
    QFont ToQFont() const;
};

namespace vcl {
// The height of a line of text in a font: its ascent and descent, and more where the desktop's
// hinting puts the underscore or a descender below the font's descent (DejaVu Sans with slight
// hinting draws "_" one row under it at several sizes). A Windows font's height holds its
// underscore; a line as high as this shows it too.
int TextLineHeight(const QFont& font);
}  // namespace vcl

enum class TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
enum class TPenMode { pmCopy, pmNot, pmXor };
struct TPen {
    TColor Color = clBlack;
    TPenStyle Style = TPenStyle::psSolid;
    TPenMode Mode = TPenMode::pmCopy;
    int Width = 1;
};

enum class TBrushStyle { bsSolid, bsClear, bsPattern };
struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = TBrushStyle::bsSolid;
    const QPixmap* Bitmap = nullptr;   // the 8 x 8 pattern of bsPattern
};

// DrawText flags.
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_EXPANDTABS = 0x0040;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;

// ---- canvas ----

// A device context of the Linux build: it stands for a canvas.
using HDC = std::uintptr_t;

// What a device is, as GDI reports it (GetDeviceCaps and the printer escapes): its resolution,
// its printable area in device units and, for a printer, the whole sheet and where the printable
// area lies on it. A screen canvas keeps the defaults.
struct TDeviceCaps {
    int DpiX = 96;
    int DpiY = 96;
    int HorzRes = 0;     // printable width and height in device units (0: the widget's size)
    int VertRes = 0;
    int PhysWidth = 0;   // the sheet in device units (0: the printable area)
    int PhysHeight = 0;
    int OffsetX = 0;     // the printable area's distance from the sheet's left and top edge
    int OffsetY = 0;
    bool Printer = false;
};

// The GDI state of a device context beside the class library's tools: the mapping of logical
// to device coordinates, the text colours and the selected GDI objects.
struct TGdiState {
    TDeviceCaps Device;
    int MapMode = 1;  // MM_TEXT
    POINT WindowOrg, ViewportOrg;
    POINT WindowExt{1, 1}, ViewportExt{1, 1};
    TColor TextColor = clBlack;
    TColor BkColor = clWhite;
    int BkMode = 2;   // OPAQUE
    WORD Font = 0;    // 0: the stock system font
    WORD Pen = 0;     // 0: the stock black pen
    WORD Brush = 0;   // 0: the stock white brush
    POINT CurrentPos;
};

// A canvas draws through a QPainter that its control begins for a paint (or that a caller
// gives); outside a paint it only measures text.
class TCanvas {
public:
    TFont Font;
    TPen Pen;
    TBrush Brush;
    TGdiState Gdi;  // what GDI calls on the canvas's handle keep

    TCanvas() = default;
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    // The painter drawn on (nullptr: measuring only).
    void SetPainter(QPainter* painter) { painter_ = painter; }
    QPainter* Painter() const { return painter_; }
    HDC Handle() const { return reinterpret_cast<HDC>(this); }
    static TCanvas* FromHandle(HDC dc) { return reinterpret_cast<TCanvas*>(dc); }

    void MoveTo(int x, int y) { penPos_ = {x, y}; }
    void LineTo(int x, int y);
    TPoint PenPos() const { return penPos_; }
    void Rectangle(int x1, int y1, int x2, int y2);
    void FillRect(const TRect& r);
    void FrameRect(const TRect& r);
    void DrawFocusRect(const TRect& r);
    void TextOut(int x, int y, const std::string& text);
    // DrawText: the text in the rectangle by the DT_ flags; the height of the text drawn.
    int DrawText(const std::string& text, TRect& r, UINT flags);
    int TextWidth(const std::string& text) const;
    int TextHeight(const std::string& text) const;
    void Draw(int x, int y, const QPixmap& pixmap);
    void SetClipRect(const TRect* r);

private:
    void ApplyPen() const;
    void ApplyBrush() const;
    QPainter* painter_ = nullptr;
    TPoint penPos_;
};

// Draws the raised (or, with the colours exchanged, lowered) 3-D frame of a rectangle and
// shrinks it by the width, as the class library's Frame3D does.
void Frame3D(TCanvas& canvas, TRect& r, TColor topLeft, TColor bottomRight, int width);
