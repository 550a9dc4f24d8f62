// The command list file and the names of the files beside the program.
#include <gtest/gtest.h>

#include <string>

#include "foundation/cmdlist.h"
#include "foundation/settings.h"
#include "foundation/texts_world.h"
#include "platform/win16/profile.h"

namespace {

class CommandListFile : public TextsWorld {
protected:
    void TearDown() override
    {
        // The override is global, so it is removed here; otherwise later tests would look beside
        // this test's program name.
        kvfoundation::OverrideProgramFileName(std::nullopt);
        TextsWorld::TearDown();
    }
};

// Four lines have a plain number between the equals sign and the semicolon or line end:
// cm_SrcBrief, cm_MixedCase and both cm_Copy lines. The rest probe what a loader has to pass over:
// a blank after the number, a word, no equals sign, no value.
const char* const kSample =
    "; Korvane command names\r\n"
    "\r\n"
    "cm_SrcBrief=301;left, right or active\r\n"
    "  \tcm_Copy=905;Copy files\r\n"
    "cm_MixedCase=906\r\n"
    "cm_BadBlank=907 ;blank before the comment\r\n"
    "cm_BadText=nine;not a number\r\n"
    "no equals sign here\r\n"
    "cm_Empty=;\r\n"
    "cm_Copy=999;a later duplicate\r\n";

TEST_F(CommandListFile, NamesAndNumbersAreLookedUp)
{
    CommandList list;
    ASSERT_EQ(LoadCommandList(WriteFile("korvane.inc", kSample).c_str(), list), 4);
    struct Row { const char* text; int number; };
    // Names match without regard to case but need their cm_ prefix, and the first cm_Copy wins
    // over the later 999. Digits are returned as a number even when no entry has it, as with 42;
    // empty text gives 0 and an unknown name -1.
    const Row rows[] = {
        {"cm_copy", 905}, {"CM_MIXEDCASE", 906}, {"cm_SrcBrief", 301}, {"905", 905},
        {"  42", 42}, {"", 0}, {"Copy", -1}, {"cm_BadBlank", -1}, {"cm_Missing", -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(FindCommand(r.text, list), r.number);
    }
    FreeCommandList(list);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(FindCommand("cm_copy", list), -1);
}

// Of 600 valid lines the first 500 are kept, so cm_c500 is found and cm_c501 is not. The lines
// here end in a bare line feed, unlike the sample.
TEST_F(CommandListFile, AtMost500EntriesAreTaken)
{
    std::string text;
    for (int i = 1; i <= 600; ++i)
        text += "cm_c" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    CommandList list;
    EXPECT_EQ(LoadCommandList(WriteFile("big.inc", text).c_str(), list), MaxCommandListEntries);
    EXPECT_EQ(FindCommand("cm_c500", list), 500);
    EXPECT_EQ(FindCommand("cm_c501", list), -1);
}

// The combo is less strict than the loader: seven of the ten sample lines appear, as an equals
// sign is enough and the number is not checked. An empty comment, as for cm_Empty, adds no
// brackets.
TEST_F(CommandListFile, ComboListsEveryEntryLineWithItsComment)
{
    MemoryComboItems combo;
    FillCommandCombo(WriteFile("korvane.inc", kSample).c_str(), combo);
    EXPECT_EQ(combo.items,
              (std::vector<std::string>{"cm_SrcBrief (left, right or active)", "cm_Copy (Copy files)",
                                        "cm_MixedCase", "cm_BadBlank (blank before the comment)",
                                        "cm_BadText (not a number)", "cm_Empty",
                                        "cm_Copy (a later duplicate)"}));
}

// A missing file is no error for either reader: the list and the combo just stay empty.
TEST_F(CommandListFile, MissingFileGivesNothing)
{
    CommandList list;
    EXPECT_EQ(LoadCommandList("C:\\absent\\korvane.inc", list), 0);
    EXPECT_EQ(FindCommand("cm_Copy", list), -1);
    MemoryComboItems combo;
    FillCommandCombo("C:\\absent\\korvane.inc", combo);
    EXPECT_TRUE(combo.items.empty());
}

TEST_F(CommandListFile, FilesBesideTheProgram)
{
    kvfoundation::OverrideProgramFileName("C:\\prog\\korvane");
    char buffer[260];
    GetCommandListFileName(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "C:\\prog\\korvane.inc");
    // Read before the setting is written, so this shows the default name beside the program.
    GetButtonBarFileName(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "C:\\prog\\default.bar");
    WritePrivateProfileString("Buttonbar", "Buttonbar", "%HOME_BAR%\\my.bar", SettingsFilePath);
    // The setting holds the variable's name, which is replaced when the file name is asked for, so
    // the variable must be set before the next call.
    setenv("HOME_BAR", "D:\\bars", 1);
    GetButtonBarFileName(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "D:\\bars\\my.bar");
    GetIconLibraryName(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "kdmicons.dll");

    struct Row { const char* value; const char* name; };
    // An empty setting stays empty, and a bare name goes to the language folder beside the
    // program. Names with a drive or a server are used as they stand.
    const Row menus[] = {{"", ""}, {"menu_deu.mnu", "C:\\prog\\language\\menu_deu.mnu"},
                         {"D:\\menus\\my.mnu", "D:\\menus\\my.mnu"},
                         {"\\\\server\\share\\my.mnu", "\\\\server\\share\\my.mnu"}};
    for (const Row& r : menus) {
        SCOPED_TRACE(r.value);
        WritePrivateProfileString("Configuration", "Mainmenu", r.value, SettingsFilePath);
        GetMenuFileName(buffer, sizeof buffer);
        EXPECT_STREQ(buffer, r.name);
    }
}

TEST(BarCacheName, ExtensionBecomesBr1)
{
    struct Row { const char* bar; const char* cache; };
    // The last row has a dot in the folder name only; cutting at the last dot of the whole path
    // would give C:\my.br1.
    const Row rows[] = {{"C:\\bars\\default.bar", "C:\\bars\\default.br1"},
                        {"C:\\bars\\plain", "C:\\bars\\plain.br1"},
                        {"C:\\my.bars\\plain", "C:\\my.bars\\plain.br1"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.bar);
        char buffer[260];
        GetBarCacheName(r.bar, buffer);
        EXPECT_STREQ(buffer, r.cache);
    }
}

}  // namespace
