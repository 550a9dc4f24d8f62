// GDI bitmaps over Qt images, and the program's registered bitmap resources.
#include "platform/win16/gdi.h"

#include "platform/vcl/graphics.h"
#include "platform/win16/codepage.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// ---- the handle table ----

// Handles are 0x100 + 4 * slot, so they fit a word, are never 0 or 1 (values the program keeps
// for "no bitmap") and look like the even local-heap handles of Windows 3.1.
constexpr unsigned kFirstHandle = 0x100;
constexpr unsigned kHandleStep = 4;
// (0x10000 - 0x100) / 4 = 16320 slots. The last one, 16319, has the handle 0xFFFC, so no handle
// outgrows a word.
constexpr size_t kSlots = (0x10000 - kFirstHandle) / kHandleStep;

// The picture is held with 32 bits per pixel, whatever depth was asked for. planes and bitsPixel
// only remember the depth that GetObject and GetDIBits report.
struct GdiBitmap {
    QImage image;
    BYTE planes = 1;
    BYTE bitsPixel = 32;
    // Set and cleared by PaintInto and DeleteDC. While it is not 0 a painter is open on the image,
    // so DeleteObject refuses the bitmap and no second context may select it.
    HDC selectedIn = 0;   // the memory context it is selected into, 0 none
};

enum class ObjectKind { Bitmap, Font, Pen, Brush };

// One record serves all kinds; kind tells which of the other fields count. FindBitmap and FontOf
// check it, so a pen's handle is not mistaken for a bitmap's.
struct GdiObject {
    ObjectKind kind = ObjectKind::Bitmap;
    GdiBitmap bitmap;
    LOGFONT font;
    int penStyle = PS_SOLID;
    int penWidth = 0;
    DWORD colour = 0;
};

struct HandleTable {
    // Each object stays where it was made: a painter of a memory context holds its picture.
    std::vector<std::unique_ptr<GdiObject>> entries;
    size_t next = 0;   // where the search for a free slot starts
    size_t live = 0;
};

HandleTable& Table()
{
    static HandleTable table;
    return table;
}

// A new handle for the bitmap. Free entries are taken round the table, so that a handle deleted
// just now is not given out again at once (a stale copy then finds no object).
HGDIOBJ AddObject(GdiObject object)
{
    HandleTable& t = Table();
    // A full table answers 0, which callers pass on as a failed creation. With this test passed,
    // the loop below is sure to meet a free slot within one round.
    if (t.live >= kSlots)
        return 0;
    for (size_t tries = 0; tries < kSlots; ++tries) {
        const size_t slot = t.next;
        // The search position moves on even past slots in use, so the next call starts behind the
        // slot given out now.
        t.next = (t.next + 1) % kSlots;
        if (slot >= t.entries.size())
            t.entries.resize(slot + 1);
        if (!t.entries[slot]) {
            t.entries[slot] = std::make_unique<GdiObject>(std::move(object));
            ++t.live;
            return static_cast<HBITMAP>(kFirstHandle + slot * kHandleStep);
        }
    }
    return 0;
}

HBITMAP AddBitmap(GdiBitmap bitmap)
{
    GdiObject o;
    o.bitmap = std::move(bitmap);
    return AddObject(std::move(o));
}

GdiObject* FindObject(HGDIOBJ handle)
{
    // Stock handles lie below kFirstHandle and are turned away here, as is 0. The remainder test
    // rejects numbers between two handles, such as 0x102.
    if (handle < kFirstHandle || (handle - kFirstHandle) % kHandleStep != 0)
        return nullptr;
    HandleTable& t = Table();
    const size_t slot = (handle - kFirstHandle) / kHandleStep;
    if (slot >= t.entries.size() || !t.entries[slot])
        return nullptr;
    // The pointer stays good while other objects come and go, because the table holds each object
    // by its own allocation; it ends with DeleteObject.
    return &*t.entries[slot];
}

GdiBitmap* FindBitmap(HGDIOBJ handle)
{
    GdiObject* o = FindObject(handle);
    return o != nullptr && o->kind == ObjectKind::Bitmap ? &o->bitmap : nullptr;
}

// ---- pixels ----

size_t RowBytes(int width, UINT bitsPerPixel)
{
    // Windows 3.1 keeps the rows of a device-dependent bitmap word-aligned.
    return ((static_cast<size_t>(width) * bitsPerPixel + 15) / 16) * 2;
}

// A bitmap's picture of rows of Windows bits (rows word-aligned, top row first), each pixel's
// colour given by pixelOf(row, x); all black without bits.
template <typename PixelOf>
QImage ImageOfRows(int width, int height, UINT bitsPerPixel, const BYTE* bits, PixelOf pixelOf)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A null image means Qt could not make one of this size. It is returned as it is and
    // CreateBitmap tests for it.
    if (image.isNull())
        return image;
    image.fill(Qt::black);
    if (bits == nullptr)
        return image;
    const size_t stride = RowBytes(width, bitsPerPixel);
    for (int y = 0; y < height; ++y) {
        const BYTE* row = bits + stride * static_cast<size_t>(y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            out[x] = pixelOf(row, x);
    }
    return image;
}

QImage MonochromeImage(int width, int height, const BYTE* bits)
{
    return ImageOfRows(width, height, 1, bits, [](const BYTE* row, int x) {
        // The leftmost pixel is the highest bit: x = 10 reads byte 1 with the mask 0x20. A set bit
        // is white.
        return (row[x / 8] & (0x80 >> (x % 8))) != 0 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    });
}

QImage TrueColourImage(int width, int height, UINT bitsPerPixel, const BYTE* bits)
{
    // 3 bytes a pixel at 24 bits and 4 at 32. Windows stores blue first, so the bytes are read
    // backwards for qRgb, and a fourth byte is ignored.
    const size_t step = bitsPerPixel / 8;
    return ImageOfRows(width, height, bitsPerPixel, bits, [step](const BYTE* row, int x) {
        const BYTE* p = row + step * static_cast<size_t>(x);
        return qRgb(p[2], p[1], p[0]);
    });
}

