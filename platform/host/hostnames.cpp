#include "platform/host/hostnames.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <unordered_map>

#include "platform/host/windowsside.h"

namespace kvhost {

namespace {

// ---- the private-use mapping ----

constexpr char32_t kPrivateBase = 0xF000;

// Characters a Windows name cannot hold (besides "/" and NUL, which no host name holds).
constexpr bool ForbiddenInWindowsName(unsigned char c)
{
    return c < 0x20 || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
           c == '>' || c == '|';
}

// Length of the valid UTF-8 sequence at p (0 when the bytes there are not one).
size_t Utf8Length(const unsigned char* p, size_t avail)
{
    const unsigned char b = p[0];
    size_t len = b < 0x80 ? 1 : (b >= 0xC2 && b <= 0xDF) ? 2 : (b >= 0xE0 && b <= 0xEF) ? 3
                 : (b >= 0xF0 && b <= 0xF4) ? 4 : 0;
    if (len == 0 || len > avail)
        return 0;
    for (size_t i = 1; i < len; ++i)
        if ((p[i] & 0xC0) != 0x80)
            return 0;
    if (len == 3) {
        if (b == 0xE0 && p[1] < 0xA0)
            return 0;  // overlong
        if (b == 0xED && p[1] >= 0xA0)
            return 0;  // surrogate
    }
    if (len == 4 && ((b == 0xF0 && p[1] < 0x90) || (b == 0xF4 && p[1] >= 0x90)))
        return 0;
    return len;
}

// The code point of a well-formed three-byte UTF-8 sequence.
char32_t DecodeThree(const unsigned char* p)
{
    return (char32_t(p[0] & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | char32_t(p[2] & 0x3F);
}

// The escape that marks a private-use character the host name holds itself (see WindowsNameOf).
constexpr char32_t kEscape = kPrivateBase;

// A private-use character that a Windows name reads back as something else: the escape and
// every U+F000 + c that stands for a host byte c.
bool IsSpecialPrivate(char32_t ch)
{
    if (ch < kPrivateBase || ch > kPrivateBase + 0xFF)
        return false;
    const auto code = static_cast<unsigned char>(ch - kPrivateBase);
    return code == 0 || (code != '/' && (code >= 0x80 || ForbiddenInWindowsName(code)));
}

void AppendPrivate(std::string& out, unsigned char code)
{
    const char32_t ch = kPrivateBase + code;
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
}

bool Is83Char(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    static constexpr std::string_view kExtra = "$%'-_@~`!(){}^#&";
    return kExtra.find(static_cast<char>(c)) != std::string_view::npos;
}

// ---- alias codes ----

// DOS's 8.3 character set in the order of the code places: 1 + the position below, 0 for none.
constexpr std::string_view kAliasAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789$%'-_@~`!(){}^#&";
constexpr AliasCode kRadix = kAliasAlphabet.size() + 1;
static_assert(kRadix == 53, "8 + 3 places of 53 values fit 64 bits");

struct AlphabetIndex {
    unsigned char value[256] = {};
    constexpr AlphabetIndex()
    {
        for (size_t i = 0; i < kAliasAlphabet.size(); ++i)
            value[static_cast<unsigned char>(kAliasAlphabet[i])] = static_cast<unsigned char>(i + 1);
    }
};
constexpr AlphabetIndex kAlphabetIndex;

// The code of an upper-case 8.3 name given as its name part and extension, each already cut
// to 8 and 3 characters of DOS's set.
AliasCode EncodeParts(std::string_view base, std::string_view ext)
{
    AliasCode code = 0;
    for (size_t i = 0; i < 8; ++i)
        code = code * kRadix + (i < base.size() ? kAlphabetIndex.value[static_cast<unsigned char>(base[i])] : 0);
    for (size_t i = 0; i < 3; ++i)
        code = code * kRadix + (i < ext.size() ? kAlphabetIndex.value[static_cast<unsigned char>(ext[i])] : 0);
    return code;
}

// The code of a valid upper-case 8.3 name.
AliasCode Encode83(std::string_view name)
{
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos)
        return EncodeParts(name, {});
    return EncodeParts(name.substr(0, dot), name.substr(dot + 1));
}

// A set of alias codes by open addressing (0 marks a free slot), kept at most half full.
class CodeSet {
public:
    explicit CodeSet(size_t expected) { Reset(expected); }

    void Reset(size_t expected)
    {
        size_t bits = 4;
        while ((size_t(1) << bits) < expected * 2 + 16)
            ++bits;
        shift_ = 64 - static_cast<int>(bits);
        keys_.assign(size_t(1) << bits, 0);
        used_ = 0;
    }
    // False when the code was there already.
    bool Insert(AliasCode code)
    {
        size_t i = Find(code);
        if (keys_[i] == code)
            return false;
        if ((used_ + 1) * 2 > keys_.size()) {
            Grow();
            i = Find(code);
        }
        keys_[i] = code;
        ++used_;
        return true;
    }

private:
    // The slot of the code: where it stands, or the free slot where it would go.
    size_t Find(AliasCode code) const
    {
        const size_t mask = keys_.size() - 1;
        size_t i = static_cast<size_t>((code * 0x9E3779B97F4A7C15ull) >> shift_);
        while (keys_[i] != 0 && keys_[i] != code)
            i = (i + 1) & mask;
        return i;
    }
    void Grow()
    {
        const std::vector<AliasCode> keys = std::move(keys_);
        Reset(used_ * 2);
        for (AliasCode k : keys)
            if (k != 0)
                Insert(k);
    }
    std::vector<AliasCode> keys_;
    size_t used_ = 0;
    int shift_ = 60;
};

// What the hashed and numeric forms of a name keep of it: up to two characters of its name part,
// up to three of its extension, and the hash of the whole name before the salt goes in.
struct AliasParts {
    AliasCode hashedBase;  // the code of the hashed form with its digits left out
    std::uint32_t hash;
    char prefix[2];
    unsigned char prefixLength;
    char ext[3];
    unsigned char extLength;
};

// The weight of each of the 11 places of a code, and the place value of each hexadecimal digit.
struct PlaceWeights {
    AliasCode weight[11] = {};
    AliasCode hexValue[16] = {};
    constexpr PlaceWeights()
    {
        AliasCode w = 1;
        for (int k = 10; k >= 0; --k) {
            weight[k] = w;
            w *= kRadix;
        }
        constexpr std::string_view hex = "0123456789ABCDEF";
        for (size_t d = 0; d < 16; ++d)
            hexValue[d] = kAlphabetIndex.value[static_cast<unsigned char>(hex[d])];
    }
};
constexpr PlaceWeights kPlaces;

constexpr std::uint32_t kFnvPrime = 16777619u;

// Up to `room` characters of an alias part from a piece of the name: ASCII upper-cased where
// DOS's set has it, blanks and dots dropped as Windows drops them from short names, "_" for
// any other character (a whole UTF-8 sequence counts as one).
size_t AliasChars(std::string_view piece, char* out, size_t room)
{
    size_t n = 0;
    for (size_t i = 0; i < piece.size() && n < room; ++i) {
        auto c = static_cast<unsigned char>(piece[i]);
        if (c >= 0x80) {
            out[n++] = '_';
            while (i + 1 < piece.size() && (static_cast<unsigned char>(piece[i + 1]) & 0xC0) == 0x80)
                ++i;
            continue;
        }
        if (c >= 'a' && c <= 'z')
            c = static_cast<unsigned char>(c - 32);
        if (c == ' ' || c == '.')
            continue;
        out[n++] = Is83Char(c) ? static_cast<char>(c) : '_';
    }
    return n;
}

AliasParts PartsOf(std::string_view name)
{
    AliasParts parts {};
    size_t start = name.find_first_not_of('.');
    if (start == std::string_view::npos)
        start = name.size();
    const size_t dot = name.rfind('.');
    const bool hasExt = dot != std::string_view::npos && dot > start;
    const std::string_view base = name.substr(start, (hasExt ? dot : name.size()) - start);
    parts.prefixLength = static_cast<unsigned char>(AliasChars(base, parts.prefix, 2));
    if (parts.prefixLength == 0) {
        parts.prefix[0] = '_';
        parts.prefixLength = 1;
    }
    if (hasExt)
        parts.extLength = static_cast<unsigned char>(AliasChars(name.substr(dot + 1), parts.ext, 3));
    std::uint32_t h = 2166136261u;  // FNV-1a
    for (unsigned char c : name)
        h = (h ^ c) * kFnvPrime;
    parts.hash = h;
    char form[3] = {parts.prefix[0], parts.prefix[1], '~'};
    form[parts.prefixLength] = '~';
    parts.hashedBase = EncodeParts(std::string_view(form, parts.prefixLength + 1u),
                                   std::string_view(parts.ext, parts.extLength));
    return parts;
}

// The hashed alias of a name: two characters of its name part, "~", hexadecimal digits of the
// name's hash with the salt, its extension.
AliasCode HashedCode(const AliasParts& parts, unsigned salt, int digits)
{
    std::uint32_t h = (parts.hash ^ (salt & 0xFF)) * kFnvPrime;
    h = (h ^ (salt >> 8)) * kFnvPrime;
    // The digits follow "~", the most significant first.
    AliasCode code = parts.hashedBase;
    const int first = parts.prefixLength + 1;
    for (int d = 0; d < digits; ++d)
        code += kPlaces.hexValue[(h >> (4 * (digits - 1 - d))) & 0xF] * kPlaces.weight[first + d];
    return code;
}

// The numeric alias: `keep` characters of the name part, "~", the number, the extension.
AliasCode NumericCode(const AliasParts& parts, size_t keep, std::uint32_t number)
{
    char digits[12];
    const int count = std::snprintf(digits, sizeof digits, "%u", number);
    char base[8];
    size_t n = 0;
    for (size_t i = 0; i < keep; ++i)
        base[n++] = parts.prefix[i];
    base[n++] = '~';
    for (int i = 0; i < count && n < 8; ++i)
        base[n++] = digits[i];
    return EncodeParts(std::string_view(base, n), std::string_view(parts.ext, parts.extLength));
}

// The upper-case form of an ASCII name of at most 12 characters, when that is a valid 8.3 name.
bool UpperFormIs83(std::string_view name, AliasCode& code)
{
    if (name.size() > 12)
        return false;
    char up[12];
    for (size_t i = 0; i < name.size(); ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        if (c >= 0x80)
            return false;
        up[i] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    }
    const std::string_view form(up, name.size());
    if (!IsUpper83Name(form) || form == "." || form == "..")
        return false;
    code = Encode83(form);
    return true;
}

// ---- alias rounds ----

// The codes given out so far. They are kept sorted, and each round's claims are sorted too, so a
// round checks its claims in one walk over both instead of one scattered lookup per claim (a
// folder of a million names holds tens of megabytes of codes). The numeric tails, tried one by
// one, look up and add codes through a small table beside them.
class TakenCodes {
public:
    void Add(AliasCode code) { sorted_.push_back(code); }
    void Seal() { std::sort(sorted_.begin(), sorted_.end()); }
    const std::vector<AliasCode>& Sorted() const { return sorted_; }
    // Adds a round's new codes, given in ascending order.
    void Merge(const std::vector<AliasCode>& fresh)
    {
        const auto middle = static_cast<std::ptrdiff_t>(sorted_.size());
        sorted_.insert(sorted_.end(), fresh.begin(), fresh.end());
        std::inplace_merge(sorted_.begin(), sorted_.begin() + middle, sorted_.end());
    }
    // False when the code is given out already.
    bool Insert(AliasCode code)
    {
        if (std::binary_search(sorted_.begin(), sorted_.end(), code))
            return false;
        return extra_.Insert(code);
    }

private:
    std::vector<AliasCode> sorted_;
    CodeSet extra_ {16};
};

struct Claim {
    AliasCode code;
    std::uint32_t name;
};

// A name that claims hashed forms, with what they are made of beside it (the claimants of a
// round are read in order).
struct HashedClaimant {
    std::uint32_t name;
    AliasParts parts;
};
// A name whose upper-case form is a valid 8.3 name, with the code of that form.
struct UpperClaimant {
    std::uint32_t name;
    AliasCode code;
};
std::uint32_t NameOf(const UpperClaimant& c) { return c.name; }
std::uint32_t NameOf(const HashedClaimant& c) { return c.name; }

// Claims in ascending order of code: a radix sort in 16-bit digits, each pass skipped where all
// claims share the digit (a big folder's claims differ mostly in their hashed digits).
void SortClaims(std::vector<Claim>& claims, std::vector<Claim>& spare)
{
    if (claims.size() < 512) {
        std::sort(claims.begin(), claims.end(), [](const Claim& a, const Claim& b) { return a.code < b.code; });
        return;
    }
    std::vector<std::uint32_t> counts(4 * 65536, 0);
    for (const Claim& c : claims)
        for (int pass = 0; pass < 4; ++pass)
            ++counts[static_cast<size_t>(pass) * 65536 + ((c.code >> (16 * pass)) & 0xFFFF)];
    spare.resize(claims.size());
    for (int pass = 0; pass < 4; ++pass) {
        std::uint32_t* count = counts.data() + static_cast<size_t>(pass) * 65536;
        const std::uint32_t one = count[(claims[0].code >> (16 * pass)) & 0xFFFF];
        if (one == claims.size())
            continue;
        std::uint32_t at = 0;
        for (size_t d = 0; d < 65536; ++d) {
            const std::uint32_t n = count[d];
            count[d] = at;
            at += n;
        }
        for (const Claim& c : claims)
            spare[count[(c.code >> (16 * pass)) & 0xFFFF]++] = c;
        claims.swap(spare);
    }
}

// The first position from `from` on whose code is not below `code` (galloping: a round's few
// claims skip far, its many claims step near).
size_t SeekCode(const std::vector<AliasCode>& sorted, size_t from, AliasCode code)
{
    size_t step = 1, hi = from;
    while (hi < sorted.size() && sorted[hi] < code) {
        from = hi + 1;
        hi += step;
        step *= 2;
    }
    hi = std::min(hi, sorted.size());
    return static_cast<size_t>(std::lower_bound(sorted.begin() + static_cast<std::ptrdiff_t>(from),
                                                sorted.begin() + static_cast<std::ptrdiff_t>(hi), code) -
                               sorted.begin());
}

// One round of claims: each name of `claimants` wants the code `want` gives it; a code nobody
// holds goes to the first of its claimants in byte order. The names that got nothing stay in
// `claimants`, in their order.
template <typename Claimant, typename Want>
void ClaimRound(const std::vector<std::string_view>& names, std::vector<Claimant>& claimants,
                TakenCodes& taken, std::vector<Claim>& claims, std::vector<Claim>& spare,
                std::vector<AliasCode>& codes, Want want)
{
    claims.clear();
    for (const Claimant& c : claimants)
        claims.push_back({want(c), NameOf(c)});
    SortClaims(claims, spare);
    const std::vector<AliasCode>& held = taken.Sorted();
    std::vector<AliasCode> fresh;
    size_t t = 0;
    for (size_t a = 0; a < claims.size();) {
        const AliasCode code = claims[a].code;
        size_t b = a + 1;
        while (b < claims.size() && claims[b].code == code)
            ++b;
        t = SeekCode(held, t, code);
        if (t == held.size() || held[t] != code) {
            std::uint32_t best = claims[a].name;
            for (size_t k = a + 1; k < b; ++k)
                if (names[claims[k].name] < names[best])
                    best = claims[k].name;
            codes[best] = code;
            fresh.push_back(code);
        }
        a = b;
    }
    taken.Merge(fresh);
    std::erase_if(claimants, [&](const Claimant& c) { return codes[NameOf(c)] != kNoAlias; });
}

// ---- find patterns ----

bool MatchFrom(std::string_view p, std::string_view n)
{
    while (!p.empty()) {
        const char c = p.front();
        if (c == '*') {
            while (!p.empty() && p.front() == '*')
                p.remove_prefix(1);
            if (p.empty())
                return true;
            // "*." at the end matches a name without a dot, as on Windows.
            if (p == "." && n.find('.') == std::string_view::npos)
                return true;
            // A literal next in the pattern can only match where the name has that character
            // (a "." also at the name's end): the positions between are passed over.
            const char next = p.front();
            const bool literal = next != '?';
            for (size_t i = 0; i <= n.size(); ++i) {
                if (literal && i < n.size() && n[i] != next) {
                    const size_t at = n.find(next, i);
                    i = at == std::string_view::npos ? n.size() : at;
                }
                if (literal && i == n.size() && next != '.')
                    return false;
                if (MatchFrom(p, n.substr(i)))
                    return true;
            }
            return false;
        }
        if (c == '?') {
            // "?" matches one character, or none where the name part ends.
            if (!n.empty() && n.front() != '.') {
                size_t len = 1;
                while (len < n.size() && (static_cast<unsigned char>(n[len]) & 0xC0) == 0x80)
                    ++len;
                return MatchFrom(p.substr(1), n.substr(len));
            }
            return MatchFrom(p.substr(1), n);
        }
        if (c == '.' && n.empty())
            return p.find_first_not_of(".?*") == std::string_view::npos;
        if (n.empty() || n.front() != c)
            return false;
        p.remove_prefix(1);
        n.remove_prefix(1);
    }
    return n.empty();
}

}  // namespace

// ---- names ----

// The escape: U+F000 stands for no byte of its own (no host name holds NUL), so it can announce
// that the private-use character after it is the host name's own character. Written as a rule:
//   host byte c that a Windows name cannot hold, or a byte of broken UTF-8  ->  U+F000 + c
//   host character U+F000, or U+F000 + c for such a c                       ->  U+F000, itself
//   any other character                                                      ->  itself
// Reading a Windows name back, U+F000 followed by one of those characters gives that character,
// U+F000 + c alone gives the byte c, and everything else (a lone U+F000 as well) stands for
// itself. Distinct host names give distinct Windows names, and every one reads back exactly.
std::string WindowsNameOf(std::string_view hostName)
{
    // Most names are plain ASCII that stands for itself: the run of it at the start is copied at
    // once, and a plain name is done with that.
    static constexpr auto kPlain = [] {
        std::array<bool, 256> plain {};
        for (unsigned c = 0; c < 0x80; ++c)
            plain[c] = !ForbiddenInWindowsName(static_cast<unsigned char>(c));
        return plain;
    }();
    const auto* p = reinterpret_cast<const unsigned char*>(hostName.data());
    size_t i = 0;
    while (i < hostName.size() && kPlain[p[i]])
        ++i;
    if (i == hostName.size())
        return std::string(hostName);
    std::string out;
    out.reserve(hostName.size() + 8);
    out.append(hostName.substr(0, i));
    while (i < hostName.size()) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            if (ForbiddenInWindowsName(c))
                AppendPrivate(out, c);
            else
                out += static_cast<char>(c);
            ++i;
            continue;
        }
        const size_t len = Utf8Length(p + i, hostName.size() - i);
        if (len == 0) {
            AppendPrivate(out, c);
            ++i;
            continue;
        }
        if (len == 3 && IsSpecialPrivate(DecodeThree(p + i)))
            AppendPrivate(out, 0);
        out.append(hostName.substr(i, len));
        i += len;
    }
    return out;
}

