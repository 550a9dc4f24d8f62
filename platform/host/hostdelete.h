// Deleting a tree through open folders. A tree's owner may swap one of its folders for a link
// while the tree is deleted: a walk that goes by path would then follow the link and delete what
// lies outside. Here each folder is opened from the one above it without following a link
// (openat with O_NOFOLLOW | O_DIRECTORY), its entries are read and removed relative to it
// (unlinkat), so a folder that became a link on the way is removed as the link it now is.
#pragma once

#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/host/hostattr.h"
#include "platform/host/hostcopy.h"
#include "platform/host/safeopen.h"
#include "platform/wintypes.h"

namespace kvhost {

// Opens the folder `name` of the open folder parentFd (AT_FDCWD and a full host path for the
// first), never through a link at that name. 0; kErrLinkInTheWay when a link stands there;
// kErrDirectoryInvalid when it is no folder (any more); 2 when it is gone; else the error.
WORD OpenFolderNoFollow(int parentFd, const std::string& name, FolderHandle& out);

// A folder named by a host path, opened once for what is done to it: its parent opened as it
// stands (the folder the user chose it in), the folder itself from the parent without following
// a link, and the open folder's own status. Whatever is checked of it, and done to it, goes
// through these handles, so a parent swapped for a link afterwards changes nothing.
struct HeldFolder {
    FolderHandle parent;
    std::string parentHost;
    std::string name;
    FolderHandle folder;
    struct stat st {};
};
// 0; kErrLinkInTheWay or kErrDirectoryInvalid (the parent is then held) for a link or no folder
// at the name; 5 for "/", which has no parent; else the error (2 or 3 when it is gone).
WORD HoldFolder(const std::string& hostPath, HeldFolder& out);
// The same for the entry `name` of a folder held open already (parentFd stays the caller's;
// parentHost its host path): nothing is looked up by its path.
WORD HoldFolderIn(int parentFd, const std::string& parentHost, const std::string& name, HeldFolder& out);

// Removes the file hostPath only when the entry at its name is still the file `expected` (by
// device and inode, a link not followed): its folder is opened once, the entry checked and
// removed relative to it. 0; 5 when another entry stands there (or it is a folder); else the error.
WORD RemoveFileIfSame(const std::string& hostPath, const FileIdentity& expected);

// One entry of an open folder: its exact host name, what the listing says it is, and, once looked
// at, what it is (links not followed) and its attributes.
struct HeldEntry {
    std::string hostName;
    EntryKind listedKind = EntryKind::None;  // from the listing's entry type; None: it did not say
    EntryKind kind = EntryKind::None;  // None: not looked at yet, or gone when it was
    struct stat lst {};                // its status when it was looked at (a link's own)
    DWORD attributes = 0;
};

// The names of every entry of an open folder but "." and "..", with the kind the listing tells,
// not looked at yet. error: 0 or why the folder could not be read.
std::vector<HeldEntry> ListHeldNames(const FolderHandle& folder, WORD& error);
// The same handed to `take` one by one as they are read, without keeping them (take false stops
// the reading; it must not read a folder itself). 0 or why the folder could not be read.
WORD ReadHeldNames(const FolderHandle& folder, const std::function<bool(const char* name, EntryKind listed)>& take);

// Looks at the listed entry of the open folder dirFd (hostDir its path): its status, a link not
// followed, and its attributes. false when it is gone (kind stays None).
bool LookAtHeldEntry(int dirFd, const std::string& hostDir, HeldEntry& entry, XattrProbe& probe);
// Sets the listed entry's kind from what its listing told, looking at it (its status, a link not
// followed) only where the listing did not say: for a walk that needs no attributes. false when
// it is gone (kind stays None).
bool KindOfHeldEntry(int dirFd, HeldEntry& entry);

// Removes the entry `name` of the open folder dirFd: a file, link, FIFO or device (folder false;
// a folder gives 5; the caller has asked about a read-only file already), or an empty folder
// (folder true, 145 when it is not empty). A link is removed as itself. 0 or the error.
WORD RemoveHeldEntry(int dirFd, const std::string& name, bool folder);

// Removes the entry `name` of the open folder dirFd only when it is an empty folder: a link, a
// file or a folder with entries standing there stays. 0, 145 when not empty, 267 when no folder
// stands there, else the error.
WORD RemoveHeldEmptyFolder(int dirFd, const std::string& name);

// Opens the regular file `name` of the open folder for reading and closes it again, never
// following a link and never waiting on a FIFO or device: 0 when it opens, else the error (5 for
// what is no file).
WORD ProbeHeldFile(int dirFd, const std::string& name);

// The attributes of the entry `name` of an open folder (hostDir its path). false when it is gone.
bool HeldAttributes(int dirFd, const std::string& hostDir, const std::string& name, DWORD& attributes);
// The same from the status its listing read (no second look at the entry). probe: kept for a
// whole walk, so that a file system found without extended attributes is asked once, not per file.
DWORD ListedAttributes(int dirFd, const std::string& hostDir, const std::string& name, const struct stat& lst,
                       XattrProbe& probe);

// Sets read-only, hidden, system and archive on the regular file `name` of an open folder. Other
// entries keep theirs: removing a name never depends on its entry's permission bits. 0 or the error.
WORD SetHeldAttributes(int dirFd, const std::string& name, DWORD attributes);

}  // namespace kvhost
