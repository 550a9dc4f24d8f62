// INT 21h file functions: open, create, read, write, seek, close, times, attributes, rename and
// delete.
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/dos.h"
#include "platform/dos/dosnames.h"
#include "platform/host/faulthook.h"
#include "platform/host/hostattr.h"
#include "platform/host/hosterror.h"
#include "platform/host/hostfile.h"
#include "platform/host/hostrename.h"
#include "platform/host/hosttime.h"

namespace {

using kvdos::DosError;

WORD OpenWith(LPCSTR oemName, kvhost::OpenRequest req, WORD& handle)
{
    const kvhost::ResolvedPath r = kvdos::Resolve(oemName);
    if (r.error != 0)
        return r.error;
    WORD error = 0;
    const int fd = kvhost::OpenHostFile(r.host, req, error);
    if (fd < 0)
        return DosError(error);
    if (fd > 0xFFFF) {
        kvhost::CloseHostFile(fd, error);
        return kvhost::kErrTooManyOpenFiles;
    }
    handle = static_cast<WORD>(fd);
    return 0;
}

bool Valid(WORD handle) { return kvhost::IsHostFile(handle); }

}  // namespace

// DOS 3Dh, open: AL bits 0-2 access (0 read, 1 write, 2 both), bits 4-6 sharing (compatibility
// and deny-none share everything, 10h nothing, 20h reading, 30h writing). Other access values
// give 12 (invalid access).
WORD DosOpen(LPCSTR oemName, BYTE mode, WORD& handle)
{
    const BYTE access = mode & 0x07;
    const BYTE share = mode & 0x70;
    if (access > 2 || share > 0x40)
        return kvhost::kErrInvalidAccess;
    kvhost::OpenRequest req;
    req.read = access != 1;
    req.write = access != 0;
    req.shareRead = share == 0x00 || share == 0x20 || share == 0x40;
    req.shareWrite = share == 0x00 || share == 0x30 || share == 0x40;
    req.disposition = kvhost::Disposition::OpenExisting;
    return OpenWith(oemName, req, handle);
}

// DOS 3Ch, create: a new file or an existing one cut to 0 bytes, opened for reading and writing.
WORD DosCreate(LPCSTR oemName, WORD attributes, WORD& handle)
{
    kvhost::OpenRequest req;
    req.read = req.write = true;
    req.disposition = kvhost::Disposition::CreateAlways;
    req.attributes = attributes & 0x27;
    return OpenWith(oemName, req, handle);
}

// DOS 5Bh, create new: fails with 80 when the file exists (O_EXCL).
WORD DosCreateNew(LPCSTR oemName, WORD attributes, WORD& handle)
{
    kvhost::OpenRequest req;
    req.read = req.write = true;
    req.disposition = kvhost::Disposition::CreateNew;
    req.attributes = attributes & 0x27;
    return OpenWith(oemName, req, handle);
}

