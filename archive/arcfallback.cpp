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
