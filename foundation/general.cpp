/*
 * Small helpers for texts, paths, environment references, comparisons and number conversion that
 * the rest of the program builds on. Many of them edit the caller's buffer in place, so the caller
 * must provide the room that an addition needs. InitGeneralHelpers sets DbcsEnabled, which decides
 * through NextChar and LastChar whether texts are walked by characters or by bytes; it has to run
 * before the scans are used on a DBCS system. NextToken keeps its place in the shared
 * TokenPosition, so one scan runs at a time unless the place is saved and put back, as TokenList
 * does. The comparisons work on bounded, case-folded copies and return -1, 0 or 1.
 */
#include "foundation/general.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win16/codepage.h"
#include "platform/win16/sysinfo.h"

// ---- constants and state ----

bool DbcsEnabled = false;

namespace {

// Comparisons look at no more than this many bytes, so two longer texts with the same beginning
// count as equal.
constexpr std::size_t CompareCopyLimit = 259;
constexpr std::size_t FieldListLimit = 511;
constexpr std::size_t NormalizeLimit = 1023;
constexpr std::size_t ExpandLimit = 1023;
// Substitutions per expansion: each one starts the scan again, so a value that names its own
// variable would otherwise never end.
constexpr int ExpandRounds = 64;
constexpr char FieldSeparator = 31;

// Points into the buffer of the scan in progress, which must stay alive until the scan ends; null
// when no text is left.
LPSTR TokenPosition = nullptr;

// ---- file-local helpers ----

inline LPSTR Mutable(LPCSTR p) { return const_cast<LPSTR>(p); }

// One character on: a whole multi-byte sequence on a DBCS system, else one byte.
inline LPCSTR NextChar(LPCSTR p)
{
    // In a double-byte code page the second byte of a character can have the value of a backslash
    // or a letter, so stepping by bytes could find a match inside a character.
    return DbcsEnabled ? AnsiNext(p) : p + 1;
}

// The start of the last character of a non-empty text that ends at end.
inline LPCSTR LastChar(LPCSTR text, LPCSTR end)
{
    return DbcsEnabled ? AnsiPrev(text, end) : end - 1;
}

std::string BoundedCopy(LPCSTR text, std::size_t limit)
{
    // strnlen stops at the limit, so a longer text is cut and the bytes after the limit are not
    // read.
    return std::string(text, strnlen(text, limit));
}

std::string LowerCopy(LPCSTR text, std::size_t limit)
{
    std::string s = BoundedCopy(text, limit);
    AnsiLowerBuff(s.data(), static_cast<UINT>(s.size()));
    return s;
}

// strcmp promises only the sign of its result; this brings it to -1, 0 or 1.
inline int Sign(int v) { return (v > 0) - (v < 0); }

bool EqualsNoCaseAscii(LPCSTR a, LPCSTR b)
{
    for (; *a && *b; ++a, ++b)
        if (AsciiLowerChar(*a) != AsciiLowerChar(*b))
            return false;
    // Equal only if both texts ended together: "com" against "com1" stops at the terminator of the
    // first and gives false.
    return *a == *b;
}

// Writes prefix + text + suffix into text, cut to limit characters.
void Surround(LPSTR text, char prefix, char suffix, std::size_t limit)
{
    // The result is put together in a separate string because text is both source and target. The
    // buffer needs limit + 1 bytes, the last for the terminator.
    std::string s;
    s += prefix;
    s += text;
    s += suffix;
    s = kvwin::CutUtf8(s, limit);
    std::memcpy(text, s.c_str(), s.size() + 1);
}

} // namespace

void InitGeneralHelpers()
{
    DbcsEnabled = GetSystemMetrics(SM_DBCSENABLED) != 0;
}

// ---- scans and character edits ----

LPSTR StrScanDbcs(LPCSTR text, char ch)
{
    for (LPCSTR p = text;; p = NextChar(p)) {
        // The character is tested before the terminator, so a search for '\0' returns the end of
        // the text instead of null.
        if (*p == ch)
            return Mutable(p);
        if (*p == '\0')
            return nullptr;
    }
}

