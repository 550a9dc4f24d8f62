// One shell shortcut (a .desktop file here) for a selected file or directory.
#pragma once

#include "platform/win16/wintypes.h"

// 0 made, 1 skipped, -1 the shortcut could not be made, -2 no shortcut library, -3 cancelled.
// linkFile (260 bytes) may be changed by the Rename answer.
int MakeShortcutOne(HWND progress, LPCSTR target, char* linkFile, DWORD& flags);
