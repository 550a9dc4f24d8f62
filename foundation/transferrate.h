// Transfer speed, remaining time and the bandwidth limit of long transfers: a small ring of timed
// byte totals gives a time-weighted average rate, two texts show speed and remaining time (the
// time damped so that it does not jump), and a throttle waits between blocks to keep a byte limit
// per second. Byte counts are 64-bit; all arithmetic is in integers.
#pragma once

#include <cstdint>

#include "platform/win16/wintypes.h"

constexpr int SpeedMeterRingMax = 10;

struct SpeedMeter {
    std::int64_t byteTotals[SpeedMeterRingMax]; // the caller's running byte total at each sample
    DWORD sampleTimes[SpeedMeterRingMax];       // millisecond time of each sample
    DWORD sampleCount;                          // samples stored since the start, at most ringSize
    WORD ringSize;                              // 1 to 10
    WORD currentIndex;                          // slot of the newest sample
    std::int64_t callerFields[8];               // values the callers keep with the meter
};

struct TransferThrottle {
    std::int64_t credit;   // bytes moved that have not been waited for yet
    DWORD lastTick;        // time of the last wait
    bool hasLastTick;
    LONG lastCorrection;   // 0, 5, 30, -5 or -30 milliseconds
};

// The millisecond clock and the wait that the meters and the throttle use; tests put their own in.
struct TransferClock {
    DWORD (*Now)();
    void (*Sleep)(DWORD milliseconds);
};
// nullptr restores the system's clock and wait.
void SetTransferClock(const TransferClock* clock);

// Ring size n limited to 1..10; the first sample is (now, 0).
void SpeedMeterInit(SpeedMeter& meter, int n);
// Bytes per second over the time the ring covers, each interval weighted by its length; 0 before
// two samples at different times exist, and 0 when the rate does not fit 32 bits.
LONG SpeedMeterRate(SpeedMeter& meter, std::int64_t total);
// Adds delta to every stored total, so that a jump of the running total that is not a transfer
// (a skipped file, a resumed transfer) does not show as speed.
void SpeedMeterShift(SpeedMeter& meter, std::int64_t delta);

// "999 bytes/s", or above that kilobytes with one decimal: "1.5 kbytes/s". out: 32 bytes.
void FormatBytesPerSec(LONG speed, LPSTR out);
// The remaining time as "45 s", "2 m" or "2:02 h", damped against the previous estimate; empty
// when the estimate is 0 or less, or too large. Returns the estimate shown, which the caller keeps
// as the next call's previous estimate (0 with an empty text). out: 32 bytes.
std::int64_t FormatRemainingTime(std::int64_t estimate, std::int64_t previous, LPSTR out);

void ThrottleInit(TransferThrottle& throttle);
// Waits as long as the byte limit per second requires after bytes were moved; speed is the
// measured rate or 0. Limits below 1000 bytes per second do not wait; one wait is at most 2 s.
void ThrottleTransfer(std::int64_t limit, std::int64_t moved, std::int64_t speed,
                      TransferThrottle& throttle);
// Waits that many milliseconds, giving the processor to others meanwhile.
void YieldDelay(DWORD milliseconds);
