// The folders a delete, a move or a rename never takes: a drive's root, and the folder a name is
// taken in or one above it (a name that is empty or has a part "." or "..", as the tree view's
// root entry ".\." has). Every engine that deletes, moves or renames an entry a user chose asks
// here before it touches anything, and the front ends ask first, so that the user hears at once.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/enginequestions.h"
#include "foundation/panelstate.h"
#include "platform/host/hostdelete.h"
#include "platform/win16/wintypes.h"

class tfilecollection;

// True when name, taken inside a folder, names that folder itself or one above it.
[[nodiscard]] bool NameLeavesItsFolder(std::string_view name);
// True when path (a Windows path) is a drive's root once "." and ".." are resolved, or the host
// folder that some drive has as its root.
[[nodiscard]] bool IsDriveRootFolder(const std::string& path);

// Every drive's root folder by device and inode, read once for a walk.
class DriveRoots {
public:
    DriveRoots();
    // Whether an open folder's status (fstat of its handle) is that of a drive's root.
    [[nodiscard]] bool Holds(const struct stat& st) const;

private:
    std::vector<std::pair<dev_t, ino_t>> roots_;
};

// A folder that a delete, move, rename or trash acts on (a Windows path), opened once
// (kvhost::HoldFolder) and checked by that handle against the drive roots: the action then goes
// through the handles, so nothing swapped on its path after the check can bring a drive's root
// under it. error: 0 when held, else why not (a link at the name gives kvhost::kErrLinkInTheWay);
// root: it is a drive's root (or "/"), which is never deleted, moved or renamed.
struct GuardedFolder {
    kvhost::HeldFolder held;
    WORD error = 0;
    bool root = false;
};
[[nodiscard]] GuardedFolder HoldGuardedFolder(const std::string& path);
// The same for the entry hostName of a folder held open already (parentFd stays the caller's).
[[nodiscard]] GuardedFolder HoldGuardedFolderIn(int parentFd, const std::string& parentHost,
                                                const std::string& hostName);

// The folder that holds the last part of a full Windows path, for an entry named by its full path
// (a search result's row): opened from the folder the user chose (trusted, as it stands) when the
// entry lies below it, else from its drive's root, and every folder below that without following
// a link, so that a folder swapped for a link since the entry was listed is refused, never
// followed. error: 0 when held, kvhost::kErrLinkInTheWay for a link on the way, 5 for a drive's
// root (which has no folder above it), else the error.
struct FolderOfEntry {
    kvhost::FolderHandle folder;
    std::string hostDir;   // the folder's host path
    std::string hostName;  // the entry's host name in it
    WORD error = 0;
};
[[nodiscard]] FolderOfEntry HoldFolderOfEntry(const std::string& path, const std::string& trusted);
// The same, asking through the run while it fails: a link on the way as access denied (Skip,
// Retry, Skip all, Abort), a folder that is gone as a missing file (Skip, Retry, Abort); nothing
// is looked up by the path instead. True when held; else aborted tells Abort from Skip.
[[nodiscard]] bool HoldFolderOfEntryAsking(EngineRun& run, const std::string& path, const std::string& trusted,
                                           FolderOfEntry& out, bool& aborted);
// The same for an empty folder of a held one (parentFd stays the caller's), for
// RemoveCheckedEmptyFolder.
[[nodiscard]] WORD RemoveCheckedEmptyFolderIn(int parentFd, const std::string& parentHost, const std::string& hostName);

// Removes the empty folder path (a Windows path) through its held parent once its handle is
// checked: 0, 5 for a drive's root, else the error (145 when it is not empty; a link at its name
// is no folder and stays).
[[nodiscard]] WORD RemoveCheckedEmptyFolder(const std::string& path);

// Deletes the file path (a Windows path) only when the entry at its name in its folder is still
// the file `packed` (its device and inode when it was read): removed through the open folder it
// was checked in, never found again by its path. 0, 5 when another entry stands there, else
// the error.
[[nodiscard]] WORD DeleteCheckedFile(const std::string& path, const kvhost::FileIdentity& packed);

// Whether the entry name of folder dir (ending in "\" or not) may be deleted, moved or renamed;
// when not, shown gets the folder it stands for as a panel shows it ("C:\", "C:\Docs").
// maybeFolder false (an entry listed as a file) spares the look at the disk: only a folder can
// be a drive's root.
[[nodiscard]] bool IsGuardedEntry(const std::string& dir, const std::string& name, std::string& shown,
                                  bool maybeFolder = true);
// The same for a whole Windows path: a drive's root, or a path whose last part is "." or "..".
[[nodiscard]] bool IsGuardedPath(const std::string& path, std::string& shown, bool maybeFolder = true);

// True when path (a Windows path, relative ones to the current folder) is folder itself or a
// folder above it: removing it would take folder with it.
[[nodiscard]] bool IsFolderOrAbove(const std::string& path, const std::string& folder);

// The full path of the entry name of folder dir as a panel shows it, dot parts resolved
// ("C:\" for "C:\" and ".\.").
[[nodiscard]] std::string ShownPathOf(const std::string& dir, const std::string& name);

// The message that names a folder that is never deleted, moved or renamed.
[[nodiscard]] Notice GuardedFolderNotice(const std::string& shown);

// The first selected entry (not the "..") of a panel's list that IsGuardedEntry refuses in dir;
// shown gets its folder. False when there is none.
[[nodiscard]] bool SelectionHoldsGuardedEntry(PanelSide side, const tfilecollection* list, const std::string& dir,
                                              std::string& shown);
// Front ends: when the selection holds such an entry, the user is told which folder (a box over
// owner) and true comes back; nothing has been touched then.
[[nodiscard]] bool RefuseGuardedSelection(HWND owner, PanelSide side, tfilecollection* list, const std::string& dir);
// The same box for one folder.
void ShowGuardedFolder(HWND owner, const std::string& shown);
