// USER timers: per window and id, or window-less with a callback. A due timer shows up as one
// WM_TIMER in the queue (never more than one per timer, as on Windows), after posted messages.
#pragma once

#include "platform/win16/wintypes.h"

using TIMERPROC = void (*)(HWND hwnd, UINT message, UINT_PTR id, DWORD time);

// SetTimer: with a window, (re)starts the timer of that id and returns the id; without a window,
// makes a new timer and returns its new id. 0 when it fails.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC callback);

// KillTimer: stops the timer and removes its pending WM_TIMER; FALSE when there was none.
BOOL KillTimer(HWND hwnd, UINT_PTR id);

namespace kvwin {

// The millisecond clock timers are measured with (GetTickCount unless a test injects another).
using TimerClock = DWORD (*)();
void SetTimerClock(TimerClock clock);

}  // namespace kvwin
