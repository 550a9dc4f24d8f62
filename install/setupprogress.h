// The setup program's progress dialog: the action line, the current file and two percentage
// bars (the current file and the whole run), with the Cancel flag that the copy and unpack loops
// poll. The unpack engines reach it with WM_COMMAND 120 and a pointer to a 16-bit percent, into
// which it writes -1 once the user cancelled.
#pragma once

#include <string>

#include "platform/win16/wintypes.h"

constexpr WORD SetupPercentCommand = 120;

// Opens the dialog over owner (disabled while the dialog is open); its window.
HWND OpenProgressDialog(HWND owner);
// Closes the dialog and enables the owner again.
void ProgressClose();
HWND SetupProgressWindow();

void SetupProgressSetTotal(DWORD total);
// The current part starts at done bytes of the total and holds partSize bytes.
void SetupProgressBeginPart(DWORD done, DWORD partSize);
// The first bar; the second follows from the part.
void SetupProgressSetPercent(int percent);
void SetupProgressSetSecond(int percent);
void SetupProgressSetAction(const std::string& text);
void SetupProgressSetFile(const std::string& text);

// The user asked to stop (Cancel, Esc or Enter). Stays set once set.
bool SetupProgressCancelled();
void SetupProgressCancel();

// Called with the dialog's window whenever it opens (tests send it their Cancel); nullptr: none.
void SetProgressOpenedHookForTests(void (*hook)(HWND));

