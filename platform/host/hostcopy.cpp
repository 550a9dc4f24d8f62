#include "platform/host/hostcopy.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/host/faulthook.h"
#include "platform/host/globalreset.h"
#include "platform/host/hosterror.h"
#include "platform/host/hostnames.h"
#include "platform/host/hostpath.h"
#include "platform/host/hostrename.h"
#include "platform/host/hosttemp.h"

namespace kvhost {

EntryKind EntryKindOfMode(mode_t mode)
{
    if (S_ISLNK(mode))
        return EntryKind::Link;
    if (S_ISDIR(mode))
        return EntryKind::Directory;
    return S_ISREG(mode) ? EntryKind::File : EntryKind::Special;
}

namespace {

void Fill(const struct stat& st, EntryIdentity& out)
{
    out.kind = EntryKindOfMode(st.st_mode);
    out.device = st.st_dev;
    out.inode = st.st_ino;
    out.size = st.st_size;
}

// One step of the data: up to `want` bytes at the current positions. sized: the source reports a
// size above 0, so copy_file_range's 0 is its end; a file that reports 0 may still have data.
ssize_t CopyStep(int from, int to, size_t want, bool sized)
{
    if (const int fault = FaultBeforeWrite(); fault != 0) {
        errno = fault;
        return -1;
    }
    const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, want, 0);
    if (n > 0 || (n == 0 && sized) ||
        (n < 0 && errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP))
        return n;
    // Not between these two files, or 0: a file of /proc or /sys reports the size 0 and gives its
    // data only to read, so only read's 0 is the end. The plain way through a buffer.
    static thread_local std::vector<char> buffer(1 << 20);
    const ssize_t got = ::read(from, buffer.data(), std::min(want, buffer.size()));
    if (got <= 0)
        return got;
    ssize_t put = 0;
    while (put < got) {
        const ssize_t w = ::write(to, buffer.data() + put, static_cast<size_t>(got - put));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        put += w;
    }
    return got;
}

// The host path of a Windows path whose last name is taken exactly as given: a name that differs
// from an existing one only in case is another name (Linux keeps both).
bool ExactHostPath(std::string_view windowsPath, std::string& host)
{
    const std::string path(windowsPath);
    const size_t slash = path.find_last_of("\\/");
    if (slash == std::string::npos || slash + 1 >= path.size())
        return false;
    std::string parent = path.substr(0, slash);
    if (parent.size() == 2 && parent[1] == ':')
        parent += '\\';
    const ResolvedPath r = ResolveWindowsPath(parent);
    if (r.error != 0 || !r.exists)
        return false;
    host = r.host;
    if (host.empty() || host.back() != '/')
        host += '/';
    host += HostNameOf(path.substr(slash + 1));
    return true;
}

// A copy in progress is written to ".kv<pid>-<counter>-<random>-<system>.tmp" beside its target.
// A copy that was killed leaves that file behind (as large as what it had copied); the process id
// in its name tells a later copy whether its writer is gone. A process id means something only
// in one process namespace of one boot of one machine (a shared or network folder is seen from
// others too): <system> names those, so the id is only ever looked up where it was given.
constexpr const char* kLeftCopyPrefix = ".kv";
constexpr const char* kLeftCopySuffix = ".tmp";
constexpr std::size_t kLeftCopyRandom = 8;
constexpr const char* kRandomLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// This boot's id and the process namespace, as 16 hexadecimal digits (FNV-1a of both); empty when
// either cannot be read, and then no leftover is ever taken for one of this system's.
const std::string& SystemTag()
{
    static const std::string tag = [] {
        std::string boot;
        if (FILE* f = std::fopen("/proc/sys/kernel/random/boot_id", "re")) {
            char line[64] = {};
            if (std::fgets(line, sizeof line, f) != nullptr)
                boot = line;
            std::fclose(f);
        }
        struct stat ns {};
        if (boot.empty() || ::stat("/proc/self/ns/pid", &ns) != 0)
            return std::string();
        const std::string both = boot + ":" + std::to_string(ns.st_dev) + ":" + std::to_string(ns.st_ino);
        std::uint64_t hash = 14695981039346656037ull;
        for (const char c : both)
            hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
        return std::string(text);
    }();
    return tag;
}

// A copy's temporary name: the prefix, the writer's process id, a counter, random letters, the
// system's tag.
std::string LeftCopyName(const std::string& random, unsigned long long counter)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s%d-%llx-%s-%s%s", kLeftCopyPrefix, static_cast<int>(::getpid()), counter,
                  random.c_str(), SystemTag().c_str(), kLeftCopySuffix);
    return text;
}

