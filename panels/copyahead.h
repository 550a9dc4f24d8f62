// The small files of a tree level copied ahead on a few workers while the engine walks the level
// in order. A worker opens a source in the level's held source folder and writes its copy as a
// file without a name in the held target folder, with the source's data, permission bits and
// times; nothing of it can be seen until the engine names it. The engine takes the copies in the
// order of the listing and names each one (or drops it), so the files appear, the progress moves
// and every question comes as it would one file at a time. A copy a worker could not make, or a
// file large enough to show its own percent, is made by the engine itself when its turn comes.
// Workers touch nothing but the host's descriptors: no file-layer call, no question, no progress.
#pragma once

#include <sys/stat.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win16/wintypes.h"

// One file to copy ahead: its name in both held folders and the attributes its listing read.
struct AheadJob {
    int sourceDir = -1;
    int targetDir = -1;
    std::string hostName;
    DWORD unlookedAttributes = 0;  // as the listing read them, without read-only and the states
    bool targetClosesQuietly = false;
    std::int64_t largest = 0;  // a file above this size is left to the engine
};

// What became of a job.
struct AheadCopy {
    enum class State { Ready, Large, Failed };
    State state = State::Failed;
    int fd = -1;             // Ready: the copy, without a name, for the engine to name and close
    std::int64_t size = 0;   // Ready: the bytes copied
    DWORD attributes = 0;    // Ready: the source's attributes, completed from its status
};

class CopyAhead {
public:
    explicit CopyAhead(unsigned workers);
    ~CopyAhead();
    CopyAhead(const CopyAhead&) = delete;
    CopyAhead& operator=(const CopyAhead&) = delete;

    // The number of workers for a tree copy on this machine: a few, never more than the cores.
    static unsigned WorkersForThisMachine();

    // Queues a file: its ticket. wake: a waiting worker is woken for it; without it the caller
    // queues several and wakes the workers once for all (WakeWorkers).
    std::size_t Add(AheadJob job, bool wake = true);
    void WakeWorkers();
    // The copy of a ticket, waited for; idle runs every few milliseconds while it is not done.
    AheadCopy Take(std::size_t ticket, const std::function<void()>& idle);
    // Drops every copy not yet taken (closed, so nothing of them stays) and every queued job;
    // returns once no worker is copying any more.
    void DropAll();
    // Tickets added and not yet taken or dropped.
    [[nodiscard]] std::size_t Outstanding();

private:
    struct Slot {
        AheadJob job;
        AheadCopy copy;
        bool started = false;
        bool done = false;
        bool dropped = false;
    };
    void Work();

    std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable finished_;
    std::map<std::size_t, std::shared_ptr<Slot>> slots_;
    std::size_t nextTicket_ = 0;
    std::size_t nextToStart_ = 0;
    int running_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;  // last: they start once the rest is set
};

// Copies one file as a worker does (see above); exposed for its tests.
AheadCopy CopyFileAhead(const AheadJob& job);
