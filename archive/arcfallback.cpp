/*
 * Converts between Unix seconds and local DOS date-times, one way through the platform layer and
 * the other through mktime.
 */
#include "archive/arcfallback.h"

#include "platform/host/hosttime.h"

namespace arcfb {

DWORD UnixToDosTime(std::int64_t seconds, bool)
{
    return kvhost::DosDateTimeOfUnixTime(seconds);
}

} // namespace arcfb

namespace arcfb {

std::int64_t DosToUnixTime(DWORD dosDateTime)
{
    if (dosDateTime == 0)
        return 0;
    std::tm tm {};
    WORD date = HIWORD(dosDateTime), time = LOWORD(dosDateTime);
    tm.tm_year = 80 + (date >> 9);
    tm.tm_mon = ((date >> 5) & 15) - 1;
    tm.tm_mday = date & 31;
    tm.tm_hour = time >> 11;
    tm.tm_min = (time >> 5) & 63;
    tm.tm_sec = (time & 31) * 2;
    // A negative flag makes mktime work out from the date itself whether daylight saving applies.
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(mktime(&tm));
}

} // namespace arcfb
