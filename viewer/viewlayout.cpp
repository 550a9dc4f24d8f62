// The viewer's line model and what a painter needs per line: see viewlayout.h.
#include "viewer/viewlayout.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/win16/codepage.h"

namespace kvviewer {

// ---- constants -----------------------------------------------------------------------------

namespace {

constexpr char32_t kCR = 0x0D;
constexpr char32_t kLF = 0x0A;
constexpr char32_t kBlank = 0x20;
constexpr char32_t kTab = 0x09;
constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252 from 0x80 to 0x9F; the five bytes it leaves open stay their C1 codes. From 0xA0 up
// it is Latin-1.
constexpr std::array<char16_t, 32> k1252Low = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
};

// The pictures the OEM font shows for the control codes 0x00 to 0x1F (NUL as a blank), and for
// DEL (the last entry).
constexpr std::array<char16_t, 33> kControlPictures = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x2302,                                                          // 7F
};

// ---- characters of the buffer ------------------------------------------------------------------

// One character of the window: its bytes and what it shows.
struct CharAt {
    int bytes = 1;
    char32_t ch = 0;
};

// The length of a well-formed UTF-8 sequence at p (1 to 4) and its character; 0 when the bytes
// start none (a stray continuation byte, an overlong form, a surrogate, a cut sequence).
int DecodeUtf8(const BYTE* p, int avail, char32_t& ch)
{
    const BYTE b = p[0];
    if (b < 0x80) {
        ch = b;
        return 1;
    }
    int len = 0;
    BYTE lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        lo = b == 0xE0 ? 0xA0 : 0x80;
        hi = b == 0xED ? 0x9F : 0xBF;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        lo = b == 0xF0 ? 0x90 : 0x80;
        hi = b == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (avail < len || p[1] < lo || p[1] > hi)
        return 0;
    char32_t v = b & (0x7F >> len);
    for (int i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        v = (v << 6) | (p[i] & 0x3F);
    }
    ch = v;
    return len;
}

bool IsUnicodeMode(const TViewerFile& v) { return v.mode == kModeUnicode; }
bool IsGridMode(const TViewerFile& v) { return v.mode == kModeBinary || v.mode == kModeHex; }
bool IsTextMode(const TViewerFile& v)
{
    return v.mode == kModeText || v.mode == kModeHtml || v.mode == kModeUtf8 || v.mode == kModeUnicode;
}
// Text whose bytes are UTF-8: always in mode 7, in text and HTML modes unless the ASCII font shows
// every byte by itself.
bool DecodesUtf8(const TViewerFile& v)
{
    return v.mode == kModeUtf8 || ((v.mode == kModeText || v.mode == kModeHtml) && v.fontKind != kFontAscii);
}
// Line ends and blanks are 2-byte units in UTF-16, bytes otherwise.
int UnitSize(const TViewerFile& v) { return IsUnicodeMode(v) ? 2 : 1; }

char32_t UnitAt(const TViewerFile& v, int i)
{
    const BYTE* b = v.buffer.data();
    if (!IsUnicodeMode(v))
        return b[i];
    return i + 1 < v.bytesRead ? char32_t(b[i] | (b[i + 1] << 8)) : kReplacement;
}
bool IsLineEnd(char32_t c) { return c == kCR || c == kLF; }

// The character at buffer offset i (i < bytes read).
CharAt CharAtOffset(const TViewerFile& v, int i)
{
    const BYTE* b = v.buffer.data();
    const int n = v.bytesRead;
    if (IsUnicodeMode(v)) {
        if (i + 1 >= n)
            return {n - i, kReplacement};
        const char32_t u = UnitAt(v, i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < n) {
            const char32_t low = UnitAt(v, i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF)
                return {4, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00)};
        }
        return {2, u >= 0xD800 && u <= 0xDFFF ? kReplacement : u};
    }
    if (DecodesUtf8(v)) {
        char32_t ch = 0;
        const int len = DecodeUtf8(b + i, n - i, ch);
        if (len > 0)
            return {len, ch};
        return {1, CharOfByte(b[i], kFontAnsi)};
    }
    return {1, b[i] < 0x80 ? char32_t(b[i]) : CharOfByte(b[i], v.fontKind)};
}

// What a cell shows for a character: a control code as its CP437 picture, so that every cell of
// a fixed font keeps its width.
char32_t Shown(char32_t ch) { return ch < 0x20 || ch == 0x7F ? CharOfByte(BYTE(ch), kFontAscii) : ch; }

