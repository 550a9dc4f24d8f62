// kernel32: time conversions between FILETIME, SYSTEMTIME, local time and DOS date-times.
#include <cstring>
#include <ctime>

#include "platform/host/hosterror.h"
#include "platform/host/hosttime.h"
#include "platform/win32/winbase.h"

namespace {

std::uint64_t Value(const FILETIME* ft) { return (std::uint64_t(ft->dwHighDateTime) << 32) | ft->dwLowDateTime; }

void Put(FILETIME* ft, std::uint64_t v)
{
    ft->dwLowDateTime = static_cast<DWORD>(v);
    ft->dwHighDateTime = static_cast<DWORD>(v >> 32);
}

BOOL Invalid()
{
    SetLastError(kvhost::kErrInvalidParameter);
    return FALSE;
}

}  // namespace

// FileTimeToSystemTime: Windows splits a FILETIME into calendar fields (no zone change).
BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* st)
{
    kvhost::CalendarTime c {};
    if (fileTime == nullptr || st == nullptr || !kvhost::CalendarOf(Value(fileTime), c))
        return Invalid();
    *st = SYSTEMTIME{static_cast<WORD>(c.year), static_cast<WORD>(c.month), static_cast<WORD>(c.dayOfWeek),
                     static_cast<WORD>(c.day), static_cast<WORD>(c.hour), static_cast<WORD>(c.minute),
                     static_cast<WORD>(c.second), static_cast<WORD>(c.milliseconds)};
    return TRUE;
}

// SystemTimeToFileTime: Windows joins calendar fields into a FILETIME; invalid fields fail.
BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* fileTime)
{
    if (st == nullptr || fileTime == nullptr)
        return Invalid();
    const kvhost::CalendarTime c{st->wYear, st->wMonth, st->wDay, 0, st->wHour, st->wMinute, st->wSecond, st->wMilliseconds};
    std::uint64_t v = 0;
    if (!kvhost::FileTimeOfCalendar(c, v))
        return Invalid();
    Put(fileTime, v);
    return TRUE;
}

// FileTimeToLocalFileTime: Windows adds the current zone bias. Here the bias of that instant
// (with the daylight saving of its date), as Linux tools show times.
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* local)
{
    if (fileTime == nullptr || local == nullptr)
        return Invalid();
    const std::uint64_t v = Value(fileTime);
    Put(local, static_cast<std::uint64_t>(static_cast<std::int64_t>(v) + kvhost::LocalBiasAt(v)));
    return TRUE;
}

// LocalFileTimeToFileTime: the reverse of FileTimeToLocalFileTime.
BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* fileTime)
{
    if (local == nullptr || fileTime == nullptr)
        return Invalid();
    const auto v = static_cast<std::int64_t>(Value(local));
    std::int64_t bias = kvhost::LocalBiasAt(static_cast<std::uint64_t>(v));
    bias = kvhost::LocalBiasAt(static_cast<std::uint64_t>(v - bias));
    Put(fileTime, static_cast<std::uint64_t>(v - bias));
    return TRUE;
}

// FileTimeToDosDateTime: Windows packs a FILETIME (taken as it is, usually a local one) as a DOS
// date and time. Windows fails outside 1980-2107; here the value is clamped as DOS clamps it.
BOOL FileTimeToDosDateTime(const FILETIME* fileTime, WORD* dosDate, WORD* dosTime)
{
    kvhost::CalendarTime c {};
    if (fileTime == nullptr || dosDate == nullptr || dosTime == nullptr || !kvhost::CalendarOf(Value(fileTime), c))
        return Invalid();
    const DWORD packed = kvhost::PackDosClamped(c);
    *dosDate = HIWORD(packed);
    *dosTime = LOWORD(packed);
    return TRUE;
}

// DosDateTimeToFileTime: Windows unpacks a DOS date and time into a FILETIME (no zone change).
BOOL DosDateTimeToFileTime(WORD dosDate, WORD dosTime, FILETIME* fileTime)
{
    if (fileTime == nullptr)
        return Invalid();
    const kvhost::CalendarTime c{1980 + (dosDate >> 9), (dosDate >> 5) & 0x0F, dosDate & 0x1F, 0,
                                 dosTime >> 11, (dosTime >> 5) & 0x3F, (dosTime & 0x1F) * 2, 0};
    std::uint64_t v = 0;
    if (!kvhost::FileTimeOfCalendar(c, v))
        return Invalid();
    Put(fileTime, v);
    return TRUE;
}

// GetTimeZoneInformation: Windows gives the zone's bias in minutes (UTC = local + bias) and its
// names. Here the bias of the present moment; the change dates are not known and stay zero.
DWORD GetTimeZoneInformation(TIME_ZONE_INFORMATION* info)
{
    if (info == nullptr)
        return 0xFFFFFFFFu;
    std::memset(info, 0, sizeof *info);
    const time_t now = ::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    info->Bias = static_cast<LONG>(-local.tm_gmtoff / 60);
    const char* names[2] = {tzname[0], tzname[1]};
    for (int i = 0; i < 2; ++i)
        for (int k = 0; names[i] != nullptr && names[i][k] != '\0' && k < 31; ++k)
            (i == 0 ? info->StandardName : info->DaylightName)[k] = static_cast<WCHAR>(names[i][k]);
    return local.tm_isdst > 0 ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_UNKNOWN;
}