bool WindowsNameDiffers(std::string_view hostName)
{
    bool plain = true;
    for (unsigned char c : hostName)
        if (c >= 0x80 || ForbiddenInWindowsName(c)) {
            plain = false;
            break;
        }
    return !plain && WindowsNameOf(hostName) != hostName;
}

std::string HostNameOf(std::string_view windowsName)
{
    std::string out;
    out.reserve(windowsName.size());
    const auto* p = reinterpret_cast<const unsigned char*>(windowsName.data());
    const size_t n = windowsName.size();
    // The private-use character of three bytes at i, or 0 when none stands there.
    auto privateAt = [&](size_t i) -> char32_t {
        if (i + 3 > n || p[i] != 0xEF || Utf8Length(p + i, 3) != 3)
            return 0;
        const char32_t ch = DecodeThree(p + i);
        return IsSpecialPrivate(ch) ? ch : 0;
    };
    for (size_t i = 0; i < n;) {
        const char32_t ch = privateAt(i);
        if (ch == kEscape && privateAt(i + 3) != 0) {
            out.append(windowsName.substr(i + 3, 3));
            i += 6;
        } else if (ch != 0 && ch != kEscape) {
            out += static_cast<char>(ch - kPrivateBase);
            i += 3;
        } else {
            out += static_cast<char>(p[i]);
            ++i;
        }
    }
    return out;
}