// Bytes of a byte-order mark that the display line at buffer offset `offset` starts with: only the
// first line of a UTF-16 or UTF-8 file has one.
int MarkBytesAt(const TViewerFile& v, int offset)
{
    if (v.windowPos + offset != 0)
        return 0;
    const BYTE* b = v.buffer.data();
    if (v.mode == kModeUnicode && v.bytesRead >= 2 && b[0] == 0xFF && b[1] == 0xFE)
        return 2;
    if (v.mode == kModeUtf8 && v.bytesRead >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return 3;
    return 0;
}

// The buffer offset behind the line end at i (CR LF, LF CR, a single CR or LF), or i for none.
int SkipLineEnd(const TViewerFile& v, int i)
{
    const int u = UnitSize(v);
    const int n = v.bytesRead;
    if (i + u > n)
        return i;
    const char32_t c = UnitAt(v, i);
    if (!IsLineEnd(c))
        return i;
    i += u;
    if (i + u <= n) {
        const char32_t d = UnitAt(v, i);
        if (IsLineEnd(d) && d != c)
            i += u;
    }
    return i;
}

// Bytes a line at a position may need in the window: every character of the widest line at its
// longest encoding, a blank, and its line end.
WORD BytesForLine(const TViewerFile& v, const ViewerLayout& l)
{
    if (IsGridMode(v))
        return WORD(2 * l.lineWidth + 1);
    return WORD(4 * l.lineWidth + 12);
}

// Reads the window at `position` when the line there is not all in it (UTF-16 at even positions,
// so the byte pairs of a swapped file stay whole). False when the read failed.
bool EnsureLineInWindow(TViewerFile& v, const ViewerLayout& l, std::int64_t position)
{
    const bool oddWindow = IsUnicodeMode(v) && (v.windowPos & 1) != 0;
    if (!oddWindow && !NeedsRead(v, position, BytesForLine(v, l)))
        return true;
    return ViewerReadBlock(v, IsUnicodeMode(v) ? position & ~std::int64_t(1) : position);
}

// Word wrap: a line cut at the full width ends behind the last blank of its second half; starts
// holds the buffer offset of each character of the line and of the one behind it.
int WrapAtBlank(const TViewerFile& v, const ViewerLayout& l, const std::vector<int>& starts, int& chars)
{
    int k = chars;
    while (k > l.lineWidth / 2 && CharAtOffset(v, starts[std::size_t(k)]).ch != kBlank)
        --k;
    if (CharAtOffset(v, starts[std::size_t(k)]).ch != kBlank)
        return starts[std::size_t(chars)];
    chars = k + 1;
    return starts[std::size_t(k)] + CharAtOffset(v, starts[std::size_t(k)]).bytes;
}

LaidOutLine LayoutTextLine(const TViewerFile& v, const ViewerLayout& l, int offset)
{
    const int n = v.bytesRead;
    int i = offset + MarkBytesAt(v, offset);
    int chars = 0;
    std::vector<int> starts;
    starts.reserve(std::size_t(l.lineWidth) + 1);
    while (i < n && chars < l.lineWidth) {
        const CharAt c = CharAtOffset(v, i);
        if (IsLineEnd(c.ch))
            break;
        starts.push_back(i);
        i += c.bytes;
        ++chars;
    }
    if (l.wordWrap && chars == l.lineWidth && i < n) {
        const CharAt c = CharAtOffset(v, i);
        if (!IsLineEnd(c.ch)) {
            starts.push_back(i);
            i = WrapAtBlank(v, l, starts, chars);
        }
    }
    LaidOutLine out;
    out.length = chars;
    out.bytes = i - offset;
    out.next = SkipLineEnd(v, i);
    return out;
}

// A position made a start of a character of the text: UTF-16 at even positions, UTF-8 not inside
// a sequence (at most three continuation bytes stepped back over).
std::int64_t AlignToCharacter(const TViewerFile& v, std::int64_t position)
{
    if (IsUnicodeMode(v))
        return position & ~std::int64_t(1);
    if (!DecodesUtf8(v))
        return position;
    for (int k = 0; k < 3; ++k) {
        const std::int64_t off = position - v.windowPos;
        if (off <= 0 || off >= v.bytesRead || (v.buffer[std::size_t(off)] & 0xC0) != 0x80)
            break;
        --position;
    }
    return position;
}

// The row before `position`; a position inside a row gives that row's start, as in text.
std::int64_t PrevGridStart(TViewerFile& v, const ViewerLayout& l, std::int64_t position)
{
    std::int64_t p = ((position + l.lineWidth - 1) / l.lineWidth - 1) * l.lineWidth;
    if (p <= 0)
        return 0;
    if (NeedsRead(v, p, 1)) {
        ViewerReadBlock(v, p - kReadBackDistance);
        p = std::min(p, v.windowPos + v.bytesRead);
    }
    return p;
}

// The walk through the display lines of one logical line from its start s (a buffer offset) to the
// last display line that starts before buffer offset f.
std::int64_t LastStartBefore(const TViewerFile& v, const ViewerLayout& l, int s, int f)
{
    int start = s;
    for (;;) {
        const int next = LayoutLine(v, l, start).next;
        if (next >= f || next <= start)
            return v.windowPos + start;
        start = next;
    }
}

std::int64_t PrevTextStart(TViewerFile& v, const ViewerLayout& l, std::int64_t position)
{
    const int u = UnitSize(v);
    const int lookBack = int(std::min<std::int64_t>(kLookBack, position));
    if (NeedsRead(v, position - lookBack, WORD(lookBack + BytesForLine(v, l))) ||
        (IsUnicodeMode(v) && (v.windowPos & 1) != 0)) {
        std::int64_t at = std::max<std::int64_t>(0, position - kReadBackDistance);
        ViewerReadBlock(v, IsUnicodeMode(v) ? at & ~std::int64_t(1) : at);
    }
    const std::int64_t fl = position - v.windowPos;
    if (fl <= 0 || fl > v.bytesRead)
        return std::max<std::int64_t>(0, AlignToCharacter(v, position - std::int64_t(u) * l.lineWidth));
    const int f = int(fl);
    // The run of line ends right before the position, then the text of the logical line before
    // it. The unit behind a run of line ends always starts a line: a run is taken whole from its
    // first unit on, whichever way its CR and LF pair.
    int r = f;
    while (r - u >= 0 && f - r < lookBack && IsLineEnd(UnitAt(v, r - u)))
        r -= u;
    int s = r;
    while (s - u >= 0 && f - s < lookBack && !IsLineEnd(UnitAt(v, s - u)))
        s -= u;
    const bool atFileStart = v.windowPos + s == 0;
    if (!atFileStart && (s - u < 0 || !IsLineEnd(UnitAt(v, s - u)))) {
        // No line end within the look-back: one line width back.
        const std::int64_t p = position - std::int64_t(u) * l.lineWidth;
        return std::max<std::int64_t>(0, AlignToCharacter(v, p));
    }
    if (s >= f)
        return std::max<std::int64_t>(0, AlignToCharacter(v, position - std::int64_t(u) * l.lineWidth));
    return LastStartBefore(v, l, s, f);
}

// The cells of a text line's bytes [from, to) of the window, tabs expanded.
void AppendTextCells(const TViewerFile& v, const ViewerLayout& l, int from, int to, ViewerLineCells& out)
{
    int i = from;
    while (i < to) {
        const CharAt c = CharAtOffset(v, i);
        const std::int64_t pos = v.windowPos + i;
        if (c.ch == kTab && l.tabWidth > 0) {
            const std::size_t stop = (out.cells.size() / std::size_t(l.tabWidth) + 1) * std::size_t(l.tabWidth);
            while (out.cells.size() < stop) {
                out.cells.push_back(kBlank);
                out.cellPos.push_back(pos);
            }
        } else {
            out.cells.push_back(Shown(c.ch));
            out.cellPos.push_back(pos);
        }
        i += std::min(c.bytes, to - i);
    }
}

}  // namespace

