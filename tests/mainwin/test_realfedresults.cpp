// The hits of Find Files fed to a panel (Alt+F7, a mask, Alt+L) as a user works with them: the
// rows carry the files' full names, and delete, copy, move, view, multi-rename, rename in place,
// Enter, the attributes, the names to the clipboard or a file, compare by content, unpack and test,
// a drag out of the window and the checksum check act on exactly those files; a moved or renamed
// file's row takes its new name; the rows show the files' sizes and dates as a full listing does.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include "foundation/logwin.h"
#include "linkswapper.h"
#include "toolrun.h"
#include "foundation/panelaccess.h"
#include "mainwin/mainwin.h"
#include "mainwin/realform.h"
#include "panels/dragdrop.h"
#include "panels/paneldraw.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/listbox.h"
#include "platform/win16/codepage.h"
#include "platform/win16/commdlg.h"
#include "platform/win16/profile.h"
#include "viewer/viewedfiles.h"

namespace {

using realform::Stroke;
using NameList = std::vector<std::string>;

constexpr const char* kA = "c:\\left\\a.txt";
constexpr const char* kB = "c:\\left\\sub\\b.txt";
constexpr const char* kZip = "c:\\left\\sub\\z.zip";

class FedResults : public RealFormTest {
protected:
    // Two files in C:\left, one of them in a subfolder, found by "*.txt" and fed to the left panel.
    void StartWithFedHits()
    {
        Write("left/a.txt", "alpha");
        Write("left/sub/b.txt", "beta");
        Write("left/c.doc", "gamma");
        Start();
        Feed("*.txt");
        ASSERT_EQ(SortedNames(), (NameList{kA, kB}));
    }
    // Alt+F7 finds the mask below the left panel's folder, Alt+L feeds the hits to the panel.
    void Feed(const char* mask)
    {
        AnswerNextDialog({Stroke(mask), Stroke(Qt::Key_Return), Stroke(Qt::Key_L, Qt::AltModifier)});
        Press(Qt::Key_F7, Qt::AltModifier);
        ASSERT_EQ(UnusedAnswers(), 0u) << "the find dialog opened";
        ASSERT_NE(PanelState[LeftPanel].ResultListMark, 0);
        answeredTexts.clear();
    }
    // A ZIP archive in a subfolder, holding b.txt ("beta"), found by "*.zip" and fed to the panel.
    void StartWithFedArchive()
    {
        Write("left/sub/b.txt", "beta");
        ASSERT_EQ(RunToolIn("left/sub", "zip -q0 z.zip b.txt && rm b.txt"), "");
        Start();
        Feed("*.zip");
        ASSERT_EQ(SortedNames(), (NameList{kZip}));
    }
    // The rows of the left panel, lower-cased and sorted.
    static NameList SortedNames()
    {
        NameList names = Names(LeftPanel);
        for (std::string& n : names)
            n = kvwin::LowerText(n);
        std::sort(names.begin(), names.end());
        return names;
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

// Another process swaps a fed row's folder for a link to a folder outside, at every moment the
// command looks a path up (the swap planted before each look-up in turn): F8 and Shift+F8 on a
// fed file, Shift+F8 on a fed folder, F6, Shift+F6 and Alt+F5 on a fed file never reach what the
// link points to. A row whose folder is a link is reported, and its file stays where it is.
enum class SwappedAction { Delete, Move, RenameInPlace, Pack };

// A file's text by its host path ("" when it is not there).
std::string FileText(const std::string& host)
{
    std::ifstream in(host, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct SwappedRow {
    const char* name;
    const char* mask;    // what the search finds
    const char* row;     // the fed row
    bool folder;
    SwappedAction action;
    Qt::KeyboardModifiers modifiers;
};

class FedRowSwapped : public FedResults, public ::testing::WithParamInterface<SwappedRow> {
protected:
    void Act(const SwappedRow& r)
    {
        switch (r.action) {
        case SwappedAction::Delete:
        case SwappedAction::Move:
            // The delete's question or the move's dialog, then a folder's "not empty" or a refusal.
            for (int i = 0; i < 4; ++i)
                AnswerNextDialog({Stroke(Qt::Key_Return)});
            Press(r.action == SwappedAction::Delete ? Qt::Key_F8 : Qt::Key_F6, r.modifiers);
            break;
        case SwappedAction::Pack:
            // The pack dialog as proposed (an archive in the other panel's folder), then a refusal.
            for (int i = 0; i < 3; ++i)
                AnswerNextDialog({Stroke(Qt::Key_Return)});
            Press(Qt::Key_F5, Qt::AltModifier);
            break;
        case SwappedAction::RenameInPlace:
            Press(Qt::Key_F6, Qt::ShiftModifier);
            Press(Qt::Key_A, Qt::ControlModifier);
            Type("renamed.txt");
            for (int i = 0; i < 3; ++i)
                AnswerNextDialog({Stroke(Qt::Key_Return)});
            Press(Qt::Key_Return);
            break;
        }
        Settle();
        ForgetUnusedAnswers();
    }
};

TEST_P(FedRowSwapped, TheCommandNeverReachesThroughTheLink)
{
    const SwappedRow& r = GetParam();
    const std::string outside = world.root + "/outside";
    const std::string sub = Host("left/a/sub");
    const auto plant = [&](const std::string& folder, const char* text) {
        std::filesystem::create_directories(folder + "/d");
        std::ofstream(folder + "/s1.txt") << text;
        std::ofstream(folder + "/d/x.txt") << text;
    };
    plant(outside, "outside");
    Start();
    kvtest::AtEveryLookUp(
        [&] {
            if (std::filesystem::is_symlink(sub)) {
                std::filesystem::remove(sub);
                std::filesystem::rename(sub + ".real", sub);
            }
            std::filesystem::remove_all(sub);
            std::filesystem::remove_all(Host("right"));
            std::filesystem::create_directories(Host("right"));
            plant(sub, "inside");
            Press(Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);  // a row a refusal left selected
            Feed(r.mask);
            CursorTo(r.row);
        },
        [&] { Act(r); },
        [&] { kvtest::SwapFolderForLink(sub, sub + ".real", outside); },
        [&](long n, long lookups) {
            SCOPED_TRACE("the swap before look-up " + std::to_string(n) + " of " + std::to_string(lookups));
            EXPECT_EQ(FileText(outside + "/s1.txt"), "outside") << Boxes();
            EXPECT_EQ(FileText(outside + "/d/x.txt"), "outside") << Boxes();
            EXPECT_FALSE(std::filesystem::exists(outside + "/renamed.txt"));
            if (Exists("right/s1.txt"))
                EXPECT_EQ(Read("right/s1.txt"), "inside");
            int archives = 0;
            for (const auto& e : std::filesystem::directory_iterator(Host("right"))) {
                if (e.path().extension() == ".zip") {
                    // An archive the refused file left empty, or one holding the file itself.
                    ++archives;
                    const std::string packed = kvtest::ToolOutput("unzip -p '" + e.path().string() + "' 2>/dev/null");
                    EXPECT_TRUE(packed.empty() || packed == "inside") << packed;
                }
            }
            if (n == 0 && r.action == SwappedAction::Pack)
                EXPECT_EQ(archives, 1) << "packed undisturbed";
            else if (n == 0)
                EXPECT_FALSE(Exists(r.folder ? "left/a/sub/d" : "left/a/sub/s1.txt")) << "done undisturbed";
            return !HasFailure();
        });
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FedRowSwapped,
    ::testing::Values(
        SwappedRow{"ShiftF8OnAFile", "s1.txt", "c:\\left\\a\\sub\\s1.txt", false, SwappedAction::Delete, Qt::ShiftModifier},
        SwappedRow{"F8OnAFile", "s1.txt", "c:\\left\\a\\sub\\s1.txt", false, SwappedAction::Delete, Qt::NoModifier},
        SwappedRow{"ShiftF8OnAFolder", "d", "c:\\left\\a\\sub\\d", true, SwappedAction::Delete, Qt::ShiftModifier},
        SwappedRow{"F6OnAFile", "s1.txt", "c:\\left\\a\\sub\\s1.txt", false, SwappedAction::Move, Qt::NoModifier},
        SwappedRow{"AltF5OnAFile", "s1.txt", "c:\\left\\a\\sub\\s1.txt", false, SwappedAction::Pack, Qt::NoModifier},
        SwappedRow{"ShiftF6OnAFile", "s1.txt", "c:\\left\\a\\sub\\s1.txt", false, SwappedAction::RenameInPlace,
                   Qt::NoModifier}),
    [](const ::testing::TestParamInfo<SwappedRow>& info) { return std::string(info.param.name); });

// F5 and F6 on one fed row, and on two: the files themselves go to the other panel's folder under
// their own names, and the panel keeps showing the fed rows.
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
    // The rows stay, also once the panels are read again; a moved file's row names it where it
    // is now, a copied file's row names it where it was.
    Settle();
    NameList rows{kA, kB};
    if (r.moved)
        rows = {r.both ? "c:\\right\\a.txt" : kA, "c:\\right\\b.txt"};
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(SortedNames(), rows);
    EXPECT_NE(PanelState[LeftPanel].ResultListMark, 0);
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
    EXPECT_EQ(SortedNames(), (NameList{"c:\\left\\new_a.txt", "c:\\left\\sub\\new_b.txt"}));
}

// Shift+F6 on a fed row renames the file in its own folder, and the row takes the new name.
TEST_F(FedResults, ShiftF6RenamesTheFedFileInItsFolder)
{
    StartWithFedHits();
    CursorTo(kB);
    Press(Qt::Key_F6, Qt::ShiftModifier);
    ASSERT_TRUE(Korvane->W_InPlaceEdit->Widget()->isVisible()) << "the editor opened";
    Press(Qt::Key_A, Qt::ControlModifier);
    Type("*.bak");
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // ready for a box that should not come
    Press(Qt::Key_Return);
    Settle();
    EXPECT_EQ(UnusedAnswers(), 1u);
    ForgetUnusedAnswers();
    EXPECT_TRUE(answeredTexts.empty()) << Boxes();
    EXPECT_EQ(Read("left/sub/b.bak"), "beta");
    EXPECT_FALSE(Exists("left/sub/b.txt"));
    EXPECT_EQ(SortedNames(), (NameList{kA, "c:\\left\\sub\\b.bak"}));
}

// Enter on a fed archive opens it in the panel.
TEST_F(FedResults, EnterOpensTheFedArchive)
{
    StartWithFedArchive();
    CursorTo(kZip);
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // ready for a box that should not come
    Press(Qt::Key_Return);
    EXPECT_EQ(UnusedAnswers(), 1u);
    ForgetUnusedAnswers();
    EXPECT_TRUE(answeredTexts.empty()) << Boxes();
    EXPECT_EQ(kvwin::LowerText(GetPanelPath(LeftPanel)).rfind(kZip, 0), 0u) << GetPanelPath(LeftPanel);
    EXPECT_NE(RowOf(LeftPanel, "b.txt"), -1) << "the archive's member is listed";
}

// Alt+F9 unpacks the fed archive into the other panel's folder; Shift+Alt+F9 tests it.
TEST_F(FedResults, AltF9UnpacksAndTestsTheFedArchive)
{
    StartWithFedArchive();
    CursorTo(kZip);
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // the first-time tip
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // the unpack dialog as proposed
    Press(Qt::Key_F9, Qt::AltModifier);
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(Read("right/b.txt"), "beta") << Boxes();
    answeredTexts.clear();
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // the result
    Press(Qt::Key_F9, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(UnusedAnswers(), 0u);
    ASSERT_EQ(answeredTexts.size(), 1u) << Boxes();
    EXPECT_NE(answeredTexts[0].find("No errors"), std::string::npos) << Boxes();
    EXPECT_NE(answeredTexts[0].find("z.zip"), std::string::npos) << Boxes();
}

// Files > Compare By Content on two fed rows compares those two files.
TEST_F(FedResults, CompareByContentTakesTheFedFiles)
{
    StartWithFedHits();
    SelectBoth();
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    ChooseMenuItem('F', "Compare By Content...");
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(answeredTexts, (NameList{"Compare: The two files are DIFFERENT!"}));
}

// The full names to the clipboard (by the user's keys for 2018 and 2021) and the selection saved
// to a file (Mark > Save selection to file) name each fed file once.
TEST_F(FedResults, NamesToTheClipboardAndToAFileAreTheFedFiles)
{
    WritePrivateProfileString("Shortcuts", "CA+J", "2018", SettingsFilePath);
    WritePrivateProfileString("Shortcuts", "CA+K", "2021", SettingsFilePath);
    StartWithFedHits();
    CursorTo(kB);
    for (Qt::Key key : {Qt::Key_J, Qt::Key_K}) {
        QGuiApplication::clipboard()->clear();
        Press(key, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_EQ(kvwin::LowerText(QGuiApplication::clipboard()->text().toStdString()), kB);
    }
    SelectBoth();
    kvwin::SetFileDialogHook([](const kvwin::FileDialogRequest&) { return std::optional<std::string>("C:\\list.txt"); });
    ChooseMenuItem('M', "Save selection to file");
    kvwin::SetFileDialogHook(nullptr);
    NameList lines;
    std::string text = Read("list.txt");
    for (size_t at; (at = text.find("\r\n")) != std::string::npos; text.erase(0, at + 2))
        lines.push_back(kvwin::LowerText(text.substr(0, at)));
    lines.push_back(kvwin::LowerText(text));
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (NameList{kA, kB}));
}

// A fed row dragged out of the window hands over the file itself: the names a drag of the
// selection carries.
TEST_F(FedResults, ADragOutCarriesTheFedFile)
{
    StartWithFedHits();
    CursorTo(kB);
    Press(Qt::Key_Insert);
    const NameList dragged = DraggedNames(LeftPanel);
    ASSERT_EQ(dragged.size(), 1u);
    EXPECT_EQ(kvwin::LowerText(dragged[0]), kB);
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
    // The row below the cursor shows something (more than one colour) inside its size and date
    // columns.
    Press(Qt::Key_Home);
    const QImage shown = ListWidget(LeftPanel)->grab().toImage();
    RECT r{};
    ASSERT_NE(PanelListItemRect(LeftPanel, 1, r), LB_ERR);
    std::set<QRgb> colors;
    for (int y = r.top + 2; y < r.bottom - 2 && y < shown.height(); ++y)
        for (int x = r.left + PanelMetrics.SizeEdge - 8; x < r.left + PanelMetrics.AttrColumn && x < shown.width(); ++x)
            colors.insert(shown.pixel(x, y));
    EXPECT_GT(colors.size(), 1u) << "the row shows its size and date";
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
