// Unix times and DOS date-times, the zone's bias at a moment, and the time of unpacked files.
//
// Archives store Unix times (gzip, TAR, ARJ and LZH from Unix hosts) and the panels show packed
// DOS date-times in local time; these conversions go through the host's time zone, whose rules
// (daylight saving included) the C library knows for every date.
#pragma once

#include <cstdint>

#include "platform/win16/wintypes.h"

// The zone's bias in minutes at a UTC file time (100 ns units since 1601), as Windows counts it:
// UTC = local time + bias. With withDaylight the daylight saving of that moment counts; without
// it the zone's standard time holds all year.
LONG TimeZoneBiasAt(std::uint64_t fileTime, bool withDaylight);

// Seconds since 1970 (UTC, 64-bit: TAR times go past 2038) as a local packed DOS date-time,
// clamped to 1980-01-01 00:00:00 and 2107-12-31 23:59:58.
DWORD UnixToDosTime(std::int64_t seconds, bool withDaylight);

// A local packed DOS date-time as seconds since 1970 (UTC); 0 for a date DOS cannot hold (0
// among them). Every DOS date up to 2107 fits, past 2038 too.
std::int64_t DosToUnixTime(DWORD dosDateTime, bool withDaylight);

// Gives an unpacked file its date-time unless it carries it already. Once a file on a drive was
// found with the right time the drive is remembered and later calls for it do nothing: the
// unpackers set the time on their open output, so only a writer that cannot do that needs this.
// A time of 0 does nothing.
void SetExtractedFileTime(const char* path, DWORD dosDateTime);
// Forgets the remembered drives (they may hold other media now).
void ForgetExtractedTimeDrives();