// ---- font and widths -----------------------------------------------------------------------------

ListerFontMetrics MeasureListerFont(HDC dc, HFONT font)
{
    const HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ListerFontMetrics m;
    m.charWidth = tm.tmAveCharWidth;
    m.lineHeight = tm.tmHeight + tm.tmExternalLeading;
    m.charSet = tm.tmCharSet;
    return m;
}

int LineWidthForMode(WORD mode, bool wrap, int textWidth, int binaryWidth)
{
    switch (mode) {
    case kModeBinary:
        return std::clamp(binaryWidth, 2, 256);
    case kModeHex:
        return 16;
    case kModeUnicode:
        return wrap ? std::clamp(textWidth, 2, 256) : 256;
    default:
        return wrap ? std::clamp(textWidth, 2, 512) : 256;
    }
}

// ---- lines ---------------------------------------------------------------------------------------

LaidOutLine LayoutLine(const TViewerFile& v, const ViewerLayout& l, int offset)
{
    const int n = v.bytesRead;
    offset = std::clamp(offset, 0, int(n));
    if (IsGridMode(v)) {
        LaidOutLine out;
        out.next = std::min(offset + l.lineWidth, n);
        out.length = out.bytes = out.next - offset;
        return out;
    }
    if (!IsTextMode(v))
        return LaidOutLine{0, 0, offset};
    return LayoutTextLine(v, l, offset);
}