std::string FoldCase(std::string_view name)
{
    std::string s(name);
    bool ascii = true;
    for (char& c : s) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
        else if (static_cast<unsigned char>(c) >= 0x80)
            ascii = false;
    }
    if (!ascii)
        TheWindowsSide().ansiUpperBuff(s.data(), static_cast<UINT>(s.size()));
    return s;
}

bool SameNameNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    return a == b || FoldCase(a) == FoldCase(b);
}

bool IsUpper83Name(std::string_view name)
{
    if (name == "." || name == "..")
        return true;
    const size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    const std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3)
        return false;
    if (dot != std::string_view::npos && ext.empty())
        return false;
    for (unsigned char c : base)
        if (!Is83Char(c))
            return false;
    for (unsigned char c : ext)
        if (!Is83Char(c))
            return false;
    return true;
}

// ---- aliases ----

void AliasText(AliasCode code, char (&out)[13])
{
    out[0] = '\0';
    if (code == kNoAlias || code == kAliasFailed)
        return;
    unsigned char places[11];
    for (int i = 10; i >= 0; --i) {
        places[i] = static_cast<unsigned char>(code % kRadix);
        code /= kRadix;
    }
    size_t n = 0;
    for (size_t i = 0; i < 8 && places[i] != 0; ++i)
        out[n++] = kAliasAlphabet[places[i] - 1];
    if (places[8] != 0) {
        out[n++] = '.';
        for (size_t i = 8; i < 11 && places[i] != 0; ++i)
            out[n++] = kAliasAlphabet[places[i] - 1];
    }
    out[n] = '\0';
}

