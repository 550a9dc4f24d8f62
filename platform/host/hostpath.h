// The one place where a Windows path of the program becomes a path of the host, and back.
//
// A drive table maps letters to host folders (platform.ini [Drives]; by default C: is the home
// folder and Z: is "/"; mounted removable, optical and network volumes get further letters that
// stay in the table). Names are looked up exactly first, then without case, then by their 8.3
// alias. Each drive keeps its own current directory, as DOS does.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/wintypes.h"

namespace kvhost {

// Where the host state comes from; tests point these at their own files.
struct HostOptions {
    std::string mountInfoPath = "/proc/self/mountinfo";
    std::string labelDir = "/dev/disk/by-label";
    std::string sysDevBlockDir = "/sys/dev/block";
    bool useXattrs = true;  // false: behave as on a file system without extended attributes
};

// Drops every cached state (drive table, current directories, reported version) and builds it
// again from the environment ($HOME, $XDG_CONFIG_HOME), platform.ini and the options.
void ReloadHostState(const HostOptions& options = {});
const HostOptions& CurrentHostOptions();

// The Windows directory on the host: $XDG_CONFIG_HOME/korvane (or ~/.config/korvane), created
// with mode 0700 when missing. Read from the environment at each call, so tests can move it.
std::string WindowsDirectoryHost();
// The program's cache on the host, for what it keeps for itself and can make again (the
// directory tree files): $XDG_CACHE_HOME/korvane (or ~/.cache/korvane), made with mode 0700.
// Empty when what stands there is a link, no folder, or a folder of another user's or one others
// may write to: nothing of the program's is then kept there.
std::string CacheFolderHost();

// The host folder of a drive's root; nothing when the letter is not in the table.
std::optional<std::string> DriveRootHost(char letter);

// An absolute, normalised Windows path ("X:\dir\name", root "X:\") of a path that may be
// relative to a drive's current directory; "." and ".." are resolved and never climb above the
// root; "/" counts as "\". Error: 15 a drive that is not mapped, 53 a network (UNC) path,
// 3 an empty path.
struct FullPath {
    std::string path;
    WORD error = 0;
};
FullPath FullWindowsPath(std::string_view path);

// A Windows path resolved to its host path. Each component is found exactly, then without case,
// then by its 8.3 alias; a last component that does not exist is mapped by name. error 3 when a
// folder on the way is missing, else as FullWindowsPath; exists tells whether the whole path
// names something.
struct ResolvedPath {
    std::string host;
    std::string windows;  // the full Windows path with the names found on the host
    WORD error = 0;
    bool exists = false;
    // The entry's own status (a link not followed), read while the path was resolved, so that
    // the call that resolved it need not read it again; valid when `looked` is set.
    struct stat lst {};
    bool looked = false;
};
ResolvedPath ResolveWindowsPath(std::string_view path);

// The host path of a Windows path (nothing when its drive is not mapped).
std::optional<std::string> HostPathOf(const std::string& windowsPath);

// The Windows path of a host path, through the drive whose root holds it (the deepest one).
std::optional<std::string> WindowsPathOf(const std::string& hostPath);

// A path a Linux user typed where the program asks for a folder: text starting with "/" is a host
// path, and "~" or text starting with "~/" one below the home folder; each becomes the Windows
// path of the drive that holds it (the deepest). Any other text is a Windows path and stays as it
// is. Nothing when a host path lies on no drive.
std::optional<std::string> WindowsPathOfTyped(const std::string& typed);
// A Windows path as a Linux user reads it: its host path, or the text itself when no drive maps it.
std::string ShownHostPath(const std::string& windowsPath);

// Current drive and the current directory of each drive (a full Windows path).
char CurrentDriveLetter();
bool SetCurrentDriveLetter(char letter);
std::string CurrentDirOf(char letter);
// Makes an existing directory the current directory of its drive and, unless selectDrive is
// false (DOS's change-directory leaves the current drive alone), its drive the current drive.
// Returns 0 or the error (3 not a directory, 15 no such drive).
WORD SetCurrentDirectoryPath(std::string_view windowsPath, bool selectDrive = true);

}  // namespace kvhost
