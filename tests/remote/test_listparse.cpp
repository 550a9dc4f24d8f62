// The listing parser: raw listings of every server family from tests/data/remote/listings (each
// line with the fields it must give), and the helpers' corner cases as tables.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/datetime.h"
#include "remote/listhtml.h"
#include "remote/listparse.h"
#include "remote/listtemplate.h"

namespace {

// "2003-12-30 10:20:00", "2003-12-30 --:--" (no time of day), "?" unknown, "none" (not given);
// a year "Y" stands for the year a listing without one gets today.
std::string FormatListingDate(std::uint32_t dt)
{
    if (dt == ListingDateUnknown)
        return "?";
    if (dt == ListingDateNotGiven)
        return "none";
    if (dt == 0)
        return "0";  // a template's date that did not fit
    DosDateTimeRec r{};
    UnpackDosDateTime(static_cast<WORD>(dt >> 16), static_cast<WORD>(dt & 0xFFFF), r);
    char buf[40];
    if ((dt & 0xFFFF) == ListingNoTimeOfDay)
        std::snprintf(buf, sizeof buf, "%04u-%02u-%02u --:--", r.Year, r.Month, r.Day);
    else
        std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u", r.Year, r.Month, r.Day, r.Hour, r.Min, r.Sec);
    return buf;
}

std::string Describe(const ListingEntry& e, FtpHostType type)
{
    char buf[400];
    std::snprintf(buf, sizeof buf, "%s|%lld|%s|0x%02X|%04o|%d", e.name.c_str(), static_cast<long long>(e.size),
                  FormatListingDate(e.dateTime).c_str(), e.attr, e.mode, static_cast<int>(type));
    return buf;
}

std::string WithInferredYear(std::string expected)
{
    const std::size_t y = expected.find("|Y-");
    if (y == std::string::npos)
        return expected;
    const int month = std::stoi(expected.substr(y + 3, 2));
    const int day = std::stoi(expected.substr(y + 6, 2));
    return expected.replace(y + 1, 1, std::to_string(InferListingYear(month, day)));
}

TEST(ListingFiles, EveryLayoutGivesItsFields)
{
    const std::filesystem::path dir = std::filesystem::path(KV_TEST_DATA) / "remote" / "listings";
    int files = 0;
    for (const auto& f : std::filesystem::directory_iterator(dir)) {
        SCOPED_TRACE(f.path().filename().string());
        std::ifstream in(f.path(), std::ios::binary);
        std::string header;
        ASSERT_TRUE(std::getline(in, header));
        ASSERT_EQ(header.rfind("type ", 0), 0u);
        auto type = static_cast<FtpHostType>(std::stoi(header.substr(5)));
        std::string raw, expected;
        int lines = 0;
        while (std::getline(in, raw) && std::getline(in, expected)) {
            ASSERT_EQ(raw.rfind("< ", 0), 0u);
            ASSERT_EQ(expected.rfind("> ", 0), 0u);
            SCOPED_TRACE(raw);
            ListingEntry e;
            ParseListingLine(std::string_view(raw).substr(2), type, e);
            EXPECT_EQ(Describe(e, type), WithInferredYear(expected.substr(2)));
            ++lines;
        }
        EXPECT_GT(lines, 0);
        ++files;
    }
    EXPECT_GE(files, 13);
}

TEST(ListingTemplates, FieldsOfOneLine)
{
    struct Row {
        const char* tmpl;
        const char* line;
        const char* next;
        int mismatch;
        const char* fields;  // name|size|date|attr|mode, as the listing files write them
        bool approx;
    } rows[] = {
        {"pppppppppp!$!$!$!$SSSS*$TTT$DD*$UUUUU$n*",
         "-rw-r--r--   1 user group 1234 Jan 05 10:20 read me.txt", "", 0,
         "read me.txt|1234|Y-01-05 10:20:00|0x00|0644", false},
        {"nnn", "abcdef", "", 0, "abc|0|0|0x00|0000", false},
        {"SSS n*", "12K f", "", 0, "f|12288|0|0x00|0000", true},
        {"SSSS=512 n*", "  40 f", "", 0, "f|20480|0|0x00|0000", true},
        {"DD-MM-YY n*", "05.06.99 f", "", 0, "f|0|1999-06-05 00:00:00|0x00|0000", false},
        {"DD-MM-YY n*", "05.06.03 f", "", 0, "f|0|2003-06-05 00:00:00|0x00|0000", false},
        {"DD-MM-YYYY n*", "05.06.2003 f", "", 0, "f|0|2003-06-05 00:00:00|0x00|0000", false},
        {"DD-MM-YYY n*", "05.06.103 f", "", 0, "f|0|2003-06-05 00:00:00|0x00|0000", false},
        {"n*$DD", "name xx", "", 10, "|0|0|0x00|0000", false},
        {"DD-MM-UUUUU n*", "05.06. 2003 f", "", 0, "f|0|2003-06-05 --:--|0x00|0000", false},
        {"v*", "SUB.DIR;1", "", 0, "SUB|0|0|0x10|0000", false},
        {"v*", "A.TXT;1", "", 0, "A.TXT|0|0|0x00|0000", false},
        {"v*", "A.TXT;2", "", 0, "A.TXT;2|0|0|0x00|0000", false},
        {"n*", "lib -> usr/lib", "", 0, "lib|0|0|0x50|0000", false},
        // An entry on two lines: the name on the first, the size on the second.
        {"n*\\SSSS", "long name.txt", "  77", 0, "long name.txt|77|0|0x00|0000", false},
        {"nnnnnnnn.nnn", "READ     ME", "", 0, "READ.ME|0|0|0x00|0000", false},
        {"DD TTT=JANFEBMRSAPRMAIJUNJULAUGSEPOCTNOVDEC UUUUU SS n*", "05 mrs 10:20 12 f", "", 0,
         "f|12|Y-03-05 10:20:00|0x00|0000", false},
        {"hh:mmH n*", "10:20P f", "", 0, "f|0|0|0x00|0000", false},
        {"x n*", "a bc", "", 10, "bc|0|0|0x00|0000", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.tmpl) + " / " + r.line);
        ListingEntry e;
        bool approx = !r.approx;
        EXPECT_EQ(ParseTemplateListing(r.line, r.next, r.tmpl, e, approx), r.mismatch);
        std::string got = Describe(e, FtpHostType::Unknown);
        got = got.substr(0, got.rfind('|'));
        EXPECT_EQ(got, WithInferredYear(r.fields));
        EXPECT_EQ(approx, r.approx);
    }
}

