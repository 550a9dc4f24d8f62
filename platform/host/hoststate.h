// The host model's state: the drive table, the mounts it was built from, the current drive and
// the current directory of each drive. One instance per process, built on first use and rebuilt
// by ReloadHostState (tests give each case its own Windows directory and drive table).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/hostpath.h"
#include "platform/host/winversion.h"

namespace kvhost {

// One line of the mount table.
struct MountEntry {
    std::string mountPoint;  // host folder
    std::string fsType;
    std::string source;      // device or server
    unsigned major = 0, minor = 0;
    // The device's removable flag once read (-1 not yet): it belongs to this reading of the
    // mount table, as the rest of the line does, and goes with it at the next reload.
    mutable signed char removable = -1;
};

struct DriveEntry {
    std::string root;  // host folder of the drive's root, without a trailing "/" (except "/")
};

struct HostState {
    HostOptions options;
    std::vector<MountEntry> mounts;
    std::array<std::optional<DriveEntry>, 26> drives;
    char currentDrive = 'C';
    std::array<std::string, 26> currentDir;  // Windows path of each drive's current directory
};

// The state, built on first use.
HostState& State();

// The mount that holds a host path (the longest mount point that is a prefix of it).
const MountEntry* MountOf(const std::string& hostPath);

// What a mount is: a network file system, an optical disc, a block device whose removable flag
// is set (that of the whole disk for a partition). Drive letters and drive types both ask.
bool IsNetworkFs(const std::string& fsType);
bool IsOpticalFs(const MountEntry& m);
bool RemovableDevice(const HostOptions& o, const MountEntry& m);

}  // namespace kvhost
