// Times: 64-bit FILETIME (100 ns units since 1601, UTC) from the host's nanosecond times, and
// packed DOS date-times in local time, clamped to 1980-2107 as DOS clamps them.
#pragma once

#include <cstdint>
#include <ctime>

#include "platform/wintypes.h"

namespace kvhost {

std::uint64_t FileTimeOf(const struct timespec& ts);
struct timespec TimespecOf(std::uint64_t fileTime);

// The local-time offset in 100 ns units at a UTC file time (daylight saving of that date).
std::int64_t LocalBiasAt(std::uint64_t utcFileTime);

// Calendar fields of a file time (no zone change); false outside the years 1601-30827.
struct CalendarTime {
    int year, month, day, dayOfWeek, hour, minute, second, milliseconds;
};
bool CalendarOf(std::uint64_t fileTime, CalendarTime& out);
bool FileTimeOfCalendar(const CalendarTime& c, std::uint64_t& fileTime);

// Packed DOS date-time (date in the high word) of a calendar time, clamped: before 1980 gives
// 1980-01-01 00:00:00, after 2107 gives 2107-12-31 23:59:58; seconds in 2-second steps.
DWORD PackDosClamped(const CalendarTime& c);
// A UTC file time as a local packed DOS date-time.
DWORD DosDateTimeOf(std::uint64_t utcFileTime);
// Seconds since 1970 (UTC) as a packed DOS date-time in the time offsetSeconds east of UTC,
// clamped to 1980-01-01 00:00:00 and 2107-12-31 23:59:58 (far outside those years the offset
// does not matter): the one conversion of the Unix times that archives store (gzip, TAR, ARJ
// from Unix hosts, LZH level 2), for listing and unpacking alike, as `arj v`, `lha v` and
// `tar tv` show them.
DWORD DosDateTimeAtOffset(std::int64_t seconds, std::int64_t offsetSeconds);
// The same in local time, with the daylight saving of that date.
DWORD DosDateTimeOfUnixTime(std::int64_t seconds);
// A local packed DOS date-time as a UTC file time.
std::uint64_t FileTimeOfDosDateTime(DWORD dosDateTime);

}  // namespace kvhost
