/*
 * Maps the configured version text to one enum value, from which the version words, flags and
 * thunk answer are derived.
 */
#include "platform/host/winversion.h"

#include <string>
#include <strings.h>

#include "platform/host/platformini.h"

namespace kvhost {

namespace {

constexpr DWORD kFlagsPmode = 0x0001, kFlagsCpu486 = 0x0008, kFlagsEnhanced = 0x0020,
                kFlags80x87 = 0x0400, kFlagsWinNT = 0x4000;

WindowsKind ParseVersion(const std::string& text)
{
    const char* t = text.c_str();
    if (text == "3.1" || text == "3.10" || text == "31" || strcasecmp(t, "dos") == 0)
        return WindowsKind::Win31;
    if (text == "95" || strcasecmp(t, "windows 95") == 0)
        return WindowsKind::Win95;
    // Whole strings are compared, so near misses such as "3.11" or "windows 3.1" also end here as
    // NT.
    return WindowsKind::WinNT4;
}

}  // namespace

WindowsKind ReportedWindows()
{
    return ParseVersion(ReadPlatformValue("Windows", "Version", "NT 4.0"));
}

DWORD ReportedVersion16()
{
    // Minor numbers are binary: in 0x06160A03, 0x0A03 is 3.10 (0x0A = 10) and 0x0616 is DOS 6.22
    // (0x16 = 22).
    switch (ReportedWindows()) {
    case WindowsKind::Win31: return 0x06160A03;
    case WindowsKind::Win95: return 0x07005F03;
    case WindowsKind::WinNT4:
    default: return 0x05005F03;
    }
}

DWORD ReportedWinFlags()
{
    const DWORD flags = kFlagsPmode | kFlagsCpu486 | kFlagsEnhanced | kFlags80x87;
    return ReportsWindowsNT() ? flags | kFlagsWinNT : flags;
}

DWORD ReportedVersion32()
{
    // The build sits in the high word: 0x0565 is 1381, and 0xC3B6 is 950 (0x03B6) plus the two top
    // bits.
    switch (ReportedWindows()) {
    case WindowsKind::Win31: return 0;
    case WindowsKind::Win95: return 0xC3B60004;
    case WindowsKind::WinNT4:
    default: return 0x05650004;
    }
}

bool ReportsWindowsNT() { return ReportedWindows() == WindowsKind::WinNT4; }

bool ThunksAvailable() { return ReportedWindows() != WindowsKind::Win31; }

}  // namespace kvhost
