// Settings and histories in the settings file: numbers, the combo-box histories and their keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/settings.h"
#include "foundation/texts_world.h"
#include "platform/win16/profile.h"

namespace {

// Puts keys straight into the settings file through the profile calls, runs the number and history
// functions on them and reads the outcome back the same way, so that a load can be checked without
// a save and a save without a load. Histories pass through an in-memory combo box: its items run
// from the newest to the oldest, and its text is the entry about to be added. In the file a
// history is one section whose keys count up from 0.
class Settings : public TextsWorld {
protected:
    // The default text comes back for a missing key, which tells a deleted key from one that holds
    // an empty value.
    std::string Key(const char* section, const char* key)
    {
        char value[260];
        GetPrivateProfileString(section, key, "<absent>", value, sizeof value, SettingsFilePath);
        return value;
    }
    void Put(const char* section, const char* key, const char* value)
    {
        WritePrivateProfileString(section, key, value, SettingsFilePath);
    }
    std::vector<std::string> Loaded(const char* section)
    {
        MemoryComboItems combo;
        LoadHistory(combo, section, nullptr);
        return combo.items;
    }
};

TEST_F(Settings, ReadIniLongTakesOnlyWholeNumbers)
{
    struct Row { const char* text; std::int32_t value; };
    // A key that is present but is no whole number in the 32-bit range gives 0, not the caller's
    // default 5. 2147483648 is one above the largest value and gives 0 instead of wrapping to a
    // negative number.
    const Row rows[] = {{"42", 42}, {"  -7", -7}, {"12abc", 0}, {"", 0}, {"2147483647", 2147483647},
                        {"2147483648", 0}, {"0x10", 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        Put("Numbers", "n", r.text);
        EXPECT_EQ(ReadIniLong("Numbers", "n", 5, nullptr), r.value);
    }
    EXPECT_EQ(ReadIniLong("Numbers", "absent", 5, nullptr), 5);
    EXPECT_TRUE(WriteIniInt(-123, "w", "Numbers"));
    EXPECT_EQ(Key("Numbers", "w"), "-123");
    EXPECT_TRUE(WriteIniString("Numbers", "s", "text"));
    EXPECT_EQ(Key("Numbers", "s"), "text");
}

TEST_F(Settings, HistoryLoadStopsAtTheFirstGap)
{
    Put("Selection", "0", "*.txt");
    Put("Selection", "1", "*.doc");
    // Key 2 is missing, so the load ends after key 1 and never reaches this entry.
    Put("Selection", "3", "*.c");
    EXPECT_EQ(Loaded("Selection"), (std::vector<std::string>{"*.txt", "*.doc"}));
}

TEST_F(Settings, NewEntryGoesOnTopAndAHeldEntryMovesThere)
{
    MemoryComboItems combo;
    combo.items = {"c", "b", "a"};
    combo.text = "new";
    // With true the text is emptied after the add; with false, as below, it stays.
    AddToHistory(combo, true);
    EXPECT_EQ(combo.items, (std::vector<std::string>{"new", "c", "b", "a"}));
    EXPECT_EQ(combo.text, "");
    // The entry is held in third place, so it moves to the top and the count stays at four.
    combo.text = "b";
    AddToHistory(combo, false);
    EXPECT_EQ(combo.items, (std::vector<std::string>{"b", "new", "c", "a"}));
    EXPECT_EQ(combo.text, "b");
    combo.text = "B";  // case counts
    AddToHistory(combo, false);
    EXPECT_EQ(combo.items.size(), 5u);
}

TEST_F(Settings, HistoryKeepsTwentyEntries)
{
    MemoryComboItems combo;
    // One add more than the limit: the oldest text, entry1, falls off the end.
    for (int i = 1; i <= 21; ++i) {
        combo.text = "entry" + std::to_string(i);
        AddToHistory(combo, true);
    }
    ASSERT_EQ(combo.items.size(), 20u);
    EXPECT_EQ(combo.items.front(), "entry21");
    EXPECT_EQ(combo.items.back(), "entry2");
}

TEST_F(Settings, BlanksOnlyAreAddedOnlyWhenBlanksAreKept)
{
    MemoryComboItems combo;
    combo.text = "   ";
    AddToHistory(combo, false);
    EXPECT_TRUE(combo.items.empty());
    EXPECT_EQ(combo.text, "   ");
    // A single blank is not stored even when blanks are kept, while two blanks are.
    combo.text = " ";
    AddToHistoryEx(combo, true, true);
    EXPECT_TRUE(combo.items.empty());
    combo.text = "  ";
    AddToHistoryEx(combo, true, true);
    EXPECT_EQ(combo.items, std::vector<std::string>{"  "});
    combo.text = "x  ";
    AddToHistory(combo, true);
    EXPECT_EQ(combo.items.front(), "x");
}

TEST_F(Settings, QuotedAndBlankEntriesRoundTrip)
{
    MemoryComboItems combo;
    // A profile read strips outer blanks and one pair of quotes, so these entries survive only if
    // the save protects them. The plain save below still protects the quotes but lets the padding
    // go.
    combo.items = {"\"quoted\"", "  padded  ", "plain"};
    SaveHistoryEx(combo, "CmdLine", nullptr, true);
    EXPECT_EQ(Loaded("CmdLine"), combo.items);
    SaveHistory(combo, "Trimmed", nullptr);
    EXPECT_EQ(Loaded("Trimmed"), (std::vector<std::string>{"\"quoted\"", "padded", "plain"}));
}

TEST_F(Settings, SavingFewerEntriesDeletesTheKeysBeyond)
{
    // A load runs to the first gap, so an old key 3 left behind the new key 2 would bring the old
    // entries back into the list.
    for (int i = 0; i < 10; ++i)
        Put("Selection", std::to_string(i).c_str(), ("old" + std::to_string(i)).c_str());
    MemoryComboItems combo;
    combo.items = {"a", "b", "c"};
    SaveHistory(combo, "Selection", nullptr);
    EXPECT_EQ(Key("Selection", "2"), "c");
    for (int i = 3; i < 10; ++i)
        EXPECT_EQ(Key("Selection", std::to_string(i).c_str()), "<absent>") << i;
    // A cleared list does not come back either.
    combo.items.clear();
    SaveHistory(combo, "Selection", nullptr);
    EXPECT_TRUE(Loaded("Selection").empty());
}

TEST_F(Settings, DriveHintsWmfAndDecimalSeparator)
{
    Put("DriveHints", "D", "Backup disk");
    EXPECT_EQ(ReadDriveHint('D'), "Backup disk");
    EXPECT_EQ(ReadDriveHint('E'), "");
    WriteProfileString("intl", "sDecimal", ",");
    ReadDecimalSeparator();
    EXPECT_STREQ(DecimalSeparator, ",");
    // Starts filled, to show that a failed read empties the buffer.
    char buffer[16] = "x";
    EXPECT_FALSE(ReadHkcrValue(".txt", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "");
}

}  // namespace
