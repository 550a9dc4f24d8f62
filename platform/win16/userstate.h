// The window table and the queue state shared by the USER stand-in's files; not for the program.
#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <string>

#include "platform/win16/messages.h"
#include "platform/win16/user.h"

namespace kvwin::detail {

struct WindowRecord {
    std::string className;
    std::string title;
    WNDPROC classProc = nullptr;
    WindowProcedure procedure;
    HWND parent = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG id = 0;
    LONG_PTR userData = 0;
    HINSTANCE instance = 0;
    QPointer<QWidget> widget;
    bool visible = false;
    bool iconic = false;
    bool zoomed = false;
    bool enabled = true;
    HWND lastActivePopup = 0;
    // The window's place in the z-order: the highest is on top.
    std::uint64_t zOrder = 0;
};

// The record of a window of this process; nullptr for none (and for remote handles).
WindowRecord* FindRecord(HWND hwnd);

// Calls the window's procedure (the caller keeps no reference into the table across the call).
LRESULT CallProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// FindWindow restricted to this process (what another copy asks us).
HWND FindLocalWindow(const char* className, const char* title);

// Remote handles carry this bit; the rest indexes the table of windows of other copies.
constexpr HWND kRemoteBit = 0x80000000u;

// The queue side: true when the main thread owns a Qt application (messages then wake it).
bool HaveEventLoop();
// Schedules the Qt loop to look at the queue and the timers again.
void WakeEventLoop();

// Timers (timers.cpp): the next due timer for the filter as a WM_TIMER, optionally marking it
// fired; milliseconds until the next timer is due (-1 for none); dropping a window's timers.
bool TakeDueTimer(MSG* msg, HWND hwnd, UINT first, UINT last, bool remove);
long MillisecondsToNextTimer();
void KillWindowTimers(HWND hwnd);
void ResetTimers();

// One value of platform.ini (empty when missing).
std::string PlatformSetting(const char* section, const char* key);

}  // namespace kvwin::detail
