// Runs the calling thread on one processor while in scope, so that a packer started meanwhile
// uses one thread (it counts the processors it may run on); the old set comes back afterwards.
#pragma once

#include <sched.h>

class OneProcessor {
public:
    OneProcessor()
    {
        CPU_ZERO(&saved_);
        saved_ok_ = sched_getaffinity(0, sizeof saved_, &saved_) == 0;
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &saved_)) {
                CPU_SET(cpu, &one);
                break;
            }
        ok_ = saved_ok_ && sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OneProcessor()
    {
        if (saved_ok_)
            sched_setaffinity(0, sizeof saved_, &saved_);
    }
    OneProcessor(const OneProcessor&) = delete;
    OneProcessor& operator=(const OneProcessor&) = delete;
    bool Ok() const { return ok_; }
    // The processors the calling thread had before.
    int Before() const { return CPU_COUNT(&saved_); }

private:
    cpu_set_t saved_;
    bool saved_ok_ = false;
    bool ok_ = false;
};
