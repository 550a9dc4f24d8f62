#include "foundation/transferrate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A clock that moves only when told to, and records every wait (which moves it on).
DWORD FakeNow = 0;
std::vector<DWORD> Waits;

DWORD FakeClockNow() { return FakeNow; }
void FakeSleep(DWORD ms)
{
    Waits.push_back(ms);
    FakeNow += ms;
}

const TransferClock Fake{FakeClockNow, FakeSleep};

class Transfer : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeNow = 0xFFFFFF00u; // close to the wrap of the 32-bit clock
        Waits.clear();
        SetTransferClock(&Fake);
    }
    void TearDown() override { SetTransferClock(nullptr); }
};

std::string Speed(LONG s)
{
    char buf[32];
    FormatBytesPerSec(s, buf);
    return buf;
}

std::string Remaining(std::int64_t n, std::int64_t p, std::int64_t* shown = nullptr)
{
    char buf[32];
    const std::int64_t t = FormatRemainingTime(n, p, buf);
    if (shown)
        *shown = t;
    return buf;
}

} // namespace

TEST_F(Transfer, SpeedMeterAveragesOverTheRing)
{
    SpeedMeter m;
    SpeedMeterInit(m, 10);
    EXPECT_EQ(SpeedMeterRate(m, 0), 0); // same millisecond as the start: nothing stored
    FakeNow += 5;
    EXPECT_EQ(SpeedMeterRate(m, 0), 0);
    FakeNow += 1000;
    EXPECT_EQ(SpeedMeterRate(m, 50000), 50000);
    // Two calls in the same millisecond store one sample.
    EXPECT_EQ(SpeedMeterRate(m, 90000), 50000);
    EXPECT_EQ(m.sampleCount, 2u);
    // A slower second of 10000 bytes: (50000 + 10000) over 2 s.
    FakeNow += 1000;
    EXPECT_EQ(SpeedMeterRate(m, 60000), 30000);
    // Intervals are weighted by their length: 3 s at 10000/s after 2 s at 30000/s.
    FakeNow += 3000;
    EXPECT_EQ(SpeedMeterRate(m, 90000), 18000);
}

TEST_F(Transfer, SpeedMeterKeepsOnlyTheRing)
{
    SpeedMeter m;
    SpeedMeterInit(m, 3);
    std::int64_t total = 0;
    for (int i = 0; i < 10; ++i) {
        FakeNow += 1000;
        total += i < 7 ? 100000 : 1000;
        SpeedMeterRate(m, total);
    }
    EXPECT_EQ(m.sampleCount, 3u);
    // Only the last two intervals count: 1000 bytes/s.
    FakeNow += 1000;
    EXPECT_EQ(SpeedMeterRate(m, total + 1000), 1000);
    SpeedMeterInit(m, 99);
    EXPECT_EQ(m.ringSize, 10);
    SpeedMeterInit(m, 0);
    EXPECT_EQ(m.ringSize, 1);
    FakeNow += 1000;
    EXPECT_EQ(SpeedMeterRate(m, 5), 0);
}

TEST_F(Transfer, SpeedMeterCountsBeyondFourGigabytes)
{
    SpeedMeter m;
    SpeedMeterInit(m, 10);
    FakeNow += 1;
    const std::int64_t start = 5LL << 30;
    SpeedMeterRate(m, start);
    FakeNow += 1000;
    EXPECT_EQ(SpeedMeterRate(m, start + 100000000), 100000000);
    // A rate beyond 32 bits is shown as nothing.
    FakeNow += 1;
    EXPECT_EQ(SpeedMeterRate(m, start + (40LL << 30)), 0);
}

TEST_F(Transfer, ShiftHidesJumpsThatAreNoTransfer)
{
    SpeedMeter m;
    SpeedMeterInit(m, 10);
    FakeNow += 1;
    SpeedMeterRate(m, 0);
    FakeNow += 1000;
    SpeedMeterRate(m, 1000);
    SpeedMeterShift(m, 1000000); // a skipped file
    FakeNow += 1000;
    EXPECT_EQ(SpeedMeterRate(m, 1000000 + 2000), 1000);
}

TEST(TransferTexts, BytesPerSecond)
{
    EXPECT_EQ(Speed(999), "999 bytes/s");
    EXPECT_EQ(Speed(-5), "-5 bytes/s");
    EXPECT_EQ(Speed(1536), "1.5 kbytes/s");
    EXPECT_EQ(Speed(1000), "1.0 kbytes/s");
    EXPECT_EQ(Speed(2147483000), "2097151.4 kbytes/s");
}