// The default colour table of a palette depth: black and white; the 16 VGA colours; for 8 bits
// the 20 static colours of the system palette at both ends and, between them, a 6 x 6 x 6
// colour cube and a ramp of 20 greys.
const std::vector<QRgb>& DefaultColourTable(UINT bitsPerPixel)
{
    static const std::vector<QRgb> mono = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    static const std::vector<QRgb> vga = {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
    static const std::vector<QRgb> system = [] {
        std::vector<QRgb> t = {qRgb(0, 0, 0),       qRgb(128, 0, 0),     qRgb(0, 128, 0),   qRgb(128, 128, 0),
                               qRgb(0, 0, 128),     qRgb(128, 0, 128),   qRgb(0, 128, 128), qRgb(192, 192, 192),
                               qRgb(192, 220, 192), qRgb(166, 202, 240)};
        // Red runs fastest: i = 1 is (51, 0, 0) and i = 6 is (0, 51, 0). The cube takes the
        // indices 10 to 225, the greys 226 to 245 and the last ten colours 246 to 255, which makes
        // 256 entries, so any byte is a valid index.
        for (int i = 0; i < 216; ++i)
            t.push_back(qRgb((i % 6) * 51, (i / 6 % 6) * 51, (i / 36) * 51));
        for (int i = 1; i <= 20; ++i)
            t.push_back(qRgb(i * 12, i * 12, i * 12));
        const QRgb top[] = {qRgb(255, 251, 240), qRgb(160, 160, 164), qRgb(128, 128, 128), qRgb(255, 0, 0),
                            qRgb(0, 255, 0),     qRgb(255, 255, 0),   qRgb(0, 0, 255),     qRgb(255, 0, 255),
                            qRgb(0, 255, 255),   qRgb(255, 255, 255)};
        t.insert(t.end(), std::begin(top), std::end(top));
        return t;
    }();
    return bitsPerPixel == 1 ? mono : bitsPerPixel == 4 ? vga : system;
}

// The palette index of a pixel in a row of a palette depth.
unsigned IndexAt(const BYTE* row, int x, UINT bitsPerPixel)
{
    switch (bitsPerPixel) {
    // At 1 bit, x = 5 shifts its byte right by 2. At 4 bits, the even pixel is the high half of
    // the byte, so x = 3 reads the low half of byte 1.
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1u;
    case 4: return (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xFu;
    default: return row[x];
    }
}

// The inverse of IndexAt. At 1 and 4 bits only the pixel's own bits change, so neighbours in the
// same byte survive.
void PutIndex(BYTE* row, int x, UINT bitsPerPixel, unsigned index)
{
    switch (bitsPerPixel) {
    case 1: {
        const BYTE bit = static_cast<BYTE>(0x80 >> (x % 8));
        row[x / 8] = static_cast<BYTE>(index != 0 ? row[x / 8] | bit : row[x / 8] & ~bit);
        break;
    }
    case 4: {
        const int shift = x % 2 == 0 ? 4 : 0;
        row[x / 2] = static_cast<BYTE>((row[x / 2] & ~(0xF << shift)) | ((index & 0xF) << shift));
        break;
    }
    default: row[x] = static_cast<BYTE>(index);
    }
}

QImage PaletteImage(int width, int height, UINT bitsPerPixel, const BYTE* bits)
{
    // The table is a static of DefaultColourTable, so the reference caught by the lambda stays
    // valid. It has an entry for each index the depth can express.
    const std::vector<QRgb>& table = DefaultColourTable(bitsPerPixel);
    return ImageOfRows(width, height, bitsPerPixel, bits,
                       [&table, bitsPerPixel](const BYTE* row, int x) { return table[IndexAt(row, x, bitsPerPixel)]; });
}

// ---- resources ----

std::string ResourceKey(LPCSTR name)
{
    const auto value = reinterpret_cast<std::uintptr_t>(name);
    // By the Windows convention a pointer value below 0x10000 is a number and not an address, and
    // must not be read as text. Resource 5 gets the key "#5", the same key as the string "#5".
    if (value < 0x10000)
        return "#" + std::to_string(value);
    std::string key = name;
    // Resource names are kept in upper case, so any case finds them.
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); });
    return key;
}

std::map<std::string, QImage>& Resources()
{
    static std::map<std::string, QImage> resources;
    return resources;
}

}  // namespace

// ---- exported functions ----

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    if (width < 0 || height < 0)
        return 0;
    // A bitmap without area becomes a single black monochrome pixel and its bits are not read.
    if (width == 0 || height == 0) {
        width = height = 1;
        planes = bitsPerPixel = 1;
        bits = nullptr;
    }
    const UINT depth = std::max(1u, planes) * std::max(1u, bitsPerPixel);
    const auto* data = static_cast<const BYTE*>(bits);
    GdiBitmap b;
    b.planes = static_cast<BYTE>(std::max(1u, planes));
    b.bitsPixel = static_cast<BYTE>(std::max(1u, bitsPerPixel));
    if (depth == 1) {
        b.image = MonochromeImage(width, height, data);
    } else if (depth == 24 || depth == 32) {
        b.image = TrueColourImage(width, height, depth, data);
    } else if (depth == 4 || depth == 8) {
        b.image = PaletteImage(width, height, depth, data);
    } else {
        // Bits of another depth, such as 16, cannot be converted here and are refused. Without
        // bits such a bitmap is still made, all black, and keeps the depth it was asked for.
        if (data != nullptr)
            return 0;
        b.image = TrueColourImage(width, height, 32, nullptr);
    }
    if (b.image.isNull())
        return 0;
    return AddBitmap(std::move(b));
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height)
{
    if (width <= 0 || height <= 0)
        return CreateBitmap(0, 0, 1, 1, nullptr);
    return CreateBitmap(width, height, 1, 32, nullptr);
}

HBITMAP LoadBitmap(HINSTANCE instance, LPCSTR name)
{
    if (instance == 0 || name == nullptr)
        return 0;
    const auto it = Resources().find(ResourceKey(name));
    if (it == Resources().end())
        return 0;
    // Each call makes a new bitmap, which the caller frees with DeleteObject. Drawing on it leaves
    // the registered picture alone, since Qt images copy their shared pixels on the first write.
    return kvgdi::BitmapFromImage(it->second);
}

BOOL DeleteObject(HGDIOBJ object)
{
    const GdiObject* o = FindObject(object);
    // Only a bitmap is protected while selected. A font, pen or brush can be deleted while a
    // context still names it, and drawing then falls back to the system font, a solid black pen or
    // a white brush.
    if (o == nullptr || (o->kind == ObjectKind::Bitmap && o->bitmap.selectedIn != 0))
        return FALSE;
    HandleTable& t = Table();
    t.entries[(object - kFirstHandle) / kHandleStep].reset();
    --t.live;
    return TRUE;
}

int GetObject(HGDIOBJ object, int size, void* buffer)
{
    LOGFONT font;
    // Fonts are tried first because FontOf also knows the stock fonts, which have no table entry.
    // Pens and brushes match neither test and answer 0.
    if (kvgdi::FontOf(object, font)) {
        if (buffer == nullptr)
            return static_cast<int>(sizeof(LOGFONT));
        // A short buffer gets the first bytes of the record, a long one no more than the record
        // holds, and a negative size copies nothing.
        const int n = std::clamp(size, 0, static_cast<int>(sizeof font));
        std::memcpy(buffer, &font, static_cast<size_t>(n));
        return n;
    }
    const GdiBitmap* b = FindBitmap(object);
    if (b == nullptr)
        return 0;
    if (buffer == nullptr)
        return static_cast<int>(sizeof(BITMAP));
    BITMAP info;
    info.bmWidth = b->image.width();
    info.bmHeight = b->image.height();
    info.bmPlanes = b->planes;
    info.bmBitsPixel = b->bitsPixel;
    // Computed from the depth the bitmap was created with, not from the 32-bit picture: a
    // monochrome bitmap 17 pixels wide reports 4 bytes a row.
    info.bmWidthBytes = static_cast<int>(RowBytes(info.bmWidth, static_cast<UINT>(b->planes) * b->bitsPixel));
    const int n = std::clamp(size, 0, static_cast<int>(sizeof info));
    std::memcpy(buffer, &info, static_cast<size_t>(n));
    return n;
}

