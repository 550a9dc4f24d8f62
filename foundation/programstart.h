// The steps of the program start that the program entry (app/programmain.h) takes: the
// single-instance check, the start-up delay, and the start-up programs when the file manager is
// the Windows shell.
#pragma once

#include <functional>

#include "foundation/mainmsgs.h"
#include "platform/win16/wintypes.h"

// The class library's hidden application window and the main form's class.
constexpr const char* kApplicationClass = "TApplication";
constexpr const char* kApplicationWindowTitle = "Kaldrith";
constexpr const char* kApplicationTitle = "Korvane";
constexpr const char* kMainFormClass = "TKORVANE";

// 1 when the file manager is the Windows shell.
extern BYTE IsShell;
// The first window's show state, read by the main form at creation.
extern int FirstShowState;
// The class library's hidden application window.
extern HWND ApplicationWindow;

// A window of another copy of the program (this copy's own windows do not count); 0 for none.
HWND FindOtherCopyWindow(const char* className, const char* title);

// The single-instance check of [Configuration] onlyonce; true when this copy must end.
bool CheckSingleInstance();

// Waits StartupDelaySeconds while the messages are served; the clock is GetTickCount unless a
// test gives another.
void WaitStartupDelay(DWORD (*clock)() = nullptr);

bool IsWindowsShell();
void RunStartupPrograms();
