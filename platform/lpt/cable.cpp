// The virtual printer cable: a shared-memory segment per cable name, two ends held by locks.
#include "platform/lpt/cable.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

#include "platform/host/hosttemp.h"

namespace kvlpt {

// ---- the segment ----

// Each line byte sits in a word of its own, since the futex calls wait and wake on 32-bit words;
// only the low byte is ever set. cut holds the test hook's cut lines of each end; waiting[n]
// counts the waits asleep on data[n], so that an end that changes its lines calls the kernel to
// wake the other only when the other sleeps.
struct CableSegment {
    std::atomic<std::uint32_t> data[2];
    std::atomic<std::uint32_t> cut[2];
    std::atomic<std::uint32_t> waiting[2];
};
static_assert(std::atomic<std::uint32_t>::is_always_lock_free, "the cable's words are shared between processes");
static_assert(sizeof(std::atomic<std::uint32_t>) == 4, "a futex word is 32 bits");

namespace {

constexpr const char* kInUse = "Port is already in use!";
// Reads of an unchanged status before a read waits for the other end: enough that a peer busy on
// another core answers a handshake step before the reader sleeps (a sleep and its wake-up cost far
// more than a step: a run of blocks between two processes took seven times as long with 100).
constexpr int kPatientReads = 2000;
// A yield is a system call (dear in a virtual machine): a spinning reader yields once in this
// many reads; with 100 the yields took most of a transfer's time.
constexpr int kReadsBeforeYield = 1000;

std::uint32_t* FutexWord(std::atomic<std::uint32_t>& word)
{
    return reinterpret_cast<std::uint32_t*>(&word);
}

void WakeAll(std::atomic<std::uint32_t>& word)
{
    ::syscall(SYS_futex, FutexWord(word), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

// Sleeps at most `wait` while word still holds seen, counted in waiting so that the writer of the
// word wakes it (the segment is shared between processes, so the wait is not a private one). The
// count goes up before the kernel compares the word, and the writer changes the word before it
// reads the count: either the writer sees the sleeper, or the kernel sees the new word.
void SleepWhile(std::atomic<std::uint32_t>& word, std::atomic<std::uint32_t>& waiting, std::uint32_t seen,
                const timespec& wait)
{
    waiting.fetch_add(1);
    ::syscall(SYS_futex, FutexWord(word), FUTEX_WAIT, seen, &wait, nullptr, 0);
    waiting.fetch_sub(1);
}

// Reads of the other end's word before a wait for a change sleeps: a peer busy on another core
// answers a handshake step within them (a few hundred microseconds, yielding now and then), so
// most steps never reach the kernel; with 2,000 a file's bytes took about 1.5 times as long.
constexpr int kSpinReads = 20000;

// An open-file-description lock on one byte of the segment file (byte 0 end 0, byte 1 end 1,
// both for "no end held"): it belongs to this open of the file, so two ends in one process hold
// apart, and the kernel drops it when the file is closed or the process dies.
bool TryLock(int fd, off_t start, off_t length)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// The segment file of this user alone: a regular file, owned by us, no access for others.
bool IsPrivateSegment(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

bool IsUnlinked(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) != 0 || st.st_nlink == 0;
}

bool ValidName(const std::string& name)
{
    if (name.empty() || name.size() > 64)
        return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_';
        if (!ok)
            return false;
    }
    return true;
}

}  // namespace

// ---- the crossed lines ----

std::uint8_t CrossedStatus(std::uint8_t peerData, std::uint8_t cutLines)
{
    const unsigned pins = (peerData | cutLines) & 0x1Fu;
    return static_cast<std::uint8_t>(((pins & 0x0Fu) << 3) | ((pins & 0x10u) != 0 ? 0u : 0x80u));
}

std::string CableSegmentPath(const std::string& name)
{
    if (!ValidName(name))
        return {};
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string dir = (runtime != nullptr && *runtime == '/') ? std::string(runtime) : kvhost::TempDirectoryHost();
    if (dir.empty())
        return {};
    return dir + "/korvane-cable-" + name;
}

// ---- an end ----

std::unique_ptr<CableEnd> CableEnd::Open(const std::string& name, std::string& error)
{
    const std::string path = CableSegmentPath(name);
    if (path.empty()) {
        error = "Bad cable name: " + name;
        return nullptr;
    }
    // A closing last end may unlink the segment between our open and our lock: then open again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            error = "Cannot open the cable " + path;
            return nullptr;
        }
        if (!IsPrivateSegment(fd)) {
            ::close(fd);
            error = "The cable " + path + " is not this user's alone";
            return nullptr;
        }
        int side = -1;
        if (TryLock(fd, 0, 1))
            side = 0;
        else if (TryLock(fd, 1, 1))
            side = 1;
        if (side < 0 || IsUnlinked(fd)) {
            const bool retry = IsUnlinked(fd);
            ::close(fd);
            if (retry)
                continue;
            error = kInUse;
            return nullptr;
        }
        if (::ftruncate(fd, sizeof(CableSegment)) != 0) {
            ::close(fd);
            error = "Cannot size the cable " + path;
            return nullptr;
        }
        void* map = ::mmap(nullptr, sizeof(CableSegment), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (map == MAP_FAILED) {
            ::close(fd);
            error = "Cannot map the cable " + path;
            return nullptr;
        }
        auto* segment = static_cast<CableSegment*>(map);
        // An end left by a crashed process keeps its last lines: a new holder starts idle.
        segment->cut[side].store(0);
        segment->data[side].store(0);
        WakeAll(segment->data[side]);
        return std::unique_ptr<CableEnd>(new CableEnd(fd, segment, side, path));
    }
    error = kInUse;
    return nullptr;
}

CableEnd::CableEnd(int fd, CableSegment* segment, int side, std::string path)
    : fd_(fd), segment_(segment), side_(side), path_(std::move(path))
{
}

CableEnd::~CableEnd()
{
    segment_->data[side_].store(0);
    segment_->cut[side_].store(0);
    WakeAll(segment_->data[side_]);
    ::munmap(segment_, sizeof(CableSegment));
    // The last end takes the segment away; the other end's lock keeps it while that end lives.
    if (TryLock(fd_, 0, 2) && !IsUnlinked(fd_))
        ::unlink(path_.c_str());
    ::close(fd_);
}

void CableEnd::WriteData(std::uint8_t value)
{
    if (segment_->data[side_].exchange(value) != value && segment_->waiting[side_].load() != 0)
        WakeAll(segment_->data[side_]);
}

std::uint8_t CableEnd::ReadData() const { return static_cast<std::uint8_t>(segment_->data[side_].load()); }

std::uint8_t CableEnd::ReadStatus()
{
    std::atomic<std::uint32_t>& peer = segment_->data[1 - side_];
    std::uint32_t lines = peer.load();
    std::uint8_t status = CrossedStatus(static_cast<std::uint8_t>(lines),
                                        static_cast<std::uint8_t>(segment_->cut[1 - side_].load()));
    if (status != lastStatus_) {
        lastStatus_ = status;
        sameReads_ = 0;
        return status;
    }
    if (++sameReads_ < kPatientReads) {
        // Both ends may share one core: now and then let the other run.
        if (sameReads_ % kReadsBeforeYield == 0)
            ::sched_yield();
        return status;
    }
    sameReads_ = 0;
    ++sleeps_;
    SleepWhile(peer, segment_->waiting[1 - side_], lines, timespec{0, 1000 * 1000});
    lines = peer.load();
    status = CrossedStatus(static_cast<std::uint8_t>(lines), static_cast<std::uint8_t>(segment_->cut[1 - side_].load()));
    lastStatus_ = status;
    return status;
}

std::uint8_t CableEnd::WaitStatusChange(std::uint8_t seen, int maxMs)
{
    std::atomic<std::uint32_t>& peer = segment_->data[1 - side_];
    const auto status = [&](std::uint32_t lines) {
        return CrossedStatus(static_cast<std::uint8_t>(lines), static_cast<std::uint8_t>(segment_->cut[1 - side_].load()));
    };
    // The status is worked out again only when the peer's words change.
    std::uint32_t lastLines = ~0u;
    std::uint32_t lastCut = ~0u;
    for (int i = 0; i < kSpinReads; ++i) {
        const std::uint32_t lines = peer.load(std::memory_order_acquire);
        const std::uint32_t cut = segment_->cut[1 - side_].load(std::memory_order_relaxed);
        if (lines != lastLines || cut != lastCut) {
            const std::uint8_t now = CrossedStatus(static_cast<std::uint8_t>(lines), static_cast<std::uint8_t>(cut));
            if (now != seen)
                return Changed(now);
            lastLines = lines;
            lastCut = cut;
        }
        // Both ends may share one core: now and then let the other run.
        if (i % kReadsBeforeYield == kReadsBeforeYield - 1)
            ::sched_yield();
    }
    timespec deadline{};
    ::clock_gettime(CLOCK_MONOTONIC, &deadline);
    const std::int64_t end = deadline.tv_sec * 1000000000LL + deadline.tv_nsec + std::int64_t(maxMs) * 1000000;
    for (;;) {
        const std::uint32_t lines = peer.load();
        const std::uint8_t now = status(lines);
        timespec at{};
        ::clock_gettime(CLOCK_MONOTONIC, &at);
        const std::int64_t left = end - (at.tv_sec * 1000000000LL + at.tv_nsec);
        if (now != seen)
            return Changed(now);
        if (left <= 0)
            return lastStatus_ = now;
        ++sleeps_;
        SleepWhile(peer, segment_->waiting[1 - side_], lines, timespec{left / 1000000000, left % 1000000000});
    }
}

void CableEnd::CutLine(int line)
{
    const std::uint32_t cut = line < 0 ? 0u : (segment_->cut[side_].load() | (1u << (line & 7)));
    segment_->cut[side_].store(cut & 0x1Fu);
}

}  // namespace kvlpt
