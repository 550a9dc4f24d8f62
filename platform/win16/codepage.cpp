#include "platform/win16/screensize.h"
#include "platform/win16/codepage.h"

#include <QChar>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

// ---- constants -----------------------------------------------------------------------------

// CP437, the OEM code page of DOS: the Unicode character of each byte from 0x80 up. The bytes
// below 0x80 are ASCII, the control codes included, as Windows' own CP437 table maps them.
static constexpr std::array<char16_t, 128> kCp437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Windows' formatter never writes more than this many bytes, terminator included.
static constexpr int kFormatBufferSize = 1024;

// The character Windows puts for one that the OEM code page cannot hold.
static constexpr char kOemDefaultChar = '_';

// ---- UTF-8 helpers -------------------------------------------------------------------------

namespace kvcodepage {

namespace {

constexpr char32_t kInvalid = 0xFFFFFFFF;

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Decodes one UTF-8 sequence of at most `avail` bytes. Returns its length (1 to 4) and the
// character, or length 1 and kInvalid for a byte that starts no well-formed sequence (a stray
// continuation byte, an overlong form, a surrogate, a code beyond U+10FFFF, a cut sequence).
int Decode(const unsigned char* p, size_t avail, char32_t& ch)
{
    ch = kInvalid;
    if (avail == 0)
        return 0;
    const unsigned char b = p[0];
    if (b < 0x80) {
        ch = b;
        return 1;
    }
    int len;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        if (b == 0xE0)
            lo = 0xA0;  // no overlong forms
        if (b == 0xED)
            hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        if (b == 0xF0)
            lo = 0x90;
        if (b == 0xF4)
            hi = 0x8F;  // nothing beyond U+10FFFF
    } else {
        return 1;
    }
    if (avail < static_cast<size_t>(len) || p[1] < lo || p[1] > hi)
        return 1;
    char32_t v = b & (0x7F >> len);
    for (int i = 1; i < len; ++i) {
        if (!IsContinuation(p[i]))
            return 1;
        v = (v << 6) | (p[i] & 0x3F);
    }
    ch = v;
    return len;
}

int EncodedLength(char32_t ch)
{
    if (ch < 0x80)
        return 1;
    if (ch < 0x800)
        return 2;
    if (ch < 0x10000)
        return 3;
    return 4;
}

// Writes the UTF-8 form of ch (EncodedLength(ch) bytes) at out.
void Encode(char32_t ch, char* out)
{
    auto* o = reinterpret_cast<unsigned char*>(out);
    const int len = EncodedLength(ch);
    if (len == 1) {
        o[0] = static_cast<unsigned char>(ch);
        return;
    }
    static constexpr unsigned char kLeadMark[5] = {0, 0, 0xC0, 0xE0, 0xF0};
    for (int i = len - 1; i > 0; --i) {
        o[i] = static_cast<unsigned char>(0x80 | (ch & 0x3F));
        ch >>= 6;
    }
    o[0] = static_cast<unsigned char>(kLeadMark[len] | ch);
}

// Maps every character of [text, text + length) in place with `map`. A character changes only
// when its mapped form has the same UTF-8 length, so the text never grows or shrinks.
template <typename Map>
void MapInPlace(char* text, size_t length, Map map)
{
    auto* p = reinterpret_cast<unsigned char*>(text);
    size_t i = 0;
    while (i < length) {
        char32_t ch;
        const int len = Decode(p + i, length - i, ch);
        if (ch != kInvalid) {
            const char32_t mapped = map(ch);
            if (mapped != ch && EncodedLength(mapped) == len)
                Encode(mapped, text + i);
        }
        i += static_cast<size_t>(len);
    }
}

// The OEM byte of a character, or the default character when CP437 has none.
char OemByteOf(char32_t ch)
{
    if (ch < 0x80)
        return static_cast<char>(ch);
    for (size_t i = 0; i < kCp437High.size(); ++i)
        if (kCp437High[i] == ch)
            return static_cast<char>(0x80 + i);
    return kOemDefaultChar;
}

char32_t CharOfOemByte(unsigned char b) { return b < 0x80 ? b : kCp437High[b - 0x80]; }

// The whole OEM text of [ansi, ansi + length) (UTF-8 in, one byte per character out).
std::string ToOem(const char* ansi, size_t length)
{
    std::string out;
    out.reserve(length);
    const auto* p = reinterpret_cast<const unsigned char*>(ansi);
    size_t i = 0;
    while (i < length) {
        char32_t ch;
        const int len = Decode(p + i, length - i, ch);
        out += ch == kInvalid ? kOemDefaultChar : OemByteOf(ch);
        i += static_cast<size_t>(len);
    }
    return out;
}

std::string ToAnsi(const char* oem, size_t length)
{
    std::string out;
    out.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        char buf[4];
        const char32_t ch = CharOfOemByte(static_cast<unsigned char>(oem[i]));
        Encode(ch, buf);
        out.append(buf, static_cast<size_t>(EncodedLength(ch)));
    }
    return out;
}

