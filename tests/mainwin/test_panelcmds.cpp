// Panel commands on the main form with real folders and ZIP archives: the panels exchanged (an
// archive folder with a local one, refused with the tree), the other side showing the same
// archive folder, the filters with the user filter asked for, an entry opened in the other panel
// (folder, "..", archive, file, a search result's file), the branch view there and back, the
// sizes of all folders and the cursor on the first file.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <QWidget>

#include "archive/arclist_fixture.h"
#include "foundation/dialog_driver.h"
#include "mainform_world.h"
#include "mainwin/panelcmds.h"
#include "mainwin/volumedlg.h"
#include "panels/panelread.h"
#include "panels/treedlg.h"

namespace {

// Runs the main form's numbered panel commands on folders and ZIP files made for each test, and
// reads the outcome from the panels' shared state. A test writes its files, packs them with Zip
// where it needs an archive, places both sides through MakeWith, and then calls ExecuteCommand.
// Place, Names and CursorName turn the resulting state into values to compare. The files must
// exist before MakeWith, because placing a panel reads its folder at once. Left is made active
// there, and the tests rely on that side as the source.
class PanelCmds : public MainFormWorld {
protected:
    // The last test's hook captures a local vector by reference, and that vector is gone once the
    // test body ends. The hook is therefore removed before the base class tears down the form.
    void TearDown() override
    {
        SetModalShowHook(nullptr);
        MainFormWorld::TearDown();
    }
    // Messages queued while the form was built are handled first, so they cannot act on the
    // folders set here.
    TKORVANE& MakeWith(const char* left, const char* right)
    {
        TKORVANE& f = Make();
        kvwin::ProcessMessages();
        Show(LeftPanel, left);
        Show(RightPanel, right);
        f.ActivatePanel(LeftPanel);
        return f;
    }
    // A path with the archive file's name length given after a "|": "c:\a.zip|inner".
    static void Show(PanelSide side, const std::string& place)
    {
        // The position of the bar is also the length of the archive's path: in "c:\arc.zip|inner"
        // it is 10. Swapping the bar for a backslash keeps that length, so the same number marks
        // where the archive ends.
        PanelState[side].ListingCheckValue = -1;
        const size_t bar = place.find('|');
        if (bar == std::string::npos) {
            ASSERT_TRUE(ReadPanelDir(place.c_str(), "*.*", side, false, true, false));
            return;
        }
        ShowPathInPanel(side, (place.substr(0, bar) + "\\" + place.substr(bar + 1)).c_str(), 0,
                        static_cast<int>(bar), false);
        ASSERT_EQ(PanelFileList(side)->ArchivePathLen, bar) << place;
    }
    // The tool runs inside the given folder, so the archive name is relative to it: from "src",
    // "../arc.zip" lands in the world's home and the panel finds it as c:\arc.zip. Stored names
    // start at the member, here "inner/".
    void Zip(const std::string& folder, const std::string& archive, const std::string& member)
    {
        ASSERT_EQ(arctest::RunTool({"zip", "-q", "-r", archive, member}, world.home + "/" + folder), 0);
    }
    // A set makes the comparison independent of the panel's sort order. The ".." entry counts as a
    // name, and a panel without a list gives an empty set.
    static std::set<std::string> Names(PanelSide side)
    {
        std::set<std::string> out;
        const tfilecollection* list = PanelFileList(side);
        for (int i = 0; list != nullptr && i < list->Count(); ++i)
            out.insert(list->At(i)->Name);
        return out;
    }
    // Asserts that the entry exists, since a negative index from FindName would otherwise be
    // passed on as a caret position.
    static void Point(PanelSide side, const char* name)
    {
        const int index = PanelFileList(side)->FindName(-1, name);
        ASSERT_GE(index, 0) << name;
        PanelListSetCaret(side, index);
    }
    static std::string CursorName(PanelSide side)
    {
        const int index = PanelListCaretIndex(side);
        const tfilecollection* list = PanelFileList(side);
        return index >= 0 && index < list->Count() ? list->At(index)->Name : std::string();
    }
    static std::string Place(PanelSide side) { return PanelState[side].Path; }
};

TEST_F(PanelCmds, SwapExchangesAnArchiveFolderWithALocalOneAndRefusesTheTree)
{
    world.Write("src/inner/a.txt");
    world.Write("loc/b.txt");
    Zip("src", "../arc.zip", "inner");
    TKORVANE& f = MakeWith("c:\\arc.zip|inner", "c:\\loc");
    // Taken before the swap, because afterwards the left list holds c:\loc.
    const std::set<std::string> inside = Names(LeftPanel);
    f.ExecuteCommand(531, 0);
    EXPECT_EQ(Place(RightPanel), "c:\\arc.zip\\inner");
    EXPECT_EQ(PanelFileList(RightPanel)->ArchivePathLen, 10);
    EXPECT_EQ(Names(RightPanel), inside);
    EXPECT_EQ(Place(LeftPanel), "c:\\loc");
    EXPECT_EQ(PanelFileList(LeftPanel)->ArchivePathLen, 0);
    // Setting the view mode is enough to make the swap refuse. Had it gone ahead, the left side
    // would now be in the archive again instead of c:\loc.
    PanelState[RightPanel].ViewMode = vmTree;
    EXPECT_FALSE(SwapPanelsCommand()) << "a panel in tree view";
    EXPECT_EQ(Place(LeftPanel), "c:\\loc");
}

TEST_F(PanelCmds, TargetEqualsSourceShowsTheSameFolderOfTheSameArchive)
{
    world.Write("src/inner/deep/a.txt");
    world.Write("loc/b.txt");
    Zip("src", "../arc.zip", "inner");
    TKORVANE& f = MakeWith("c:\\arc.zip|inner\\deep", "c:\\loc");
    f.ExecuteCommand(532, 0);
    EXPECT_EQ(Place(RightPanel), "c:\\arc.zip\\inner\\deep");
    EXPECT_EQ(PanelFileList(RightPanel)->ArchivePathLen, 10);
    EXPECT_EQ(Names(RightPanel), Names(LeftPanel));
    // The two entries are ".." and a.txt. Without this count, two empty lists would pass as equal.
    EXPECT_EQ(Names(RightPanel).size(), 2u);
}

TEST_F(PanelCmds, FiltersShowProgramsAllFilesAndTheUserFilterAgain)
{
    for (const char* n : {"a.exe", "b.BAT", "c.txt", "d.doc"})
        world.Write(std::string("w/") + n);
    TKORVANE& f = MakeWith("c:\\w", "c:\\w");
    f.ExecuteCommand(311, 0);
    // The upper-case extension of b.BAT matches as well, and ".." stays whatever the filter is.
    EXPECT_EQ(Names(LeftPanel), (std::set<std::string>{"..", "a.exe", "b.BAT"}));
    EXPECT_EQ(PanelState[LeftPanel].FilterKind, fkPrograms);
    // The answer has to be arranged before the command runs, because ExecuteCommand returns only
    // after the modal dialog has closed.
    dialogtest::WhenShown<TCOMBOINPUT>([](TCOMBOINPUT& d) {
        d.ComboEdit->SetText("*.txt");
        d.OK->Click();
    });
    f.ExecuteCommand(314, 0);
    EXPECT_EQ(Names(LeftPanel), (std::set<std::string>{"..", "c.txt"}));
    EXPECT_EQ(PanelState[LeftPanel].FilterKind, fkUser);
    EXPECT_EQ(Key("left", "userspec"), "*.txt");
    f.ExecuteCommand(312, 0);
    // Four files and "..".
    EXPECT_EQ(Names(LeftPanel).size(), 5u);
    EXPECT_EQ(PanelState[LeftPanel].FilterKind, fkAllFiles);
    // No dialog answer is arranged here: this command takes the stored "*.txt" without asking.
    f.ExecuteCommand(313, 0);
    EXPECT_EQ(Names(LeftPanel), (std::set<std::string>{"..", "c.txt"})) << "the last user filter again";
    EXPECT_EQ(Names(RightPanel).size(), 5u) << "the other side keeps its filter";
    dialogtest::WhenShown<TCOMBOINPUT>([](TCOMBOINPUT& d) { d.Cancel->Click(); });
    f.ExecuteCommand(214, 0);
    EXPECT_EQ(Key("right", "userspec"), "<absent>") << "cancelled";
}

TEST_F(PanelCmds, AnEntryOpensInTheOtherPanelByItsKind)
{
    world.Write("w/sub/x.txt");
    world.Write("w/t.txt", "some text");
    world.Write("w/src/inner/a.txt");
    world.Write("r/y");
    Zip("w/src", "../a.zip", "inner");
    struct Row {
        const char* cursor;
        const char* shown;
        int archiveLen;
    };
    const Row rows[] = {
        {"sub", "c:\\w\\sub", 0},
        {"..", "c:\\w", 0},
        {"a.zip", "c:\\w\\a.zip", 10},
        {"t.txt", "c:\\w", 0},
    };
    TKORVANE& f = MakeWith("c:\\w", "c:\\r");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.cursor);
        // No row expects c:\r, so starting each one there makes a command that does nothing fail.
        Show(RightPanel, "c:\\r");
        Point(LeftPanel, row.cursor);
        f.ExecuteCommand(2025, 0);
        EXPECT_EQ(Place(RightPanel), row.shown);
        EXPECT_EQ(PanelFileList(RightPanel)->ArchivePathLen, row.archiveLen);
    }
    // The source is not the active side: the other side shows the source's folder.
    Show(RightPanel, "c:\\r");
    Point(RightPanel, "y");
    f.ExecuteCommand(2024, 0);
    EXPECT_EQ(Place(LeftPanel), "c:\\r");
}

