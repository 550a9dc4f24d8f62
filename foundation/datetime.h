// Dates, times and number texts. File times are packed DOS date-times: a 16-bit date (bits 9-15
// year - 1980, 5-8 month, 0-4 day) and a 16-bit time (bits 11-15 hours, 5-10 minutes, 0-4
// seconds / 2) in one 32-bit value, the date in the high half. Texts follow the [intl] settings
// of WIN.INI, read once and cached until ResetLocaleCache.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "platform/win16/wintypes.h"

struct DosDateTimeRec {
    WORD Year; // full year, e.g. 1998
    WORD Month;
    WORD Day;
    WORD Hour;
    WORD Min;
    WORD Sec;
};

// [Configuration] ShowAMPM: times in 12-hour form with "a" or "p". Written by the settings load
// and the options dialog.
extern bool ShowAmPm;
// [Configuration] 1hourdif: file times exactly one hour apart count as equal.
extern bool OneHourDif;

// ---- packed values ----

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
void UnpackDosDateTime(WORD date, WORD time, DosDateTimeRec& rec);
// An empty record (no year, month or day) packs as 0. A date before 1980 packs as the first
// moment DOS can hold, one after 2107 as the last. A month, day, hour, minute or second out of
// its range is refused: the answer is false and packed is left as it was.
bool PackDosDateTime(const DosDateTimeRec& rec, DWORD& packed);
// -1, 0 or 1: dates compared first, then times; 1 when the first is later.
int CompareDosDateTime(WORD date1, WORD time1, WORD date2, WORD time2);
DWORD DosTimeToSeconds(WORD time);
// Seconds from 1 January 00:00 to the first of the month.
DWORD SecondsBeforeMonth(int year, int month);
// Equal (0) within 2 seconds on the same date; with oneHour also when exactly one hour apart
// (within 2 seconds) in the same year.
int CompareFileTimes(WORD date1, WORD time1, WORD date2, WORD time2, bool oneHour);
int CompareFileTimesCfg(WORD date1, WORD time1, WORD date2, WORD time2);
// Adds a signed number of hours, carrying into the day, month and year; the result stays
// within the years DOS can hold.
void AddHoursToDosDateTime(DWORD& packed, int hours);
// "YYYYMMDDhhmmss".
void FormatDateTimeStamp(DWORD packed, LPSTR out);

// ---- locale texts ----

// The date in the [intl] order with its separator; day and month in two digits, the year in four
// or two. out needs 16 bytes.
void FormatDosDate(DWORD packed, LPSTR out, bool fourDigitYear);
// A date value (days since 30 December 1899, as date fields hold it) as FormatDosDate with a
// four-digit year.
void FormatDateValue(double value, LPSTR out);
// "hh:mm" or, with seconds, "hh:mm:ss" with the [intl] separator; with ShowAmPm in 12-hour form
// followed by "a" or "p". out needs 16 bytes.
void FormatDosTime(DWORD packed, LPSTR out, bool withSeconds);
// Three numbers in the [intl] date order to a packed date with time 0; years below 80 are 20xx,
// 80 to 99 are 19xx. -1 when the text does not start with a digit or the date does not exist.
LONG StrToDosDate(LPCSTR text);
// Hours, minutes and optional seconds with an optional a/p/am/pm suffix to a packed time in the
// low 16 bits. -1 when the text does not start with a digit or the time does not exist.
LONG StrToDosTime(LPCSTR text);
// Reads the digits at position (0 when there are none), overwrites the character after them with
// 0 and returns the position after that character.
LPSTR ParseDecimalField(LPSTR position, DWORD& value);
// Marks every cached [intl] value as not loaded (after WM_WININICHANGE).
void ResetLocaleCache();
// [intl] iMeasure (default 1) is 1: inches, else millimetres.
bool UseInchUnits();

// ---- numbers ----

// With the [intl] thousands separator; "?" when the value is too large to be written that way.
// out needs 32 bytes.
void FormatThousands64(std::int64_t value, LPSTR out);
void FormatThousands(DWORD value, LPSTR out);
// The system's wvsprintf, and the same with one argument.
int FormatArgList(LPSTR out, LPCSTR format, va_list args);
int FormatOneArg(LPSTR out, LPCSTR format, long value);
int FormatOneArg(LPSTR out, LPCSTR format, LPCSTR text);
// Upper-case hexadecimal digits and a terminator: two, four and eight.
void ByteToHex(BYTE value, LPSTR out);
void WordToHex(WORD value, LPSTR out);
void LongToHex(DWORD value, LPSTR out);
// The one or two hexadecimal digits at position (a terminator may follow the first); 0 when they
// are not hexadecimal.
BYTE HexToByte(LPCSTR position);
// width - 1 octal digits, zero-padded on the left, then a terminator (tar's number fields).
void LongToOctal(int width, std::uint64_t value, LPSTR out);
// 8 plus the significant hexadecimal digits of the high 32 bits, or 0 when they are zero.
int HexDigitsNeeded(std::uint64_t value);