// A value beyond Unicode (a sign-extended char, say) is no character of any class.
bool IsCodePoint(char32_t ch) { return ch <= 0x10FFFF; }

bool IsCharacterCode(const void* p) { return reinterpret_cast<std::uintptr_t>(p) <= 0xFFFF; }

}  // namespace

}  // namespace kvcodepage

using namespace kvcodepage;

// ---- system metrics ------------------------------------------------------------------------

// GetSystemMetrics: Windows reports screen, window and system facts by index.
// Here SM_DBCSENABLED is answered (always nonzero: UTF-8 text steps by whole sequences) and the
// screen size (SM_CXSCREEN 0, SM_CYSCREEN 1) comes from Qt's primary screen; every other index
// gives 0, as Windows does for an index it does not know.
int GetSystemMetrics(int index)
{
    if (index == SM_DBCSENABLED)
        return 1;
    if (index == 0 || index == 1) {
        int w = 0, h = 0;
        if (kvwin::TestScreenSize(w, h))
            return index == 0 ? w : h;
        const QScreen* screen = QGuiApplication::instance() ? QGuiApplication::primaryScreen() : nullptr;
        if (screen == nullptr)
            return index == 0 ? 800 : 600;
        return index == 0 ? screen->geometry().width() : screen->geometry().height();
    }
    return 0;
}

// ---- character stepping --------------------------------------------------------------------

// AnsiNext: Windows returns the next character of a string (two bytes on after a lead byte of
// a double-byte code page), or the same pointer at the terminating zero.
// Here a character is one UTF-8 sequence (1 to 4 bytes); a byte that starts no well-formed
// sequence is a character of its own, so a walk never stalls and never skips the zero.
LPSTR AnsiNext(LPCSTR current)
{
    if (current == nullptr || *current == '\0')
        return const_cast<LPSTR>(current);
    char32_t ch;
    const int len = Decode(reinterpret_cast<const unsigned char*>(current), SIZE_MAX, ch);
    return const_cast<LPSTR>(current + len);
}

// The cut of a text to a room: when the character that begins before the cut runs past it,
// the cut moves to its start.
std::size_t kvwin::Utf8FittingLength(std::string_view text, std::size_t room)
{
    if (text.size() <= room)
        return text.size();
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t back = 1; back <= 3 && back <= room; ++back) {
        const std::size_t start = room - back;
        if (IsContinuation(p[start]))
            continue;
        char32_t ch;
        const int len = Decode(p + start, text.size() - start, ch);
        return start + static_cast<std::size_t>(len) > room ? start : room;
    }
    return room;
}

// AnsiPrev: Windows returns the character before `current` in the string at `start`, or
// `start` itself when `current` is at or before it.
// Here it steps back over one whole UTF-8 sequence when the bytes before `current` form one
// that ends exactly there; otherwise over one byte.
LPSTR AnsiPrev(LPCSTR start, LPCSTR current)
{
    if (current <= start)
        return const_cast<LPSTR>(start);
    const auto* s = reinterpret_cast<const unsigned char*>(start);
    const auto* c = reinterpret_cast<const unsigned char*>(current);
    const unsigned char* p = c - 1;
    while (p > s && c - p < 4 && IsContinuation(*p))
        --p;
    char32_t ch;
    if (Decode(p, static_cast<size_t>(c - p), ch) == c - p && ch != kInvalid)
        return const_cast<LPSTR>(reinterpret_cast<LPCSTR>(p));
    return const_cast<LPSTR>(current - 1);
}

