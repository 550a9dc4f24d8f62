// The colour filters: which filters are read from [Colors], which colour an entry gets, and ages
// that follow the clock.
#include "tools/colorfilters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/datetime.h"
#include "foundation/settings.h"
#include "panels/matchfile.h"
#include "platform/win16/profile.h"
#include "testworld.h"

namespace {

// Writes colour filters and saved searches into a settings file, loads them with LoadColorFilters,
// and asks for the colour of file names that need not exist on disk. The answer -2 stands for no
// matching filter. Ages are measured against fixedNow, which all tests share, so a test that moves
// the clock has to set it back.
DosDateTimeRec fixedNow {2026, 3, 15, 10, 30, 20};
DosDateTimeRec FixedClock() { return fixedNow; }

DWORD Packed(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0)
{
    DWORD p = 0;
    EXPECT_TRUE(PackDosDateTime({y, mo, d, h, mi, 0}, p));
    return p;
}

class ColorFilterTest : public kvtest::WorldTest {
protected:
    void SetUp() override
    {
        kvtest::WorldTest::SetUp();
        std::strcpy(SettingsFilePath, "c:\\korvane.ini");
        SetMatchFileClock(&FixedClock);
    }
    // Filter 1 becomes the keys ColorFilter1 and ColorFilter1Color; nothing reaches the loaded
    // filters until LoadColorFilters runs.
    static void Filter(int n, const char* value, const char* color)
    {
        const std::string key = "ColorFilter" + std::to_string(n);
        WritePrivateProfileString("Colors", key.c_str(), value, SettingsFilePath);
        WritePrivateProfileString("Colors", (key + "Color").c_str(), color, SettingsFilePath);
    }
    static void Search(const char* name, const char* mask, const char* text, const char* flags)
    {
        const std::string n = name;
        WritePrivateProfileString("searches", (n + "_SearchFor").c_str(), mask, SettingsFilePath);
        WritePrivateProfileString("searches", (n + "_SearchText").c_str(), text, SettingsFilePath);
        WritePrivateProfileString("searches", (n + "_SearchFlags").c_str(), flags, SettingsFilePath);
    }
    static std::int32_t Color(const char* name, std::uint64_t size = 10, DWORD time = 0x50000000)
    {
        return GetColorFilterColor("c:\\dir", name, "", size, time, 0x20, false, false);
    }
};

TEST_F(ColorFilterTest, FiltersAreTakenInOrderUpToTheFirstEmptyKey)
{
    Filter(1, "*.c;*.h", "100");
    Filter(2, "*.txt *.c", "200");
    // Filter 3 names a search that is not stored and filter 4 has a colour that is no number.
    // Neither ends the list, since filter 5 still colours y.doc; the gap at 6 does, so filter 7 is
    // not reached.
    Filter(3, ">missing", "300");
    Filter(4, "*.md", "bad");
    Filter(5, "*.doc", "500");
    Filter(7, "*.xls", "700");
    LoadColorFilters(true);
    struct Case {
        const char* name;
        std::int32_t color;
    } cases[] = {{"a.c", 100}, {"a.h", 100}, {"A.TXT", 200}, {"x.md", -2}, {"y.doc", 500}, {"z.xls", -2},
                 {"sub\\n.h", 100}};
    for (const Case& c : cases)
        EXPECT_EQ(Color(c.name), c.color) << c.name;
    EXPECT_EQ(GetColorFilterColor("c:\\dir", "readme", "txt", 1, 0x50000000, 0x20, false, false), 200)
        << "the extension joins the name";

    // Filters 2 to 5 are still in the settings, so only the empty first key can explain that a.txt
    // is no longer 200.
    Filter(1, "", "100");
    LoadColorFilters(false);
    EXPECT_EQ(Color("a.txt"), -2) << "an empty first key: no filters at all";
    EXPECT_EQ(Color("y.doc"), -2);
    FreeColorFilters();
    EXPECT_EQ(Color("a.txt"), -2);
}

TEST_F(ColorFilterTest, SavedSearchesColourByEverythingButTheirText)
{
    // The size limit of 100 is exclusive: 101 bytes match and 100 do not.
    Search("big", "*.log", "never there", "0||||||1|100|0||0000|");
    Filter(1, ">big", "4242");
    LoadColorFilters(true);
    EXPECT_EQ(Color("a.log", 101), 4242) << "the text criterion is off: no file is read";
    EXPECT_EQ(Color("a.log", 100), -2);
    EXPECT_EQ(Color("a.txt", 101), -2);
}

TEST_F(ColorFilterTest, AnAgeStopsColouringOnceTheDatesAreRefreshed)
{
    Search("fresh", "*.*", "", "0||||2|0||||||");
    Filter(1, ">fresh", "77");
    Filter(2, "*.*", "88");
    LoadColorFilters(true);
    // The file is 1 h 30 min old at 10:30 and 3 h 30 min old at 12:30, on either side of the age
    // of 2 in the search. Filter 2 then catches it.
    const DWORD file = Packed(2026, 3, 15, 9, 0);
    EXPECT_EQ(Color("a.txt", 1, file), 77);
    fixedNow.Hour = 12;
    EXPECT_TRUE(RefreshColorFilterDates());
    EXPECT_EQ(Color("a.txt", 1, file), 88) << "two hours later";
    fixedNow.Hour = 10;

    Filter(1, "*.*", "77");
    LoadColorFilters(false);
    EXPECT_FALSE(RefreshColorFilterDates()) << "no filter with an age";
}

TEST_F(ColorFilterTest, SwitchedOffNothingIsLoaded)
{
    // This filter matches any name, so -2 below can only come from the switch.
    Filter(1, "*.*", "5");
    WritePrivateProfileString("Configuration", "ColorFilters", "0", SettingsFilePath);
    LoadColorFilters(true);
    EXPECT_EQ(Color("a.txt"), -2);
    EXPECT_FALSE(RefreshColorFilterDates());
}

}  // namespace
