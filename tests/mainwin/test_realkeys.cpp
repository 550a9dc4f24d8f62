// The first things a user does in the window, with real keys and the mouse: open a folder, make
// one, copy a file, go back up.
#include <gtest/gtest.h>

#include "realform.h"

namespace {

using realform::Stroke;

class FirstMinute : public RealFormTest {};

TEST_F(FirstMinute, EnterOpensTheFolderUnderTheCursorAndBackspaceGoesBack)
{
    Write("left/sub/inner.txt");
    Start();
    ASSERT_EQ(ActiveSide(), LeftPanel);
    CursorTo("sub");
    Press(Qt::Key_Return);
    EXPECT_EQ(PanelPath(LeftPanel), "c:\\left\\sub");
    EXPECT_NE(RowOf(LeftPanel, "inner.txt"), -1);
    Press(Qt::Key_Backspace);
    EXPECT_EQ(PanelPath(LeftPanel), "c:\\left");
    EXPECT_NE(RowOf(LeftPanel, "sub"), -1);
}

TEST_F(FirstMinute, F7MakesTheFolderTypedInItsDialog)
{
    Start();
    AnswerNextDialog({"made", Stroke(Qt::Key_Return)});
    Press(Qt::Key_F7);
    EXPECT_EQ(UnusedAnswers(), 0u) << "the dialog opened";
    EXPECT_TRUE(std::filesystem::is_directory(world.home + "/left/made"));
    EXPECT_NE(RowOf(LeftPanel, "made"), -1) << "the panel shows it";
}

// The other panel shows the new folder too when it lists the same folder; where it lists the
// folder above or another one, the new folder is not among its names.
TEST_F(FirstMinute, F7ShowsTheNewFolderInTheOtherPanelWhereItLies)
{
    struct Row {
        const char* right;
        const char* name;
        bool shownRight;
    };
    const Row rows[] = {
        {"R=c:\\left", "same", true},
        {"R=c:\\", "inleft", false},
        {"R=c:\\right", "elsewhere", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.right);
        Start({"L=c:\\left", row.right});
        AnswerNextDialog({row.name, Stroke(Qt::Key_Return)});
        Press(Qt::Key_F7);
        ASSERT_EQ(UnusedAnswers(), 0u) << "the dialog opened";
        EXPECT_NE(RowOf(LeftPanel, row.name), -1);
        EXPECT_EQ(RowOf(RightPanel, row.name) != -1, row.shownRight);
        TearDown();
        SetUp();
    }
}

TEST_F(FirstMinute, F5CopiesTheFileUnderTheCursorToTheOtherPanel)
{
    Write("left/a.txt", "alpha");
    Start();
    CursorTo("a.txt");
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    Press(Qt::Key_F5);
    EXPECT_EQ(UnusedAnswers(), 0u) << "the copy dialog opened";
    EXPECT_EQ(Read("right/a.txt"), "alpha");
    EXPECT_EQ(Read("left/a.txt"), "alpha");
    EXPECT_NE(RowOf(RightPanel, "a.txt"), -1) << "the target panel shows the copy";
}

}  // namespace

namespace {

class TreeTarget : public RealFormTest {};

// The other panel shows the drive's tree: F5 and F6 go to the folder under the tree's cursor.
TEST_F(TreeTarget, F5AndF6IntoATreeViewGoToTheTreesCursorFolder)
{
    Write("left/a.txt", "alpha");
    Write("left/b.txt", "beta");
    std::filesystem::create_directories(world.home + "/dst");
    Start();
    ClickRow(RightPanel, 0);
    Press(Qt::Key_F8, Qt::ControlModifier);   // the active panel shows the tree
    ASSERT_EQ(PanelState[RightPanel].ViewMode, vmTree);
    ASSERT_NE(RowOf(RightPanel, "dst"), -1);
    ClickRow(RightPanel, RowOf(RightPanel, "dst"));
    for (const char* name : {"a.txt", "b.txt"}) {
        SCOPED_TRACE(name);
        ClickRow(LeftPanel, RowOf(LeftPanel, name));
        ASSERT_EQ(ActiveSide(), LeftPanel);
        AnswerNextDialog({Stroke(Qt::Key_Return)});
        Press(std::string(name) == "a.txt" ? Qt::Key_F5 : Qt::Key_F6);
        EXPECT_EQ(UnusedAnswers(), 0u) << "the dialog opened";
        EXPECT_TRUE(Exists(std::string("dst/") + name)) << "into the tree's cursor folder";
        EXPECT_FALSE(Exists(name)) << "not into the drive's root";
    }
    EXPECT_TRUE(Exists("left/a.txt")) << "F5 copied";
    EXPECT_FALSE(Exists("left/b.txt")) << "F6 moved";
}

// Left in a tree: an entry with nothing to collapse sends the cursor up to the entry it lies in;
// there, Left collapses it and the cursor stays.
TEST_F(TreeTarget, LeftInATreeGoesUpToTheParentThenCollapses)
{
    std::filesystem::create_directories(world.home + "/top/sub");
    Start();
    ClickRow(RightPanel, 0);
    Press(Qt::Key_F8, Qt::ControlModifier);
    ASSERT_EQ(PanelState[RightPanel].ViewMode, vmTree);
    ClickRow(RightPanel, RowOf(RightPanel, "top"));
    Press(Qt::Key_Right);   // expands top, the cursor on sub
    ASSERT_NE(RowOf(RightPanel, "top\\sub"), -1);
    ASSERT_EQ(PanelListCaretIndex(RightPanel), RowOf(RightPanel, "top\\sub"));
    Press(Qt::Key_Left);
    EXPECT_EQ(PanelListCaretIndex(RightPanel), RowOf(RightPanel, "top")) << "up to the parent";
    Press(Qt::Key_Left);
    EXPECT_EQ(RowOf(RightPanel, "top\\sub"), -1) << "collapsed";
    EXPECT_EQ(PanelListCaretIndex(RightPanel), RowOf(RightPanel, "top"));
}

}  // namespace