// ---- for the class library and the program's start ----

void kvgdi::RegisterBitmapResource(const char* name, const QImage& picture)
{
    if (name != nullptr)
        Resources()[ResourceKey(name)] = picture;
}

HBITMAP kvgdi::BitmapFromImage(const QImage& image)
{
    if (image.isNull())
        return 0;
    GdiBitmap b;
    // Transparency is kept when the picture has it, and drawing the bitmap with StretchBitmap
    // honours it, while StretchBlt drops it.
    b.image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    b.bitsPixel = 32;
    return AddBitmap(std::move(b));
}

// The pointer leads into the handle table and must not be kept beyond DeleteObject.
QImage* kvgdi::BitmapImage(HBITMAP bitmap)
{
    GdiBitmap* b = FindBitmap(bitmap);
    return b != nullptr ? &b->image : nullptr;
}

QPixmap kvgdi::BitmapPixmap(HBITMAP bitmap)
{
    const QImage* image = BitmapImage(bitmap);
    return image != nullptr ? QPixmap::fromImage(*image) : QPixmap();
}

std::size_t kvgdi::LiveObjectCount() { return Table().live; }

// ---- fonts, pens, brushes and text ----

namespace {

// Stock handles are even numbers counted from here, below the first table handle, so the two
// ranges never meet. Index 3 is 0x10 + 6 = 0x16, and StockIndex turns it back into 3.
constexpr HGDIOBJ kFirstStock = 0x10;

HGDIOBJ StockHandle(int index)
{
    return static_cast<HGDIOBJ>(kFirstStock + 2 * index);
}

bool IsStock(HGDIOBJ object)
{
    return object >= kFirstStock && object <= StockHandle(SYSTEM_FIXED_FONT);
}

int StockIndex(HGDIOBJ object)
{
    return (object - kFirstStock) / 2;
}

std::string FixedFace()
{
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family().toStdString();
}

LOGFONT StockFont(int index)
{
    LOGFONT lf;
    // A positive height is a cell height, so QtFontOfLogFont shrinks the characters until the
    // whole cell fits.
    lf.lfHeight = 16;  // the system fonts' cell height at 96 pixels per inch
    lf.lfWeight = index == SYSTEM_FONT ? FW_BOLD : FW_NORMAL;
    const std::string face = index == SYSTEM_FONT ? std::string() : FixedFace();
    std::strncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    lf.lfCharSet = index == OEM_FIXED_FONT ? OEM_CHARSET : ANSI_CHARSET;
    lf.lfPitchAndFamily = index == SYSTEM_FONT ? VARIABLE_PITCH : FIXED_PITCH;
    return lf;
}

TCanvas* CanvasOf(HDC dc)
{
    return dc == 0 ? nullptr : TCanvas::FromHandle(dc);
}

// Device units per logical unit, with their sign (MM_LOMETRIC's y grows upwards).
double ScaleX(const TGdiState& g)
{
    switch (g.MapMode) {
    // A unit is a tenth of a millimetre, and an inch has 254 of them. At 96 dots per inch 100
    // units make 37.8 pixels.
    case MM_LOMETRIC: return g.Device.DpiX / 254.0;
    case MM_ANISOTROPIC: return g.WindowExt.x == 0 ? 1.0 : static_cast<double>(g.ViewportExt.x) / g.WindowExt.x;
    default: return 1.0;
    }
}

double ScaleY(const TGdiState& g)
{
    switch (g.MapMode) {
    // Negative because y grows upwards in this mode while device rows grow downwards. Callers that
    // need a size must take the absolute value.
    case MM_LOMETRIC: return -g.Device.DpiY / 254.0;
    case MM_ANISOTROPIC: return g.WindowExt.y == 0 ? 1.0 : static_cast<double>(g.ViewportExt.y) / g.WindowExt.y;
    default: return 1.0;
    }
}

QPointF ToDevice(const TGdiState& g, double x, double y)
{
    // Window origin off, scale, viewport origin on. With window origin 100, window extent 1000,
    // viewport extent 500 and viewport origin 20, x = 300 gives 200 * 0.5 + 20 = 120. DPtoLP
    // undoes these steps in reverse.
    return {(x - g.WindowOrg.x) * ScaleX(g) + g.ViewportOrg.x, (y - g.WindowOrg.y) * ScaleY(g) + g.ViewportOrg.y};
}

LOGFONT SelectedFont(const TGdiState& g)
{
    LOGFONT lf;
    // Covers a context in which no font was selected as well as one whose font has been deleted
    // since.
    if (!kvgdi::FontOf(g.Font, lf))
        lf = StockFont(SYSTEM_FONT);
    return lf;
}

// The selected font as Qt draws it on the device.
QFont DeviceFont(const TGdiState& g)
{
    const LOGFONT lf = SelectedFont(g);
    // A height of 0 asks for the default, 16 pixels at 96 dots per inch, which is 100 at 600.
    // Other heights are logical units, and the sign is dropped here; QtFontOfLogFont reads its
    // meaning from lfHeight again.
    const double height = lf.lfHeight == 0 ? 16.0 * g.Device.DpiY / 96.0 : std::abs(lf.lfHeight * ScaleY(g));
    return kvgdi::QtFontOfLogFont(lf, std::max(1, static_cast<int>(std::lround(height))));
}

QColor ColourOf(DWORD colour)
{
    // The top byte of a Windows colour value holds no colour component, so it is masked off before
    // the conversion.
    return vcl::QtColor(static_cast<TColor>(colour & 0xFFFFFF));
}

int Round(double v)
{
    return static_cast<int>(std::lround(v));
}

}  // namespace

bool kvgdi::FontOf(HFONT font, LOGFONT& out)
{
    if (IsStock(font)) {
        const int index = StockIndex(font);
        // The stock range also holds pens and brushes, and these are not fonts.
        if (index != OEM_FIXED_FONT && index != SYSTEM_FONT && index != SYSTEM_FIXED_FONT)
            return false;
        out = StockFont(index);
        return true;
    }
    const GdiObject* o = FindObject(font);
    if (o == nullptr || o->kind != ObjectKind::Font)
        return false;
    out = o->font;
    return true;
}

QFont kvgdi::QtFontOfLogFont(const LOGFONT& lf, int deviceHeight)
{
    const QString face = QString::fromUtf8(lf.lfFaceName, static_cast<int>(strnlen(lf.lfFaceName, LF_FACESIZE)));
    QFont f = face.isEmpty() ? QFont() : QFont(face);
    if (face.isEmpty())
        f.setStyleHint(QFont::SansSerif);
    // Measures must not depend on the device's hinting: the preview places text by the printer's.
    f.setHintingPreference(QFont::PreferNoHinting);
    // A weight of 0 means "don't care" and becomes normal; the clamp keeps other values within the
    // usual scale of 100 to 900.
    f.setWeight(static_cast<QFont::Weight>(std::clamp(lf.lfWeight == 0 ? FW_NORMAL : lf.lfWeight, 100, 900)));
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    f.setPixelSize(deviceHeight);
    if (lf.lfHeight > 0) {
        // A cell height: the character height is what is left after the internal leading.
        const double cell = QFontMetricsF(f).height();
        // Scales the size by wanted height over measured height. If 16 pixels were asked for and
        // the font at that size is 20 high, the new size is 16 * 16 / 20 = 12.8, rounded to 13. A
        // negative lfHeight skips this, being the character height already.
        if (cell > 0)
            f.setPixelSize(std::max(1, Round(deviceHeight * deviceHeight / cell)));
    }
    return f;
}

