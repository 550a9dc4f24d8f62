#include "platform/host/hostnames.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <unordered_set>

#include "platform/host/windowsside.h"

namespace kvhost {

namespace {

constexpr char32_t kPrivateBase = 0xF000;

// Characters a Windows name cannot hold (besides "/" and NUL, which no host name holds).
bool ForbiddenInWindowsName(unsigned char c)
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

// The character as it may stand in an alias: upper-cased when allowed, "_" for other visible
// characters, nothing for blanks and dots (as Windows drops them from short names).
void Append83Char(std::string& out, unsigned char c)
{
    if (c >= 'a' && c <= 'z')
        c = static_cast<unsigned char>(c - 32);
    if (c == ' ' || c == '.')
        return;
    out += Is83Char(c) ? static_cast<char>(c) : '_';
}

std::uint32_t NameHash(std::string_view name, unsigned salt)
{
    std::uint32_t h = 2166136261u;  // FNV-1a
    for (unsigned char c : name)
        h = (h ^ c) * 16777619u;
    h = (h ^ (salt & 0xFF)) * 16777619u;
    h = (h ^ (salt >> 8)) * 16777619u;
    return h;
}

// The hashed alias of a name: two characters of its base, "~", five hex digits, its extension.
std::string HashedAlias(std::string_view name, unsigned salt)
{
    size_t start = name.find_first_not_of('.');
    if (start == std::string_view::npos)
        start = name.size();
    const size_t dot = name.rfind('.');
    const bool hasExt = dot != std::string_view::npos && dot > start;
    const std::string_view base = name.substr(start, (hasExt ? dot : name.size()) - start);
    std::string out;
    for (size_t i = 0; i < base.size() && out.size() < 2; ++i) {
        if (static_cast<unsigned char>(base[i]) >= 0x80) {
            out += '_';
            while (i + 1 < base.size() && (static_cast<unsigned char>(base[i + 1]) & 0xC0) == 0x80)
                ++i;
        } else {
            Append83Char(out, static_cast<unsigned char>(base[i]));
        }
    }
    if (out.empty())
        out = "_";
    char hex[8];
    std::snprintf(hex, sizeof hex, "%05X", NameHash(name, salt) & 0xFFFFF);
    out += '~';
    out += hex;
    if (hasExt) {
        std::string ext;
        for (size_t i = dot + 1; i < name.size() && ext.size() < 3; ++i) {
            if (static_cast<unsigned char>(name[i]) >= 0x80) {
                ext += '_';
                while (i + 1 < name.size() && (static_cast<unsigned char>(name[i + 1]) & 0xC0) == 0x80)
                    ++i;
            } else {
                Append83Char(ext, static_cast<unsigned char>(name[i]));
            }
        }
        if (!ext.empty())
            out += "." + ext;
    }
    return out;
}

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
            for (size_t i = 0; i <= n.size(); ++i)
                if (MatchFrom(p, n.substr(i)))
                    return true;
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

std::string WindowsNameOf(std::string_view hostName)
{
    std::string out;
    out.reserve(hostName.size());
    const auto* p = reinterpret_cast<const unsigned char*>(hostName.data());
    size_t i = 0;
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
        } else {
            out.append(hostName.substr(i, len));
            i += len;
        }
    }
    return out;
}

std::string HostNameOf(std::string_view windowsName)
{
    std::string out;
    out.reserve(windowsName.size());
    for (size_t i = 0; i < windowsName.size(); ++i) {
        const auto b0 = static_cast<unsigned char>(windowsName[i]);
        if (b0 == 0xEF && i + 2 < windowsName.size()) {
            const auto b1 = static_cast<unsigned char>(windowsName[i + 1]);
            const auto b2 = static_cast<unsigned char>(windowsName[i + 2]);
            const char32_t ch = ((b0 & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F);
            if ((b1 & 0xC0) == 0x80 && (b2 & 0xC0) == 0x80 && ch >= kPrivateBase && ch <= kPrivateBase + 0xFF) {
                const auto code = static_cast<unsigned char>(ch - kPrivateBase);
                if (code != 0 && code != '/' && (code >= 0x80 || ForbiddenInWindowsName(code))) {
                    out += static_cast<char>(code);
                    i += 2;
                    continue;
                }
            }
        }
        out += static_cast<char>(b0);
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

std::vector<std::string> FolderAliases(const std::vector<std::string>& names)
{
    std::vector<std::string> aliases(names.size());
    std::unordered_set<std::string> taken;
    std::vector<size_t> upperable, hashed;
    for (size_t i = 0; i < names.size(); ++i) {
        if (IsUpper83Name(names[i])) {
            taken.insert(names[i]);
            continue;
        }
        const bool ascii = std::all_of(names[i].begin(), names[i].end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        (ascii && IsUpper83Name(FoldCase(names[i])) ? upperable : hashed).push_back(i);
    }
    auto byName = [&](size_t a, size_t b) { return names[a] < names[b]; };
    std::sort(upperable.begin(), upperable.end(), byName);
    for (size_t i : upperable) {
        std::string up = FoldCase(names[i]);
        if (taken.insert(up).second)
            aliases[i] = std::move(up);
        else
            hashed.push_back(i);
    }
    std::sort(hashed.begin(), hashed.end(), byName);
    for (size_t i : hashed) {
        for (unsigned salt = 0;; ++salt) {
            std::string a = HashedAlias(names[i], salt);
            if (taken.insert(a).second) {
                aliases[i] = std::move(a);
                break;
            }
        }
    }
    return aliases;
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
