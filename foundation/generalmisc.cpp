#include "foundation/generalmisc.h"

#include <utility>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "foundation/datetime.h"
#include "foundation/general.h"
#include "platform/win16/codepage.h"
#include "platform/win16/kernelsvc.h"
#include "platform/win16/registry.h"
#include "platform/win16/sysinfo.h"
#include "platform/vcl/vclmsgs.h"

// ---- constants and state ----

HANDLE CurrentCursor = 0;

namespace {

constexpr std::size_t NaturalLimit = 511;
constexpr std::size_t FormerNameLimit = 1024;
constexpr std::size_t ShortPathLimit = 60;

// The former names, in lower case, each with its replacement, in the order they are replaced:
// the full name in two words and with a hyphen first, then the short name.
struct NameReplacement {
    const char* search;
    const char* replacement;
};
constexpr NameReplacement FormerNames[] = {
    {"kal drith", "Korvane"},
    {"kal-drith", "Korvane"},
    {"kaldrith", "Korvane"},
};

// The scramble's key: part of the formats that keep texts scrambled, not a secret.
constexpr BYTE ScrambleKey = 0x1B;

constexpr char Base64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// ---- file-local helpers ----

inline bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

LPCSTR NextCharacter(LPCSTR p)
{
    LPCSTR next = DbcsEnabled ? AnsiNext(p) : p + 1;
    return next > p ? next : p + 1;
}

} // namespace

// ---- natural order ----

namespace {

// A text as the natural order walks it: at most NaturalLimit bytes, read character by character
// (one UTF-8 sequence, or one byte that starts none), "\" read as the character 31 with levels,
// and each character lowered when it is reached, as AnsiLowerBuff lowers a copy: only where the
// lower-case form has the same length, and never a sequence that the end of the text cuts. So the
// walk sees the bytes a lowered copy would hold, without making one.
class NaturalText {
public:
    NaturalText(std::string_view text, std::size_t limit, bool lower, bool levels, bool lowerCut = false)
        : p_(reinterpret_cast<const unsigned char*>(text.data())),
          end_(std::min(text.size(), limit)),
          full_(std::min(text.size(), NaturalLimit)),
          lower_(lower),
          levels_(levels),
          lowerCut_(lowerCut)
    {
        Load(0);
    }

    // The byte under the cursor, 0 at the end.
    unsigned char Byte() const { return offset_ < length_ ? bytes_[offset_] : 0; }
    void StepByte()
    {
        if (++offset_ >= length_)
            Load(start_ + length_);
    }
    // On by one character (AnsiNext) where characters are stepped whole, else by one byte.
    void StepChar()
    {
        if (DbcsEnabled && offset_ == 0)
            Load(start_ + length_);
        else
            StepByte();
    }

private:
    void Load(std::size_t at)
    {
        start_ = at;
        offset_ = 0;
        if (at >= end_) {
            length_ = 0;
            return;
        }
        unsigned char b = p_[at];
        if (levels_ && b == '\\')
            b = 31;
        if (b < 0x80) {
            bytes_[0] = lower_ && b >= 'A' && b <= 'Z' ? static_cast<unsigned char>(b + 32) : b;
            length_ = 1;
            return;
        }
        const auto* at_p = reinterpret_cast<LPCSTR>(p_ + at);
        const std::size_t len = static_cast<std::size_t>(AnsiNext(at_p) - at_p);
        // A byte that starts no sequence, or a sequence the text's end cuts, stays as it is;
        // only the tie-break sees a character cut at its own shorter limit lowered.
        const bool cut = at + len > end_;
        if (len <= 1 || (cut && !(lowerCut_ && at + len <= full_))) {
            bytes_[0] = b;
            length_ = 1;
            return;
        }
        std::memcpy(bytes_, p_ + at, len);
        if (lower_)
            AnsiLowerBuff(reinterpret_cast<LPSTR>(bytes_), static_cast<UINT>(len));
        length_ = cut ? end_ - at : len;
    }

