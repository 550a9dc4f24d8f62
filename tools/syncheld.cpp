#include "tools/syncheld.h"

#include <span>
#include <vector>

#include "platform/host/hostcopy.h"

// ---- public functions ----

WORD OpenSideEntry(const std::string& root, const std::string& relative, bool create, HeldSideEntry& out)
{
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
