#include "platform/host/replacefile.h"

#include <cerrno>
#include <cstdlib>
#include <map>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/hosttemp.h"

namespace kvhost {

namespace {

// ---- constants ----

constexpr int kTempNameTries = 100;
constexpr std::size_t kTempNameLength = 12;
// Files changed less than this before they were read are read again at the next call: FAT
// keeps times in 2-second steps, and Linux file systems in steps of a clock tick.
constexpr time_t kTimeGranularitySeconds = 2;

// ---- file-local helpers ----

bool WriteAll(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string FolderOf(const std::string& target)
{
    const size_t slash = target.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
}

void SyncFolder(const std::string& target)
{
    const int dfd = open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
}

// A new private file beside the target under a random name; -1 when none could be made.
int CreateBeside(const std::string& target, std::string& temp)
{
    for (int i = 0; i < kTempNameTries; ++i) {
        const std::string part = RandomNamePart(kTempNameLength);
        if (part.empty())
            return -1;
        temp = target + "." + part;
        const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

FileStamp StampFromStat(const struct stat& st)
{
    FileStamp s;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtime = st.st_mtim;
    s.ctime = st.st_ctim;
    return s;
}

}  // namespace

// ---- replacing ----

std::string ReplaceTarget(const std::string& hostPath)
{
    std::string target = hostPath;
    if (char* real = realpath(hostPath.c_str(), nullptr)) {
        target = real;
        std::free(real);
    }
    return target;
}

bool ReplaceFileContents(const std::string& hostPath, const std::string& data, bool privateMode)
{
    const std::string target = ReplaceTarget(hostPath);
    std::string temp;
    const int fd = CreateBeside(target, temp);
    if (fd < 0)
        return false;
    bool ok = true;
    struct stat st {};
    if (privateMode)
        ok = fchmod(fd, 0600) == 0;
    else if (stat(target.c_str(), &st) == 0)
        ok = fchmod(fd, st.st_mode & 07777) == 0;
    ok = ok && WriteAll(fd, data) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    // rename replaces the old file in one step: there is no moment without a file, and no gap in
    // which another program could place its own file under the name.
    if (!ok || rename(temp.c_str(), target.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    SyncFolder(target);
    return true;
}

// ---- the writers' lock ----

namespace {

// The files whose lock this thread holds, with how many holders nest in it. Another thread of
// the process opens the lock file anew and waits, as another program does.
thread_local std::map<std::string, int> locksHeldHere;

}  // namespace

SettingsFileLock::SettingsFileLock(const std::string& hostPath) : target_(ReplaceTarget(hostPath))
{
    if (auto held = locksHeldHere.find(target_); held != locksHeldHere.end()) {
        ++held->second;
        nested_ = true;
        return;
    }
    const size_t slash = target_.rfind('/');
    const std::string lockPath = slash == std::string::npos
                                     ? "." + target_ + ".lock"
                                     : target_.substr(0, slash + 1) + "." + target_.substr(slash + 1) + ".lock";
    fd_ = open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0)
        return;
    while (flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            close(fd_);
            fd_ = -1;
            return;
        }
    }
    locksHeldHere[target_] = 1;
}

SettingsFileLock::~SettingsFileLock()
{
    if (nested_) {
        --locksHeldHere[target_];
        return;
    }
    if (fd_ >= 0) {
        locksHeldHere.erase(target_);
        close(fd_);  // closing the last descriptor releases the lock
    }
}

// ---- stamps ----

bool FileStamp::SameFile(const FileStamp& other) const
{
    return dev == other.dev && ino == other.ino && size == other.size &&
           mtime.tv_sec == other.mtime.tv_sec && mtime.tv_nsec == other.mtime.tv_nsec;
}

bool FileStamp::Untouched(const FileStamp& other) const
{
    return SameFile(other) && ctime.tv_sec == other.ctime.tv_sec && ctime.tv_nsec == other.ctime.tv_nsec;
}

bool FileStamp::StillValid(const FileStamp& other) const
{
    return SameFile(other) && mtime.tv_sec + kTimeGranularitySeconds < readAt.tv_sec;
}

std::optional<FileStamp> StampOf(const std::string& hostPath)
{
    struct stat st {};
    if (stat(hostPath.c_str(), &st) != 0)
        return std::nullopt;
    return StampFromStat(st);
}

bool ReadSettingsFile(const std::string& hostPath, std::string& data, std::optional<FileStamp>& stamp)
{
    data.clear();
    stamp.reset();
    timespec readAt{};
    clock_gettime(CLOCK_REALTIME, &readAt);
    const int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0;
    if (ok && st.st_size > 0)
        data.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    while (ok) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        data.append(buf, static_cast<size_t>(n));
    }
    // The stamp after the read: a change in place during it shows as a newer time.
    ok = ok && fstat(fd, &st) == 0;
    close(fd);
    if (!ok) {
        data.clear();
        return false;
    }
    stamp = StampFromStat(st);
    stamp->readAt = readAt;
    return true;
}

}  // namespace kvhost
