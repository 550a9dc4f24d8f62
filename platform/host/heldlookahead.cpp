#include "platform/host/heldlookahead.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvhost {

namespace {

// A folder the delete lists itself with fewer entries is looked at by the deleting thread alone:
// handing it over would cost more than its looks. (A folder read ahead is the reader's already.)
constexpr size_t kWorthReadingAhead = 16;

// The readers: each look is two system calls that cost about as much as the removal of the name,
// and the names are removed on several threads, so several read.
constexpr unsigned kReaders = 3;

// How far the reader reads ahead of the delete: at most this many folders, and no further folder
// once those hold this many entries.
constexpr size_t kFoldersAhead = 8;
constexpr size_t kEntriesAhead = 16 * 1024;

// When the delete meets the reader at an entry, the reader goes on this many entries further
// ahead and leaves the ones between to the deleting thread, so that the two part ways instead of
// meeting again at every entry.
constexpr size_t kLeadWhenCaughtUp = 8;

// Where an entry's look stands.
constexpr std::uint8_t kFree = 0, kLooking = 1, kDone = 2;

}  // namespace

// ---- FolderLook ------------------------------------------------------------------------------

FolderLook::FolderLook(LookAhead& owner, std::vector<HeldEntry> entries, std::string hostDir)
    : owner_(owner), entries_(std::move(entries)), state_(std::make_unique<std::atomic<std::uint8_t>[]>(entries_.size())),
      hostDir_(std::move(hostDir))
{
}

FolderLook::~FolderLook() = default;

bool FolderLook::ClaimNext(size_t& i)
{
    const size_t size = entries_.size();
    for (;;) {
        // Never behind the delete, and past where it met the reader last.
        const size_t at = std::max({next_.load(std::memory_order_relaxed), reached_.load(std::memory_order_relaxed),
                                    partFrom_.load(std::memory_order_relaxed)});
        if (at >= size) {
            next_.store(size, std::memory_order_relaxed);
            return false;
        }
        next_.store(at + 1, std::memory_order_relaxed);
        std::uint8_t free = kFree;
        if (state_[at].compare_exchange_strong(free, kLooking, std::memory_order_relaxed)) {
            i = at;
            return true;
        }
        // The deleting thread has taken it: the next one.
    }
}

namespace {

// A look at one entry. A folder the listing names is taken at its word: its delete reads none of
// its attributes and opens it without following a link, which finds what stands at the name then
// (a link or a file that took its place is deleted as what it is, with its own look).
void LookAtEntry(int fd, const std::string& hostDir, HeldEntry& entry, XattrProbe& probe)
{
    if (entry.listedKind == EntryKind::Directory)
        entry.kind = EntryKind::Directory;
    else
        (void)LookAtHeldEntry(fd, hostDir, entry, probe);
}

}  // namespace

void FolderLook::Look(size_t i, XattrProbe& probe)
{
    LookAtEntry(fd_, hostDir_, entries_[i], probe);
    state_[i].store(kDone, std::memory_order_release);
}

const HeldEntry& FolderLook::At(size_t i)
{
    if (!owner_.looks_) {
        (void)KindOfHeldEntry(fd_, entries_[i]);
        return entries_[i];
    }
    reached_.store(i + 1, std::memory_order_relaxed);
    std::uint8_t state = state_[i].load(std::memory_order_acquire);
    if (state == kFree && state_[i].compare_exchange_strong(state, kLooking, std::memory_order_acquire)) {
        Look(i, owner_.probe_);
        return entries_[i];
    }
    if (state == kDone)
        return entries_[i];
    // The reader is looking at it just now. The deleting thread looks at it itself rather than
    // wait (a look only reads, so two do no harm), and the reader goes on further ahead.
    partFrom_.store(i + 1 + kLeadWhenCaughtUp, std::memory_order_relaxed);
    ownLook_ = HeldEntry{entries_[i].hostName, entries_[i].listedKind};
    LookAtEntry(fd_, hostDir_, ownLook_, owner_.probe_);
    return ownLook_;
}

// ---- LookAhead -------------------------------------------------------------------------------

