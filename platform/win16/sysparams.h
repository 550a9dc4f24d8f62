// USER's SystemParametersInfo, for the one setting the program changes: whether the screen saver
// may start. The desktop's screen saver is asked over the session bus (the freedesktop
// ScreenSaver service): switching it off holds an inhibition for this process, switching it on
// gives it back. Without a session bus or the service the screen saver reads as inactive and a
// change fails quietly.
#pragma once

#include "platform/win16/wintypes.h"

constexpr UINT SPI_GETSCREENSAVEACTIVE = 16;
constexpr UINT SPI_SETSCREENSAVEACTIVE = 17;

// GET: *param (a BOOL) is TRUE while the screen saver may start. SET: uiParam 0 switches it off,
// anything else on; winIni is not used (nothing is saved). FALSE for any other action, or when the
// desktop could not be asked.
BOOL SystemParametersInfo(UINT action, UINT uiParam, void* param, UINT winIni);