QString kvgdi::TextOfBytes(const LOGFONT& font, const char* text, int count)
{
    if (text == nullptr || count <= 0)
        return QString();
    if (font.lfCharSet != OEM_CHARSET)
        return QString::fromUtf8(text, count);
    std::string oem(text, static_cast<size_t>(count));
    // Three bytes are reserved for each OEM character, as a character may grow in UTF-8, and one
    // more for the closing zero.
    std::string ansi(oem.size() * 3 + 1, '\0');
    OemToAnsi(oem.c_str(), ansi.data());
    return QString::fromUtf8(ansi.c_str());
}

HFONT CreateFontIndirect(const LOGFONT* font)
{
    if (font == nullptr)
        return 0;
    GdiObject o;
    o.kind = ObjectKind::Font;
    o.font = *font;
    // The caller's face name may fill the whole array, so the copy is closed with a zero by force.
    o.font.lfFaceName[LF_FACESIZE - 1] = '\0';
    return AddObject(std::move(o));
}

HGDIOBJ GetStockObject(int index)
{
    switch (index) {
    case WHITE_BRUSH: case LTGRAY_BRUSH: case BLACK_BRUSH: case NULL_BRUSH: case WHITE_PEN: case BLACK_PEN:
    case NULL_PEN: case OEM_FIXED_FONT: case SYSTEM_FONT: case SYSTEM_FIXED_FONT:
        break;
    default:
        return 0;
    }
    return StockHandle(index);
}

// The width is in logical units and is scaled only when DevicePen draws. A width of 0, also given
// for negative ones, draws as one device pixel.
HPEN CreatePen(int style, int width, DWORD colour)
{
    GdiObject o;
    o.kind = ObjectKind::Pen;
    o.penStyle = style;
    o.penWidth = std::max(0, width);
    o.colour = colour;
    return AddObject(std::move(o));
}

HBRUSH CreateSolidBrush(DWORD colour)
{
    GdiObject o;
    o.kind = ObjectKind::Brush;
    o.colour = colour;
    return AddObject(std::move(o));
}

// Selects a bitmap into a memory context (below).
HGDIOBJ SelectBitmap(HDC dc, HBITMAP bitmap);

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    TCanvas* c = CanvasOf(dc);
    if (c == nullptr)
        return 0;
    TGdiState& g = c->Gdi;
    auto swap = [](WORD& slot, HGDIOBJ value, int stockDefault) {
        // A slot of 0 means nothing was selected yet. The matching stock handle is returned in its
        // place, so a caller can always select the old object back and never mistakes 0 for an
        // error.
        const HGDIOBJ old = slot == 0 ? StockHandle(stockDefault) : slot;
        slot = value;
        return old;
    };
    if (IsStock(object)) {
        const int index = StockIndex(object);
        // The tests go from the highest index down and rely on the stock numbers being ordered
        // brushes, pens, fonts.
        if (index >= OEM_FIXED_FONT)
            return swap(g.Font, object, SYSTEM_FONT);
        if (index >= WHITE_PEN)
            return swap(g.Pen, object, BLACK_PEN);
        return swap(g.Brush, object, WHITE_BRUSH);
    }
    const GdiObject* o = FindObject(object);
    if (o == nullptr)
        return 0;
    switch (o->kind) {
    // Bitmaps need a memory context; for any other context SelectBitmap answers 0 and changes
    // nothing.
    case ObjectKind::Bitmap: return SelectBitmap(dc, object);
    case ObjectKind::Font: return swap(g.Font, object, SYSTEM_FONT);
    case ObjectKind::Pen: return swap(g.Pen, object, BLACK_PEN);
    case ObjectKind::Brush: return swap(g.Brush, object, WHITE_BRUSH);
    default: return 0;
    }
}

BOOL GetTextMetrics(HDC dc, TEXTMETRIC* tm)
{
    TCanvas* c = CanvasOf(dc);
    if (c == nullptr || tm == nullptr)
        return FALSE;
    const TGdiState& g = c->Gdi;
    const LOGFONT lf = SelectedFont(g);
    const QFont f = DeviceFont(g);
    const QFontMetricsF fm(f);
    const double sy = std::abs(ScaleY(g)), sx = std::abs(ScaleX(g));
    *tm = TEXTMETRIC();
    // Qt measures in device pixels, so each figure is divided by the scale to give logical units.
    // The scales are absolute values, otherwise MM_LOMETRIC would give negative heights.
    tm->tmAscent = Round(fm.ascent() / sy);
    tm->tmDescent = Round(fm.descent() / sy);
    // The sum of the two rounded parts, so ascent and descent always add up to the height exactly.
    tm->tmHeight = tm->tmAscent + tm->tmDescent;
    tm->tmInternalLeading = std::max(0, tm->tmHeight - Round(f.pixelSize() / sy));
    tm->tmExternalLeading = Round(std::max(0.0, fm.leading()) / sy);
    tm->tmAveCharWidth = Round(fm.averageCharWidth() / sx);
    tm->tmMaxCharWidth = Round(fm.maxWidth() / sx);
    tm->tmWeight = lf.lfWeight == 0 ? FW_NORMAL : lf.lfWeight;
    tm->tmItalic = lf.lfItalic;
    tm->tmUnderlined = lf.lfUnderline;
    tm->tmStruckOut = lf.lfStrikeOut;
    // The low bit reads the other way round from its Windows name: set means variable pitch.
    tm->tmPitchAndFamily = QFontInfo(f).fixedPitch() ? 0 : 1;
    tm->tmCharSet = lf.lfCharSet;
    return TRUE;
}

BOOL GetTextExtentPoint(HDC dc, LPCSTR text, int count, SIZE* size)
{
    TCanvas* c = CanvasOf(dc);
    if (c == nullptr || size == nullptr)
        return FALSE;
    const TGdiState& g = c->Gdi;
    const QFontMetricsF fm(DeviceFont(g));
    // Null text or a count of 0 gives an empty string, so the width is 0 while the height is still
    // that of the font.
    const QString s = kvgdi::TextOfBytes(SelectedFont(g), text, count);
    size->cx = Round(fm.horizontalAdvance(s) / std::abs(ScaleX(g)));
    size->cy = Round(fm.height() / std::abs(ScaleY(g)));
    return TRUE;
}

DWORD GetTextExtent(HDC dc, LPCSTR text, int count)
{
    SIZE size;
    if (!GetTextExtentPoint(dc, text, count, &size))
        return 0;
    // Both sizes must fit a word of the result, so a width of 70000 is reported as 65535 instead
    // of wrapping round.
    return MAKELONG(static_cast<WORD>(std::clamp<LONG>(size.cx, 0, 0xFFFF)),
                    static_cast<WORD>(std::clamp<LONG>(size.cy, 0, 0xFFFF)));
}

