/*
 * Checks the packing, comparing, shifting, printing and parsing of DOS dates and times, and the
 * number texts beside them. Most cases build their input with Pack, which joins a date word and a
 * time word into one DWORD, and D and T take it apart again for calls that want the two words.
 * Tests of texts that depend on the [intl] settings run on the DateTexts fixture and set those
 * values through Intl, which also drops the cached ones. The flags OneHourDif and ShowAmPm are
 * globals that the tests switch themselves. The last test repeats many of the rules as a table of
 * small functions that each return a string.
 */
#include "foundation/datetime.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/win16/profile.h"
#include "testworld.h"

namespace {

DWORD Pack(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    DosDateTimeRec r{static_cast<WORD>(y), static_cast<WORD>(mo), static_cast<WORD>(d),
                     static_cast<WORD>(h), static_cast<WORD>(mi), static_cast<WORD>(s)};
    // A refused record leaves the output as it was, so this odd value would be returned. The check
    // below reports the refusal but does not stop the calling test.
    DWORD p = 0xDEADBEEF;
    EXPECT_TRUE(PackDosDateTime(r, p));
    return p;
}

// The date is the high word and the time the low word.
WORD D(DWORD p) { return static_cast<WORD>(p >> 16); }
WORD T(DWORD p) { return static_cast<WORD>(p); }

// A Windows directory of its own with the [intl] values each test sets.
class DateTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        world_.emplace();
        root_ = world_->Root();
        setenv("LC_ALL", "C", 1);
    }
    void TearDown() override
    {
        unsetenv("LC_ALL");
        world_.reset();
    }
    // Writing alone is not enough: the formatters keep the settings they have read, so without the
    // reset a second value in the same test would go unnoticed.
    void Intl(const char* key, const char* value)
    {
        WriteProfileString("intl", key, value);
        ResetLocaleCache();
    }
    std::optional<kvtest::World> world_;
    std::string root_;
};

std::string Date(DWORD p, bool four)
{
    char buf[32];
    FormatDosDate(p, buf, four);
    return buf;
}

std::string Time(DWORD p, bool seconds)
{
    char buf[32];
    FormatDosTime(p, buf, seconds);
    return buf;
}

std::string Thousands(std::int64_t v)
{
    char buf[64];
    FormatThousands64(v, buf);
    return buf;
}

} // namespace

TEST(DateTime, PackAndUnpackAreInversesOverTheWholeRange)
{
    for (int y = 1980; y <= 2107; ++y) {
        for (int m = 1; m <= 12; ++m) {
            // Visits day 1, then jumps to 28 and goes on to the end of the month; a leap February
            // gives 1, 28 and 29. This covers each month's end without running through every day.
            for (int d = 1; d <= DaysInMonth(y, m); d += (d == 1 ? 27 : 1)) {
                // The time varies with the date but is repeatable: 1 January 1980 gets 13:08:02.
                // Seconds are kept even because the packed form counts in steps of two, and an odd
                // one would not come back.
                const int h = (y + d) % 24, mi = (m * 7 + d) % 60, s = 2 * ((y + m) % 30);
                DosDateTimeRec r{};
                const DWORD p = Pack(y, m, d, h, mi, s);
                UnpackDosDateTime(D(p), T(p), r);
                ASSERT_EQ(r.Year, y);
                ASSERT_EQ(r.Month, m);
                ASSERT_EQ(r.Day, d);
                ASSERT_EQ(r.Hour, h);
                ASSERT_EQ(r.Min, mi);
                ASSERT_EQ(r.Sec, s);
            }
        }
    }
}

