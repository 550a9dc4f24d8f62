// The user's keys ([Shortcuts]) and Start menu ([user]).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "foundation/cmdlist.h"
#include "foundation/fsworld.h"
#include "foundation/layoutcfg.h"
#include "foundation/startup.h"
#include "foundation/userkeys.h"
#include "platform/vcl/menus.h"
#include "platform/win16/profile.h"

namespace {

// Follows keys from text to command number. [Shortcuts] entries go through the key parser into
// UserKeyTable, and the keyN entries of [user] go into StartMenuKeyTable while BuildStartMenu
// makes the items. FindShortcut asks the menu's keys first, then the user's, and returns 0 when
// neither has the key. Both tables and the settings path are globals, so the tests clear or reset
// them around their work.
TEST(ShortcutKey, TextTable)
{
    // Keys are Windows virtual key codes. Function keys count up from F1 = 0x70, so F19 is 0x70 +
    // 18 = 0x82. In "C++" the first plus ends the modifiers and the second is the key, 0x6B, the
    // plus of the number pad; "C+" has no key left and is refused.
    struct Row { const char* text; bool ok; WORD key; WORD modifiers; };
    const Row rows[] = {
        {"C+F5", true, 0x74, kKeyCtrl},           {"CS+F10", true, 0x79, kKeyCtrl | kKeyShift},
        {"A+UP", true, 0x26, kKeyAlt},            {"C++", true, 0x6B, kKeyCtrl},
        {"F12", true, 0x7B, 0},                   {"c+f5", true, 0x74, kKeyCtrl},
        {"sa+x", true, 'X', kKeyAlt | kKeyShift}, {"7", true, '7', 0},
        {"+", true, 0x6B, 0},                     {"A+PGDN", true, 0x22, kKeyAlt},
        {"C+ENTER", true, 0x0D, kKeyCtrl},        {"F1", true, 0x70, 0},
        {"F19", true, 0x82, 0},                   {"Q+F5", false, 0, 0},
        {"C+", false, 0, 0},                      {"", false, 0, 0},
        {"C+NOSUCHKEY", false, 0, 0},             {"F0", false, 0, 0},
        {"C+F5F5F5F5F5F5F5F5", false, 0, 0},
    };
    for (const Row& r : rows) {
        WORD key = 0, modifiers = 0;
        EXPECT_EQ(ParseShortcutKey(r.text, key, modifiers), r.ok) << r.text;
        // Key and modifiers are compared only for accepted text; what they hold after a refusal is
        // left open.
        if (r.ok) {
            EXPECT_EQ(key, r.key) << r.text;
            EXPECT_EQ(modifiers, r.modifiers) << r.text;
        }
    }
}

TEST(ShortcutKey, TheFirstBindingOfAKeyWins)
{
    ClearShortcuts();
    AddShortcut("C+F5", 540);
    AddShortcut("c+f5", 905);
    AddShortcut("junk", 1);
    // Three calls leave two entries, and the lookup must give 540, the command added first, rather
    // than 905.
    EXPECT_EQ(UserKeyTable.size(), 2u);
    EXPECT_EQ(FindShortcut(0x74, kKeyCtrl), 540);
    // Modifiers must match exactly; an extra Shift makes it another key.
    EXPECT_EQ(FindShortcut(0x74, kKeyCtrl | kKeyShift), 0);
    ClearShortcuts();
    EXPECT_EQ(FindShortcut(0x74, kKeyCtrl), 0);
}

class UserKeysWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        world.Build(fstest::kLong);
        std::strcpy(SettingsFilePath, "C:\\korvane.ini");
        // Command names are looked up in this file, which lies beside the program name set on the
        // next line. Without it cm_RereadSource would have no number.
        world.Write("prog/korvane.inc", "cm_SelectAll=523\r\ncm_RereadSource=540\r\n");
        kvfoundation::OverrideProgramFileName("C:\\prog\\korvane");
        ClearShortcuts();
        RestrictInterface = 0;
    }
    void TearDown() override
    {
        kvfoundation::OverrideProgramFileName(std::nullopt);
        ClearShortcuts();
        // Some tests end with the restriction switched on, which would hide the next test's Start
        // menu.
        RestrictInterface = 0;
        std::strcpy(SettingsFilePath, "KALDRITH.INI");
    }
    void Put(const char* section, const char* key, const char* value)
    {
        // This changes only the settings file; the key tables and the menu follow when
        // LoadShortcuts or BuildStartMenu reads it.
        WritePrivateProfileString(section, key, value, SettingsFilePath);
    }
    fstest::World world;
};

TEST_F(UserKeysWorld, ShortcutsComeFromTheSettingsByNameOrNumber)
{
    Put("Shortcuts", "C+R", "cm_RereadSource");
    // A leading semicolon disables the entry, so Alt+R stays unbound although 540 is a valid
    // command.
    Put("Shortcuts", ";A+R", "540");
    Put("Shortcuts", "A+M", "cm_NotInTheFile");
    Put("Shortcuts", "F5", "905");
    Put("Shortcuts", "S+F5", "");
    LoadShortcuts(nullptr);
    EXPECT_EQ(FindShortcut('R', kKeyCtrl), 540);
    EXPECT_EQ(FindShortcut('R', kKeyAlt), 0);
    EXPECT_EQ(FindShortcut('M', kKeyAlt), 0);
    EXPECT_EQ(FindShortcut(0x74, 0), 905);
    // Only C+R and F5 count: the disabled entry, the unknown command name and the empty value add
    // nothing.
    EXPECT_EQ(UserKeyTable.size(), 2u);
}

