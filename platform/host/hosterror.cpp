/*
 * Two lookups that can be chained: errno to the 32-bit error, then that error to the one DOS would
 * give. ENOSPC becomes 112 and then 5; ENAMETOOLONG becomes 206 and then 3. Both are linear scans
 * over small constant tables and keep no state.
 */
#include "platform/host/hosterror.h"

#include <cerrno>

namespace kvhost {

namespace {

// The first row with a matching errno wins, so a second row for the same value would never be
// reached.
struct ErrnoRow {
    int hostErrno;
    WORD error;
};

// errno -> Windows error. What is not listed is a general failure (31).
constexpr ErrnoRow kErrnoTable[] = {
    {0, 0},
    {ENOENT, kErrFileNotFound},
    {ENOTDIR, kErrPathNotFound},
    {ELOOP, kErrCantResolveFilename},
    {ENAMETOOLONG, kErrFilenameTooLong},
    {EACCES, kErrAccessDenied},
    {EPERM, kErrAccessDenied},
    {EISDIR, kErrAccessDenied},
    {EROFS, kErrWriteProtect},
    {EEXIST, kErrFileExists},
    {ENOTEMPTY, kErrDirNotEmpty},
    {EXDEV, kErrNotSameDevice},
    {ENOSPC, kErrDiskFull},
    {EDQUOT, kErrDiskFull},
    {EFBIG, kErrFileTooLarge},
    {EBUSY, kErrSharingViolation},
    {ETXTBSY, kErrSharingViolation},
    {EAGAIN, kErrLockViolation},
    {EMFILE, kErrTooManyOpenFiles},
    {ENFILE, kErrTooManyOpenFiles},
    {EBADF, kErrInvalidHandle},
    {ENOMEM, kErrNotEnoughMemory},
    {EINVAL, kErrInvalidParameter},
    {ENOTSUP, kErrNotSupported},
    {ENODEV, kErrNotReady},
    {ENXIO, kErrNotReady},
    {ENOMEDIUM, kErrNotReady},
    {EIO, kErrGenFailure},
    {ENOTCONN, kErrBadNetPath},
    {EHOSTDOWN, kErrBadNetPath},
};

// No `dos` value appears as a `win32` key, so a number already translated passes through
// DosErrorOf unchanged.
struct MapRow {
    WORD win32;
    WORD dos;
};

// 32-bit error -> what DOS would say.
constexpr MapRow kDosTable[] = {
    {kErrDiskFull, kErrAccessDenied},
    {kErrDirNotEmpty, kErrAccessDenied},
    {kErrAlreadyExists, kErrAccessDenied},
    {kErrFilenameTooLong, kErrPathNotFound},
    {kErrInvalidName, kErrPathNotFound},
    {kErrCantResolveFilename, kErrPathNotFound},
    {kErrFileTooLarge, kErrAccessDenied},
    {kErrInvalidParameter, kErrInvalidFunction},
    {kErrNotSupported, kErrInvalidFunction},
    {kErrBadNetPath, kErrPathNotFound},
    {kErrNegativeSeek, kErrInvalidFunction},
    {kErrHandleEof, kErrGenFailure},
};

}  // namespace

// Zero has its own row and stays 0; without it success would come back as a general failure.
WORD Win32ErrorOf(int hostErrno)
{
    for (const ErrnoRow& r : kErrnoTable)
        if (r.hostErrno == hostErrno)
            return r.error;
    return kErrGenFailure;
}

WORD DosErrorOf(WORD win32Error)
{
    for (const MapRow& r : kDosTable)
        if (r.win32 == win32Error)
            return r.dos;
    // Errors without a row keep their number, such as 2 or 32.
    return win32Error;
}

}  // namespace kvhost
