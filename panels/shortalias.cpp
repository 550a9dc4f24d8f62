/*
 * Gets a new entry past a name that is taken merely as another entry's 8.3 alias. EntryAliasedAs
 * finds that entry, MakeAroundShortAlias parks it, runs make and puts it back, and
 * RenameAroundShortAlias supplies a rename as make and its reverse as undo. The steps report to
 * each other through LastFileError, so it is cleared or set again around them.
 */
#include "panels/shortalias.h"

#include <string>

#include "foundation/fileio.h"
#include "platform/host/hostcopy.h"
#include "platform/host/hostfolder.h"
#include "platform/host/hostnames.h"
#include "platform/host/hostpath.h"

// ---- constants ----

namespace {

// The name the aliased entry waits under while the new entry is made.
constexpr const char* kParkedName = "_kv_temp";

// ---- file-local helpers ----

// The host name of the entry of the held folder whose 8.3 alias is `part` while its long name is
// another; empty when there is none.
std::string EntryAliasedAs(int dirFd, const std::string& hostDir, const std::string& part)
{
    kvhost::FolderScan scan;
    if (scan.OpenHeld(dirFd, hostDir) != 0)
        return {};
    for (size_t i = 0; i < scan.Count(); ++i) {
        const std::string alias = kvhost::AliasText(scan.Alias(i));
        // An entry whose long name is itself the wanted name is a true collision and must not be
        // moved aside.
        if (!alias.empty() && kvhost::SameNameNoCase(alias, part) && !kvhost::SameNameNoCase(scan.WindowsName(i), part))
            return scan.HostName(i);
    }
    return {};
}

}  // namespace

// ---- the unit's functions ----

WORD RenameWithinDirectory(int dirFd, const std::string& oldName, const std::string& newName)
{
    LastFileError = kvhost::RenameAt(dirFd, oldName.c_str(), newName.c_str(), false);
    return LastFileError;
}

bool MakeAroundShortAlias(LPCSTR name, const std::function<void(int dirFd, const std::string& hostName)>& make,
                          const std::function<void(int dirFd, const std::string& hostName)>& undo)
{
    const std::string typed(name);
    const size_t slash = typed.find_last_of('\\');
    // "C:\docs\LONGNA~1" splits into the folder "C:\docs\" and the part "LONGNA~1"; a name without
    // a backslash is looked up in the current folder.
    const std::string part = slash == std::string::npos ? typed : typed.substr(slash + 1);
    const kvhost::ResolvedPath dir = kvhost::ResolveWindowsPath(slash == std::string::npos ? "." : typed.substr(0, slash + 1));
    kvhost::HeldFolder held;
    if (part.empty() || dir.error != 0 || kvhost::HoldFolder(dir.host, held) != 0) {
        LastFileError = 0;
        return false;
    }
    const int fd = held.folder.Fd();
    const std::string entry = EntryAliasedAs(fd, dir.host, part);
    // Parking also fails when the parked name exists already, since nothing is replaced. No entry
    // has moved by then.
    if (entry.empty() || RenameWithinDirectory(fd, entry, kParkedName) != 0) {
        LastFileError = 0;
        return false;
    }
    const std::string hostName = kvhost::HostNameOf(part);
    // Cleared so that a nonzero value after make can come from make alone.
    LastFileError = 0;
    make(fd, hostName);
    if (LastFileError != 0) {
        RenameWithinDirectory(fd, kParkedName, entry);
        // Putting the entry back has overwritten LastFileError, so the failure is set again.
        LastFileError = 1;
        return false;
    }
    if (RenameWithinDirectory(fd, kParkedName, entry) != 0) {
        // The new entry may hold what the old one needs, so it is taken back before the second
        // try.
        undo(fd, hostName);
        RenameWithinDirectory(fd, kParkedName, entry);
        LastFileError = 1;
        return false;
    }
    return true;
}

bool RenameAroundShortAlias(const kvhost::HeldFolder& source, LPCSTR target)
{
    // Both lambdas use this handle and source by reference, so source must stay open until the
    // call returns.
    const int from = source.parent.Fd();
    return MakeAroundShortAlias(
        target,
        [&](int dirFd, const std::string& hostName) {
            LastFileError = kvhost::RenameBetween(from, source.name.c_str(), dirFd, hostName.c_str(), false);
        },
        [&](int dirFd, const std::string& hostName) {
            LastFileError = kvhost::RenameBetween(dirFd, hostName.c_str(), from, source.name.c_str(), false);
        });
}
