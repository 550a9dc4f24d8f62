// Looking at a tree's entries ahead of its delete. Before the delete touches an entry it needs
// what the entry is and its attributes: the read-only bit from its status, hidden and system from
// its stored bits, two reads per entry that cost as much as the unlink itself. A few reader
// threads make these reads for the folders the delete holds open, ahead of the deleting thread, which
// then mostly only removes; it still goes through the entries in the listing's order and asks its
// questions as before. A folder the listing names is not looked at: its delete needs none of its
// attributes and opens it without following a link.
// The reader only reads. It works through its own duplicate of each folder's descriptor, relative
// to that folder and never following a link, so the folder it looks into is the very one the
// delete holds. With nothing left to look at there, it reads ahead: it opens the next subfolders
// the delete will go into (relative to its own descriptor of the folder above, never following a
// link, read-only), lists them and looks at their entries. The delete still opens every folder
// itself and takes such a look only for the very folder it holds (the same device and inode, by
// its own descriptor, while the reader's descriptor keeps that inode from being reused); any other
// folder it lists itself. What the reader finds is what a listing finds: a moment later the entry
// may be something else, and the delete treats it as it treats any listing (a folder that became a
// link is removed as the link). The deleting thread never waits for the reader: an entry the
// reader has not finished looking at it looks at itself, and a reader the delete has caught up
// with goes on a few entries ahead of it.
// A delete that needs no attributes (no question can come of them) takes no looks at all: each
// entry's kind comes from its folder's listing, and no reader starts.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "platform/host/hostattr.h"
#include "platform/host/hostdelete.h"
#include "platform/host/safeopen.h"
#include "platform/wintypes.h"

namespace kvhost {

class LookAhead;

// One folder's entries in the listing's order, each looked at once, by the reader or by the
// deleting thread, whichever comes first.
class FolderLook {
public:
    FolderLook(LookAhead& owner, std::vector<HeldEntry> entries, std::string hostDir);
    ~FolderLook();
    FolderLook(const FolderLook&) = delete;
    FolderLook& operator=(const FolderLook&) = delete;

    [[nodiscard]] size_t Size() const { return entries_.size(); }
    // The host name of the entry i, known before any look.
    [[nodiscard]] const std::string& Name(size_t i) const { return entries_[i].hostName; }
    // The entry i with its kind, status and attributes as its look found them (only its kind for a
    // folder the listing names, or when the owner takes no looks); kind None when it was gone by then. For the deleting thread, in
    // increasing i; valid until the next call.
    [[nodiscard]] const HeldEntry& At(size_t i);

private:
    friend class LookAhead;
    // Claims the reader's next entry that no one has begun, never one the delete has asked for
    // already; false when none is left.
    bool ClaimNext(size_t& i);
    void Look(size_t i, XattrProbe& probe);
    [[nodiscard]] bool Unclaimed() const { return next_.load(std::memory_order_relaxed) < entries_.size(); }

    LookAhead& owner_;
    std::vector<HeldEntry> entries_;
    std::unique_ptr<std::atomic<std::uint8_t>[]> state_;  // each entry's: free, being looked at, done
    std::atomic<size_t> next_ {0};     // the reader's next entry
    std::atomic<size_t> reached_ {0};  // the entries the deleting thread has asked for
    std::atomic<size_t> partFrom_ {0};  // where the reader goes on after the delete met it
    std::string hostDir_;
    HeldEntry ownLook_;  // an entry the deleting thread looked at itself while the reader had it
    int fd_ = -1;         // the folder's descriptor, or the reader's own one
    FolderHandle own_;    // the reader's own descriptor, closed with the look
    // Reading ahead (the reader's, under the owner's lock): the first entry not yet opened ahead.
    size_t aheadFrom_ = 0;
    // A folder read ahead: which folder it is, and where it was found.
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    std::weak_ptr<FolderLook> parent_;
    size_t indexInParent_ = 0;
};

// The readers of one tree's delete: started at the first folder worth reading ahead, stopped and
// waited for when the delete ends. They share the work entry by entry and folder by folder.
class LookAhead {
public:
    // looks false: only the entries' kinds are wanted, which their listing tells.
    explicit LookAhead(bool looks = true) : looks_(looks) {}
    ~LookAhead();
    LookAhead(const LookAhead&) = delete;
    LookAhead& operator=(const LookAhead&) = delete;

    // The look of the open folder (hostDir its path, st the status read through its handle): the
    // one read ahead when it is this very folder, else its listing, given to the reader. The
    // caller holds the only lasting share of the look: once it lets go, the reader leaves it.
    // error: 0 or why the folder could not be read (the entries read until then stay).
    [[nodiscard]] std::shared_ptr<FolderLook> List(const FolderHandle& folder, const std::string& hostDir,
                                                   const struct stat& st, WORD& error);
    // Whether the entries are looked at (their status and attributes), or only their kind is known.
    [[nodiscard]] bool Looks() const { return looks_; }

private:
    friend class FolderLook;
    // What the reader does next: looks at a folder's entries (job), opens the entry `index` of
    // `parent` ahead of the delete, or ends (neither).
    struct Work {
        std::shared_ptr<FolderLook> job;
        std::shared_ptr<FolderLook> parent;
        size_t index = 0;
    };
    void Read();
    Work NextWork(unsigned& pushes);
    void DropPassedAhead();
    bool NextToOpenAhead(Work& work);
    bool NextToOpenIn(const std::shared_ptr<FolderLook>& look, size_t from, Work& work);
    void OpenAhead(const Work& work);
    std::shared_ptr<FolderLook> TakeReadAhead(const struct stat& st, const std::string& hostDir);
    void Hand(const std::shared_ptr<FolderLook>& look);

    std::mutex lock_;
    std::condition_variable jobsChanged_;
    std::vector<std::weak_ptr<FolderLook>> jobs_;  // the innermost folder last
    // The folders read ahead, in the order the delete is expected to reach them, and how many.
    std::vector<std::shared_ptr<FolderLook>> ahead_;
    std::atomic<size_t> aheadCount_ {0};
    std::atomic<unsigned> pushes_ {0};
    const bool looks_;
    bool stop_ = false;
    unsigned idle_ = 0;  // the readers waiting for work
    XattrProbe probe_;   // the deleting thread's
    std::vector<std::thread> readers_;
};

}  // namespace kvhost
