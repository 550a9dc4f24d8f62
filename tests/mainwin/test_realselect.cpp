// Switching panels and selecting files with real keys and the mouse, and typing into the
// command line from a panel: what the panels show and what is left on disk.
#include <gtest/gtest.h>

#include "foundation/mainport.h"
#include "mainwin/mainwin.h"
#include "platform/win16/dropfiles.h"
#include "platform/win16/keystate.h"
#include "platform/win16/ticks.h"

#include <QCursor>
#include <QTest>
#include <QTimer>
#include <QLineEdit>

#include "realform.h"

namespace {

using realform::Stroke;
using NameList = std::vector<std::string>;

class Selecting : public RealFormTest {
protected:
    // Answers the mask dialog of Gray+ and Gray-: the old mask goes, the new one is typed.
    void AnswerMask(const char* mask)
    {
        std::vector<Stroke> strokes = {Stroke(Qt::Key_End)};
        for (int i = 0; i < 40; ++i)
            strokes.emplace_back(Qt::Key_Backspace);
        strokes.emplace_back(mask);
        strokes.emplace_back(Qt::Key_Return);
        AnswerNextDialog(strokes);
    }
    void GrayPlus() { Press(Qt::Key_Plus, Qt::KeypadModifier); }
    void GrayMinus() { Press(Qt::Key_Minus, Qt::KeypadModifier); }
    static bool ListFocused(PanelSide side) { return PanelState[side].Controls.List->Focused(); }
    static std::string CommandLineText() { return Korvane->CmdLine->Text(); }
};

TEST_F(Selecting, TabSwitchesTheActivePanelAndBack)
{
    Start();
    ASSERT_EQ(ActiveSide(), LeftPanel);
    ASSERT_TRUE(ListFocused(LeftPanel));
    Press(Qt::Key_Tab);
    EXPECT_EQ(ActiveSide(), RightPanel);
    EXPECT_TRUE(ListFocused(RightPanel));
    Press(Qt::Key_Tab);
    EXPECT_EQ(ActiveSide(), LeftPanel);
    EXPECT_TRUE(ListFocused(LeftPanel));
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(ActiveSide(), RightPanel);
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(ActiveSide(), LeftPanel);
}

// The sequence that once deleted the originals: copy, Tab to the copies, select them all, F8.
TEST_F(Selecting, AfterTabF8DeletesTheFilesOfTheNowActivePanel)
{
    Write("left/a.dat", "alpha");
    Write("left/b.dat", "beta");
    Start();
    Press(Qt::Key_Home);
    AnswerMask("*.*");
    GrayPlus();
    EXPECT_EQ(SelectedNames(LeftPanel), (NameList{"a.dat", "b.dat"}));

    AnswerNextDialog({Stroke(Qt::Key_Return)});
    Press(Qt::Key_F5);
    ASSERT_EQ(Read("right/a.dat"), "alpha");
    ASSERT_EQ(Read("right/b.dat"), "beta");

    Press(Qt::Key_Tab);
    ASSERT_EQ(ActiveSide(), RightPanel);
    AnswerMask("*.*");
    GrayPlus();
    EXPECT_EQ(SelectedNames(RightPanel), (NameList{"a.dat", "b.dat"}));
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    Press(Qt::Key_F8);
    EXPECT_EQ(UnusedAnswers(), 0u) << "F8 asked";
    EXPECT_FALSE(Exists("right/a.dat"));
    EXPECT_FALSE(Exists("right/b.dat"));
    EXPECT_EQ(Read("left/a.dat"), "alpha") << "the originals stay";
    EXPECT_EQ(Read("left/b.dat"), "beta");
}

TEST_F(Selecting, InsertSelectsTheCursorEntryAndMovesDownSpaceToggles)
{
    for (const char* n : {"left/a.txt", "left/b.txt", "left/c.txt", "left/d.txt"})
        Write(n);
    Start();
    CursorTo("a.txt");
    Press(Qt::Key_Insert);
    EXPECT_EQ(SelectedNames(LeftPanel), (NameList{"a.txt"}));
    EXPECT_EQ(GetCursorIndex(LeftPanel), RowOf(LeftPanel, "b.txt"));
    Press(Qt::Key_Insert);
    EXPECT_EQ(SelectedNames(LeftPanel), (NameList{"a.txt", "b.txt"}));
    EXPECT_EQ(GetCursorIndex(LeftPanel), RowOf(LeftPanel, "c.txt"));
    Press(Qt::Key_Space);
    EXPECT_EQ(SelectedNames(LeftPanel), (NameList{"a.txt", "b.txt", "c.txt"}));
    Press(Qt::Key_Up);
    Press(Qt::Key_Space);
    EXPECT_EQ(SelectedNames(LeftPanel), (NameList{"a.txt", "c.txt"})) << "Space toggles";
    EXPECT_EQ(GetCursorIndex(LeftPanel), RowOf(LeftPanel, "b.txt"));
}

TEST_F(Selecting, ShiftArrowsSelectAsTheCursorMoves)
{
    for (const char* n : {"left/a.txt", "left/b.txt", "left/c.txt", "left/d.txt", "left/e.txt"})
        Write(n);
    Start();
    CursorTo("a.txt");
    for (int i = 0; i < 3; ++i)
        Press(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(SelectedNames(LeftPanel), (NameList{"a.txt", "b.txt", "c.txt"}));
    EXPECT_EQ(GetCursorIndex(LeftPanel), RowOf(LeftPanel, "d.txt"));
    Press(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(SelectedNames(LeftPanel), (NameList{"a.txt", "b.txt", "c.txt", "d.txt"}))
        << "the cursor entry gets the opposite of its state";
    EXPECT_EQ(GetCursorIndex(LeftPanel), RowOf(LeftPanel, "c.txt"));
    Press(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(SelectedNames(LeftPanel), (NameList{"a.txt", "b.txt", "d.txt"}));
}

// The cursor row is no selected row: a mask selects only what matches, wherever the cursor is,
// and moving the cursor afterwards keeps the selection.
TEST_F(Selecting, GrayPlusSelectsByMaskTheCursorRowApartAndDownKeepsIt)
{
    for (const char* n : {"left/1.dat", "left/2.dat", "left/3.dat", "left/a.txt", "left/b.txt"})
        Write(n);
    Start();
    CursorTo("a.txt");
    AnswerMask("*.dat");
    GrayPlus();
    EXPECT_EQ(UnusedAnswers(), 0u) << "the mask dialog opened";
    EXPECT_EQ(SelectedNames(LeftPanel), (NameList{"1.dat", "2.dat", "3.dat"}));
    Press(Qt::Key_Down);
    EXPECT_EQ(SelectedNames(LeftPanel), (NameList{"1.dat", "2.dat", "3.dat"})) << "Down keeps the selection";
    EXPECT_EQ(GetCursorIndex(LeftPanel), RowOf(LeftPanel, "b.txt"));
    Press(Qt::Key_Home);
    EXPECT_EQ(SelectedNames(LeftPanel).size(), 3u);

    AnswerMask("2.*");
    GrayMinus();
    EXPECT_EQ(SelectedNames(LeftPanel), (NameList{"1.dat", "3.dat"})) << "Gray- unselects";
    AnswerMask("*.txt");
    GrayMinus();
    EXPECT_EQ(SelectedNames(LeftPanel), (NameList{"1.dat", "3.dat"})) << "nothing to unselect";
}

// The mask dialog opens with the remembered mask selected: what the user types replaces it. A click
// into the mask puts the caret there instead, and typing adds to the mask.
TEST_F(Selecting, TypingIntoTheMaskDialogReplacesTheRememberedMaskAClickDoesNot)
{
    for (const char* n : {"left/1.dat", "left/2.dat", "left/a.txt", "left/b.txt"})
        Write(n);
    Start();
    AnswerNextDialog({Stroke("*.txt"), Stroke(Qt::Key_Return)});
    AnswerNextDialog({Stroke(Qt::Key_Return)});   // a box that says nothing matched
    GrayPlus();
    ASSERT_EQ(UnusedAnswers(), 1u) << "the mask dialog opened, no box";
    ForgetUnusedAnswers();
    EXPECT_EQ(SelectedNames(LeftPanel), (NameList{"a.txt", "b.txt"})) << "\"*.txt\" replaced \"*.*\"";

    AnswerNextDialog({Stroke::Do([](QWidget* dialog) {
                          auto* edit = dialog->findChild<QLineEdit*>();
                          ASSERT_NE(edit, nullptr);
                          QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(2, edit->height() / 2));
                          EXPECT_TRUE(edit->selectedText().isEmpty()) << "a click selects nothing";
                      }),
                      Stroke(Qt::Key_Home), Stroke("b"), Stroke(Qt::Key_Return)});
    GrayMinus();
    ASSERT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(SelectedNames(LeftPanel), (NameList{"a.txt"})) << "\"b*.txt\" unselects b.txt";
}

TEST_F(Selecting, TypingInAPanelFillsTheCommandLineAndEnterRunsIt)
{
    Write("left/a.txt");
    Start();
    Type("md x");
    EXPECT_EQ(CommandLineText(), "md x");
    Press(Qt::Key_Return);
    EXPECT_TRUE(std::filesystem::is_directory(world.home + "/left/x"));
    EXPECT_NE(RowOf(LeftPanel, "x"), -1) << "the panel shows it";
    EXPECT_EQ(CommandLineText(), "");
}

// With the settings a new user has (the right button selects), a click moves the cursor and
// selects nothing, Ctrl+click selects (the first one takes the cursor entry along), a double click
// opens a folder.
TEST_F(Selecting, ClickMovesTheCursorCtrlClickSelectsDoubleClickOpens)
{
    for (const char* n : {"left/a.txt", "left/b.txt", "left/c.txt"})
        Write(n);
    Write("left/sub/inner.txt");
    Start();
    Press(Qt::Key_Tab);
    ASSERT_EQ(ActiveSide(), RightPanel);
    ClickRow(LeftPanel, RowOf(LeftPanel, "b.txt"));
    EXPECT_EQ(ActiveSide(), LeftPanel) << "a click activates the panel";
    EXPECT_EQ(GetCursorIndex(LeftPanel), RowOf(LeftPanel, "b.txt"));
    EXPECT_TRUE(SelectedNames(LeftPanel).empty());
    ClickRow(LeftPanel, RowOf(LeftPanel, "a.txt"), Qt::ControlModifier);
    EXPECT_EQ(SelectedNames(LeftPanel), (NameList{"a.txt", "b.txt"}));
    ClickRow(LeftPanel, RowOf(LeftPanel, "c.txt"), Qt::ControlModifier);
    EXPECT_EQ(SelectedNames(LeftPanel), (NameList{"a.txt", "b.txt", "c.txt"}));
    Press(Qt::Key_Up);
    EXPECT_EQ(SelectedNames(LeftPanel).size(), 3u) << "the cursor keys keep a clicked selection";
    DoubleClickRow(LeftPanel, RowOf(LeftPanel, "sub"));
    EXPECT_EQ(PanelPath(LeftPanel), "c:\\left\\sub");
    EXPECT_NE(RowOf(LeftPanel, "inner.txt"), -1);
}

}  // namespace

// A message box gives the keys back to the panel it came from, however it is closed: the main
// window is the focus window again and the next key moves the cursor. Without a window manager
// nobody else hands the activation back.
TEST_F(Selecting, AfterAMessageBoxTheKeysGoToThePanelAgain)
{
    Write("left/a.dat", "alpha");
    Write("left/b.dat", "beta");
    Start();
    struct Row {
        const char* what;
        int cursor;       // where the box is asked for
        Qt::Key answer;   // how it is closed
    };
    const Row rows[] = {
        {"F8 on .. (nothing to delete), Enter", 0, Qt::Key_Return},
        {"F8 on .. (nothing to delete), Escape", 0, Qt::Key_Escape},
        {"F8 on a file, Escape (no)", 1, Qt::Key_Escape},
        {"F8 on a file, No", 1, Qt::Key_N},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        PanelListSetCaret(LeftPanel, row.cursor);
        AnswerNextDialog({Stroke(row.answer)});
        Press(Qt::Key_F8);
        ASSERT_EQ(UnusedAnswers(), 0u) << "no box came";
        EXPECT_EQ(QGuiApplication::focusWindow(), MainWindow());
        EXPECT_TRUE(ListFocused(LeftPanel));
        PressInFocusWindow(Qt::Key_Down);
        EXPECT_EQ(GetCursorIndex(LeftPanel), row.cursor + 1);
    }
    EXPECT_EQ(Names(LeftPanel), (NameList{"..", "a.dat", "b.dat"}));
}

// A copy shows its dialog and its progress window, which opens and closes within the copy: the
// keys go to the panel again afterwards, for F5 as for a drop on the other panel.
// The whole drop with the mouse: pressed on a file, dragged out of its panel and let go over the
// other one. The drag loop takes the mouse for itself; after the copy the button is up again and
// the keys reach the panel.
TEST_F(Selecting, AFileDraggedWithTheMouseToTheOtherPanelIsCopiedAndTheKeysComeBack)
{
    Write("left/a.dat", "alpha");
    Write("left/b.dat", "beta");
    Start();
    const int row = RowOf(LeftPanel, "a.dat");
    ASSERT_GE(row, 0);
    QWidget* left = ListWidget(LeftPanel);
    QWidget* right = ListWidget(RightPanel);
    const QPoint press = RowPoint(LeftPanel, row);
    const QPoint drop(20, right->height() - 10);
    const auto moveTo = [](QWidget* w, QPoint p) {
        QCursor::setPos(w->mapToGlobal(p));
        QTest::mouseMove(w, p);
    };
    AnswerNextDialog({Stroke(Qt::Key_Return)});   // the copy dialog the drop opens
    QTest::mousePress(left, Qt::LeftButton, Qt::NoModifier, press);
    AdvanceTickCount(1000);   // held long enough to count as a drag
    // Once the drag loop runs it takes the next events: over the other panel, and let go.
    QTimer::singleShot(0, [&] {
        moveTo(right, drop);
        QTest::mouseRelease(right, Qt::LeftButton, Qt::NoModifier, drop);
    });
    moveTo(left, press + QPoint(0, 3 * (RowPoint(LeftPanel, 1).y() - RowPoint(LeftPanel, 0).y())));
    Settle();
    EXPECT_EQ(UnusedAnswers(), 0u) << "the drop asked for the copy";
    EXPECT_EQ(Read("right/a.dat"), "alpha");
    EXPECT_FALSE(kvwin::KeyHeld(VK_LBUTTON)) << "the drop's release";
    EXPECT_TRUE(ListFocused(ActiveSide()));
    const int before = GetCursorIndex(ActiveSide());
    PressInFocusWindow(Qt::Key_Down);
    EXPECT_EQ(GetCursorIndex(ActiveSide()), before + 1);
}

TEST_F(Selecting, AfterACopyTheKeysGoToThePanelAgain)
{
    const auto dropOnTheRightPanel = [] {
        TWinControl* right = PanelState[RightPanel].Controls.List;
        const TPoint p = right->ClientToScreen(TPoint{20, right->Height() - 10});
        kvwin::PushDragInput({kvwin::DragInput::MouseMove, POINT{p.x, p.y}, 0});
        kvwin::PushDragInput({kvwin::DragInput::LeftUp, POINT{p.x, p.y}, 0});
        ASSERT_TRUE(MainFormPort().runDragLoop);
        MainFormPort().runDragLoop(LeftPanel);
    };
    struct Row {
        const char* how;
        bool drop;
    };
    for (const Row& row : {Row{"F5", false}, Row{"a drop on the other panel", true}}) {
        SCOPED_TRACE(row.how);
        Write("left/a.dat", "alpha");
        Write("left/b.dat", "beta");
        Start();
        CursorTo("a.dat");
        AnswerNextDialog({Stroke(Qt::Key_Return)});
        if (row.drop) {
            dropOnTheRightPanel();
            Settle();
        } else {
            Press(Qt::Key_F5);
        }
        EXPECT_EQ(UnusedAnswers(), 0u) << "the copy dialog opened";
        EXPECT_EQ(Read("right/a.dat"), "alpha");
        EXPECT_EQ(QGuiApplication::focusWindow(), MainWindow());
        EXPECT_TRUE(ListFocused(ActiveSide()));
        const int before = GetCursorIndex(ActiveSide());
        PressInFocusWindow(Qt::Key_Down);
        EXPECT_EQ(GetCursorIndex(ActiveSide()), before + 1);
        TearDown();
        SetUp();
    }
}
