/*
 * Adds a shared atomic offset to the host's monotonic milliseconds; both clocks read that one sum,
 * so moving the offset shifts them alike.
 */
#include "platform/win16/ticks.h"

#include <atomic>
#include <cstdint>
#include <ctime>

namespace {

// How far the clock was moved on.
std::atomic<std::uint64_t> advanced{0};

}  // namespace

// ---- exported functions ----

DWORD GetTickCount()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const std::uint64_t ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                             static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    // Cut to 32 bits: a sum of 4294967301 reads as 5.
    return static_cast<DWORD>(ms + advanced.load());
}

void AdvanceTickCount(DWORD ms)
{
    advanced += ms;
}

DWORD timeGetTime()
{
    return GetTickCount();
}