// Whether text is a number as LeftCopyName writes it: digits of the given kind, no leading zero.
bool PlainNumber(std::string_view text, bool hex)
{
    if (text.empty() || text.size() > 16 || text[0] == '0')
        return false;
    return std::all_of(text.begin(), text.end(), [hex](char c) {
        return (c >= '0' && c <= '9') || (hex && c >= 'a' && c <= 'f');
    });
}

// The writer's process id of a copy's temporary name written on this system, or 0 when the name
// is not exactly of that form or was written under another system's tag.
pid_t LeftCopyWriter(std::string_view name)
{
    const std::string_view prefix = kLeftCopyPrefix, suffix = kLeftCopySuffix;
    if (SystemTag().empty() || name.size() <= prefix.size() + suffix.size() ||
        name.substr(0, prefix.size()) != prefix || name.substr(name.size() - suffix.size()) != suffix)
        return 0;
    std::string_view rest = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    std::string_view fields[4];
    for (std::string_view& field : fields) {
        const std::size_t dash = rest.find('-');
        field = rest.substr(0, dash);
        rest = dash == std::string_view::npos ? std::string_view() : rest.substr(dash + 1);
        if (dash == std::string_view::npos && &field != &fields[3])
            return 0;
    }
    if (!rest.empty() || !PlainNumber(fields[0], false) || fields[0].size() > 10 || !PlainNumber(fields[1], true) ||
        fields[2].size() != kLeftCopyRandom || fields[2].find_first_not_of(kRandomLetters) != std::string_view::npos ||
        fields[3] != SystemTag())
        return 0;
    const long long pid = std::stoll(std::string(fields[0]));
    return pid > 0 && pid <= 0x7FFFFFFF ? static_cast<pid_t>(pid) : 0;
}

// The folders swept in this run, by device and inode.
std::mutex& SweptLock()
{
    static std::mutex lock;
    return lock;
}

std::set<std::pair<std::uint64_t, std::uint64_t>>& Swept()
{
    static std::set<std::pair<std::uint64_t, std::uint64_t>> swept;
    return swept;
}

void ResetSwept()
{
    const std::lock_guard<std::mutex> hold(SweptLock());
    Swept().clear();
}
const GlobalReset kResetSwept(ResetStage::Host, &ResetSwept);

