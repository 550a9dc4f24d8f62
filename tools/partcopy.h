// Moving the bytes of one part of a split file, for split and combine alike: count bytes from the
// current position of an open input into a new file, folded into the running CRC-32 on the way.
//
// With the long-name functions a handle is the host's descriptor: the kernel copies the bytes
// (no pass through the program's memory), while a second reader of the same file, at offsets of
// its own, folds them into the CRC on another core. Otherwise the bytes pass through one buffer
// of ChunkSize bytes, read, written and folded while they are in the cache. A split onto a fixed
// disk, whose parts all wait for the whole set, copies several parts at once (PartCopies).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/fileio.h"
#include "foundation/unpacktarget.h"
#include "platform/win16/wintypes.h"

namespace tools {

// The buffer of the copy through the program's memory: few calls, and the CRC taken on each
// piece while it is in the cache.
constexpr std::size_t PartChunkSize = std::size_t(1) << 20;

enum class PartCopyResult { Done, ReadError, WriteError, Stopped };

// Called after each piece with the bytes of the part copied so far; true stops the copy.
using PartCopyProgress = std::function<bool(std::uint64_t copied)>;

// Copies count bytes from `from` (at its current position, which moves on by what was copied)
// to `to`, and folds them into crc; `start` is that position, where the CRC's reader begins.
// buffer serves the copy through memory (PartChunkSize bytes or more). Stopped leaves crc
// undefined: a stopped run writes no CRC.
PartCopyResult CopyPartWithCrc(FsHandle from, std::uint64_t start, std::uint64_t count, UnpackOutput& to,
                               std::vector<BYTE>& buffer, DWORD& crc, const PartCopyProgress& progress);

class CrcBeside;

// The parts of a split copied beside the split's own loop. Each part is a file of its own, so two
// parts are copied at once, each by a thread of its own that reads the input through a descriptor
// of its own (the kernel copies the bytes), while a third thread folds the whole input into the
// CRC. The loop opens the parts and asks its questions on its own thread, and so does the
// progress: the copies only count what they have copied.
class PartCopies {
public:
    // Copies of an input of `size` bytes, its CRC folded on from crc. nullptr where the parts go
    // one by one instead: without the long-name functions, on a machine of fewer than three cores,
    // or when the input cannot be read through a second descriptor.
    static std::unique_ptr<PartCopies> Start(FsHandle from, std::uint64_t size, DWORD crc);
    PartCopies(const PartCopies&) = delete;
    PartCopies& operator=(const PartCopies&) = delete;
    // Stops the copies still running and waits for every thread.
    ~PartCopies();

    // Queues the copy of count bytes of the input from offset into `to`, which must live until
    // Finish or the end of this object. While both copiers are busy it waits, telling progress
    // (every byte copied so far) on the caller's thread. Done, or how an earlier copy ended.
    PartCopyResult Add(std::uint64_t offset, std::uint64_t count, UnpackOutput& to, const PartCopyProgress& progress);
    // Waits for every copy, telling progress, then for the CRC of the whole input.
    PartCopyResult Finish(DWORD& crc, const PartCopyProgress& progress);
    // Bytes queued but not yet copied.
    [[nodiscard]] std::uint64_t Pending();

    // Made by Start: the input's descriptor and the copiers' own descriptors of it (closed here).
    PartCopies(int input, std::uint64_t size, DWORD crc, std::vector<int> readers);

private:
    struct Job {
        std::uint64_t offset = 0;
        std::uint64_t count = 0;
        UnpackOutput* to = nullptr;
    };
    void Work(int reader);
    PartCopyResult CopyJob(int reader, const Job& job);
    // Waits until `ready` holds (under the lock), telling progress; Done, or how the copies ended.
    PartCopyResult WaitFor(const std::function<bool()>& ready, const PartCopyProgress& progress);

    std::vector<int> readers_;
    std::unique_ptr<CrcBeside> crc_;
    std::mutex mutex_;
    std::condition_variable work_;     // a job was queued, or the copies stop
    std::condition_variable changed_;  // bytes were copied, or a copy ended
    std::deque<Job> jobs_;
    int inFlight_ = 0;                 // jobs queued or running
    std::uint64_t queued_ = 0;
    std::uint64_t copied_ = 0;
    PartCopyResult result_ = PartCopyResult::Done;
    bool stop_ = false;
    std::vector<std::thread> copiers_; // last: they start once the rest is set
};

} // namespace tools