LookAhead::~LookAhead()
{
    if (readers_.empty())
        return;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
    }
    jobsChanged_.notify_all();
    for (std::thread& reader : readers_)
        reader.join();
}

std::shared_ptr<FolderLook> LookAhead::List(const FolderHandle& folder, const std::string& hostDir,
                                            const struct stat& st, WORD& error)
{
    error = 0;
    if (std::shared_ptr<FolderLook> ready = TakeReadAhead(st, hostDir))
        return ready;
    std::vector<HeldEntry> entries = ListHeldNames(folder, error);
    const bool ahead = looks_ && entries.size() >= kWorthReadingAhead;
    auto look = std::make_shared<FolderLook>(*this, std::move(entries), hostDir);
    look->fd_ = folder.Fd();
    if (!ahead)
        return look;
    // The reader gets a descriptor of its own for the folder: it may still be in a call on it
    // when the delete has closed the folder and gone on.
    look->own_ = FolderHandle(::fcntl(folder.Fd(), F_DUPFD_CLOEXEC, 0));
    if (!look->own_.IsOpen())
        return look;  // (out of descriptors: the delete looks at the entries itself)
    look->fd_ = look->own_.Fd();
    Hand(look);
    if (readers_.empty())
        for (unsigned i = 0; i < kReaders; ++i)
            readers_.emplace_back([this] { Read(); });
    return look;
}

// The look read ahead of the folder the delete has just opened, taken out of those read ahead and
// given to the reader as the innermost folder; none when the folder is not one of them. The
// reader's descriptor keeps the inode it read in use, so the same device and inode is the same
// folder; one swapped for another after the reader looked into it has another inode, and is
// listed again.
std::shared_ptr<FolderLook> LookAhead::TakeReadAhead(const struct stat& st, const std::string& hostDir)
{
    if (aheadCount_.load(std::memory_order_relaxed) == 0)
        return nullptr;
    std::shared_ptr<FolderLook> look;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        const auto it = std::find_if(ahead_.begin(), ahead_.end(), [&](const std::shared_ptr<FolderLook>& a) {
            return a->dev_ == st.st_dev && a->ino_ == st.st_ino && a->hostDir_ == hostDir;
        });
        if (it == ahead_.end())
            return nullptr;
        look = std::move(*it);
        ahead_.erase(it);
        aheadCount_.store(ahead_.size(), std::memory_order_relaxed);
    }
    Hand(look);
    return look;
}

// Gives a folder the delete holds to the reader as the innermost one, and wakes it.
void LookAhead::Hand(const std::shared_ptr<FolderLook>& look)
{
    bool wake = false;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        jobs_.push_back(look);
        pushes_.fetch_add(1, std::memory_order_relaxed);
        wake = idle_ > 0;
    }
    if (wake)
        jobsChanged_.notify_all();
}

// The reader's next work, by the lock: the entries of the innermost folder the delete holds that
// no one has begun; else those of the folders read ahead, in order; else the next folder to read
// ahead; else it waits. pushes: the hand-overs counted so far. Nothing when the delete ends.
LookAhead::Work LookAhead::NextWork(unsigned& pushes)
{
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        if (stop_)
            return {};
        std::erase_if(jobs_, [](const std::weak_ptr<FolderLook>& j) { return j.expired(); });
        pushes = pushes_.load(std::memory_order_relaxed);
        for (auto j = jobs_.rbegin(); j != jobs_.rend(); ++j)
            if (std::shared_ptr<FolderLook> job = j->lock(); job && job->Unclaimed())
                return {job, nullptr, 0};
        DropPassedAhead();
        for (const std::shared_ptr<FolderLook>& a : ahead_)
            if (a->Unclaimed())
                return {a, nullptr, 0};
        if (Work work; NextToOpenAhead(work))
            return work;
        ++idle_;
        jobsChanged_.wait(hold);
        --idle_;
    }
}