std::int64_t NextLineStart(TViewerFile& v, const ViewerLayout& l, std::int64_t position)
{
    if (!IsGridMode(v) && !IsTextMode(v))
        return position;
    if (IsUnicodeMode(v))
        position &= ~std::int64_t(1);
    if (!EnsureLineInWindow(v, l, position))
        return v.windowPos;
    const std::int64_t off = position - v.windowPos;
    if (off < 0 || off > v.bytesRead)
        return position;
    return v.windowPos + LayoutLine(v, l, int(off)).next;
}

std::int64_t PrevLineStart(TViewerFile& v, const ViewerLayout& l, std::int64_t position)
{
    if (position <= 0)
        return 0;
    if (IsGridMode(v))
        return PrevGridStart(v, l, position);
    if (!IsTextMode(v))
        return position;
    return PrevTextStart(v, l, position);
}

// ---- the last page -------------------------------------------------------------------------------

void FillLastPageTable(TViewerFile& v, ViewerLayout& l)
{
    l.lastPage.assign(std::size_t(std::max(l.lines, 0)) + 1, 0);
    if (IsGridMode(v)) {
        const std::int64_t last = v.fileSize / l.lineWidth * l.lineWidth;
        l.lastPage[0] = last;
        for (std::size_t k = 1; k < l.lastPage.size(); ++k)
            l.lastPage[k] = std::max<std::int64_t>(0, last - std::int64_t(k - 1) * l.lineWidth);
        return;
    }
    l.lastPage[0] = v.fileSize;
    for (std::size_t k = 1; k < l.lastPage.size(); ++k)
        l.lastPage[k] = PrevLineStart(v, l, l.lastPage[k - 1]);
}

std::int64_t MaxTopPosition(const ViewerLayout& l)
{
    if (l.lastPage.empty() || l.lineHeight <= 0)
        return 0;
    const int onScreen = std::max(0, (l.screenHeight - l.horzScrollBarHeight) / l.lineHeight);
    const int k = std::min({l.lines, onScreen, int(l.lastPage.size()) - 1});
    return l.lastPage[std::size_t(k)];
}

int VertScrollPos(std::int64_t top, std::int64_t maxTop)
{
    if (maxTop <= 0)
        return 0;
    return int(std::clamp<__int128>(__int128(top) * 1000 / maxTop, 0, 1000));
}

int HorizontalColumns(const TViewerFile& v, const ViewerLayout& l)
{
    if (v.mode != kModeHex)
        return l.lineWidth;
    if (v.fontKind == kFontVariable)
        return 106;
    return std::max(76, v.offsetDigits + kHexRowExtraCells);
}

int HorizontalMaximum(const TViewerFile& v, const ViewerLayout& l)
{
    if (l.charWidth <= 0)
        return 0;
    return std::max(0, HorizontalColumns(v, l) - l.clientWidth / l.charWidth + 2);
}

int PercentAt(const TViewerFile& v, std::int64_t position)
{
    if (v.fileSize <= 0)
        return 100;
    return int(std::clamp<__int128>(__int128(position) * 100 / v.fileSize, 0, 100));
}

std::string PercentCaption(int percent) { return std::to_string(std::clamp(percent, 0, 100)) + " &%"; }

// ---- cells ---------------------------------------------------------------------------------------

