#include "foundation/textsearch.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/win16/codepage.h"

// ---- types and file-local helpers ----

namespace {

using SkipTable = std::array<std::size_t, 256>;

// The buffer, the pattern and what a search without case needs to compare them.
struct Search {
    const BYTE* text;
    std::size_t n;
    const BYTE* pattern;
    std::size_t m;
    bool folded; // without case
    bool ansi;   // ANSI (UTF-8) rather than OEM text
    BYTE fold[256];
};

Search MakeSearch(const void* buffer, const void* pattern, std::size_t n, std::size_t m,
                  bool folded, bool ansi)
{
    Search s{static_cast<const BYTE*>(buffer), n, static_cast<const BYTE*>(pattern), m, folded,
             ansi, {}};
    if (folded) {
        // The tables are built once; the code pages do not change while the program runs.
        static const auto tables = [] {
            std::array<std::array<BYTE, 256>, 2> t{};
            BuildFoldTable(t[0].data(), false);
            BuildFoldTable(t[1].data(), true);
            return t;
        }();
        std::memcpy(s.fold, tables[ansi ? 1 : 0].data(), sizeof s.fold);
    }
    return s;
}

inline bool IsLeadOrContinuation(BYTE b) { return b >= 0x80; }

// The length of the UTF-8 character that starts with b (1 for a byte that starts none).
std::size_t SequenceLength(BYTE b)
{
    if (b >= 0xF0 && b <= 0xF4)
        return 4;
    if (b >= 0xE0)
        return b <= 0xEF ? 3 : 1;
    if (b >= 0xC2)
        return 2;
    return 1;
}

// One multi-byte pattern character against the buffer bytes under it: equal, or equal once the
// buffer's character is lowered (lowering keeps a character's length).
bool MultiByteAgrees(const BYTE* text, const BYTE* pattern, std::size_t length)
{
    if (std::memcmp(text, pattern, length) == 0)
        return true;
    char lowered[4];
    std::memcpy(lowered, text, length);
    AnsiLowerBuff(lowered, static_cast<UINT>(length));
    return std::memcmp(lowered, pattern, length) == 0;
}

// Does the pattern agree with the buffer at offset q (q + m <= n)?
bool AgreesAt(const Search& s, std::size_t q)
{
    const BYTE* t = s.text + q;
    if (!s.folded)
        return std::memcmp(t, s.pattern, s.m) == 0;
    for (std::size_t i = 0; i < s.m;) {
        const BYTE p = s.pattern[i];
        if (s.ansi && IsLeadOrContinuation(p)) {
            const std::size_t len = std::min(SequenceLength(p), s.m - i);
            if (!MultiByteAgrees(t + i, s.pattern + i, len))
                return false;
            i += len;
            continue;
        }
        if (t[i] != p && s.fold[t[i]] != p)
            return false;
        ++i;
    }
    return true;
}

// Horspool's table: for each byte, how far the window may move when that byte is under its last
// position. Without case, every byte that folds to a pattern byte moves as little as that byte;
// in UTF-8 text any byte of a multi-byte letter may differ from the pattern's, so every byte from
// 0x80 up moves no further than the last multi-byte position of the pattern allows.
SkipTable BuildSkipTable(const Search& s)
{
    SkipTable skip;
    skip.fill(s.m);
    for (std::size_t i = 0; i + 1 < s.m; ++i)
        skip[s.pattern[i]] = s.m - 1 - i;
    if (!s.folded)
        return skip;
    const SkipTable direct = skip;
    for (int x = 0; x < 256; ++x)
        skip[x] = std::min(direct[x], direct[s.fold[x]]);
    if (s.ansi) {
        for (std::size_t i = s.m - 1; i-- > 0;) {
            if (IsLeadOrContinuation(s.pattern[i])) {
                for (int x = 0x80; x < 256; ++x)
                    skip[x] = std::min(skip[x], s.m - 1 - i);
                break;
            }
        }
    }
    return skip;
}

long SearchForwardBySkips(const Search& s, std::size_t start)
{
    if (s.m > s.n || s.n - s.m < start)
        return -1;
    if (s.m == 0)
        return static_cast<long>(start);
    const SkipTable skip = BuildSkipTable(s);
    for (std::size_t e = start + s.m; e <= s.n; e += skip[s.text[e - 1]]) {
        if (AgreesAt(s, e - s.m))
            return static_cast<long>(e - s.m);
    }
    return -1;
}

#if defined(__SSE2__)
// A first pass over 16 starting places at a time: a place is worth comparing only where the
// buffer holds, under the pattern's first and last bytes, bytes that AgreesAt can take for them.
// A byte test takes the bytes x with (x | orMask) == value: p alone (orMask 0), or a small ASCII
// letter p and its capital (orMask 0x20: OR 0x20 turns both into p and no other byte). It covers
// the pattern byte p when every byte AgreesAt takes for p (p, and each byte the fold table lowers
// to p) is among them; AgreesAt still decides every place the test lets through.
struct ByteTest {
    BYTE value = 0;
    BYTE orMask = 0;
};

bool ByteTestFor(const Search& s, BYTE p, ByteTest& out)
{
    const bool letter = p >= 'a' && p <= 'z';
    out = {p, 0};
    for (int x = 0; x < 256; ++x) {
        if (x == p || !s.folded || s.fold[x] != p)
            continue;
        if (!letter || x != p - 0x20)
            return false;
        out.orMask = 0x20;
    }
    return true;
}

// Whether the first pass applies: both end bytes have a byte test, and in UTF-8 text the whole
// pattern is ASCII (AgreesAt compares a multi-byte letter as a whole, not byte by byte).
bool FirstPassApplies(const Search& s, ByteTest& first, ByteTest& last)
{
    if (s.ansi && s.folded)
        for (std::size_t i = 0; i < s.m; ++i)
            if (IsLeadOrContinuation(s.pattern[i]))
                return false;
    return ByteTestFor(s, s.pattern[0], first) && ByteTestFor(s, s.pattern[s.m - 1], last);
}

long SearchForward(const Search& s, std::size_t start)
{
    // Below this many bytes to search the tables cost more than the first pass saves.
    constexpr std::size_t kWorthFirstPass = 256;
    ByteTest first, last;
    if (s.m == 0 || s.m > s.n || s.n - s.m < start || s.n - start < kWorthFirstPass ||
        !FirstPassApplies(s, first, last))
        return SearchForwardBySkips(s, start);
    const __m128i firstValue = _mm_set1_epi8(static_cast<char>(first.value));
    const __m128i firstOr = _mm_set1_epi8(static_cast<char>(first.orMask));
    const __m128i lastValue = _mm_set1_epi8(static_cast<char>(last.value));
    const __m128i lastOr = _mm_set1_epi8(static_cast<char>(last.orMask));
    std::size_t q = start;
    // The places q to q + 15: the bytes q to q + 15 under the first pattern byte and q + m - 1 to
    // q + m + 14 under the last, all inside the buffer.
    for (; q + s.m + 15 <= s.n; q += 16) {
        const __m128i under1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.text + q));
        const __m128i underM = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.text + q + s.m - 1));
        const __m128i both = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(under1, firstOr), firstValue),
                                           _mm_cmpeq_epi8(_mm_or_si128(underM, lastOr), lastValue));
        for (unsigned places = static_cast<unsigned>(_mm_movemask_epi8(both)); places != 0; places &= places - 1) {
            const std::size_t at = q + static_cast<std::size_t>(std::countr_zero(places));
            if (AgreesAt(s, at))
                return static_cast<long>(at);
        }
    }
    // The last places, fewer than 16.
    return SearchForwardBySkips(s, q);
}
#else
long SearchForward(const Search& s, std::size_t start) { return SearchForwardBySkips(s, start); }
#endif

