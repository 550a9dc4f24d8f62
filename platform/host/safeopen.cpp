#include "platform/host/safeopen.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <vector>

#include "platform/host/hostattr.h"
#include "platform/host/hostcopy.h"
#include "platform/host/hosterror.h"
#include "platform/host/hostnames.h"
#include "platform/host/hostpath.h"
#include "platform/host/hosttime.h"

namespace kvhost {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr int kAttempts = 8;   // fresh names tried before a creation counts as failed

std::int64_t writeBudget = -1;   // SetWriteFaultForTests

// A name below the trusted folder that cannot stand for one new component.
bool IsBadComponent(const std::string& name)
{
    return name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos;
}

// Why an open of `name` in `dir` without following links failed.
WORD WhyNotOpened(int dir, const std::string& name, int openErrno)
{
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? kErrPathNotFound : Win32ErrorOf(errno);
    if (S_ISLNK(st.st_mode))
        return kErrLinkInTheWay;
    if (!S_ISDIR(st.st_mode))
        return kErrPathNotFound;   // a file where a folder should be
    return Win32ErrorOf(openErrno);
}

// The root as it stands; made with its parents when missing (the user chose it).
int OpenRoot(const std::string& root, bool create)
{
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT || !create)
        return fd;
    for (std::size_t at = 1; at <= root.size(); ++at) {
        if (at == root.size() || root[at] == '/') {
            if (::mkdir(root.substr(0, at).c_str(), 0777) != 0 && errno != EEXIST)
                return -1;
        }
    }
    return ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The process's umask, read without changing it.
mode_t CurrentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    const mode_t mask = ::umask(022);   // the one thread of the program: set and put back at once
    ::umask(mask);
    return mask;
}

