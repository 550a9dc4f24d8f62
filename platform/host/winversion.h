// The Windows version the platform reports, set in platform.ini [Windows] Version:
// "NT 4.0" (the default: long names and generic thunks), "95", or "3.1" (DOS mode, no thunks).
#pragma once

#include "platform/win16/wintypes.h"

namespace kvhost {

enum class WindowsKind { Win31, Win95, WinNT4 };

// Read from platform.ini once per host state (ReloadHostState reads it again).
WindowsKind ReportedWindows();

// What 16-bit GetVersion reports in its low word: major in the low byte, minor in the high byte
// (3.10 on Windows 3.1; Windows 95 and NT 4.0 report 3.95 to 16-bit programs).
WORD ReportedVersionWord();

// The NT bit (0x4000) of GetWinFlags.
bool ReportsWindowsNT();

// Generic thunks exist on Windows NT and on 3.90 or later.
bool ThunksAvailable();

}  // namespace kvhost