std::string AliasText(AliasCode code)
{
    char text[13];
    AliasText(code, text);
    return text;
}

// Every name takes part in a fixed number of rounds at most (the upper-case form, then up to
// hashTries hashed forms), and a round sorts its claims by alias code, so a folder's table costs
// about as much per name whatever its size. Rounds rather than one name after the other keep the
// result independent of the order the names come in: a contested alias goes to the first
// claimant in byte order. Only the few names left for the numeric tails are sorted by name.
AliasTable MakeFolderAliases(const std::vector<std::string_view>& names, const AliasLimits& limits)
{
    AliasTable table;
    table.codes.assign(names.size(), kNoAlias);
    std::vector<AliasCode>& codes = table.codes;
    TakenCodes taken;
    std::vector<Claim> claims, spare;
    std::vector<UpperClaimant> upperable;
    std::vector<std::uint32_t> hashed;
    for (size_t i = 0; i < names.size(); ++i) {
        if (IsUpper83Name(names[i])) {
            taken.Add(Encode83(names[i]));
            continue;
        }
        AliasCode upper = kNoAlias;
        if (UpperFormIs83(names[i], upper))
            upperable.push_back({static_cast<std::uint32_t>(i), upper});
        else
            hashed.push_back(static_cast<std::uint32_t>(i));
    }
    taken.Seal();
    ClaimRound(names, upperable, taken, claims, spare, codes, [](const UpperClaimant& c) { return c.code; });
    for (const UpperClaimant& c : upperable)
        hashed.push_back(c.name);
    std::vector<HashedClaimant> claimants;
    claimants.reserve(hashed.size());
    for (std::uint32_t i : hashed)
        claimants.push_back({i, PartsOf(names[i])});
    hashed = {};
    for (int salt = 0; salt < limits.hashTries && !claimants.empty(); ++salt)
        ClaimRound(names, claimants, taken, claims, spare, codes, [&](const HashedClaimant& c) {
            return HashedCode(c.parts, static_cast<unsigned>(salt), limits.hashDigits);
        });

    // The hashed forms are used up for these: numeric tails, one counter per name part and
    // extension, so every number is tried once.
    std::sort(claimants.begin(), claimants.end(),
              [&](const HashedClaimant& a, const HashedClaimant& b) { return names[a.name] < names[b.name]; });
    std::unordered_map<AliasCode, std::uint32_t> next;
    for (const HashedClaimant& c : claimants) {
        const std::uint32_t i = c.name;
        const AliasParts& p = c.parts;
        for (int keep = p.prefixLength; keep >= 0 && codes[i] == kNoAlias; --keep) {
            const int digits = std::min(7 - keep, limits.maxTailDigits);
            std::uint32_t last = 1;
            for (int d = 0; d < digits; ++d)
                last *= 10;
            --last;
            const AliasCode key = NumericCode(p, static_cast<size_t>(keep), 0);
            std::uint32_t& n = next.try_emplace(key, 1).first->second;
            for (; n <= last; ++n) {
                const AliasCode code = NumericCode(p, static_cast<size_t>(keep), n);
                if (taken.Insert(code)) {
                    codes[i] = code;
                    ++n;
                    break;
                }
            }
        }
        if (codes[i] == kNoAlias) {
            codes[i] = kAliasFailed;
            ++table.failed;
        }
    }
    return table;
}