    const unsigned char* p_;
    std::size_t end_;
    std::size_t full_;
    bool lower_;
    bool levels_;
    bool lowerCut_;
    std::size_t start_ = 0;
    std::size_t length_ = 0;
    std::size_t offset_ = 0;
    unsigned char bytes_[4] = {};
};

// A text pointer seen as the same kind of cursor (for the pointer form of CompareDigitRuns).
struct PointerText {
    LPCSTR& p;
    unsigned char Byte() const { return static_cast<unsigned char>(*p); }
    void StepByte() { ++p; }
};

// The digit runs under both cursors compared as numbers; both cursors end after their runs. One
// walk for every kind of cursor, so that the natural order and its pointer form cannot drift apart.
template <typename Text>
int CompareDigitRuns(Text& a, Text& b)
{
    while (a.Byte() == '0')
        a.StepByte();
    while (b.Byte() == '0')
        b.StepByte();
    int firstDifference = 0;
    for (;; a.StepByte(), b.StepByte()) {
        const bool da = IsDigit(static_cast<char>(a.Byte())), db = IsDigit(static_cast<char>(b.Byte()));
        if (!da || !db) {
            // The run that ends first is the smaller number; finish walking the longer one.
            const int r = da ? 1 : db ? -1 : firstDifference;
            while (IsDigit(static_cast<char>(a.Byte())))
                a.StepByte();
            while (IsDigit(static_cast<char>(b.Byte())))
                b.StepByte();
            return r;
        }
        if (firstDifference == 0 && a.Byte() != b.Byte())
            firstDifference = a.Byte() < b.Byte() ? -1 : 1;
    }
}

// CompareTextLower of the two texts as the walk saw them: their first 259 bytes, lowered.
int NaturalTieBreak(std::string_view a, std::string_view b, bool lower, bool levels)
{
    constexpr std::size_t kCompareLimit = 259;
    NaturalText ta(a, kCompareLimit, true, levels, lower);
    NaturalText tb(b, kCompareLimit, true, levels, lower);
    for (;; ta.StepByte(), tb.StepByte()) {
        const unsigned char ca = ta.Byte(), cb = tb.Byte();
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

} // namespace

int CompareDigitRuns(LPCSTR& a, LPCSTR& b)
{
    PointerText ta {a}, tb {b};
    return CompareDigitRuns(ta, tb);
}

int NaturalCompare(std::string_view textA, std::string_view textB, bool lower, bool levels)
{
    NaturalText a(textA, NaturalLimit, lower, levels);
    NaturalText b(textB, NaturalLimit, lower, levels);
    for (;;) {
        while (IsBlankOrTab(static_cast<char>(a.Byte())))
            a.StepByte();
        if (a.Byte() != 0)
            while (IsBlankOrTab(static_cast<char>(b.Byte())))
                b.StepByte();
        if (IsDigit(static_cast<char>(a.Byte())) && IsDigit(static_cast<char>(b.Byte()))) {
            if (const int r = CompareDigitRuns(a, b); r != 0)
                return r;
            continue;
        }
        const unsigned char ca = a.Byte(), cb = b.Byte();
        if (ca == 0 && cb == 0)
            return NaturalTieBreak(textA, textB, lower, levels);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        a.StepChar();
        b.StepChar();
    }
}

int NaturalCompare(LPCSTR textA, LPCSTR textB, bool lower)
{
    return NaturalCompare(std::string_view(textA, strnlen(textA, NaturalLimit)),
                          std::string_view(textB, strnlen(textB, NaturalLimit)), lower, false);
}

int NaturalCompareNoCase(LPCSTR a, LPCSTR b)
{
    return NaturalCompare(a, b, true);
}

// ---- the program's name ----

bool ReplaceTextOnce(std::string& work, LPCSTR search, LPCSTR replacement)
{
    std::string lowered = work;
    AnsiLowerBuff(lowered.data(), static_cast<UINT>(lowered.size()));
    const std::size_t at = lowered.find(search);
    if (at == std::string::npos)
        return false;
    // Lowering keeps every character's length, so the offset holds in the original too.
    work.replace(at, std::strlen(search), replacement);
    return true;
}

void ReplaceFormerName(LPSTR text, int size)
{
    std::string work(text, strnlen(text, FormerNameLimit));
    std::string accelerator;
    if (const std::size_t amp = work.find('&'); amp != std::string::npos) {
        work.erase(amp, 1);
        if (amp < work.size())
            accelerator.assign(work, amp, static_cast<std::size_t>(NextCharacter(work.c_str() + amp) - (work.c_str() + amp)));
    }
    bool replaced = false;
    for (const auto& name : FormerNames)
        while (ReplaceTextOnce(work, name.search, name.replacement))
            replaced = true;
    if (!replaced)
        return;
    if (!accelerator.empty())
        if (const std::size_t at = work.find(accelerator); at != std::string::npos)
            work.insert(at, "&");
    const std::size_t room = static_cast<std::size_t>(std::max(size - 1, 0));
    work.resize(kvwin::Utf8FittingLength(work, room));
    std::memcpy(text, work.c_str(), work.size() + 1);
}

// ---- paths in messages ----

LPSTR FirstPathSeparator(LPCSTR path)
{
    LPCSTR p = std::strpbrk(path, "\\/");
    return const_cast<LPSTR>(p);
}

LPSTR LastPathSeparator(LPCSTR path)
{
    LPCSTR back = std::strrchr(path, '\\');
    LPCSTR slash = std::strrchr(path, '/');
    return const_cast<LPSTR>(back > slash ? back : slash);
}

void ShortenPath(LPSTR out, LPCSTR pathText)
{
    const std::string_view path(pathText);
    if (path.size() <= ShortPathLimit) {
        std::strcat(out, pathText);
        return;
    }
    std::vector<std::size_t> seps;
    for (std::size_t i = 0; i < path.size(); ++i)
        if (path[i] == '\\' || path[i] == '/')
            seps.push_back(i);
    std::string result;
    if (!seps.empty()) {
        std::string_view head = path.substr(0, seps.size() >= 2 ? seps[1] : seps[0]);
        const std::string_view tail = path.substr(seps.size() >= 2 ? seps[seps.size() - 2] : seps.back());
        if (head.size() + tail.size() > ShortPathLimit)
            head = path.substr(0, seps[0]);
        if (head.size() + tail.size() <= ShortPathLimit)
            result = std::string(head) + "\\..." + std::string(tail);
    }
    if (result.empty())
        result = std::string(path.substr(0, kvwin::Utf8FittingLength(path, ShortPathLimit))) + "..";
    std::strcat(out, result.c_str());
}

int FormatWithShortPath(LPSTR out, LPCSTR format, LPCSTR path)
{
    char shortPath[2 * MAX_PATH] = {};
    ShortenPath(shortPath, path);
    return FormatOneArg(out, format, shortPath);
}

// ---- encodings ----

char Base64Char(int value)
{
    return Base64Alphabet[value & 0x3F];
}

std::string PathWithBackslash(std::string path)
{
    if (path.empty() || path.back() != '\\')
        path += '\\';
    return path;
}

std::string NonEmptyPathWithBackslash(std::string path)
{
    return path.empty() ? path : PathWithBackslash(std::move(path));
}

void Base64EncodeGroup(const BYTE* bytes, int count, char out[4])
{
    const DWORD b0 = bytes[0];
    const DWORD b1 = count > 1 ? bytes[1] : 0;
    const DWORD b2 = count > 2 ? bytes[2] : 0;
    const DWORD v = (b0 << 16) | (b1 << 8) | b2;
    out[0] = Base64Char(static_cast<int>(v >> 18));
    out[1] = Base64Char(static_cast<int>(v >> 12));
    out[2] = count > 1 ? Base64Char(static_cast<int>(v >> 6)) : '=';
    out[3] = count > 2 ? Base64Char(static_cast<int>(v)) : '=';
}

std::string Base64Encode(const std::string& text)
{
    std::string out;
    const auto* p = reinterpret_cast<const BYTE*>(text.data());
    for (std::size_t i = 0; i < text.size(); i += 3) {
        char group[4];
        Base64EncodeGroup(p + i, static_cast<int>(std::min<std::size_t>(3, text.size() - i)), group);
        out.append(group, 4);
    }
    return out;
}

void UrlDecode(LPSTR text)
{
    LPSTR out = text;
    for (LPCSTR p = text; *p;) {
        if (p[0] == '%' && p[1] == '%') {
            *out++ = '%';
            p += 2;
        } else if (p[0] == '%' && IsHexDigit(p[1]) && IsHexDigit(p[2])) {
            *out++ = static_cast<char>(HexToByte(p + 1));
            p += 3;
        } else {
            *out++ = *p++;
        }
    }
    *out = '\0';
}

bool ParseHexSearchText(LPCSTR text, BYTE* bytes, std::size_t capacity, std::size_t& count)
{
    count = 0;
    std::string digits;
    if (IsHexDigit(text[0]) && !IsHexDigit(text[1]))
        digits += '0';
    for (LPCSTR p = text; *p;) {
        const char c = *p;
        if (IsHexDigit(c)) {
            digits += c;
            ++p;
        } else if (c == ' ') {
            if (IsHexDigit(p[1]) && !IsHexDigit(p[2]))
                digits += '0';
            ++p;
        } else if (c == '"' || c == '\'') {
            // A quoted part: each character as its two digits; a doubled quote is the quote.
            for (++p; *p; ++p) {
                if (*p == c) {
                    if (p[1] != c) {
                        ++p;
                        break;
                    }
                    ++p;
                }
                char hex[3];
                ByteToHex(static_cast<BYTE>(*p), hex);
                digits += hex;
            }
        } else {
            ++p;
        }
    }
    if (digits.size() % 2 != 0)
        return false;
    for (std::size_t i = 0; i < digits.size() && count < capacity; i += 2)
        bytes[count++] = HexToByte(std::string(digits, i, 2).c_str());
    return count > 0;
}

// ---- binary content ----

bool HasBinaryBytes(const void* buffer, std::size_t length)
{
    const auto* p = static_cast<const BYTE*>(buffer);
    return std::any_of(p, p + length, [](BYTE b) { return b < 7; });
}

bool HasBinaryBytesDbcs(const void* text, std::size_t length)
{
    LPCSTR p = static_cast<LPCSTR>(text);
    LPCSTR end = p + length;
    while (p < end) {
        if (static_cast<BYTE>(*p) < 7)
            return true;
        // Step by character, but never past the end of the buffer.
        LPCSTR next = end - p >= 4 ? NextCharacter(p) : p + 1;
        p = next > p && next <= end ? next : p + 1;
    }
    return false;
}

bool IsBinaryData(const void* buffer, std::size_t length)
{
    return DbcsEnabled ? HasBinaryBytesDbcs(buffer, length) : HasBinaryBytes(buffer, length);
}

bool BuffersEqual(const void* a, const void* b, std::size_t length)
{
    return length == 0 || std::memcmp(a, b, length) == 0;
}

// ---- small services ----

void ArchiveNameToAnsi(BYTE hostSystem, LPCSTR source, LPSTR dest)
{
    constexpr BYTE HostNtfs = 11;
    if (hostSystem == HostNtfs && DbcsEnabled) {
        std::memmove(dest, source, std::strlen(source) + 1);
        return;
    }
    OemToAnsi(source, dest);
}

void SetMouseCursor(WORD cursorId)
{
    const HCURSOR cursor = LoadCursor(0, cursorId);
    SetCursor(cursor);
    CurrentCursor = cursorId == IDC_ARROW ? 0 : cursor;
}

void GetScreenSizeSection(LPSTR out)
{
    const DWORD units = GetDialogBaseUnits();
    wsprintf(out, "%ix%i (%ix%i)", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
             static_cast<int>(LOWORD(units)), static_cast<int>(HIWORD(units)));
}

bool IsLongNameProgram(LPCSTR)
{
    return false;
}

int ListBoxItemFromPoint(HWND listBox, LPARAM point)
{
    const auto value = static_cast<LONG>(static_cast<DWORD>(point));
    if (value < 0)
        return -1;
    const POINT p{static_cast<SHORT>(LOWORD(static_cast<DWORD>(value))),
                  static_cast<SHORT>(HIWORD(static_cast<DWORD>(value)))};
    const auto count = static_cast<int>(SendMessage(listBox, LB_GETCOUNT, 0, 0));
    const auto top = static_cast<int>(SendMessage(listBox, LB_GETTOPINDEX, 0, 0));
    for (int i = std::max(top, 0); i < count; ++i) {
        RECT r{};
        if (SendMessage(listBox, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)) == LB_ERR)
            break;
        if (r.top > p.y)
            break;
        if (PtInRect(r, p))
            return i;
    }
    return -1;
}

void GetProgramDir(LPSTR out, int size)
{
    char path[MAX_PATH] = {};
    GetModuleFileName(0, path, std::min(size + 1, MAX_PATH));
    if (LPSTR sep = std::strrchr(path, '\\'))
        sep[1] = '\0';
    std::strcpy(out, path);
}

void DeleteRegKeyTree(DWORD root, LPCSTR subKey)
{
    if (subKey == nullptr || *subKey == '\0')
        return;
    HKEY key = 0;
    if (RegOpenKey(root, subKey, &key) == ERROR_SUCCESS) {
        // Always the first subkey again, since each deletion moves the others up. A subkey that
        // is still there could not be deleted: asking for it again would never end, so the
        // next one is taken from then on.
        char name[MAX_PATH];
        DWORD index = 0;
        while (RegEnumKey(key, index, name, sizeof name) == ERROR_SUCCESS) {
            const std::string tried = name;
            DeleteRegKeyTree(key, name);
            if (RegEnumKey(key, index, name, sizeof name) == ERROR_SUCCESS && tried == name)
                ++index;
        }
        RegCloseKey(key);
    }
    RegDeleteKey(root, subKey);
}

LPSTR ScrambleText(LPSTR text)
{
    for (LPSTR p = text; *p; ++p)
        if (*p != '\n')
            *p = static_cast<char>(((static_cast<BYTE>(*p) - 32) ^ ScrambleKey) + 32);
    return text;
}
