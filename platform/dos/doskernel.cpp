// KERNEL's GetTempFileName and GetDriveType.
#include <cstdio>
#include <string>

#include "platform/dos/doskernel.h"
#include "platform/host/hostdrive.h"
#include "platform/host/hostpath.h"
#include "platform/host/hosttemp.h"
#include "platform/win16/codepage.h"
#include "platform/win32/tempname.h"

// GetTempFileName: Windows 3.1 names "~" + prefix (3 characters) + a hexadecimal number + ".TMP"
// in the TEMP folder (or in the root of a drive the caller forces); with unique 0 it creates the
// empty file with a fresh number. Here always in the user's private temporary folder, so a
// temporary name never lies in a folder others can write; the drive byte is not used.
UINT GetTempFileName(BYTE, LPCSTR prefix, UINT unique, LPSTR out)
{
    const std::string host = kvhost::TempDirectoryHost();
    const std::optional<std::string> win = host.empty() ? std::nullopt : kvhost::WindowsPathOf(host);
    if (!win || out == nullptr)
        return 0;
    const std::string given = prefix != nullptr ? prefix : "";
    const std::string pre = "~" + given.substr(0, kvwin::Utf8FittingLength(given, 3));
    return kvwin32::TempFileNameIn(*win, pre, unique, out);
}

// GetDriveType: Windows 3.1 answers 0 for a drive that does not exist and 2, 3 or 4 otherwise
// (CD-ROM drives as remote). Here the types of the drive table, CD-ROM and RAM disks by their own
// numbers as the program's later Windows versions report them.
UINT GetDriveType(int drive)
{
    if (drive < 0 || drive >= 26)
        return 0;
    const UINT type = kvhost::DriveTypeOf(static_cast<char>('A' + drive));
    return type == kvhost::kDriveNoRootDir ? 0 : type;
}
