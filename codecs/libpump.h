// How the codec libraries talk to the program's windows while they work: they let pending
// messages run between blocks and send their percentage to the caller's progress window.
#pragma once

#include <cstdint>

#include "platform/win16/wintypes.h"

namespace kvcodecs {

// Dispatches every pending message of the task (the progress window's keys reach it this way).
void LetMessagesRun(HWND progressWindow);

// Sends WM_COMMAND (wParam = command id, lParam = the address of `percent`) to the window and
// returns true when the receiver wrote -1 (stop) into the word.
bool SendPercentWord(HWND window, WORD commandId, std::int16_t& percent);

// With no progress window the command id is a virtual-key code: true while that key is held down
// and one of the program's windows is active (a key pressed in another program does not count).
bool StopKeyHeld(WORD virtualKey);

}  // namespace kvcodecs

namespace kvcodecs {

// The deflate library's whole-file call passes a 32-bit percentage variable; a receiver that
// writes -1 into its low word leaves 0x0000FFFF there, which asks to stop.
bool SendPercentLong(HWND window, WORD commandId, DWORD& percent);

}  // namespace kvcodecs