// DOS 3Fh, read.
WORD DosRead(WORD handle, void* buffer, WORD count, WORD& got)
{
    got = 0;
    if (!Valid(handle))
        return kvhost::kErrInvalidHandle;
    while (got < count) {
        const ssize_t n = ::read(handle, static_cast<char*>(buffer) + got, count - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return got > 0 ? 0 : DosError(kvhost::Win32ErrorOf(errno));
        if (n == 0)
            break;
        got = static_cast<WORD>(got + n);
    }
    return 0;
}

// DOS 40h, write: with a count of 0 DOS cuts (or extends) the file at the current position.
// A full disk is no error for DOS: the count written is smaller.
WORD DosWrite(WORD handle, const void* buffer, WORD count, WORD& written)
{
    written = 0;
    if (!Valid(handle))
        return kvhost::kErrInvalidHandle;
    if (count == 0) {
        const off_t pos = ::lseek(handle, 0, SEEK_CUR);
        if (pos < 0 || ::ftruncate(handle, pos) != 0)
            return DosError(kvhost::Win32ErrorOf(errno));
        return 0;
    }
    while (written < count) {
        const int fault = kvhost::FaultBeforeWrite();
        const ssize_t n = fault != 0 ? (errno = fault, -1)
                                     : ::write(handle, static_cast<const char*>(buffer) + written, count - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return (errno == ENOSPC || errno == EDQUOT || written > 0) ? 0 : DosError(kvhost::Win32ErrorOf(errno));
        written = static_cast<WORD>(written + n);
    }
    return 0;
}

// DOS 42h, seek: CX:DX a signed offset from the origin; DX:AX the new position.
WORD DosSeek(WORD handle, LONG offset, BYTE origin, DWORD& position)
{
    if (!Valid(handle))
        return kvhost::kErrInvalidHandle;
    if (origin > 2)
        return kvhost::kErrInvalidFunction;
    const off_t r = ::lseek(handle, offset, origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END);
    if (r < 0)
        return kvhost::kErrInvalidFunction;
    position = static_cast<DWORD>(r);
    return 0;
}

// DOS 3Eh, close.
WORD DosClose(WORD handle)
{
    WORD error = 0;
    return kvhost::CloseHostFile(handle, error) ? WORD(0) : DosError(error);
}

// DOS 5700h: the last-write time of an open file, local time.
WORD DosGetFileTime(WORD handle, WORD& time, WORD& date)
{
    struct stat st {};
    if (!Valid(handle) || ::fstat(handle, &st) != 0)
        return kvhost::kErrInvalidHandle;
    const DWORD packed = kvhost::DosDateTimeOf(kvhost::FileTimeOf(st.st_mtim));
    time = LOWORD(packed);
    date = HIWORD(packed);
    return 0;
}

// DOS 5701h: sets the last-write time of an open file (the access time is left alone).
WORD DosSetFileTime(WORD handle, WORD time, WORD date)
{
    if (!Valid(handle))
        return kvhost::kErrInvalidHandle;
    const std::uint64_t ft = kvhost::FileTimeOfDosDateTime(MAKELONG(time, date));
    if (ft == 0)
        return kvhost::kErrInvalidFunction;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = kvhost::TimespecOf(ft);
    if (::futimens(handle, times) != 0)
        return DosError(kvhost::Win32ErrorOf(errno));
    return 0;
}

// DOS 4300h: the attributes of a file or directory (bits 0-5).
WORD DosGetAttr(LPCSTR oemName, WORD& attributes)
{
    const kvhost::ResolvedPath r = kvdos::Resolve(oemName);
    if (r.error != 0)
        return r.error;
    DWORD a = 0;
    if (!r.exists || !kvhost::AttributesOfPath(r.host, a))
        return kvhost::kErrFileNotFound;
    attributes = static_cast<WORD>(a & 0x3F);
    return 0;
}

// DOS 4301h: sets read-only, hidden, system and archive; the directory and volume bits cannot
// be set this way (5).
WORD DosSetAttr(LPCSTR oemName, WORD attributes)
{
    const kvhost::ResolvedPath r = kvdos::Resolve(oemName);
    if (r.error != 0)
        return r.error;
    if (!r.exists)
        return kvhost::kErrFileNotFound;
    if (attributes & 0xD8)
        return kvhost::kErrAccessDenied;
    return DosError(kvhost::SetAttributesOf(r.host, attributes));
}

// DOS 56h: renames a file or directory, also into another directory of the same drive. An
// existing target gives 5, another drive 17.
WORD DosRename(LPCSTR oemOld, LPCSTR oemNew)
{
    const kvhost::ResolvedPath from = kvdos::Resolve(oemOld);
    const kvhost::ResolvedPath to = kvdos::Resolve(oemNew);
    if (from.error != 0)
        return from.error;
    if (to.error != 0)
        return to.error;
    if (!from.exists)
        return kvhost::kErrFileNotFound;
    if (from.windows[0] != to.windows[0])
        return kvhost::kErrNotSameDevice;
    if (to.exists)
        return kvhost::kErrAccessDenied;
    return DosError(kvhost::RenameNoReplace(from.host, to.host));
}

// DOS 41h: deletes a file; a read-only file or a directory gives 5.
WORD DosDelete(LPCSTR oemName)
{
    const kvhost::ResolvedPath r = kvdos::Resolve(oemName);
    if (r.error != 0)
        return r.error;
    struct stat st {};
    if (!r.exists || ::lstat(r.host.c_str(), &st) != 0)
        return kvhost::kErrFileNotFound;
    if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0))
        return kvhost::kErrAccessDenied;
    if (const int fault = kvhost::FaultBeforeUnlink(); fault != 0)
        return DosError(kvhost::Win32ErrorOf(fault));
    return ::unlink(r.host.c_str()) == 0 ? WORD(0) : DosError(kvhost::Win32ErrorOf(errno));
}
