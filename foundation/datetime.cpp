/*
 * Packs, unpacks, compares, shifts, formats and parses DOS date-times, and writes numbers as
 * grouped, hexadecimal and octal text. Field work goes through DosDateTimeRec: UnpackDosDateTime
 * splits a value without checking it, and PackDosDateTime checks and clamps on the way back. The
 * date, time and thousands texts take their separators from LocaleCache, which fills on first use
 * and stays until ResetLocaleCache. ShowAmPm and OneHourDif are shared switches; the reset
 * registered at the end returns them and the cache to their defaults. Texts go to caller buffers
 * whose size is not passed, so the caller must provide the room.
 */
#include "foundation/datetime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/host/calendar.h"
#include "platform/host/globalreset.h"
#include "platform/win16/codepage.h"
#include "platform/win16/profile.h"

// ---- constants and state ----

bool ShowAmPm = false;
bool OneHourDif = false;

namespace {

constexpr int FirstDosYear = 1980;
// The year field has 7 bits, so it reaches 1980 + 127 = 2107.
constexpr int LastDosYear = 2107;
constexpr int DaysPerMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The [intl] values of WIN.INI as the program keeps them; nullopt = not loaded. A separator is
// one character, which in UTF-8 may take several bytes; an empty thousands separator means no
// grouping.
struct LocaleCacheRec {
    // Also the loaded mark for dateOrder, because LoadDatePart fills both together.
    std::optional<std::string> dateSeparator;
    // 0 is month-day-year, 1 is day-month-year, and other values give year-month-day.
    int dateOrder = 1;
    std::optional<std::string> timeSeparator;
    std::optional<std::string> thousandsSeparator;
};

LocaleCacheRec LocaleCache;

// ---- file-local helpers ----

std::string ReadIntl(LPCSTR key, LPCSTR defaultValue)
{
    char buf[64] = {};
    GetProfileString("intl", key, defaultValue, buf, sizeof buf);
    return buf;
}

// The first character of a value, or fallback when the value is empty.
std::string FirstCharacter(const std::string& value, const std::string& fallback)
{
    // The fallback decides what an empty entry means: date and time keep a usual separator, while
    // ThousandsSeparator passes "" so that an empty entry turns grouping off. A missing entry is
    // another case, since ReadIntl then returns its own default.
    if (value.empty())
        return fallback;
    const char* next = AnsiNext(value.c_str());
    return value.substr(0, std::max<std::size_t>(1, static_cast<std::size_t>(next - value.c_str())));
}

void LoadDatePart()
{
    if (LocaleCache.dateSeparator)
        return;
    LocaleCache.dateSeparator = FirstCharacter(ReadIntl("sDate", "."), ".");
    LocaleCache.dateOrder = static_cast<int>(GetProfileInt("intl", "iDate", 1));
}

// The reference points into LocaleCache, so it must not be kept across ResetLocaleCache. The same
// holds for ThousandsSeparator.
const std::string& TimeSeparator()
{
    if (!LocaleCache.timeSeparator)
        LocaleCache.timeSeparator = FirstCharacter(ReadIntl("sTime", ":"), ":");
    return *LocaleCache.timeSeparator;
}

const std::string& ThousandsSeparator()
{
    if (!LocaleCache.thousandsSeparator)
        LocaleCache.thousandsSeparator = FirstCharacter(ReadIntl("sThousand", ","), "");
    return *LocaleCache.thousandsSeparator;
}

void CopyOut(const std::string& s, LPSTR out)
{
    std::memcpy(out, s.c_str(), s.size() + 1);
}

std::string TwoDigits(int v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

// With "." as separator, 3 February 1998 becomes 03.02.1998 in order 1, 02.03.1998 in order 0 and
// 1998.02.03 otherwise. The short year is the last two digits, so 2005 gives 05.
std::string DateText(int year, int month, int day, bool fourDigitYear)
{
    // Must come before the separator is dereferenced below, as the optional is empty until then.
    LoadDatePart();
    if (!fourDigitYear)
        year %= 100;
    char y[16];
    std::snprintf(y, sizeof y, fourDigitYear ? "%04d" : "%02d", year);
    const std::string& sep = *LocaleCache.dateSeparator;
    switch (LocaleCache.dateOrder) {
    case 0: return TwoDigits(month) + sep + TwoDigits(day) + sep + y;
    case 1: return TwoDigits(day) + sep + TwoDigits(month) + sep + y;
    default: return y + sep + TwoDigits(month) + sep + TwoDigits(day);
    }
}

inline WORD DatePart(DWORD packed) { return static_cast<WORD>(packed >> 16); }
inline WORD TimePart(DWORD packed) { return static_cast<WORD>(packed & 0xFFFF); }

// A copy of a text in a zero-filled buffer, so that ParseDecimalField can read past its end.
struct FieldBuffer {
    explicit FieldBuffer(LPCSTR text)
    {
        const std::string cut = kvwin::CutUtf8(text, MAX_PATH - 1);
        std::memcpy(data, cut.c_str(), cut.size());
    }
    // The spare bytes serve a text of full length: the first parse may stop on the zero at
    // MAX_PATH - 1, and the next two then start at MAX_PATH and MAX_PATH + 1, still inside the
    // zeros.
    char data[MAX_PATH + 4] = {};
};

} // namespace

// ---- packed values ----

bool IsLeapYear(int year)
{
    // The century rule matters inside the DOS range: 2000 is a leap year, 2100 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    if (month < 1 || month > 12)
        return 0;
    return DaysPerMonth[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

// Splits the bits without a range check, so a month of 0 or 15 or an hour of 31 can come out. A
// zero date gives year 1980, month 0, day 0, which PackDosDateTime refuses instead of turning it
// back into 0.
void UnpackDosDateTime(WORD date, WORD time, DosDateTimeRec& rec)
{
    rec.Year = static_cast<WORD>(FirstDosYear + (date >> 9));
    rec.Month = static_cast<WORD>((date >> 5) & 0x0F);
    rec.Day = static_cast<WORD>(date & 0x1F);
    rec.Hour = static_cast<WORD>(time >> 11);
    rec.Min = static_cast<WORD>((time >> 5) & 0x3F);
    rec.Sec = static_cast<WORD>(2 * (time & 0x1F));
}

bool PackDosDateTime(const DosDateTimeRec& rec, DWORD& packed)
{
    if (rec.Year == 0 && rec.Month == 0 && rec.Day == 0) {
        packed = 0;
        return true;
    }
    // The fields are checked before the year is clamped, so 30 February 1970 is refused and does
    // not become 1 January 1980. The month test comes before DaysInMonth, which answers 0 for a
    // bad month.
    if (rec.Month < 1 || rec.Month > 12 || rec.Day < 1 || rec.Day > DaysInMonth(rec.Year, rec.Month) ||
        rec.Hour > 23 || rec.Min > 59 || rec.Sec > 59)
        return false;
    // DOS cannot hold other years: the time is clamped to the first or the last moment it can.
    if (rec.Year < FirstDosYear) {
        packed = (static_cast<DWORD>((1 << 5) | 1) << 16);
        return true;
    }
    if (rec.Year > LastDosYear) {
        // Seconds are stored halved, so 29 means 58 and the last moment is 23:59:58.
        packed = (static_cast<DWORD>(((LastDosYear - FirstDosYear) << 9) | (12 << 5) | 31) << 16) |
                 static_cast<DWORD>((23 << 11) | (59 << 5) | 29);
        return true;
    }
    // For 15 March 1998, 14:30:20, the time is 14 * 2048 + 30 * 32 + 10 = 29642 and the date is 18
    // * 512 + 3 * 32 + 15 = 9327. An odd second is rounded down.
    const DWORD time = static_cast<DWORD>(rec.Hour * 2048 + rec.Min * 32 + rec.Sec / 2);
    const DWORD date = static_cast<DWORD>((rec.Year - FirstDosYear) * 512 + rec.Month * 32 + rec.Day);
    packed = (date << 16) | time;
    return true;
}

// The larger unit always sits in the higher bits, so comparing the words as plain integers gives
// the order in time.
int CompareDosDateTime(WORD date1, WORD time1, WORD date2, WORD time2)
{
    if (date1 != date2)
        return date1 > date2 ? 1 : -1;
    if (time1 != time2)
        return time1 > time2 ? 1 : -1;
    return 0;
}

DWORD DosTimeToSeconds(WORD time)
{
    return static_cast<DWORD>((time >> 11) * 3600 + ((time >> 5) & 0x3F) * 60 + (time & 0x1F) * 2);
}

// For March of a leap year this is 31 + 28 + 1 = 60 days, or 5184000 seconds; January gives 0.
DWORD SecondsBeforeMonth(int year, int month)
{
    DWORD days = 0;
    for (int m = 1; m < month && m <= 12; ++m)
        days += static_cast<DWORD>(DaysPerMonth[m - 1]);
    if (IsLeapYear(year) && month >= 3)
        ++days;
    return days * 86400u;
}

int CompareFileTimes(WORD date1, WORD time1, WORD date2, WORD time2, bool oneHour)
{
    const long long s1 = DosTimeToSeconds(time1);
    const long long s2 = DosTimeToSeconds(time2);
    // FAT keeps times in 2-second steps: two seconds apart is the same time.
    if (date1 == date2 && std::llabs(s1 - s2) <= 2)
        return 0;
    const int r = CompareDosDateTime(date1, time1, date2, time2);
    // The seconds below count from the start of a year, so they can be compared only when both
    // dates have the same year.
    if (r != 0 && oneHour && (date1 >> 9) == (date2 >> 9)) {
        DosDateTimeRec a{}, b{};
        UnpackDosDateTime(date1, time1, a);
        UnpackDosDateTime(date2, time2, b);
        // Counting from the start of the year lets the hour cross a day or month end: 31 March
        // 23:30 and 1 April 00:30 come out 3600 apart. The day is not reduced by one, but the
        // extra day is in both sums and cancels.
        const long long t1 = SecondsBeforeMonth(a.Year, a.Month) + a.Day * 86400LL + s1;
        const long long t2 = SecondsBeforeMonth(b.Year, b.Month) + b.Day * 86400LL + s2;
        // A copy between a summer-time and a winter-time system moves times by one hour.
        if (std::llabs(t1 + 3600 - t2) <= 2 || std::llabs(t1 - 3600 - t2) <= 2)
            return 0;
    }
    return r;
}

int CompareFileTimesCfg(WORD date1, WORD time1, WORD date2, WORD time2)
{
    return CompareFileTimes(date1, time1, date2, time2, OneHourDif);
}

void AddHoursToDosDateTime(DWORD& packed, int hours)
{
    DosDateTimeRec rec{};
    UnpackDosDateTime(DatePart(packed), TimePart(packed), rec);
    // An empty or broken date is left as it is, which also keeps the month valid for the day
    // loops.
    if (rec.Month < 1 || rec.Month > 12 || rec.Day < 1)
        return;
    // Past the ends of the DOS years the result is clamped anyway.
    const long long h = static_cast<long long>(rec.Hour) +
                        std::clamp<long long>(hours, -24LL * 366 * 130, 24LL * 366 * 130);
    // Rounds down, also below zero, so that the hour ends up in 0 to 23: hour 1 minus 3 gives h =
    // -2, a shift of -1 day and hour 22.
    long long dayShift = h >= 0 ? h / 24 : -((-h + 23) / 24);
    rec.Hour = static_cast<WORD>(h - dayShift * 24);
    int year = rec.Year, month = rec.Month, day = rec.Day;
    // Stops once the year has left the DOS range, as PackDosDateTime then clamps to the last
    // moment whatever days remain. The backward loop ends the same way below 1980.
    for (; dayShift > 0 && year <= LastDosYear; --dayShift) {
        if (++day > DaysInMonth(year, month)) {
            day = 1;
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
    }
    for (; dayShift < 0 && year >= FirstDosYear; ++dayShift) {
        if (--day == 0) {
            if (--month == 0) {
                month = 12;
                --year;
            }
            day = DaysInMonth(year, month);
        }
    }
    rec.Year = static_cast<WORD>(year);
    rec.Month = static_cast<WORD>(month);
    rec.Day = static_cast<WORD>(day);
    // The answer is not needed: when the day does not exist, packed simply keeps its old value.
    PackDosDateTime(rec, packed);
}

void FormatDateTimeStamp(DWORD packed, LPSTR out)
{
    DosDateTimeRec r{};
    UnpackDosDateTime(DatePart(packed), TimePart(packed), r);
    // The remainders hold each field to its width, so the text is 14 characters and out needs 15
    // bytes.
    std::snprintf(out, 15, "%04u%02u%02u%02u%02u%02u", r.Year % 10000u, r.Month % 100u,
                  r.Day % 100u, r.Hour % 100u, r.Min % 100u, r.Sec % 100u);
}

// ---- locale texts ----

void FormatDosDate(DWORD packed, LPSTR out, bool fourDigitYear)
{
    DosDateTimeRec r{};
    UnpackDosDateTime(DatePart(packed), TimePart(packed), r);
    CopyOut(DateText(r.Year, r.Month, r.Day, fourDigitYear), out);
}

void FormatDateValue(double value, LPSTR out)
{
    // 1 January 0001 to 31 December 9999, the range of a date value.
    const double days = std::isfinite(value) ? std::clamp(std::floor(value), -693593.0, 2958465.0) : 0.0;
    // CivilFromDays counts from 1 January 1970, which is day 25569 from 30 December 1899. A value
    // of 25569.75 is floored to 25569 and gives 1 January 1970; a NaN or infinity is taken as 0.
    const kvhost::CivilDate date = kvhost::CivilFromDays(static_cast<std::int64_t>(days) - 25569);
    CopyOut(DateText(date.year, date.month, date.day, true), out);
}

void FormatDosTime(DWORD packed, LPSTR out, bool withSeconds)
{
    DosDateTimeRec r{};
    UnpackDosDateTime(DatePart(packed), TimePart(packed), r);
    int hour = r.Hour;
    // Hour 0 becomes 12 and 13 becomes 1. The suffix below is chosen from the untouched r.Hour, so
    // midnight reads 12 with "a" and noon 12 with "p".
    if (ShowAmPm)
        hour = hour == 0 ? 12 : hour > 12 ? hour - 12 : hour;
    const std::string& sep = TimeSeparator();
    std::string text = TwoDigits(hour) + sep + TwoDigits(r.Min);
    if (withSeconds)
        text += sep + TwoDigits(r.Sec);
    if (ShowAmPm)
        text += r.Hour >= 12 ? "p" : "a";
    CopyOut(text, out);
}

LONG StrToDosDate(LPCSTR text)
{
    if (!(text[0] >= '0' && text[0] <= '9'))
        return -1;
    FieldBuffer buf(text);
    DWORD a = 0, b = 0, c = 0;
    LPSTR p = ParseDecimalField(buf.data, a);
    p = ParseDecimalField(p, b);
    ParseDecimalField(p, c);
    // Limits instead of cutting off high bits: 65537 would otherwise wrap to 1 and pass as a valid
    // month or day.
    auto word = [](DWORD v) { return static_cast<WORD>(std::min<DWORD>(v, 0xFFFF)); };
    DosDateTimeRec rec{};
    DWORD year = 0;
    switch (GetProfileInt("intl", "iDate", 1)) {
    case 0: rec.Month = word(a); rec.Day = word(b); year = c; break;
    case 1: rec.Day = word(a); rec.Month = word(b); year = c; break;
    default: year = a; rec.Month = word(b); rec.Day = word(c); break;
    }
    // 79 becomes 2079, 80 becomes 1980, and years from 100 up stay as typed.
    year += year < 80 ? 2000 : year < 100 ? 1900 : 0;
    rec.Year = static_cast<WORD>(std::min<DWORD>(year, 9999));
    DWORD packed = 0;
    if (rec.Month == 0 || rec.Day == 0 || !PackDosDateTime(rec, packed))
        return -1;
    // The low half is cleared, so no valid date can equal -1. Where LONG has 32 bits, dates from
    // 2044 on are negative, so callers must test for -1 and not for a negative value.
    return static_cast<LONG>(packed & 0xFFFF0000u);
}

LONG StrToDosTime(LPCSTR text)
{
    if (!(text[0] >= '0' && text[0] <= '9'))
        return -1;
    FieldBuffer buf(text);
    const std::size_t n = std::strlen(buf.data);
    // The suffix must be read before parsing, because ParseDecimalField overwrites the character
    // after the digits, which in "3p" is the suffix itself. For "pm" and "am" the letter before
    // the "m" counts.
    char mark = buf.data[n - 1];
    if (mark == 'm' && n >= 2)
        mark = buf.data[n - 2];
    DWORD hour = 0, min = 0, sec = 0;
    LPSTR p = ParseDecimalField(buf.data, hour);
    p = ParseDecimalField(p, min);
    ParseDecimalField(p, sec);
    // 3p becomes 15, 12p stays 12 and 12a becomes 0.
    if (mark == 'p' && hour <= 11)
        hour += 12;
    else if (mark == 'a' && hour == 12)
        hour = 0;
    if (hour > 23 || min > 59 || sec > 59)
        return -1;
    return static_cast<LONG>(hour * 2048 + min * 32 + sec / 2);
}

// Changes the text in place and may return a position beyond its terminator, so callers need
// writable storage with zeros after the text, as FieldBuffer gives. The value stops at 99999999,
// which keeps the next multiplication by 10 within 32 bits.
LPSTR ParseDecimalField(LPSTR position, DWORD& value)
{
    value = 0;
    LPSTR p = position;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = std::min<DWORD>(value * 10 + static_cast<DWORD>(*p - '0'), 99999999u);
    *p = '\0';
    return p + 1;
}

void ResetLocaleCache()
{
    LocaleCache = LocaleCacheRec{};
}

bool UseInchUnits()
{
    return GetProfileInt("intl", "iMeasure", 1) == 1;
}

// ---- numbers ----

void FormatThousands64(std::int64_t value, LPSTR out)
{
    const std::string& sep = ThousandsSeparator();
    char buf[64];
    if (sep.empty()) {
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(value));
    } else if (value >= 1000000000LL || value <= -1000000000LL) {
        const long long q = value / 1000000000LL;
        // The remainder takes the sign of value, so it is made positive and only q carries the
        // minus: -1234567890 splits into -1 and 234567890.
        const long long r = std::llabs(value % 1000000000LL);
        if (q > INT32_MAX || q < INT32_MIN) {
            std::strcpy(out, "?");
            return;
        }
        std::snprintf(buf, sizeof buf, "%lld%s%03lld%s%03lld%s%03lld", q, sep.c_str(),
                      r / 1000000, sep.c_str(), (r / 1000) % 1000, sep.c_str(), r % 1000);
    } else if (value >= 1000000) {
        std::snprintf(buf, sizeof buf, "%lld%s%03lld%s%03lld", static_cast<long long>(value / 1000000),
                      sep.c_str(), static_cast<long long>((value / 1000) % 1000), sep.c_str(),
                      static_cast<long long>(value % 1000));
    } else if (value >= 1000) {
        std::snprintf(buf, sizeof buf, "%lld%s%03lld", static_cast<long long>(value / 1000),
                      sep.c_str(), static_cast<long long>(value % 1000));
    } else {
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(value));
    }
    std::strcpy(out, buf);
}

void FormatThousands(DWORD value, LPSTR out)
{
    FormatThousands64(static_cast<std::int64_t>(value), out);
}

int FormatArgList(LPSTR out, LPCSTR format, va_list args)
{
    return wvsprintf(out, format, args);
}

int FormatOneArg(LPSTR out, LPCSTR format, long value)
{
    return wsprintf(out, format, value);
}

int FormatOneArg(LPSTR out, LPCSTR format, LPCSTR text)
{
    return wsprintf(out, format, text);
}

namespace {

// Fills from the right and drops higher digits that do not fit; out needs digits + 1 bytes.
void ToHex(DWORD value, int digits, LPSTR out)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        out[i] = Digits[value & 0xF];
    out[digits] = '\0';
}

} // namespace

void ByteToHex(BYTE value, LPSTR out) { ToHex(value, 2, out); }
void WordToHex(WORD value, LPSTR out) { ToHex(value, 4, out); }
void LongToHex(DWORD value, LPSTR out) { ToHex(value, 8, out); }

// "A" gives 10 and "A5" gives 165, but "AG" gives 0, which the caller cannot tell from a real
// "00".
BYTE HexToByte(LPCSTR position)
{
    const int hi = kvwin::HexDigitValue(position[0]);
    if (hi < 0)
        return 0;
    if (position[1] == '\0')
        return static_cast<BYTE>(hi);
    const int lo = kvwin::HexDigitValue(position[1]);
    return lo < 0 ? 0 : static_cast<BYTE>(hi * 16 + lo);
}

// Fills from the right: width 4 and value 8 give "010". Higher digits that do not fit are dropped,
// and a terminator is written even for width 0.
void LongToOctal(int width, std::uint64_t value, LPSTR out)
{
    const int digits = std::max(width - 1, 0);
    for (int i = digits - 1; i >= 0; --i, value >>= 3)
        out[i] = static_cast<char>('0' + (value & 7));
    out[digits] = '\0';
}

// 0x100000000 has a high half of 1 and gives 9.
int HexDigitsNeeded(std::uint64_t value)
{
    DWORD high = static_cast<DWORD>(value >> 32);
    if (high == 0)
        return 0;
    int digits = 0;
    for (; high != 0; high >>= 4)
        ++digits;
    return 8 + digits;
}

namespace {
// New state at file level that must return to its default belongs in this callback too.
const kvhost::GlobalReset kDateTimeResetRegistered(
    kvhost::ResetStage::Foundation, [] {
        ResetLocaleCache();
        ShowAmPm = false;
        OneHourDif = false;
    });
}  // namespace