TEST(DateTime, YearsOutsideDosClampAndImpossibleFieldsAreRefused)
{
    // A year out of range replaces the whole value, not just the year: 1975 becomes midnight on 1
    // January 1980, and 2150 becomes the last moment the format can hold.
    EXPECT_EQ(Pack(1975, 6, 15, 12), Pack(1980, 1, 1));
    EXPECT_EQ(Pack(2150, 6, 15, 12), Pack(2107, 12, 31, 23, 59, 58));
    // A record of zeros is accepted and packs to 0, although month 0 or day 0 with a real year is
    // refused below. Starting p at 5 proves that the zero is really written.
    DosDateTimeRec empty{};
    DWORD p = 5;
    EXPECT_TRUE(PackDosDateTime(empty, p));
    EXPECT_EQ(p, 0u);
    struct Row {
        DosDateTimeRec rec;
        const char* note;
    };
    const Row bad[] = {
        {{1998, 13, 1, 0, 0, 0}, "month 13"},  {{1998, 0, 1, 0, 0, 0}, "month 0"},
        {{1998, 2, 29, 0, 0, 0}, "29 February of a common year"},
        {{1998, 4, 31, 0, 0, 0}, "31 April"},  {{1998, 1, 0, 0, 0, 0}, "day 0"},
        {{1998, 1, 1, 24, 0, 0}, "hour 24"},   {{1998, 1, 1, 0, 60, 0}, "minute 60"},
        {{1998, 1, 1, 0, 0, 60}, "second 60"},
    };
    for (const auto& r : bad) {
        SCOPED_TRACE(r.note);
        // A refusal must leave the caller's value untouched, so it starts as something no row
        // would produce.
        DWORD q = 0x12345678;
        EXPECT_FALSE(PackDosDateTime(r.rec, q));
        EXPECT_EQ(q, 0x12345678u);
    }
    // 1996 is a leap year, so 29 February passes; the day is in the low five bits of the date
    // word.
    EXPECT_EQ(D(Pack(1996, 2, 29)) & 0x1F, 29);
}

TEST(DateTime, CompareFileTimes)
{
    // The two times are one step of the packed seconds apart, which counts as equal even without
    // the one-hour flag.
    const DWORD a = Pack(1998, 3, 5, 18, 12, 14), b = Pack(1998, 3, 5, 18, 12, 16);
    EXPECT_EQ(CompareFileTimes(D(a), T(a), D(b), T(b), false), 0);
    // The odd second is lost in packing, so d is 11:00:00 and the gap is exactly one hour.
    const DWORD c = Pack(1998, 3, 5, 10, 0, 0), d = Pack(1998, 3, 5, 11, 0, 1);
    EXPECT_EQ(CompareFileTimes(D(c), T(c), D(d), T(d), false), -1);
    EXPECT_EQ(CompareFileTimes(D(c), T(c), D(d), T(d), true), 0);
    EXPECT_EQ(CompareFileTimes(D(d), T(d), D(c), T(c), true), 0);
    // Also one hour apart, but in different years: there the one-hour tolerance does not apply and
    // the order counts.
    const DWORD e = Pack(1998, 12, 31, 23, 30), f = Pack(1999, 1, 1, 0, 30);
    EXPECT_EQ(CompareFileTimes(D(e), T(e), D(f), T(f), true), -1);
    // One hour across midnight within a year.
    const DWORD g = Pack(1998, 3, 5, 23, 30), h = Pack(1998, 3, 6, 0, 30);
    EXPECT_EQ(CompareFileTimes(D(g), T(g), D(h), T(h), true), 0);
    // The plain comparison has no tolerance, and gives 1 when the first time is the later one.
    EXPECT_EQ(CompareDosDateTime(D(h), T(h), D(g), T(g)), 1);
    // CompareFileTimesCfg takes no flag argument and follows this global instead. It is switched
    // off again below, which also leaves it off for later tests.
    OneHourDif = true;
    EXPECT_EQ(CompareFileTimesCfg(D(c), T(c), D(d), T(d)), 0);
    OneHourDif = false;
    EXPECT_EQ(CompareFileTimesCfg(D(c), T(c), D(d), T(d)), -1);
    // 3600 + 120 + 2: the third second was rounded down to 2 by the packing.
    EXPECT_EQ(DosTimeToSeconds(T(Pack(1998, 1, 1, 1, 2, 3))), 3722u);
    // 31 + 29 days lie before March in a leap year, 31 + 28 in a common one.
    EXPECT_EQ(SecondsBeforeMonth(1996, 3), 60u * 86400u);
    EXPECT_EQ(SecondsBeforeMonth(1997, 3), 59u * 86400u);
}

