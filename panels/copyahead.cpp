#include "panels/copyahead.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "platform/host/hostcopy.h"
#include "platform/host/hostfolder.h"

namespace {

// How long the engine waits for a copy before it lets the idle work run.
constexpr auto kIdleEvery = std::chrono::milliseconds(20);
// A source is read in steps of this size; a file that grew while it was copied is copied on
// until a read gives nothing, as the engine does.
constexpr std::int64_t kStep = std::int64_t(1) << 22;

void CloseQuietly(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

} // namespace

AheadCopy CopyFileAhead(const AheadJob& job)
{
    AheadCopy copy;
    const int from = ::openat(job.sourceDir, job.hostName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (from < 0)
        return copy;
    struct stat st {};
    DWORD states = 0;
    if (!kvhost::StatusOfOpenFile(from, st, states) || !S_ISREG(st.st_mode)) {
        ::close(from);
        return copy;
    }
    if (st.st_size > job.largest) {
        ::close(from);
        copy.state = AheadCopy::State::Large;
        return copy;
    }
    int to = kvhost::CreateUnnamedAt(job.targetDir);
    bool good = to >= 0;
    std::int64_t total = 0;
    for (;;) {
        if (!good)
            break;
        std::int64_t moved = 0;
        const std::int64_t want = total < st.st_size ? std::min(kStep, st.st_size - total) : kStep;
        good = kvhost::CopyHandleData(from, to, want, moved, &st) == 0;
        total += moved;
        if (good && moved == 0) {
            good = total >= st.st_size; // a source that became shorter is the engine's to report
            break;
        }
    }
    good = good && kvhost::CopyHandleMetadata(from, to, &st) == 0;
    ::close(from);
    if (good && !job.targetClosesQuietly) {
        // Closed before it has a name where a close may report a failed write; a second
        // descriptor names it.
        const int naming = kvhost::DuplicateDescriptor(to);
        good = kvhost::CloseDescriptor(to) == 0 && naming >= 0;
        to = naming;
    }
    if (!good) {
        CloseQuietly(to);
        return copy;
    }
    copy.state = AheadCopy::State::Ready;
    copy.fd = to;
    copy.size = total;
    copy.attributes = kvhost::CompleteUnlookedAttributes(job.unlookedAttributes, st, states);
    return copy;
}

unsigned CopyAhead::WorkersForThisMachine()
{
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return std::min(cores, 4u);
}

CopyAhead::CopyAhead(unsigned workers)
{
    for (unsigned i = 0; i < workers; ++i)
        threads_.emplace_back([this] { Work(); });
}

CopyAhead::~CopyAhead()
{
    DropAll();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    queued_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

std::size_t CopyAhead::Add(AheadJob job, bool wake)
{
    std::size_t ticket = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ticket = nextTicket_++;
        auto slot = std::make_shared<Slot>();
        slot->job = std::move(job);
        slots_.emplace(ticket, std::move(slot));
    }
    if (wake)
        queued_.notify_one();
    return ticket;
}

void CopyAhead::WakeWorkers() { queued_.notify_all(); }

AheadCopy CopyAhead::Take(std::size_t ticket, const std::function<void()>& idle)
{
    std::unique_lock<std::mutex> lock(mutex_);
    const auto at = slots_.find(ticket);
    if (at == slots_.end())
        return {};
    const std::shared_ptr<Slot> slot = at->second;
    slots_.erase(at);
    if (!slot->started) {
        // No worker has come to it: the engine copies it itself rather than wait for one.
        slot->started = true;
        lock.unlock();
        return CopyFileAhead(slot->job);
    }
    while (!slot->done) {
        if (!finished_.wait_for(lock, kIdleEvery, [&] { return slot->done; })) {
            lock.unlock();
            idle();
            lock.lock();
        }
    }
    return slot->copy;
}

void CopyAhead::DropAll()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (auto& [ticket, slot] : slots_) {
        slot->dropped = true;
        if (slot->done)
            CloseQuietly(slot->copy.fd);
    }
    slots_.clear();
    // The copies under way end before the caller lets the folders they use go.
    finished_.wait(lock, [&] { return running_ == 0; });
}

std::size_t CopyAhead::Outstanding()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return slots_.size();
}

void CopyAhead::Work()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // The oldest job not yet started: copies are taken in ticket order.
        std::shared_ptr<Slot> slot;
        queued_.wait(lock, [&] {
            if (stopping_)
                return true;
            for (auto it = slots_.lower_bound(nextToStart_); it != slots_.end(); ++it)
                if (!it->second->started) {
                    slot = it->second;
                    nextToStart_ = it->first + 1;
                    return true;
                }
            return false;
        });
        if (stopping_)
            return;
        slot->started = true;
        ++running_;
        const AheadJob job = slot->job;
        lock.unlock();
        const AheadCopy copy = CopyFileAhead(job);
        lock.lock();
        --running_;
        if (slot->dropped) {
            finished_.notify_all();
            CloseQuietly(copy.fd);
            continue;
        }
        slot->copy = copy;
        slot->done = true;
        finished_.notify_all();
    }
}
