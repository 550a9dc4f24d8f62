// Path forms and comparisons of the file-system layer: short and long forms, 8.3 names,
// comparing and splitting paths, %systemroot%.
#include <cstring>
#include <sys/stat.h>
#include <string>
#include <strings.h>
#include <vector>

#include "foundation/fileio_internal.h"
#include "foundation/general.h"
#include "platform/host/hostpath.h"
#include "platform/win16/codepage.h"

using namespace fsdetail;

namespace {

// Converts paths between short and long forms, and compares, searches and splits them. Both
// conversions set a fixed prefix aside, split the rest at backslashes and look up the growing path
// one component at a time; a component that is not found gets a constructed short name or keeps
// its own text. FsSamePath first asks the host file system what each path names and falls back to
// comparing text. The lookups overwrite the shared LastFileError, so a caller that still needs an
// earlier value must save it.
std::string Upper(const char* text, size_t maxChars)
{
    return kvwin::AnsiUpperText(kvwin::CutUtf8(text != nullptr ? text : "", maxChars));
}

// The prefix of a path that the walk keeps (drive, UNC server and share, a leading "\") and
// where its components start; false when the path has no components to walk.
struct Prefix {
    std::string text;
    // Can exceed the path's length, which would make substr throw, so callers compare it with the
    // size first.
    size_t rest = 0;
};

Prefix PrefixOf(const std::string& p, bool upperDrive)
{
    Prefix r;
    if (p.size() >= 2 && p[1] == ':') {
        r.text = p.substr(0, 3);
        if (upperDrive && r.text[0] >= 'a' && r.text[0] <= 'z')
            r.text[0] = static_cast<char>(r.text[0] - 32);
        r.rest = 3;
    } else if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\') {
        // In \\srv\share\dir the backslashes are found at 5 and 11, so the walk starts at 12. With
        // none after the share, the whole path is prefix.
        const size_t server = p.find('\\', 2);
        const size_t share = server == std::string::npos ? std::string::npos : p.find('\\', server + 1);
        r.text = share == std::string::npos ? p : p.substr(0, share + 1);
        r.rest = share == std::string::npos ? p.size() : share + 1;
    } else if (!p.empty() && p[0] == '\\') {
        r.text = "\\";
        r.rest = 1;
    }
    return r;
}

std::vector<std::string> Split(const std::string& s)
{
    std::vector<std::string> out;
    size_t i = 0;
    // The <= makes a trailing backslash or an empty string yield a last empty piece, which callers
    // must expect.
    while (i <= s.size()) {
        const size_t e = s.find('\\', i);
        const size_t stop = e == std::string::npos ? s.size() : e;
        out.push_back(s.substr(i, stop - i));
        i = stop + 1;
    }
    return out;
}

// One search for an existing path; the record's names when found.
bool Lookup(const std::string& path, SearchRecord& rec)
{
    FsFindFirst(path.c_str(), faAnyFile, rec);
    // Read before FsFindClose, which can overwrite LastFileError.
    const bool found = LastFileError == 0;
    FsFindClose(rec);
    return found;
}

}  // namespace

char* FsShortPathName(const char* path, char* out)
{
    // Working on a copy lets path and out be the same buffer; out must hold MAX_PATH bytes.
    std::string p = path != nullptr ? path : "";
    if (p == "\\") {
        CopyTo(out, p, MAX_PATH);
        return out;
    }
    if (p.size() >= 2 && p[1] == ':' && p.size() <= 3) {
        CopyTo(out, Upper(p.c_str(), p.size()), MAX_PATH);
        return out;
    }
    if (!p.empty() && p.back() == '\\')
        p.pop_back();
    if (p.find('\\') == std::string::npos) {
        CopyTo(out, p, MAX_PATH);
        return out;
    }
    const Prefix prefix = PrefixOf(p, true);
    std::string result = prefix.text;
    if (prefix.rest >= p.size()) {
        CopyTo(out, p, MAX_PATH);
        return out;
    }
    std::string walked = p.substr(0, prefix.rest);
    bool first = true;
    for (const std::string& c : Split(p.substr(prefix.rest))) {
        if (c.empty())
            break;  // a doubled "\" ends the walk
        // The lookup path keeps the caller's spelling; only result receives the short names.
        walked += (first ? "" : "\\") + c;
        if (!first)
            result += '\\';
        first = false;
        if (c == "..") {
            result += c;
            continue;
        }
        SearchRecord rec {};
        if (Lookup(walked, rec)) {
            // ShortName is empty when the alias equals the name and after a DOS search, so Name is
            // used then.
            result += rec.ShortName[0] != '\0' ? rec.ShortName : rec.Name;
        } else {
            char name[MAX_PATH];
            CopyTo(name, c, sizeof name);
            FsMakeShortName(name);
            result += name;
            // A component that does not exist is a normal case here, so its failed search must not
            // remain as an error.
            LastFileError = 0;
        }
        // Windows adds the "." that its short form drops from a name ending in one; on Linux the
        // "." belongs to the name (and to the name its alias stands for), so nothing is added.
    }
    CopyTo(out, result, MAX_PATH);
    return out;
}

char* FsLongPathName(const char* path, char* out)
{
    std::string p = path != nullptr ? path : "";
    if (!LongNameMode || p == "\\" || (p.size() >= 2 && p[1] == ':' && p.size() <= 3) ||
        p.find('\\') == std::string::npos) {
        CopyTo(out, p, MAX_PATH);
        return out;
    }
    const bool trailing = !p.empty() && p.back() == '\\';
    if (trailing)
        p.pop_back();
    const Prefix prefix = PrefixOf(p, false);
    std::string result = prefix.text;
    std::string walked = p.substr(0, prefix.rest);
    bool first = true;
    for (const std::string& c : Split(prefix.rest < p.size() ? p.substr(prefix.rest) : std::string())) {
        if (c.empty())
            continue;  // a doubled "\" is skipped
        walked += (first ? "" : "\\") + c;
        if (!first)
            result += '\\';
        first = false;
        SearchRecord rec {};
        // Names ending in a dot, including . and .., are kept without a search. back() is valid
        // because empty pieces were skipped.
        if (c.back() != '.' && Lookup(walked, rec))
            result += rec.Name;
        else
            result += c;
    }
    LastFileError = 0;
    CopyTo(out, result, MAX_PATH);
    return out;
}