TEST(DateTime, AddHoursCarriesIntoDaysMonthsAndYears)
{
    struct Row {
        DWORD from;
        int hours;
        DWORD to;
    };
    const Row rows[] = {
        {Pack(1996, 2, 28, 22), 3, Pack(1996, 2, 29, 1)},
        {Pack(1997, 2, 28, 22), 3, Pack(1997, 3, 1, 1)},
        {Pack(1998, 1, 1, 1), -2, Pack(1997, 12, 31, 23)},
        {Pack(1998, 12, 31, 23, 5, 6), 1, Pack(1999, 1, 1, 0, 5, 6)},
        {Pack(1998, 3, 1, 0), -1, Pack(1998, 2, 28, 23)},
        {Pack(1998, 3, 1, 5), 0, Pack(1998, 3, 1, 5)},
        {Pack(1980, 1, 1, 0, 30), -1, Pack(1980, 1, 1)},           // clamps, never wraps
        {Pack(2107, 12, 31, 23), 2, Pack(2107, 12, 31, 23, 59, 58)},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        // The shift works in place, so it gets a copy and the row stays as it was.
        DWORD p = rows[i].from;
        AddHoursToDosDateTime(p, rows[i].hours);
        EXPECT_EQ(p, rows[i].to);
    }
    char stamp[16];
    FormatDateTimeStamp(Pack(1998, 3, 5, 7, 8, 10), stamp);
    EXPECT_STREQ(stamp, "19980305070810");
}

TEST_F(DateTexts, DateFormatsFollowIntl)
{
    const DWORD p = Pack(1998, 3, 5);
    struct Row {
        const char* order;
        const char* sep;
        bool four;
        const char* text;
    };
    // Order 0 is month first, 1 day first, 2 year first. Only the first character of the separator
    // is used, and it may take several bytes, as the raised dot does. An empty separator gives a
    // point, not the dash left by the row before.
    const Row rows[] = {
        {"1", ".", true, "05.03.1998"}, {"1", ".", false, "05.03.98"},
        {"0", "/", false, "03/05/98"},  {"2", "-", false, "98-03-05"},
        {"2", "", true, "1998.03.05"},  {"1", "·x", true, "05·03·1998"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.order) + r.sep);
        Intl("iDate", r.order);
        Intl("sDate", r.sep);
        EXPECT_EQ(Date(p, r.four), r.text);
    }
    Intl("iDate", "1");
    Intl("sDate", ".");
    EXPECT_EQ(Date(Pack(2005, 1, 1), false), "01.01.05");
    char buf[32];
    // Days are counted so that day 2 is 1 January 1900; the fraction, here 18:00, does not show in
    // the text.
    FormatDateValue(35859.75, buf); // 5 March 1998
    EXPECT_STREQ(buf, "05.03.1998");
    FormatDateValue(2.0, buf);
    EXPECT_STREQ(buf, "01.01.1900");
}

TEST_F(DateTexts, CacheHoldsUntilReset)
{
    Intl("sDate", "/");
    // Position 2 holds the separator whether the day or the month comes first.
    EXPECT_EQ(Date(Pack(1998, 3, 5), true).substr(2, 1), "/");
    // Written directly and not through Intl, so that the cached slash stays in use until the
    // reset.
    WriteProfileString("intl", "sDate", "-");
    EXPECT_EQ(Date(Pack(1998, 3, 5), true).substr(2, 1), "/");
    ResetLocaleCache();
    EXPECT_EQ(Date(Pack(1998, 3, 5), true).substr(2, 1), "-");
}

TEST_F(DateTexts, TimeFormats)
{
    Intl("sTime", ":");
    EXPECT_EQ(Time(Pack(1998, 1, 1, 9, 5, 7), false), "09:05");
    EXPECT_EQ(Time(Pack(1998, 1, 1, 9, 5, 8), true), "09:05:08");
    Intl("sTime", ".");
    EXPECT_EQ(Time(Pack(1998, 1, 1, 9, 5, 8), true), "09.05.08");
    Intl("sTime", ":");
    ShowAmPm = true;
    // On the twelve-hour clock, hour 0 and hour 12 both print as 12, and only the letter tells
    // them apart.
    EXPECT_EQ(Time(Pack(1998, 1, 1, 0, 5), false), "12:05a");
    EXPECT_EQ(Time(Pack(1998, 1, 1, 12, 0), false), "12:00p");
    EXPECT_EQ(Time(Pack(1998, 1, 1, 13, 7), false), "01:07p");
    EXPECT_EQ(Time(Pack(1998, 1, 1, 11, 59), false), "11:59a");
}

