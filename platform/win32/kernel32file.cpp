// kernel32: errors, files, attributes, delete, rename and folders over the host model.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/faulthook.h"
#include "platform/host/hostattr.h"
#include "platform/host/hosterror.h"
#include "platform/host/hostfile.h"
#include "platform/host/hostnames.h"
#include "platform/host/hostpath.h"
#include "platform/host/hostrename.h"
#include "platform/host/hosttime.h"
#include "platform/win16/process.h"
#include "platform/win32/winbase.h"

namespace {

thread_local DWORD t_lastError = 0;

BOOL Fail(DWORD error)
{
    t_lastError = error;
    return FALSE;
}

BOOL Succeed()
{
    t_lastError = 0;
    return TRUE;
}

// The host path of a name; on failure the error is set and nothing returned. A missing folder on
// the way gives 3, as Windows does.
bool HostOf(LPCSTR name, kvhost::ResolvedPath& r)
{
    if (name == nullptr || *name == '\0') {
        t_lastError = kvhost::kErrPathNotFound;
        return false;
    }
    r = kvhost::ResolveWindowsPath(name);
    if (r.error != 0) {
        t_lastError = r.error;
        return false;
    }
    return true;
}

int Fd(HANDLE h) { return static_cast<int>(h); }

bool ValidFile(HANDLE h) { return h < 0x10000u && kvhost::IsHostFile(Fd(h)); }

}  // namespace

// GetLastError / SetLastError: the calling thread's last error.
DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD error) { t_lastError = error; }

// CreateFileA: Windows opens or creates a file with access, sharing and creation rules.
// Here the sharing rules hold between handles of this process only; folders cannot be opened;
// a new file's hidden/system/read-only attributes go to the host model.
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, void*, DWORD disposition, DWORD flags,
                   HANDLE)
{
    kvhost::ResolvedPath r;
    if (!HostOf(name, r))
        return INVALID_HANDLE_VALUE;
    kvhost::OpenRequest req;
    req.read = (access & GENERIC_READ) != 0;
    req.write = (access & GENERIC_WRITE) != 0;
    req.shareRead = (share & FILE_SHARE_READ) != 0;
    req.shareWrite = (share & FILE_SHARE_WRITE) != 0;
    req.attributes = flags & 0xFFFF;
    switch (disposition) {
    case CREATE_NEW: req.disposition = kvhost::Disposition::CreateNew; break;
    case CREATE_ALWAYS: req.disposition = kvhost::Disposition::CreateAlways; break;
    case OPEN_EXISTING: req.disposition = kvhost::Disposition::OpenExisting; break;
    case OPEN_ALWAYS: req.disposition = kvhost::Disposition::OpenAlways; break;
    case TRUNCATE_EXISTING: req.disposition = kvhost::Disposition::TruncateExisting; break;
    default: Fail(kvhost::kErrInvalidParameter); return INVALID_HANDLE_VALUE;
    }
    WORD error = 0;
    const int fd = kvhost::OpenHostFile(r.host, req, error);
    if (fd < 0 || fd >= 0x10000) {
        if (fd >= 0)
            kvhost::CloseHostFile(fd, error);
        Fail(fd >= 0 ? kvhost::kErrTooManyOpenFiles : error);
        return INVALID_HANDLE_VALUE;
    }
    Succeed();
    return static_cast<HANDLE>(fd);
}

// ReadFile: Windows reads up to count bytes; 0 read at the end of the file is success.
BOOL ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* read, void*)
{
    if (read != nullptr)
        *read = 0;
    if (!ValidFile(file))
        return Fail(kvhost::kErrInvalidHandle);
    DWORD total = 0;
    while (total < count) {
        const ssize_t n = ::read(Fd(file), static_cast<char*>(buffer) + total, count - total);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Fail(kvhost::Win32ErrorOf(errno));
        }
        if (n == 0)
            break;
        total += static_cast<DWORD>(n);
    }
    if (read != nullptr)
        *read = total;
    return Succeed();
}

// WriteFile: Windows writes count bytes; a write of 0 bytes changes nothing (it does not cut the
// file, unlike DOS's write function).
BOOL WriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* written, void*)
{
    if (written != nullptr)
        *written = 0;
    if (!ValidFile(file))
        return Fail(kvhost::kErrInvalidHandle);
    DWORD total = 0;
    while (total < count) {
        const int fault = kvhost::FaultBeforeWrite();
        const ssize_t n = fault != 0 ? (errno = fault, -1)
                                     : ::write(Fd(file), static_cast<const char*>(buffer) + total, count - total);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (written != nullptr)
                *written = total;
            return Fail(kvhost::Win32ErrorOf(errno));
        }
        total += static_cast<DWORD>(n);
    }
    if (written != nullptr)
        *written = total;
    return Succeed();
}

