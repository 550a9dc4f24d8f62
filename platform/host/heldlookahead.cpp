#include "platform/host/heldlookahead.h"

#include <fcntl.h>
#include <unistd.h>

namespace kvhost {

namespace {

// A folder with fewer entries is looked at by the deleting thread alone: handing it over would
// cost more than its looks.
constexpr size_t kWorthReadingAhead = 16;

// How long the deleting thread spins on a look the reader is making (a few system calls) before
// it sleeps.
constexpr int kSpinsBeforeSleep = 1000;

inline void Pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

// ---- FolderLook ------------------------------------------------------------------------------

FolderLook::FolderLook(LookAhead& owner, std::vector<HeldEntry> entries, std::string hostDir)
    : owner_(owner), entries_(std::move(entries)), done_(std::make_unique<std::atomic<bool>[]>(entries_.size())),
      hostDir_(std::move(hostDir))
{
}

FolderLook::~FolderLook()
{
    if (ownsFd_)
        ::close(fd_);
}

bool FolderLook::ClaimNext(size_t& i)
{
    i = next_.fetch_add(1, std::memory_order_relaxed);
    return i < entries_.size();
}

void FolderLook::Look(size_t i, XattrProbe& probe)
{
    (void)LookAtHeldEntry(fd_, hostDir_, entries_[i], probe);
    done_[i].store(true, std::memory_order_seq_cst);
}

const HeldEntry& FolderLook::At(size_t i)
{
    if (!done_[i].load(std::memory_order_acquire)) {
        // Entries before i are done, so next_ is at least i: it is i exactly when no one has
        // begun this one, and then the deleting thread looks at it itself.
        size_t unclaimed = i;
        if (next_.compare_exchange_strong(unclaimed, i + 1, std::memory_order_relaxed))
            Look(i, owner_.probe_);
        else
            owner_.WaitFor(done_[i]);
    }
    return entries_[i];
}

// ---- LookAhead -------------------------------------------------------------------------------

LookAhead::~LookAhead()
{
    if (!reader_.joinable())
        return;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
    }
    jobsChanged_.notify_one();
    reader_.join();
}

std::shared_ptr<FolderLook> LookAhead::List(const FolderHandle& folder, const std::string& hostDir, WORD& error)
{
    std::vector<HeldEntry> entries = ListHeldNames(folder, error);
    const bool ahead = entries.size() >= kWorthReadingAhead;
    auto look = std::make_shared<FolderLook>(*this, std::move(entries), hostDir);
    look->fd_ = folder.Fd();
    if (!ahead)
        return look;
    // The reader gets a descriptor of its own for the folder: it may still be in a call on it
    // when the delete has closed the folder and gone on.
    const int own = ::fcntl(folder.Fd(), F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return look;  // (out of descriptors: the delete looks at the entries itself)
    look->fd_ = own;
    look->ownsFd_ = true;
    bool wake = false;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        jobs_.push_back(look);
        pushes_.fetch_add(1, std::memory_order_relaxed);
        wake = idle_;
    }
    if (wake)
        jobsChanged_.notify_one();
    if (!reader_.joinable())
        reader_ = std::thread([this] { Read(); });
    return look;
}

// The innermost folder the delete still holds and that has entries no one has begun, or none
// when the delete ends; pushes: the hand-overs counted so far.
std::shared_ptr<FolderLook> LookAhead::NextJob(unsigned& pushes)
{
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        if (stop_)
            return nullptr;
        while (!jobs_.empty()) {
            std::shared_ptr<FolderLook> job = jobs_.back().lock();
            if (job && job->next_.load(std::memory_order_relaxed) < job->Size()) {
                pushes = pushes_.load(std::memory_order_relaxed);
                return job;
            }
            jobs_.pop_back();
        }
        idle_ = true;
        jobsChanged_.wait(hold);
        idle_ = false;
    }
}

// The reader: looks at the entries of the innermost held folder in order, and turns to a folder
// handed over later (one the delete went into) as soon as there is one. It leaves a folder the
// delete has let go of, and ends with the delete.
void LookAhead::Read()
{
    unsigned pushes = 0;
    while (std::shared_ptr<FolderLook> job = NextJob(pushes)) {
        size_t i = 0;
        // use_count 1: the delete has let go of the folder.
        while (job.use_count() > 1 && pushes_.load(std::memory_order_relaxed) == pushes && job->ClaimNext(i)) {
            job->Look(i, readerProbe_);
            Published();
        }
    }
}

// After a look: wakes the deleting thread if it sleeps waiting for one.
void LookAhead::Published()
{
    if (waiting_.load(std::memory_order_seq_cst)) {
        const std::lock_guard<std::mutex> hold(lock_);
        lookDone_.notify_all();
    }
}

// The deleting thread waits for a look the reader has begun. It sets waiting_ before it reads
// `done` for the last time, and the reader reads waiting_ after it set `done` (both in one
// order): either the deleting thread sees the look done or the reader sees it waiting.
void LookAhead::WaitFor(const std::atomic<bool>& done)
{
    for (int spin = 0; spin < kSpinsBeforeSleep; ++spin) {
        if (done.load(std::memory_order_acquire))
            return;
        Pause();
    }
    std::unique_lock<std::mutex> hold(lock_);
    waiting_.store(true, std::memory_order_seq_cst);
    while (!done.load(std::memory_order_seq_cst))
        lookDone_.wait(hold);
    waiting_.store(false, std::memory_order_relaxed);
}

}  // namespace kvhost
