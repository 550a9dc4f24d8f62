// KERNEL functions that stand on DOS: temporary file names and drive types.
#pragma once

#include "platform/win16/wintypes.h"

// GetTempFileName (16-bit): "~" + prefix + four hex digits + ".TMP"; unique 0 creates the file.
UINT GetTempFileName(BYTE drive, LPCSTR prefix, UINT unique, LPSTR out);

// GetDriveType (16-bit): the type of a drive (0 = A): 0 when it does not exist, else as the
// 32-bit GetDriveType (2 removable, 3 fixed, 4 remote, 5 CD-ROM, 6 RAM disk).
UINT GetDriveType(int drive);
