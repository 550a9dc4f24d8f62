// The racing owner of a folder for the tests of walks that must not follow a link: someone who
// can write where the folder stands swaps it for a link to a lure folder and back, again and
// again, while the operation under test runs; the real folder stands there again at the end.
#pragma once

#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "platform/host/faulthook.h"

namespace kvtest {

// Moves folder to aside and puts a link to lure in its place; nothing when folder is not there.
inline void SwapFolderForLink(const std::string& folder, const std::string& aside, const std::string& lure)
{
    if (::rename(folder.c_str(), aside.c_str()) == 0)
        ::symlink(lure.c_str(), folder.c_str());
}

// A swap planted at each moment an operation looks a path up, so that every step between its first
// look and its last act meets it once: round 0 runs the operation undisturbed and counts its
// look-ups, round n makes `change` right before the n-th of them. Each round starts with prepare;
// check(n, lookups) looks at its outcome, and false ends the rounds.
inline void AtEveryLookUp(const std::function<void()>& prepare, const std::function<void()>& act,
                          const std::function<void()>& change, const std::function<bool(long, long)>& check)
{
    long lookups = 0;
    for (long n = 0; n <= lookups; ++n) {
        prepare();
        kvhost::BeforeNthLookup(n == 0 ? LONG_MAX : n, change);
        act();
        if (n == 0)
            lookups = kvhost::LookupsSinceArmed();
        kvhost::ClearFaults();
        if (!check(n, lookups))
            return;
    }
}

class LinkSwapper {
public:
    // Starts swapped: folder is a link to lure when the constructor returns. The real folder
    // waits at aside meanwhile (beside it, or outside the walked tree so that no walk meets it).
    LinkSwapper(std::string folder, std::string lure, std::string aside = std::string())
        : folder_(std::move(folder)), aside_(aside.empty() ? folder_ + ".real" : std::move(aside)),
          lure_(std::move(lure))
    {
        Swap();
        owner_ = std::thread([this] {
            while (!stop_.load()) {
                Restore();
                std::this_thread::yield();
                Swap();
                std::this_thread::yield();
            }
            Restore();
        });
    }
    ~LinkSwapper()
    {
        stop_ = true;
        owner_.join();
    }
    LinkSwapper(const LinkSwapper&) = delete;
    LinkSwapper& operator=(const LinkSwapper&) = delete;

private:
    void Swap() const { SwapFolderForLink(folder_, aside_, lure_); }
    void Restore() const
    {
        if (::unlink(folder_.c_str()) == 0)
            ::rename(aside_.c_str(), folder_.c_str());
    }

    std::string folder_, aside_, lure_;
    std::atomic<bool> stop_{false};
    std::thread owner_;
};

}  // namespace kvtest
