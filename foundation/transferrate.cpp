#include "foundation/transferrate.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/win16/ticks.h"

// ---- the clock ----

namespace {

void SystemSleep(DWORD milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

constexpr TransferClock SystemClock{GetTickCount, SystemSleep};
const TransferClock* Clock = &SystemClock;

// The absolute difference of two times of the wrapping 32-bit millisecond clock.
DWORD TickDistance(DWORD a, DWORD b)
{
    const DWORD d = a - b;
    return d > 0x80000000u ? 0u - d : d;
}

using Wide = __int128;

} // namespace

void SetTransferClock(const TransferClock* clock)
{
    Clock = clock ? clock : &SystemClock;
}

// ---- speed meter ----

void SpeedMeterInit(SpeedMeter& meter, int n)
{
    std::memset(&meter, 0, sizeof meter);
    meter.ringSize = static_cast<WORD>(std::clamp(n, 1, SpeedMeterRingMax));
    meter.sampleTimes[0] = Clock->Now();
}

LONG SpeedMeterRate(SpeedMeter& meter, std::int64_t total)
{
    const DWORD now = Clock->Now();
    const int size = meter.ringSize >= 1 && meter.ringSize <= SpeedMeterRingMax ? meter.ringSize : 1;
    int index = meter.currentIndex < size ? meter.currentIndex : 0;
    if (meter.sampleTimes[index] != now) {
        meter.sampleCount = std::min<DWORD>(meter.sampleCount + 1, static_cast<DWORD>(size));
        index = (index + 1) % size;
        meter.currentIndex = static_cast<WORD>(index);
        meter.sampleTimes[index] = now;
        meter.byteTotals[index] = total;
    }
    // Each interval's rate times its length is its byte count times 1000, so the weighted average
    // is the sum of the byte counts times 1000 over the sum of the lengths, exactly.
    Wide sum = 0;
    std::int64_t weight = 0;
    int k = index;
    for (DWORD pair = 1; pair < meter.sampleCount; ++pair) {
        const int j = (k + size - 1) % size;
        const DWORD dt = meter.sampleTimes[k] - meter.sampleTimes[j];
        if (dt != 0) {
            sum += static_cast<Wide>(meter.byteTotals[k] - meter.byteTotals[j]) * 1000;
            weight += dt;
        }
        k = j;
    }
    if (weight == 0)
        return 0;
    const Wide rate = sum / weight;
    if (rate >= 2147483000 || rate <= -2147483000)
        return 0;
    return static_cast<LONG>(rate);
}

void SpeedMeterShift(SpeedMeter& meter, std::int64_t delta)
{
    const int size = meter.ringSize >= 1 && meter.ringSize <= SpeedMeterRingMax ? meter.ringSize : 1;
    int k = meter.currentIndex < size ? meter.currentIndex : 0;
    for (DWORD i = 0; i < meter.sampleCount; ++i) {
        meter.byteTotals[k] += delta;
        k = (k + size - 1) % size;
    }
}

// ---- texts ----

void FormatBytesPerSec(LONG speed, LPSTR out)
{
    if (speed < 1000) {
        std::snprintf(out, 32, "%ld bytes/s", static_cast<long>(speed));
        return;
    }
    // Tenths of a kilobyte, rounded.
    const long long tenths = (static_cast<long long>(speed) * 10 + 512) / 1024;
    std::snprintf(out, 32, "%lld.%lld kbytes/s", tenths / 10, tenths % 10);
}

std::int64_t FormatRemainingTime(std::int64_t estimate, std::int64_t previous, LPSTR out)
{
    out[0] = '\0';
    if (estimate >= 2147483647 || estimate <= 0)
        return 0;
    std::int64_t t = estimate;
    const std::int64_t p = previous;
    const std::int64_t change = t > p ? t - p : p - t;
    // A change of more than 20 s and more than 2 % is damped: a rise to 2 % plus 0.1 % per
    // further per cent, a fall to 2 % plus 0.25 % per further per cent. With d = 100 x change / p
    // the two limits are p x (1.018 + d / 1000) and p x (0.985 - d / 400), written in integers.
    if (p > 0 && change > 20 && static_cast<Wide>(change) * 100 > static_cast<Wide>(p) * 2) {
        if (t > p) {
            t = static_cast<std::int64_t>((static_cast<Wide>(p) * 918 + static_cast<Wide>(t) * 100) / 1000);
        } else {
            const Wide floor = static_cast<Wide>(p) * 735 + static_cast<Wide>(t) * 250;
            t = std::max(t, static_cast<std::int64_t>(floor / 1000));
        }
    }
    const std::int64_t hours = (t + 30) / 3600;
    const std::int64_t minutes = ((t + 30) / 60) % 60;
    if (t < 60)
        std::snprintf(out, 32, "%lld s", static_cast<long long>(t % 60));
    else if (hours > 0)
        std::snprintf(out, 32, "%lld:%02lld h", static_cast<long long>(hours), static_cast<long long>(minutes));
    else
        std::snprintf(out, 32, "%lld m", static_cast<long long>(minutes));
    return t;
}

// ---- bandwidth limit ----

void ThrottleInit(TransferThrottle& throttle)
{
    throttle = TransferThrottle{0, 0, false, 0};
}

void ThrottleTransfer(std::int64_t limit, std::int64_t moved, std::int64_t speed,
                      TransferThrottle& throttle)
{
    throttle.credit += moved;
    if (limit / 1000 == 0)
        return;
    // The milliseconds that the credit is worth at the limit.
    std::int64_t wait = static_cast<std::int64_t>(static_cast<Wide>(throttle.credit) * 1000 / limit);
    if (wait < 200)
        return;
    throttle.credit -= static_cast<std::int64_t>(static_cast<Wide>(wait) * limit / 1000);
    if (throttle.hasLastTick)
        wait -= TickDistance(Clock->Now(), throttle.lastTick);
    if (speed > 0) {
        const std::int64_t e = (speed - limit) / 100;
        LONG correction = 0;
        if (e >= 2 || e <= -2) {
            const LONG sign = e > 0 ? 1 : -1;
            const bool sameWay = (throttle.lastCorrection > 0) == (sign > 0) && throttle.lastCorrection != 0;
            correction = sign * (sameWay ? 30 : 5);
        }
        throttle.lastCorrection = correction;
        wait += correction;
    }
    wait = std::min<std::int64_t>(wait, 2000);
    if (wait > 0)
        YieldDelay(static_cast<DWORD>(wait));
    throttle.lastTick = Clock->Now();
    throttle.hasLastTick = true;
}

void YieldDelay(DWORD milliseconds)
{
    // One wait rather than a loop around the clock: the processor is free meanwhile.
    if (milliseconds > 0)
        Clock->Sleep(milliseconds);
}
