// The hits of Find Files fed to a panel (Alt+F7, a mask, Alt+L) as a user works with them: the
// rows carry the files' full names, and delete, copy, move, view, multi-rename, the attributes and
// the checksum check act on exactly those files; the rows show the files' sizes and dates as a
// full listing does.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/logwin.h"
#include "foundation/panelaccess.h"
#include "mainwin/mainwin.h"
#include "mainwin/realform.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/listbox.h"
#include "platform/win16/codepage.h"
#include "viewer/viewedfiles.h"

namespace {

using realform::Stroke;
using NameList = std::vector<std::string>;

constexpr const char* kA = "c:\\left\\a.txt";
constexpr const char* kB = "c:\\left\\sub\\b.txt";

class FedResults : public RealFormTest {
protected:
    // Two files in C:\left, one of them in a subfolder, found by "*.txt" and fed to the left panel.
    void StartWithFedHits()
    {
        Write("left/a.txt", "alpha");
        Write("left/sub/b.txt", "beta");
        Write("left/c.doc", "gamma");
        Start();
        AnswerNextDialog({Stroke("*.txt"), Stroke(Qt::Key_Return), Stroke(Qt::Key_L, Qt::AltModifier)});
        Press(Qt::Key_F7, Qt::AltModifier);
        ASSERT_EQ(UnusedAnswers(), 0u) << "the find dialog opened";
        ASSERT_NE(PanelState[LeftPanel].ResultListMark, 0);
        NameList names = Names(LeftPanel);
        std::sort(names.begin(), names.end());
        ASSERT_EQ(names, (NameList{kA, kB}));
        answeredTexts.clear();
    }
    void SelectBoth()
    {
        CursorTo(kA);
        Press(Qt::Key_Insert);
        CursorTo(kB);
        Press(Qt::Key_Insert);
        NameList selected = SelectedNames(LeftPanel);
        std::sort(selected.begin(), selected.end());
        ASSERT_EQ(selected, (NameList{kA, kB}));
    }
    // The texts of the boxes answered so far, for a failure message.
    std::string Boxes() const
    {
        std::string all;
        for (const std::string& t : answeredTexts)
            all += "[" + t + "] ";
        return all;
    }
};

// F8 on a fed row deletes that file and takes its row out of the list; the list stays a result.
TEST_F(FedResults, F8DeletesTheFedFileAndDropsItsRow)
{
    StartWithFedHits();
    CursorTo(kB);
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // "Do you really want to delete ...?"
    Press(Qt::Key_F8);
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(answeredTexts.size(), 1u) << Boxes();
    EXPECT_FALSE(Exists("left/sub/b.txt"));
    EXPECT_TRUE(Exists("left/a.txt"));
    EXPECT_EQ(Names(LeftPanel), (NameList{kA}));
    EXPECT_NE(PanelState[LeftPanel].ResultListMark, 0) << "the search result is still shown";
}

// F5 and F6 on one fed row, and on two: the files themselves go to the other panel's folder under
// their own names.
struct CopyMoveRow {
    const char* name;
    Qt::Key key;
    bool both;
    bool moved;
};

class FedCopyMove : public FedResults, public ::testing::WithParamInterface<CopyMoveRow> {};

TEST_P(FedCopyMove, TakesTheFedNamesAsTheFiles)
{
    const CopyMoveRow& r = GetParam();
    StartWithFedHits();
    if (r.both)
        SelectBoth();
    else
        CursorTo(kB);
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // the copy or move dialog as proposed
    Press(r.key);
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_TRUE(answeredTexts.empty()) << Boxes();
    EXPECT_EQ(Read("right/b.txt"), "beta");
    EXPECT_EQ(Exists("right/a.txt"), r.both);
    EXPECT_EQ(Exists("left/sub/b.txt"), !r.moved);
    EXPECT_EQ(Exists("left/a.txt"), !(r.both && r.moved));
    EXPECT_FALSE(Exists("right/sub")) << "no folder made from the full name";
}

INSTANTIATE_TEST_SUITE_P(Keys, FedCopyMove,
                         ::testing::Values(CopyMoveRow{"F5OnOne", Qt::Key_F5, false, false},
                                           CopyMoveRow{"F5OnTwo", Qt::Key_F5, true, false},
                                           CopyMoveRow{"F6OnOne", Qt::Key_F6, false, true},
                                           CopyMoveRow{"F6OnTwo", Qt::Key_F6, true, true}),
                         [](const ::testing::TestParamInfo<CopyMoveRow>& info) { return std::string(info.param.name); });

// F3 views the fed file itself.
TEST_F(FedResults, F3ViewsTheFedFile)
{
    StartWithFedHits();
    CursorTo(kB);
    Press(Qt::Key_F3);
    const std::vector<std::string> viewed = TakeViewed();
    ASSERT_EQ(viewed.size(), 1u) << Boxes();
    EXPECT_EQ(kvwin::LowerText(viewed[0]), kB);
}

// Ctrl+M on both fed rows renames each file in its own folder.
TEST_F(FedResults, CtrlMRenamesTheFedFilesInTheirFolders)
{
    StartWithFedHits();
    SelectBoth();
    AnswerNextDialog({Stroke(Qt::Key_Home), "new_", Stroke::Click("Start!"), Stroke(Qt::Key_Escape)});
    Press(Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(UnusedAnswers(), 0u) << "the tool opened";
    EXPECT_TRUE(answeredTexts.empty()) << Boxes();
    EXPECT_EQ(Read("left/new_a.txt"), "alpha");
    EXPECT_EQ(Read("left/sub/new_b.txt"), "beta");
    EXPECT_FALSE(Exists("left/a.txt"));
}

// The fed panel is a full listing: one column of rows, the header laid out with the size, date and
// attribute columns (not the four equal columns of the brief view it came from).
TEST_F(FedResults, TheFedPanelShowsSizeAndDateColumns)
{
    StartWithFedHits();
    EXPECT_EQ(PanelState[LeftPanel].ViewMode, vmFull);
    ASSERT_NE(PanelState[LeftPanel].Controls.List, nullptr);
    EXPECT_EQ(PanelState[LeftPanel].Controls.List->Columns(), 0) << "rows in full style";
    THeaderClick* header = PanelState[LeftPanel].Controls.Header;
    ASSERT_NE(header, nullptr);
    ASSERT_GE(header->SectionCount(), 4);
    EXPECT_TRUE(header->AllowResize) << "the full view's header";
    EXPECT_NE(header->SectionWidth(0), header->SectionWidth(3)) << "the full view's columns";
}

// The lines of the progress log window ("" when none is open).
std::string LogText()
{
    std::string all;
    if (ProgressLogForm != nullptr)
        for (int i = 0; i < ProgressLogForm->ListBox1->Count(); ++i)
            all += ProgressLogForm->ListBox1->Item(i) + "\n";
    return all;
}

// A command on the fed row of a file in a subfolder: the row's full name is the file, not a name
// joined onto the panel's folder.
enum class FedRowKind { Attributes, VerifyChecksums };
struct FedRowCommand {
    const char* name;
    FedRowKind kind;
};

class FedRowCommands : public FedResults, public ::testing::WithParamInterface<FedRowCommand> {};

TEST_P(FedRowCommands, ReachTheFileTheRowNames)
{
    Write("left/a.txt", "alpha");
    Write("left/sub/b.txt", "beta");
    Write("left/sub/md5sum.txt", "987bcab01b929eb2c07877b224215c92  b.txt\n");
    Start();
    AnswerNextDialog({Stroke("*.txt"), Stroke(Qt::Key_Return), Stroke(Qt::Key_L, Qt::AltModifier)});
    Press(Qt::Key_F7, Qt::AltModifier);
    ASSERT_EQ(UnusedAnswers(), 0u) << "the find dialog opened";
    ASSERT_NE(PanelState[LeftPanel].ResultListMark, 0);
    answeredTexts.clear();
    switch (GetParam().kind) {
    case FedRowKind::Attributes: {
        CursorTo(kB);
        AnswerNextDialog({Stroke::Click("r   Read only"), Stroke(Qt::Key_Return)});
        ChooseMenuItem('F', "Change Attributes...");
        EXPECT_EQ(UnusedAnswers(), 0u);
        namespace fs = std::filesystem;
        EXPECT_EQ(fs::status(Host("left/sub/b.txt")).permissions() & fs::perms::owner_write, fs::perms::none)
            << "the file is read-only";
        break;
    }
    case FedRowKind::VerifyChecksums:
        CursorTo("c:\\left\\sub\\md5sum.txt");
        ChooseMenuItem('F', "Verify CRC Checksums (From SFV Files)");
        EXPECT_EQ(UnusedAnswers(), 0u);
        EXPECT_NE(LogText().find("OK: 1, not found: 0"), std::string::npos) << LogText();
        break;
    }
    EXPECT_TRUE(answeredTexts.empty()) << Boxes();
}

INSTANTIATE_TEST_SUITE_P(Commands, FedRowCommands,
                         ::testing::Values(FedRowCommand{"ChangeAttributes", FedRowKind::Attributes},
                                           FedRowCommand{"VerifyChecksums", FedRowKind::VerifyChecksums}),
                         [](const ::testing::TestParamInfo<FedRowCommand>& info) { return std::string(info.param.name); });

}  // namespace
