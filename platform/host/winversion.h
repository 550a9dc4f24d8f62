// The Windows version the platform plays, set in platform.ini [Windows] Version: "NT 4.0" (the
// default: long names and generic thunks), "95", or "3.1" (DOS mode, no thunks). Every version
// answer of the platform (16-bit GetVersion and GetWinFlags, the 32-bit GetVersion, whether the
// generic thunks exist) comes from here, so that they always agree.
#pragma once

#include "platform/wintypes.h"

namespace kvhost {

enum class WindowsKind { Win31, Win95, WinNT4 };

// Read from platform.ini at every call (through the profile functions), so a changed setting is
// seen at once. Accepted values, without case: "3.1", "3.10", "31", "DOS" for Windows 3.1; "95",
// "Windows 95" for Windows 95; anything else (or nothing) is Windows NT 4.0.
WindowsKind ReportedWindows();

// What 16-bit GetVersion reports: low word the Windows version (major in the low byte), high word
// the DOS version (major in the high byte). Windows 3.1: 3.10 on DOS 6.22; Windows 95: 3.95 on
// DOS 7.0; NT 4.0: 3.95 on DOS 5.0 (NT 4.0 shows 16-bit programs the version of Windows 95).
DWORD ReportedVersion16();

// What 16-bit GetWinFlags reports: protected, enhanced mode on a 486 with a coprocessor, and the
// NT bit 0x4000 on NT.
DWORD ReportedWinFlags();

// What the 32-bit GetVersion reports: NT 4.0 build 1381; Windows 95 4.0 build 950 with the high
// bit set (not NT); Windows 3.1 has no 32-bit functions and gets 0.
DWORD ReportedVersion32();

// The NT bit (0x4000) of GetWinFlags.
bool ReportsWindowsNT();

// Generic thunks exist on Windows NT and on 3.90 or later.
bool ThunksAvailable();

}  // namespace kvhost