bool FillRandom(unsigned char* buffer, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::getrandom(buffer + done, count - done, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Splits "a/b/c" (no leading "/") into its names.
std::vector<std::string> SplitHost(std::string_view path)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < path.size()) {
        const std::size_t slash = path.find('/', at);
        const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
        out.emplace_back(path.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// The names of a full Windows path ("X:\a\b") below its drive's root.
std::vector<std::string> SplitWindows(const std::string& fullPath)
{
    std::vector<std::string> out;
    std::size_t at = 3;
    while (at < fullPath.size()) {
        const std::size_t slash = fullPath.find('\\', at);
        const std::size_t end = slash == std::string::npos ? fullPath.size() : slash;
        out.push_back(fullPath.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

std::size_t CountWindowsComponents(const std::string& fullPath)
{
    std::size_t n = 0;
    for (std::size_t i = 3; i < fullPath.size(); ++i) {
        if (i == 3 || fullPath[i - 1] == '\\')
            ++n;
    }
    return n;
}

}  // namespace

// ---- folders ----

FolderHandle::~FolderHandle()
{
    if (fd_ >= 0)
        ::close(fd_);
}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

HostPathBelow ResolveBelow(std::string_view windowsRoot, std::string_view windowsTarget,
                           bool exactBelow)
{
    HostPathBelow r;
    const FullPath root = FullWindowsPath(windowsRoot);
    const FullPath target = FullWindowsPath(windowsTarget);
    if (root.error != 0 || target.error != 0) {
        r.error = root.error != 0 ? root.error : target.error;
        return r;
    }
    // The target lies below the root: same drive, the root's names as its first names.
    const bool driveRoot = root.path.size() == 3;
    if (target.path.size() < root.path.size() || !SameNameNoCase(target.path.substr(0, root.path.size()), root.path) ||
        (!driveRoot && target.path.size() > root.path.size() && target.path[root.path.size()] != '\\')) {
        r.error = kErrInvalidParameter;
        return r;
    }
    const std::size_t rootCount = CountWindowsComponents(root.path);
    const std::size_t count = CountWindowsComponents(target.path);
    const ResolvedPath resolved = ResolveWindowsPath(target.path);
    const auto driveHost = DriveRootHost(target.path[0]);
    if (!driveHost || (resolved.error != 0 && resolved.error != kErrPathNotFound)) {
        r.error = driveHost ? resolved.error : kErrInvalidDrive;
        return r;
    }
    const std::string& base = *driveHost;
    std::string_view rest(resolved.host);
    const std::size_t skip = base == "/" ? 1 : base.size() + 1;
    if (rest.size() < base.size() || rest.substr(0, base.size()) != base) {
        r.error = kErrInvalidParameter;
        return r;
    }
    rest.remove_prefix(std::min(skip, rest.size()));
    std::vector<std::string> names = SplitHost(rest);
    if (names.size() != count) {
        r.error = kErrInvalidParameter;
        return r;
    }
    r.root = base;
    for (std::size_t i = 0; i < rootCount; ++i)
        r.root += (r.root == "/" ? "" : "/") + names[i];
    r.below.assign(names.begin() + static_cast<std::ptrdiff_t>(rootCount), names.end());
    if (exactBelow) {
        const std::vector<std::string> given = SplitWindows(target.path);
        if (given.size() != count) {
            r.error = kErrInvalidParameter;
            return r;
        }
        for (std::size_t i = 0; i < r.below.size(); ++i)
            r.below[i] = HostNameOf(given[rootCount + i]);
    }
    return r;
}

WORD OpenFolderBelow(const std::string& root, std::span<const std::string> below, bool create, FolderHandle& out)
{
    FolderHandle dir(OpenRoot(root, create));
    if (!dir.IsOpen())
        return errno == ENOENT || errno == ENOTDIR ? kErrPathNotFound : Win32ErrorOf(errno);
    for (const std::string& name : below) {
        if (IsBadComponent(name))
            return kErrInvalidName;
        int next = ::openat(dir.Fd(), name.c_str(), kFolderFlags);
        if (next < 0 && errno == ENOENT && create) {
            if (::mkdirat(dir.Fd(), name.c_str(), 0777) != 0 && errno != EEXIST)
                return Win32ErrorOf(errno);
            next = ::openat(dir.Fd(), name.c_str(), kFolderFlags);
        }
        if (next < 0)
            return WhyNotOpened(dir.Fd(), name, errno);
        dir = FolderHandle(next);
    }
    out = std::move(dir);
    return 0;
}

int OpenFileBelow(const std::string& root, std::span<const std::string> below, WORD& error)
{
    if (below.empty()) {
        error = kErrInvalidName;
        return -1;
    }
    FolderHandle folder;
    error = OpenFolderBelow(root, below.first(below.size() - 1), false, folder);
    if (error != 0)
        return -1;
    const std::string& name = below.back();
    if (IsBadComponent(name)) {
        error = kErrInvalidName;
        return -1;
    }
    // Non-blocking, so that a pipe standing at the name cannot hold the caller.
    const int fd = ::openat(folder.Fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno == ELOOP ? kErrLinkInTheWay : errno == ENOENT ? kErrFileNotFound : Win32ErrorOf(errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = kErrAccessDenied;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    error = 0;
    return fd;
}

std::string RandomName(std::string_view prefix, std::string_view suffix)
{
    unsigned char bytes[8];
    if (!FillRandom(bytes, sizeof bytes))
        return {};
    std::string name(prefix);
    char hex[3];
    for (unsigned char b : bytes) {
        std::snprintf(hex, sizeof hex, "%02x", b);
        name += hex;
    }
    name += suffix;
    return name;
}

namespace {

bool OwnedByOthers(const struct stat& st) { return st.st_uid != ::geteuid() && st.st_uid != 0; }

// The access list a folder may carry beside its mode (the system.posix_acl_access attribute): a
// 4-byte version (2), then entries of a 2-byte tag, 2-byte permissions and a 4-byte user or group
// id, all little-endian. With a list, the mode's group bits are the list's mask.
constexpr std::uint32_t kAclVersion = 2;
constexpr std::uint16_t kAclUser = 0x02;    // a named user
constexpr std::uint16_t kAclGroup = 0x08;   // a named group
constexpr std::uint16_t kAclMask = 0x10;    // the most any named entry or the owning group gets
constexpr std::uint16_t kAclWrite = 0x02;
constexpr std::size_t kAclHeaderSize = 4;
constexpr std::size_t kAclEntrySize = 8;

std::uint32_t LittleEndianAt(const unsigned char* p, std::size_t count)
{
    std::uint32_t v = 0;
    for (std::size_t i = count; i-- > 0;)
        v = (v << 8) | p[i];
    return v;
}

// Whether the access list of the folder at path gives write to a named user who is neither this
// user nor root, or to a named group other than this user's own. A list that cannot be read as
// one counts as giving it.
bool AclGivesOthersWrite(const std::string& path)
{
    unsigned char list[4096];
    const ssize_t size = ::getxattr(path.c_str(), "system.posix_acl_access", list, sizeof list);
    if (size < 0)
        return errno != ENODATA && errno != ENOTSUP;
    const auto bytes = static_cast<std::size_t>(size);
    if (bytes < kAclHeaderSize || (bytes - kAclHeaderSize) % kAclEntrySize != 0 ||
        LittleEndianAt(list, 4) != kAclVersion)
        return true;
    bool maskWrites = true;   // no mask: the named entries' own permissions count
    bool named = false;
    for (std::size_t at = kAclHeaderSize; at < bytes; at += kAclEntrySize) {
        const auto tag = static_cast<std::uint16_t>(LittleEndianAt(list + at, 2));
        const auto perm = static_cast<std::uint16_t>(LittleEndianAt(list + at + 2, 2));
        const std::uint32_t id = LittleEndianAt(list + at + 4, 4);
        if (tag == kAclMask)
            maskWrites = (perm & kAclWrite) != 0;
        else if ((perm & kAclWrite) != 0 && tag == kAclUser && id != ::geteuid() && id != 0)
            named = true;
        else if ((perm & kAclWrite) != 0 && tag == kAclGroup && id != ::getegid())
            named = true;
    }
    return named && maskWrites;
}

// Whether users other than this one may add, remove or rename entries of the folder at path (st
// its status): it is writable by all, or by a group other than this user's own, or its access
// list gives write to another user or group.
bool WritableByOthers(const std::string& path, const struct stat& st)
{
    return (st.st_mode & S_IWOTH) != 0 || ((st.st_mode & S_IWGRP) != 0 && st.st_gid != ::getegid()) ||
           AclGivesOthersWrite(path);
}

// The folder path and each folder above it up to "/" (path absolute, without a trailing '/').
std::vector<std::string> FolderAndAbove(std::string path)
{
    std::vector<std::string> out;
    for (;;) {
        out.push_back(path);
        const std::size_t slash = path.find_last_of('/');
        if (slash == std::string::npos || path.size() <= 1)
            return out;
        path.resize(slash == 0 ? 1 : slash);
    }
}

// A folder above the installed one may hold others' entries only under the sticky bit (no one
// may then rename or remove what is not theirs); it must belong to this user or to root.
bool OthersCanReplaceBelow(const std::string& folder)
{
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        return true;
    return OwnedByOthers(st) || ((st.st_mode & S_ISVTX) == 0 && WritableByOthers(folder, st));
}

// The folder (or the nearest that exists), then each above it: found is the first one others may
// change.
bool OthersCanChangeAt(const std::string& hostPath, std::string& found)
{
    found = hostPath;
    std::string path = hostPath;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.empty() || path[0] != '/')
        return true;
    struct stat st {};
    // A folder still to be made is made in the nearest one that exists.
    while (::lstat(path.c_str(), &st) != 0) {
        const std::size_t slash = path.find_last_of('/');
        if (slash == std::string::npos || path.size() <= 1)
            return true;
        path.resize(slash == 0 ? 1 : slash);
    }
    found = path;
    if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0)
        return true;
    if (OwnedByOthers(st) || WritableByOthers(path, st))
        return true;
    // Every folder above it, as named and as its links lead: whoever may rename one of them can
    // put a folder of their own in the place of the one the program is in.
    std::vector<std::string> above = FolderAndAbove(path);
    char real[PATH_MAX];
    if (::realpath(path.c_str(), real) == nullptr)
        return true;
    const std::vector<std::string> realAbove = FolderAndAbove(real);
    above.insert(above.end(), realAbove.begin() + 1, realAbove.end());
    const auto open = std::find_if(above.begin() + 1, above.end(), OthersCanReplaceBelow);
    if (open == above.end())
        return false;
    found = *open;
    return true;
}

}  // namespace

bool OthersCanChangeFolder(const std::string& hostPath, std::string* changeable)
{
    std::string found;
    const bool others = OthersCanChangeAt(hostPath, found);
    if (changeable != nullptr)
        *changeable = others ? found : std::string();
    return others;
}

// ---- new files ----

WORD NewFileInFolder::Create(FolderHandle folder, const std::string& finalName)
{
    Discard();
    if (IsBadComponent(finalName))
        return kErrInvalidName;
    folder_ = std::move(folder);
    final_ = finalName;
    // Written without a name where the file system makes such files: nothing of it stays when the
    // writer is killed. Elsewhere under a hidden name that tells its writer, which the next
    // writer into the folder removes once that writer is gone (as a copy's are).
    fd_ = CreateUnnamedAt(folder_.Fd());
    if (fd_ >= 0) {
        unnamed_ = true;
        SweepLeftCopiesAt(folder_.Fd());
    } else {
        std::string hostPath;
        WORD error = 0;
        fd_ = CreatePrivateAt(folder_.Fd(), "", hostPath, temp_, error);
        if (fd_ < 0)
            return error != 0 ? error : kErrGenFailure;
        pending_ = true;
    }
    struct stat st {};
    if (::fstat(fd_, &st) == 0)
        identity_ = FileIdentity{st.st_dev, st.st_ino};
    return 0;
}

WORD NewFileInFolder::WriteHole(std::uint64_t count)
{
    if (fd_ < 0)
        return kErrInvalidHandle;
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (at < 0)
        return Win32ErrorOf(errno);
    const off_t end = at + static_cast<off_t>(count);
    if (::ftruncate(fd_, end) != 0 || ::lseek(fd_, end, SEEK_SET) < 0)
        return Win32ErrorOf(errno);
    return 0;
}

WORD NewFileInFolder::Flush()
{
    if (fd_ < 0)
        return kErrInvalidHandle;
    return ::fdatasync(fd_) == 0 ? 0 : Win32ErrorOf(errno);
}

WORD NewFileInFolder::Write(const void* data, std::size_t count)
{
    if (fd_ < 0)
        return kErrInvalidHandle;
    const auto* p = static_cast<const char*>(data);
    while (count > 0) {
        std::size_t piece = count;
        if (writeBudget >= 0) {
            if (writeBudget == 0)
                return kErrDiskFull;
            piece = std::min<std::size_t>(piece, static_cast<std::size_t>(writeBudget));
        }
        const ssize_t n = ::write(fd_, p, piece);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Win32ErrorOf(errno);
        }
        if (writeBudget >= 0)
            writeBudget -= n;
        p += n;
        count -= static_cast<std::size_t>(n);
    }
    return 0;
}

WORD NewFileInFolder::CopyFrom(int fromFd, std::uint64_t count, std::uint64_t& done)
{
    done = 0;
    if (fd_ < 0)
        return kErrInvalidHandle;
    if (writeBudget < 0) {
        std::int64_t moved = 0;
        const WORD error = CopyHandleData(fromFd, fd_, static_cast<std::int64_t>(count), moved);
        done = static_cast<std::uint64_t>(moved);
        return error;
    }
    // The tests' full disk counts what passes through Write.
    std::vector<char> buffer(std::size_t(1) << 16);
    while (done < count) {
        const ssize_t n = ::read(fromFd, buffer.data(), std::min<std::uint64_t>(count - done, buffer.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0 ? WORD(0) : Win32ErrorOf(errno);
        if (const WORD error = Write(buffer.data(), static_cast<std::size_t>(n)); error != 0)
            return error;
        done += static_cast<std::uint64_t>(n);
    }
    return 0;
}

WORD NewFileInFolder::SetLastWriteTime(std::uint64_t fileTime)
{
    if (fd_ < 0)
        return kErrInvalidHandle;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = TimespecOf(fileTime);
    return ::futimens(fd_, times) == 0 ? 0 : Win32ErrorOf(errno);
}

// The file gets the mode of any new file (0666 less the umask) and its DOS attributes.
WORD NewFileInFolder::Finish()
{
    if (fd_ < 0)
        return kErrInvalidHandle;
    if (::fchmod(fd_, 0666 & ~CurrentUmask()) != 0)
        return Win32ErrorOf(errno);
    return SetAttributesOfDescriptor(fd_, final_, attributes_ | kAttrArchive);
}

WORD NewFileInFolder::Rename(bool replace)
{
    struct stat st {};
    const bool replacing = ::fstatat(folder_.Fd(), final_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (replacing && !replace) {
        Discard();
        return kErrAlreadyExists;
    }
    if (replacing && S_ISREG(st.st_mode) && ::fsync(fd_) != 0) {
        const WORD error = Win32ErrorOf(errno);
        Discard();
        return error;
    }
    if (unnamed_) {
        WORD error = NameUnnamed(replace && replacing);
        if (error == kErrAlreadyExists && replace && !replacing)
            error = NameUnnamed(true);  // made meanwhile: replaced as one that stood there
        if (error != 0) {
            Discard();
            return error == kErrFileExists ? kErrAlreadyExists : error;
        }
        if (!pending_) {
            ::close(fd_);
            fd_ = -1;
            return 0;  // named at its final name, which was free
        }
    }
    ::close(fd_);
    fd_ = -1;
    const int done = replace ? ::renameat(folder_.Fd(), temp_.c_str(), folder_.Fd(), final_.c_str())
                             : ::renameat2(folder_.Fd(), temp_.c_str(), folder_.Fd(), final_.c_str(), RENAME_NOREPLACE);
    if (done != 0) {
        const WORD error = Win32ErrorOf(errno);
        Discard();
        return error == kErrFileExists ? kErrAlreadyExists : error;
    }
    pending_ = false;
    if (replacing)
        ::fsync(folder_.Fd());
    return 0;
}

// Gives the unnamed file a name: its final one while that is free, else (replacing) a hidden
// name of its own first, which the rename then puts over the final name in one step.
WORD NewFileInFolder::NameUnnamed(bool replacing)
{
    if (!replacing) {
        const WORD error = LinkUnnamedFile(fd_, folder_.Fd(), final_.c_str());
        unnamed_ = error != 0;
        return error;
    }
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::string name = LeftCopyName();
        if (name.empty())
            return kErrGenFailure;
        const WORD error = LinkUnnamedFile(fd_, folder_.Fd(), name.c_str());
        if (error == 0) {
            temp_ = name;
            pending_ = true;
            unnamed_ = false;
            return 0;
        }
        if (error != kErrAlreadyExists)
            return error;
    }
    return kErrFileExists;
}

WORD NewFileInFolder::Commit()
{
    if (const WORD error = Finish(); error != 0) {
        Discard();
        return error;
    }
    return Rename(true);
}

WORD NewFileInFolder::CommitIfAbsent()
{
    if (const WORD error = Finish(); error != 0) {
        Discard();
        return error;
    }
    return Rename(false);
}

void NewFileInFolder::Discard()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    unnamed_ = false;
    if (pending_ && folder_.IsOpen())
        ::unlinkat(folder_.Fd(), temp_.c_str(), 0);
    pending_ = false;
}

void SetWriteFaultForTests(std::int64_t bytesUntilFull) { writeBudget = bytesUntilFull; }

}  // namespace kvhost
