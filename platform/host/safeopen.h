// Writing below a folder without ever following a symbolic link on the way.
//
// Names from archives are outside input. An unpacker trusts the folder the user chose (a link to
// it is the user's choice) and nothing below it: every folder under it is opened one component at
// a time with O_NOFOLLOW | O_DIRECTORY (openat), missing ones are made there and opened the same
// way, and the file itself is written under a new private name in its folder and renamed over its
// final name only when complete. A link standing at the final name is replaced by the rename,
// never opened; a link on the way is refused.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "platform/wintypes.h"

namespace kvhost {

// The error of a walk that meets a symbolic link where a folder, or the file to read, should be
// (ERROR_CANT_RESOLVE_FILENAME: Windows' answer to a link it will not follow).
constexpr WORD kErrLinkInTheWay = 1921;

// An open folder descriptor, closed with the object.
class FolderHandle {
public:
    FolderHandle() = default;
    explicit FolderHandle(int fd) : fd_(fd) {}
    ~FolderHandle();
    FolderHandle(FolderHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FolderHandle& operator=(FolderHandle&& other) noexcept;
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    [[nodiscard]] int Fd() const { return fd_; }
    [[nodiscard]] bool IsOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// A Windows target below a Windows folder, in host names: the folder's host path and the host
// names of the components below it (each found as the host model finds names: exactly, without
// case, by its 8.3 alias; a missing one mapped by name). error: 0, or 15 / 53 for a drive that is
// not mapped or a network path, 87 when the target does not lie below the folder. With exactBelow
// the names below the folder are taken exactly as given (names from an archive or a listing: on
// Linux a name that differs from an existing one only in case, or looks like its 8.3 alias, is
// another name); only the folder itself is found as the host model finds names.
struct HostPathBelow {
    std::string root;
    std::vector<std::string> below;
    WORD error = 0;
};
HostPathBelow ResolveBelow(std::string_view windowsRoot, std::string_view windowsTarget,
                           bool exactBelow = false);

// Opens root/below[0]/.../below[n-1]. The root is opened as it stands (made with its parents
// when missing and create is set); every component below it without following a link, missing
// ones made (mode 0777 less the umask) when create is set. Returns 0, kErrLinkInTheWay, 3 for a
// missing folder or a file in the way, 123 for an empty, "." or ".." name, else the host error.
WORD OpenFolderBelow(const std::string& root, std::span<const std::string> below, bool create, FolderHandle& out);

// Opens an existing regular file root/below... for reading, following no link on the way nor at
// the file itself. Returns the descriptor, or -1 with the error in `error`.
int OpenFileBelow(const std::string& root, std::span<const std::string> below, WORD& error);

// A fresh name: prefix, 16 hexadecimal digits from the system's random source, suffix. Empty when
// no random bytes can be had (nothing then falls back to a guessable name).
std::string RandomName(std::string_view prefix, std::string_view suffix);

// The identity of a file on the host.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// A new file: written without a name (O_TMPFILE) in the folder of its final name, or where the
// file system makes no such file under a new private name (mode 0600, created O_EXCL), and
// named, or renamed over the final name, when complete. Dropped unless committed; a writer killed
// meanwhile leaves nothing, or a hidden file that the next writer into the folder removes.
class NewFileInFolder {
public:
    NewFileInFolder() = default;
    ~NewFileInFolder() { Discard(); }
    NewFileInFolder(const NewFileInFolder&) = delete;
    NewFileInFolder& operator=(const NewFileInFolder&) = delete;

    // Takes the folder and creates the temporary file in it. 0 or the error.
    WORD Create(FolderHandle folder, const std::string& finalName);
    [[nodiscard]] bool IsOpen() const { return fd_ >= 0; }
    // Writes every byte; 0, or the error (112 when the disk is full).
    WORD Write(const void* data, std::size_t count);
    // Adds count zero bytes as a hole, which takes no disk space. 0, or the error.
    WORD WriteHole(std::uint64_t count);
    // Adds up to count bytes read from the current position of the open file fromFd (which moves
    // on), copied by the kernel where it can; done: the bytes added (fewer when the source ended).
    // 0, or the error (112 when the disk is full).
    WORD CopyFrom(int fromFd, std::uint64_t count, std::uint64_t& done);
    // Hands what was written to the disk. 0, or the error.
    WORD Flush();
    // The last-write time (a FILETIME, UTC).
    WORD SetLastWriteTime(std::uint64_t fileTime);
    // DOS attributes for the committed file: read-only, hidden, system, archive.
    void SetAttributes(DWORD attributes) { attributes_ = attributes; }
    // Renames the file over its final name (a file or a link standing there is replaced; an
    // existing file is synced first, so a crash cannot leave a short file in its place).
    WORD Commit();
    // Renames the file to its final name only when nothing stands there; else drops it.
    WORD CommitIfAbsent();
    // Removes the temporary file.
    void Discard();
    // The committed file (valid after Create).
    [[nodiscard]] FileIdentity Identity() const { return identity_; }

private:
    WORD Finish();
    WORD Rename(bool replace);
    WORD NameUnnamed(bool replacing);

    FolderHandle folder_;
    std::string final_;
    std::string temp_;
    int fd_ = -1;
    bool pending_ = false;   // the temporary file exists under temp_
    bool unnamed_ = false;   // the file has no name yet (O_TMPFILE)
    DWORD attributes_ = 0;
    FileIdentity identity_;
};

// Whether someone other than this user (or root) could change what a folder holds, or put
// another folder in its place: the folder (or, while it does not exist, the nearest folder above
// it that does) belongs to another user or is writable by others (all, a group not this user's
// own, or a user or group its access list names), or any folder above it up to "/" (as named, and
// where its links lead) belongs to another user or is so writable without the sticky bit. A
// program installed there could be replaced. changeable: the first such folder found (host path).
bool OthersCanChangeFolder(const std::string& hostPath, std::string* changeable = nullptr);

// For tests, the stand-in for a full disk: new files take this many bytes in all, then every
// write fails with 112 (disk full). Negative: no limit.
void SetWriteFaultForTests(std::int64_t bytesUntilFull);

}  // namespace kvhost
