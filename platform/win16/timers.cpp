// USER timers: per window and id, or window-less with a callback.
//
// A timer is due when its interval has passed since it last fired; PeekMessage then hands out one
// WM_TIMER for it (Windows never queues a second one for the same timer, it only marks it due).
// Removing that WM_TIMER starts the next interval.
#include "platform/win16/timers.h"

#include <algorithm>
#include <vector>

#include "platform/win16/messages.h"
#include "platform/win16/ticks.h"
#include "platform/win16/userstate.h"

namespace {

struct Timer {
    HWND hwnd = 0;
    UINT_PTR id = 0;
    UINT elapse = 0;
    TIMERPROC callback = nullptr;
    DWORD lastFired = 0;
};

struct Timers {
    std::vector<Timer> list;
    kvwin::TimerClock clock = &GetTickCount;
    UINT_PTR nextFreeId = 1;
};

Timers& TheTimers()
{
    static Timers t;
    return t;
}

DWORD Now()
{
    return TheTimers().clock();
}

// Windows runs timers at least every 55 ms tick; 0 would be a busy loop, so it becomes 1.
UINT UsableElapse(UINT elapse)
{
    return std::max<UINT>(elapse, 1);
}

bool IsDue(const Timer& t, DWORD now)
{
    return static_cast<DWORD>(now - t.lastFired) >= t.elapse;
}

std::vector<Timer>::iterator FindTimer(HWND hwnd, UINT_PTR id)
{
    auto& l = TheTimers().list;
    return std::find_if(l.begin(), l.end(),
                        [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
}

}  // namespace

// ---- the queue's side ----

namespace kvwin::detail {

bool TakeDueTimer(MSG* msg, HWND hwnd, UINT first, UINT last, bool remove)
{
    if (!(first == 0 && last == 0) && (WM_TIMER < first || WM_TIMER > last))
        return false;
    const DWORD now = Now();
    for (Timer& t : TheTimers().list) {
        if ((hwnd != 0 && t.hwnd != hwnd) || !IsDue(t, now))
            continue;
        msg->hwnd = t.hwnd;
        msg->message = WM_TIMER;
        msg->wParam = t.id;
        msg->lParam = reinterpret_cast<LPARAM>(t.callback);
        msg->time = now;
        if (remove)
            t.lastFired = now;
        return true;
    }
    return false;
}

long MillisecondsToNextTimer()
{
    const DWORD now = Now();
    long best = -1;
    for (const Timer& t : TheTimers().list) {
        const DWORD passed = now - t.lastFired;
        const long left = passed >= t.elapse ? 0 : static_cast<long>(t.elapse - passed);
        if (best < 0 || left < best)
            best = left;
    }
    return best;
}

void KillWindowTimers(HWND hwnd)
{
    auto& l = TheTimers().list;
    l.erase(std::remove_if(l.begin(), l.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
            l.end());
}

void ResetTimers()
{
    TheTimers().list.clear();
    TheTimers().clock = &GetTickCount;
}

}  // namespace kvwin::detail

// ---- exported functions ----

// SetTimer: a window timer of an existing id is restarted with the new interval and callback;
// a window-less timer always gets a new id (Windows ignores the id then).
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC callback)
{
    if (hwnd != 0 && kvwin::detail::FindRecord(hwnd) == nullptr)
        return 0;
    Timers& all = TheTimers();
    if (hwnd == 0) {
        do {
            id = all.nextFreeId++;
            if (id == 0 || id > 0x7FFF)
                id = all.nextFreeId = 1;
        } while (FindTimer(0, id) != all.list.end());
    }
    if (id == 0)
        return 0;
    Timer t;
    t.hwnd = hwnd;
    t.id = id;
    t.elapse = UsableElapse(elapse);
    t.callback = callback;
    t.lastFired = Now();
    auto it = FindTimer(hwnd, id);
    if (it != all.list.end())
        *it = t;
    else
        all.list.push_back(t);
    kvwin::detail::WakeEventLoop();
    return id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    auto it = FindTimer(hwnd, id);
    if (it == TheTimers().list.end())
        return FALSE;
    TheTimers().list.erase(it);
    return TRUE;
}

namespace kvwin {

void SetTimerClock(TimerClock clock)
{
    TheTimers().clock = clock ? clock : &GetTickCount;
}

}  // namespace kvwin
