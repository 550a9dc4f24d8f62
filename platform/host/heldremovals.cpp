#include "platform/host/heldremovals.h"

#include "platform/host/hostdelete.h"

namespace kvhost {

namespace {

// How many batches per thread may be in hand before Hand waits.
constexpr size_t kInHandPerThread = 2;

}  // namespace

HeldRemovals::~HeldRemovals()
{
    Abandon();
    {
        const std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : workers_)
        t.join();
}

void HeldRemovals::Hand(std::unique_ptr<RemovalBatch> batch)
{
    std::unique_lock<std::mutex> hold(lock_);
    if (workers_.empty())
        for (unsigned i = 0; i < threads_; ++i)
            workers_.emplace_back([this] { Work(); });
    changed_.wait(hold, [this] { return inHand_ < kInHandPerThread * threads_; });
    waiting_.push_back(batch.get());
    handed_.push_back(std::move(batch));
    ++inHand_;
    hold.unlock();
    changed_.notify_all();
}

std::vector<std::unique_ptr<RemovalBatch>> HeldRemovals::Finish()
{
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return inHand_ == 0; });
    troubled_.store(false, std::memory_order_release);
    return std::move(handed_);
}

void HeldRemovals::Work()
{
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        changed_.wait(hold, [this] { return stop_ || !waiting_.empty(); });
        if (waiting_.empty())
            return;
        RemovalBatch* batch = waiting_.front();
        waiting_.pop_front();
        hold.unlock();
        Remove(*batch);
        hold.lock();
        --inHand_;
        changed_.notify_all();
    }
}

// Removes a batch's names in order, then its folder when every name went. A batch that went
// through whole lets go of its descriptors and names at once.
void HeldRemovals::Remove(RemovalBatch& batch)
{
    for (size_t i = 0; i < batch.names.size(); ++i) {
        const bool stays = abandoned_.load(std::memory_order_acquire) ||
                           RemoveHeldEntry(batch.folder.Fd(), batch.names[i], false) != 0;
        if (stays)
            batch.stayed.push_back(i);
    }
    if (batch.parent.IsOpen() && batch.stayed.empty() && !abandoned_.load(std::memory_order_acquire)) {
        // The folder is closed first: nothing of the delete's holds it any more.
        batch.folder = FolderHandle();
        batch.folderRemoved = RemoveHeldEntry(batch.parent.Fd(), batch.name, true) == 0;
    }
    const bool whole = batch.stayed.empty() && (batch.folderRemoved || !batch.parent.IsOpen());
    if (!whole) {
        troubled_.store(true, std::memory_order_release);
        return;
    }
    batch.folder = FolderHandle();
    batch.parent = FolderHandle();
    batch.names = {};
    batch.shown = {};
}

}  // namespace kvhost
