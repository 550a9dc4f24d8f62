/*
 * Turns a root and a listed relative name into an open folder plus a host name, so that later
 * checks and date changes act on that pair instead of on a path. OpenSideEntry must have returned
 * 0 before the entry it filled is used, as SetSideFileDate ensures for itself.
 */
#include "tools/syncheld.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <span>
#include <vector>

#include "foundation/datetime.h"
#include "platform/host/hostcopy.h"
#include "platform/host/hosttime.h"

// ---- public functions ----

WORD OpenSideEntry(const std::string& root, const std::string& relative, bool create, HeldSideEntry& out)
{
    // OpenTargetEntry passes the same entry again after error 3, so each try starts empty; on
    // failure both names stay empty.
    out = HeldSideEntry{};
    std::string target = root;
    if (!target.empty() && target.back() != '\\')
        target += '\\';
    target += relative;
    const kvhost::HostPathBelow below = kvhost::ResolveBelow(root, target);
    if (below.error != 0)
        return below.error;
    if (below.below.empty())
        return 87;  // the root itself is no entry of its tree
    // The last part is the entry itself and is not opened here: a\b\c.txt gives the folders a and
    // b, c.txt alone gives none.
    const std::span<const std::string> folders(below.below.data(), below.below.size() - 1);
    if (const WORD error = kvhost::OpenFolderBelow(below.root, folders, create, out.folder); error != 0)
        return error;
    out.hostDir = below.root;
    for (const std::string& name : folders)
        out.hostDir += (out.hostDir == "/" ? "" : "/") + name;
    out.hostName = below.below.back();
    return 0;
}

bool SideEntryIsFile(const HeldSideEntry& entry)
{
    kvhost::EntryIdentity id;
    if (!kvhost::IdentifyEntryAt(entry.folder.Fd(), entry.hostName.c_str(), id))
        return false;
    return id.kind != kvhost::EntryKind::Directory && id.kind != kvhost::EntryKind::None;
}

bool SetSideFileDate(const std::string& root, const std::string& relative, DWORD time, bool onlyWhenLater)
{
    // Neither value is taken as a date, so both are turned away before any folder is opened.
    if (time == 0 || time == 0xFFFFFFFF)
        return false;
    HeldSideEntry entry;
    if (OpenSideEntry(root, relative, false, entry) != 0)
        return false;
    struct stat st {};
    if (::fstatat(entry.folder.Fd(), entry.hostName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (onlyWhenLater) {
        // The file's time is packed to DOS form first, so both sides share its two-second steps;
        // an equal time changes nothing.
        const DWORD now = kvhost::DosDateTimeOf(kvhost::FileTimeOf(st.st_mtim));
        if (CompareFileTimesCfg(HIWORD(time), LOWORD(time), HIWORD(now), LOWORD(now)) <= 0)
            return false;
    }
    // Only the last-write time changes; a link that took the name meanwhile is not followed.
    const struct timespec times[2] = {{0, UTIME_OMIT}, kvhost::TimespecOf(kvhost::FileTimeOfDosDateTime(time))};
    return ::utimensat(entry.folder.Fd(), entry.hostName.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}