TEST_F(PanelCmds, ASearchResultsFileOpensItsFolderWithTheFileSelected)
{
    world.Write("w/deep/one.txt");
    world.Write("w/deep/two.txt");
    world.Write("r/y");
    TKORVANE& f = MakeWith("c:\\w", "c:\\r");
    // A result list is built by hand: its entry carries a full path, while the panel itself is
    // placed at c:\. The folder to open must therefore come from the entry's name.
    auto list = std::make_unique<tfilecollection>(10, 10, 0, false, true, 0, 0);
    list->Duplicates = true;
    (void)list->Insert(new tfileitem("c:\\w\\deep\\two.txt", nullptr, 1, 0, 0, 0, 0x20, 0, 0));
    // The panel state owns the list from here on, and the local pointer is empty.
    PanelState[LeftPanel].FileList = std::move(list);
    ShowPanelList(LeftPanel, 'c', "c:\\", false, false, vmFull, TPanelPosition());
    PanelState[LeftPanel].ResultListMark = 2;
    PanelListSetCaret(LeftPanel, 0);
    f.ExecuteCommand(2025, 0);
    EXPECT_EQ(Place(RightPanel), "c:\\w\\deep");
    const int two = PanelFileList(RightPanel)->FindName(-1, "two.txt");
    ASSERT_GE(two, 0);
    EXPECT_TRUE(PanelListIsSelected(RightPanel, two));
    // one.txt lies in the same folder, so a count of 1 shows that only the file asked for was
    // selected.
    EXPECT_EQ(PanelListSelCount(RightPanel), 1);
}

