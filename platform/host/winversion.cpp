#include "platform/host/winversion.h"

#include <optional>
#include <strings.h>

#include "platform/host/hoststate.h"
#include "platform/host/platformini.h"

namespace kvhost {

namespace {

WindowsKind ParseVersion(const std::string& text)
{
    if (text == "3.1" || text == "3.10" || strcasecmp(text.c_str(), "dos") == 0)
        return WindowsKind::Win31;
    if (text == "95" || text == "4.0" || strcasecmp(text.c_str(), "windows 95") == 0)
        return WindowsKind::Win95;
    return WindowsKind::WinNT4;
}

}  // namespace

WindowsKind ReportedWindows()
{
    std::optional<WindowsKind>& cached = State().windows;
    if (!cached)
        cached = ParseVersion(ReadPlatformValue("Windows", "Version", "NT 4.0"));
    return *cached;
}

WORD ReportedVersionWord()
{
    return ReportedWindows() == WindowsKind::Win31 ? WORD(0x0A03) : WORD(0x5F03);
}

bool ReportsWindowsNT() { return ReportedWindows() == WindowsKind::WinNT4; }

bool ThunksAvailable() { return ReportedWindows() != WindowsKind::Win31; }

}  // namespace kvhost
