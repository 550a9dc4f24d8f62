// What the units below the main form reach through it, as a user meets it in the started program:
// the folder history keys, the sort and the command line history the settings name, and the
// command line history kept when the program closes.
#include <gtest/gtest.h>

#include <string>

#include "foundation/filelistbox.h"
#include "foundation/generalmisc.h"
#include "foundation/startup.h"
#include "platform/win16/profile.h"
#include "platform/win16/user.h"
#include "realform.h"

namespace {

class StartedForm : public RealFormTest {
protected:
    static void Put(const char* section, const char* key, const char* value)
    {
        WritePrivateProfileString(section, key, value, SettingsFilePath);
    }
    static std::string Section()
    {
        char s[64];
        GetScreenSizeSection(s);
        return s;
    }
    static std::string Key(const char* section, const char* key)
    {
        char value[260];
        GetPrivateProfileString(section, key, "<absent>", value, sizeof value, SettingsFilePath);
        return value;
    }
};

TEST_F(StartedForm, AltLeftAndAltRightWalkTheFolderHistory)
{
    Write("left/sub/inner.txt");
    Start();
    ASSERT_EQ(ActiveSide(), LeftPanel);
    CursorTo("sub");
    Press(Qt::Key_Return);
    ASSERT_EQ(PanelPath(LeftPanel), "c:\\left\\sub");
    Press(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(PanelPath(LeftPanel), "c:\\left") << "back to the place before";
    EXPECT_NE(RowOf(LeftPanel, "sub"), -1);
    Press(Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(PanelPath(LeftPanel), "c:\\left\\sub") << "forward again";
    EXPECT_NE(RowOf(LeftPanel, "inner.txt"), -1);
}

TEST_F(StartedForm, TheColumnHeadersShowTheSortTheSettingsName)
{
    Put("left", "sortorder", "2");
    Put("left", "negative Sortorder", "1");
    Put("right", "sortorder", "1");
    TKORVANE& f = Start();
    EXPECT_EQ(f.HeaderOf(LeftPanel)->SelectedHeader(), 2);
    EXPECT_EQ(f.HeaderOf(LeftPanel)->Arrow(), -1) << "descending";
    EXPECT_EQ(f.HeaderOf(RightPanel)->SelectedHeader(), 1);
    EXPECT_EQ(f.HeaderOf(RightPanel)->Arrow(), 1);
}

TEST_F(StartedForm, TheCommandLineHistoryComesFromTheSettingsAndIsKeptAtClose)
{
    Put("Command line history", "0", "first");
    Put("Command line history", "1", "second");
    TKORVANE& f = Start();
    ASSERT_GE(f.CmdLine->ItemCount(), 2);
    EXPECT_EQ(f.CmdLine->Item(0), "first");
    EXPECT_EQ(f.CmdLine->Item(1), "second");
    Write("left/sub/inner.txt");
    Type("cd sub");
    Press(Qt::Key_Return);
    ASSERT_EQ(PanelPath(LeftPanel), "c:\\left\\sub");
    QTest::mouseClick(f.idbExit->Widget(), Qt::LeftButton);
    Settle();
    ASSERT_EQ(ClosingStarted, 1);
    ClosingStarted = 0;
    EXPECT_EQ(Key("Command line history", "0"), "cd sub") << "the command typed";
    EXPECT_EQ(Key("Command line history", "1"), "first");
    EXPECT_EQ(Key("Command line history", "2"), "second");
}

// The window maximised with the frame's button and its position saved comes back maximised at the
// next start, and a normal one comes back normal.
TEST_F(StartedForm, AMaximisedWindowComesBackMaximised)
{
    kvwin::SetScreenSizeForTests(1366, 768);
    Start();
    for (const bool maximised : {true, false}) {
        SCOPED_TRACE(maximised ? "saved maximised" : "saved normal");
        Korvane->SetWindowState(maximised ? TWindowState::wsMaximized : TWindowState::wsNormal);
        Settle();
        ChooseMenuItem('O', "Save Position");
        ASSERT_EQ(Key(Section().c_str(), "maximized"), maximised ? "1" : "0");
        Restart();
        EXPECT_EQ(IsZoomed(Korvane->Handle()) != 0, maximised);
        EXPECT_EQ(Korvane->WindowState() == TWindowState::wsMaximized, maximised);
    }
}

}  // namespace