FoldedFindPattern::FoldedFindPattern(std::string_view pattern)
    : folded_(FoldCase(pattern)), everyName_(pattern == "*" || pattern == "*.*")
{
    // The characters after the last wildcard and the last "." must end a matching name: a "." may
    // meet the name's end, a "?" nothing, any other character only itself.
    const size_t cut = folded_.find_last_of("*?.");
    tail_ = cut == std::string::npos ? std::string() : folded_.substr(cut + 1);
    const size_t dot = folded_.rfind('.');
    if (dot != std::string::npos && dot + 1 < folded_.size()) {
        const std::string_view tail = std::string_view(folded_).substr(dot + 1);
        literalExtension_ = tail.find_first_of("*?") == std::string_view::npos;
        extension_ = tail;
    }
}

bool FoldedFindPattern::Matches(std::string_view name) const
{
    if (everyName_)
        return true;
    if (!EndMayMatch(name))
        return false;
    // One buffer per thread: a walk folds every name it meets.
    thread_local std::string n;
    n.assign(name);
    bool ascii = true;
    for (char& c : n) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
        else if (static_cast<unsigned char>(c) >= 0x80)
            ascii = false;
    }
    if (!ascii)
        TheWindowsSide().ansiUpperBuff(n.data(), static_cast<UINT>(n.size()));
    return MatchFrom(folded_, n);
}

