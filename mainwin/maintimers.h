// The main window's timers: every WM_TIMER of the main window comes to HandleMainTimer, which
// runs the action of its id (1 the watched temporary copies, 2 the delayed in-place rename, 3 the
// right button held, 4 the drive tip, 6 the quick view, 7 the drive re-check, 10 the path bar
// held, 12 the connections' keep-alive, 13 the ended programs). A timer with no action stops.
#pragma once

#include "platform/win16/wintypes.h"

void HandleMainTimer(HWND window, UINT id);
