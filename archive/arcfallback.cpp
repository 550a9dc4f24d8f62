#include "archive/arcfallback.h"

#include <ctime>

namespace arcfb {

namespace {

} // namespace

DWORD UnixToDosTime(std::int64_t seconds, bool)
{
    std::tm tm {};
    time_t t = static_cast<time_t>(seconds);
    if (!localtime_r(&t, &tm))
        return 0;
    int year = tm.tm_year + 1900;
    if (year < 1980)
        return MAKELONG(0, (0 << 9) | (1 << 5) | 1);
    if (year > 2107)
        year = 2107;
    WORD date = static_cast<WORD>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    WORD time = static_cast<WORD>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    return MAKELONG(time, date);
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
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(mktime(&tm));
}

} // namespace arcfb
