// The program entry: the units' initialisation in their fixed order, the single-instance check,
// the start-up delay, the start-up programs when the file manager is the Windows shell, the main
// form and the message loop.
#pragma once

#include <functional>

#include "platform/win16/wintypes.h"

// The message a second copy posts to the first one's application window; lParam carries the
// check value that every copy uses, and the receiver acts on nothing else.
constexpr UINT WM_ACTIVATEINSTANCE = 0x600;
constexpr LPARAM kActivateInstanceCheck = 0x4B564E31;

// The class library's hidden application window and the main form's class.
constexpr const char* kApplicationClass = "TApplication";
constexpr const char* kApplicationWindowTitle = "Kaldrith";
constexpr const char* kApplicationTitle = "Korvane";
constexpr const char* kMainFormClass = "TKORVANE";

// 1 when the file manager is the Windows shell.
extern BYTE IsShell;
// The first window's show state, read by the main form at creation.
extern int FirstShowState;
// The main form's window (0 before it exists).
extern HWND MainForm;
// The class library's hidden application window.
extern HWND ApplicationWindow;

// The program entry: returns the exit code (0).
int MainProgram(int argc, char** argv);

// The units' initialisation, in the program's fixed order.
void InitProgramUnits();

// The single-instance check of [Configuration] onlyonce; true when this copy must end.
bool CheckSingleInstance();

// Waits StartupDelaySeconds while the messages are served; the clock is GetTickCount unless a
// test gives another.
void WaitStartupDelay(DWORD (*clock)() = nullptr);

bool IsWindowsShell();
void RunStartupPrograms();

// Creates the main form and makes it the application's main form.
HWND CreateMainForm();
// The main form is made by the main window's module, which the program sets here at start.
using TCreateMainFormHook = HWND (*)();
void SetCreateMainFormHook(TCreateMainFormHook hook);
