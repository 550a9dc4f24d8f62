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
    std::string hostDir;
    std::shared_ptr<const std::vector<kvhost::FolderEntry>> entries;
    std::string pattern;
    int dots = 0;     // "." and ".." still to give (2, 1, 0)
    size_t next = 0;  // next entry of the listing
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

std::string JoinHost(const std::string& dir, const std::string& name)
{
    return dir == "/" ? "/" + name : dir + "/" + name;
}

void PutTime(FILETIME& out, const struct timespec& ts)
{
    const std::uint64_t ft = kvhost::FileTimeOf(ts);
    out.dwLowDateTime = static_cast<DWORD>(ft);
    out.dwHighDateTime = static_cast<DWORD>(ft >> 32);
}

// Fills the find data for one host entry; false when it vanished or its name does not fit.
bool Fill(const std::string& hostPath, const std::string& windowsName, const std::string& alias,
          WIN32_FIND_DATAA& data)
{
    if (windowsName.size() >= MAX_PATH)
        return false;
    struct stat lst {};
    if (::lstat(hostPath.c_str(), &lst) != 0)
        return false;
    const DWORD attributes = kvhost::AttributesOf(hostPath, lst, windowsName);
    struct stat st = lst;
    if (S_ISLNK(lst.st_mode) && ::stat(hostPath.c_str(), &st) != 0)
        st = lst;
    std::memset(&data, 0, sizeof data);
    data.dwFileAttributes = attributes;
    PutTime(data.ftCreationTime, st.st_ctim);
    PutTime(data.ftLastAccessTime, st.st_atim);
    PutTime(data.ftLastWriteTime, st.st_mtim);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) && S_ISREG(st.st_mode)) {
        const auto size = static_cast<std::uint64_t>(st.st_size);
        data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
        data.nFileSizeLow = static_cast<DWORD>(size);
    }
    std::memcpy(data.cFileName, windowsName.c_str(), windowsName.size() + 1);
    std::strncpy(data.cAlternateFileName, alias.c_str(), sizeof data.cAlternateFileName - 1);
    return true;
}

// The next matching entry of a search; false at the end.
bool Advance(Search& s, WIN32_FIND_DATAA& data)
{
    while (s.dots > 0) {
        const std::string name = s.dots == 2 ? "." : "..";
        --s.dots;
        const std::string host = name == "." ? s.hostDir : JoinHost(s.hostDir, "..");
        if (kvhost::MatchFindPattern(s.pattern, name) && Fill(host, name, "", data))
            return true;
    }
    while (s.next < s.entries->size()) {
        const kvhost::FolderEntry& e = (*s.entries)[s.next++];
        const bool match = kvhost::MatchFindPattern(s.pattern, e.windowsName) ||
                           (!e.alias.empty() && kvhost::MatchFindPattern(s.pattern, e.alias));
        if (match && Fill(JoinHost(s.hostDir, e.hostName), e.windowsName, e.alias, data))
            return true;
    }
    return false;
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
    if (r.windows.size() <= 3 || !Fill(r.host, windowsName, alias, *data)) {
        SetLastError(kvhost::kErrFileNotFound);
        return INVALID_HANDLE_VALUE;
    }
    // A finished search still needs a handle for FindNextFile / FindClose.
    Search s;
    s.entries = std::make_shared<const std::vector<kvhost::FolderEntry>>();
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
    WORD error = 0;
    Search s;
    s.hostDir = r.host;
    s.entries = kvhost::ListFolder(r.host, error);
    if (!s.entries) {
        SetLastError(error == kvhost::kErrFileNotFound ? kvhost::kErrPathNotFound : error);
        return INVALID_HANDLE_VALUE;
    }
    s.pattern = mask;
    s.dots = r.windows.size() > 3 ? 2 : 0;
    if (!Advance(s, *data)) {
        SetLastError(kvhost::kErrFileNotFound);
        return INVALID_HANDLE_VALUE;
    }
    const HANDLE h = NextSearchHandle();
    Searches()[h] = std::move(s);
    SetLastError(0);
    return h;
}

// FindNextFileA: the next entry; FALSE with 18 at the end.
BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data)
{
    const auto it = Searches().find(find);
    if (it == Searches().end() || data == nullptr) {
        SetLastError(kvhost::kErrInvalidHandle);
        return FALSE;
    }
    if (!Advance(it->second, *data)) {
        SetLastError(kvhost::kErrNoMoreFiles);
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
