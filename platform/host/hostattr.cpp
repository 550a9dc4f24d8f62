#include "platform/host/hostattr.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>

#include "platform/host/hosterror.h"
#include "platform/host/hostpath.h"

namespace kvhost {

bool HiddenByName(std::string_view name) { return name.size() > 1 && name[0] == '.' && name != ".."; }

namespace {

constexpr const char* kDosAttribName = "user.DOSATTRIB";
constexpr DWORD kStoredBits = kAttrHidden | kAttrSystem | kAttrArchive;

// Where the stored bits live: a path (the link itself is never read through) or an open file.
struct StoredPlace {
    const std::string* path = nullptr;
    int fd = -1;

    ssize_t Get(char* buf, size_t size) const
    {
        return path ? ::lgetxattr(path->c_str(), kDosAttribName, buf, size)
                    : ::fgetxattr(fd, kDosAttribName, buf, size);
    }
    int Set(const char* buf, size_t size) const
    {
        return path ? ::lsetxattr(path->c_str(), kDosAttribName, buf, size, 0)
                    : ::fsetxattr(fd, kDosAttribName, buf, size, 0);
    }
};

// The stored bits of a value read from the extended attribute, or -1.
long ParseStored(char* buf, ssize_t n)
{
    if (n <= 0)
        return -1;
    buf[n] = '\0';
    // Stored as text "0x" + hex digits, the form other tools on Linux read as well.
    char* end = nullptr;
    const long v = std::strtol(buf, &end, 16);
    if (end == buf)
        return -1;
    return v & static_cast<long>(kStoredBits);
}

// The stored bits, or -1 when nothing is stored (or the file system has no extended attributes).
long ReadStored(const StoredPlace& place)
{
    if (!CurrentHostOptions().useXattrs)
        return -1;
    char buf[64];
    return ParseStored(buf, place.Get(buf, sizeof buf - 1));
}

long ReadStored(const std::string& hostPath) { return ReadStored(StoredPlace{&hostPath}); }

// getxattrat (Linux 6.13): an extended attribute of a name relative to an open folder. The C
// library may not know the call yet, so it is made by its number, the same on every architecture.
#ifndef SYS_getxattrat
#define SYS_getxattrat 464
#endif
struct XattrArgs {
    std::uint64_t value;
    std::uint32_t size;
    std::uint32_t flags;
};
std::atomic<bool> gNoGetxattrat {false};

ssize_t GetXattrAt(int dirFd, const char* name, const std::string& hostDir, char* buf, size_t size)
{
    if (!gNoGetxattrat.load(std::memory_order_relaxed)) {
        XattrArgs args {reinterpret_cast<std::uintptr_t>(buf), static_cast<std::uint32_t>(size), 0};
        const long n = ::syscall(SYS_getxattrat, dirFd, name, AT_SYMLINK_NOFOLLOW, kDosAttribName, &args, sizeof args);
        if (n >= 0 || errno != ENOSYS)
            return n;
        gNoGetxattrat.store(true, std::memory_order_relaxed);
    }
    const std::string path = hostDir == "/" ? "/" + std::string(name) : hostDir + "/" + name;
    return ::lgetxattr(path.c_str(), kDosAttribName, buf, size);
}

// The stored bits that read(buf, size) gives, or -1; a file system found without extended
// attributes is not asked again for the entries on the same device.
template <typename Read>
long ReadStoredProbed(dev_t device, XattrProbe& probe, Read read)
{
    if (!CurrentHostOptions().useXattrs || (probe.none && probe.noneDevice == device))
        return -1;
    char buf[64];
    const ssize_t n = read(buf, sizeof buf - 1);
    if (n < 0 && (errno == ENOTSUP || errno == EOPNOTSUPP)) {
        probe.none = true;
        probe.noneDevice = device;
    }
    return ParseStored(buf, n);
}

// The stored bits of a folder's entry, or -1.
long ReadStoredAt(int dirFd, const char* name, const std::string& hostDir, dev_t device, XattrProbe& probe)
{
    return ReadStoredProbed(device, probe,
                            [&](char* buf, size_t size) { return GetXattrAt(dirFd, name, hostDir, buf, size); });
}

WORD WriteStored(const StoredPlace& place, DWORD bits)
{
    if (!CurrentHostOptions().useXattrs)
        return 0;
    char buf[16];
    const int n = std::snprintf(buf, sizeof buf, "0x%x", static_cast<unsigned>(bits & kStoredBits));
    if (place.Set(buf, static_cast<size_t>(n)) == 0)
        return 0;
    // No place for the bits on this file system: they are dropped, not refused.
    if (errno == ENOTSUP || errno == EPERM)
        return 0;
    return Win32ErrorOf(errno);
}

WORD WriteStored(const std::string& hostPath, DWORD bits) { return WriteStored(StoredPlace{&hostPath}, bits); }

// The attributes of an entry from its lstat, its target's stat (lst again when it has none) and
// the stored bits (-1 for none).
DWORD AttributesFrom(const struct stat& lst, const struct stat& st, std::string_view name, long stored)
{
    DWORD a = S_ISLNK(lst.st_mode) ? kAttrReparse : 0;
    const bool dir = S_ISDIR(st.st_mode);
    if (dir)
        a |= kAttrDirectory;
    if (!S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0)
        a |= kAttrReadOnly;
    if (HiddenByName(name))
        a |= kAttrHidden;
    if (stored >= 0)
        a |= static_cast<DWORD>(stored);
    else if (!dir)
        a |= kAttrArchive;
    return a == 0 ? kAttrNormal : a;
}

}  // namespace

DWORD AttributesOf(const std::string& hostPath, const struct stat& lst, std::string_view name)
{
    struct stat st = lst;
    if (S_ISLNK(lst.st_mode) && ::stat(hostPath.c_str(), &st) != 0)
        st = lst;
    // A link has no stored bits of its own here.
    const long stored = S_ISLNK(lst.st_mode) ? -1 : ReadStored(hostPath);
    return AttributesFrom(lst, st, name, stored);
}

DWORD AttributesAt(int dirFd, const char* name, const std::string& hostDir, const struct stat& lst,
                   struct stat& target, XattrProbe& probe)
{
    target = lst;
    if (S_ISLNK(lst.st_mode) && ::fstatat(dirFd, name, &target, 0) != 0)
        target = lst;
    const long stored = S_ISLNK(lst.st_mode) ? -1 : ReadStoredAt(dirFd, name, hostDir, lst.st_dev, probe);
    return AttributesFrom(lst, target, name, stored);
}

DWORD AttributesAtWithoutStored(int dirFd, const char* name, const struct stat& lst, struct stat& target)
{
    target = lst;
    if (S_ISLNK(lst.st_mode) && ::fstatat(dirFd, name, &target, 0) != 0)
        target = lst;
    return AttributesFrom(lst, target, name, -1);
}

bool AttributesOfPath(const std::string& hostPath, DWORD& attributes)
{
    struct stat st {};
    if (::lstat(hostPath.c_str(), &st) != 0)
        return false;
    const size_t slash = hostPath.find_last_of('/');
    attributes = AttributesOf(hostPath, st, slash == std::string::npos ? hostPath : hostPath.substr(slash + 1));
    return true;
}

DWORD HiddenAndSystemOfOpenFolder(int fd, std::string_view name, const struct stat& st, XattrProbe& probe)
{
    const long stored = ReadStoredProbed(st.st_dev, probe, [&](char* buf, size_t size) {
        return StoredPlace{nullptr, fd}.Get(buf, size);
    });
    return AttributesFrom(st, st, name, stored) & (kAttrHidden | kAttrSystem);
}

namespace {

// The stored part of SetAttributesOf: st is the file's own status, name its last component.
WORD SetStoredAttributes(const StoredPlace& place, const struct stat& st, std::string_view name, DWORD attributes)
{
    DWORD bits = attributes & kStoredBits;
    // What a file without a stored value shows anyway needs no stored value.
    const DWORD implied = (S_ISDIR(st.st_mode) ? 0 : kAttrArchive) | (HiddenByName(name) ? kAttrHidden : 0);
    if (ReadStored(place) < 0 && bits == implied)
        return 0;
    if (HiddenByName(name))
        bits |= kAttrHidden;  // a dot name stays hidden whatever is stored
    return WriteStored(place, bits);
}

// The read-only bit as the mode shows it: setting it clears every write bit, clearing it gives
// the owner write permission.
mode_t ModeWithReadOnly(mode_t mode, bool readOnly)
{
    return (readOnly ? (mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR)) & 07777;
}

}  // namespace

WORD SetAttributesOf(const std::string& hostPath, DWORD attributes)
{
    struct stat st {};
    if (::lstat(hostPath.c_str(), &st) != 0)
        return Win32ErrorOf(errno);
    if (S_ISLNK(st.st_mode))
        return 0;  // a link has no attributes of its own here
    const bool wantReadOnly = (attributes & kAttrReadOnly) != 0;
    const bool isReadOnly = (st.st_mode & S_IWUSR) == 0;
    if (wantReadOnly != isReadOnly && ::chmod(hostPath.c_str(), ModeWithReadOnly(st.st_mode, wantReadOnly)) != 0)
        return Win32ErrorOf(errno);
    const size_t slash = hostPath.find_last_of('/');
    const std::string_view name = std::string_view(hostPath).substr(slash == std::string::npos ? 0 : slash + 1);
    return SetStoredAttributes(StoredPlace{&hostPath}, st, name, attributes);
}

WORD SetAttributesOfDescriptor(int fd, std::string_view name, DWORD attributes)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return Win32ErrorOf(errno);
    const bool wantReadOnly = (attributes & kAttrReadOnly) != 0;
    const bool isReadOnly = (st.st_mode & S_IWUSR) == 0;
    if (wantReadOnly != isReadOnly && ::fchmod(fd, ModeWithReadOnly(st.st_mode, wantReadOnly)) != 0)
        return Win32ErrorOf(errno);
    return SetStoredAttributes(StoredPlace{nullptr, fd}, st, name, attributes);
}