void FsMakeShortName(char* name)
{
    if (name == nullptr)
        return;
    std::string s;
    for (const char* p = name; *p != '\0'; ++p)
        if (*p != ' ')
            s += *p;
    const size_t last = s.rfind('.');
    // Only the last dot survives, and not at the start: .profile becomes _profile.
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] == '.' && (i != last || i == 0))
            s[i] = '_';
    // The 8.3 cut applies only without long names: "my long.name.text" is mylong_name.text by now
    // and ends as mylong_n.tex.
    if (!LongNameMode) {
        const size_t dot = s.rfind('.');
        std::string base = s.substr(0, dot);
        std::string ext = dot == std::string::npos ? "" : s.substr(dot + 1);
        base = kvwin::CutUtf8(base, 8);
        ext = kvwin::CutUtf8(ext, 3);
        s = dot == std::string::npos ? base : base + "." + ext;
    }
    // The steps only drop or replace characters, so the result fits in the caller's buffer.
    std::strcpy(name, s.c_str());
}

int FsComparePaths(const char* a, const char* b)
{
    char sa[MAX_PATH], sb[MAX_PATH];
    FsShortPathName(a, sa);
    FsShortPathName(b, sb);
    return std::strcmp(Upper(sa, MAX_PATH).c_str(), Upper(sb, MAX_PATH).c_str());
}

bool FsSamePath(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return false;
    const std::string ua = Upper(a, 511), ub = Upper(b, 511);
    // Two names of one existing file or folder (another case, an 8.3 alias, a link, another
    // drive letter for the same folder) are found by what they name, not by their text: two
    // texts that differ only in case may name two different Linux files.
    const kvhost::ResolvedPath ra = kvhost::ResolveWindowsPath(a);
    const kvhost::ResolvedPath rb = kvhost::ResolveWindowsPath(b);
    struct stat sa {}, sb {};
    // Inode numbers repeat across file systems, so the device must match too. When both paths
    // exist this answer is final, even if their texts are equal.
    if (ra.error == 0 && rb.error == 0 && ra.exists && rb.exists && ::stat(ra.host.c_str(), &sa) == 0 &&
        ::stat(rb.host.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    if (ua == ub)
        return true;
    // A different first character settles the answer without the component walk and its searches.
    if (ua.empty() || ub.empty() || ua[0] != ub[0])
        return false;
    return FsComparePaths(a, b) == 0;
}

const char* FsPathContains(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr || *b == '\0')
        return nullptr;
    const std::string ua = Upper(a, 259);
    std::string ub = Upper(b, MAX_PATH);
    const bool bEndsComponent = ub.back() == '\\';
    // Only whole components count: C:\DIR does not contain C:\DI.
    for (size_t at = ua.find(ub); at != std::string::npos; at = ua.find(ub, at + 1)) {
        // Finding DIR in C:\XDIR\DIR rejects offset 4, which follows an X, and accepts offset 8.
        const bool startOk = at == 0 || ua[at - 1] == '\\' || ub[0] == '\\';
        const size_t end = at + ub.size();
        const bool endOk = bEndsComponent || end == ua.size() || ua[end] == '\\';
        if (startOk && endOk)
            return a + at;
    }
    return nullptr;
}

int FsSplitPath(const char* path, char* dir, char* name, char* ext)
{
    const std::string p = path != nullptr ? path : "";
    int flags = 0;
    const size_t slash = p.rfind('\\');
    std::string d, rest = p;
    if (slash != std::string::npos) {
        d = p.substr(0, slash);
        // The backslash is put back because C: alone means the current folder of the drive, not
        // its root.
        if (d.size() == 2 && d[1] == ':')
            d += '\\';
        rest = p.substr(slash + 1);
        flags |= 4;
    }
    const size_t dot = rest.rfind('.');
    const std::string n = dot == std::string::npos ? rest : rest.substr(0, dot);
    const std::string e = dot == std::string::npos ? "" : rest.substr(dot);
    if (!n.empty())
        flags |= 2;
    // The extension includes its dot, so a lone dot does not count. C:\a.tar.gz gives C:\, a.tar
    // and .gz with flags 4 + 2 + 1 = 7.
    if (e.size() > 1)
        flags |= 1;
    if (p.find_first_of("*?") != std::string::npos)
        flags |= 8;
    CopyTo(dir, d, MAX_PATH);
    CopyTo(name, n, MAX_PATH);
    CopyTo(ext, e, MAX_PATH);
    return flags;
}

void FsExpandSystemRoot(char* path, int size)
{
    if (path == nullptr || size <= 0 || strncasecmp(path, "%systemroot%", 12) != 0)
        return;
    const char* root = GetEnvironmentVar("SystemRoot");
    if (root == nullptr)
        return;
    std::string s = root;
    if (s.empty() || s.back() != '\\')
        s += '\\';
    const char* rest = path + 12;
    // Skips the path's own backslash, as s already ends in one; otherwise it would be doubled.
    if (*rest == '\\')
        ++rest;
    s += rest;
    // The text is complete in s before path is overwritten, because rest points into path.
    CopyTo(path, s, static_cast<size_t>(size));
}