// Removes the temporary files that killed copies left in a target folder: only regular files of
// this user whose writing process no longer exists; a live process's copy is never touched. Each
// folder is swept once per run, so a tree copy does not list a folder again for every file.
void SweepLeftCopies(int dirFd, const std::string& dir)
{
    // The folder itself: the open one, or the one the path names.
    const char* folder = dirFd != AT_FDCWD || dir.empty() ? "." : dir.c_str();
    struct stat self {};
    if (::fstatat(dirFd, folder, &self, 0) != 0 || !S_ISDIR(self.st_mode))
        return;
    {
        const std::lock_guard<std::mutex> hold(SweptLock());
        if (!Swept().insert({self.st_dev, self.st_ino}).second)
            return;
    }
    const int listFd = ::openat(dirFd, folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return;
    DIR* listing = ::fdopendir(listFd);
    if (listing == nullptr) {
        ::close(listFd);
        return;
    }
    while (const struct dirent* e = ::readdir(listing)) {
        const pid_t writer = LeftCopyWriter(e->d_name);
        if (writer == 0 || writer == ::getpid() || ::kill(writer, 0) == 0 || errno != ESRCH)
            continue;
        // Only a file as a writer makes it: this user's plain file with no other name.
        struct stat st {};
        if (::fstatat(listFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == ::geteuid() && st.st_nlink == 1)
            ::unlinkat(listFd, e->d_name, 0);
    }
    ::closedir(listing);
}

}  // namespace

bool IdentifyExactEntry(std::string_view windowsPath, EntryIdentity& out)
{
    out = {};
    std::string host;
    return ExactHostPath(windowsPath, host) && IdentifyEntryAt(AT_FDCWD, host.c_str(), out);
}

bool IdentifyEntryAt(int dirFd, const char* name, EntryIdentity& out)
{
    out = {};
    struct stat st {};
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    Fill(st, out);
    return true;
}

WORD RenameToExactName(std::string_view from, std::string_view to, bool replace)
{
    const ResolvedPath source = ResolveWindowsPath(from);
    if (source.error != 0)
        return source.error;
    if (!source.exists)
        return kErrFileNotFound;
    return RenameHostToExactName(source.host, to, replace);
}

int CreatePrivateBeside(std::string_view windowsTarget, std::string& hostPath, WORD& error)
{
    std::string exact;
    if (!ExactHostPath(windowsTarget, exact)) {
        error = kErrPathNotFound;
        return -1;
    }
    std::string name;
    return CreatePrivateAt(AT_FDCWD, exact.substr(0, exact.find_last_of('/') + 1), hostPath, name, error);
}

void SweepLeftCopiesAt(int dirFd) { SweepLeftCopies(dirFd, std::string()); }

void SweepLeftCopiesBeside(std::string_view windowsTarget)
{
    std::string exact;
    if (ExactHostPath(windowsTarget, exact))
        SweepLeftCopies(AT_FDCWD, exact.substr(0, exact.find_last_of('/') + 1));
}

std::string LeftCopyName()
{
    static thread_local unsigned long long counter = 0;
    const std::string random = RandomNamePart(8);
    return random.empty() ? std::string() : LeftCopyName(random, ++counter);
}

int CreatePrivateAt(int dirFd, const std::string& hostDir, std::string& hostPath, std::string& name, WORD& error,
                    bool swept)
{
    error = 0;
    const std::string dir = hostDir.empty() || hostDir.back() == '/' ? hostDir : hostDir + "/";
    if (!swept)
        SweepLeftCopies(dirFd, dir);
    static thread_local unsigned long long counter = 0;
    for (int i = 0; i < 64; ++i) {
        // The random part makes the name unguessable for another program of the user; without
        // random bytes no name is made at all.
        const std::string random = RandomNamePart(8);
        if (random.empty()) {
            error = kErrAccessDenied;
            return -1;
        }
        name = LeftCopyName(random, ++counter);
        hostPath = dir + name;
        const char* at = dirFd == AT_FDCWD ? hostPath.c_str() : name.c_str();
        const int fd = ::openat(dirFd, at, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST) {
            error = Win32ErrorOf(errno);
            return -1;
        }
    }
    error = kErrFileExists;
    return -1;
}

WORD CloseDescriptor(int fd)
{
    return ::close(fd) == 0 ? WORD(0) : Win32ErrorOf(errno);
}

int DuplicateDescriptor(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }

void RemoveHostFile(const std::string& hostPath)
{
    ::unlink(hostPath.c_str());
}

void RemoveNameAt(int dirFd, const char* name) { ::unlinkat(dirFd, name, 0); }

WORD RenameHostToExactName(const std::string& hostFrom, std::string_view to, bool replace)
{
    return RenameEntryToExactName(AT_FDCWD, hostFrom, to, replace);
}

WORD RenameEntryToExactName(int dirFd, const std::string& name, std::string_view to, bool replace)
{
    // The target is a full host path: renameat takes it as it is, whatever dirFd holds.
    std::string target;
    if (!ExactHostPath(to, target))
        return kErrPathNotFound;
    return RenameAt(dirFd, name.c_str(), target.c_str(), replace);
}

WORD RenameAt(int dirFd, const char* from, const char* to, bool replace)
{
    return RenameBetween(dirFd, from, dirFd, to, replace);
}

WORD RenameBetween(int fromDir, const char* from, int toDir, const char* to, bool replace)
{
    if (!replace)
        return RenameNoReplaceBetween(fromDir, from, toDir, to);
    struct stat st {};
    if (::fstatat(toDir, to, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
        return kErrAccessDenied;
    if (const int fault = FaultBeforeRename(); fault != 0)
        return Win32ErrorOf(fault);
    return ::renameat(fromDir, from, toDir, to) == 0 ? WORD(0) : Win32ErrorOf(errno);
}

int CreateUnnamedAt(int dirFd)
{
    if (const int fault = FaultBeforeUnnamed(); fault != 0) {
        errno = fault;
        return -1;
    }
    return ::openat(dirFd, ".", O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
}

bool ClosesQuietly(int dirFd)
{
    constexpr unsigned long kQuiet[] = {0xEF53, 0x58465342, 0x9123683E, 0x01021994, 0xF2F52010, 0xCA451A4E};
    struct statfs fs {};
    if (::fstatfs(dirFd, &fs) != 0)
        return false;
    const auto type = static_cast<unsigned long>(fs.f_type);
    return std::find(std::begin(kQuiet), std::end(kQuiet), type) != std::end(kQuiet);
}

WORD NameUnnamedAt(int fd, int dirFd, const char* name)
{
    if (const int fault = FaultBeforeRename(); fault != 0)
        return Win32ErrorOf(fault);
    return LinkUnnamedFile(fd, dirFd, name);
}

WORD LinkUnnamedFile(int fd, int dirFd, const char* name)
{
    // By the descriptor itself (AT_EMPTY_PATH): Linux 6.10 and later let a process link a file it
    // opened itself; before that it needs a right a user's process does not have (ENOENT), and
    // the way is through the descriptor's entry in /proc, which names this very file but costs a
    // walk through /proc for every file. A kernel that refused once is not asked again.
    static std::atomic<bool> byDescriptorRefused {false};
    if (!byDescriptorRefused.load(std::memory_order_relaxed)) {
        if (::linkat(fd, "", dirFd, name, AT_EMPTY_PATH) == 0)
            return 0;
        if (errno != ENOENT)
            return errno == EEXIST ? kErrAlreadyExists : Win32ErrorOf(errno);
        byDescriptorRefused.store(true, std::memory_order_relaxed);
    }
    char self[40];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, self, dirFd, name, AT_SYMLINK_FOLLOW) == 0)
        return 0;
    return errno == EEXIST ? kErrAlreadyExists : Win32ErrorOf(errno);
}

bool FolderIsWithin(std::string_view folder, const EntryIdentity& ancestor)
{
    // The folder is opened once and its parents are walked from that handle, as for a held one.
    const ResolvedPath r = ResolveWindowsPath(folder);
    if (r.error != 0 || !r.exists)
        return false;
    const int fd = ::open(r.host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool within = HeldFolderIsWithin(fd, ancestor);
    ::close(fd);
    return within;
}

bool HeldFolderIsWithin(int folderFd, const EntryIdentity& ancestor)
{
    int fd = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    struct stat st {};
    bool within = false;
    while (fd >= 0 && ::fstat(fd, &st) == 0) {
        if (st.st_dev == ancestor.device && st.st_ino == ancestor.inode) {
            within = true;
            break;
        }
        // The root is its own parent.
        const int up = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat above {};
        const bool top = up < 0 || ::fstat(up, &above) != 0 || (above.st_dev == st.st_dev && above.st_ino == st.st_ino);
        ::close(fd);
        fd = up;
        if (top)
            break;
    }
    if (fd >= 0)
        ::close(fd);
    return within;
}

bool IdentifyEntry(std::string_view windowsPath, EntryIdentity& out)
{
    out = {};
    const ResolvedPath r = ResolveWindowsPath(windowsPath);
    if (r.error != 0 || !r.exists || !r.looked)
        return false;
    Fill(r.lst, out);
    return true;
}

bool IdentifyHandle(int fd, EntryIdentity& out)
{
    out = {};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    Fill(st, out);
    return true;
}

WORD CopyHandleData(int from, int to, std::int64_t count, std::int64_t& done, const struct stat* fromStatus)
{
    done = 0;
    constexpr std::int64_t kStep = std::int64_t(1) << 22;
    // Holes are looked for only in a file that has fewer blocks than its size needs.
    struct stat st {};
    const bool known = fromStatus != nullptr ? (st = *fromStatus, true) : ::fstat(from, &st) == 0;
    const bool sparse = known && st.st_blocks * 512 < st.st_size;
    const bool sized = known && S_ISREG(st.st_mode) && st.st_size > 0;
    while (done < count && !sparse) {
        const ssize_t n = CopyStep(from, to, static_cast<size_t>(std::min(kStep, count - done)), sized);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno == EDQUOT ? kErrDiskFull : Win32ErrorOf(errno);
        }
        if (n == 0)
            return 0;
        done += n;
    }
    while (done < count) {
        // A hole of the source is skipped on both sides; the size comes right at the end.
        const off_t here = ::lseek(from, 0, SEEK_CUR);
        const off_t data = ::lseek(from, here, SEEK_DATA);
        if (data < 0 && errno == ENXIO) {
            // No data after here: a hole up to the file's end (never beyond it, so that a caller
            // that reads on to the end finds the end).
            const std::int64_t rest = std::min<std::int64_t>(count - done, st.st_size - here);
            if (rest <= 0)
                return 0;
            ::lseek(from, here + rest, SEEK_SET);
            const off_t end = ::lseek(to, rest, SEEK_CUR);
            if (end < 0 || ::ftruncate(to, end) != 0)
                return Win32ErrorOf(errno);
            done += rest;
            return 0;
        }
        if (data > here) {
            const std::int64_t skip = std::min<std::int64_t>(data - here, count - done);
            ::lseek(from, here + skip, SEEK_SET);
            if (::lseek(to, skip, SEEK_CUR) < 0)
                return Win32ErrorOf(errno);
            done += skip;
            if (done == count) {
                const off_t end = ::lseek(to, 0, SEEK_CUR);
                if (::ftruncate(to, end) != 0)
                    return Win32ErrorOf(errno);
                return 0;
            }
        } else if (data < 0) {
            ::lseek(from, here, SEEK_SET);
        }
        const ssize_t n = CopyStep(from, to, static_cast<size_t>(std::min(kStep, count - done)), sized);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno == EDQUOT ? kErrDiskFull : Win32ErrorOf(errno);
        }
        if (n == 0)
            break;
        done += n;
    }
    return 0;
}

WORD CopyHandleMetadata(int from, int to, const struct stat* fromStatus)
{
    struct stat st {}, copy {};
    if (fromStatus != nullptr)
        st = *fromStatus;
    else if (::fstat(from, &st) != 0)
        return Win32ErrorOf(errno);
    // The copy's owner matters only for set-user-id and set-group-id.
    if ((st.st_mode & (S_ISUID | S_ISGID)) == 0)
        copy = st;
    else if (::fstat(to, &copy) != 0)
        return Win32ErrorOf(errno);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::fchmod(to, KeptModeBits(st, copy)) != 0 || ::futimens(to, times) != 0)
        return Win32ErrorOf(errno);
    return 0;
}