char32_t CharOfByte(BYTE b, int fontKind)
{
    if (b < 0x20 || b == 0x7F)
        return kControlPictures[b == 0x7F ? 0x20 : b];
    if (b < 0x80)
        return b;
    if (fontKind == kFontAscii) {
        static const std::array<char32_t, 128> oem = [] {
            std::array<char32_t, 128> t{};
            for (int i = 0; i < 128; ++i) {
                const char in[2] = {char(0x80 + i), 0};
                char out[8] = {};
                OemToAnsi(in, out);
                char32_t ch = kReplacement;
                const int len = DecodeUtf8(reinterpret_cast<const BYTE*>(out), 4, ch);
                t[std::size_t(i)] = len > 0 ? ch : kReplacement;
            }
            return t;
        }();
        return oem[b - 0x80];
    }
    return b < 0xA0 ? char32_t(k1252Low[b - 0x80]) : char32_t(b);
}

std::u32string HexRowCells(const BYTE* bytes, int count, std::int64_t position, int offsetDigits,
                           int fontKind)
{
    char offset[24];
    std::snprintf(offset, sizeof offset, "%08X%08X", unsigned(std::uint64_t(position) >> 32),
                  unsigned(position & 0xFFFFFFFF));
    const int digits = std::clamp(offsetDigits, 8, 16);
    std::u32string row;
    for (int i = 16 - digits; i < 16; ++i)
        row += char32_t(offset[i]);
    row += U": ";
    static const char kDigits[] = "0123456789ABCDEF";
    for (int i = 0; i < 16; ++i) {
        row += i < count ? char32_t(kDigits[bytes[i] >> 4]) : kBlank;
        row += i < count ? char32_t(kDigits[bytes[i] & 15]) : kBlank;
        row += i == 7 ? U'|' : kBlank;
    }
    row += U"| ";
    for (int i = 0; i < 16; ++i)
        row += i < count ? CharOfByte(bytes[i], fontKind) : kBlank;
    return row;
}

std::vector<CellPiece> HexRowPieces(int offsetDigits, const CellWidthFn& width, int& textX)
{
    const auto measure = [&](const std::u32string& text) { return width(text); };
    const std::u32string digits(std::size_t(offsetDigits), U'F');
    const int w1 = std::max(measure(digits + U": "), measure(std::u32string(std::size_t(offsetDigits), U'0') + U": "));
    const int w2 = std::max(measure(U"FF "), measure(U"00 "));
    const int cells = offsetDigits + 2;
    std::vector<CellPiece> pieces;
    pieces.push_back({0, offsetDigits + 1, 0});
    for (int i = 0; i < 16; ++i) {
        pieces.push_back({cells + 3 * i, i < 8 ? 2 : 3, w1 + i * w2});
        if (i == 7)
            pieces.push_back({cells + 23, 1, w1 + 7 * w2 + measure(U"00")});
    }
    pieces.push_back({offsetDigits + 50, 2, w1 + 16 * w2});
    textX = w1 + 16 * w2 + measure(U"| ");
    pieces.push_back({offsetDigits + kHexCharColumn, 16, textX});
    return pieces;
}

int HexTextX(const TViewerFile& v, const ViewerLayout& l, std::u32string_view row, const CellWidthFn& width)
{
    const int column = v.offsetDigits + kHexCharColumn;
    if (!width)
        return column * l.charWidth;
    if (v.fontKind != kFontVariable)
        return width(row.substr(0, std::size_t(column)));
    int textX = 0;
    HexRowPieces(v.offsetDigits, width, textX);
    return textX;
}

ViewerLineCells LineCellsAt(TViewerFile& v, const ViewerLayout& l, std::int64_t position)
{
    ViewerLineCells out;
    out.start = out.end = out.next = position;
    if (!IsGridMode(v) && !IsTextMode(v))
        return out;
    if (IsUnicodeMode(v))
        out.start = out.end = out.next = position &= ~std::int64_t(1);
    if (!EnsureLineInWindow(v, l, position))
        return out;
    const std::int64_t off64 = position - v.windowPos;
    if (off64 < 0 || off64 > v.bytesRead)
        return out;
    const int off = int(off64);
    const LaidOutLine line = LayoutLine(v, l, off);
    out.end = position + line.bytes;
    out.next = v.windowPos + line.next;
    if (v.mode == kModeHex) {
        out.cells = HexRowCells(v.buffer.data() + off, line.bytes, position, v.offsetDigits, v.fontKind);
        const int column = v.offsetDigits + kHexCharColumn;
        for (std::size_t c = 0; c < out.cells.size(); ++c) {
            const int k = int(c) >= column ? int(c) - column : (int(c) - v.offsetDigits - 2) / 3;
            out.cellPos.push_back(position + std::clamp(k, 0, line.bytes));
        }
    } else if (v.mode == kModeBinary) {
        for (int i = 0; i < line.bytes; ++i) {
            out.cells.push_back(CharOfByte(v.buffer[std::size_t(off + i)], v.fontKind));
            out.cellPos.push_back(position + i);
        }
    } else {
        AppendTextCells(v, l, off + MarkBytesAt(v, off), off + line.bytes, out);
    }
    out.cellPos.push_back(out.end);
    return out;
}