TEST_F(DateTexts, ParsingDatesAndTimes)
{
    Intl("iDate", "1");
    // The result is a packed date with a zero time, or -1 for text that is refused. Two-digit
    // years fall in both centuries: 98 is 1998 and 05 is 2005.
    EXPECT_EQ(StrToDosDate("5.3.98"), static_cast<LONG>(Pack(1998, 3, 5)));
    EXPECT_EQ(StrToDosDate("1.1.05"), static_cast<LONG>(Pack(2005, 1, 1)));
    EXPECT_EQ(StrToDosDate("x1.1.98"), -1);
    EXPECT_EQ(StrToDosDate("31.2.98"), -1);   // no such day
    EXPECT_EQ(StrToDosDate("1.13.98"), -1);   // no such month
    // A real date before 1980 is moved to the first DOS day, unlike an impossible day or month,
    // which is refused.
    EXPECT_EQ(StrToDosDate("1.1.1970"), static_cast<LONG>(Pack(1980, 1, 1)));
    Intl("iDate", "0");
    // The setting decides the order of the fields; points, slashes and dashes are all read
    // although this test never sets sDate.
    EXPECT_EQ(StrToDosDate("3/5/1998"), static_cast<LONG>(Pack(1998, 3, 5)));
    Intl("iDate", "2");
    EXPECT_EQ(StrToDosDate("1998-03-05"), static_cast<LONG>(Pack(1998, 3, 5)));

    // Only the time word comes back, so the date given to Pack here does not matter.
    EXPECT_EQ(StrToDosTime("1:30pm"), static_cast<LONG>(T(Pack(1998, 1, 1, 13, 30))));
    EXPECT_EQ(StrToDosTime("12:15a"), static_cast<LONG>(T(Pack(1998, 1, 1, 0, 15))));
    EXPECT_EQ(StrToDosTime("12:15p"), static_cast<LONG>(T(Pack(1998, 1, 1, 12, 15))));
    EXPECT_EQ(StrToDosTime("23:59:58"), static_cast<LONG>(T(Pack(1998, 1, 1, 23, 59, 58))));
    EXPECT_EQ(StrToDosTime("7"), static_cast<LONG>(T(Pack(1998, 1, 1, 7))));
    EXPECT_EQ(StrToDosTime("24:00"), -1);
    EXPECT_EQ(StrToDosTime("10:60"), -1);
    EXPECT_EQ(StrToDosTime("pm"), -1);

    char text[16] = "12:345";
    DWORD v = 0;
    // Reads the digits up to the separator and returns a pointer just past it, into the same
    // buffer, so calls can be chained: 12 first, then 345 up to the end of the text.
    LPSTR next = ParseDecimalField(text, v);
    EXPECT_EQ(v, 12u);
    EXPECT_STREQ(next, "345");
    ParseDecimalField(next, v);
    EXPECT_EQ(v, 345u);
}

TEST_F(DateTexts, ThousandsTable)
{
    Intl("sThousand", ",");
    struct Row {
        std::int64_t value;
        const char* text;
    };
    // At most three separators are put in, so the leading group of 10^12 keeps four digits.
    // Negative numbers are not grouped, and the largest 64-bit value prints as a question mark.
    const Row rows[] = {
        {999, "999"},
        {1000, "1,000"},
        {1234567, "1,234,567"},
        {1000000000000LL, "1000,000,000,000"},
        {-5000, "-5000"},
        {0, "0"},
        {4294967295LL, "4,294,967,295"},
        {INT64_MAX, "?"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.value);
        EXPECT_EQ(Thousands(r.value), r.text);
    }
    char buf[32];
    FormatThousands(123456u, buf);
    EXPECT_STREQ(buf, "123,456");
    Intl("sThousand", "");
    EXPECT_EQ(Thousands(1234567), "1234567");
    Intl("sThousand", "\xE2\x80\xAF"); // a narrow no-break space stays one whole character
    // The literal is split because a hex escape would otherwise swallow the digits 234 that follow
    // it.
    EXPECT_EQ(Thousands(1234), "1\xE2\x80\xAF" "234");
}

