#include "tools/partcopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <thread>

#include "foundation/checksum.h"

// ---- constants ----

namespace {

// The kernel copies a part in steps of this size, with the progress told between them.
constexpr std::uint64_t KernelStep = std::uint64_t(8) << 20;
// The CRC's reader takes the part in pieces of this size, which stay in the core's cache between
// the read and the fold.
constexpr std::uint64_t CrcPiece = std::uint64_t(256) << 10;
// Parts copied at once beside the split's loop, and the cores that takes (one more folds the CRC).
constexpr int Copiers = 2;
constexpr unsigned CoresForCopies = 3;

} // namespace

// ---- the CRC beside the copy ----

// The CRC of a part taken beside its copy: a second reader of the same open file, at offsets of
// its own, folds the part into the CRC on another core while the kernel copies it.
class tools::CrcBeside {
public:
    CrcBeside(int fd, std::uint64_t start, std::uint64_t size, DWORD crc)
        : crc_(crc), thread_([this, fd, start, size] { Fold(fd, start, size); })
    {
    }
    CrcBeside(const CrcBeside&) = delete;
    CrcBeside& operator=(const CrcBeside&) = delete;
    ~CrcBeside()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    // Waits for the whole part: false when it could not be read to its end.
    bool Finish(DWORD& crc)
    {
        thread_.join();
        crc = crc_;
        return whole_;
    }

private:
    void Fold(int fd, std::uint64_t start, std::uint64_t size)
    {
        // Left as it comes (each piece is read into it before it is folded), and no larger than the
        // part: a small part costs no large buffer.
        const std::size_t room = static_cast<std::size_t>(std::clamp<std::uint64_t>(size, 1, CrcPiece));
        const std::unique_ptr<BYTE[]> buffer = std::make_unique_for_overwrite<BYTE[]>(room);
        std::uint64_t at = 0;
        while (at < size && !stop_) {
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size - at, room));
            const ssize_t n = ::pread(fd, buffer.get(), want, static_cast<off_t>(start + at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            Crc32Update(buffer.get(), static_cast<std::size_t>(n), crc_);
            at += static_cast<std::uint64_t>(n);
        }
        whole_ = at == size;
    }

    DWORD crc_;
    bool whole_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_; // last: it starts once the rest is set
};

namespace {

// ---- the two ways of copying ----

tools::PartCopyResult CopyThroughMemory(FsHandle from, std::uint64_t count, UnpackOutput& to,
                                        std::vector<BYTE>& buffer, DWORD& crc, const tools::PartCopyProgress& progress)
{
    std::uint64_t copied = 0;
    while (copied < count) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(count - copied, buffer.size()));
        const std::size_t got = FsReadLong(from, buffer.data(), want);
        if (LastFileError != 0 || got != want)
            return tools::PartCopyResult::ReadError;
        if (!to.Write(buffer.data(), got))
            return tools::PartCopyResult::WriteError;
        Crc32Update(buffer.data(), got, crc);
        copied += got;
        if (progress(copied))
            return tools::PartCopyResult::Stopped;
    }
    return tools::PartCopyResult::Done;
}

tools::PartCopyResult CopyByKernel(FsHandle from, std::uint64_t start, std::uint64_t count, UnpackOutput& to,
                                   DWORD& crc, const tools::PartCopyProgress& progress)
{
    // A handle of the long-name functions is the host's descriptor of the open file.
    const int fd = static_cast<int>(from);
    tools::CrcBeside beside(fd, start, count, crc);
    std::uint64_t copied = 0;
    while (copied < count) {
        const std::uint64_t want = std::min<std::uint64_t>(count - copied, KernelStep);
        std::uint64_t done = 0;
        if (!to.CopyFrom(fd, want, done))
            return tools::PartCopyResult::WriteError;
        if (done != want)
            return tools::PartCopyResult::ReadError;
        copied += done;
        if (progress(copied))
            return tools::PartCopyResult::Stopped;
    }
    return beside.Finish(crc) ? tools::PartCopyResult::Done : tools::PartCopyResult::ReadError;
}

} // namespace

// ---- the part's copy ----

namespace tools {

PartCopyResult CopyPartWithCrc(FsHandle from, std::uint64_t start, std::uint64_t count, UnpackOutput& to,
                               std::vector<BYTE>& buffer, DWORD& crc, const PartCopyProgress& progress)
{
    if (LongNameMode)
        return CopyByKernel(from, start, count, to, crc, progress);
    if (buffer.size() < PartChunkSize)
        buffer.resize(PartChunkSize);
    return CopyThroughMemory(from, count, to, buffer, crc, progress);
}

} // namespace tools

// ---- the parts copied beside the loop ----

