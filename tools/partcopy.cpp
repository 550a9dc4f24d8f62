#include "tools/partcopy.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>

#include "foundation/checksum.h"

// ---- constants ----

namespace {

// The kernel copies a part in steps of this size, with the progress told between them.
constexpr std::uint64_t KernelStep = std::uint64_t(8) << 20;

// ---- the CRC beside the copy ----

// The CRC of a part taken beside its copy: a second reader of the same open file, at offsets of
// its own, folds the part into the CRC on another core while the kernel copies it.
class CrcBeside {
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
        std::vector<BYTE> buffer(tools::PartChunkSize);
        std::uint64_t at = 0;
        while (at < size && !stop_) {
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size - at, buffer.size()));
            const ssize_t n = ::pread(fd, buffer.data(), want, static_cast<off_t>(start + at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            Crc32Update(buffer.data(), static_cast<std::size_t>(n), crc_);
            at += static_cast<std::uint64_t>(n);
        }
        whole_ = at == size;
    }

    DWORD crc_;
    bool whole_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_; // last: it starts once the rest is set
};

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
    CrcBeside beside(fd, start, count, crc);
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
