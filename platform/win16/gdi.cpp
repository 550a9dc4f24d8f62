// GDI bitmaps over Qt images, and the program's registered bitmap resources.
#include "platform/win16/gdi.h"

#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// ---- the handle table ----

// Handles are 0x100 + 4 * slot, so they fit a word, are never 0 or 1 (values the program keeps
// for "no bitmap") and look like the even local-heap handles of Windows 3.1.
constexpr unsigned kFirstHandle = 0x100;
constexpr unsigned kHandleStep = 4;
constexpr size_t kSlots = (0x10000 - kFirstHandle) / kHandleStep;

struct GdiBitmap {
    QImage image;
    BYTE planes = 1;
    BYTE bitsPixel = 32;
};

struct HandleTable {
    std::vector<std::optional<GdiBitmap>> entries;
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
HBITMAP AddBitmap(GdiBitmap bitmap)
{
    HandleTable& t = Table();
    if (t.live >= kSlots)
        return 0;
    for (size_t tries = 0; tries < kSlots; ++tries) {
        const size_t slot = t.next;
        t.next = (t.next + 1) % kSlots;
        if (slot >= t.entries.size())
            t.entries.resize(slot + 1);
        if (!t.entries[slot]) {
            t.entries[slot] = std::move(bitmap);
            ++t.live;
            return static_cast<HBITMAP>(kFirstHandle + slot * kHandleStep);
        }
    }
    return 0;
}

GdiBitmap* FindBitmap(HGDIOBJ handle)
{
    if (handle < kFirstHandle || (handle - kFirstHandle) % kHandleStep != 0)
        return nullptr;
    HandleTable& t = Table();
    const size_t slot = (handle - kFirstHandle) / kHandleStep;
    if (slot >= t.entries.size() || !t.entries[slot])
        return nullptr;
    return &*t.entries[slot];
}

// ---- pixels ----

size_t RowBytes(int width, UINT bitsPerPixel)
{
    // Windows 3.1 keeps the rows of a device-dependent bitmap word-aligned.
    return ((static_cast<size_t>(width) * bitsPerPixel + 15) / 16) * 2;
}

QImage MonochromeImage(int width, int height, const BYTE* bits)
{
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    image.fill(Qt::black);
    if (bits == nullptr)
        return image;
    const size_t stride = RowBytes(width, 1);
    for (int y = 0; y < height; ++y) {
        const BYTE* row = bits + stride * static_cast<size_t>(y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            if (row[x / 8] & (0x80 >> (x % 8)))
                out[x] = qRgb(255, 255, 255);
    }
    return image;
}

QImage TrueColourImage(int width, int height, UINT bitsPerPixel, const BYTE* bits)
{
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    image.fill(Qt::black);
    if (bits == nullptr)
        return image;
    const size_t stride = RowBytes(width, bitsPerPixel);
    const size_t step = bitsPerPixel / 8;
    for (int y = 0; y < height; ++y) {
        const BYTE* row = bits + stride * static_cast<size_t>(y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const BYTE* p = row + step * static_cast<size_t>(x);
            out[x] = qRgb(p[2], p[1], p[0]);
        }
    }
    return image;
}

// ---- resources ----

std::string ResourceKey(LPCSTR name)
{
    const auto value = reinterpret_cast<std::uintptr_t>(name);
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
    } else {
        // FIXME: palette depths (4 and 8 bits) read no bits until a palette stand-in exists.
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
    return kvgdi::BitmapFromImage(it->second);
}

BOOL DeleteObject(HGDIOBJ object)
{
    if (FindBitmap(object) == nullptr)
        return FALSE;
    HandleTable& t = Table();
    t.entries[(object - kFirstHandle) / kHandleStep].reset();
    --t.live;
    return TRUE;
}

int GetObject(HGDIOBJ object, int size, void* buffer)
{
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
    b.image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    b.bitsPixel = 32;
    return AddBitmap(std::move(b));
}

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
