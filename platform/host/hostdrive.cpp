/*
 * Turns a drive letter or host path into the facts Windows programs ask of a drive. The letter
 * functions resolve the letter to its host root first, then judge the mount that holds it. Space
 * queries by path and by descriptor meet in SpaceOfStatus, so the test override reaches both; the
 * Reported functions then round the resulting SpaceInfo to cluster counts that fit 32 bits.
 */
#include "platform/host/hostdrive.h"

#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/host/hosterror.h"
#include "platform/host/hoststate.h"

namespace kvhost {

namespace {

// "\x20" escapes of udev's link names.
std::string UnescapeUdev(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Needs all four characters of an escape: "My\x20Disk" gives "My Disk", while a tail cut
        // short is copied as it stands.
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x') {
            out += static_cast<char>(std::stoi(s.substr(i + 2, 2), nullptr, 16));
            // The loop's own ++i steps over the fourth character.
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The link's target names the mount's source device ("../../sdb1" and "/dev/sdb1").
bool SameDeviceName(const std::string& link, const MountEntry* mount)
{
    if (mount == nullptr || mount->source.rfind("/dev/", 0) != 0)
        return false;
    char target[512];
    // readlink writes no terminating zero, so the string below is built from the returned length.
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0)
        return false;
    const std::string t(target, static_cast<size_t>(n));
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0: the whole target is the
    // name.
    const std::string base = t.substr(t.find_last_of('/') + 1);
    return base == mount->source.substr(mount->source.find_last_of('/') + 1);
}

}  // namespace

UINT DriveTypeOf(char letter)
{
    const std::optional<std::string> root = DriveRootHost(letter);
    struct stat st {};
    if (!root || ::stat(root->c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return kDriveNoRootDir;
    // The tests below run in order and the first match decides, so a tmpfs or network mount never
    // gets as far as the removable flag.
    const MountEntry* m = MountOf(*root);
    if (m == nullptr)
        return kDriveFixed;
    if (IsNetworkFs(m->fsType))
        return kDriveRemote;
    if (IsOpticalFs(*m))
        return kDriveCdRom;
    if (m->fsType == "tmpfs" || m->fsType == "ramfs")
        return kDriveRamDisk;
    if (RemovableDevice(State().options, *m))
        return kDriveRemovable;
    return kDriveFixed;
}

namespace {

// Negative means no override. Relaxed order is enough, since no other data is published through
// this value.
std::atomic<std::int64_t> freeSpaceForTests{-1};

void SpaceOfStatus(const struct statvfs& vfs, SpaceInfo& info)
{
    // statvfs counts blocks in f_frsize units; f_bsize serves only where that is zero.
    const std::uint64_t unit = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
    const std::int64_t stand = freeSpaceForTests.load(std::memory_order_relaxed);
    // f_bavail leaves out the blocks reserved for the superuser. The override replaces the free
    // bytes alone; total and cluster stay real.
    info.freeBytes = stand >= 0 ? static_cast<std::uint64_t>(stand) : static_cast<std::uint64_t>(vfs.f_bavail) * unit;
    info.totalBytes = static_cast<std::uint64_t>(vfs.f_blocks) * unit;
    info.clusterBytes = static_cast<std::uint32_t>(unit);
}

}  // namespace

// On failure `info` is left untouched.
bool DiskSpaceOf(const std::string& hostPath, SpaceInfo& info, WORD& error)
{
    struct statvfs vfs {};
    if (::statvfs(hostPath.c_str(), &vfs) != 0) {
        error = Win32ErrorOf(errno);
        return false;
    }
    SpaceOfStatus(vfs, info);
    error = 0;
    return true;
}

bool DiskSpaceOfHeld(int dirFd, SpaceInfo& info, WORD& error)
{
    struct statvfs vfs {};
    if (::fstatvfs(dirFd, &vfs) != 0) {
        error = Win32ErrorOf(errno);
        return false;
    }
    SpaceOfStatus(vfs, info);
    error = 0;
    return true;
}

std::uint64_t ReportedCluster(const SpaceInfo& info)
{
    std::uint64_t cluster = info.clusterBytes < 512 ? 512 : info.clusterBytes;
    // 32 TiB in 4096-byte clusters is 2^33 of them; 8192 gives 2^32, still one too many, so 16384
    // is reported. The 512 minimum also keeps a zero clusterBytes out of the division.
    while (info.totalBytes / cluster > 0xFFFFFFFFull)
        cluster *= 2;
    return cluster;
}

void SetFreeSpaceForTests(std::int64_t freeBytes) { freeSpaceForTests.store(freeBytes, std::memory_order_relaxed); }

std::uint64_t ReportedFreeBytes(const SpaceInfo& info)
{
    const std::uint64_t cluster = ReportedCluster(info);
    // Integer division drops the partial cluster: 10000 free bytes at 4096 become 8192.
    return info.freeBytes / cluster * cluster;
}

std::optional<std::string> VolumeLabelOf(char letter)
{
    const std::optional<std::string> root = DriveRootHost(letter);
    struct stat rootStat {};
    if (!root || ::stat(root->c_str(), &rootStat) != 0)
        return std::nullopt;
    const std::string dir = State().options.labelDir;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr)
        return std::nullopt;
    const MountEntry* mount = MountOf(*root);
    std::optional<std::string> label;
    while (dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        // The link points to the block device; it is the volume when its device number is the
        // one of the file system that holds the drive's root.
        const std::string link = dir + "/" + e->d_name;
        struct stat dev {};
        const bool sameDevice = ::stat(link.c_str(), &dev) == 0 && S_ISBLK(dev.st_mode) &&
                                dev.st_rdev == rootStat.st_dev;
        // The name comparison helps where st_dev is not the block device's number, as on btrfs.
        // The first matching link wins, and break rather than return lets closedir run.
        if (sameDevice || SameDeviceName(link, mount)) {
            label = UnescapeUdev(e->d_name);
            break;
        }
    }
    ::closedir(d);
    return label;
}

}  // namespace kvhost
