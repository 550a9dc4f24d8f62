#include "platform/host/hostdelete.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/faulthook.h"
#include "platform/host/hostattr.h"
#include "platform/host/hosterror.h"

namespace kvhost {

namespace {

// A regular file of the open folder opened without following a link or waiting (O_NONBLOCK on a
// FIFO); -1 with errno, EACCES for what is no regular file.
int OpenHeldFile(int dirFd, const std::string& name)
{
    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    return fd;
}

// The kind a folder listing's entry type tells; None where it does not say (DT_UNKNOWN: a file
// system that leaves the type to a status call).
EntryKind KindOfListedType(unsigned char type)
{
    switch (type) {
    case DT_UNKNOWN: return EntryKind::None;
    case DT_REG: return EntryKind::File;
    case DT_DIR: return EntryKind::Directory;
    case DT_LNK: return EntryKind::Link;
    default: return EntryKind::Special;
    }
}

}  // namespace

WORD OpenFolderNoFollow(int parentFd, const std::string& name, FolderHandle& out)
{
    const int fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        out = FolderHandle(fd);
        return 0;
    }
    const int error = errno;
    struct stat st {};
    if (::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return Win32ErrorOf(errno);
    if (S_ISLNK(st.st_mode))
        return kErrLinkInTheWay;
    if (!S_ISDIR(st.st_mode))
        return kErrDirectoryInvalid;
    return Win32ErrorOf(error);
}

namespace {

// The rest of a hold once out.parent, parentHost and name are set.
WORD HoldInParent(HeldFolder& out)
{
    if (!out.parent.IsOpen())
        return Win32ErrorOf(errno);
    if (const WORD error = OpenFolderNoFollow(out.parent.Fd(), out.name, out.folder); error != 0) {
        // A folder that may not be read may still be renamed or removed: it is held as a place
        // only (O_PATH), which tells its identity and serves as a folder for the *at calls.
        if (error != kErrAccessDenied)
            return error;
        const int fd = ::openat(out.parent.Fd(), out.name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return error;
        out.folder = FolderHandle(fd);
    }
    return ::fstat(out.folder.Fd(), &out.st) == 0 ? WORD(0) : Win32ErrorOf(errno);
}

}  // namespace

WORD HoldFolder(const std::string& hostPath, HeldFolder& out)
{
    std::string path = hostPath;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash + 1 >= path.size())
        return kErrAccessDenied;
    out.parentHost = slash == 0 ? "/" : path.substr(0, slash);
    out.name = path.substr(slash + 1);
    out.parent = FolderHandle(::open(out.parentHost.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return HoldInParent(out);
}

WORD HoldFolderIn(int parentFd, const std::string& parentHost, const std::string& name, HeldFolder& out)
{
    out.parentHost = parentHost;
    out.name = name;
    out.parent = FolderHandle(::fcntl(parentFd, F_DUPFD_CLOEXEC, 0));
    return HoldInParent(out);
}

WORD RemoveFileIfSame(const std::string& hostPath, const FileIdentity& expected)
{
    const size_t slash = hostPath.find_last_of('/');
    if (slash == std::string::npos || slash + 1 >= hostPath.size())
        return kErrAccessDenied;
    const std::string folderPath = slash == 0 ? "/" : hostPath.substr(0, slash);
    const std::string name = hostPath.substr(slash + 1);
    const FolderHandle folder(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.IsOpen())
        return Win32ErrorOf(errno);
    struct stat st {};
    if (::fstatat(folder.Fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return Win32ErrorOf(errno);
    if (S_ISDIR(st.st_mode) || FileIdentity{st.st_dev, st.st_ino} != expected)
        return kErrAccessDenied;
    return RemoveHeldEntry(folder.Fd(), name, false);
}

WORD ReadHeldNames(const FolderHandle& folder, const std::function<bool(const char*, EntryKind)>& take)
{
    // The names are read straight from the folder's own descriptor: its read position matters to
    // nothing else (every other call is relative to it), so no second descriptor is opened. Each
    // batch is handed out before the next is read, so one buffer serves the thread.
    if (::lseek(folder.Fd(), 0, SEEK_SET) != 0)
        return Win32ErrorOf(errno);
    thread_local std::vector<char> batch(64 * 1024);
    for (;;) {
        const ssize_t n = ::getdents64(folder.Fd(), batch.data(), batch.size());
        if (n < 0)
            return Win32ErrorOf(errno);
        if (n == 0)
            return 0;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const struct dirent64*>(batch.data() + at);
            at += e->d_reclen;
            const char* name = e->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            if (!take(name, KindOfListedType(e->d_type)))
                return 0;
        }
    }
}

std::vector<HeldEntry> ListHeldNames(const FolderHandle& folder, WORD& error)
{
    std::vector<HeldEntry> out;
    error = ReadHeldNames(folder, [&](const char* name, EntryKind kind) {
        out.push_back(HeldEntry{name, kind});
        return true;
    });
    return out;
}

bool LookAtHeldEntry(int dirFd, const std::string& hostDir, HeldEntry& entry, XattrProbe& probe)
{
    if (::fstatat(dirFd, entry.hostName.c_str(), &entry.lst, AT_SYMLINK_NOFOLLOW) != 0)
        return false;  // gone since it was listed
    entry.kind = EntryKindOfMode(entry.lst.st_mode);
    entry.attributes = ListedAttributes(dirFd, hostDir, entry.hostName, entry.lst, probe);
    return true;
}

bool KindOfHeldEntry(int dirFd, HeldEntry& entry)
{
    if (entry.listedKind != EntryKind::None) {
        entry.kind = entry.listedKind;
        return true;
    }
    if (::fstatat(dirFd, entry.hostName.c_str(), &entry.lst, AT_SYMLINK_NOFOLLOW) != 0)
        return false;  // gone since it was listed
    entry.kind = EntryKindOfMode(entry.lst.st_mode);
    return true;
}

WORD RemoveHeldEntry(int dirFd, const std::string& name, bool folder)
{
    if (!folder) {
        // unlinkat without AT_REMOVEDIR never removes a folder (EISDIR): no look first.
        if (const int fault = FaultBeforeUnlinkOf(name); fault != 0)
            return Win32ErrorOf(fault);
        if (::unlinkat(dirFd, name.c_str(), 0) == 0)
            return 0;
        return errno == EISDIR ? kErrAccessDenied : Win32ErrorOf(errno);
    }
    // No look first: rmdir never follows a link and fails with ENOTDIR on one (or on a file that
    // took the folder's place), which is then removed as what it is now.
    const WORD error = RemoveHeldEmptyFolder(dirFd, name);
    if (error != kErrDirectoryInvalid)
        return error;
    return ::unlinkat(dirFd, name.c_str(), 0) == 0 ? WORD(0) : Win32ErrorOf(errno);
}

WORD RemoveHeldEmptyFolder(int dirFd, const std::string& name)
{
    if (const int fault = FaultBeforeUnlinkOf(name); fault != 0)
        return Win32ErrorOf(fault);
    if (::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) == 0)
        return 0;
    if (errno == ENOTEMPTY || errno == EEXIST)
        return kErrDirNotEmpty;
    return errno == ENOTDIR ? kErrDirectoryInvalid : Win32ErrorOf(errno);
}

WORD ProbeHeldFile(int dirFd, const std::string& name)
{
    const int fd = OpenHeldFile(dirFd, name);
    if (fd < 0)
        return Win32ErrorOf(errno);
    ::close(fd);
    return 0;
}

bool HeldAttributes(int dirFd, const std::string& hostDir, const std::string& name, DWORD& attributes)
{
    struct stat lst {}, target {};
    if (::fstatat(dirFd, name.c_str(), &lst, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    XattrProbe probe;
    attributes = AttributesAt(dirFd, name.c_str(), hostDir, lst, target, probe);
    return true;
}

DWORD ListedAttributes(int dirFd, const std::string& hostDir, const std::string& name, const struct stat& lst,
                       XattrProbe& probe)
{
    struct stat target {};
    return AttributesAt(dirFd, name.c_str(), hostDir, lst, target, probe);
}

WORD SetHeldAttributes(int dirFd, const std::string& name, DWORD attributes)
{
    const int fd = OpenHeldFile(dirFd, name);
    if (fd < 0)
        return errno == EACCES ? WORD(0) : Win32ErrorOf(errno);
    const WORD error = SetAttributesOfDescriptor(fd, name, attributes);
    ::close(fd);
    return error;
}

}  // namespace kvhost