// SetFilePointer: Windows moves the pointer by a 64-bit distance when distanceHigh is given, else
// by a signed 32-bit one; returns the low half (the high half back in distanceHigh). A position
// before the start is error 131.
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method)
{
    if (!ValidFile(file)) {
        Fail(kvhost::kErrInvalidHandle);
        return INVALID_SET_FILE_POINTER;
    }
    std::int64_t offset = distance;
    if (distanceHigh != nullptr)
        offset = static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<DWORD>(*distanceHigh)) << 32) |
                                           static_cast<DWORD>(distance));
    const int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : SEEK_END;
    if (method > FILE_END) {
        Fail(kvhost::kErrInvalidParameter);
        return INVALID_SET_FILE_POINTER;
    }
    // The base is read without moving the position, so that a seek before the start leaves it
    // where it was (the end of a regular file is its size; other files are asked by seeking).
    const int fd = Fd(file);
    off_t base = 0;
    if (whence == SEEK_CUR) {
        base = ::lseek(fd, 0, SEEK_CUR);
    } else if (whence == SEEK_END) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            base = st.st_size;
        } else {
            const off_t cur = ::lseek(fd, 0, SEEK_CUR);
            base = ::lseek(fd, 0, SEEK_END);
            ::lseek(fd, cur, SEEK_SET);
        }
    }
    if (base + offset < 0) {
        Fail(kvhost::kErrNegativeSeek);
        return INVALID_SET_FILE_POINTER;
    }
    // Asking where the file stands moves nothing.
    const off_t pos = whence == SEEK_CUR && offset == 0 && base >= 0 ? base : ::lseek(fd, base + offset, SEEK_SET);
    if (pos < 0) {
        Fail(kvhost::Win32ErrorOf(errno));
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh != nullptr)
        *distanceHigh = static_cast<LONG>(static_cast<std::uint64_t>(pos) >> 32);
    else if (pos > 0x7FFFFFFF) {
        Fail(kvhost::kErrInvalidParameter);
        return INVALID_SET_FILE_POINTER;
    }
    Succeed();
    return static_cast<DWORD>(pos);
}

// SetEndOfFile: Windows cuts or extends the file at the current position.
BOOL SetEndOfFile(HANDLE file)
{
    if (!ValidFile(file))
        return Fail(kvhost::kErrInvalidHandle);
    const off_t pos = ::lseek(Fd(file), 0, SEEK_CUR);
    if (pos < 0 || ::ftruncate(Fd(file), pos) != 0)
        return Fail(kvhost::Win32ErrorOf(errno));
    return Succeed();
}

// FlushFileBuffers: Windows writes the file's buffers to the disk. Here fsync.
BOOL FlushFileBuffers(HANDLE file)
{
    if (!ValidFile(file))
        return Fail(kvhost::kErrInvalidHandle);
    if (::fsync(Fd(file)) != 0 && errno != EINVAL)
        return Fail(kvhost::Win32ErrorOf(errno));
    return Succeed();
}

// CloseHandle: Windows closes any object handle. Here: open files and process handles (which
// have a range of their own); find handles are closed by FindClose.
BOOL CloseHandle(HANDLE object)
{
    if (kvwin::CloseProcessHandle(object))
        return Succeed();
    WORD error = 0;
    if (!ValidFile(object) || !kvhost::CloseHostFile(Fd(object), error))
        return Fail(error != 0 ? error : kvhost::kErrInvalidHandle);
    return Succeed();
}

// GetFileTime: Windows gives creation, last access and last write as UTC FILETIMEs. Linux keeps
// no creation time everywhere; the status-change time stands in for it.
BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite)
{
    struct stat st {};
    if (!ValidFile(file) || ::fstat(Fd(file), &st) != 0)
        return Fail(kvhost::kErrInvalidHandle);
    auto put = [](FILETIME* out, const struct timespec& ts) {
        if (out == nullptr)
            return;
        const std::uint64_t ft = kvhost::FileTimeOf(ts);
        out->dwLowDateTime = static_cast<DWORD>(ft);
        out->dwHighDateTime = static_cast<DWORD>(ft >> 32);
    };
    put(creation, st.st_ctim);
    put(lastAccess, st.st_atim);
    put(lastWrite, st.st_mtim);
    return Succeed();
}

// SetFileTime: Windows sets the given times and leaves the others. The creation time cannot be
// set on Linux and is ignored.
BOOL SetFileTime(HANDLE file, const FILETIME*, const FILETIME* lastAccess, const FILETIME* lastWrite)
{
    if (!ValidFile(file))
        return Fail(kvhost::kErrInvalidHandle);
    struct timespec times[2];
    auto take = [](const FILETIME* in, struct timespec& out) {
        if (in == nullptr) {
            out.tv_sec = 0;
            out.tv_nsec = UTIME_OMIT;
            return;
        }
        out = kvhost::TimespecOf((std::uint64_t(in->dwHighDateTime) << 32) | in->dwLowDateTime);
    };
    take(lastAccess, times[0]);
    take(lastWrite, times[1]);
    if (::futimens(Fd(file), times) != 0)
        return Fail(kvhost::Win32ErrorOf(errno));
    return Succeed();
}