// ---- case mapping --------------------------------------------------------------------------

// AnsiUpper: Windows upper-cases a string in place and returns it; a "pointer" whose high word
// is zero is a single character to convert, returned the same way.
// Here: Unicode simple case mapping over UTF-8. A character is only changed when its upper-case
// form has the same UTF-8 length (the buffer is changed in place and never grows or shrinks), so
// e.g. U+0131 dotless i stays as it is. A single character is a code point up to U+FFFF.
LPSTR AnsiUpper(LPSTR text)
{
    if (IsCharacterCode(text)) {
        const auto ch = static_cast<char32_t>(reinterpret_cast<std::uintptr_t>(text));
        const char32_t up = QChar::toUpper(ch);
        return reinterpret_cast<LPSTR>(static_cast<std::uintptr_t>(up <= 0xFFFF ? up : ch));
    }
    MapInPlace(text, std::strlen(text), [](char32_t c) { return QChar::toUpper(c); });
    return text;
}

// AnsiLower: as AnsiUpper, to lower case.
LPSTR AnsiLower(LPSTR text)
{
    if (IsCharacterCode(text)) {
        const auto ch = static_cast<char32_t>(reinterpret_cast<std::uintptr_t>(text));
        const char32_t low = QChar::toLower(ch);
        return reinterpret_cast<LPSTR>(static_cast<std::uintptr_t>(low <= 0xFFFF ? low : ch));
    }
    MapInPlace(text, std::strlen(text), [](char32_t c) { return QChar::toLower(c); });
    return text;
}

// AnsiUpperBuff: Windows upper-cases `length` bytes in place, zeros included, and returns the
// length. Here as AnsiUpper; a sequence cut by the end of the buffer stays unchanged.
UINT AnsiUpperBuff(LPSTR text, UINT length)
{
    if (text == nullptr)
        return length;
    // The ASCII bytes before the first other one are upper-cased directly (a to z are the only
    // ones that change): most names are ASCII throughout, and a list of many thousand names is
    // upper-cased name by name. The rest goes through the case tables from a character's start.
    UINT i = 0;
    for (; i < length && static_cast<unsigned char>(text[i]) < 0x80; ++i)
        if (text[i] >= 'a' && text[i] <= 'z')
            text[i] = static_cast<char>(text[i] - 'a' + 'A');
    if (i < length)
        MapInPlace(text + i, length - i, [](char32_t c) { return QChar::toUpper(c); });
    return length;
}

// AnsiLowerBuff: as AnsiUpperBuff, to lower case.
UINT AnsiLowerBuff(LPSTR text, UINT length)
{
    if (text != nullptr)
        MapInPlace(text, length, [](char32_t c) { return QChar::toLower(c); });
    return length;
}

// IsCharAlphaNumeric: Windows tells whether a character is a letter or a digit of the language.
// Here: a Unicode letter or decimal digit.
BOOL IsCharAlphaNumeric(char32_t ch)
{
    return IsCodePoint(ch) && (QChar::isLetter(ch) || QChar::isDigit(ch)) ? TRUE : FALSE;
}

// ---- ANSI <-> OEM --------------------------------------------------------------------------

// AnsiToOem: Windows converts a string from the ANSI to the OEM code page (source and target
// may be the same buffer). Here UTF-8 to CP437, one byte per character; a character CP437 has
// no byte for, and a byte that is no well-formed UTF-8, become "_" (no best-fit look-alikes).
// The result is never longer than the source.
void AnsiToOem(LPCSTR ansi, LPSTR oem)
{
    const std::string out = ToOem(ansi, std::strlen(ansi));
    std::memcpy(oem, out.c_str(), out.size() + 1);
}

