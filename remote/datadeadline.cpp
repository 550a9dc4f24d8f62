// The reply deadline of a data connection, counted in windows of the deadline's length.
#include "remote/datadeadline.h"

#include <algorithm>
#include <cstdint>

// ---- constants ----

namespace {

// The slowest rate that still counts as a transfer, in bytes per second: far below any real
// link, far above a peer that sends a byte now and then to keep the connection.
constexpr std::uint64_t kSlowestRate = 16;

}  // namespace

// ---- the deadline ----

DataDeadline::DataDeadline(DWORD deadlineMs, std::int32_t speedLimit, DWORD now)
    : deadline_(std::max<DWORD>(deadlineMs, 1)), windowStart_(now)
{
    std::uint64_t rate = kSlowestRate;
    if (speedLimit > 0)
        rate = std::min<std::uint64_t>(rate, std::max<std::uint64_t>(1, static_cast<std::uint64_t>(speedLimit) / 2));
    floor_ = std::max<std::uint64_t>(1, rate * deadline_ / 1000);
}

DataDeadline DataDeadline::Whole(DWORD deadlineMs, DWORD now)
{
    DataDeadline whole(deadlineMs, 0, now);
    whole.floor_ = UINT64_MAX;  // no window ever brings enough
    return whole;
}

void DataDeadline::Took(std::uint64_t bytes, DWORD now)
{
    windowBytes_ += bytes;
    if (now - windowStart_ >= deadline_ && windowBytes_ >= floor_)
        Restart(now);
}

void DataDeadline::Restart(DWORD now)
{
    windowStart_ = now;
    windowBytes_ = 0;
}

// A window over with enough in it has seen nothing since its end (a byte then starts the next):
// a whole deadline more of that has stalled, however much came before.
bool DataDeadline::Expired(DWORD now) const
{
    const DWORD elapsed = now - windowStart_;
    return elapsed >= deadline_ && (windowBytes_ < floor_ || elapsed - deadline_ >= deadline_);
}
