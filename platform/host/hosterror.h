// The one table that turns a host error (errno) into the error number the program expects.
#pragma once

#include "platform/wintypes.h"

namespace kvhost {

// Windows error numbers the platform reports.
constexpr WORD kErrInvalidFunction = 1;
constexpr WORD kErrFileNotFound = 2;
constexpr WORD kErrPathNotFound = 3;
constexpr WORD kErrTooManyOpenFiles = 4;
constexpr WORD kErrAccessDenied = 5;
constexpr WORD kErrInvalidHandle = 6;
constexpr WORD kErrNotEnoughMemory = 8;
constexpr WORD kErrInvalidAccess = 12;
constexpr WORD kErrInvalidDrive = 15;
constexpr WORD kErrCurrentDirectory = 16;
constexpr WORD kErrNotSameDevice = 17;
constexpr WORD kErrNoMoreFiles = 18;
constexpr WORD kErrWriteProtect = 19;
constexpr WORD kErrNotReady = 21;
constexpr WORD kErrGenFailure = 31;
constexpr WORD kErrSharingViolation = 32;
constexpr WORD kErrLockViolation = 33;
constexpr WORD kErrHandleEof = 38;
constexpr WORD kErrNotSupported = 50;
constexpr WORD kErrBadNetPath = 53;
constexpr WORD kErrFileExists = 80;
constexpr WORD kErrInvalidParameter = 87;
constexpr WORD kErrDiskFull = 112;
constexpr WORD kErrInvalidName = 123;
constexpr WORD kErrNegativeSeek = 131;
constexpr WORD kErrDirNotEmpty = 145;
constexpr WORD kErrAlreadyExists = 183;
constexpr WORD kErrFilenameTooLong = 206;
constexpr WORD kErrFileTooLarge = 223;
constexpr WORD kErrDirectoryInvalid = 267;
constexpr WORD kErrCantResolveFilename = 1921;

// The 32-bit error number of a host errno. EEXIST becomes 80 (file exists); the directory and
// rename functions report 183 (already exists) themselves, as Windows does.
WORD Win32ErrorOf(int hostErrno);

// The error DOS itself would give for a 32-bit error: DOS knows only its own small set, so a
// full disk, a non-empty folder or an existing target are "access denied" there, a name that is
// too long is "path not found".
WORD DosErrorOf(WORD win32Error);

}  // namespace kvhost
