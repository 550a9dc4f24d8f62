#include "platform/host/hostfile.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/hostattr.h"
#include "platform/host/hosterror.h"

namespace kvhost {

namespace {

struct OpenFile {
    dev_t dev;
    ino_t ino;
    bool read, write, shareRead, shareWrite;
};

// Open handles of this process, for the sharing rules. Other processes are not seen: Linux has
// no mandatory share modes.
std::map<int, OpenFile>& Table()
{
    static std::map<int, OpenFile> table;
    return table;
}

bool Conflicts(const OpenFile& a, const OpenFile& b)
{
    return a.dev == b.dev && a.ino == b.ino &&
           ((a.read && !b.shareRead) || (a.write && !b.shareWrite) || (b.read && !a.shareRead) ||
            (b.write && !a.shareWrite));
}

// O_NONBLOCK: opening a FIFO waits for its other end, and a device's open may wait as well; the
// open comes back at once, and what is no file is refused below.
int AccessFlags(const OpenRequest& r)
{
    return O_CLOEXEC | O_NOCTTY | O_NONBLOCK | ((r.read && r.write) ? O_RDWR : r.write ? O_WRONLY : O_RDONLY);
}

// Opens the descriptor by the disposition; `created` tells whether the file is new.
int OpenByDisposition(const std::string& hostPath, const OpenRequest& r, bool& created)
{
    const int base = AccessFlags(r);
    created = false;
    switch (r.disposition) {
    case Disposition::CreateNew: {
        const int fd = ::open(hostPath.c_str(), base | O_CREAT | O_EXCL, 0666);
        created = fd >= 0;
        return fd;
    }
    case Disposition::CreateAlways:
    case Disposition::OpenAlways:
        for (int attempt = 0; attempt < 3; ++attempt) {
            int fd = ::open(hostPath.c_str(), base | O_CREAT | O_EXCL, 0666);
            if (fd >= 0) {
                created = true;
                return fd;
            }
            if (errno != EEXIST)
                return -1;
            fd = ::open(hostPath.c_str(), base);
            if (fd >= 0 || errno != ENOENT)
                return fd;
        }
        return -1;
    default:
        return ::open(hostPath.c_str(), base);
    }
}

}  // namespace

int OpenHostFile(const std::string& hostPath, const OpenRequest& request, WORD& error)
{
    OpenRequest r = request;
    const bool truncate = r.disposition == Disposition::CreateAlways || r.disposition == Disposition::TruncateExisting;
    if (truncate)
        r.write = true;
    bool created = false;
    const int fd = OpenByDisposition(hostPath, r, created);
    if (fd < 0) {
        error = Win32ErrorOf(errno);
        return -1;
    }
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    // A read-only file refuses writers even where the host would let them in (the superuser).
    const bool readOnly = !created && (st.st_mode & S_IWUSR) == 0 && (r.write || truncate);
    // Only files are files here: a folder, FIFO, socket or device is refused as Windows refuses
    // a folder, so no read ever waits on a pipe or a terminal.
    if (!known || !S_ISREG(st.st_mode) || readOnly) {
        ::close(fd);
        error = kErrAccessDenied;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const OpenFile entry{st.st_dev, st.st_ino, request.read, request.write || truncate,
                         request.shareRead, request.shareWrite};
    for (const auto& [other, file] : Table()) {
        if (Conflicts(entry, file)) {
            ::close(fd);
            error = kErrSharingViolation;
            return -1;
        }
    }
    if (truncate && st.st_size > 0 && ::ftruncate(fd, 0) != 0) {
        error = Win32ErrorOf(errno);
        ::close(fd);
        return -1;
    }
    if (created && request.attributes != 0)
        StoreNewFileAttributes(hostPath, request.attributes);
    Table()[fd] = entry;
    error = 0;
    return fd;
}

bool AdoptHostFile(int fd, const OpenRequest& request, WORD& error, struct stat* seen)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = Win32ErrorOf(errno);
        ::close(fd);
        return false;
    }
    if (seen != nullptr)
        *seen = st;
    return AdoptHostFileSeen(fd, request, error, st);
}

bool AdoptHostFileSeen(int fd, const OpenRequest& request, WORD& error, const struct stat& st)
{
    const OpenFile entry{st.st_dev, st.st_ino, request.read, request.write, request.shareRead, request.shareWrite};
    for (const auto& [other, file] : Table()) {
        if (Conflicts(entry, file)) {
            ::close(fd);
            error = kErrSharingViolation;
            return false;
        }
    }
    Table()[fd] = entry;
    error = 0;
    return true;
}

bool CloseHostFile(int fd, WORD& error)
{
    auto& table = Table();
    const auto it = table.find(fd);
    if (it == table.end()) {
        error = kErrInvalidHandle;
        return false;
    }
    table.erase(it);
    if (::close(fd) != 0) {
        error = Win32ErrorOf(errno);
        return false;
    }
    error = 0;
    return true;
}

bool IsHostFile(int fd) { return Table().count(fd) != 0; }

bool ReadRegularFile(const std::string& hostPath, std::uint64_t maxBytes, std::vector<unsigned char>& out)
{
    out.clear();
    const int fd = ::open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) <= maxBytes;
    if (ok) {
        out.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (ok && got < out.size()) {
            const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;  // the file became shorter: what was read
            got += static_cast<size_t>(n);
        }
        out.resize(got);
    }
    ::close(fd);
    return ok;
}

}  // namespace kvhost
