// kernel32: current directory, drives, free space, volume information, temporary names and the
// version.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/hostdrive.h"
#include "platform/host/hosterror.h"
#include "platform/host/hostfile.h"
#include "platform/host/hostpath.h"
#include "platform/host/hoststate.h"
#include "platform/host/winversion.h"
#include "platform/win16/codepage.h"
#include "platform/win32/tempname.h"
#include "platform/win32/winbase.h"

namespace {

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

// A text into a caller's buffer of size bytes, cut at a whole character.
void CopyCut(const std::string& text, LPSTR buffer, DWORD size)
{
    const std::string cut = kvwin::CutUtf8(text, size - 1);
    std::memcpy(buffer, cut.c_str(), cut.size() + 1);
}

char DriveOfRoot(LPCSTR root)
{
    if (root == nullptr || root[0] == '\0')
        return kvhost::CurrentDriveLetter();
    if (root[1] == ':')
        return static_cast<char>(std::toupper(static_cast<unsigned char>(root[0])));
    if (root[0] == '\\' || root[0] == '/')
        return kvhost::CurrentDriveLetter();
    return 0;
}

}  // namespace

// GetCurrentDirectoryA: Windows copies the current directory of the current drive; with a
// buffer too small it returns the size needed (with the zero) and copies nothing.
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer)
{
    const std::string cur = kvhost::CurrentDirOf(kvhost::CurrentDriveLetter());
    SetLastError(0);
    if (buffer == nullptr || size <= cur.size())
        return static_cast<DWORD>(cur.size() + 1);
    std::memcpy(buffer, cur.c_str(), cur.size() + 1);
    return static_cast<DWORD>(cur.size());
}

// SetCurrentDirectoryA: Windows makes a folder the current directory (and its drive current).
// Here the host process's own working folder is left alone: the drive table keeps one current
// directory per drive.
BOOL SetCurrentDirectoryA(LPCSTR path)
{
    if (path == nullptr || *path == '\0')
        return Fail(kvhost::kErrPathNotFound);
    const WORD error = kvhost::SetCurrentDirectoryPath(path);
    if (error != 0)
        return Fail(error == kvhost::kErrFileNotFound ? kvhost::kErrPathNotFound : error);
    SetLastError(0);
    return TRUE;
}

// GetDriveTypeA: Windows tells the type of a drive from its root: 1 no such root, 2 removable,
// 3 fixed, 4 remote, 5 CD-ROM, 6 RAM disk. Here from the mount that holds the drive's folder.
UINT GetDriveTypeA(LPCSTR root)
{
    const char letter = DriveOfRoot(root);
    return letter == 0 ? kvhost::kDriveNoRootDir : kvhost::DriveTypeOf(letter);
}

// GetDiskFreeSpaceA: Windows gives the cluster geometry and the free and total clusters of a
// volume. Here from statvfs: 512-byte sectors, the file system's block as the cluster (doubled
// while the counts would not fit 32 bits); free = what this user may use.
BOOL GetDiskFreeSpaceA(LPCSTR root, DWORD* sectorsPerCluster, DWORD* bytesPerSector,
                       DWORD* freeClusters, DWORD* totalClusters)
{
    const kvhost::ResolvedPath r = kvhost::ResolveWindowsPath(root != nullptr && *root ? root : "\\");
    if (r.error != 0)
        return Fail(r.error);
    kvhost::SpaceInfo info;
    WORD error = 0;
    if (!kvhost::DiskSpaceOf(r.host, info, error))
        return Fail(error);
    const std::uint64_t cluster = kvhost::ReportedCluster(info);
    if (sectorsPerCluster != nullptr)
        *sectorsPerCluster = static_cast<DWORD>(cluster / 512);
    if (bytesPerSector != nullptr)
        *bytesPerSector = 512;
    if (freeClusters != nullptr)
        *freeClusters = static_cast<DWORD>(info.freeBytes / cluster);
    if (totalClusters != nullptr)
        *totalClusters = static_cast<DWORD>(info.totalBytes / cluster);
    SetLastError(0);
    return TRUE;
}

// GetVolumeInformationA: Windows gives a volume's label, serial number, name limit, flags and
// file-system name. Here the label from /dev/disk/by-label, the serial from the device number.
BOOL GetVolumeInformationA(LPCSTR root, LPSTR label, DWORD labelSize, DWORD* serial,
                           DWORD* maxComponent, DWORD* flags, LPSTR fsName, DWORD fsNameSize)
{
    const char letter = DriveOfRoot(root);
    const std::optional<std::string> host = letter ? kvhost::DriveRootHost(letter) : std::nullopt;
    struct stat st {};
    if (!host || ::stat(host->c_str(), &st) != 0)
        return Fail(kvhost::kErrPathNotFound);
    if (label != nullptr && labelSize > 0)
        CopyCut(kvhost::VolumeLabelOf(letter).value_or(""), label, labelSize);
    if (serial != nullptr)
        *serial = static_cast<DWORD>(st.st_dev * 2654435761u);
    if (maxComponent != nullptr)
        *maxComponent = 255;
    if (flags != nullptr)
        *flags = 0x3;  // case-sensitive search, case-preserved names
    if (fsName != nullptr && fsNameSize > 0) {
        const kvhost::MountEntry* m = kvhost::MountOf(*host);
        CopyCut(m != nullptr ? m->fsType : std::string(), fsName, fsNameSize);
    }
    SetLastError(0);
    return TRUE;
}

// SetVolumeLabelA: Windows writes a volume's label. Writing labels of Linux file systems needs
// the administrator and a tool per file system, so it is refused with 50 (not supported).
BOOL SetVolumeLabelA(LPCSTR, LPCSTR) { return Fail(kvhost::kErrNotSupported); }

// GetTempFileNameA: Windows makes "<path>\<prefix, 3 characters><hex number>.TMP"; with unique 0
// it takes a fresh number and creates the empty file (O_EXCL), so no one else can take the name.
UINT GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR out)
{
    if (path == nullptr || out == nullptr) {
        SetLastError(kvhost::kErrInvalidParameter);
        return 0;
    }
    const std::string pre = prefix != nullptr ? prefix : "";
    return kvwin32::TempFileNameIn(path, pre.substr(0, kvwin::Utf8FittingLength(pre, 3)), unique, out);
}

// GetVersion (kernel32): Windows NT 4.0 reports 4.0 with build 1381 in the high word; Windows 95
// reports 4.0 with build 950 and the high bit set. The value comes from the platform's one
// version setting.
DWORD GetVersion32() { return kvhost::ReportedVersion32(); }