// Folding keeps a name's length, and an ASCII name folds letter by letter: such a name whose end
// is not the pattern's literal end cannot match. Any other name is left to the whole match.
bool FoldedFindPattern::EndMayMatch(std::string_view name) const
{
    if (tail_.empty())
        return true;
    if (name.size() < tail_.size())
        return false;
    const size_t from = name.size() - tail_.size();
    for (size_t i = 0; i < tail_.size(); ++i) {
        char c = name[from + i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
        if (c != tail_[i])
            return std::any_of(name.begin(), name.end(), [](char x) { return static_cast<unsigned char>(x) >= 0x80; });
    }
    return true;
}

// A name matched by a pattern that ends in ".EXT" (no wildcards in EXT) ends in ".EXT": an alias
// has at most one dot and three characters behind it, so its extension must be EXT. An alias's
// extension is the name's own upper-case extension (a name that is 8.3 in another case), or made
// from the characters after the name's last dot (the hashed and numbered aliases).
bool FoldedFindPattern::AliasMayMatch(std::string_view name) const
{
    if (everyName_ || !literalExtension_)
        return true;
    if (extension_.size() > 3)
        return false;
    AliasCode code = kNoAlias;
    if (UpperFormIs83(name, code)) {
        const size_t dot = name.find('.');
        const std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
        if (FoldCase(ext) == extension_)
            return true;
    }
    size_t start = name.find_first_not_of('.');
    if (start == std::string_view::npos)
        start = name.size();
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot <= start)
        return false;
    char ext[3];
    const size_t n = AliasChars(name.substr(dot + 1), ext, 3);
    return std::string_view(ext, n) == extension_;
}

bool MatchFindPattern(std::string_view pattern, std::string_view name)
{
    if (pattern == "*" || pattern == "*.*")
        return true;
    const std::string p = FoldCase(pattern);
    const std::string n = FoldCase(name);
    return MatchFrom(p, n);
}

}  // namespace kvhost