LPSTR StrRScanDbcs(LPCSTR text, char ch)
{
    if (*text == '\0')
        return nullptr;
    LPCSTR found = nullptr;
    // Walks forward and remembers the latest match, since character borders in a double-byte text
    // can be told reliably only from its start.
    for (LPCSTR p = text;; p = NextChar(p)) {
        if (*p == ch)
            found = p;
        if (*p == '\0')
            return Mutable(found);
    }
}

LPSTR AfterLastChar(LPCSTR text, char ch)
{
    LPSTR p = StrRScanDbcs(text, ch);
    // Without the character the whole text is returned, so a file name without a folder passes
    // through unchanged and the result is not null.
    return p ? p + 1 : Mutable(text);
}

bool ReplaceChar(LPSTR text, char oldChar, char newChar)
{
    bool replaced = false;
    for (LPSTR p = text; *p; p = Mutable(NextChar(p))) {
        if (*p == oldChar) {
            *p = newChar;
            replaced = true;
        }
    }
    return replaced;
}

void BackslashesToSlashes(LPSTR text)
{
    ReplaceChar(text, '\\', '/');
}

void TrimTrailingBlanks(LPSTR text)
{
    // end stays just behind the last character that is not a blank: for "a b  " it stops at offset
    // 3, so the inner blank is kept. A text of blanks only becomes empty.
    LPSTR end = text;
    for (LPSTR p = text; *p;) {
        LPSTR next = Mutable(NextChar(p));
        if (*p != ' ')
            end = next;
        p = next;
    }
    *end = '\0';
}

void RemoveQuotes(LPSTR text)
{
    if (text[0] != '"')
        return;
    // strlen of the old text counts exactly the remaining characters plus the terminator. Only the
    // first closing quote goes and what follows it stays: "a b" /x in quotes like these becomes a
    // b /x.
    std::memmove(text, text + 1, std::strlen(text));
    if (LPSTR close = std::strchr(text, '"'))
        std::memmove(close, close + 1, std::strlen(close));
}

void RemoveAmpersand(LPSTR text)
{
    // Only the first ampersand is removed, so "&File" gives "File" and "A && B" gives "A & B".
    if (LPSTR amp = std::strchr(text, '&'))
        std::memmove(amp, amp + 1, std::strlen(amp));
}

void QuoteText(LPSTR text, int size)
{
    Surround(text, '"', '"', static_cast<std::size_t>(std::max(size, 0)));
}

void QuotePath(LPSTR path)
{
    // Leaves room for the terminator in a buffer of MAX_PATH bytes.
    QuoteText(path, MAX_PATH - 1);
}

void AddBrackets(LPSTR text, int size)
{
    // The bound is kept within 0 to 511; a text that already fills it is left without brackets.
    const std::size_t bound = static_cast<std::size_t>(std::clamp(size, 0, 511));
    if (std::strlen(text) < bound)
        Surround(text, '[', ']', bound);
}

char AsciiLowerChar(char ch)
{
    return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 32) : ch;
}

char AsciiUpperChar(char ch)
{
    return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch;
}

void SanitizeFileName(LPSTR text)
{
    // The backslash is not in the set, so folder separators survive when SanitizeFilePath passes a
    // whole path.
    for (LPSTR p = text; *p; p = Mutable(NextChar(p)))
        if (std::strchr("*/:<>?|", *p))
            *p = '_';
}

void SanitizeFilePath(LPSTR path)
{
    // The first two characters are skipped to keep the colon of a drive: "C:\a:b" becomes
    // "C:\a_b".
    if (std::strlen(path) > 2)
        SanitizeFileName(path + 2);
}

// No escape grows when it is replaced, so dest needs at most the length of source plus the
// terminator. A backslash before any other character is copied as it is.
void ExpandEscapes(LPSTR dest, LPCSTR source)
{
    while (*source) {
        if (source[0] == '\\' && source[1] == 'n') {
            *dest++ = '\r';
            *dest++ = '\n';
            source += 2;
        } else if (source[0] == '\\' && source[1] == 't') {
            *dest++ = '\t';
            source += 2;
        } else if (source[0] == '\\' && source[1] == '\\') {
            *dest++ = '\\';
            source += 2;
        } else {
            *dest++ = *source++;
        }
    }
    *dest = '\0';
}

