/*
 * Converts between FILETIME ticks, Unix times, calendar fields and packed DOS date-times, without
 * keeping state of its own. Calendar fields are the middle step: a tick count or Unix second is
 * shifted to local time first, split by CalendarOf, then packed by PackDosClamped. The way back
 * checks the unpacked fields in FileTimeOfCalendar and takes the local offset off last. Day
 * arithmetic comes from calendar.h, zone offsets from localtime_r.
 */
#include "platform/host/hosttime.h"

#include "platform/host/calendar.h"

namespace kvhost {

namespace {

// Seconds between 1601-01-01 and 1970-01-01.
constexpr std::int64_t kEpochDelta = 11644473600LL;
constexpr std::int64_t kTicksPerSecond = 10000000LL;

}  // namespace

std::uint64_t FileTimeOf(const struct timespec& ts)
{
    const std::int64_t t = (static_cast<std::int64_t>(ts.tv_sec) + kEpochDelta) * kTicksPerSecond + ts.tv_nsec / 100;
    // A time before 1601 has no unsigned tick count and becomes 0.
    return t < 0 ? 0 : static_cast<std::uint64_t>(t);
}

struct timespec TimespecOf(std::uint64_t fileTime)
{
    struct timespec ts {};
    // Divided while unsigned, then made signed, so a time before 1970 gives negative seconds while
    // tv_nsec stays positive, as timespec requires.
    ts.tv_sec = static_cast<time_t>(static_cast<std::int64_t>(fileTime / kTicksPerSecond) - kEpochDelta);
    ts.tv_nsec = static_cast<long>(fileTime % kTicksPerSecond) * 100;
    return ts;
}

std::int64_t LocalBiasAt(std::uint64_t utcFileTime)
{
    const time_t t = TimespecOf(utcFileTime).tv_sec;
    struct tm local {};
    if (localtime_r(&t, &local) == nullptr)
        return 0;
    return static_cast<std::int64_t>(local.tm_gmtoff) * kTicksPerSecond;
}

bool CalendarOf(std::uint64_t fileTime, CalendarTime& out)
{
    if (fileTime >= 0x8000000000000000ULL)
        return false;
    const std::int64_t secs = static_cast<std::int64_t>(fileTime / kTicksPerSecond) - kEpochDelta;
    std::int64_t days = secs / 86400;
    std::int64_t rem = secs % 86400;
    // C++ division rounds toward zero, so times before 1970 need a step down: secs = -1 gives day
    // 0, rem -1, which becomes day -1, rem 86399, or 1969-12-31 23:59:59.
    if (rem < 0) {
        rem += 86400;
        --days;
    }
    const CivilDate date = CivilFromDays(days);
    out.year = date.year;
    out.month = date.month;
    out.day = date.day;
    // days % 7 lies in -6..6; adding 11 (4 + 7) keeps the sum positive, so day -1 gives 10 % 7 =
    // 3, a Wednesday.
    out.dayOfWeek = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday (4)
    out.hour = static_cast<int>(rem / 3600);
    out.minute = static_cast<int>(rem / 60 % 60);
    out.second = static_cast<int>(rem % 60);
    out.milliseconds = static_cast<int>(fileTime % kTicksPerSecond / 10000);
    return true;
}

bool FileTimeOfCalendar(const CalendarTime& c, std::uint64_t& fileTime)
{
    if (c.year < 1601 || c.year > 30827 || c.month < 1 || c.month > 12 || c.day < 1 || c.day > 31 ||
        c.hour < 0 || c.hour > 23 || c.minute < 0 || c.minute > 59 || c.second < 0 || c.second > 59 ||
        c.milliseconds < 0 || c.milliseconds > 999)
        return false;
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (c.year % 4 == 0 && c.year % 100 != 0) || c.year % 400 == 0;
    // The table allows 29 days in February; common years are cut to 28 here. dayOfWeek is not
    // looked at.
    if (c.day > kDays[c.month - 1] || (c.month == 2 && !leap && c.day > 28))
        return false;
    const std::int64_t secs = DaysFromCivil(c.year, static_cast<unsigned>(c.month), static_cast<unsigned>(c.day)) * 86400 +
                              c.hour * 3600 + c.minute * 60 + c.second;
    fileTime = static_cast<std::uint64_t>((secs + kEpochDelta) * kTicksPerSecond + c.milliseconds * 10000LL);
    return true;
}

DWORD PackDosClamped(const CalendarTime& c)
{
    if (c.year < 1980)
        return 0x00210000u;  // 1980-01-01 00:00:00
    if (c.year > 2107)
        return 0xFF9FBF7Du;  // 2107-12-31 23:59:58
    // Example: 2024-03-15 13:45:31 packs to 0x586F6DAF; the odd second is lost.
    const DWORD date = static_cast<DWORD>(((c.year - 1980) << 9) | (c.month << 5) | c.day);
    const DWORD time = static_cast<DWORD>((c.hour << 11) | (c.minute << 5) | (c.second / 2));
    return (date << 16) | time;
}

DWORD DosDateTimeOf(std::uint64_t utcFileTime)
{
    const std::int64_t local = static_cast<std::int64_t>(utcFileTime) + LocalBiasAt(utcFileTime);
    CalendarTime c {};
    if (local < 0 || !CalendarOf(static_cast<std::uint64_t>(local), c))
        return 0x00210000u;
    return PackDosClamped(c);
}

DWORD DosDateTimeAtOffset(std::int64_t seconds, std::int64_t offsetSeconds)
{
    // Far outside the DOS years the zone does not matter; this also keeps the sums in range.
    constexpr std::int64_t kYear = 366LL * 86400;
    // These bounds are coarse and leave about a year for the offset; the exact clamp is made by
    // PackDosClamped on the local year.
    if (seconds < 10 * kYear - kYear)       // before 1979
        return 0x00210000u;
    if (seconds > 138 * kYear + kYear)      // after 2109
        return 0xFF9FBF7Du;
    CalendarTime c {};
    if (!CalendarOf(static_cast<std::uint64_t>(seconds + offsetSeconds + kEpochDelta) * kTicksPerSecond, c))
        return 0x00210000u;
    return PackDosClamped(c);
}

DWORD DosDateTimeOfUnixTime(std::int64_t seconds)
{
    const time_t t = static_cast<time_t>(seconds);
    struct tm local {};
    const std::int64_t offset = localtime_r(&t, &local) != nullptr ? local.tm_gmtoff : 0;
    return DosDateTimeAtOffset(seconds, offset);
}

std::uint64_t FileTimeOfDosDateTime(DWORD dosDateTime)
{
    const WORD date = HIWORD(dosDateTime), time = LOWORD(dosDateTime);
    CalendarTime c {};
    c.year = 1980 + (date >> 9);
    c.month = (date >> 5) & 0x0F;
    c.day = date & 0x1F;
    c.hour = time >> 11;
    c.minute = (time >> 5) & 0x3F;
    c.second = (time & 0x1F) * 2;
    // The five-bit field can hold 30 or 31, which would give 60 or 62 seconds and be refused
    // below.
    if (c.second > 59)
        c.second = 59;
    std::uint64_t local = 0;
    // Impossible dates give 0, among them a zero date word, whose month is 0.
    if (!FileTimeOfCalendar(c, local))
        return 0;
    // The bias of the local time itself: first guess with the local value, then correct once.
    std::int64_t bias = LocalBiasAt(local);
    // Example: in a zone going from UTC+1 to UTC+2 at 01:00 UTC, local 01:30 that day first
    // guesses +2 h; looked up again at 23:30 UTC it gives +1 h, so the result is 00:30 UTC.
    bias = LocalBiasAt(static_cast<std::uint64_t>(static_cast<std::int64_t>(local) - bias));
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(local) - bias);
}

}  // namespace kvhost