// OemToAnsi: Windows converts a string from the OEM to the ANSI code page.
// Here CP437 to UTF-8: the result can be up to three times as long as the source (the box
// drawing characters take three bytes), so the target must have room for 3 x length + 1 bytes.
// Source and target may be the same buffer.
void OemToAnsi(LPCSTR oem, LPSTR ansi)
{
    const std::string out = ToAnsi(oem, std::strlen(oem));
    std::memcpy(ansi, out.c_str(), out.size() + 1);
}

// AnsiToOemBuff: Windows converts `length` bytes, zeros included, into a target of the same
// size. Here as AnsiToOem; the OEM text can be shorter than the source, and the rest of the
// `length` target bytes is filled with zeros.
void AnsiToOemBuff(LPCSTR ansi, LPSTR oem, UINT length)
{
    const std::string out = ToOem(ansi, length);
    std::memcpy(oem, out.data(), out.size());
    std::memset(oem + out.size(), 0, length - out.size());
}

// OemToAnsiBuff: Windows converts `length` bytes into a target of the same size.
// Here the target keeps that size: the UTF-8 text is written while whole characters fit in
// `length` bytes, and the bytes left over are filled with zeros. A caller that needs the whole
// text uses a target three times the size, or OemToAnsi.
void OemToAnsiBuff(LPCSTR oem, LPSTR ansi, UINT length)
{
    const std::string out = ToAnsi(oem, length);
    size_t fit = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(out.data());
    while (fit < out.size()) {
        char32_t ch;
        const int len = Decode(p + fit, out.size() - fit, ch);
        if (fit + static_cast<size_t>(len) > length)
            break;
        fit += static_cast<size_t>(len);
    }
    std::memcpy(ansi, out.data(), fit);
    std::memset(ansi + fit, 0, length - fit);
}

// ---- formatter -----------------------------------------------------------------------------

namespace kvcodepage {

namespace {

// One conversion of a format: %[-][#][0][width][.precision][l|h]type.
struct FormatSpec {
    bool left = false;      // '-': pad on the right
    bool prefix = false;    // '#': 0x / 0X before hexadecimal numbers
    bool zeroPad = false;   // '0': pad numbers with zeros
    int width = 0;
    int precision = -1;     // strings: most characters; numbers: fewest digits
    bool shortArg = false;  // 'h': the value is 16-bit
    char type = 0;
};

const char* ParseSpec(const char* f, FormatSpec& spec)
{
    for (;; ++f) {
        if (*f == '-')
            spec.left = true;
        else if (*f == '#')
            spec.prefix = true;
        else if (*f == '0')
            spec.zeroPad = true;
        else
            break;
    }
    for (; *f >= '0' && *f <= '9'; ++f)
        spec.width = std::min(spec.width * 10 + (*f - '0'), kFormatBufferSize);
    if (*f == '.') {
        spec.precision = 0;
        for (++f; *f >= '0' && *f <= '9'; ++f)
            spec.precision = std::min(spec.precision * 10 + (*f - '0'), kFormatBufferSize);
    }
    // 'l' (and 'L') asks for a 32-bit value, which every integer argument is here.
    for (; *f == 'l' || *f == 'L' || *f == 'h'; ++f)
        if (*f == 'h')
            spec.shortArg = true;
    spec.type = *f;
    return *f != '\0' ? f + 1 : f;
}

// The digits of a number with its sign or prefix kept apart, so that zero padding goes
// between them ("-0005", "0x00FF").
void AppendNumber(std::string& out, const FormatSpec& spec, va_list& args)
{
    std::string sign;
    std::string digits;
    char buf[16];
    if (spec.type == 'd' || spec.type == 'i') {
        long long v = va_arg(args, int);
        if (spec.shortArg)
            v = static_cast<std::int16_t>(v);
        if (v < 0)
            sign = "-";
        std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(v < 0 ? -v : v));
        digits = buf;
    } else {
        unsigned v = va_arg(args, unsigned);
        if (spec.shortArg)
            v = static_cast<std::uint16_t>(v);
        const bool upper = spec.type == 'X';
        std::snprintf(buf, sizeof buf, spec.type == 'u' ? "%u" : (upper ? "%X" : "%x"), v);
        digits = buf;
        if (spec.prefix && spec.type != 'u')
            sign = upper ? "0X" : "0x";
    }
    if (spec.precision >= 0 && static_cast<int>(digits.size()) < spec.precision)
        digits.insert(0, static_cast<size_t>(spec.precision) - digits.size(), '0');
    const int pad = spec.width - static_cast<int>(sign.size() + digits.size());
    if (pad > 0 && spec.left) {
        out += sign + digits;
        out.append(static_cast<size_t>(pad), ' ');
    } else if (pad > 0 && spec.zeroPad) {
        out += sign;
        out.append(static_cast<size_t>(pad), '0');
        out += digits;
    } else {
        if (pad > 0)
            out.append(static_cast<size_t>(pad), ' ');
        out += sign + digits;
    }
}

void AppendPadded(std::string& out, const FormatSpec& spec, const char* text, size_t length)
{
    const int pad = spec.width - static_cast<int>(length);
    if (pad > 0 && !spec.left)
        out.append(static_cast<size_t>(pad), ' ');
    out.append(text, length);
    if (pad > 0 && spec.left)
        out.append(static_cast<size_t>(pad), ' ');
}

}  // namespace

}  // namespace kvcodepage

