#include "platform/win16/ticks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

// The millisecond clocks move forward with real time and agree with each other.
TEST(Ticks, ClocksAdvanceTogether)
{
    const DWORD a = GetTickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const DWORD b = GetTickCount();
    const DWORD t = timeGetTime();
    EXPECT_GE(static_cast<DWORD>(b - a), 15u);
    EXPECT_LE(static_cast<DWORD>(t - b), 1000u);
}