namespace {

// A descriptor of its own for the open file fd (the same file, never another one of its name: the
// descriptor's entry in /proc leads to the file itself), at a position of its own; -1 when none.
int ReaderOf(int fd)
{
    char self[40];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    const int reader = ::open(self, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    struct stat was {}, is {};
    if (reader >= 0 && ::fstat(fd, &was) == 0 && ::fstat(reader, &is) == 0 && was.st_dev == is.st_dev &&
        was.st_ino == is.st_ino)
        return reader;
    if (reader >= 0)
        ::close(reader);
    return -1;
}

} // namespace

namespace tools {

std::unique_ptr<PartCopies> PartCopies::Start(FsHandle from, std::uint64_t size, DWORD crc)
{
    if (!LongNameMode || std::thread::hardware_concurrency() < CoresForCopies)
        return nullptr;
    // A handle of the long-name functions is the host's descriptor of the open file.
    const int fd = static_cast<int>(from);
    std::vector<int> readers;
    for (int i = 0; i < Copiers; ++i) {
        const int reader = ReaderOf(fd);
        if (reader < 0) {
            for (const int r : readers)
                ::close(r);
            return nullptr;
        }
        readers.push_back(reader);
    }
    return std::make_unique<PartCopies>(fd, size, crc, std::move(readers));
}

PartCopies::PartCopies(int input, std::uint64_t size, DWORD crc, std::vector<int> readers)
    : readers_(std::move(readers)), crc_(std::make_unique<CrcBeside>(input, 0, size, crc))
{
    for (const int reader : readers_)
        copiers_.emplace_back([this, reader] { Work(reader); });
}

PartCopies::~PartCopies()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    work_.notify_all();
    for (std::thread& t : copiers_)
        t.join();
    for (const int reader : readers_)
        ::close(reader);
}

void PartCopies::Work(int reader)
{
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            work_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            if (stop_)
                return;
            job = jobs_.front();
            jobs_.pop_front();
            // After a failed copy the parts still queued are not begun.
            if (result_ != PartCopyResult::Done)
                job.count = 0;
        }
        const PartCopyResult r = job.count == 0 ? PartCopyResult::Done : CopyJob(reader, job);
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            --inFlight_;
            if (r != PartCopyResult::Done && result_ == PartCopyResult::Done)
                result_ = r;
        }
        changed_.notify_all();
    }
}

PartCopyResult PartCopies::CopyJob(int reader, const Job& job)
{
    if (::lseek(reader, static_cast<off_t>(job.offset), SEEK_SET) < 0)
        return PartCopyResult::ReadError;
    std::uint64_t copied = 0;
    while (copied < job.count) {
        const std::uint64_t want = std::min<std::uint64_t>(job.count - copied, KernelStep);
        std::uint64_t done = 0;
        if (job.to->CopyFromBeside(reader, want, done) != 0 || job.to->OverDeclaredSize())
            return PartCopyResult::WriteError;
        if (done != want)
            return PartCopyResult::ReadError;
        copied += done;
        const std::lock_guard<std::mutex> lock(mutex_);
        copied_ += done;
        // A copy that failed, or a stopped run, ends the others at their next step.
        if (stop_ || result_ != PartCopyResult::Done)
            return PartCopyResult::Done;
        changed_.notify_all();
    }
    return PartCopyResult::Done;
}

PartCopyResult PartCopies::WaitFor(const std::function<bool()>& ready, const PartCopyProgress& progress)
{
    std::unique_lock<std::mutex> lock(mutex_);
    std::uint64_t told = ~std::uint64_t(0);
    for (;;) {
        if (result_ != PartCopyResult::Done)
            return result_;
        if (copied_ != told) {
            told = copied_;
            lock.unlock();
            const bool stop = progress(told);
            lock.lock();
            if (stop) {
                stop_ = true;
                result_ = PartCopyResult::Stopped;
                work_.notify_all();
                return result_;
            }
            continue;
        }
        if (ready())
            return PartCopyResult::Done;
        changed_.wait(lock);
    }
}

PartCopyResult PartCopies::Add(std::uint64_t offset, std::uint64_t count, UnpackOutput& to,
                               const PartCopyProgress& progress)
{
    const PartCopyResult r = WaitFor([this] { return inFlight_ < Copiers; }, progress);
    if (r != PartCopyResult::Done)
        return r;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back({offset, count, &to});
        ++inFlight_;
        queued_ += count;
    }
    work_.notify_one();
    return PartCopyResult::Done;
}

PartCopyResult PartCopies::Finish(DWORD& crc, const PartCopyProgress& progress)
{
    const PartCopyResult r = WaitFor([this] { return inFlight_ == 0; }, progress);
    if (r != PartCopyResult::Done)
        return r;
    return crc_->Finish(crc) ? PartCopyResult::Done : PartCopyResult::ReadError;
}

std::uint64_t PartCopies::Pending()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return queued_ - copied_;
}

} // namespace tools
