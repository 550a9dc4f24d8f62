// The file operations run from the main window: F5 copies the selection into the other panel's
// folder, F6 renames, F7 makes a directory, F8 deletes; the panels show the result afterwards.
#include <gtest/gtest.h>

#include <QWidget>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/dialog_driver.h"
#include "foundation/langunit.h"
#include "mainform_world.h"
#include "platform/win16/dropfiles.h"
#include "panels/dropactions.h"
#include "panels/inpcombo.h"
#include "panels/panelread.h"

namespace {

namespace fs = std::filesystem;

// Runs file commands against a real directory tree: a path such as c:\src in a panel is src under
// world.home on disk, so a test acts through the window and checks the result with
// std::filesystem. Dialogs and message boxes are answered by hooks, which have to be in place
// before the command runs, because the command raises its questions while ExecuteCommand is still
// working.
class FileOpsWindow : public MainFormWorld {
protected:
    void SetUp() override
    {
        MainFormWorld::SetUp();
        // The hook reads answer at the moment a box appears, so a test can change the reply
        // between two commands.
        kvwin::SetMessageBoxHook([this](HWND, const std::string& text, const std::string&, UINT) {
            boxes.push_back(text);
            return answer;
        });
    }
    void TearDown() override
    {
        // Handlers set by the tests capture their locals by reference, so they have to be gone
        // before anything in the base teardown could show a dialog.
        SetModalShowHook(nullptr);
        inputdlg::SetInputLineHook(nullptr);
        MainFormWorld::TearDown();
    }
    void Write(const std::string& rel)
    {
        // An output stream does not create missing folders; without this the file would silently
        // not be written.
        fs::create_directories(fs::path(world.home + "/" + rel).parent_path());
        std::ofstream(world.home + "/" + rel) << "data of " << rel;
    }
    // Both panels on their folders, the left one active.
    TKORVANE& Open(const char* left, const char* right)
    {
        TKORVANE& f = Make();
        // Messages queued while the form was made are handled here, before the reads below, so
        // they cannot run afterwards and disturb the listings.
        kvwin::ProcessMessages();
        EXPECT_TRUE(ReadPanelDir(right, "*.*", RightPanel, false, true, false));
        EXPECT_TRUE(ReadPanelDir(left, "*.*", LeftPanel, false, true, false));
        ActivePanel = LeftPanel;
        return f;
    }
    // Finds an entry by exact, case-sensitive name. A missing list gives -1 just like an unknown
    // name, so callers compare with 0 before using the index.
    static int IndexOf(PanelSide side, const std::string& name)
    {
        const tfilecollection* list = PanelFileList(side);
        for (int i = 0; list != nullptr && i < list->Count(); ++i)
            if (list->At(i)->Name == name)
                return i;
        return -1;
    }
    std::vector<std::string> boxes;
    int answer = IDOK;
};

TEST_F(FileOpsWindow, F5CopiesTheSelectionIntoTheOtherPanelsFolderAndTheOtherPanelShowsIt)
{
    Write("src/a.txt");
    Write("src/b.txt");
    Write("src/c.txt");
    fs::create_directories(world.home + "/dst");
    TKORVANE& f = Open("c:\\src", "c:\\dst");
    // Two of the three files are selected; b.txt stays out to prove that the copy follows the
    // selection and not the whole folder.
    PanelListSelect(LeftPanel, true, IndexOf(LeftPanel, "a.txt"));
    PanelListSelect(LeftPanel, true, IndexOf(LeftPanel, "c.txt"));
    std::string proposed;
    dialogtest::WhenShown<TInpComboDlg>([&](TInpComboDlg& d) {
        proposed = d.InputLine->Text();
        d.OK->Click();
    });
    f.ExecuteCommand(905, 0);
    // Several sources give a mask as the target, while a single file gets its own name, as in
    // c:\dst\a.txt in the tree test below.
    EXPECT_EQ(proposed, "c:\\dst\\*.*");
    EXPECT_TRUE(fs::exists(world.home + "/dst/a.txt"));
    EXPECT_TRUE(fs::exists(world.home + "/dst/c.txt"));
    EXPECT_FALSE(fs::exists(world.home + "/dst/b.txt"));
    // The files are checked before this and the panel after it: the reread listing is expected
    // once the queued messages have run.
    kvwin::ProcessMessages();
    EXPECT_GE(IndexOf(RightPanel, "a.txt"), 0) << "the other panel is read again";
    EXPECT_TRUE(f.Enabled()) << "the main window is enabled again";
    EXPECT_TRUE(boxes.empty());
}

// F5 and F6 into a panel that shows the drive's tree go to the folder under the tree's cursor,
// not to the drive's root.
TEST_F(FileOpsWindow, F5AndF6IntoATreeViewGoToTheTreesCursorFolder)
{
    Write("src/a.txt");
    Write("src/b.txt");
    fs::create_directories(world.home + "/dst/deep");
    TKORVANE& f = Open("c:\\src", "c:\\dst");
    f.ExecuteCommand(203, 0);   // the right panel shows the tree of drive C:
    kvwin::ProcessMessages();
    ASSERT_EQ(PanelState[RightPanel].ViewMode, vmTree);
    // Makes the file panel the source again, whatever the view command did to the active side.
    ActivePanel = LeftPanel;
    const int dst = IndexOf(RightPanel, "dst");
    ASSERT_GE(dst, 0);
    // With the cursor on dst the proposal has to be c:\dst\a.txt; taking the drive's root instead
    // would give c:\a.txt.
    PanelListSetCaret(RightPanel, dst);
    struct Row { WORD command; const char* name; const char* proposed; };
    // Each command gets its own file, so the copy and the move cannot affect each other's result.
    const Row rows[] = {{905, "a.txt", "c:\\dst\\a.txt"}, {906, "b.txt", "c:\\dst\\b.txt"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.command);
        // Nothing is selected here, so the command works on the entry under the cursor. The index
        // is looked up in each round because the listing may have been reread.
        PanelListSetCaret(LeftPanel, IndexOf(LeftPanel, r.name));
        std::string proposed;
        dialogtest::WhenShown<TInpComboDlg>([&](TInpComboDlg& d) {
            proposed = d.InputLine->Text();
            d.OK->Click();
        });
        f.ExecuteCommand(r.command, 0);
        kvwin::ProcessMessages();
        EXPECT_EQ(proposed, r.proposed);
        EXPECT_TRUE(fs::exists(world.home + "/dst/" + r.name)) << "into the tree's cursor folder";
        EXPECT_FALSE(fs::exists(world.home + "/" + r.name)) << "not into the drive's root";
    }
    EXPECT_FALSE(fs::exists(world.home + "/src/b.txt")) << "F6 moved";
}

TEST_F(FileOpsWindow, F6RenamesTheCursorEntryAndF8DeletesIt)
{
    Write("src/old.txt");
    TKORVANE& f = Open("c:\\src", "c:\\src");
    PanelListSetCaret(LeftPanel, IndexOf(LeftPanel, "old.txt"));
    dialogtest::WhenShown<TInpComboDlg>([&](TInpComboDlg& d) {
        // A bare name without a folder keeps the file where it is, which makes the move command a
        // rename.
        d.InputLine->SetText("new.txt");
        d.OK->Click();
    });
    f.ExecuteCommand(906, 0);
    EXPECT_FALSE(fs::exists(world.home + "/src/old.txt"));
    EXPECT_TRUE(fs::exists(world.home + "/src/new.txt"));
    kvwin::ProcessMessages();
    const int renamed = IndexOf(LeftPanel, "new.txt");
    ASSERT_GE(renamed, 0);
    EXPECT_EQ(PanelListCaretIndex(LeftPanel), renamed) << "the cursor follows the new name";

    // Drops the rename handler so that it cannot answer anything the delete command shows.
    SetModalShowHook(nullptr);
    answer = IDYES;
    UseTrash = false;
    f.ExecuteCommand(908, 0);
    // The list was not cleared after the rename, so a count of one also proves that renaming
    // raised no box. It is an ASSERT because the next line reads boxes[0].
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("new.txt"), std::string::npos) << boxes[0];
    EXPECT_FALSE(fs::exists(world.home + "/src/new.txt"));
}

