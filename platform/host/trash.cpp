#include "platform/host/trash.h"

#include <cerrno>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/hosterror.h"
#include "platform/host/hostrename.h"
#include "platform/host/hoststate.h"
#include "platform/host/safeopen.h"

namespace kvhost {

namespace {

std::string EnvOr(const char* name, const std::string& fallback)
{
    const char* v = std::getenv(name);
    return (v != nullptr && *v != '\0') ? std::string(v) : fallback;
}

bool MakeDirs(const std::string& path, mode_t mode)
{
    for (size_t i = 1; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/')
            if (::mkdir(path.substr(0, i).c_str(), mode) != 0 && errno != EEXIST)
                return false;
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Percent-encoding of a path for the Path= line; "/" and unreserved characters stay.
std::string EncodePath(const std::string& path)
{
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

dev_t DeviceOf(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_dev : static_cast<dev_t>(-1);
}

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// A trash folder held open with its files and info folders: the record and the item go into the
// folders that were checked, by their handles, never along the path again. Whoever may write the
// folder above the trash can exchange it for another meanwhile; what they put there is not used.
struct HeldTrash {
    std::string path;
    FolderHandle folder, files, info;
};

// Whether an open folder is this user's own and nobody else's to change: a real folder, owned
// by the user, with no rights for group or others.
bool PrivateFolder(const FolderHandle& folder)
{
    struct stat st {};
    return folder.IsOpen() && ::fstat(folder.Fd(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

// The entry name of the open folder dirFd as a folder (made with mode 700 when missing), opened
// without following a link; with mustBePrivate only a private folder of the user's counts.
bool OpenTrashFolder(int dirFd, const char* name, bool mustBePrivate, FolderHandle& out)
{
    if (::mkdirat(dirFd, name, 0700) != 0 && errno != EEXIST)
        return false;
    out = FolderHandle(::openat(dirFd, name, kFolderFlags));
    return out.IsOpen() && (!mustBePrivate || PrivateFolder(out));
}

// A per-user trash folder, the entry name of the open folder parentFd, with its files and info
// folders, each private to the user.
bool HoldTrashIn(int parentFd, const std::string& name, const std::string& path, HeldTrash& out)
{
    out.path = path;
    return OpenTrashFolder(parentFd, name.c_str(), true, out.folder) &&
           OpenTrashFolder(out.folder.Fd(), "files", true, out.files) &&
           OpenTrashFolder(out.folder.Fd(), "info", true, out.info);
}

// The user's trash folder on the volume mounted at topdir (see VolumeTrashDir), held.
bool HoldVolumeTrash(const std::string& topdir, HeldTrash& out)
{
    const std::string top = topdir == "/" ? "" : topdir;
    const std::string uid = std::to_string(::getuid());
    const FolderHandle topFolder(::open(topdir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!topFolder.IsOpen())
        return false;
    // A shared .Trash is used only when it is a real folder with the sticky bit, never a link, so
    // that no one else can take the user's folder in it away or put another in its place.
    const FolderHandle shared(::openat(topFolder.Fd(), ".Trash", kFolderFlags));
    struct stat st {};
    if (shared.IsOpen() && ::fstat(shared.Fd(), &st) == 0 && (st.st_mode & S_ISVTX) != 0 &&
        HoldTrashIn(shared.Fd(), uid, top + "/.Trash/" + uid, out))
        return true;
    return HoldTrashIn(topFolder.Fd(), ".Trash-" + uid, top + "/.Trash-" + uid, out);
}

// The home trash, held: the folder as it stands (it is the user's own, below the user's data
// folder), its files and info folders never through a link.
bool HoldHomeTrash(HeldTrash& out)
{
    out.path = HomeTrashDir();
    if (!MakeDirs(out.path, 0700))
        return false;
    out.folder = FolderHandle(::open(out.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return out.folder.IsOpen() && OpenTrashFolder(out.folder.Fd(), "files", false, out.files) &&
           OpenTrashFolder(out.folder.Fd(), "info", false, out.info);
}

// The trash folder for an item, held, and the folder its Path= is relative to ("" = absolute).
bool TrashFor(const std::string& hostPath, dev_t itemDevice, HeldTrash& trash, std::string& topdir)
{
    const std::string home = HomeTrashDir();
    const std::string dataHome = home.substr(0, home.size() - 6);
    const MountEntry* m = MountOf(hostPath);
    if (!(MakeDirs(dataHome, 0700) && DeviceOf(dataHome) == itemDevice) && m != nullptr) {
        topdir = m->mountPoint;
        if (HoldVolumeTrash(topdir, trash))
            return true;
    }
    // The home trash: for the home's own volume, and where the volume has no trash the rules allow.
    topdir.clear();
    return HoldHomeTrash(trash);
}

std::string DeletionDate()
{
    const time_t now = ::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &local);
    return buf;
}

}  // namespace

std::string VolumeTrashDir(const std::string& topdir)
{
    HeldTrash trash;
    return HoldVolumeTrash(topdir, trash) ? trash.path : std::string();
}

std::string HomeTrashDir()
{
    return EnvOr("XDG_DATA_HOME", EnvOr("HOME", "/tmp") + "/.local/share") + "/Trash";
}

WORD MoveToTrash(const std::string& hostPath)
{
    return MoveToTrashAt(AT_FDCWD, hostPath, hostPath);
}

WORD MoveToTrashAt(int dirFd, const std::string& entry, const std::string& hostPath)
{
    struct stat st {};
    if (::fstatat(dirFd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return Win32ErrorOf(errno);
    HeldTrash trash;
    std::string topdir;
    if (!TrashFor(hostPath, st.st_dev, trash, topdir))
        return kErrAccessDenied;
    std::string original = hostPath;
    if (!topdir.empty() && topdir != "/")
        original = hostPath.substr(topdir.size() + 1);
    else if (topdir == "/")
        original = hostPath.substr(1);
    const std::string base = hostPath.substr(hostPath.find_last_of('/') + 1);
    const std::string record = "[Trash Info]\nPath=" + EncodePath(original) + "\nDeletionDate=" + DeletionDate() + "\n";

    // The info record is claimed first with O_EXCL: its name reserves the name in files/.
    for (int n = 1; n < 10000; ++n) {
        const std::string name = n == 1 ? base : base + "." + std::to_string(n);
        const std::string info = name + ".trashinfo";
        const int fd = ::openat(trash.info.Fd(), info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return Win32ErrorOf(errno);
        }
        const bool written = ::write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
        ::close(fd);
        WORD err = written ? RenameNoReplaceBetween(dirFd, entry.c_str(), trash.files.Fd(), name.c_str())
                           : WORD(kErrDiskFull);
        if (err == kErrAlreadyExists || err == kErrFileExists) {
            ::unlinkat(trash.info.Fd(), info.c_str(), 0);
            continue;
        }
        if (err != 0)
            ::unlinkat(trash.info.Fd(), info.c_str(), 0);
        return err;
    }
    return kErrAccessDenied;
}

}  // namespace kvhost
