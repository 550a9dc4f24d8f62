#include "archive/arcfallback.h"

#include <array>
#include <ctime>

namespace arcfb {

namespace {

std::array<DWORD, 256> MakeCrcTable()
{
    std::array<DWORD, 256> table {};
    for (DWORD i = 0; i < 256; ++i) {
        DWORD c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[i] = c;
    }
    return table;
}

const std::array<DWORD, 256> crcTable = MakeCrcTable();

// CP437 bytes 0x80-0xFF as Unicode.
constexpr char16_t cp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
    0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2,
    0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1,
    0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD,
    0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562,
    0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534,
    0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
    0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
    0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0,
    0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

} // namespace

void Crc32Update(const void* buffer, std::size_t count, DWORD& crc)
{
    const auto* p = static_cast<const BYTE*>(buffer);
    for (std::size_t i = 0; i < count; ++i)
        crc = crcTable[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
}

std::int64_t OctalStrToInt(const char* text, std::size_t length)
{
    std::int64_t value = 0;
    for (std::size_t i = 0; i < length && text[i]; ++i) {
        char c = text[i];
        if (c == ' ')
            continue;
        if (c < '0' || c > '9')
            break;
        value = value * 8 + (c - '0');
        if (value > (std::int64_t(1) << 56))
            break;
    }
    return value;
}

DWORD UnixToDosTime(std::int64_t seconds, bool)
{
    std::tm tm {};
    time_t t = static_cast<time_t>(seconds);
    if (!localtime_r(&t, &tm))
        return 0;
    int year = tm.tm_year + 1900;
    if (year < 1980)
        return MAKELONG(0, (0 << 9) | (1 << 5) | 1);
    if (year > 2107)
        year = 2107;
    WORD date = static_cast<WORD>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    WORD time = static_cast<WORD>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    return MAKELONG(time, date);
}

std::string OemToUtf8(const char* oem, std::size_t length)
{
    std::string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length && oem[i]; ++i) {
        auto b = static_cast<unsigned char>(oem[i]);
        char32_t c = b < 0x80 ? b : cp437High[b - 0x80];
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace arcfb
