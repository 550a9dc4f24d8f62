/*
 * Keeps deletes, moves and renames away from a drive's root and from the folder a name is taken in
 * or one above it. A name is first judged by its text alone; only when that says nothing is the
 * disk asked, where a folder's device and inode are compared with those of the drive roots. Front
 * ends run a panel's selection through these tests and show the refused folder. Engines go
 * further: they open the folder, compare the opened folder's own status and remove it through the
 * held parent, so the check and the action concern the same folder.
 */
#include "foundation/guardedtarget.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <span>

#include "foundation/filelist.h"
#include "foundation/langunit.h"
#include "foundation/panelaccess.h"
#include "foundation/programstart.h"
#include "platform/host/hosterror.h"
#include "platform/host/hostpath.h"
#include "platform/host/safeopen.h"
#include "platform/win16/codepage.h"
#include "platform/win16/msgbox.h"

// ---- constants ----

namespace {

// "The directory %s is a drive's root or the directory shown itself ...".
constexpr WORD kGuardedFolderText = 1490;

// ---- file-local helpers ----

// A part of a name that stands for its folder or the one above: "." and "..", and what the
// typed-path rules and Windows' trimming of trailing dots and blanks make of "...", ". " or ".. ".
bool IsDotPart(std::string_view part)
{
    // An empty part is no dot part, so a doubled or trailing separator does not count as one. "..
    // " passes both tests, ".a" fails at the "a".
    if (part.empty() || part[0] != '.')
        return false;
    for (char c : part)
        if (c != '.' && c != ' ')
            return false;
    return true;
}

// An empty dir stays empty: adding a "\" would turn a name relative to the current folder into one
// at the drive's root.
std::string WithBackslash(const std::string& dir)
{
    return dir.empty() || dir.back() == '\\' || dir.back() == '/' ? dir : dir + "\\";
}

// The folder a path stands for, as a panel shows it: the full Windows path with "." and ".."
// resolved ("C:\" for the root); the path itself where it has no drive.
std::string ShownFolder(const std::string& path)
{
    const kvhost::FullPath full = kvhost::FullWindowsPath(path);
    return full.error == 0 ? full.path : path;
}

// The name with each dot part in the form the path functions resolve: "." or "..", and one ".."
// for each dot after the first of "..." (the typed-path rule).
std::string ResolvableName(std::string_view name)
{
    std::string out;
    size_t start = 0;
    // With <= an empty name still gives one (empty) part, and so does the end after a trailing
    // separator; start then becomes size + 1 and the loop ends.
    while (start <= name.size()) {
        size_t end = name.find_first_of("\\/", start);
        if (end == std::string_view::npos)
            end = name.size();
        std::string part(name.substr(start, end - start));
        if (IsDotPart(part)) {
            const size_t dots = static_cast<size_t>(std::count(part.begin(), part.end(), '.'));
            // Blanks inside the part are dropped here. "..." has three dots: part starts as ".."
            // and the loop adds one "\..", giving "..\..".
            part = dots == 1 ? "." : "..";
            for (size_t i = 2; i < dots; ++i)
                part += "\\..";
        }
        // A leading separator disappears, because out is still empty when the second part is
        // added.
        out += (out.empty() ? "" : "\\") + part;
        start = end + 1;
    }
    return out;
}

}  // namespace

// ---- the unit's public functions ----

bool NameLeavesItsFolder(std::string_view name)
{
    // One dot part anywhere is enough, even if later parts lead down again. A name made up of
    // separators and blanks, or an empty one, ends with anyPart false and so stands for the folder
    // itself.
    bool anyPart = false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("\\/", start);
        if (end == std::string_view::npos)
            end = name.size();
        const std::string_view part = name.substr(start, end - start);
        if (IsDotPart(part))
            return true;
        // Blanks alone name nothing once Windows has trimmed them.
        if (part.find_first_not_of(' ') != std::string_view::npos)
            anyPart = true;
        start = end + 1;
    }
    return !anyPart;
}

// A letter without a host folder, or whose folder cannot be read, is left out. stat follows links,
// so a root that is a link is recorded as the folder it leads to.
DriveRoots::DriveRoots()
{
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const std::optional<std::string> root = kvhost::DriveRootHost(letter);
        struct stat st {};
        if (root && ::stat(root->c_str(), &st) == 0)
            roots_.emplace_back(st.st_dev, st.st_ino);
    }
}

bool DriveRoots::Holds(const struct stat& st) const
{
    // Both numbers are needed: an inode is unique only within its device.
    return std::find(roots_.begin(), roots_.end(), std::pair(st.st_dev, st.st_ino)) != roots_.end();
}

