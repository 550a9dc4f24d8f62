// KERNEL and MMSYSTEM millisecond clocks.
#pragma once

#include "platform/win16/wintypes.h"

// GetTickCount: milliseconds since Windows started; here since the boot of the host (a
// monotonic clock), wrapping at 2^32 as on Windows.
DWORD GetTickCount();

// timeGetTime: the multimedia timer's milliseconds; the same clock as GetTickCount here.
DWORD timeGetTime();

// Moves GetTickCount and timeGetTime on by ms, for good (tests of waits measured in seconds, which
// then take none; the clock never goes back).
void AdvanceTickCount(DWORD ms);
