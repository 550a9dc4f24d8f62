// The reply deadline of a data connection: a connection that brings nothing for a whole deadline
// has stalled, and one that brings less in a deadline than the slowest transfer still worth the
// name only trickles (a byte now and then holds it open for ever). Either ends the transfer.
#pragma once

#include <cstdint>

#include "platform/wintypes.h"

class DataDeadline {
public:
    // deadlineMs: the connection's reply time-out; speedLimit: the user's limit in bytes per
    // second (0 none), below which the slowest accepted rate never lies.
    DataDeadline(DWORD deadlineMs, std::int32_t speedLimit, DWORD now);
    // A deadline for a whole reply, however its bytes come.
    [[nodiscard]] static DataDeadline Whole(DWORD deadlineMs, DWORD now);
    // bytes arrived (or left) at now.
    void Took(std::uint64_t bytes, DWORD now);
    // A pause of the user's: the running window starts again.
    void Restart(DWORD now);
    // True when the running window is over and brought too little, or nothing came for a whole
    // deadline after it.
    [[nodiscard]] bool Expired(DWORD now) const;

private:
    DWORD deadline_;
    std::uint64_t floor_;
    DWORD windowStart_;
    std::uint64_t windowBytes_ = 0;
};