bool IsDriveRootFolder(const std::string& path)
{
    const kvhost::FullPath full = kvhost::FullWindowsPath(path);
    // "C:\" has three characters, so a resolved path this short is a root and the disk need not be
    // read.
    if (full.error == 0 && full.path.size() <= 3)
        return true;
    const kvhost::ResolvedPath r = kvhost::ResolveWindowsPath(path);
    if (r.error != 0 || !r.exists || !r.looked || !S_ISDIR(r.lst.st_mode))
        return false;
    // This finds a folder that is reached by a longer path but is the root of some drive, for
    // example where one drive's root lies inside another's tree.
    return DriveRoots().Holds(r.lst);
}

GuardedFolder HoldGuardedFolder(const std::string& path)
{
    GuardedFolder out;
    const kvhost::FullPath full = kvhost::FullWindowsPath(path);
    if (full.error == 0 && full.path.size() <= 3) {
        // root is set while error is still 0 and nothing is held, so a caller has to test root
        // before it uses held.
        out.root = true;
        return out;
    }
    const kvhost::ResolvedPath r = kvhost::ResolveWindowsPath(path);
    if (r.error != 0 || !r.exists) {
        out.error = r.error != 0 ? r.error : WORD(3);
        return out;
    }
    out.error = kvhost::HoldFolder(r.host, out.held);
    // Without a handle there is no status to compare, so a failed hold falls back on the host
    // path's text: one made of slashes only, such as "/", still counts as a root.
    out.root = out.error == 0 ? DriveRoots().Holds(out.held.st) : r.host.find_first_not_of('/') == std::string::npos;
    return out;
}

GuardedFolder HoldGuardedFolderIn(int parentFd, const std::string& parentHost, const std::string& hostName)
{
    GuardedFolder out;
    out.error = kvhost::HoldFolderIn(parentFd, parentHost, hostName, out.held);
    // When the hold fails, root stays false and error alone tells the caller to stop.
    out.root = out.error == 0 && DriveRoots().Holds(out.held.st);
    return out;
}

FolderOfEntry HoldFolderOfEntry(const std::string& path, const std::string& trusted)
{
    FolderOfEntry out;
    const kvhost::FullPath full = kvhost::FullWindowsPath(path);
    if (full.error != 0 || full.path.size() <= 3) {
        out.error = full.error != 0 ? full.error : WORD(5);
        return out;
    }
    kvhost::HostPathBelow where;
    if (!trusted.empty())
        where = kvhost::ResolveBelow(trusted, full.path);
    // The drive's root is the starting point when no trusted folder is given, when the resolver
    // rejects the pair as an invalid parameter, or when nothing is left below the trusted folder.
    // Any other error is kept and returned.
    if (trusted.empty() || where.error == kvhost::kErrInvalidParameter || where.below.empty())
        where = kvhost::ResolveBelow(full.path.substr(0, 3), full.path);
    if (where.error != 0 || where.below.empty()) {
        out.error = where.error != 0 ? where.error : WORD(3);
        return out;
    }
    const std::span<const std::string> names(where.below);
    // The last name is the entry itself and is not opened. With a single name the list of folders
    // is empty and the starting folder is the one held.
    out.error = kvhost::OpenFolderBelow(where.root, names.first(names.size() - 1), false, out.folder);
    if (out.error != 0)
        return out;
    out.hostDir = where.root;
    // The test for "/" avoids a double slash: root "/" with the names "home", "docs" and "a.txt"
    // gives hostDir "/home/docs" and hostName "a.txt".
    for (std::size_t i = 0; i + 1 < names.size(); ++i)
        out.hostDir += (out.hostDir == "/" ? "" : "/") + names[i];
    out.hostName = names.back();
    return out;
}

bool HoldFolderOfEntryAsking(EngineRun& run, const std::string& path, const std::string& trusted, FolderOfEntry& out,
                             bool& aborted)
{
    aborted = false;
    for (;;) {
        // Every Retry resolves and opens anew, so a folder that has been put back in the meantime
        // is found.
        out = HoldFolderOfEntry(path, trusted);
        if (out.error == 0)
            return true;
        const ErrorAnswer answer =
            out.error == kvhost::kErrLinkInTheWay
                ? run.Error({FileProblem::AccessDenied, path, ErrorChoices::SkipRetrySkipAllAbort})
                : run.Error({FileProblem::NotFound, path, ErrorChoices::SkipRetryAbort});
        if (answer == ErrorAnswer::Retry)
            continue;
        aborted = answer != ErrorAnswer::Skip;
        return false;
    }
}

namespace {

WORD RemoveGuardedEmpty(const GuardedFolder& target)
{
    // root comes before error, since a root recognised by its path alone carries error 0 and has
    // no held parent to remove through.
    if (target.root)
        return 5;
    if (target.error != 0)
        return target.error;
    return kvhost::RemoveHeldEmptyFolder(target.held.parent.Fd(), target.held.name);
}

}  // namespace