namespace {

// Draws a text run at a device point (its cell's top-left corner); its device width.
double DrawRun(TCanvas& c, const QPointF& at, const QString& s)
{
    const TGdiState& g = c.Gdi;
    const QFont f = DeviceFont(g);
    const QFontMetricsF fm(f);
    const double width = fm.horizontalAdvance(s);
    QPainter* p = c.Painter();
    // The width is returned even when there is nothing to paint on, as TabbedTextOut needs it to
    // place the next run.
    if (p == nullptr)
        return width;
    if (g.BkMode == OPAQUE)
        p->fillRect(QRectF(at.x(), at.y(), width, fm.height()), ColourOf(static_cast<DWORD>(g.BkColor)));
    p->setFont(f);
    p->setPen(ColourOf(static_cast<DWORD>(g.TextColor)));
    // Qt places text by its baseline and the caller gives the top of the cell, hence the added
    // ascent.
    p->drawText(QPointF(at.x(), at.y() + fm.ascent()), s);
    return width;
}

}  // namespace

BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count)
{
    TCanvas* c = CanvasOf(dc);
    if (c == nullptr)
        return FALSE;
    DrawRun(*c, ToDevice(c->Gdi, x, y), kvgdi::TextOfBytes(SelectedFont(c->Gdi), text, count));
    return TRUE;
}

LONG TabbedTextOut(HDC dc, int x, int y, LPCSTR text, int count, int tabCount, const int* tabs, int origin)
{
    TCanvas* c = CanvasOf(dc);
    if (c == nullptr || text == nullptr || count < 0)
        return 0;
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    // The distance between stops: the single tab given, or eight average characters without one.
    // With a longer list it takes over once the stops are used up.
    const int every = tabCount > 0 && tabs != nullptr ? tabs[0] : 8 * std::max(1, tm.tmAveCharWidth);
    int at = x;
    int start = 0, tabIndex = 0;
    const LOGFONT lf = SelectedFont(c->Gdi);
    // Runs one step past the text, so that the last run is drawn by the same code as those ended
    // by a tab.
    for (int i = 0; i <= count; ++i) {
        if (i < count && text[i] != '\t')
            continue;
        const QString run = kvgdi::TextOfBytes(lf, text + start, i - start);
        const double width = DrawRun(*c, ToDevice(c->Gdi, at, y), run);
        // The position is kept in logical units and rounded after each run, so the next run starts
        // at a whole unit.
        at += Round(width / std::abs(ScaleX(c->Gdi)));
        if (i < count) {
            int stop = 0;
            if (tabCount > 1 && tabs != nullptr) {
                // Stops already reached are passed over for good, so a tab always moves forward
                // and tabIndex never goes back.
                while (tabIndex < tabCount && origin + tabs[tabIndex] <= at)
                    ++tabIndex;
                stop = tabIndex < tabCount ? origin + tabs[tabIndex] : at + every;
            } else {
                // The next multiple after the current position: with stops every 64 and origin 0,
                // both 64 and 70 lead to 128.
                stop = origin + ((at - origin) / std::max(1, every) + 1) * std::max(1, every);
            }
            at = stop;
        }
        start = i + 1;
    }
    return static_cast<LONG>(MAKELONG(static_cast<WORD>(std::clamp(at - x, 0, 0xFFFF)),
                                      static_cast<WORD>(std::clamp(tm.tmHeight, 0, 0xFFFF))));
}

DWORD SetTextColor(HDC dc, DWORD colour)
{
    TCanvas* c = CanvasOf(dc);
    if (c == nullptr)
        return 0;
    const DWORD old = static_cast<DWORD>(c->Gdi.TextColor);
    c->Gdi.TextColor = static_cast<TColor>(colour);
    return old;
}

DWORD SetBkColor(HDC dc, DWORD colour)
{
    TCanvas* c = CanvasOf(dc);
    if (c == nullptr)
        return 0;
    const DWORD old = static_cast<DWORD>(c->Gdi.BkColor);
    c->Gdi.BkColor = static_cast<TColor>(colour);
    return old;
}