// GetFileAttributesA: Windows gives the 32-bit attributes of a file or folder.
DWORD GetFileAttributesA(LPCSTR name)
{
    kvhost::ResolvedPath r;
    if (!HostOf(name, r))
        return INVALID_FILE_ATTRIBUTES;
    DWORD a = 0;
    if (r.looked) {
        // The entry's status was read while its path was resolved.
        const size_t slash = r.host.find_last_of('/');
        Succeed();
        return kvhost::AttributesOf(r.host, r.lst, std::string_view(r.host).substr(slash + 1));
    }
    if (!kvhost::AttributesOfPath(r.host, a)) {
        Fail(r.exists ? kvhost::Win32ErrorOf(errno) : kvhost::kErrFileNotFound);
        return INVALID_FILE_ATTRIBUTES;
    }
    Succeed();
    return a;
}

// SetFileAttributesA: Windows sets read-only, hidden, system and archive (and ignores the
// directory bit).
BOOL SetFileAttributesA(LPCSTR name, DWORD attributes)
{
    kvhost::ResolvedPath r;
    if (!HostOf(name, r))
        return FALSE;
    if (!r.exists)
        return Fail(kvhost::kErrFileNotFound);
    const WORD error = kvhost::SetAttributesOf(r.host, attributes);
    return error != 0 ? Fail(error) : Succeed();
}

// DeleteFileA: Windows deletes a file (not a folder; a read-only file gives 5). A symbolic link
// is deleted itself, never its target.
BOOL DeleteFileA(LPCSTR name)
{
    kvhost::ResolvedPath r;
    if (!HostOf(name, r))
        return FALSE;
    if (!r.exists || !r.looked)
        return Fail(kvhost::kErrFileNotFound);
    const struct stat& st = r.lst;
    if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0))
        return Fail(kvhost::kErrAccessDenied);
    if (const int fault = kvhost::FaultBeforeUnlink(); fault != 0)
        return Fail(kvhost::Win32ErrorOf(fault));
    if (::unlink(r.host.c_str()) != 0)
        return Fail(kvhost::Win32ErrorOf(errno));
    return Succeed();
}

// MoveFileA: Windows renames or moves a file or folder; it fails with 183 when the target exists
// (never replaces it) and with 17 across volumes for a folder. Here every move across file
// systems gives 17: the caller copies.
BOOL MoveFileA(LPCSTR existing, LPCSTR newName)
{
    kvhost::ResolvedPath from, to;
    if (!HostOf(existing, from) || !HostOf(newName, to))
        return FALSE;
    if (!from.exists)
        return Fail(kvhost::kErrFileNotFound);
    // The same name in another case is a rename of the one file, not an existing target.
    if (to.exists && to.host != from.host)
        return Fail(kvhost::kErrAlreadyExists);
    std::string target = to.host;
    if (to.host == from.host) {
        const std::string dir = from.host.substr(0, from.host.find_last_of('/') + 1);
        const std::string wanted = std::string(newName);
        const size_t cut = wanted.find_last_of("\\/");
        target = dir + kvhost::HostNameOf(cut == std::string::npos ? wanted : wanted.substr(cut + 1));
        if (target == from.host)
            return Succeed();
    }
    const WORD error = kvhost::RenameNoReplace(from.host, target);
    return error != 0 ? Fail(error) : Succeed();
}

// CreateDirectoryA: Windows makes a folder; 183 when the name exists, 3 when its parent does not.
BOOL CreateDirectoryA(LPCSTR name, void*)
{
    kvhost::ResolvedPath r;
    if (!HostOf(name, r))
        return FALSE;
    if (r.exists)
        return Fail(kvhost::kErrAlreadyExists);
    if (::mkdir(r.host.c_str(), 0777) != 0)
        return Fail(errno == EEXIST ? kvhost::kErrAlreadyExists : kvhost::Win32ErrorOf(errno));
    return Succeed();
}

// RemoveDirectoryA: Windows removes an empty folder (145 when it is not empty). A link to a
// folder is removed as the link.
BOOL RemoveDirectoryA(LPCSTR name)
{
    kvhost::ResolvedPath r;
    if (!HostOf(name, r))
        return FALSE;
    if (!r.exists)
        return Fail(kvhost::kErrFileNotFound);
    if (r.looked && S_ISLNK(r.lst.st_mode)) {
        struct stat target {};
        if (::stat(r.host.c_str(), &target) != 0 || !S_ISDIR(target.st_mode))
            return Fail(kvhost::kErrDirectoryInvalid);
        return ::unlink(r.host.c_str()) == 0 ? Succeed() : Fail(kvhost::Win32ErrorOf(errno));
    }
    if (::rmdir(r.host.c_str()) != 0)
        return Fail(errno == ENOTDIR ? kvhost::kErrDirectoryInvalid : kvhost::Win32ErrorOf(errno));
    return Succeed();
}