LPSTR NextToken(LPSTR text, char delimiter)
{
    if (text)
        TokenPosition = text;
    if (!TokenPosition)
        return nullptr;
    LPSTR token = TokenPosition;
    // The delimiter is overwritten with a terminator, so the caller's text is cut up as the scan
    // goes on. The test of *d keeps the end of the text from counting as a delimiter when
    // delimiter is '\0'.
    if (LPSTR d = StrScanDbcs(token, delimiter); d && *d) {
        *d = '\0';
        TokenPosition = d + 1;
    } else {
        // Marks the last token, so the next call with null returns null. A delimiter at the very
        // end leaves an empty token first: "a;" gives "a" and "".
        TokenPosition = nullptr;
    }
    return token;
}

LPSTR GetTokenPos()
{
    return TokenPosition;
}

void SetTokenPos(LPSTR position)
{
    TokenPosition = position;
}

std::vector<std::string> TokenList(const std::string& text, char delimiter)
{
    // The place of a scan that the caller may have under way is saved here and restored below;
    // work is a private copy, so text is not cut up. An empty text gives one empty token.
    const LPSTR resumed = GetTokenPos();
    std::vector<char> work(text.begin(), text.end());
    work.push_back('\0');
    std::vector<std::string> tokens;
    for (LPSTR token = NextToken(work.data(), delimiter); token != nullptr; token = NextToken(nullptr, delimiter))
        tokens.emplace_back(token);
    SetTokenPos(resumed);
    return tokens;
}

// ---- paths ----

bool IsUncPath(LPCSTR path)
{
    // The tests run from left to right and stop at the first mismatch, so a short or empty text is
    // not read past its terminator.
    return path[0] == '\\' && path[1] == '\\' && path[2] != '\\';
}

bool IsTripleBackslashPath(LPCSTR path)
{
    return path[0] == '\\' && path[1] == '\\' && path[2] == '\\' && path[3] != '\\';
}

bool IsUncServerPath(LPCSTR path)
{
    if (!IsUncPath(path))
        return false;
    LPCSTR s = StrScanDbcs(path + 2, '\\');
    // True for "\\srv" and "\\srv\" alike, but not once a share name follows.
    return !s || s[1] == '\0';
}

bool IsRootPath(LPCSTR path)
{
    // A share counts as a root with or without its final backslash: "\\srv\share" and
    // "\\srv\share\" pass, "\\srv" and "\\srv\share\dir" do not. A drive needs the backslash, so
    // "C:" is no root.
    if (IsUncPath(path)) {
        LPCSTR server = StrScanDbcs(path + 2, '\\');
        if (!server || server == path + 2 || server[1] == '\0' || server[1] == '\\')
            return false;
        LPCSTR share = StrScanDbcs(server + 1, '\\');
        return !share || share[1] == '\0';
    }
    return std::strlen(path) == 3 && path[1] == ':' && path[2] == '\\';
}

bool IsAbsolutePath(LPCSTR path)
{
    const char c = path[0];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    return (letter && path[1] == ':') || (path[0] == '\\' && path[1] == '\\');
}

bool IsConnectionPath(LPCSTR path)
{
    return path[0] >= '0' && path[0] <= '9' && path[1] == ':';
}

bool IsConnectionDrive(LPCSTR path)
{
    return IsConnectionPath(path);
}

