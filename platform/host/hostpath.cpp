/*
 * Turns Windows paths into host paths and back, and keeps the program's current drive and one
 * current directory per drive. A Windows path is first made absolute purely as text, then looked
 * up on disk, cheapest way first: the exact path, then a search for its last name, then a walk
 * name by name. The result carries both spellings, so what is stored or shown uses the names found
 * on disk. Drive roots, the current drive and the current directories live in the shared
 * HostState; the setters here change it after their checks pass.
 */
#include "platform/host/hostpath.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <vector>

#include "platform/host/faulthook.h"
#include "platform/host/hosterror.h"
#include "platform/host/hostfolder.h"
#include "platform/host/hostnames.h"
#include "platform/host/hoststate.h"

namespace kvhost {

namespace {

// toupper is undefined for negative values, so a char above 0x7F must go through unsigned char
// first.
char UpperLetter(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Plain ASCII test: a letter that passes gives, once in upper case, an index of 0 to 25 into the
// drive tables.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// These three characters are what the substr(3) calls below cut off to reach the names.
std::string DriveRootWindows(char letter) { return std::string(1, letter) + ":\\"; }

// Splits on "\" and "/", dropping empty components and ".".
std::vector<std::string> Components(std::string_view path)
{
    std::vector<std::string> out;
    size_t i = 0;
    // The bound includes size() itself: there substr gives an empty piece, which is dropped, and
    // the next step ends the loop. So "A\\B\" gives "A" and "B".
    while (i <= path.size()) {
        const size_t end = path.find_first_of("\\/", i);
        const size_t stop = end == std::string_view::npos ? path.size() : end;
        std::string c(path.substr(i, stop - i));
        if (!c.empty() && c != ".")
            out.push_back(std::move(c));
        i = stop + 1;
    }
    return out;
}

std::string Join(char letter, const std::vector<std::string>& comps)
{
    // With no names the result is the bare root, "C:\"; otherwise there is no backslash at the
    // end.
    std::string out = DriveRootWindows(letter);
    for (size_t i = 0; i < comps.size(); ++i) {
        if (i > 0)
            out += '\\';
        out += comps[i];
    }
    return out;
}

std::string JoinHost(const std::string& dir, const std::string& name)
{
    return dir == "/" ? "/" + name : dir + "/" + name;
}

// The host name in a folder that a Windows name means when its exact form does not exist.
std::optional<std::string> FindInFolder(const std::string& hostDir, const std::string& windowsName)
{
    // Most names asked for here are new ones: a quick pass over the names settles that nothing
    // in the folder matches, without the listing and its alias table.
    if (!FolderMayHoldNoCase(hostDir, windowsName))
        return std::nullopt;
    // A folder that cannot be listed counts as holding no match; the error code goes no further.
    WORD error = 0;
    const auto entries = ListFolder(hostDir, error);
    if (!entries)
        return std::nullopt;
    const FolderEntry* f = FindFolderEntry(*entries, windowsName);
    if (f == nullptr)
        return std::nullopt;
    return f->hostName;
}

// The host path of a folder and the host names below it, each name as given.
std::string DirectHostPath(const std::string& root, const std::vector<std::string>& comps, size_t count)
{
    // A count below comps.size() gives the path of a folder above: root "/mnt/c" with "A", "B" and
    // count 1 gives "/mnt/c/A". Count 0 gives the root unchanged.
    std::string out = root;
    for (size_t i = 0; i < count; ++i) {
        if (out.empty() || out.back() != '/')
            out += '/';
        // Only a private-use character (its UTF-8 starts with 0xEF) stands for another host byte.
        if (comps[i].find('\xEF') != std::string::npos)
            out += HostNameOf(comps[i]);
        else
            out += comps[i];
    }
    return out;
}

}  // namespace

FullPath FullWindowsPath(std::string_view path)
{
    // Works on text and HostState without looking at the disk. With C: current in C:\WORK\SUB,
    // "..\A.TXT" becomes "C:\WORK\A.TXT".
    FullPath r;
    if (path.empty()) {
        r.error = kErrPathNotFound;
        return r;
    }
    // Two leading separators, in any mix, mean a network path, which has no drive letter to map.
    if (path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/')) {
        r.error = kErrBadNetPath;
        return r;
    }
    HostState& s = State();
    char letter = s.currentDrive;
    std::string_view rest = path;
    if (path.size() >= 2 && path[1] == ':') {
        if (!IsLetter(path[0])) {
            r.error = kErrInvalidDrive;
            return r;
        }
        letter = UpperLetter(path[0]);
        rest = path.substr(2);
    }
    if (!s.drives[letter - 'A']) {
        r.error = kErrInvalidDrive;
        return r;
    }
    std::vector<std::string> comps;
    // A path without a leading separator starts in the current directory of its own drive, so
    // "D:X" uses D:'s even while C: is current. A stored directory of three characters or fewer is
    // the root and adds no names.
    if (rest.empty() || (rest[0] != '\\' && rest[0] != '/')) {
        const std::string& cur = s.currentDir[letter - 'A'];
        if (cur.size() > 3)
            comps = Components(std::string_view(cur).substr(3));
    }
    for (std::string& c : Components(rest)) {
        // ".." at the root is dropped, so a path cannot climb above its drive.
        if (c == "..") {
            if (!comps.empty())
                comps.pop_back();
        } else {
            comps.push_back(std::move(c));
        }
    }
    r.path = Join(letter, comps);
    return r;
}

ResolvedPath ResolveWindowsPath(std::string_view path)
{
    FaultBeforeLookup();
    ResolvedPath r;
    const FullPath full = FullWindowsPath(path);
    if (full.error != 0) {
        r.error = full.error;
        return r;
    }
    // FullWindowsPath succeeded, so the letter is in upper case and its drive exists; the pointer
    // can be followed.
    const char letter = full.path[0];
    const std::string& root = State().drives[letter - 'A']->root;
    const std::vector<std::string> comps = Components(std::string_view(full.path).substr(3));

    // The common case: every name exists exactly as given (one lstat).
    std::string direct = DirectHostPath(root, comps, comps.size());
    // lstat looks at a link itself, so a link whose target is missing still counts as existing.
    if (::lstat(direct.c_str(), &r.lst) == 0) {
        r.host = std::move(direct);
        r.windows = full.path;
        r.exists = true;
        r.looked = true;
        return r;
    }
    // The next common case: a new name in a folder whose names all exist as given. Only the
    // last name is looked for in its folder (exactly, by its alias, without case).
    if (errno == ENOENT && !comps.empty()) {
        struct stat folder {};
        const std::string parent = DirectHostPath(root, comps, comps.size() - 1);
        if (::stat(parent.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode)) {
            std::vector<std::string> winComps(comps.begin(), comps.end());
            // If the search finds nothing, this stays the path of a new file: exists is false but
            // error is 0, so a caller can tell it from a missing folder.
            r.host = std::move(direct);
            if (const auto other = FindInFolder(parent, comps.back())) {
                r.host = JoinHost(parent, *other);
                winComps.back() = WindowsNameOf(*other);
                // looked tells whether lst was filled; an entry found in the listing counts as
                // existing even if this lstat fails.
                r.looked = ::lstat(r.host.c_str(), &r.lst) == 0;
                r.exists = true;
            }
            r.windows = Join(letter, winComps);
            return r;
        }
    }

    // The walk handles folders spelled differently on disk. For "C:\DOCS\A.TXT" with root "/mnt/c"
    // and a folder "docs", the first step finds "docs", and the next one searches "/mnt/c/docs".
    std::string host = root;
    struct stat st {};
    std::vector<std::string> winComps;
    bool exists = true;
    for (size_t i = 0; i < comps.size(); ++i) {
        std::string name = HostNameOf(comps[i]);
        std::string windowsName = comps[i];
        if (exists) {
            const std::string exact = JoinHost(host, name);
            if (::lstat(exact.c_str(), &st) != 0) {
                if (const auto other = FindInFolder(host, comps[i])) {
                    name = *other;
                    windowsName = WindowsNameOf(name);
                } else {
                    exists = false;
                    // A missing last name is no error, but a missing folder before it is.
                    if (i + 1 < comps.size())
                        r.error = kErrPathNotFound;
                }
            }
            // A file where a folder should be is a missing folder to Windows: path not found.
            if (exists && i + 1 < comps.size() &&
                (::stat(JoinHost(host, name).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
                exists = false;
                r.error = kErrPathNotFound;
            }
        } else if (r.error == 0) {
            r.error = kErrPathNotFound;
        }
        // Names after a missing one are still added as given, so host and windows are complete
        // even when error is set.
        host = JoinHost(host, name);
        winComps.push_back(std::move(windowsName));
    }
    r.host = host;
    r.windows = Join(letter, winComps);
    r.exists = exists;
    if (exists)
        r.looked = ::lstat(r.host.c_str(), &r.lst) == 0;
    return r;
}

std::optional<std::string> HostPathOf(const std::string& windowsPath)
{
    ResolvedPath r = ResolveWindowsPath(windowsPath);
    // Path not found is let through, since the host path is filled in then too. An empty input
    // leaves host empty and gives no result.
    if (r.error == kErrInvalidDrive || r.error == kErrBadNetPath || r.host.empty())
        return std::nullopt;
    return r.host;
}

std::optional<std::string> WindowsPathOf(const std::string& hostPath)
{
    if (hostPath.empty() || hostPath[0] != '/')
        return std::nullopt;
    const HostState& s = State();
    int best = -1;
    size_t bestLen = 0;
    for (int i = 0; i < 26; ++i) {
        if (!s.drives[i])
            continue;
        const std::string& root = s.drives[i]->root;
        // The "/" after the root is checked so that "/mnt/cd" is not taken as inside "/mnt/c".
        const bool inside = root == "/" || hostPath == root ||
                            (hostPath.size() > root.size() && hostPath.compare(0, root.size(), root) == 0 &&
                             hostPath[root.size()] == '/');
        // The longest root wins: with C: at "/" and D: at "/mnt/d", "/mnt/d/x" becomes "D:\x". For
        // equal roots the first letter is kept.
        if (inside && (best < 0 || root.size() > bestLen)) {
            best = i;
            bestLen = root.size();
        }
    }
    if (best < 0)
        return std::nullopt;
    const std::string& root = s.drives[best]->root;
    std::vector<std::string> comps;
    for (std::string& c : Components(std::string_view(hostPath).substr(root == "/" ? 0 : root.size()))) {
        if (c == "..") {
            if (!comps.empty())
                comps.pop_back();
        } else {
            comps.push_back(WindowsNameOf(c));
        }
    }
    return Join(static_cast<char>('A' + best), comps);
}

std::optional<std::string> WindowsPathOfTyped(const std::string& typed)
{
    // Only "~" alone or before "/" means the home folder; with HOME "/home/u", "~/a" is looked up
    // as "/home/u/a". A name such as "~X" falls through and is returned as typed.
    if (typed == "~" || typed.rfind("~/", 0) == 0) {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/')
            return std::nullopt;
        return WindowsPathOf(std::string(home) + typed.substr(1));
    }
    if (!typed.empty() && typed[0] == '/')
        return WindowsPathOf(typed);
    return typed;
}

std::string ShownHostPath(const std::string& windowsPath)
{
    return HostPathOf(windowsPath).value_or(windowsPath);
}

char CurrentDriveLetter() { return State().currentDrive; }

bool SetCurrentDriveLetter(char letter)
{
    letter = UpperLetter(letter);
    HostState& s = State();
    // The range test comes first because the letter is used as an index. On failure the current
    // drive stays as it was.
    if (letter < 'A' || letter > 'Z' || !s.drives[letter - 'A'])
        return false;
    s.currentDrive = letter;
    return true;
}

std::string CurrentDirOf(char letter)
{
    letter = UpperLetter(letter);
    if (letter < 'A' || letter > 'Z')
        return {};
    const std::string& cur = State().currentDir[letter - 'A'];
    // An empty entry means no directory was set for the drive yet, which stands for its root.
    return cur.empty() ? DriveRootWindows(letter) : cur;
}

WORD SetCurrentDirectoryPath(std::string_view windowsPath, bool selectDrive)
{
    const ResolvedPath r = ResolveWindowsPath(windowsPath);
    if (r.error != 0)
        return r.error;
    // stat follows links where the lookup's lstat does not, so a link to a folder is accepted as a
    // directory.
    struct stat st {};
    if (!r.exists || ::stat(r.host.c_str(), &st) != 0)
        return kErrPathNotFound;
    if (!S_ISDIR(st.st_mode))
        return kErrPathNotFound;
    HostState& s = State();
    const char letter = r.windows[0];
    // The spelling found on disk is stored, in the absolute form that FullWindowsPath later cuts
    // after three characters. Without selectDrive, another drive's directory changes while the
    // current drive stays.
    s.currentDir[letter - 'A'] = r.windows;
    if (selectDrive)
        s.currentDrive = letter;
    return 0;
}

}  // namespace kvhost