// wvsprintf: Windows' own small formatter: %c %d %i %u %x %X %s with '-', '#' and '0' flags,
// width and precision, 'l' and 'h' sizes; no floating point, no '*'; an unknown type letter is
// copied as it stands ("%%" gives "%"). It writes at most 1024 bytes, the zero included, and
// returns the count without the zero.
// Here every integer argument is a 32-bit int (as a LONG or a DWORD is), so 'l' changes nothing;
// %s of a null pointer gives "(null)"; %C and %S are taken as %c and %s (text is UTF-8); the '0'
// flag pads numbers only, strings and characters are padded with blanks.
int wvsprintf(LPSTR out, LPCSTR format, va_list args)
{
    std::string text;
    va_list ap;
    va_copy(ap, args);
    const char* f = format;
    while (*f != '\0' && text.size() < static_cast<size_t>(kFormatBufferSize)) {
        if (*f != '%') {
            text += *f++;
            continue;
        }
        FormatSpec spec;
        f = ParseSpec(f + 1, spec);
        switch (spec.type) {
        case 'c':
        case 'C': {
            const char c = static_cast<char>(va_arg(ap, int));
            AppendPadded(text, spec, &c, 1);
            break;
        }
        case 's':
        case 'S': {
            const char* s = va_arg(ap, const char*);
            if (s == nullptr)
                s = "(null)";
            size_t len = std::strlen(s);
            if (spec.precision >= 0)
                len = std::min(len, static_cast<size_t>(spec.precision));
            AppendPadded(text, spec, s, len);
            break;
        }
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
            AppendNumber(text, spec, ap);
            break;
        case '\0':
            break;
        default:
            text += spec.type;
            break;
        }
    }
    va_end(ap);
    text.resize(kvwin::Utf8FittingLength(text, kFormatBufferSize - 1));
    std::memcpy(out, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}

// wsprintf: wvsprintf with the arguments in the call.
int wsprintf(LPSTR out, LPCSTR format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = wvsprintf(out, format, args);
    va_end(args);
    return n;
}

std::string kvwin::LowerText(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string kvwin::UpperText(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

int kvwin::HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string kvwin::AnsiUpperText(std::string text)
{
    if (!text.empty())
        AnsiUpperBuff(text.data(), static_cast<UINT>(text.size()));
    return text;
}

bool kvwin::AllUpper(std::string_view text)
{
    bool capital = false;
    for (char c : text) {
        if (c >= 'a' && c <= 'z')
            return false;
        capital = capital || (c >= 'A' && c <= 'Z');
    }
    return capital;
}