EntryAttributes::~EntryAttributes()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool EntryAttributes::Open(int dirFd, const char* name, dev_t device, ino_t inode)
{
    struct stat before {};
    if (fd_ >= 0 || ::fstatat(dirFd, name, &before, AT_SYMLINK_NOFOLLOW) != 0 ||
        !(S_ISREG(before.st_mode) || S_ISDIR(before.st_mode)) || before.st_dev != device || before.st_ino != inode)
        return false;
    const int fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0)
        return false;
    if (::fstat(fd, &st) != 0 || st.st_dev != device || st.st_ino != inode) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    name_ = name;
    return true;
}

bool AttributesOfDescriptor(int fd, std::string_view name, DWORD& attributes)
{
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return false;
    attributes = AttributesFrom(st, st, name, ReadStored(StoredPlace{nullptr, fd}));
    return true;
}

bool EntryAttributes::Read(DWORD& attributes) const { return AttributesOfDescriptor(fd_, name_, attributes); }

WORD EntryAttributes::Set(std::string_view name, DWORD attributes) const
{
    return fd_ < 0 ? kErrInvalidHandle : SetAttributesOfDescriptor(fd_, name, attributes);
}

void StoreNewFileAttributes(const std::string& hostPath, DWORD attributes)
{
    if (attributes & kAttrReadOnly) {
        struct stat st {};
        if (::stat(hostPath.c_str(), &st) == 0)
            ::chmod(hostPath.c_str(), st.st_mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH) & 07777);
    }
    if ((attributes & (kAttrHidden | kAttrSystem)) != 0)
        WriteStored(hostPath, attributes | kAttrArchive);
}

}  // namespace kvhost
