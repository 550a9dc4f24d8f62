// [Lister] as the viewer reads it: an absent key gives its default, a value out of its range is
// held at the nearest end (a text that is no number reads as 0); the saved position needs both
// its sizes.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/settings.h"
#include "platform/win16/profile.h"
#include "testworld.h"
#include "viewer/viewsettings.h"

namespace {

class ViewSettings : public kvtest::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        std::strcpy(SettingsFilePath, "C:\\korvane.ini");
    }
    static void Set(const char* key, const char* value)
    {
        WritePrivateProfileString("Lister", key, value, SettingsFilePath);
    }
};

TEST_F(ViewSettings, StoredTextsAreReadWithinTheKeysRanges)
{
    const struct {
        const char* key;
        const char* stored;  // nullptr: absent
        int read;
    } cases[] = {
        {"textwidth", "abc", 2},       {"textwidth", "1000", 512},  {"textwidth", "-3", 2},
        {"binwidth", nullptr, 75},    {"binwidth", "300", 256},    {"binwidth", "1", 2},
        {"TabWidth", "0", 1},         {"TabWidth", "4", 4},        {"SearchGoBack", "-5", 0},
        {"SearchGoBack", "999", 256}, {"SearchGoBack", nullptr, 3}, {"LeftMargin", "99999", 32767},
        {"BottomMargin", "-1", 0},    {"Startup", "0x12", 0},      {"Startup", "18", 18},
        {"HTMLasText", "7", 7},       {"IView", nullptr, 0},       {"NotAKey", "5", 0},
    };
    for (const auto& c : cases) {
        Set(c.key, c.stored);
        EXPECT_EQ(ReadListerSetting(c.key), c.read) << c.key << "=" << (c.stored ? c.stored : "(absent)");
    }
    Set("HTMLasText", "0");
    EXPECT_FALSE(ReadListerFlag("HTMLasText"));
    Set("HTMLasText", "-1");
    EXPECT_TRUE(ReadListerFlag("HTMLasText")) << "any nonzero number is on";
}

TEST_F(ViewSettings, TheSavedPositionNeedsBothSizesAndKeepsAMissingCorner)
{
    RECT r{};
    Set("dx", "300");
    EXPECT_FALSE(SavedListerPosition(r)) << "dy missing";
    Set("dy", "200");
    ASSERT_TRUE(SavedListerPosition(r));
    EXPECT_EQ(r.left, -32000) << "x missing keeps the design position";
    EXPECT_EQ(r.right - r.left, 300);
    Set("x", "10");
    Set("y", "20");
    ASSERT_TRUE(SavedListerPosition(r));
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 310);
    EXPECT_EQ(r.bottom, 220);
}

}  // namespace