// Could the byte b begin a match? The pattern's first byte, a byte that folds to it, or, for a
// multi-byte first letter in UTF-8, any lead byte.
bool CanBegin(const Search& s, BYTE b)
{
    const BYTE p = s.pattern[0];
    if (b == p)
        return true;
    if (!s.folded)
        return false;
    if (s.ansi && IsLeadOrContinuation(p))
        return IsLeadOrContinuation(b);
    return s.fold[b] == p;
}

long SearchBackward(const Search& s, std::size_t start)
{
    if (s.m > s.n)
        return -1;
    const std::size_t k = std::min(start, s.n - s.m);
    if (s.m == 0)
        return static_cast<long>(k);
    for (std::size_t q = k + 1; q-- > 0;) {
        if (CanBegin(s, s.text[q]) && AgreesAt(s, q))
            return static_cast<long>(q);
    }
    return -1;
}

// ---- whole words ----

// The code point of the UTF-8 character at p (at most avail bytes), or the byte itself when no
// whole character starts there.
char32_t DecodeAt(const BYTE* p, std::size_t avail)
{
    const std::size_t len = SequenceLength(p[0]);
    if (len == 1 || len > avail)
        return p[0];
    char32_t c = p[0] & (0x7F >> len);
    for (std::size_t i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return p[0];
        c = (c << 6) | (p[i] & 0x3F);
    }
    return c;
}

// The Unicode character of each OEM byte.
const std::array<char32_t, 256>& OemCharacters()
{
    static const std::array<char32_t, 256> table = [] {
        std::array<char32_t, 256> t{};
        for (int b = 0; b < 256; ++b) {
            char oem[2] = {static_cast<char>(b), 0};
            char ansi[8] = {};
            OemToAnsi(oem, ansi);
            t[b] = b == 0 ? 0 : DecodeAt(reinterpret_cast<const BYTE*>(ansi), std::strlen(ansi));
        }
        return t;
    }();
    return table;
}

bool IsWordCharacter(char32_t c)
{
    return c == '_' || IsCharAlphaNumeric(c);
}

// The character that ends just before offset q (a blank at the buffer's start).
char32_t CharacterBefore(const Search& s, std::size_t q)
{
    if (q == 0)
        return ' ';
    if (!s.ansi)
        return OemCharacters()[s.text[q - 1]];
    const char* start = reinterpret_cast<const char*>(s.text);
    const char* prev = AnsiPrev(start, start + q);
    return DecodeAt(reinterpret_cast<const BYTE*>(prev), q - static_cast<std::size_t>(prev - start));
}