WORD RemoveCheckedEmptyFolder(const std::string& path) { return RemoveGuardedEmpty(HoldGuardedFolder(path)); }

WORD RemoveCheckedEmptyFolderIn(int parentFd, const std::string& parentHost, const std::string& hostName)
{
    return RemoveGuardedEmpty(HoldGuardedFolderIn(parentFd, parentHost, hostName));
}

WORD DeleteCheckedFile(const std::string& path, const kvhost::FileIdentity& packed)
{
    const kvhost::ResolvedPath r = kvhost::ResolveWindowsPath(path);
    if (r.error != 0 || !r.exists)
        return r.error != 0 ? r.error : WORD(2);
    return kvhost::RemoveFileIfSame(r.host, packed);
}

bool IsGuardedEntry(const std::string& dir, const std::string& name, std::string& shown, bool maybeFolder)
{
    const std::string path = WithBackslash(dir) + name;
    // The name's text is tested first and costs no disk access. shown is written only when the
    // entry is refused.
    if (!NameLeavesItsFolder(name) && !(maybeFolder && IsDriveRootFolder(path)))
        return false;
    // The folder the name reaches is shown, never the name ("C:\.\." is "C:\").
    shown = ShownPathOf(dir, name);
    return true;
}

bool IsFolderOrAbove(const std::string& path, const std::string& folder)
{
    const kvhost::FullPath outer = kvhost::FullWindowsPath(path);
    const kvhost::FullPath inner = kvhost::FullWindowsPath(folder);
    if (outer.error != 0 || inner.error != 0)
        return false;
    // Lower case on both sides makes the comparison ignore case, as Windows paths do.
    const std::string a = kvwin::LowerText(outer.path);
    const std::string b = kvwin::LowerText(inner.path);
    if (a == b)
        return true;
    // A common beginning is not enough: "c:\doc" begins "c:\docs\a", but the next character is "s"
    // and not "\", so it is not above it. A root already ends in "\" and needs no further
    // separator.
    return b.size() > a.size() && b.compare(0, a.size(), a) == 0 && (a.back() == '\\' || b[a.size()] == '\\');
}

std::string ShownPathOf(const std::string& dir, const std::string& name)
{
    return ShownFolder(WithBackslash(dir) + ResolvableName(name));
}

bool IsGuardedPath(const std::string& path, std::string& shown, bool maybeFolder)
{
    std::string dir = path;
    // Trailing separators go, so that the last part is a real name. "C:\" is kept whole; it then
    // splits into the folder "C:\" and an empty name, which IsGuardedEntry refuses.
    while (dir.size() > 3 && (dir.back() == '\\' || dir.back() == '/'))
        dir.pop_back();
    // "X:" alone is the drive's current folder: no name of an entry.
    if (dir.size() == 2 && dir[1] == ':') {
        shown = ShownFolder(dir);
        return true;
    }
    const size_t slash = dir.find_last_of("\\/");
    if (slash == std::string::npos)
        return IsGuardedEntry(std::string(), dir, shown, maybeFolder);
    return IsGuardedEntry(dir.substr(0, slash + 1), dir.substr(slash + 1), shown, maybeFolder);
}

Notice GuardedFolderNotice(const std::string& shown)
{
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, LangStr(kGuardedFolderText), shown.c_str());
    return {buffer, {}, NoticeIcon::Warning, true};
}

bool SelectionHoldsGuardedEntry(PanelSide side, const tfilecollection* list, const std::string& dir, std::string& shown)
{
    // The index has to lie within both the list and the panel, whose counts are asked for
    // separately; a null list holds nothing.
    for (int i = 0; list != nullptr && i < list->Count() && i < PanelListCount(side); ++i) {
        // The panel's own ".." row has to be passed over, because IsGuardedEntry would refuse it
        // and with it the whole selection.
        if (!PanelListIsSelected(side, i) || list->At(i)->Name == "..")
            continue;
        if (IsGuardedEntry(dir, list->At(i)->Name, shown))
            return true;
    }
    return false;
}

void ShowGuardedFolder(HWND owner, const std::string& shown)
{
    const Notice notice = GuardedFolderNotice(shown);
    MessageBeep(MB_ICONEXCLAMATION);
    MessageBox(owner, notice.text.c_str(), kApplicationTitle, MB_ICONEXCLAMATION);
}

bool RefuseGuardedSelection(HWND owner, PanelSide side, tfilecollection* list, const std::string& dir)
{
    std::string shown;
    if (!SelectionHoldsGuardedEntry(side, list, dir, shown))
        return false;
    ShowGuardedFolder(owner, shown);
    return true;
}