TEST_F(DateTexts, MeasureUnits)
{
    Intl("iMeasure", "0");
    EXPECT_FALSE(UseInchUnits());
    Intl("iMeasure", "1");
    EXPECT_TRUE(UseInchUnits());
}

TEST(DateTime, HexAndOctalDigits)
{
    char buf[16];
    ByteToHex(0xAB, buf);
    EXPECT_STREQ(buf, "AB");
    WordToHex(0x0F1, buf);
    EXPECT_STREQ(buf, "00F1");
    LongToHex(0xDEADBEEF, buf);
    EXPECT_STREQ(buf, "DEADBEEF");
    // One digit is enough, but a wrong character in either place makes the whole result 0, which
    // cannot be told from a real zero.
    EXPECT_EQ(HexToByte("7f"), 0x7F);
    EXPECT_EQ(HexToByte("A"), 0x0A);
    EXPECT_EQ(HexToByte("G1"), 0);
    EXPECT_EQ(HexToByte("1G"), 0);
    // The width counts the terminator: 420 is octal 644, padded to seven digits in a field of 8.
    LongToOctal(8, 420, buf);
    EXPECT_STREQ(buf, "0000644");
    // 2^33-1 is 33 one bits, exactly the eleven sevens that a field of 12 can hold.
    LongToOctal(12, 8589934591ULL, buf);
    EXPECT_STREQ(buf, "77777777777");
    // 0 means the value fits in 32 bits; beyond that the real number of digits is returned, 9 for
    // 2^32.
    EXPECT_EQ(HexDigitsNeeded(0xFFFFFFFFu), 0);
    EXPECT_EQ(HexDigitsNeeded(0x100000000ULL), 9);
    EXPECT_EQ(HexDigitsNeeded(0xABC00000000ULL), 11);
    EXPECT_EQ(FormatOneArg(buf, "%05i", 42L), 5);
    EXPECT_STREQ(buf, "00042");
    FormatOneArg(buf, "[%s]", "x");
    EXPECT_STREQ(buf, "[x]");
}

namespace {

std::string Compared(DWORD a, DWORD b, bool oneHour) { return std::to_string(CompareFileTimes(D(a), T(a), D(b), T(b), oneHour)); }

std::string Shifted(DWORD p, int hours)
{
    AddHoursToDosDateTime(p, hours);
    char stamp[16];
    FormatDateTimeStamp(p, stamp);
    return stamp;
}

// Fills the buffer with a marker byte first, so the result also shows where the writer stopped: a
// bar means the terminator is the last byte of the field, an exclamation mark means the byte after
// the field was overwritten. Octal(8, 420) gives 0000644 and a bar. The width must be from 1 to 31
// to stay inside the buffer.
std::string Octal(int width, std::uint64_t value)
{
    char buf[32];
    std::memset(buf, '\x7f', sizeof buf);
    LongToOctal(width, value, buf);
    return std::string(buf) + (buf[width - 1] == '\0' ? "|" : "?") + (buf[width] == '\x7f' ? "" : "!");
}

template <typename F>
std::string Text(F&& f)
{
    char buf[64] = "";
    f(buf);
    return buf;
}

// Turns its variable arguments into the va_list that FormatArgList takes; the finished text must
// fit in 64 bytes.
std::string Args(const char* format, ...)
{
    char buf[64] = "";
    va_list args;
    va_start(args, format);
    FormatArgList(buf, format, args);
    va_end(args);
    return buf;
}

}  // namespace