CellRange CellsOfRange(const TViewerFile& v, const ViewerLineCells& line, std::int64_t from,
                       std::int64_t to)
{
    from = std::max(from, line.start);
    to = std::min(to, line.end);
    if (from >= to)
        return {};
    if (v.mode == kModeHex)
        return {v.offsetDigits + kHexCharColumn + int(from - line.start), int(to - from)};
    const auto& pos = line.cellPos;
    const auto cellsEnd = pos.end() - 1;
    const int first = int(std::lower_bound(pos.begin(), cellsEnd, from) - pos.begin());
    const int last = int(std::lower_bound(pos.begin(), cellsEnd, to) - pos.begin());
    return {first, last - first};
}

// ---- points and positions ------------------------------------------------------------------------

std::int64_t TextPosAt(TViewerFile& v, const ViewerLayout& l, std::int64_t top, int line, int x,
                       PointKind kind, const CellWidthFn& width)
{
    std::int64_t q = top;
    for (int k = 0; k < line; ++k) {
        const std::int64_t next = NextLineStart(v, l, q);
        if (next <= q)
            break;
        q = next;
    }
    ViewerLineCells cells = LineCellsAt(v, l, q);
    const int x0 = (1 - l.horzScroll) * l.charWidth;
    const auto column = std::size_t(v.offsetDigits + kHexCharColumn);
    if (v.mode == kModeHex && cells.cells.size() >= column) {
        // Only the character column counts: x relative to where it is drawn, measured from x0.
        x -= HexTextX(v, l, cells.cells, width);
        cells.cells.erase(0, column);
        cells.cellPos.erase(cells.cellPos.begin(), cells.cellPos.begin() + std::ptrdiff_t(column));
    }
    const auto measure = [&](std::size_t n) {
        const std::u32string_view run(cells.cells.data(), n);
        return width ? width(run) : int(n) * l.charWidth;
    };
    // Characters are runs of cells of one position (an expanded tab is one character).
    std::size_t c = 0;
    while (c < cells.cells.size()) {
        std::size_t e = c + 1;
        while (e < cells.cells.size() && cells.cellPos[e] == cells.cellPos[c])
            ++e;
        const int left = x0 + measure(c);
        const int right = x0 + measure(e);
        if (x < right) {
            if (kind == PointKind::exact || x < (left + right) / 2)
                return std::max(q, cells.cellPos[c]);
            return std::min(cells.cellPos[e], v.fileSize);
        }
        c = e;
    }
    if (kind == PointKind::exact)
        return -1;
    return std::min(cells.end, v.fileSize);
}

// ---- links ---------------------------------------------------------------------------------------

int ClipLinkToLine(std::int64_t lineStart, std::int64_t lineLength, const ViewerLink& link,
                   std::int64_t& partStart, std::int64_t& partLength)
{
    if (link.start + link.length < lineStart)
        return -1;
    if (link.start > lineStart + lineLength)
        return 1;
    partStart = std::max(link.start, lineStart);
    partLength = std::min(link.start + link.length, lineStart + lineLength) - partStart;
    return partLength > 0 ? 0 : -1;
}

std::size_t FirstLinkAtOrAfter(const std::vector<ViewerLink>& links, std::int64_t position)
{
    for (std::size_t i = 0; i < links.size(); ++i)
        if (links[i].start + links[i].length > position)
            return i;
    return links.size();
}

int LinkAtPosition(const std::vector<ViewerLink>& links, std::int64_t position)
{
    for (std::size_t i = 0; i < links.size(); ++i)
        if (links[i].start <= position && position < links[i].start + links[i].length)
            return int(i);
    return -1;
}

}  // namespace kvviewer