// Lets go of the folders read ahead that the delete will not reach any more: their folder above
// was let go of, or the delete has gone past their entry there.
void LookAhead::DropPassedAhead()
{
    std::erase_if(ahead_, [](const std::shared_ptr<FolderLook>& a) {
        const std::shared_ptr<FolderLook> parent = a->parent_.lock();
        return !parent || a->indexInParent_ + 1 < parent->reached_.load(std::memory_order_relaxed);
    });
    aheadCount_.store(ahead_.size(), std::memory_order_relaxed);
}

// The next subfolder the delete will go into and no one has read yet, by the lock, in the order
// the delete goes: in the innermost held folder first, after the delete's place there. false when
// none is known, or enough is read ahead.
bool LookAhead::NextToOpenAhead(Work& work)
{
    size_t held = 0;
    for (const std::shared_ptr<FolderLook>& a : ahead_)
        held += a->Size();
    if (ahead_.size() >= kFoldersAhead || held >= kEntriesAhead)
        return false;
    for (auto j = jobs_.rbegin(); j != jobs_.rend(); ++j) {
        const std::shared_ptr<FolderLook> job = j->lock();
        if (job && job->own_.IsOpen() && NextToOpenIn(job, job->reached_.load(std::memory_order_relaxed), work))
            return true;
    }
    return false;
}

// The same within one folder, from its entry `from` on: the delete goes into each subfolder before
// it goes on, so the subfolders of the ones read ahead already come before its next subfolder.
// The entries are taken in the listing's order as far as they are looked at.
bool LookAhead::NextToOpenIn(const std::shared_ptr<FolderLook>& look, size_t from, Work& work)
{
    for (const std::shared_ptr<FolderLook>& a : ahead_)
        if (a->parent_.lock() == look && NextToOpenIn(a, 0, work))
            return true;
    size_t i = std::max(look->aheadFrom_, from);
    for (; i < look->Size() && look->state_[i].load(std::memory_order_acquire) == kDone; ++i) {
        if (look->entries_[i].kind == EntryKind::Directory) {
            look->aheadFrom_ = i + 1;
            work = {nullptr, look, i};
            return true;
        }
    }
    look->aheadFrom_ = i;
    return false;
}

// Opens the folder work names, relative to the reader's own descriptor of the folder above and
// never following a link, lists it and keeps it with those read ahead. Only reads.
void LookAhead::OpenAhead(const Work& work)
{
    const std::string& name = work.parent->entries_[work.index].hostName;
    FolderHandle folder(::openat(work.parent->fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!folder.IsOpen() || ::fstat(folder.Fd(), &st) != 0)
        return;
    WORD error = 0;
    std::vector<HeldEntry> entries = ListHeldNames(folder, error);
    if (error != 0)
        return;
    const std::string& above = work.parent->hostDir_;
    auto look = std::make_shared<FolderLook>(*this, std::move(entries), above == "/" ? "/" + name : above + "/" + name);
    look->own_ = std::move(folder);
    look->fd_ = look->own_.Fd();
    look->dev_ = st.st_dev;
    look->ino_ = st.st_ino;
    look->parent_ = work.parent;
    look->indexInParent_ = work.index;
    const std::lock_guard<std::mutex> hold(lock_);
    ahead_.push_back(std::move(look));
    aheadCount_.store(ahead_.size(), std::memory_order_relaxed);
    if (idle_ > 0)
        jobsChanged_.notify_all();  // more to look at for the readers that wait
}

// The reader: looks at the entries of the innermost held folder in order, and turns to a folder
// handed over later (one the delete went into) as soon as there is one. With nothing to look at in
// the held folders it reads ahead into the folders the delete will go into next. It leaves a
// folder no one keeps any more, and ends with the delete.
void LookAhead::Read()
{
    unsigned pushes = 0;
    XattrProbe probe;
    for (;;) {
        const Work work = NextWork(pushes);
        if (work.parent) {
            OpenAhead(work);
            continue;
        }
        if (!work.job)
            return;
        size_t i = 0;
        // use_count 1: neither the delete nor the read-ahead keeps the folder any more.
        while (work.job.use_count() > 1 && pushes_.load(std::memory_order_relaxed) == pushes &&
               work.job->ClaimNext(i)) {
            work.job->Look(i, probe);
        }
    }
}

}  // namespace kvhost