// The character that starts at offset q (a blank at the buffer's end).
char32_t CharacterAt(const Search& s, std::size_t q)
{
    if (q >= s.n)
        return ' ';
    if (!s.ansi)
        return OemCharacters()[s.text[q]];
    return DecodeAt(s.text + q, s.n - q);
}

bool IsWholeWord(const Search& s, std::size_t q)
{
    return !IsWordCharacter(CharacterBefore(s, q)) && !IsWordCharacter(CharacterAt(s, q + s.m));
}

long WordForward(const Search& s, std::size_t start)
{
    for (;;) {
        const long q = SearchForward(s, start);
        if (q < 0 || IsWholeWord(s, static_cast<std::size_t>(q)))
            return q;
        start = static_cast<std::size_t>(q) + 1;
    }
}

long WordBackward(const Search& s, std::size_t start)
{
    for (;;) {
        const long q = SearchBackward(s, start);
        if (q < 0 || IsWholeWord(s, static_cast<std::size_t>(q)))
            return q;
        if (q == 0)
            return -1;
        start = static_cast<std::size_t>(q) - 1;
    }
}

// One OEM character in the other case: through ANSI, changed there, and back; the character itself
// when that gives no single OEM byte (or only the replacement "_").
char OemCaseThroughAnsi(char ch, LPSTR (*changeCase)(LPSTR))
{
    char oem[2] = {ch, 0};
    char ansiText[8] = {};
    OemToAnsi(oem, ansiText);
    changeCase(ansiText);
    char back[8] = {};
    AnsiToOem(ansiText, back);
    return back[0] != '\0' && back[1] == '\0' && back[0] != '_' ? back[0] : ch;
}

} // namespace

// ---- fold tables ----

void BuildFoldTable(BYTE table[256], bool ansi)
{
    for (int x = 0; x < 256; ++x)
        table[x] = static_cast<BYTE>(x);
    if (ansi) {
        AnsiLowerBuff(reinterpret_cast<LPSTR>(table), 256);
        return;
    }
    // OEM: each byte through ANSI, lowered, and back.
    for (int x = 1; x < 256; ++x)
        table[x] = static_cast<BYTE>(OemCaseThroughAnsi(static_cast<char>(x), &AnsiLower));
}

void UpperCaseChar(char& ch, bool ansi)
{
    if (ansi) {
        AnsiUpperBuff(&ch, 1);
        return;
    }
    ch = OemCaseThroughAnsi(ch, &AnsiUpper);
}

// ---- searches ----

long FindTextCase(const void* buffer, const void* pattern, std::size_t n, std::size_t m,
                  std::size_t start)
{
    return SearchForward(MakeSearch(buffer, pattern, n, m, false, true), start);
}

long FindText(const void* buffer, const void* pattern, std::size_t n, std::size_t m,
              std::size_t start, bool ansi)
{
    return SearchForward(MakeSearch(buffer, pattern, n, m, true, ansi), start);
}

long FindTextEx(const void* buffer, const void* pattern, std::size_t n, std::size_t m,
                std::size_t start, bool ansi, bool, bool)
{
    return FindText(buffer, pattern, n, m, start, ansi);
}

long FindTextAscii(const void* buffer, const void* pattern, std::size_t n, std::size_t m)
{
    Search s = MakeSearch(buffer, pattern, n, m, false, true);
    s.folded = true;
    s.ansi = false; // byte by byte
    for (int x = 0; x < 256; ++x)
        s.fold[x] = static_cast<BYTE>(x >= 'A' && x <= 'Z' ? x + 32 : x);
    return SearchForward(s, 0);
}

long FindTextBackCase(const void* buffer, const void* pattern, std::size_t n, std::size_t m,
                      std::size_t start)
{
    return SearchBackward(MakeSearch(buffer, pattern, n, m, false, true), start);
}

long FindTextBack(const void* buffer, const void* pattern, std::size_t n, std::size_t m,
                  std::size_t start, bool ansi)
{
    return SearchBackward(MakeSearch(buffer, pattern, n, m, true, ansi), start);
}

long FindWordCase(const void* buffer, const void* pattern, std::size_t n, std::size_t m,
                  std::size_t start)
{
    return WordForward(MakeSearch(buffer, pattern, n, m, false, true), start);
}

long FindWord(const void* buffer, const void* pattern, std::size_t n, std::size_t m,
              std::size_t start, bool ansi)
{
    return WordForward(MakeSearch(buffer, pattern, n, m, true, ansi), start);
}

long FindWordBackCase(const void* buffer, const void* pattern, std::size_t n, std::size_t m,
                      std::size_t start)
{
    return WordBackward(MakeSearch(buffer, pattern, n, m, false, true), start);
}

long FindWordBack(const void* buffer, const void* pattern, std::size_t n, std::size_t m,
                  std::size_t start, bool ansi)
{
    return WordBackward(MakeSearch(buffer, pattern, n, m, true, ansi), start);
}