mode_t KeptModeBits(const struct stat& source, const struct stat& copy)
{
    mode_t mode = source.st_mode & 07777;
    // Set-user-id and set-group-id run the file as its owner and group: a copy owned by someone
    // else (root copying another user's program) must not carry them, as cp -p drops them.
    if (copy.st_uid != source.st_uid || copy.st_gid != source.st_gid)
        mode &= ~mode_t(S_ISUID | S_ISGID);
    return mode;
}

WORD SyncHandle(int fd)
{
    return ::fsync(fd) == 0 ? WORD(0) : Win32ErrorOf(errno);
}

WORD SyncFileSystem(int fd)
{
    if (const int fault = FaultBeforeSync(); fault != 0)
        return Win32ErrorOf(fault);
    // A write-back error since this descriptor was opened is reported here, once.
    return ::syncfs(fd) == 0 ? WORD(0) : Win32ErrorOf(errno);
}

bool FlushesWholeFileSystem(int fd)
{
    constexpr long kFuseMagic = 0x65735546;
    struct statfs fs {};
    return ::fstatfs(fd, &fs) == 0 && static_cast<long>(fs.f_type) != kFuseMagic;
}

WORD CopyLinkEntry(std::string_view from, std::string_view to)
{
    const ResolvedPath source = ResolveWindowsPath(from);
    if (source.error != 0)
        return source.error;
    if (!source.exists)
        return kErrFileNotFound;
    std::string targetHost;
    if (!ExactHostPath(to, targetHost))
        return kErrPathNotFound;
    return CopyLinkEntryAt(AT_FDCWD, source.host.c_str(), AT_FDCWD, targetHost.c_str());
}

WORD CopyLinkEntryAt(int fromDir, const char* from, int toDir, const char* to)
{
    std::vector<char> text(4096);
    const ssize_t n = ::readlinkat(fromDir, from, text.data(), text.size() - 1);
    if (n < 0)
        return Win32ErrorOf(errno);
    text[static_cast<size_t>(n)] = 0;
    if (const int fault = FaultBeforeWrite(); fault != 0)
        return Win32ErrorOf(fault);
    if (::symlinkat(text.data(), toDir, to) != 0)
        return errno == EEXIST ? kErrAlreadyExists : Win32ErrorOf(errno);
    // The link keeps its own time, as cp -a keeps it.
    struct stat st {};
    if (::fstatat(fromDir, from, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::utimensat(toDir, to, times, AT_SYMLINK_NOFOLLOW);
    }
    return 0;
}

}  // namespace kvhost
