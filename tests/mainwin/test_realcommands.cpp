// Commands a user reaches from the keyboard, each with real keys and its dialogs answered by keys:
// packing into a new and into an existing ZIP (checked with unzip), Enter on an archive and back
// out, Ctrl+R, the quick search, F6 and Space.
#include <gtest/gtest.h>

#include "realform.h"

#include "mainwin/treecmds.h"

namespace {

using realform::Stroke;
using NameList = std::vector<std::string>;

class Commands : public RealFormTest {
protected:
    // The ZIP archives in a folder of the world.
    NameList Zips(const std::string& folder) const
    {
        NameList names;
        for (const auto& e : std::filesystem::directory_iterator(Host(folder)))
            if (e.path().extension() == ".zip")
                names.push_back(e.path().filename().string());
        return names;
    }
    void SelectWithInsert(const NameList& names)
    {
        for (const std::string& name : names) {
            CursorTo(name);
            Press(Qt::Key_Insert);
        }
    }
};

// Alt+F5 with two files selected: the pack dialog proposes a new archive in the other panel's
// folder; Enter packs both into it, the selection is cleared and the other panel shows it.
TEST_F(Commands, AltF5PacksTheSelectionIntoANewZip)
{
    Write("left/a.txt", "alpha");
    Write("left/b.txt", "beta");
    Start();
    SelectWithInsert({"a.txt", "b.txt"});
    ASSERT_EQ(SelectedNames(LeftPanel), (NameList{"a.txt", "b.txt"}));
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    Press(Qt::Key_F5, Qt::AltModifier);
    EXPECT_EQ(UnusedAnswers(), 0u) << "the pack dialog opened";
    ASSERT_EQ(Zips("right").size(), 1u) << "one new archive in the other panel's folder";
    const std::string zip = Zips("right")[0];
    const std::string names = RunToolIn("right", "unzip -Z1 " + zip);
    EXPECT_NE(names.find("a.txt"), std::string::npos) << names;
    EXPECT_NE(names.find("b.txt"), std::string::npos) << names;
    EXPECT_EQ(RunToolIn("right", "unzip -p " + zip + " b.txt"), "beta");
    EXPECT_TRUE(SelectedNames(LeftPanel).empty()) << "what was packed is no longer selected";
    EXPECT_NE(RowOf(RightPanel, zip), -1) << "the other panel shows the archive";
    EXPECT_TRUE(Exists("left/a.txt")) << "packing is no move";
}

// Alt+F5 with the name of an archive that is there (behind the packer's prefix, which the line
// needs: without it the dialog copies): the file is added to it, its members stay.
TEST_F(Commands, AltF5AddsToAnExistingZipTypedInTheDialog)
{
    Write("pack/old.txt", "old");
    RunToolIn("pack", "zip -q ../right/have.zip old.txt");
    Write("left/a.txt", "alpha");
    Start();
    CursorTo("a.txt");
    AnswerNextDialog({Stroke(Qt::Key_A, Qt::ControlModifier), "zip:c:\\right\\have.zip", Stroke(Qt::Key_Return)});
    Press(Qt::Key_F5, Qt::AltModifier);
    EXPECT_EQ(UnusedAnswers(), 0u) << "the pack dialog opened";
    EXPECT_EQ(Zips("right"), NameList{"have.zip"});
    EXPECT_EQ(RunToolIn("right", "unzip -p have.zip a.txt"), "alpha");
    EXPECT_EQ(RunToolIn("right", "unzip -p have.zip old.txt"), "old");
}

// Enter on an archive shows its members with the archive as the panel's path; Enter on ".."
// goes back to the folder that holds it, the cursor on the archive.
TEST_F(Commands, EnterOnAnArchiveShowsItsMembersAndDotDotLeavesIt)
{
    Write("pack/a.txt", "alpha");
    Write("pack/sub/b.txt", "beta");
    RunToolIn("pack", "zip -qr ../left/a.zip a.txt sub");
    Write("left/z.txt");
    Start();
    CursorTo("a.zip");
    Press(Qt::Key_Return);
    EXPECT_EQ(PanelPath(LeftPanel), "c:\\left\\a.zip");
    EXPECT_EQ(Names(LeftPanel), (NameList{"..", "sub", "a.txt"}));
    CursorTo("sub");
    Press(Qt::Key_Return);
    EXPECT_EQ(PanelPath(LeftPanel), "c:\\left\\a.zip\\sub");
    EXPECT_EQ(Names(LeftPanel), (NameList{"..", "sub\\b.txt"}));
    Press(Qt::Key_Home);
    Press(Qt::Key_Return);
    EXPECT_EQ(PanelPath(LeftPanel), "c:\\left\\a.zip");
    Press(Qt::Key_Home);
    Press(Qt::Key_Return);
    EXPECT_EQ(PanelPath(LeftPanel), "c:\\left");
    EXPECT_EQ(GetCursorIndex(LeftPanel), RowOf(LeftPanel, "a.zip"));
}

// Ctrl+R reads the active panel again: a file made meanwhile is shown, a removed one is gone.
TEST_F(Commands, CtrlRReadsTheActivePanelAgain)
{
    Write("left/a.txt");
    Start();
    Write("left/new.txt");
    std::filesystem::remove(Host("left/a.txt"));
    Press(Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(Names(LeftPanel), (NameList{"..", "new.txt"}));
}

// Ctrl+Alt and a letter opens the quick search on the first name with it; the letters typed
// next narrow it; Esc closes it and the cursor stays.
TEST_F(Commands, QuickSearchFindsTheNameAsItIsTyped)
{
    for (const char* n : {"left/alpha.txt", "left/beta.txt", "left/bravo.txt", "left/charlie.txt"})
        Write(n);
    Start();
    CursorTo("alpha.txt");
    Press(Qt::Key_B, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(QuickSearchIsOpen());
    EXPECT_EQ(GetCursorIndex(LeftPanel), RowOf(LeftPanel, "beta.txt"));
    PressInFocusWindow(Qt::Key_R);
    EXPECT_EQ(GetCursorIndex(LeftPanel), RowOf(LeftPanel, "bravo.txt"));
    PressInFocusWindow(Qt::Key_Escape);
    EXPECT_FALSE(QuickSearchIsOpen());
    EXPECT_EQ(GetCursorIndex(LeftPanel), RowOf(LeftPanel, "bravo.txt"));
    EXPECT_EQ(ActiveSide(), LeftPanel);
}

// F6 with its dialog taken by Enter moves the file under the cursor to the other panel's folder;
// both panels show where it went.
TEST_F(Commands, F6MovesTheFileUnderTheCursorToTheOtherPanel)
{
    Write("left/a.txt", "alpha");
    Write("left/b.txt", "beta");
    Start();
    CursorTo("a.txt");
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    Press(Qt::Key_F6);
    EXPECT_EQ(UnusedAnswers(), 0u) << "the move dialog opened";
    EXPECT_EQ(Read("right/a.txt"), "alpha");
    EXPECT_FALSE(Exists("left/a.txt"));
    EXPECT_EQ(Names(LeftPanel), (NameList{"..", "b.txt"}));
    EXPECT_NE(RowOf(RightPanel, "a.txt"), -1);
}

// Space on a folder counts what lies below it, shows that as the folder's size (the panel's
// total takes it too) and selects it.
TEST_F(Commands, SpaceOnAFolderShowsItsSizeAndSelectsIt)
{
    Write("left/sub/a.bin", std::string(1000, 'a'));
    Write("left/sub/deep/b.bin", std::string(234, 'b'));
    Write("left/z.txt", "12345");
    Start();
    CursorTo("sub");
    const std::int64_t before = PanelFileList(LeftPanel)->TotalSize;
    Press(Qt::Key_Space);
    const tfileitem* sub = PanelFileList(LeftPanel)->At(RowOf(LeftPanel, "sub"));
    EXPECT_EQ(sub->Size(), 1234u);
    EXPECT_EQ(PanelFileList(LeftPanel)->TotalSize, before + 1234);
    EXPECT_EQ(SelectedNames(LeftPanel), NameList{"sub"});
}

// Space in the list while the command line holds text types a blank there instead of selecting.
TEST_F(Commands, SpaceWithTextOnTheCommandLineTypesABlankThere)
{
    Write("left/a.txt");
    Start();
    Type("md");
    ClickRow(LeftPanel, RowOf(LeftPanel, "a.txt"));
    ASSERT_TRUE(Korvane->ListOf(LeftPanel)->Focused()) << "the list has the focus";
    Press(Qt::Key_Space);
    Type("x");
    EXPECT_EQ(Korvane->CmdLine->Text(), "md x");
    EXPECT_TRUE(SelectedNames(LeftPanel).empty());
}

}  // namespace