// Each rule of the dates, times and number texts at its edges, one row a case.
TEST_F(DateTexts, EdgeCaseTable)
{
    Intl("iDate", "1");
    Intl("sDate", ".");
    Intl("sTime", ":");
    Intl("sThousand", ",");
    struct Row {
        const char* what;
        // Called only when its row is checked, so a row can switch a global just around its own
        // call.
        std::function<std::string()> got;
        std::string want;
    };
    // The am/pm rows switch ShowAmPm off again before they return, so the rows after them do not
    // depend on it. In the last row octal 1234 needs four digits but a field of 4 has room for
    // three, and the highest digit is dropped.
    const Row rows[] = {
        {"2 seconds apart", [] { return Compared(Pack(1998, 3, 5, 18, 12, 14), Pack(1998, 3, 5, 18, 12, 16), false); }, "0"},
        {"an hour apart, no flag", [] { return Compared(Pack(1998, 3, 5, 10), Pack(1998, 3, 5, 11, 0, 0), false); }, "-1"},
        {"an hour and a second", [] { return Compared(Pack(1998, 3, 5, 10), Pack(1998, 3, 5, 11, 0, 2), true); }, "0"},
        {"an hour across the year", [] { return Compared(Pack(1997, 12, 31, 23, 30), Pack(1998, 1, 1, 0, 30), true); }, "-1"},
        {"leap day", [] { return Shifted(Pack(1996, 2, 28, 22), 3); }, "19960229010000"},
        {"no leap day", [] { return Shifted(Pack(1997, 2, 28, 22), 3); }, "19970301010000"},
        {"back into the old year", [] { return Shifted(Pack(1998, 1, 1, 1), -2); }, "19971231230000"},
        {"date four digits", [] { return Date(Pack(1998, 3, 5), true); }, "05.03.1998"},
        {"date two digits", [] { return Date(Pack(1998, 3, 5), false); }, "05.03.98"},
        {"date value", [] { return Text([](LPSTR b) { FormatDateValue(35859.75, b); }); }, "05.03.1998"},
        {"date value start", [] { return Text([](LPSTR b) { FormatDateValue(2.0, b); }); }, "01.01.1900"},
        {"time 00:05 am/pm", [] { ShowAmPm = true; const std::string t = Time(Pack(1998, 3, 5, 0, 5), false); ShowAmPm = false; return t; }, "12:05a"},
        {"time 13:07 am/pm", [] { ShowAmPm = true; const std::string t = Time(Pack(1998, 3, 5, 13, 7), false); ShowAmPm = false; return t; }, "01:07p"},
        {"StrToDosDate 5.3.98", [] { return std::to_string(StrToDosDate("5.3.98") == static_cast<LONG>(Pack(1998, 3, 5))); }, "1"},
        {"StrToDosDate x1.1.98", [] { return std::to_string(StrToDosDate("x1.1.98")); }, "-1"},
        {"StrToDosTime 1:30pm", [] { return std::to_string(StrToDosTime("1:30pm") == T(Pack(1998, 3, 5, 13, 30))); }, "1"},
        {"StrToDosTime 12:15a", [] { return std::to_string(StrToDosTime("12:15a") == T(Pack(1998, 3, 5, 0, 15))); }, "1"},
        {"thousands 999", [] { return Thousands(999); }, "999"},
        {"thousands 1000", [] { return Thousands(1000); }, "1,000"},
        {"thousands 1234567", [] { return Thousands(1234567); }, "1,234,567"},
        {"thousands 10^12", [] { return Thousands(1000000000000LL); }, "1000,000,000,000"},
        {"thousands -5000", [] { return Thousands(-5000); }, "-5000"},
        {"FormatArgList", [] { return Args("%s=%i", "n", 42); }, "n=42"},
        {"LongToHex", [] { return Text([](LPSTR b) { LongToHex(0xDEADBEEF, b); }); }, "DEADBEEF"},
        {"LongToHex small", [] { return Text([](LPSTR b) { LongToHex(0x1F, b); }); }, "0000001F"},
        {"LongToOctal 8 of 420", [] { return Octal(8, 420); }, "0000644|"},
        {"LongToOctal 12 of 2^33-1", [] { return Octal(12, 8589934591ULL); }, "77777777777|"},
        {"LongToOctal too large keeps the width", [] { return Octal(4, 01234); }, "234|"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.got(), r.want);
    }
}
