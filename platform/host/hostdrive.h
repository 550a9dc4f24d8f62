// Drives of the host model: their types from the mount table, free space from statvfs and volume
// labels from /dev/disk/by-label.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/wintypes.h"

namespace kvhost {

constexpr UINT kDriveUnknown = 0, kDriveNoRootDir = 1, kDriveRemovable = 2, kDriveFixed = 3,
               kDriveRemote = 4, kDriveCdRom = 5, kDriveRamDisk = 6;

// The type of a drive letter: 1 when the letter is not mapped or its folder is missing; else from
// the mount that holds its root: 2 a block device whose removable flag is set, 4 a network file
// system, 5 iso9660, udf or /dev/sr*, 6 tmpfs or ramfs, 3 everything else.
UINT DriveTypeOf(char letter);

struct SpaceInfo {
    std::uint64_t freeBytes = 0;   // available to this user
    std::uint64_t totalBytes = 0;
    std::uint32_t clusterBytes = 0;
};
// statvfs of a host path; false with the Windows error in `error`.
bool DiskSpaceOf(const std::string& hostPath, SpaceInfo& info, WORD& error);
// The same for a folder held open (fstatvfs): the file system of that very folder.
bool DiskSpaceOfHeld(int dirFd, SpaceInfo& info, WORD& error);
// The cluster a drive reports for its space (GetDiskFreeSpace): the file system's block, 512 bytes
// at least, doubled while the cluster counts would not fit 32 bits.
std::uint64_t ReportedCluster(const SpaceInfo& info);
// The free bytes a drive reports: whole reported clusters.
std::uint64_t ReportedFreeBytes(const SpaceInfo& info);
// For tests, the stand-in for a nearly full disk: every read of the space reports this many free
// bytes. Negative: the real ones.
void SetFreeSpaceForTests(std::int64_t freeBytes);

// The label of the volume that holds a drive's root, from /dev/disk/by-label; nothing when the
// volume has none. Writing labels is not possible here.
std::optional<std::string> VolumeLabelOf(char letter);

}  // namespace kvhost