bool IsDotOrDotDot(LPCSTR name)
{
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

bool HasDotPart(const std::string& path)
{
    size_t start = 0;
    while (start <= path.size()) {
        // The minimum turns "not found" into the end of the text, so the last part is checked too.
        // Whole parts are compared: "a/../b" is found, "a..b" is not.
        const size_t cut = std::min(path.find_first_of("\\/", start), path.size());
        if (IsDotOrDotDot(path.substr(start, cut - start).c_str()))
            return true;
        start = cut + 1;
    }
    return false;
}

bool IsRealSubdir(LPCSTR name, BYTE attributes)
{
    return (attributes & 0x10) != 0 && !IsDotOrDotDot(name);
}

bool IsDosDeviceName(LPCSTR name)
{
    if (EqualsNoCaseAscii(name, "nul") || EqualsNoCaseAscii(name, "prn"))
        return true;
    // The port names need exactly one digit after them: "com1" matches, "com10" and "com1.txt" do
    // not.
    if (std::strlen(name) != 4 || !IsDigitChar(name[3]))
        return false;
    const std::string head(name, 3);
    return EqualsNoCaseAscii(head.c_str(), "lpt") || EqualsNoCaseAscii(head.c_str(), "com");
}

bool HasExtension(LPCSTR name, LPCSTR extension)
{
    if (!name)
        return false;
    // The search starts behind the last backslash, so a dot in a folder name does not count.
    LPCSTR dot = StrRScanDbcs(AfterLastChar(name, '\\'), '.');
    if (!dot)
        return false;
    // The extension may be given with or without its dot. Only the last one is compared, so
    // "a.tar.gz" has "gz" but not "tar.gz".
    LPCSTR ext = extension[0] == '.' ? dot : dot + 1;
    return CompareTextLower(ext, extension) == 0;
}

void CutToRoot(LPSTR path)
{
    if (path[0] != '\0' && path[1] == ':') {
        if (std::strlen(path) > 3)
            path[3] = '\0';
        return;
    }
    // "\\srv\share\dir" is cut to "\\srv\share\"; a path without a backslash after the share stays
    // as it is.
    if (IsUncPath(path)) {
        if (LPSTR server = StrScanDbcs(path + 2, '\\'))
            if (LPSTR share = StrScanDbcs(server + 1, '\\'))
                share[1] = '\0';
    }
}

namespace {

bool EndsWithChar(LPCSTR text, char ch)
{
    const std::size_t n = std::strlen(text);
    return n > 0 && *LastChar(text, text + n) == ch;
}

} // namespace

void AddBackslash(LPSTR path)
{
    // An empty path stays empty, since a lone backslash would turn it into a root. The buffer must
    // have room for one more character.
    if (path[0] != '\0' && !EndsWithChar(path, '\\'))
        std::strcat(path, "\\");
}

void AddBackslashBounded(LPSTR path, int size)
{
    // size counts characters without the terminator; when the backslash does not fit, the path is
    // left unchanged.
    if (path[0] != '\0' && !EndsWithChar(path, '\\') &&
        std::strlen(path) + 1 <= static_cast<std::size_t>(std::max(size, 0)))
        std::strcat(path, "\\");
}

void AddSlash(LPSTR text)
{
    if (text[0] != '\0' && !EndsWithChar(text, '/'))
        std::strcat(text, "/");
}

void AddPathSeparator(LPSTR path)
{
    if (path[0] == '\0' || EndsWithChar(path, '/') || EndsWithChar(path, '\\'))
        return;
    // This form gets a backslash even if it contains a slash; other paths follow the separator
    // they already use, so "pub/dir" becomes "pub/dir/".
    if (IsTripleBackslashPath(path))
        std::strcat(path, "\\");
    else
        std::strcat(path, std::strchr(path, '/') ? "/" : "\\");
}

void RemoveBackslash(LPSTR path)
{
    const std::size_t n = std::strlen(path);
    if (n > 0) {
        LPSTR last = Mutable(LastChar(path, path + n));
        if (*last == '\\')
            *last = '\0';
    }
}

void RemovePathSeparator(LPSTR path)
{
    const std::size_t n = std::strlen(path);
    if (n > 0 && (path[n - 1] == '\\' || path[n - 1] == '/'))
        path[n - 1] = '\0';
}

void NormalizeBackslashes(LPSTR text, char second)
{
    const std::size_t n = strnlen(text, NormalizeLimit);
    auto isSep = [second](char c) { return c == '\\' || (second != '\0' && c == second); };
    // Writing in place works because out never gets ahead of i. A run at the start shrinks like
    // the others: "\\srv\\x" becomes "\srv\x".
    std::size_t out = 0;
    for (std::size_t i = 0; i < n;) {
        if (isSep(text[i])) {
            text[out++] = '\\';
            while (i < n && isSep(text[i]))
                ++i;
        } else {
            text[out++] = text[i++];
        }
    }
    // Text beyond the bound is kept as it is.
    std::memmove(text + out, text + n, std::strlen(text + n) + 1);
}

// ---- environment ----

LPCSTR GetEnvironmentVar(LPCSTR name)
{
    const std::size_t n = std::strlen(name);
    for (LPCSTR entry = GetDOSEnvironment(); entry && *entry; entry += std::strlen(entry) + 1) {
        // The '=' must stand right behind the name, so PATH does not match PATHEXT. The result
        // points into the environment block and is no copy.
        if (std::strlen(entry) > n && entry[n] == '=' &&
            StrLCompNoCase(entry, name, static_cast<int>(n)) == 0)
            return entry + n + 1;
    }
    return nullptr;
}

void ExpandEnvironmentVars(LPSTR text, int size)
{
    std::string work = BoundedCopy(text, ExpandLimit);
    int rounds = 0;
    // Each substitution scans again from the start, so a value that holds a reference is
    // expanded too.
    for (; rounds < ExpandRounds; ++rounds) {
        const std::size_t first = work.find('%');
        if (first == std::string::npos)
            break;
        const std::size_t second = work.find('%', first + 1);
        // No second sign or an empty name ends the expansion, as does an unknown variable below;
        // references further on then stay as they are.
        if (second == std::string::npos || second == first + 1)
            break;
        LPCSTR value = GetEnvironmentVar(work.substr(first + 1, second - first - 1).c_str());
        if (!value || !*value)
            break;
        std::string rest = work.substr(second + 1);
        // Avoids a doubled separator: a value "C:\" followed by "\x" gives "C:\x".
        if (value[std::strlen(value) - 1] == '\\' && !rest.empty() && rest[0] == '\\')
            rest.erase(0, 1);
        work = kvwin::CutUtf8(work.substr(0, first) + value + rest, ExpandLimit);
    }
    // Without a substitution the caller's text is not touched, not even cut to size. Otherwise the
    // buffer must hold size + 1 bytes.
    if (rounds == 0)
        return;
    work = kvwin::CutUtf8(work, static_cast<std::size_t>(std::max(size, 0)));
    std::memcpy(text, work.c_str(), work.size() + 1);
}

// ---- compares ----

int CompareTextLower(LPCSTR a, LPCSTR b)
{
    return Sign(std::strcmp(LowerCopy(a, CompareCopyLimit).c_str(),
                            LowerCopy(b, CompareCopyLimit).c_str()));
}

int CompareTextUpper(LPCSTR a, LPCSTR b)
{
    // Names that share their first character are told apart by the second.
    const int i = (a[0] == b[0] && a[0] != '\0') ? 1 : 0;
    const auto ca = static_cast<unsigned char>(AsciiUpperChar(a[i]));
    const auto cb = static_cast<unsigned char>(AsciiUpperChar(b[i]));
    // Plain ASCII characters that differ settle the order without copies: "apple" and "avocado"
    // share the 'a', and 'P' before 'V' gives -1. Bytes from 0x80 up need the system's
    // upper-casing below.
    if (ca < 0x80 && cb < 0x80 && ca != cb)
        return ca < cb ? -1 : 1;
    std::string ua = BoundedCopy(a, CompareCopyLimit);
    std::string ub = BoundedCopy(b, CompareCopyLimit);
    AnsiUpperBuff(ua.data(), static_cast<UINT>(ua.size()));
    AnsiUpperBuff(ub.data(), static_cast<UINT>(ub.size()));
    return Sign(std::strcmp(ua.c_str(), ub.c_str()));
}

// Compares field by field, so the separator itself does not take part in the order. If all shared
// fields are equal, the text with more fields comes later.
int CompareFieldsLower(LPCSTR a, LPCSTR b)
{
    const std::string sa = BoundedCopy(a, FieldListLimit);
    const std::string sb = BoundedCopy(b, FieldListLimit);
    std::size_t pa = 0, pb = 0;
    for (;;) {
        const std::size_t ea = std::min(sa.find(FieldSeparator, pa), sa.size());
        const std::size_t eb = std::min(sb.find(FieldSeparator, pb), sb.size());
        const int r = CompareTextLower(sa.substr(pa, ea - pa).c_str(), sb.substr(pb, eb - pb).c_str());
        if (r != 0)
            return r;
        const bool moreA = ea < sa.size();
        const bool moreB = eb < sb.size();
        if (moreA != moreB)
            return moreA ? 1 : -1;
        if (!moreA)
            return 0;
        pa = ea + 1;
        pb = eb + 1;
    }
}

LPSTR StrPosNoCase(LPCSTR text, LPCSTR part)
{
    // Lowering keeps every character's length, so an offset in the copy is one in the text.
    const std::string t = LowerCopy(text, std::strlen(text));
    const std::string p = LowerCopy(part, std::strlen(part));
    // An empty part is found at offset 0, which returns the text itself.
    const std::size_t at = t.find(p);
    return at == std::string::npos ? nullptr : Mutable(text + at);
}

int StrLCompNoCase(LPCSTR a, LPCSTR b, int n)
{
    if (n <= 0)
        return 0;
    const auto limit = static_cast<std::size_t>(n);
    return Sign(std::strncmp(LowerCopy(a, limit).c_str(), LowerCopy(b, limit).c_str(), limit));
}

// ---- small numbers ----

std::int16_t IntMin(std::int16_t a, std::int16_t b) { return a < b ? a : b; }
std::int16_t IntMax(std::int16_t a, std::int16_t b) { return a > b ? a : b; }
int IntSign(long long v) { return (v > 0) - (v < 0); }
int BoolToInt(BYTE b) { return b != 0 ? 1 : 0; }

LONG CompToLongint(std::int64_t v)
{
    // The lower limit is -2147483647, so the smallest LONG is not produced and the result can be
    // negated without overflow.
    return static_cast<LONG>(std::clamp<std::int64_t>(v, -2147483647, 2147483647));
}

LONG RealToLongint(double v)
{
    // NaN has no place in the range, and converting it to an integer would be undefined. Other
    // values lose their fraction toward zero: -3.9 gives -3.
    if (std::isnan(v))
        return 0;
    return static_cast<LONG>(std::clamp(std::trunc(v), -2147483647.0, 2147483647.0));
}

std::int64_t MakeComp64(DWORD low, DWORD high)
{
    // high is widened before the shift, as shifting a 32-bit value by 32 is undefined. With its
    // top bit set the result is negative.
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low);
}

