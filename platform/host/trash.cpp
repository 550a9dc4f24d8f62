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

// Whether the folder at path (never through a link at its end) is this user's own and nobody
// else's to change: a real folder, owned by the user, with no rights for group or others.
bool PrivateFolder(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

// The folder at path as a private folder of the user's, made (mode 700) when missing; false when
// what is there is not one.
bool PrivateFolderMade(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    return PrivateFolder(path);
}

// A per-user trash folder with its files and info folders, each private to the user.
bool UsableTrash(const std::string& trash)
{
    return PrivateFolderMade(trash) && PrivateFolderMade(trash + "/files") && PrivateFolderMade(trash + "/info");
}

// The trash folder for an item and the folder its Path= is relative to ("" = absolute).
bool TrashFor(const std::string& hostPath, dev_t itemDevice, std::string& trash, std::string& topdir)
{
    const std::string home = HomeTrashDir();
    const std::string dataHome = home.substr(0, home.size() - 6);
    const MountEntry* m = MountOf(hostPath);
    if (!(MakeDirs(dataHome, 0700) && DeviceOf(dataHome) == itemDevice) && m != nullptr) {
        topdir = m->mountPoint;
        trash = VolumeTrashDir(topdir);
        if (!trash.empty())
            return true;
    }
    // The home trash: for the home's own volume, and where the volume has no trash the rules allow.
    trash = home;
    topdir.clear();
    return MakeDirs(trash + "/files", 0700) && MakeDirs(trash + "/info", 0700);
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
    const std::string top = topdir == "/" ? "" : topdir;
    const std::string uid = std::to_string(::getuid());
    const std::string shared = top + "/.Trash";
    struct stat st {};
    // A shared .Trash is used only when it is a real folder with the sticky bit, never a link, so
    // that no one else can take the user's folder in it away or put another in its place.
    if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) &&
        UsableTrash(shared + "/" + uid))
        return shared + "/" + uid;
    const std::string own = top + "/.Trash-" + uid;
    return UsableTrash(own) ? own : std::string();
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
    std::string trash, topdir;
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
        const std::string info = trash + "/info/" + name + ".trashinfo";
        const int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return Win32ErrorOf(errno);
        }
        const bool written = ::write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
        ::close(fd);
        const std::string into = trash + "/files/" + name;
        WORD err = written ? RenameNoReplaceAt(dirFd, entry.c_str(), into.c_str()) : WORD(kErrDiskFull);
        if (err == kErrAlreadyExists || err == kErrFileExists) {
            ::unlink(info.c_str());
            continue;
        }
        if (err != 0)
            ::unlink(info.c_str());
        return err;
    }
    return kErrAccessDenied;
}

}  // namespace kvhost
