/*
 * Reads and makes symbolic links relative to an open folder descriptor, so that the last step
 * never follows a link. The scan and path readers each find and open the folder their own way,
 * then hand the descriptor and a bare entry name to ReadLinkAt. That function takes type, text and
 * identity from one descriptor. Making a link goes through a temporary name and a rename in the
 * same folder. Results are Windows error codes, 0 for success.
 */
#include "platform/host/hostlink.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/host/hosterror.h"
#include "platform/host/hostpath.h"

namespace kvhost {

// ---- reading ----

WORD ReadLinkAt(int dirFd, const char* name, std::string& text, FileIdentity& identity)
{
    // O_PATH with O_NOFOLLOW opens the link itself: its status and its text then come from that
    // one entry, whatever is put at the name meanwhile.
    const int fd = ::openat(dirFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return Win32ErrorOf(errno);
    const FolderHandle held(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return Win32ErrorOf(errno);
    if (!S_ISLNK(st.st_mode))
        return kErrNotALink;
    // readlinkat cuts a long text silently and adds no zero byte, so the spare room is what
    // reveals an overlong one: a 4096-byte text returns 4096, above 4095, and is refused instead
    // of passing as complete.
    std::vector<char> buffer(kMaxLinkText + 2);
    const ssize_t n = ::readlinkat(fd, "", buffer.data(), buffer.size());
    if (n < 0)
        return Win32ErrorOf(errno);
    if (static_cast<std::size_t>(n) > kMaxLinkText)
        return kErrAccessDenied;
    // The outputs are written only here, so on an error the caller's text and identity keep their
    // old values.
    text.assign(buffer.data(), static_cast<std::size_t>(n));
    identity = FileIdentity{st.st_dev, st.st_ino};
    return 0;
}

WORD ReadLinkInScan(const FolderScan& scan, std::size_t i, std::string& text, FileIdentity& identity)
{
    struct stat held {};
    struct stat again {};
    // The index is checked first because HostName does no range check.
    if (i >= scan.Count() || !scan.FolderStatus(held))
        return kErrInvalidHandle;
    const FolderHandle folder(::open(scan.HostDir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.IsOpen())
        return Win32ErrorOf(errno);
    if (::fstat(folder.Fd(), &again) != 0 || again.st_dev != held.st_dev || again.st_ino != held.st_ino)
        return kErrPathNotFound;
    return ReadLinkAt(folder.Fd(), scan.HostName(i), text, identity);
}

WORD ReadLinkOf(std::string_view windowsPath, std::string& text, FileIdentity& identity)
{
    const ResolvedPath r = ResolveWindowsPath(windowsPath);
    if (r.error != 0)
        return r.error;
    if (!r.exists)
        return kErrFileNotFound;
    // "/a/b" splits into folder "/a" and name "b"; "/b" has its slash at 0, so the folder is "/".
    // A path ending in a slash has no entry name and is refused.
    const std::size_t slash = r.host.find_last_of('/');
    if (slash == std::string::npos || slash + 1 >= r.host.size())
        return kErrAccessDenied;
    const std::string folder = slash == 0 ? "/" : r.host.substr(0, slash);
    const FolderHandle held(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!held.IsOpen())
        return Win32ErrorOf(errno);
    return ReadLinkAt(held.Fd(), r.host.c_str() + slash + 1, text, identity);
}

// ---- making ----

WORD PlaceLinkAt(const FolderHandle& folder, const std::string& name, const std::string& text)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return kErrInvalidName;
    // symlinkat stops at the first zero byte, so a text holding one would be stored cut short.
    if (text.empty() || text.size() > kMaxLinkText || text.find('\0') != std::string::npos)
        return kErrInvalidName;
    // Made under a fresh private name first: symlinkat never replaces, and renameat replaces a
    // file or a link at the final name as one step (a folder there makes it fail).
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string temp = RandomName(".kvlink-", "");
        if (temp.empty())
            return kErrGenFailure;
        if (::symlinkat(text.c_str(), folder.Fd(), temp.c_str()) != 0) {
            if (errno == EEXIST)
                continue;
            return Win32ErrorOf(errno);
        }
        if (::renameat(folder.Fd(), temp.c_str(), folder.Fd(), name.c_str()) != 0) {
            // Saved before unlinkat, which may overwrite errno.
            const WORD error = Win32ErrorOf(errno);
            ::unlinkat(folder.Fd(), temp.c_str(), 0);
            return error;
        }
        return 0;
    }
    return kErrAlreadyExists;
}

}  // namespace kvhost