TEST_F(UserKeysWorld, StartMenuNestsAndEndsWithItsChangeItems)
{
    // A leading "-" with a name opens a submenu, and "--" closes it again, so menu2 lands inside
    // Tools and menu4 beside it.
    Put("user", "menu1", "-Tools");
    Put("user", "cmd1", "");
    Put("user", "menu2", "Reread");
    Put("user", "cmd2", "cm_RereadSource");
    // Keys 1 to 12 are Ctrl+Alt+F1 to F12 and 13 to 24 the same with Shift, so 13 is
    // Ctrl+Alt+Shift+F1.
    Put("user", "key2", "13");
    Put("user", "menu3", "--");
    Put("user", "menu4", "Editor");
    Put("user", "cmd4", "notepad.exe");
    TMenuItem start(nullptr);
    int menuClicks = 0, startClicks = 0;
    TStartMenuHandlers h;
    h.menuClick = [&](TObject*) { ++menuClicks; };
    h.startClick = [&](TObject*) { ++startClicks; };
    BuildStartMenu(&start, h);
    // Tools (with Reread inside), Editor, a line, the two Change items.
    ASSERT_EQ(start.Count(), 5);
    EXPECT_EQ(start.Items(0)->Caption, "Tools");
    ASSERT_EQ(start.Items(0)->Count(), 1);
    EXPECT_EQ(start.Items(0)->Items(0)->Tag, 540);
    EXPECT_EQ(start.Items(0)->Items(0)->Caption, "Reread\tCtrl+Alt+Shift+F1");
    EXPECT_EQ(start.Items(1)->Caption, "Editor");
    // An entry that runs a program gets 700 plus its number as Tag, here 700 + 4. One naming a cm_
    // command carries that command's number instead, like the 540 above.
    EXPECT_EQ(start.Items(1)->Tag, 704);
    // This line is added by BuildStartMenu ahead of the Change items; the "--" of menu3 only
    // closed the submenu.
    EXPECT_TRUE(start.Items(2)->IsLine());
    EXPECT_EQ(start.Items(3)->Tag, 700);
    EXPECT_EQ(start.Items(4)->Tag, 900);
    start.Items(1)->Click();
    start.Items(0)->Items(0)->Click();
    // The handler depends on the kind of entry: the program in menu4 calls startClick, the cm_
    // command in menu2 calls menuClick.
    EXPECT_EQ(startClicks, 1);
    EXPECT_EQ(menuClicks, 1);
}

// key%i binds Ctrl+Alt(+Shift)+F1..F12 to the item's Tag, before the user's own keys; a line and a
// submenu take no key; a restricted menu binds nothing.
TEST_F(UserKeysWorld, StartMenuKeysAreBoundToTheirItems)
{
    struct Entry { const char* menu; const char* cmd; const char* key; };
    const Entry entries[] = {
        {"Reread", "cm_RereadSource", "1"}, {"Editor", "notepad.exe", "14"}, {"-", "", "2"},
        {"-Sub", "", "3"},                  {"Plain", "notepad.exe", "25"},   {"--", "", ""},
    };
    for (int i = 0; i < 6; ++i) {
        const std::string n = std::to_string(i + 1);
        Put("user", ("menu" + n).c_str(), entries[i].menu);
        Put("user", ("cmd" + n).c_str(), entries[i].cmd);
        Put("user", ("key" + n).c_str(), entries[i].key);
    }
    // Both are written before the menu is built, because the F4 row expects 906 without any call
    // to LoadShortcuts. CA+F1 competes with the Reread item on purpose.
    Put("Shortcuts", "CA+F1", "905");
    Put("Shortcuts", "CA+F4", "906");
    TMenuItem start(nullptr);
    BuildStartMenu(&start, {});
    struct Row { WORD key; WORD modifiers; WORD command; };
    const Row rows[] = {
        {0x70, kKeyCtrl | kKeyAlt, 540},               // the menu item beats [Shortcuts]
        {0x71, kKeyCtrl | kKeyAlt | kKeyShift, 702},   // 14: Shift+F2; a user entry's Tag
        {0x71, kKeyCtrl | kKeyAlt, 0},                 // the line
        {0x72, kKeyCtrl | kKeyAlt, 0},                 // the submenu
        {0x73, kKeyCtrl | kKeyAlt, 906},               // no item: the user's key
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.command);
        EXPECT_EQ(FindShortcut(r.key, r.modifiers), r.command);
    }
    EXPECT_EQ(StartMenuKeyTable.size(), 2u) << "key 25 is no key";
    EXPECT_EQ(start.Items(1)->Caption, "Editor\tCtrl+Alt+Shift+F2");
    LoadShortcuts(nullptr);
    EXPECT_EQ(FindShortcut(0x70, kKeyCtrl | kKeyAlt), 540) << "reading [Shortcuts] again keeps the items' keys";
    RestrictInterface = 1;
    BuildStartMenu(&start, {});
    // The restricted rebuild drops the items' keys, so the user's own CA+F1, hidden until now by
    // the menu item, is found.
    EXPECT_EQ(FindShortcut(0x70, kKeyCtrl | kKeyAlt), 905);
    ClearShortcuts();
    EXPECT_EQ(FindShortcut(0x71, kKeyCtrl | kKeyAlt | kKeyShift), 0);
}

TEST_F(UserKeysWorld, AnEmptyStartMenuHasOnlyItsChangeItemsAndARestrictedOneHides)
{
    TMenuItem start(nullptr);
    BuildStartMenu(&start, {});
    // With no entries above them, the Change items get no separating line.
    ASSERT_EQ(start.Count(), 2);
    EXPECT_EQ(start.Items(0)->Tag, 700);
    RestrictInterface = 1;
    BuildStartMenu(&start, {});
    EXPECT_FALSE(start.Visible);
}

}  // namespace