TEST_F(PanelCmds, BranchViewTwiceComesBackToTheFolderOfTheEntry)
{
    world.Write("b/sub/deep/f.txt");
    world.Write("b/top.txt");
    world.Write("r/y");
    TKORVANE& f = MakeWith("c:\\b", "c:\\r");
    f.ExecuteCommand(2026, 0);
    ASSERT_TRUE(PanelFileList(LeftPanel)->NamesHavePaths);
    // In the branch view a name is the path below the starting folder. The second run joins c:\b
    // with "sub\deep" and puts the cursor on f.txt, rather than going back to c:\b.
    Point(LeftPanel, "sub\\deep\\f.txt");
    f.ExecuteCommand(2026, 0);
    EXPECT_EQ(Place(LeftPanel), "c:\\b\\sub\\deep");
    EXPECT_FALSE(PanelFileList(LeftPanel)->NamesHavePaths);
    EXPECT_EQ(CursorName(LeftPanel), "f.txt");
}

TEST_F(PanelCmds, AllFolderSizesAndTheCursorOnTheFirstFile)
{
    world.Write("s/d1/a", std::string(10, 'a'));
    world.Write("s/d1/in/b", std::string(20, 'b'));
    world.Write("s/d2/c", std::string(5, 'c'));
    world.Write("s/z.txt", "zz");
    world.Write("r/y");
    TKORVANE& f = MakeWith("c:\\s", "c:\\r");
    f.ExecuteCommand(2014, 0);
    const tfilecollection* list = PanelFileList(LeftPanel);
    // 10 bytes in d1 itself and 20 in its subfolder "in" make 30, so the count goes below the
    // first level.
    EXPECT_EQ(list->At(list->FindName(-1, "d1"))->Size(), 30u);
    EXPECT_EQ(list->At(list->FindName(-1, "d2"))->Size(), 5u);
    // Starts from the top, so the command has to pass the folders d1 and d2 to reach z.txt.
    PanelListSetCaret(LeftPanel, 0);
    f.ExecuteCommand(2050, 0);
    EXPECT_EQ(CursorName(LeftPanel), "z.txt");
    world.Write("only/d/x");
    Show(LeftPanel, "c:\\only");
    // Index 1 rather than 0, so that a jump to the top would show as a change.
    PanelListSetCaret(LeftPanel, 1);
    f.ExecuteCommand(2050, 0);
    EXPECT_EQ(PanelListCaretIndex(LeftPanel), 1) << "only folders: the cursor stays";
}

