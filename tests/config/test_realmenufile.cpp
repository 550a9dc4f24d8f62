// A menu file in the real main form: it replaces the built-in menu, its items run by their keys,
// and a file that spells out the built-in menu gives the same captions and commands.
#include <gtest/gtest.h>

#include <QAction>

#include <filesystem>
#include <fstream>

#include "foundation/cmdlist.h"
#include "foundation/settings.h"
#include "mainwin/realform.h"
#include "platform/vcl/menus.h"
#include "platform/win16/profile.h"

namespace fs = std::filesystem;

namespace {

// Works on menu files placed in the program's language folder. Draw turns a menu into a string
// that two menus can be compared by, and Spell writes a menu out in the format the loader reads,
// so a menu can be sent through a file and compared with itself.
class RealMenuFile : public RealFormTest {
protected:
    void SetUp() override
    {
        RealFormTest::SetUp();
        // Creates prog on the way to prog/language, so the copy on the next line has a folder to
        // land in.
        fs::create_directories(world.home + "/prog/language");
        fs::copy_file(std::string(KV_PROGRAM_DIR) + "/korvane.inc", world.home + "/prog/korvane.inc");
        kvfoundation::OverrideProgramFileName("C:\\prog\\korvane");
    }
    void TearDown() override
    {
        RealFormTest::TearDown();
        // Reset after the base has torn down, so what closes there still sees the same program
        // name; left set, it would reach the next test.
        kvfoundation::OverrideProgramFileName(std::nullopt);
    }
    // Every item as "caption=tag", submenus in braces.
    static std::string Draw(TMenuItem* item)
    {
        // Recursion puts a submenu's items between its braces: a popup holding one item gives
        // "&Mine=0{Select &all=523;};", and an empty menu gives "".
        std::string out;
        for (int i = 0; i < item->Count(); ++i) {
            TMenuItem* c = item->Items(i);
            out += c->Caption + "=" + std::to_string(c->Tag);
            if (c->Count() > 0)
                out += "{" + Draw(c) + "}";
            out += ";";
        }
        return out;
    }
    // The .mnu text of a menu.
    static std::string Spell(TMenuItem* item, bool top = true)
    {
        std::string out;
        for (int i = 0; i < item->Count(); ++i) {
            TMenuItem* c = item->Items(i);
            // Lines are picked out before the tag is looked at, because tag 0 is taken below as
            // the sign of a submenu.
            if (c->IsLine())
                out += "MENUITEM SEPARATOR\r\n";
            else if (c->Caption == "&Start" && top)
                out += "STARTMENU\r\n";
            else if (c->Tag == 0)
                out += "POPUP \"" + c->Caption + "\"\r\n" + Spell(c, false) + "END_POPUP\r\n";
            else
                out += "MENUITEM \"" + c->Caption + "\", " + std::to_string(c->Tag) + "\r\n";
        }
        return out;
    }
};

TEST_F(RealMenuFile, AMenuFileReplacesTheMenuAndItsItemsRun)
{
    // One item names its command and the other gives a number, and both must arrive as numbers.
    // The temporary stream closes at the end of the statement, so the file is complete before
    // Start.
    std::ofstream(world.home + "/prog/language/mine.mnu", std::ios::binary)
        << "POPUP \"&Mine\"\r\n  MENUITEM \"Select &all\", cm_SelectAll\r\n  MENUITEM \"&Unselect\", 524\r\nEND_POPUP\r\n";
    WritePrivateProfileString("Configuration", "Mainmenu", "mine.mnu", SettingsFilePath);
    Write("left/a.txt");
    Start();
    ASSERT_NE(Korvane->ActiveMenu(), Korvane->MainMenu);
    // rfind with position 0 asks whether the text starts this way. The file has no STARTMENU line,
    // yet the Start menu follows its popup.
    EXPECT_EQ(Draw(Korvane->ActiveMenu()->Items()).rfind("&Mine=0{Select &all=523;&Unselect=524;};&Start=0{", 0), 0u);
    EXPECT_EQ(Korvane->StartItem()->Caption, "&Start");
    Press(Qt::Key_M, Qt::AltModifier);
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr) << "Alt+M opens the menu file's menu";
    PressInFocusWindow(Qt::Key_Return);
    EXPECT_EQ(SelectedNames(LeftPanel), (std::vector<std::string>{"a.txt"}));
}

// A menu file written for the program under its former name shows the current name, and the
// accelerator letter of the caption still opens it.
TEST_F(RealMenuFile, AnOldMenuFileShowsTheCurrentName)
{
    std::ofstream(world.home + "/prog/language/old.mnu", std::ios::binary)
        << "POPUP \"&Kaldrith\"\r\n  MENUITEM \"Select all of Kal-drith\", cm_SelectAll\r\nEND_POPUP\r\n";
    WritePrivateProfileString("Configuration", "Mainmenu", "old.mnu", SettingsFilePath);
    Write("left/a.txt");
    Start();
    Press(Qt::Key_K, Qt::AltModifier);
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr) << "Alt+K opens the menu once called Kaldrith";
    ASSERT_FALSE(popup->actions().isEmpty());
    EXPECT_EQ(popup->actions().first()->text().toStdString(), "Select all of Korvane\tCtrl+A")
        << "the caption, and the key of its command shown after it";
    EXPECT_EQ(popup->menuAction()->text().toStdString(), "&Korvane");
    PressInFocusWindow(Qt::Key_Return);
    EXPECT_EQ(SelectedNames(LeftPanel), (std::vector<std::string>{"a.txt"}));
}

TEST_F(RealMenuFile, AFileSpellingOutTheBuiltInMenuGivesItsCaptionsAndCommands)
{
    Start();
    const std::string builtIn = Draw(Korvane->MainMenu->Items());
    std::ofstream(world.home + "/prog/language/same.mnu", std::ios::binary) << Spell(Korvane->MainMenu->Items());
    WritePrivateProfileString("Configuration", "Mainmenu", "same.mnu", SettingsFilePath);
    Korvane->LoadMenuFromFile();
    Korvane->RebuildStartMenu();
    // Without this check the comparison below could hold the built-in menu against itself and
    // pass.
    ASSERT_NE(Korvane->ActiveMenu(), Korvane->MainMenu);
    EXPECT_EQ(Draw(Korvane->ActiveMenu()->Items()), builtIn);
    // Without the setting the built-in menu comes back.
    WritePrivateProfileString("Configuration", "Mainmenu", nullptr, SettingsFilePath);
    Korvane->LoadMenuFromFile();
    EXPECT_EQ(Korvane->ActiveMenu(), Korvane->MainMenu);
}

}  // namespace
