// Size texts, archive extensions, the "not supported" box and bitmap helpers.
#include "foundation/smallsvc.h"

#include <QImage>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/datetime.h"
#include "foundation/msgstrings.h"
#include "foundation/langunit.h"
#include "foundation/settings.h"
#include "platform/win16/msgbox.h"

// ---- helpers ----

namespace {

// The cached unit texts "b", "k" and "M".
const char* UnitText(int number, const char* fallback)
{
    // A missing text and an empty one both give the fallback, so a size never ends without its
    // unit.
    const char* t = MessageString(number);
    return t != nullptr && t[0] != '\0' ? t : fallback;
}

const char* Decimal()
{
    // Reads the separator on first need, and again on later calls as long as it is still empty.
    if (DecimalSeparator[0] == '\0')
        ReadDecimalSeparator();
    return DecimalSeparator[0] != '\0' ? DecimalSeparator : ".";
}

void Thousands(std::uint64_t v, char* out)
{
    // The formatter takes a signed number, so a value above INT64_MAX is held at that limit; the
    // bare cast would turn it negative.
    FormatThousands64(static_cast<std::int64_t>(std::min<std::uint64_t>(v, INT64_MAX)), out);
}

bool InList(LPCSTR extension, std::initializer_list<const char*> list)
{
    if (extension == nullptr)
        return false;
    // The cut to 15 characters can't cause a false match, as the longest list entry has three.
    // List entries must be lower case, since only the extension is folded.
    std::string e(extension, std::min<size_t>(std::strlen(extension), 15));
    for (char& c : e)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return std::find_if(list.begin(), list.end(), [&](const char* x) { return e == x; }) != list.end();
}

}  // namespace

// ---- public ----

void FormatFileSize64(std::uint64_t v, LPSTR buffer, int style)
{
    char num[40];
    switch (style) {
    case 0:
        Thousands(v, buffer);
        return;
    case 1:
        Thousands(v / 1024, num);
        std::snprintf(buffer, 40, "%s %s", num, UnitText(1451, "k"));
        return;
    case 2:
        if (v < 1000) {
            Thousands(v, num);
            std::snprintf(buffer, 40, "%s %s", num, UnitText(1450, "b"));
        } else if (v < 1000000) {
            // Raising to 1024 covers 1000 to 1023 bytes, which would otherwise divide to "0 k":
            // 1000 gives "1 k". The M branch does the same for 1000000 to 1048575.
            Thousands(std::max<std::uint64_t>(v, 1024) / 1024, num);
            std::snprintf(buffer, 40, "%s %s", num, UnitText(1451, "k"));
        } else {
            Thousands(std::max<std::uint64_t>(v, 1048576) / 1048576, num);
            std::snprintf(buffer, 40, "%s %s", num, UnitText(1452, "M"));
        }
        return;
    default:
        if (v < 1000) {
            std::snprintf(buffer, 40, "%llu %s", static_cast<unsigned long long>(v), UnitText(1450, "b"));
        } else if (v < 1000000) {
            // The limits are decimal but the divisor is binary, and the tenth is cut, not rounded:
            // 1000 gives 0 and 1000 * 10 / 1024 = 9, so "0.9 k".
            Thousands(v / 1024, num);
            std::snprintf(buffer, 40, "%s%s%u %s", num, Decimal(),
                          static_cast<unsigned>(((v % 1024) * 10) / 1024), UnitText(1451, "k"));
        } else {
            // The tenth comes from the whole kilobytes left over: 1572864 bytes are 1536 k, 1536 %
            // 1024 = 512 and 512 * 10 / 1024 = 5, so "1.5 M".
            const std::uint64_t k = v / 1024;
            Thousands(v / 1048576, num);
            std::snprintf(buffer, 40, "%s%s%u %s", num, Decimal(),
                          static_cast<unsigned>(((k % 1024) * 10) / 1024), UnitText(1452, "M"));
        }
        return;
    }
}

void FormatFileSize(DWORD sizeLow, DWORD sizeHigh, LPSTR buffer, int style)
{
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined.
    FormatFileSize64((static_cast<std::uint64_t>(sizeHigh) << 32) | sizeLow, buffer, style);
}

bool IsArchiveExt(LPCSTR extension)
{
    return InList(extension, {"zip", "arj", "lzh", "rar", "uc2", "gz", "tar", "tgz", "lha", "ace"});
}

bool IsPackerExt(LPCSTR extension)
{
    return InList(extension, {"zip", "arj", "lzh", "rar", "lha", "uc2", "ace"});
}

void ShowNotSupported(HWND window)
{
    const char* text = LangStr(1348);
    MessageBox(window, text != nullptr && *text != '\0' ? text : "Function not supported!", "Korvane",
               MB_OK | MB_ICONSTOP);
}

void RecolorBitmap(HBITMAP bitmap, DWORD oldColor, DWORD newColor, int width, int height)
{
    if (oldColor == newColor)
        return;
    QImage* image = kvgdi::BitmapImage(bitmap);
    if (image == nullptr)
        return;
    auto rgbOf = [](DWORD c) { return qRgb(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                                           static_cast<int>((c >> 16) & 0xFF)); };
    // Red sits in the low byte of a DWORD colour but above green in a QRgb: 0x000000FF becomes
    // 0xFFFF0000. The comparison below masks out alpha, while a replaced pixel becomes opaque.
    const QRgb from = rgbOf(oldColor), to = rgbOf(newColor);
    // Clipped to the image, so a larger width or height never reaches outside it.
    const int w = std::min(width, image->width()), h = std::min(height, image->height());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((image->pixel(x, y) & 0xFFFFFF) == (from & 0xFFFFFF))
                image->setPixel(x, y, to);
}

void FreeGdiObject(HGDIOBJ& handle)
{
    if (handle == 0)
        return;
    DeleteObject(handle);
    // Cleared so that a second call with the same variable does nothing.
    handle = 0;
}