TEST_F(PanelCmds, TheTreeDialogAndTheVolumeLabelAskOnlyForALocalListing)
{
    world.Write("w/sub/x");
    world.Write("r/y");
    TKORVANE& f = MakeWith("c:\\w", "c:\\r");
    std::vector<std::string> asked;
    SetModalShowHook([&asked](tTovinForm& form) {
        if (auto* tree = dynamic_cast<TCHANGETREEDLG*>(&form)) {
            asked.push_back("tree " + tree->Path);
            // The click is deferred until the dialog's own event loop runs, since the hook is
            // called before the dialog can react to it. Other forms just get their result set.
            QTimer::singleShot(0, [tree] { tree->Cancel->Click(); });
        } else {
            asked.push_back(form.WindowClassName());
            form.ModalResult = mrCancel;
        }
    });
    f.ExecuteCommand(500, 0);
    EXPECT_EQ(asked, std::vector<std::string>{"tree c:\\w\\"});
    EXPECT_EQ(Place(LeftPanel), "c:\\w") << "cancelled";
    asked.clear();
    PanelState[LeftPanel].ViewMode = vmTree;
    f.ExecuteCommand(500, 0);
    // Back to the full view, so that the next two commands can be turned down only because of the
    // connection path.
    PanelState[LeftPanel].ViewMode = vmFull;
    SetPanelPath(LeftPanel, "3:\\pub");
    f.ExecuteCommand(500, 0);
    f.ExecuteCommand(505, 0);
    EXPECT_TRUE(asked.empty()) << "tree view, then a connection: no dialog";
}

}  // namespace
