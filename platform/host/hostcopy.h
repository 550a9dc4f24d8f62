// What copying and moving need of the host beyond the Windows file functions: what an entry is
// without following a link (a link is copied, moved and deleted as itself, and a walk never enters
// a folder it is already inside), the data of an open file copied in large steps with its holes
// kept, the owner's permission bits and the exact modification time carried over, a link made
// anew, and the rename that replaces a finished copy's target in one step.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/stat.h>

#include "platform/wintypes.h"

namespace kvhost {

enum class EntryKind { None, File, Directory, Link, Special };

// The kind of an entry from its status mode (a link's own, from lstat).
EntryKind EntryKindOfMode(mode_t mode);

struct EntryIdentity {
    EntryKind kind = EntryKind::None;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
};

// The entry a Windows path names, never following a link at its end. False when it names nothing.
bool IdentifyEntry(std::string_view windowsPath, EntryIdentity& out);
// The folder (its links followed) is the ancestor or lies below it, by device and inode.
bool FolderIsWithin(std::string_view folder, const EntryIdentity& ancestor);
// The same for an open file.
bool IdentifyHandle(int fd, EntryIdentity& out);
// The open folder folderFd is the ancestor or lies below it, by device and inode: its parents are
// opened one from the other through "..", so no name is looked up again on the way.
bool HeldFolderIsWithin(int folderFd, const EntryIdentity& ancestor);

// Copies up to `count` bytes from the current position of `from` to the current position of `to`
// (both move on); holes of the source stay holes. done: the bytes now behind both positions.
// Returns 0 or the Windows error (112 disk full). Each step counts as one write for the fault hook.
// fromStatus: the source's status when the caller has it already (else it is read here).
WORD CopyHandleData(int from, int to, std::int64_t count, std::int64_t& done,
                    const struct stat* fromStatus = nullptr);

// The target gets the source's permission bits and its exact access and modification times.
// Set-user-id and set-group-id stay only when the copy's owner and group are the source's.
// fromStatus: the source's status read when it was opened (else it is read here).
WORD CopyHandleMetadata(int from, int to, const struct stat* fromStatus = nullptr);
// The permission bits a copy takes from its source, given both files' status.
mode_t KeptModeBits(const struct stat& source, const struct stat& copy);
// Data and size of the file reach the disk.
WORD SyncHandle(int fd);
// Everything written to the file system that holds the open file or folder fd reaches the disk:
// data, sizes and names (syncfs). A move flushes its target once for a whole batch of files so.
WORD SyncFileSystem(int fd);
// Whether SyncFileSystem is known to put the data on the disk there. A FUSE file system may
// answer a whole flush without asking its server; its files are flushed one by one instead.
bool FlushesWholeFileSystem(int fd);

// Makes `to` (exactly that last name) a new link with the same text as the link `from` (never
// replacing; 183 when `to` exists).
WORD CopyLinkEntry(std::string_view from, std::string_view to);
// The same for the link `from` of the open folder fromDir, made as `to` in the open folder toDir
// (AT_FDCWD with full host paths works as well).
WORD CopyLinkEntryAt(int fromDir, const char* from, int toDir, const char* to);

// A new private file (mode 0600, created new, hidden by its leading dot) beside the Windows path
// target, for a copy in progress. Returns its descriptor and host path, or -1 with the error.
// Its name carries this process's id and a random part; the first such call for a folder removes
// the files that copies of processes no longer running left there.
int CreatePrivateBeside(std::string_view windowsTarget, std::string& hostPath, WORD& error);
// Closes such a descriptor: 0 or the error the close reported.
WORD CloseDescriptor(int fd);
// A second descriptor of the same open file, or -1.
int DuplicateDescriptor(int fd);
// Removes a file by its host path (a copy's temporary file).
void RemoveHostFile(const std::string& hostPath);
// Removes the file of that name in the open folder dirFd.
void RemoveNameAt(int dirFd, const char* name);
// Renames a host file to exactly the last name of the Windows path `to` (see RenameToExactName).
WORD RenameHostToExactName(const std::string& hostFrom, std::string_view to, bool replace);
// The same for the entry `name` of the open folder dirFd (a folder held for the rename).
WORD RenameEntryToExactName(int dirFd, const std::string& name, std::string_view to, bool replace);

// The entry of exactly this last name (a name differing only in case is another entry).
bool IdentifyExactEntry(std::string_view windowsPath, EntryIdentity& out);

// The same three steps inside a target folder the caller holds open (a tree copy opens each
// target folder once and looks up no path per file): names are exact host names in the folder
// dirFd, whose host path is hostDir; AT_FDCWD with full host paths works as well.
bool IdentifyEntryAt(int dirFd, const char* name, EntryIdentity& out);
// hostPath receives the new file's full host path, name its name in the folder. swept: the caller
// has swept the folder already (SweepLeftCopiesAt), so it is not looked at again for each file.
int CreatePrivateAt(int dirFd, const std::string& hostDir, std::string& hostPath, std::string& name, WORD& error,
                    bool swept = false);
// Removes what killed copies left in the open folder dirFd (once per folder and run, as the first
// CreatePrivateBeside or CreatePrivateAt there does).
void SweepLeftCopiesAt(int dirFd);
// The same for the folder that holds the Windows path target (once per folder and run).
void SweepLeftCopiesBeside(std::string_view windowsTarget);
// A fresh temporary name of the form the sweep knows (it tells this process as the writer);
// empty when no random bytes can be had.
std::string LeftCopyName();
WORD RenameAt(int dirFd, const char* from, const char* to, bool replace);
// The same from the open folder fromDir to the open folder toDir.
WORD RenameBetween(int fromDir, const char* from, int toDir, const char* to, bool replace);
// A new file without a name in the open folder dirFd (mode 0600): nobody sees it while it is
// written, and nothing of it stays when the process dies. -1 (errno set) where the file system
// makes no such file; the caller then writes under a hidden name (CreatePrivateAt).
int CreateUnnamedAt(int dirFd);
// Whether a close on the file system of the open folder dirFd never reports a failed write: a
// local file system of the page cache (ext2-4, XFS, Btrfs, tmpfs, F2FS, bcachefs) fails a write
// when it is made or flushed. Elsewhere (a network or FUSE file system) the close may be the
// first to tell.
bool ClosesQuietly(int dirFd);
// Gives the unnamed file fd the name `name` in the folder dirFd, only while that name is free
// (183 when it is taken). Counts as a rename for the fault hook.
WORD NameUnnamedAt(int fd, int dirFd, const char* name);
// The same link without the fault hook, for the writers of new files.
WORD LinkUnnamedFile(int fd, int dirFd, const char* name);
// Renames `from` to exactly the last name of `to`. replace: in one step over a file that is there
// (never a folder); else only when that name is free (183).
WORD RenameToExactName(std::string_view from, std::string_view to, bool replace);

}  // namespace kvhost