TEST(ListingTemplates, TheBestFitWinsAndABadFitIsSkipped)
{
    // Equal counts: the first line's reading; no count below 3: no entry.
    const std::vector<std::string> tie = {"SS SS n*", "SS n* SS"};
    const std::vector<std::string> bad = {"YYYY-MM-DD n*", "YYYY-MM-DD-hh n*"};
    const std::vector<std::string> twoLines = {"SSSS n*", "n*\\SSSS"};
    ListingEntry e;
    bool approx = true, next = true;
    EXPECT_EQ(ParseWithTemplates("12 xx first", "", tie, e, approx, next), 0);
    EXPECT_EQ(e.name, "first");
    EXPECT_FALSE(approx);
    EXPECT_FALSE(next);
    EXPECT_EQ(ParseWithTemplates("abcd-ef-gh z", "", bad, e, approx, next), -1);
    EXPECT_EQ(e.name, "");
    EXPECT_EQ(ParseWithTemplates("long name", "  77", twoLines, e, approx, next), 1);
    EXPECT_EQ(e.size, 77);
    EXPECT_TRUE(next);
}

TEST(ProxyListings, HtmlLinesGiveNameMarksAndRest)
{
    struct Row {
        const char* line;
        const char* current;
        bool ok;
        const char* name;
        bool dir, link;
        const char* rest;
    } rows[] = {
        {"<A HREF=\"pub/\">pub/</A>   12-Jan-2004 10:20    -", "/", true, "pub", true, false,
         " 12-Jan-2004 10:20    -"},
        {"\r\n<a href=\"my%20file.txt\">my file.txt</a> 5", "/x/", true, "my file.txt", false, false, " 5"},
        {"<IMG SRC=\"/icons/dir.gif\" ALT=\"[DIR]\"> <A HREF=\"docs/\">docs/</A>", "/", true, "docs", true, false,
         "<IMG SRC=\"/icons/dir.gif\" ALT=\" DIR \">  "},
        {"<IMG SRC=\"/icons/l.gif\" ALT=\"[LINK]\"> <A HREF=\"lnk\">lnk</A>", "/", true, "lnk", false, true,
         "<IMG SRC=\"/icons/l.gif\" ALT=\" LINK \">  "},
        {"<A HREF=\"/pub/\">Parent</A>", "/pub/incoming/", false, "", false, false, ""},
        {"<A HREF=\"ftp://host.example/\">root</A>", "/a/", false, "", false, false, ""},
        {"<A HREF=\"ftp://host.example/pub/a.txt\">a.txt</A> 3", "/b/", true, "a.txt", false, false, " 3"},
        {"<A HREF=\"../\">Up</A>", "/a/", true, "..", true, false, " "},
        {"<A HREF=\"http://www.example.org/\">home</A>", "/", true, "", false, false,
         "<A HREF=\"http://www.example.org/\">home</A>"},
        {"report. . . . . . 1,234", "/", false, "", false, false, ""},
        {"<A HREF=\"r\">r</A> report. . . . . . 1,234&nbsp;x", "/", true, "r", false, false,
         " report            1,234 x"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        std::string name = "junk", rest = "junk";
        bool dir = true, link = true;
        EXPECT_EQ(ParseHtmlListing(r.line, r.current, name, dir, link, rest), r.ok);
        if (!r.ok)
            continue;
        EXPECT_EQ(name, r.name);
        EXPECT_EQ(dir, r.dir);
        EXPECT_EQ(link, r.link);
        EXPECT_EQ(rest, r.rest);
    }
}

TEST(ProxyListings, UnitSizesAndWords)
{
    struct Row {
        const char* line;
        std::int64_t size;
        std::uint8_t attr;
    } rows[] = {
        {"READ.ME   12K", 12288, 0},
        {"IMAGE.ISO 650MB", 681574400, 0},
        {"SUB   DIRECTORY", -1, ListingAttrDir},
        {"X  LINK", -1, ListingAttrLink},
        {"HALF 1.5K", 1536, 0},
        {"NONE K 4M", 4194304, 0},
        {"HUGE 99999999M", 2147483647, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        std::int64_t size = 0;
        std::uint32_t dt = 0;
        std::uint8_t attr = 0xFF;
        std::uint16_t mode = 0xFFFF;
        ParseDirectoryLinkListing(r.line, size, dt, attr, mode);
        EXPECT_EQ(size, r.size);
        EXPECT_EQ(attr, r.attr);
        EXPECT_EQ(mode, 0);
    }
}

TEST(ListingParser, NameIsBoundedAndSlashMarksAFolder)
{
    FtpHostType type = FtpHostType::Unix;
    ListingEntry e;
    ParseListingLine("-rw-r--r-- 1 u g 5 Dec 30 2003 abcdef", type, e, 3);
    EXPECT_EQ(e.name, "abc");
    type = FtpHostType::Ncsa;
    ParseListingLine("pub/ 12", type, e);
    EXPECT_EQ(e.name, "pub");
    EXPECT_EQ(e.attr, ListingAttrDir);
}

TEST(ListingParser, NulEndsTheLine)
{
    FtpHostType type = FtpHostType::Qvt;
    ListingEntry e;
    ParseListingLine(std::string_view("abc\0def", 7), type, e);
    EXPECT_EQ(e.name, "abc");
}

TEST(ListingNumbers, ReadStopsAtLettersAndStepsOverOneDelimiter)
{
    struct Row {
        const char* text;
        bool ok;
        std::int64_t n;
        std::size_t pos;
    } rows[] = {
        {"123 x", true, 123, 4}, {"12:30", true, 12, 3}, {"45", true, 45, 2}, {"12ab", false, -7, 0},
        {"x12", false, -7, 0},   {"", false, -7, 0},     {"99999999999999999999 ", false, -7, 21},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        std::size_t pos = 0;
        std::int64_t n = -7;
        EXPECT_EQ(ReadListingNumber64(r.text, pos, n), r.ok);
        EXPECT_EQ(n, r.n);
        EXPECT_EQ(pos, r.pos);
    }
    std::size_t pos = 0;
    std::int32_t n32 = 0;
    EXPECT_FALSE(ReadListingNumber("4294967296 ", pos, n32));
}

TEST(ListingPermissions, FieldsAndTheirBits)
{
    struct Row {
        const char* line;
        std::size_t at;
        std::uint16_t mode;
    } rows[] = {
        {"drwxr-x--- 2 u g", 0, 0750},
        {"  -rw-r--r-- 1 u g", 2, 0644},
        {"-rwSr-sr-T 1 u g", 0, 0644 | 0010},
        {"d[RWCEAFMS] 1 u g", 0, 0},
        {"----------", std::string_view::npos, 0},
        {"- - - - - - - - -", std::string_view::npos, 0},
        {"drwx", std::string_view::npos, 0},
        {"-rwxrwxrwq 1", std::string_view::npos, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        std::uint16_t mode = 0xFFFF;
        EXPECT_EQ(FindPermissionField(r.line, mode), r.at);
        EXPECT_EQ(mode, r.mode);
    }
}

TEST(ListingDates, NumericDatesOrderAndTimes)
{
    struct Row {
        const char* text;
        const char* date;
    } rows[] = {
        {"05-06-04 10:00", "2004-05-06 10:00:00"},  // month first while it can be a month
        {"31-12-03 10:00", "2003-12-31 10:00:00"},  // day first when the first number is above 12
        {"12-31-03  10:30PM", "2003-12-31 22:30:00"},
        {"12-31-03  12:10AM", "2003-12-31 00:10:00"},
        {"20-DEC-2003 10:20:30", "2003-12-20 10:20:30"},
        {"01-01-150 01:02", "2050-01-01 01:02:00"},  // three-digit years count from 1900
        {"01-01-99 01:02", "1999-01-01 01:02:00"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        std::size_t pos = 0;
        std::uint32_t dt = ListingDateUnknown;
        ASSERT_TRUE(ParseNumericDate(r.text, pos, dt));
        EXPECT_EQ(FormatListingDate(dt), r.date);
    }
    for (const char* bad : {"05-06", "13-13-03 10:00", "1-2-3", "aa-bb-cc 10:00", "01-01-03 2147483647:00PM"}) {
        std::size_t pos = 0;
        std::uint32_t dt = ListingDateUnknown;
        EXPECT_FALSE(ParseNumericDate(bad, pos, dt)) << bad;
        EXPECT_EQ(dt, ListingDateUnknown) << bad;
    }
}

TEST(ListingDates, YearOfADateWithoutOne)
{
    struct Row {
        int month, day, todayMonth, todayDay, year;
    } rows[] = {
        {12, 17, 12, 15, 2026}, {12, 18, 12, 15, 2025}, {1, 5, 12, 15, 2026},  {11, 30, 12, 15, 2026},
        {7, 2, 6, 15, 2026},    {7, 3, 6, 15, 2025},    {8, 1, 6, 15, 2025},   {5, 1, 6, 15, 2026},
    };
    for (const Row& r : rows)
        EXPECT_EQ(InferListingYear(r.month, r.day, 2026, r.todayMonth, r.todayDay), r.year)
            << r.month << "/" << r.day << " on " << r.todayMonth << "/" << r.todayDay;
}

// A four-digit year is the year written; only two-digit years are windowed (80-99 the 1900s,
// 00-79 the 2000s); a year before 1980 is held as the earliest date an entry can hold. The same
// in a Unix line, in the column analysis and in a template's year field.
TEST(ListingDates, YearsAsWrittenAndTheEarliestDate)
{
    struct Row {
        FtpHostType type;
        const char* line;
        const char* date;
    } rows[] = {
        {FtpHostType::Unix, "-rw-r--r-- 1 u g 1 Jan 01 1970 a", "1980-01-01 --:--"},
        {FtpHostType::Unix, "-rw-r--r-- 1 u g 1 Dec 31 1979 a", "1980-01-01 --:--"},
        {FtpHostType::Unix, "-rw-r--r-- 1 u g 1 Jan 01 1980 a", "1980-01-01 --:--"},
        {FtpHostType::Unix, "-rw-r--r-- 1 u g 1 Jun 05 2003 a", "2003-06-05 --:--"},
        {FtpHostType::Unix, "-rw-r--r-- 1 u g 1 Jun 05 2079 a", "2079-06-05 --:--"},
        {FtpHostType::Unix, "-rw-r--r-- 1 u g 1 Jun 05 03 a", "2003-06-05 --:--"},
        {FtpHostType::Unix, "-rw-r--r-- 1 u g 1 Jun 05 79 a", "2079-06-05 --:--"},
        {FtpHostType::Unix, "-rw-r--r-- 1 u g 1 Jun 05 85 a", "1985-06-05 --:--"},
        {FtpHostType::Unknown, "<DIR>  Jan 01  1970 folder", "1980-01-01 --:--"},
        {FtpHostType::Unknown, "<DIR>  Dec 20  2003 folder", "2003-12-20 --:--"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        FtpHostType type = r.type;
        ListingEntry e;
        ParseListingLine(r.line, type, e);
        EXPECT_EQ(FormatListingDate(e.dateTime), r.date);
    }
    struct TemplateRow {
        const char* tmpl;
        const char* line;
        const char* date;
    } templates[] = {
        {"DD-MM-UUUUU n*", "05.06. 1970 f", "1980-01-01 --:--"},
        {"DD-MM-UUUUU n*", "05.06. 2003 f", "2003-06-05 --:--"},
        {"DD-MM-UUUUU n*", "05.06.   79 f", "2079-06-05 --:--"},
        {"DD-MM-UUUUU n*", "05.06.   85 f", "1985-06-05 --:--"},
        {"DD-MM-YYYY n*", "05.06.1970 f", "1980-01-01 00:00:00"},
    };
    for (const TemplateRow& r : templates) {
        SCOPED_TRACE(std::string(r.tmpl) + " / " + r.line);
        ListingEntry e;
        bool approx = false;
        EXPECT_EQ(ParseTemplateListing(r.line, "", r.tmpl, e, approx), 0);
        EXPECT_EQ(FormatListingDate(e.dateTime), r.date);
    }
}

TEST(ListingColumns, RecentYearsAreNotSizes)
{
    // A year column between other columns is not the size, also for years after 2020.
    ListingColumns cols;
    ASSERT_TRUE(AnalyseListingColumns("2024  512  12-20-03 10:30  f.bin", cols));
    EXPECT_EQ(cols.dateKind, 2);
    EXPECT_EQ(cols.sizeStart, 6);
    EXPECT_EQ(cols.nameOffset, 27);
    EXPECT_FALSE(cols.isDir);
    ASSERT_TRUE(AnalyseListingColumns("<DIR> Jan 5 1999 sub", cols));
    EXPECT_EQ(cols.dateKind, 3);
    EXPECT_EQ(cols.dateOffset, 6);
    EXPECT_TRUE(cols.isDir);
    ASSERT_TRUE(AnalyseListingColumns("DIRECTORY x", cols));
    EXPECT_FALSE(cols.isDir);
    EXPECT_FALSE(AnalyseListingColumns("", cols));
}

// The month names of three languages, "MÄR" in UTF-8 and in Latin-1, as a listing line gives them.
TEST(ListingMonths, ThreeLanguagesAndBothSpellings)
{
    struct Row {
        const char* line;
        const char* date;
    } rows[] = {
        {"512 DEZ 24 2003 a", "2003-12-24 --:--"},
        {"512 M\xC3\x84R 05 2003 a", "2003-03-05 --:--"},
        {"512 M\xC4R 05 2003 a", "2003-03-05 --:--"},
        {"512 AVR 05 2003 a", "2003-04-05 --:--"},
        {"512 XYZ 05 2003 a", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        std::uint32_t dt = 0;
        std::int64_t size = 0;
        ParseMonthNameDate(r.line, dt, size);
        EXPECT_EQ(dt == ListingDateUnknown ? std::string() : FormatListingDate(dt), r.date);
    }
}

}  // namespace
