// Removing a tree's files on a few threads of their own, folder by folder. A folder's removals
// are serialised by the folder itself, but those of different folders are not: while the delete
// goes on through the tree, the names it found nothing to ask about are removed by these threads,
// each batch in the folder the delete held (its own duplicate of that descriptor, by name in it,
// never along a path), and an emptied folder by its name in the folder above it.
// They only remove what they are handed and decide nothing: a name that could not be removed is
// handed back as it is, for the delete to look at again and ask about in its place; the delete
// waits for all of them before anything it asks, so that what it asks about comes in its order and
// nothing is removed while a question waits for its answer.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/safeopen.h"
#include "platform/wintypes.h"

namespace kvhost {

// One batch: names of one folder (shown: what a question about each would show), and, when the
// batch empties the folder, the folder's own removal from the folder above it.
struct RemovalBatch {
    FolderHandle folder;  // a duplicate of the folder the delete holds
    std::string hostDir;  // its host path
    std::vector<std::string> names;
    std::vector<std::string> shown;
    // The folder's removal: parent set (a duplicate of the held folder above), name its entry there.
    FolderHandle parent;
    std::string name;
    std::string shownFolder;
    // What came of it: the names (as indices) that stayed, in order, and whether the folder went.
    std::vector<size_t> stayed;
    bool folderRemoved = false;
};

class HeldRemovals {
public:
    explicit HeldRemovals(unsigned threads) : threads_(threads) {}
    ~HeldRemovals();
    HeldRemovals(const HeldRemovals&) = delete;
    HeldRemovals& operator=(const HeldRemovals&) = delete;

    // Hands a batch over (the threads start with the first one). Waits while many are in hand, so
    // that the descriptors they hold stay few.
    void Hand(std::unique_ptr<RemovalBatch> batch);
    // Whether a batch done since the last Finish left a name or its folder standing.
    [[nodiscard]] bool Troubled() const { return troubled_.load(std::memory_order_acquire); }
    // Waits until every batch handed over is done and gives them back in the order handed.
    [[nodiscard]] std::vector<std::unique_ptr<RemovalBatch>> Finish();
    // No removal starts from now on; the batches not done come back from Finish with their
    // remaining names as standing.
    void Abandon() { abandoned_.store(true, std::memory_order_release); }

private:
    void Work();
    void Remove(RemovalBatch& batch);

    const unsigned threads_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<RemovalBatch*> waiting_;
    std::vector<std::unique_ptr<RemovalBatch>> handed_;  // every batch since the last Finish
    size_t inHand_ = 0;                                  // handed and not done
    bool stop_ = false;
    std::atomic<bool> troubled_ {false};
    std::atomic<bool> abandoned_ {false};
    std::vector<std::thread> workers_;
};

}  // namespace kvhost
