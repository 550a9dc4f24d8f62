// Unix times, DOS date-times and the time of unpacked files.
#include "foundation/timefuncs.h"

#include <algorithm>
#include <cctype>
#include <ctime>

#include "foundation/fileio.h"
#include "platform/host/globalreset.h"
#include "platform/host/hosttime.h"

namespace {

// Seconds between 1601-01-01 and 1970-01-01, and file-time units per second.
constexpr std::int64_t kEpochDelta = 11644473600LL;
constexpr std::int64_t kTicksPerSecond = 10000000LL;
constexpr DWORD kUncBit = 1u << 26;

// Drives whose unpacked files were found carrying their time already.
DWORD extractedTimeDrives = 0;

const kvhost::GlobalReset kTimeReset(kvhost::ResetStage::Foundation, &ForgetExtractedTimeDrives);

// The local time's offset east of UTC in seconds at a Unix time, and whether it is daylight time.
bool OffsetAt(std::int64_t seconds, long& offset, bool& daylight)
{
    const time_t t = static_cast<time_t>(seconds);
    struct tm local {};
    if (localtime_r(&t, &local) == nullptr)
        return false;
    offset = local.tm_gmtoff;
    daylight = local.tm_isdst > 0;
    return true;
}

// The zone's standard offset in the year of a moment: the offset of 1 January or 1 July,
// whichever is not daylight time (the southern half of the world saves daylight in January).
long StandardOffsetAt(std::int64_t seconds, long offset, bool daylight)
{
    if (!daylight)
        return offset;
    const time_t t = static_cast<time_t>(seconds);
    struct tm utc {};
    if (gmtime_r(&t, &utc) == nullptr)
        return offset - 3600;
    for (int month : {0, 6}) {
        struct tm probe {};
        probe.tm_year = utc.tm_year;
        probe.tm_mon = month;
        probe.tm_mday = 1;
        long o = 0;
        bool d = false;
        if (OffsetAt(static_cast<std::int64_t>(timegm(&probe)), o, d) && !d)
            return o;
    }
    return offset - 3600;
}

// The bias in seconds (UTC = local + bias) at a Unix time.
std::int64_t BiasSecondsAt(std::int64_t seconds, bool withDaylight)
{
    long offset = 0;
    bool daylight = false;
    if (!OffsetAt(seconds, offset, daylight))
        return 0;
    return -static_cast<std::int64_t>(withDaylight ? offset : StandardOffsetAt(seconds, offset, daylight));
}

// The cache bit of a path: bit 26 for "\\server\share", else its drive letter's bit.
DWORD DriveBitOf(const char* path)
{
    if (path[0] == '\\')
        return kUncBit;
    const int letter = std::toupper(static_cast<unsigned char>(path[0]));
    return letter < 'A' || letter > 'Z' ? 1u : 1u << (letter - 'A');
}

}  // namespace

LONG TimeZoneBiasAt(std::uint64_t fileTime, bool withDaylight)
{
    const std::int64_t seconds = static_cast<std::int64_t>(fileTime / kTicksPerSecond) - kEpochDelta;
    return static_cast<LONG>(BiasSecondsAt(seconds, withDaylight) / 60);
}

DWORD UnixToDosTime(std::int64_t seconds, bool withDaylight)
{
    return kvhost::DosDateTimeAtOffset(seconds, -BiasSecondsAt(seconds, withDaylight));
}

std::int64_t DosToUnixTime(DWORD dosDateTime, bool withDaylight)
{
    const WORD date = HIWORD(dosDateTime), time = LOWORD(dosDateTime);
    kvhost::CalendarTime c {};
    c.year = 1980 + (date >> 9);
    c.month = (date >> 5) & 0x0F;
    c.day = date & 0x1F;
    c.hour = time >> 11;
    c.minute = (time >> 5) & 0x3F;
    c.second = std::min((time & 0x1F) * 2, 59);
    std::uint64_t fileTime = 0;
    if (!kvhost::FileTimeOfCalendar(c, fileTime))
        return 0;
    // The local time read as UTC; the bias of the moment it stands for, found from a first guess
    // and checked once (a date beside a daylight change may need the other bias).
    const std::int64_t naive = static_cast<std::int64_t>(fileTime / kTicksPerSecond) - kEpochDelta;
    const std::int64_t guess = BiasSecondsAt(naive, withDaylight);
    return naive + BiasSecondsAt(naive + guess, withDaylight);
}

void SetExtractedFileTime(const char* path, DWORD dosDateTime)
{
    if (dosDateTime == 0 || path == nullptr || path[0] == '\0')
        return;
    const DWORD bit = DriveBitOf(path);
    if ((extractedTimeDrives & bit) != 0)
        return;
    const FsHandle h = FsOpen(path, fmOpenRead | fmShareDenyNone);
    if (LastFileError != 0)
        return;
    if (FsGetFileTime(h) == dosDateTime)
        extractedTimeDrives |= bit;
    else
        FsSetFileTime(h, dosDateTime);
    FsClose(h);
}

void ForgetExtractedTimeDrives() { extractedTimeDrives = 0; }
