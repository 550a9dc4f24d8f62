// The racing owner of a folder for the tests of walks that must not follow a link: someone who
// can write where the folder stands swaps it for a link to a lure folder and back, again and
// again, while the operation under test runs; the real folder stands there again at the end.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

namespace kvtest {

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
    void Swap() const
    {
        if (::rename(folder_.c_str(), aside_.c_str()) == 0)
            ::symlink(lure_.c_str(), folder_.c_str());
    }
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
