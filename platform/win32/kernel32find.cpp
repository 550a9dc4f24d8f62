// kernel32: FindFirstFileA / FindNextFileA / FindClose over the host model's folder listings.
#include <cstring>
#include <map>
#include <memory>
#include <sys/stat.h>

#include "platform/host/hostattr.h"
#include "platform/host/hosterror.h"
#include "platform/host/hostfolder.h"
#include "platform/host/hostnames.h"
#include "platform/host/hostpath.h"
#include "platform/host/hosttime.h"
#include "platform/win32/winbase.h"

namespace {

struct Search {
    kvhost::FolderScan scan;
    std::string pattern;
    int dots = 0;     // "." and ".." still to give (2, 1, 0)
    size_t next = 0;  // next entry of the folder
};

std::map<HANDLE, Search>& Searches()
{
    static std::map<HANDLE, Search> searches;
    return searches;
}

HANDLE NextSearchHandle()
{
    static HANDLE next = 0x10000;
    if (++next < 0x10000 || next == INVALID_HANDLE_VALUE)
        next = 0x10000;
    return next;
}

bool HasWildcards(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

void PutTime(FILETIME& out, const struct timespec& ts)
{
    const std::uint64_t ft = kvhost::FileTimeOf(ts);
    out.dwLowDateTime = static_cast<DWORD>(ft);
    out.dwHighDateTime = static_cast<DWORD>(ft >> 32);
}

}  // namespace

void FillFindDataOfLook(const kvhost::EntryLook& look, std::string_view windowsName, const char* alias,
                        WIN32_FIND_DATAA& data)
{
    const struct stat& st = look.st;
    std::memset(&data, 0, sizeof data);
    data.dwFileAttributes = look.attributes;
    PutTime(data.ftCreationTime, st.st_ctim);
    PutTime(data.ftLastAccessTime, st.st_atim);
    PutTime(data.ftLastWriteTime, st.st_mtim);
    if (!(look.attributes & FILE_ATTRIBUTE_DIRECTORY) && S_ISREG(st.st_mode)) {
        const auto size = static_cast<std::uint64_t>(st.st_size);
        data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
        data.nFileSizeLow = static_cast<DWORD>(size);
    }
    std::memcpy(data.cFileName, windowsName.data(), windowsName.size());
    std::strncpy(data.cAlternateFileName, alias, sizeof data.cAlternateFileName - 1);
}

namespace {

// The same for a host path; false when it vanished or its name does not fit.
bool FillByPath(const std::string& hostPath, const std::string& windowsName, const std::string& alias,
                WIN32_FIND_DATAA& data)
{
    kvhost::EntryLook look;
    if (windowsName.size() >= MAX_PATH || ::lstat(hostPath.c_str(), &look.lst) != 0)
        return false;
    look.attributes = kvhost::AttributesOf(hostPath, look.lst, windowsName);
    look.st = look.lst;
    if (S_ISLNK(look.lst.st_mode) && ::stat(hostPath.c_str(), &look.st) != 0)
        look.st = look.lst;
    FillFindDataOfLook(look, windowsName, alias.c_str(), data);
    return true;
}

// The next matching entry of a search; false at the end, when the folder is let go.
bool Advance(Search& s, WIN32_FIND_DATAA& data)
{
    kvhost::EntryLook look;
    while (s.dots > 0) {
        const bool parent = s.dots == 1;
        --s.dots;
        const char* name = parent ? ".." : ".";
        if (kvhost::MatchFindPattern(s.pattern, name) && s.scan.LookDot(parent, look)) {
            FillFindDataOfLook(look, name, "", data);
            return true;
        }
    }
    char alias[13];
    while (s.next < s.scan.Count()) {
        const size_t i = s.next++;
        const std::string_view name = s.scan.WindowsName(i);
        kvhost::AliasText(s.scan.Alias(i), alias);
        const bool match = kvhost::MatchFindPattern(s.pattern, name) ||
                           (alias[0] != '\0' && kvhost::MatchFindPattern(s.pattern, alias));
        // A name that needs more than 259 bytes is not listed.
        if (match && name.size() < MAX_PATH && s.scan.Look(i, look)) {
            FillFindDataOfLook(look, name, alias, data);
            return true;
        }
    }
    s.scan.Close();
    return false;
}

// The end of a search: no more files, or, when some names of the folder got no 8.3 alias, the
// error that says so (they were listed by their long names).
WORD EndError(const Search& s)
{
    return s.scan.AliasFailures() != 0 ? kvhost::kErrFilenameTooLong : kvhost::kErrNoMoreFiles;
}

// One named entry without wildcards: found directly, without reading the folder's names unless
// its alias is needed.
HANDLE FindSingle(const std::string& dirWindows, const std::string& name, WIN32_FIND_DATAA* data)
{
    const std::string full = dirWindows + (dirWindows.empty() || dirWindows.back() == '\\' || dirWindows.back() == ':' ? "" : "\\") + name;
    const kvhost::ResolvedPath r = kvhost::ResolveWindowsPath(full);
    if (r.error != 0 || !r.exists) {
        SetLastError(r.error != 0 ? r.error : kvhost::kErrFileNotFound);
        return INVALID_HANDLE_VALUE;
    }
    const size_t slash = r.host.find_last_of('/');
    const std::string hostDir = slash == 0 ? "/" : r.host.substr(0, slash);
    const std::string hostName = r.host.substr(slash + 1);
    std::string windowsName = r.windows.substr(r.windows.find_last_of('\\') + 1);
    if (name == "." || name == "..")
        windowsName = name;
    const std::string alias = (name == "." || name == "..") ? "" : kvhost::AliasOf(hostDir, hostName);
    if (r.windows.size() <= 3 || !FillByPath(r.host, windowsName, alias, *data)) {
        SetLastError(kvhost::kErrFileNotFound);
        return INVALID_HANDLE_VALUE;
    }
    // A finished search still needs a handle for FindNextFile / FindClose.
    Search s;
    const HANDLE h = NextSearchHandle();
    Searches()[h] = std::move(s);
    SetLastError(0);
    return h;
}

}  // namespace

// FindFirstFileA: Windows lists the entries of a folder that match a pattern ("*", "?", matched
// without case against the long name and the 8.3 alias); "." and ".." come first except in a
// root. Here names are host names through the private-use mapping; a name that needs more than
// 259 bytes is not listed.
HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data)
{
    if (pattern == nullptr || *pattern == '\0' || data == nullptr) {
        SetLastError(kvhost::kErrFileNotFound);
        return INVALID_HANDLE_VALUE;
    }
    const std::string p = pattern;
    const size_t cut = p.find_last_of("\\/");
    std::string dir = cut == std::string::npos ? "" : p.substr(0, cut + 1);
    std::string mask = cut == std::string::npos ? p : p.substr(cut + 1);
    if (cut == std::string::npos && p.size() >= 2 && p[1] == ':') {
        dir = p.substr(0, 2);
        mask = p.substr(2);
    }
    if (mask.empty()) {
        SetLastError(kvhost::kErrFileNotFound);
        return INVALID_HANDLE_VALUE;
    }
    if (!HasWildcards(mask))
        return FindSingle(dir, mask, data);

    const kvhost::ResolvedPath r = kvhost::ResolveWindowsPath(dir.empty() ? "." : (dir.size() == 2 && dir[1] == ':') ? dir + "." : dir);
    if (r.error != 0 || !r.exists) {
        SetLastError(r.error != 0 ? r.error : kvhost::kErrPathNotFound);
        return INVALID_HANDLE_VALUE;
    }
    Search s;
    if (const WORD error = s.scan.Open(r.host); error != 0) {
        SetLastError(error == kvhost::kErrFileNotFound ? kvhost::kErrPathNotFound : error);
        return INVALID_HANDLE_VALUE;
    }
    s.pattern = mask;
    s.dots = r.windows.size() > 3 ? 2 : 0;
    if (!Advance(s, *data)) {
        SetLastError(s.scan.AliasFailures() != 0 ? kvhost::kErrFilenameTooLong : kvhost::kErrFileNotFound);
        return INVALID_HANDLE_VALUE;
    }
    const HANDLE h = NextSearchHandle();
    Searches()[h] = std::move(s);
    SetLastError(0);
    return h;
}

// FindNextFileA: the next entry; FALSE with 18 at the end. Here FALSE with 206 at the end of a
// folder whose names could not all get an 8.3 alternate name (all were listed).
BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data)
{
    const auto it = Searches().find(find);
    if (it == Searches().end() || data == nullptr) {
        SetLastError(kvhost::kErrInvalidHandle);
        return FALSE;
    }
    if (!Advance(it->second, *data)) {
        SetLastError(EndError(it->second));
        return FALSE;
    }
    SetLastError(0);
    return TRUE;
}

// FindClose: ends a search.
BOOL FindClose(HANDLE find)
{
    if (Searches().erase(find) == 0) {
        SetLastError(kvhost::kErrInvalidHandle);
        return FALSE;
    }
    SetLastError(0);
    return TRUE;
}
