// INT 21h directory and drive functions: make, remove and change directory, current drive and
// directory, free space.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/dos.h"
#include "platform/dos/dosnames.h"
#include "platform/host/hostdrive.h"
#include "platform/host/hosterror.h"
#include "platform/host/hostfolder.h"
#include "platform/host/hostnames.h"
#include "platform/host/hostpath.h"
#include "platform/win16/codepage.h"

namespace {

char LetterOf(BYTE drive) { return drive == 0 ? kvhost::CurrentDriveLetter() : static_cast<char>('A' + drive - 1); }

}  // namespace

// DOS 39h: makes a directory; an existing name gives 5, a missing parent 3.
WORD DosMkDir(LPCSTR oemName)
{
    const kvhost::ResolvedPath r = kvdos::Resolve(oemName);
    if (r.error != 0)
        return r.error;
    if (r.exists)
        return kvhost::kErrAccessDenied;
    return ::mkdir(r.host.c_str(), 0777) == 0 ? WORD(0) : kvdos::DosError(kvhost::Win32ErrorOf(errno));
}

// DOS 3Ah: removes an empty directory; a directory with entries gives 5, the current directory
// of its drive 16.
WORD DosRmDir(LPCSTR oemName)
{
    const kvhost::ResolvedPath r = kvdos::Resolve(oemName);
    if (r.error != 0)
        return r.error;
    if (!r.exists)
        return kvhost::kErrPathNotFound;
    if (kvhost::FoldCase(kvhost::CurrentDirOf(r.windows[0])) == kvhost::FoldCase(r.windows))
        return kvhost::kErrCurrentDirectory;
    struct stat st {};
    if (::lstat(r.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return kvhost::kErrPathNotFound;
    return ::rmdir(r.host.c_str()) == 0 ? WORD(0) : kvdos::DosError(kvhost::Win32ErrorOf(errno));
}

// DOS 3Bh: changes the current directory of the path's drive; the current drive stays.
WORD DosChDir(LPCSTR oemName)
{
    const std::string path = kvdos::AnsiOf(oemName);
    if (path.empty())
        return kvhost::kErrPathNotFound;
    const WORD error = kvhost::SetCurrentDirectoryPath(path, false);
    return error == kvhost::kErrFileNotFound ? kvhost::kErrPathNotFound : kvdos::DosError(error);
}

// DOS 19h: the current drive, 0 = A.
BYTE DosGetCurrentDrive() { return static_cast<BYTE>(kvhost::CurrentDriveLetter() - 'A'); }

// DOS 0Eh: selects a drive (0 = A) when it exists; returns the number of drive letters (26,
// LASTDRIVE=Z).
BYTE DosSelectDrive(BYTE drive)
{
    if (drive < 26)
        kvhost::SetCurrentDriveLetter(static_cast<char>('A' + drive));
    return 26;
}

// DOS 47h: the current directory of a drive in 8.3 form, without drive and leading "\".
WORD DosGetCurrentDir(BYTE drive, char* buffer64)
{
    const char letter = LetterOf(drive);
    if (letter < 'A' || letter > 'Z' || !kvhost::DriveRootHost(letter))
        return kvhost::kErrInvalidDrive;
    const std::string cur = kvhost::CurrentDirOf(letter);
    std::string out;
    std::string host = *kvhost::DriveRootHost(letter);
    size_t at = 3;
    while (at < cur.size()) {
        size_t end = cur.find('\\', at);
        if (end == std::string::npos)
            end = cur.size();
        const kvhost::ResolvedPath r = kvhost::ResolveWindowsPath(cur.substr(0, end));
        const std::string hostName = r.host.substr(r.host.find_last_of('/') + 1);
        const std::string hostDir = r.host.substr(0, std::max<size_t>(r.host.find_last_of('/'), 1));
        const std::string alias = kvhost::AliasOf(hostDir, hostName);
        if (!out.empty())
            out += '\\';
        out += alias.empty() ? cur.substr(at, end - at) : alias;
        at = end + 1;
    }
    const std::string cut = kvwin::CutUtf8(out, 63);
    std::memcpy(buffer64, cut.c_str(), cut.size() + 1);
    return 0;
}

bool DosGetDiskFree(BYTE drive, WORD& sectorsPerCluster, WORD& availableClusters,
                    WORD& bytesPerSector, WORD& totalClusters)
{
    const char letter = LetterOf(drive);
    const std::optional<std::string> root = kvhost::DriveRootHost(letter);
    kvhost::SpaceInfo info;
    WORD error = 0;
    if (!root || !kvhost::DiskSpaceOf(*root, info, error))
        return false;
    // Clusters grow up to 64 sectors (32 KB), as DOS's largest; the counts stop at 65535.
    std::uint64_t spc = std::max<std::uint64_t>(1, info.clusterBytes / 512);
    while (spc < 64 && info.totalBytes / (spc * 512) > 0xFFFF)
        spc *= 2;
    spc = std::min<std::uint64_t>(spc, 64);
    const std::uint64_t cluster = spc * 512;
    sectorsPerCluster = static_cast<WORD>(spc);
    bytesPerSector = 512;
    totalClusters = static_cast<WORD>(std::min<std::uint64_t>(info.totalBytes / cluster, 0xFFFF));
    availableClusters = static_cast<WORD>(std::min<std::uint64_t>(info.freeBytes / cluster, 0xFFFF));
    return true;
}

WORD DosIoctlIsRemote(BYTE drive, WORD& deviceAttributes)
{
    deviceAttributes = 0;
    if (drive == 0)
        drive = static_cast<BYTE>(DosGetCurrentDrive() + 1);
    if (drive < 1 || drive > 26)
        return kvhost::kErrInvalidDrive;
    const UINT type = kvhost::DriveTypeOf(static_cast<char>('A' + drive - 1));
    if (type == 0 || type == 1)
        return kvhost::kErrInvalidDrive;
    deviceAttributes = type == 4 ? 0x1000 : 0;
    return 0;
}