TEST_F(FileOpsWindow, F7MakesEachNameTyped)
{
    fs::create_directories(world.home + "/w");
    TKORVANE& f = Open("c:\\w", "c:\\w");
    inputdlg::SetInputLineHook([](const std::string&, const std::string& prompt, std::string& text, int) -> WORD {
        EXPECT_EQ(prompt, LangStr(2));
        // The bar separates names and the backslash nests folders: this makes one, and two with
        // three inside it.
        text = "one|two\\three";
        return 1;
    });
    f.ExecuteCommand(907, 0);
    EXPECT_TRUE(fs::is_directory(world.home + "/w/one"));
    EXPECT_TRUE(fs::is_directory(world.home + "/w/two/three"));
    kvwin::ProcessMessages();
    EXPECT_GE(IndexOf(RightPanel, "one"), 0) << "the other panel on the same folder shows it too";
}

TEST_F(FileOpsWindow, FilesDroppedFromAnotherProgramAreCopiedIntoTheActivePanelAndShown)
{
    // The three sources cover a name with a space, a name with non-ASCII letters and a folder that
    // has to be copied with its contents.
    Write("out/a b.txt");
    Write("out/Grüße.txt");
    Write("out/sub/inner.txt");
    fs::create_directories(world.home + "/dst");
    TKORVANE& f = Open("c:\\dst", "c:\\dst");
    // Dropped beside the panels: the active panel's folder takes them.
    const HDROP drop = kvwin::MakeDrop({"c:\\out\\a b.txt", "c:\\out\\Grüße.txt", "c:\\out\\sub"}, POINT{-50, -50},
                                       false, false);
    DropFilesFromOtherProgram(f.Handle(), drop);
    EXPECT_TRUE(fs::exists(world.home + "/dst/a b.txt"));
    EXPECT_TRUE(fs::exists(world.home + "/dst/Grüße.txt"));
    EXPECT_TRUE(fs::exists(world.home + "/dst/sub/inner.txt"));
    EXPECT_TRUE(fs::exists(world.home + "/out/a b.txt")) << "a copy keeps its sources";
    kvwin::ProcessMessages();
    EXPECT_GE(IndexOf(LeftPanel, "a b.txt"), 0) << "the panel is read again";
    // Both panels show c:\dst, so the inactive one has to be reread as well.
    EXPECT_GE(IndexOf(RightPanel, "Grüße.txt"), 0);
    EXPECT_TRUE(f.Enabled());
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