int SetBkMode(HDC dc, int mode)
{
    TCanvas* c = CanvasOf(dc);
    // An unknown mode is refused and the old one kept; 0 tells the caller so.
    if (c == nullptr || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    const int old = c->Gdi.BkMode;
    c->Gdi.BkMode = mode;
    return old;
}

namespace {

// The selected pen as Qt draws it (NoPen for the null pen).
QPen DevicePen(const TGdiState& g)
{
    // These defaults, solid black of width 0, hold when no pen is selected or the selected one has
    // been deleted.
    int style = PS_SOLID, width = 0;
    DWORD colour = 0;
    if (IsStock(g.Pen)) {
        const int index = StockIndex(g.Pen);
        style = index == NULL_PEN ? PS_NULL : PS_SOLID;
        colour = index == WHITE_PEN ? 0xFFFFFF : 0;
    } else if (const GdiObject* o = FindObject(g.Pen); o != nullptr && o->kind == ObjectKind::Pen) {
        style = o->penStyle;
        width = o->penWidth;
        colour = o->colour;
    }
    if (style == PS_NULL)
        return QPen(Qt::NoPen);
    QPen pen(ColourOf(colour));
    // The pen's width follows the horizontal scale: 5 units in MM_LOMETRIC at 254 dots per inch
    // are 5 pixels. It never drops below one pixel, so thin lines stay visible.
    pen.setWidthF(std::max(1.0, width * std::abs(ScaleX(g))));
    pen.setStyle(style == PS_DOT ? Qt::DotLine : style == PS_DASH ? Qt::DashLine : Qt::SolidLine);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

QBrush DeviceBrush(const TGdiState& g)
{
    if (g.Brush == 0)
        return QBrush(Qt::white);
    if (IsStock(g.Brush)) {
        switch (StockIndex(g.Brush)) {
        case LTGRAY_BRUSH: return QBrush(QColor(192, 192, 192));
        case BLACK_BRUSH: return QBrush(Qt::black);
        case NULL_BRUSH: return QBrush(Qt::NoBrush);
        default: return QBrush(Qt::white);
        }
    }
    const GdiObject* o = FindObject(g.Brush);
    return o != nullptr && o->kind == ObjectKind::Brush ? QBrush(ColourOf(o->colour)) : QBrush(Qt::white);
}

}  // namespace

DWORD MoveTo(HDC dc, int x, int y)
{
    TCanvas* c = CanvasOf(dc);
    if (c == nullptr)
        return 0;
    const POINT old = c->Gdi.CurrentPos;
    c->Gdi.CurrentPos = POINT{x, y};
    // The old position is packed into two words, so only the low 16 bits of each coordinate
    // survive.
    return MAKELONG(static_cast<WORD>(old.x), static_cast<WORD>(old.y));
}

BOOL LineTo(HDC dc, int x, int y)
{
    TCanvas* c = CanvasOf(dc);
    if (c == nullptr)
        return FALSE;
    const POINT from = c->Gdi.CurrentPos;
    // The position moves on even when there is no painter, which keeps a chain of LineTo calls
    // correct.
    c->Gdi.CurrentPos = POINT{x, y};
    if (QPainter* p = c->Painter()) {
        p->setPen(DevicePen(c->Gdi));
        p->drawLine(ToDevice(c->Gdi, from.x, from.y), ToDevice(c->Gdi, x, y));
    }
    return TRUE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom)
{
    TCanvas* c = CanvasOf(dc);
    if (c == nullptr)
        return FALSE;
    if (QPainter* p = c->Painter()) {
        p->setPen(DevicePen(c->Gdi));
        p->setBrush(DeviceBrush(c->Gdi));
        // In MM_LOMETRIC the logical top lies at the larger device row, so the rectangle is put in
        // order before it is drawn.
        p->drawRect(QRectF(ToDevice(c->Gdi, left, top), ToDevice(c->Gdi, right, bottom)).normalized());
    }
    return TRUE;
}

// ---- mapping modes ----

int SetMapMode(HDC dc, int mode)
{
    TCanvas* c = CanvasOf(dc);
    if (c == nullptr || (mode != MM_TEXT && mode != MM_LOMETRIC && mode != MM_ANISOTROPIC))
        return 0;
    const int old = c->Gdi.MapMode;
    // Only the mode changes. Origins and extents stay stored, and origins apply in all three
    // modes.
    c->Gdi.MapMode = mode;
    return old;
}

namespace {

// The shared body of the four setters below; field picks the pair. A refused extent returns the
// current pair, just like a successful call, so MM_ANISOTROPIC must be set before the extents.
DWORD SetPair(HDC dc, POINT TGdiState::*field, int x, int y, bool extent)
{
    TCanvas* c = CanvasOf(dc);
    if (c == nullptr)
        return 0;
    POINT& p = c->Gdi.*field;
    const POINT old = p;
    // Extents count only in MM_ANISOTROPIC, and are never 0.
    if (extent && (c->Gdi.MapMode != MM_ANISOTROPIC || x == 0 || y == 0))
        return MAKELONG(static_cast<WORD>(old.x), static_cast<WORD>(old.y));
    p = POINT{x, y};
    return MAKELONG(static_cast<WORD>(old.x), static_cast<WORD>(old.y));
}

}  // namespace

DWORD SetWindowExt(HDC dc, int x, int y) { return SetPair(dc, &TGdiState::WindowExt, x, y, true); }
DWORD SetViewportExt(HDC dc, int x, int y) { return SetPair(dc, &TGdiState::ViewportExt, x, y, true); }
DWORD SetWindowOrg(HDC dc, int x, int y) { return SetPair(dc, &TGdiState::WindowOrg, x, y, false); }
DWORD SetViewportOrg(HDC dc, int x, int y) { return SetPair(dc, &TGdiState::ViewportOrg, x, y, false); }

BOOL LPtoDP(HDC dc, POINT* points, int count)
{
    TCanvas* c = CanvasOf(dc);
    if (c == nullptr || points == nullptr)
        return FALSE;
    for (int i = 0; i < count; ++i) {
        const QPointF d = ToDevice(c->Gdi, points[i].x, points[i].y);
        // The points are replaced in place, rounded to whole pixels, so a trip through DPtoLP need
        // not return the same values.
        points[i] = POINT{Round(d.x()), Round(d.y())};
    }
    return TRUE;
}

BOOL DPtoLP(HDC dc, POINT* points, int count)
{
    TCanvas* c = CanvasOf(dc);
    if (c == nullptr || points == nullptr)
        return FALSE;
    const TGdiState& g = c->Gdi;
    for (int i = 0; i < count; ++i) {
        const double x = (points[i].x - g.ViewportOrg.x) / ScaleX(g) + g.WindowOrg.x;
        const double y = (points[i].y - g.ViewportOrg.y) / ScaleY(g) + g.WindowOrg.y;
        points[i] = POINT{Round(x), Round(y)};
    }
    return TRUE;
}

// ---- devices and printing ----

int GetDeviceCaps(HDC dc, int index)
{
    TCanvas* c = CanvasOf(dc);
    if (c == nullptr)
        return 0;
    const TDeviceCaps& d = c->Gdi.Device;
    switch (index) {
    // Millimetres from pixels: 4800 pixels at 600 dots per inch are 203.2, reported as 203. The
    // guard avoids a division by zero.
    case HORZSIZE: return Round(d.HorzRes * 25.4 / std::max(1, d.DpiX));
    case VERTSIZE: return Round(d.VertRes * 25.4 / std::max(1, d.DpiY));
    case HORZRES: return d.HorzRes;
    case VERTRES: return d.VertRes;
    case LOGPIXELSX: return d.DpiX;
    case LOGPIXELSY: return d.DpiY;
    default: return 0;
    }
}

int Escape(HDC dc, int escape, int, LPCSTR, void* out)
{
    TCanvas* c = CanvasOf(dc);
    // Both escapes describe a sheet of paper, so a context that is not a printer answers 0. out
    // must have room for a POINT.
    if (c == nullptr || !c->Gdi.Device.Printer || out == nullptr)
        return 0;
    const TDeviceCaps& d = c->Gdi.Device;
    auto* point = static_cast<POINT*>(out);
    if (escape == GETPHYSPAGESIZE) {
        *point = POINT{d.PhysWidth > 0 ? d.PhysWidth : d.HorzRes, d.PhysHeight > 0 ? d.PhysHeight : d.VertRes};
        return 1;
    }
    if (escape == GETPRINTINGOFFSET) {
        *point = POINT{d.OffsetX, d.OffsetY};
        return 1;
    }
    return 0;
}

int StretchBitmap(HDC dc, int x, int y, int width, int height, HBITMAP bitmap, int srcX, int srcY, int srcWidth,
                  int srcHeight)
{
    TCanvas* c = CanvasOf(dc);
    const QImage* image = kvgdi::BitmapImage(bitmap);
    if (c == nullptr || image == nullptr)
        return 0;
    if (QPainter* p = c->Painter()) {
        const QRectF target = QRectF(ToDevice(c->Gdi, x, y), ToDevice(c->Gdi, x + width, y + height)).normalized();
        p->drawImage(target, *image, QRectF(srcX, srcY, srcWidth, srcHeight));
    }
    return srcHeight;
}

// ---- memory contexts ----

namespace {

// The painter is declared last and so destroyed first, before the canvas that was given a pointer
// to it.
struct MemoryContext {
    TCanvas canvas;
    HBITMAP stock = 0;      // the 1 x 1 monochrome bitmap it was made with
    HBITMAP selected = 0;
    std::unique_ptr<QPainter> painter;
};

std::map<HDC, std::unique_ptr<MemoryContext>>& MemoryContexts()
{
    static std::map<HDC, std::unique_ptr<MemoryContext>> contexts;
    return contexts;
}

MemoryContext* FindMemoryContext(HDC dc)
{
    // Contexts not made by CreateCompatibleDC are absent from this map, which is how they are told
    // from memory contexts.
    const auto it = MemoryContexts().find(dc);
    return it == MemoryContexts().end() ? nullptr : it->second.get();
}

// The stretch modes of contexts that were given one.
std::map<HDC, int>& StretchModes()
{
    static std::map<HDC, int> modes;
    return modes;
}

// Points the context's painter at the bitmap's picture.
void PaintInto(MemoryContext& m, HBITMAP bitmap)
{
    // The old painter must end before its bitmap is released, and the canvas must forget the
    // pointer before anything can draw through it.
    m.painter.reset();
    m.canvas.SetPainter(nullptr);
    GdiBitmap* b = FindBitmap(bitmap);
    if (b == nullptr)
        return;
    // The old bitmap is released before the new one is marked, which makes it free to be deleted
    // or selected elsewhere.
    if (GdiBitmap* old = FindBitmap(m.selected))
        old->selectedIn = 0;
    b->selectedIn = m.canvas.Handle();
    m.selected = bitmap;
    m.painter = std::make_unique<QPainter>(&b->image);
    m.canvas.SetPainter(m.painter.get());
}

}  // namespace

HGDIOBJ SelectBitmap(HDC dc, HBITMAP bitmap)
{
    MemoryContext* m = FindMemoryContext(dc);
    const GdiBitmap* b = FindBitmap(bitmap);
    if (m == nullptr || b == nullptr)
        return 0;
    // Selecting the bitmap a second time succeeds without reopening the painter, so the painter's
    // settings remain.
    if (b->selectedIn == dc)
        return bitmap;
    // Qt allows only one active painter on an image, so a bitmap held by another context is
    // refused.
    if (b->selectedIn != 0)
        return 0;
    const HBITMAP old = m->selected;
    PaintInto(*m, bitmap);
    return old;
}

HDC CreateCompatibleDC(HDC)
{
    auto m = std::make_unique<MemoryContext>();
    m->stock = CreateBitmap(1, 1, 1, 1, nullptr);
    if (m->stock == 0)
        return 0;
    const HDC dc = m->canvas.Handle();
    // The reference is taken before the move below. It stays valid because the map takes over the
    // pointer while the object itself stays where it is.
    MemoryContext& context = *m;
    MemoryContexts()[dc] = std::move(m);
    PaintInto(context, context.stock);
    return dc;
}

BOOL DeleteDC(HDC dc)
{
    MemoryContext* m = FindMemoryContext(dc);
    if (m == nullptr)
        return FALSE;
    // The painter ends first, while its image still exists. The selected bitmap is then released,
    // not deleted: it belongs to the caller. The stock bitmap may be the selected one, and
    // DeleteObject would refuse it with the mark still set.
    m->painter.reset();
    if (GdiBitmap* b = FindBitmap(m->selected))
        b->selectedIn = 0;
    DeleteObject(m->stock);
    // Forgotten along with the context, so that a later context with the same handle starts with
    // the default mode.
    StretchModes().erase(dc);
    MemoryContexts().erase(dc);
    return TRUE;
}

int SetStretchBltMode(HDC dc, int mode)
{
    if (dc == 0 || mode < BLACKONWHITE || mode > COLORONCOLOR)
        return 0;
    const int old = GetStretchBltMode(dc);
    StretchModes()[dc] = mode;
    return old;
}

int GetStretchBltMode(HDC dc)
{
    if (dc == 0)
        return 0;
    const auto it = StretchModes().find(dc);
    return it == StretchModes().end() ? BLACKONWHITE : it->second;
}

namespace {

// The picture a context draws on, when it can be read: a memory context's bitmap, or the
// picture a canvas's painter paints on.
const QImage* PictureOf(HDC dc)
{
    if (const MemoryContext* m = FindMemoryContext(dc))
        return kvgdi::BitmapImage(m->selected);
    const TCanvas* c = CanvasOf(dc);
    if (c == nullptr || c->Painter() == nullptr || c->Painter()->device() == nullptr)
        return nullptr;
    QPaintDevice* device = c->Painter()->device();
    // The device type is checked before the cast, because a painter may also draw on a widget, a
    // pixmap or a printer, whose pixels cannot be read this way.
    return device->devType() == QInternal::Image ? static_cast<const QImage*>(device) : nullptr;
}

}  // namespace

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop)
{
    TCanvas* target = CanvasOf(dest);
    const QImage* from = PictureOf(source);
    if (rop != SRCCOPY || target == nullptr || from == nullptr || width == 0 || height == 0 || srcWidth == 0 ||
        srcHeight == 0)
        return FALSE;
    // Negative sizes run to the left or upwards: srcX = 10 with srcWidth = -4 covers the columns 6
    // to 9. The direction is made up for by the mirroring below.
    const QRect sourceRect(std::min(srcX, srcX + srcWidth), std::min(srcY, srcY + srcHeight), std::abs(srcWidth),
                           std::abs(srcHeight));
    // The source's pixels as plain colours: a bitmap's transparency means nothing to a copy.
    QImage part = from->copy(sourceRect).convertToFormat(QImage::Format_RGB32);
    if (part.size() != QSize(std::abs(width), std::abs(height)))
        part = part.scaled(std::abs(width), std::abs(height), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // Two negative sizes cancel out, so the picture is turned over only when source and target run
    // in different directions.
    const bool mirrorX = (width < 0) != (srcWidth < 0);
    const bool mirrorY = (height < 0) != (srcHeight < 0);
    if (mirrorX || mirrorY)
        part = part.mirrored(mirrorX, mirrorY);
    QPainter* p = target->Painter();
    if (p == nullptr)
        return FALSE;
    const QRectF place = QRectF(ToDevice(target->Gdi, x, y), ToDevice(target->Gdi, x + width, y + height)).normalized();
    p->drawImage(place, part);
    return TRUE;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int srcX, int srcY, DWORD rop)
{
    // Width and height serve for both sides, so there is no scaling between source and target
    // units and a negative size causes no mirroring.
    return StretchBlt(dest, x, y, width, height, source, srcX, srcY, width, height, rop);
}

// ---- device-independent bitmaps ----

namespace {

constexpr LONG kLargestSide = 0x7FFF;

// A DIB's layout as its header gives it.
struct DibShape {
    int width = 0, height = 0;
    bool topDown = false;
    UINT depth = 0;
    size_t stride = 0;
    size_t colours = 0;   // entries of the colour table
};

bool ShapeOf(const BITMAPINFOHEADER* h, UINT usage, DibShape& out)
{
    if (h == nullptr || h->biSize < sizeof(BITMAPINFOHEADER) || usage != DIB_RGB_COLORS || h->biPlanes != 1 ||
        h->biCompression != BI_RGB)
        return false;
    const UINT depth = h->biBitCount;
    if (depth != 1 && depth != 4 && depth != 8 && depth != 24 && depth != 32)
        return false;
    // The range is checked before std::abs below, which would overflow for the smallest LONG. At
    // the largest size, 32767 by 32767 at 32 bits, the picture has 4294705156 bytes, which still
    // fits the DWORD biSizeImage.
    if (h->biWidth <= 0 || h->biWidth > kLargestSide || h->biHeight == 0 || h->biHeight < -kLargestSide ||
        h->biHeight > kLargestSide)
        return false;
    out.width = h->biWidth;
    out.height = std::abs(h->biHeight);
    out.topDown = h->biHeight < 0;
    out.depth = depth;
    // DIB rows are padded to 4 bytes, not to 2 like those of CreateBitmap: 10 pixels at 24 bits
    // are 240 bits, rounded up to 32 bytes.
    out.stride = ((static_cast<size_t>(out.width) * depth + 31) / 32) * 4;
    const size_t full = depth <= 8 ? size_t{1} << depth : 0;
    // A count of 0 in the header means a full table. A larger count is cut to what the depth can
    // address, and 24 and 32 bits have no table.
    out.colours = h->biClrUsed == 0 ? full : std::min<size_t>(h->biClrUsed, full);
    return true;
}

// The bitmap row of the DIB's scan line n (the DIB's top row lies on the bitmap's).
int RowOfScan(const DibShape& d, int n)
{
    // A positive height means the scans start at the bottom: with 5 rows, scan 0 is row 4.
    return d.topDown ? n : d.height - 1 - n;
}

unsigned NearestEntry(const std::vector<QRgb>& table, QRgb c)
{
    unsigned best = 0;
    long bestDistance = -1;
    for (size_t i = 0; i < table.size(); ++i) {
        const long dr = qRed(c) - qRed(table[i]), dg = qGreen(c) - qGreen(table[i]), db = qBlue(c) - qBlue(table[i]);
        const long distance = dr * dr + dg * dg + db * db;
        // Only a strictly smaller distance wins, so among equal colours the lowest index is taken:
        // white in the 8-bit table is 225, in the cube, and not 255.
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<unsigned>(i);
        }
    }
    return best;
}

void WriteDibRow(const DibShape& d, const std::vector<QRgb>& table, const QRgb* pixels, int count, BYTE* row)
{
    // Clears the padding, the unused fourth byte at 32 bits and the columns to the right of a
    // bitmap narrower than the DIB. It also gives PutIndex a clean row.
    std::memset(row, 0, d.stride);
    for (int x = 0; x < count; ++x) {
        const QRgb c = pixels[x];
        if (d.depth >= 24) {
            BYTE* p = row + static_cast<size_t>(x) * (d.depth / 8);
            p[0] = static_cast<BYTE>(qBlue(c));
            p[1] = static_cast<BYTE>(qGreen(c));
            p[2] = static_cast<BYTE>(qRed(c));
        } else {
            PutIndex(row, x, d.depth, NearestEntry(table, c));
        }
    }
}

void ReadDibRow(const DibShape& d, const RGBQUAD* table, const BYTE* row, int count, QRgb* pixels)
{
    for (int x = 0; x < count; ++x) {
        if (d.depth >= 24) {
            const BYTE* p = row + static_cast<size_t>(x) * (d.depth / 8);
            pixels[x] = qRgb(p[2], p[1], p[0]);
            continue;
        }
        const unsigned index = IndexAt(row, x, d.depth);
        // A pixel may name an entry beyond a shortened colour table; it becomes black and the
        // table is not read past its end.
        pixels[x] = index < d.colours ? qRgb(table[index].rgbRed, table[index].rgbGreen, table[index].rgbBlue)
                                      : qRgb(0, 0, 0);
    }
}

}  // namespace

int GetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage)
{
    GdiBitmap* b = FindBitmap(bitmap);
    if (b == nullptr || info == nullptr || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER))
        return 0;
    BITMAPINFOHEADER& h = info->bmiHeader;
    const QImage& image = b->image;
    // With no buffer and a bit count of 0 the caller only asks for the format: the header is
    // filled in and nothing else is checked or written.
    if (bits == nullptr && h.biBitCount == 0) {
        h.biWidth = image.width();
        h.biHeight = image.height();
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(b->planes * b->bitsPixel);
        h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(((static_cast<size_t>(h.biWidth) * h.biBitCount + 31) / 32) * 4 * h.biHeight);
        h.biClrUsed = 0;
        return image.height();
    }
    DibShape d;
    if (!ShapeOf(&h, usage, d))
        return 0;
    h.biSizeImage = static_cast<DWORD>(d.stride * static_cast<size_t>(d.height));
    std::vector<QRgb> table;
    if (d.depth <= 8) {
        table = DefaultColourTable(d.depth);
        // The full table is written whatever biClrUsed says, so info must have room for 2, 16 or
        // 256 entries. It is filled in without a bits buffer too.
        for (size_t i = 0; i < table.size(); ++i)
            info->bmiColors[i] = RGBQUAD{static_cast<BYTE>(qBlue(table[i])), static_cast<BYTE>(qGreen(table[i])),
                                         static_cast<BYTE>(qRed(table[i])), 0};
    }
    if (bits == nullptr)
        return d.height;
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    const int count = std::min(d.width, pixels.width());
    // lines is cut to the height before the addition. Should a huge start still wrap round, end
    // comes out below start and the loop does nothing.
    const UINT end = std::min<UINT>(static_cast<UINT>(d.height), start + std::min<UINT>(lines, static_cast<UINT>(d.height)));
    int copied = 0;
    for (UINT n = start; n < end; ++n) {
        BYTE* row = static_cast<BYTE*>(bits) + d.stride * (n - start);
        const int y = RowOfScan(d, static_cast<int>(n));
        // The DIB may be taller than the bitmap. For 10 rows over a bitmap of 8, the bottom-up
        // scans 0 and 1 are rows 9 and 8: they are cleared and not counted, and the answer is 8.
        if (y >= pixels.height()) {
            std::memset(row, 0, d.stride);
            continue;
        }
        WriteDibRow(d, table, reinterpret_cast<const QRgb*>(pixels.constScanLine(y)), count, row);
        ++copied;
    }
    return copied;
}

int SetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage)
{
    GdiBitmap* b = FindBitmap(bitmap);
    DibShape d;
    if (b == nullptr || bits == nullptr || info == nullptr || !ShapeOf(&info->bmiHeader, usage, d))
        return 0;
    QImage& image = b->image;
    // The loop below writes 32-bit pixels straight into the rows, so the format must match. A
    // selected bitmap is not converted, because replacing its image would take it away from the
    // open painter.
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32 && b->selectedIn == 0)
        image = image.convertToFormat(QImage::Format_RGB32);
    const int count = std::min(d.width, image.width());
    const UINT end = std::min<UINT>(static_cast<UINT>(d.height), start + std::min<UINT>(lines, static_cast<UINT>(d.height)));
    std::vector<QRgb> pixels(static_cast<size_t>(std::max(count, 0)));
    int copied = 0;
    for (UINT n = start; n < end; ++n) {
        const int y = RowOfScan(d, static_cast<int>(n));
        // Scans below the bitmap's last row have nowhere to go; they are skipped and left out of
        // the count.
        if (y >= image.height())
            continue;
        // The buffer begins with scan start, not with scan 0, hence the offset n - start. Each row
        // is decoded into a scratch line first and count limits it to the narrower of the two
        // widths.
        ReadDibRow(d, info->bmiColors, static_cast<const BYTE*>(bits) + d.stride * (n - start), count, pixels.data());
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < count; ++x)
            out[x] = pixels[static_cast<size_t>(x)];
        ++copied;
    }
    return copied;
}