bool ULongGreater(DWORD a, DWORD b) { return a > b; }

void SetFlagBits(DWORD& flags, DWORD mask, bool on)
{
    flags = on ? (flags | mask) : (flags & ~mask);
}

bool TestFlagBits(DWORD flags, DWORD mask) { return (flags & mask) != 0; }
bool IsOdd64(std::int64_t v) { return (v & 1) != 0; }
bool IsDigitChar(char ch) { return ch >= '0' && ch <= '9'; }

bool IsHexDigit(char ch)
{
    return IsDigitChar(ch) || (ch >= 'A' && ch <= 'F') || (ch >= 'a' && ch <= 'f');
}

std::int64_t OctalStrToInt(LPCSTR text)
{
    constexpr std::int64_t Max = INT64_MAX;
    std::int64_t value = 0;
    for (LPCSTR p = text; *p; ++p) {
        // Blanks are skipped wherever they stand, so padded fields can be read: " 644 " gives 6,
        // 52, then 420.
        if (*p == ' ')
            continue;
        // Only the octal digits count: an 8 or 9 is not part of an octal field.
        if (*p < '0' || *p > '7')
            break;
        const int digit = *p - '0';
        // Tested before multiplying, because a signed overflow would be undefined; a number too
        // large returns the maximum.
        if (value > (Max - digit) / 8)
            return Max;
        value = value * 8 + digit;
    }
    return value;
}

double StrToRealSafe(LPCSTR text)
{
    LPCSTR p = text;
    while (*p == ' ')
        ++p;
    // from_chars accepts neither leading blanks nor a plus sign, so both are skipped first.
    if (*p == '+')
        ++p;
    LPCSTR end = p + std::strlen(p);
    while (end > p && end[-1] == ' ')
        --end;
    double value = 0.0;
    const auto r = std::from_chars(p, end, value);
    // The whole remaining text must be a number: "1.5 " gives 1.5, while "1.5x", an empty text and
    // a value out of range give 0.
    if (r.ec != std::errc() || r.ptr != end || p == end)
        return 0.0;
    return value;
}

bool IsSingleByteSystem()
{
    return !DbcsEnabled;
}