TEST(TransferTexts, RemainingTimeTable)
{
    struct Row {
        std::int64_t n, p;
        const char* text;
        std::int64_t shown;
    };
    const Row rows[] = {
        {45, 0, "45 s", 45},          {89, 0, "1 m", 89},           {90, 0, "2 m", 90},
        {3600, 0, "1:00 h", 3600},    {7325, 0, "2:02 h", 7325},    {0, 100, "", 0},
        {-3, 0, "", 0},               {2147483647, 0, "", 0},
        {2000, 1000, "19 m", 1118},   // a rise limited to 2 % + 0.1 % per further per cent
        {500, 1000, "14 m", 860},     // a fall limited to 2 % + 0.25 % per further per cent
        {1015, 1000, "17 m", 1015},   // 1.5 %: shown as it is
        {130, 100, "2 m", 104},       // 30 s and 30 %: damped
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.n) + " after " + std::to_string(r.p));
        std::int64_t shown = -1;
        EXPECT_EQ(Remaining(r.n, r.p, &shown), r.text);
        EXPECT_EQ(shown, r.shown);
    }
    // A change of at most 20 s is never damped, however large in per cent.
    std::int64_t shown = 0;
    Remaining(30, 12, &shown);
    EXPECT_EQ(shown, 30);
}

TEST_F(Transfer, ThrottleBelowOneKilobytePerSecondNeverWaits)
{
    TransferThrottle t;
    ThrottleInit(t);
    for (int i = 0; i < 100; ++i)
        ThrottleTransfer(500, 1000, 0, t);
    EXPECT_TRUE(Waits.empty());
}

TEST_F(Transfer, ThrottleWaitsAfterEverySecondBlock)
{
    TransferThrottle t;
    ThrottleInit(t);
    ThrottleTransfer(10000, 1000, 0, t);
    EXPECT_TRUE(Waits.empty());
    ThrottleTransfer(10000, 1000, 0, t);
    EXPECT_EQ(Waits, std::vector<DWORD>{200});
    // The time since the last wait counts: 50 ms passed while moving the next two blocks.
    ThrottleTransfer(10000, 1000, 0, t);
    FakeNow += 50;
    ThrottleTransfer(10000, 1000, 0, t);
    EXPECT_EQ(Waits, (std::vector<DWORD>{200, 150}));
    // Corrections by the measured speed: 5 ms the first time, 30 ms while it keeps the same way.
    ThrottleTransfer(10000, 1000, 0, t);
    ThrottleTransfer(10000, 1000, 12000, t);
    ThrottleTransfer(10000, 1000, 0, t);
    ThrottleTransfer(10000, 1000, 12000, t);
    ThrottleTransfer(10000, 1000, 0, t);
    ThrottleTransfer(10000, 1000, 8000, t);
    EXPECT_EQ(Waits, (std::vector<DWORD>{200, 150, 205, 230, 195}));
    // Close to the limit (within 200 bytes/s) no correction.
    ThrottleTransfer(10000, 1000, 0, t);
    ThrottleTransfer(10000, 1000, 10150, t);
    EXPECT_EQ(Waits.back(), 200u);
}

TEST_F(Transfer, ThrottleKeepsExactlyToLimitsThatAreNotWholeKilobytes)
{
    TransferThrottle t;
    ThrottleInit(t);
    const DWORD start = FakeNow;
    std::int64_t moved = 0;
    for (int i = 0; i < 1000; ++i) {
        ThrottleTransfer(1500, 300, 0, t);
        moved += 300;
    }
    // 300000 bytes at 1500 bytes/s take 200 s; the credit left over is less than one wait.
    const DWORD elapsed = FakeNow - start;
    EXPECT_GE(elapsed, 199800u);
    EXPECT_LE(elapsed, 200000u);
}

TEST_F(Transfer, OneWaitIsAtMostTwoSeconds)
{
    TransferThrottle t;
    ThrottleInit(t);
    ThrottleTransfer(1000, 10000000, 0, t);
    EXPECT_EQ(Waits, std::vector<DWORD>{2000});
    YieldDelay(0);
    EXPECT_EQ(Waits.size(), 1u);
}
