// The multi-rename tool as a user reaches it: files selected in the main window, Ctrl+M (or the
// Files menu), a mask typed, Start, then Undo, with real keys and the mouse.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include <fstream>
#include <iterator>

#include "foundation/generalmisc.h"
#include "foundation/progress.h"
#include "foundation/settings.h"
#include "mainwin/realform.h"
#include "mainwin/mainwin.h"
#include "platform/host/hostpath.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win16/profile.h"
#include "platform/win16/user.h"
#include "tools/multirenrun.h"
#include "viewer/viewedfiles.h"

namespace {

using realform::Stroke;

class MultiRenameWindow : public RealFormTest {
protected:
    void SelectBoth()
    {
        CursorTo("a.txt");
        Press(Qt::Key_Insert);
        Press(Qt::Key_Insert);
        ASSERT_EQ(SelectedNames(LeftPanel), (std::vector<std::string>{"a.txt", "b.txt"}));
    }
};

TEST_F(MultiRenameWindow, CtrlMRenamesTheSelectionByTheTypedMaskAndUndoRestoresIt)
{
    Write("left/a.txt", "alpha");
    Write("left/b.txt", "beta");
    Start();
    SelectBoth();
    // The mask box has the focus: "new_" goes in front of "[N]"; a click on Start; Esc closes.
    AnswerNextDialog({Stroke(Qt::Key_Home), "new_", Stroke::Click("Start!"), Stroke(Qt::Key_Escape)});
    Press(Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(UnusedAnswers(), 0u) << "the tool opened";
    EXPECT_EQ(Read("left/new_a.txt"), "alpha");
    EXPECT_EQ(Read("left/new_b.txt"), "beta");
    EXPECT_FALSE(Exists("left/a.txt"));
    EXPECT_NE(RowOf(LeftPanel, "new_a.txt"), -1) << "the panel is read again";
    EXPECT_EQ(Korvane->ActiveControl(), Korvane->LeftList) << "the panel has the focus back";
    EXPECT_EQ(RenameUndoLists().OldNames.size(), 2u);
    // The mask went to its history, the window's place and its column edges were kept.
    char value[256] = {};
    GetPrivateProfileString("RenameTemplates", "0", "", value, sizeof value, SettingsFilePath);
    EXPECT_STREQ(value, "new_[N]");
    char section[64] = {};
    GetScreenSizeSection(section);
    GetPrivateProfileString(section, "RenameTabs", "", value, sizeof value, SettingsFilePath);
    EXPECT_STREQ(value, "115,145,345,405,525");
    EXPECT_NE(GetPrivateProfileInt(section, "RenameDX", 0, SettingsFilePath), 0u);

    // Opened again on the entry under the cursor: a click on Undo asks, Enter answers Yes.
    CursorTo("new_a.txt");
    AnswerNextDialog({Stroke::Click("Undo"), Stroke(Qt::Key_Escape)});
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    Press(Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(UnusedAnswers(), 0u) << "the tool and the undo question opened";
    ASSERT_FALSE(answeredTexts.empty());
    EXPECT_NE(answeredTexts.back().find("new_a.txt"), std::string::npos) << answeredTexts.back();
    EXPECT_EQ(Read("left/a.txt"), "alpha");
    EXPECT_EQ(Read("left/b.txt"), "beta");
    EXPECT_FALSE(Exists("left/new_a.txt"));
    EXPECT_TRUE(RenameUndoLists().Empty());
}

// The status line never keeps a call to press Start once the run has emptied the list: it points
// to the next step instead; undo leaves no next step and nothing to start.
TEST_F(MultiRenameWindow, TheStatusLineFollowsWhatTheListHolds)
{
    Write("left/a.txt", "alpha");
    Write("left/b.txt", "beta");
    Start();
    SelectBoth();
    std::vector<std::string> shown;
    auto status = [&shown](QWidget* dialog) {
        auto* line = realform::ControlOf<TLabel>(dialog, "StatusBar1");
        ASSERT_NE(line, nullptr);
        shown.push_back(line->Caption());
    };
    AnswerNextDialog({Stroke::Do(status), Stroke(Qt::Key_Home), "new_", Stroke::Click("Start!"), Stroke::Do(status),
                      Stroke::Click("Undo"), Stroke::Do(status), Stroke(Qt::Key_Escape)});
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // the undo question
    Press(Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(shown, (std::vector<std::string>{"Please press 'Start!' to start renaming!",
                                               "Load rename results for next step (F5)", ""}));
}

TEST_F(MultiRenameWindow, TwoNamesSwapByTheMaskAndTheUndoSwapsThemBack)
{
    Write("left/ab.txt", "first");
    Write("left/ba.txt", "second");
    Start();
    CursorTo("ab.txt");
    Press(Qt::Key_Insert);
    Press(Qt::Key_Insert);
    // The mask box's text replaced by a mask that exchanges the two letters; Start; then the
    // result list in the viewer; then Undo, answered Yes.
    AnswerNextDialog({Stroke(Qt::Key_Home), Stroke(Qt::Key_End, Qt::ShiftModifier), "[N2][N1]",
                      Stroke(Qt::Key_Return), Stroke::Click("Result list"), Stroke::Click("Undo"),
                      Stroke(Qt::Key_Escape)});
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    Press(Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(UnusedAnswers(), 0u);
    // The viewer window was given the result list (a TAB-marked temporary file).
    const std::vector<std::string> viewed = ViewedTexts();
    ASSERT_EQ(viewed.size(), 1u) << "the result list was not shown";
    const std::string given = viewed[0];
    std::string listed;
    if (const auto host = kvhost::HostPathOf(given.substr(given[0] != '\t' ? 0 : 1))) {
        std::ifstream in(*host, std::ios::binary);
        listed.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_EQ(given[0], '\t') << "the viewer deletes the list when it closes";
    EXPECT_NE(listed.find("ba.txt"), std::string::npos) << listed;
    ASSERT_EQ(answeredTexts.size(), 1u);
    EXPECT_NE(answeredTexts[0].find("ab.txt -> ba.txt"), std::string::npos) << answeredTexts[0];
    EXPECT_EQ(Read("left/ab.txt"), "first");
    EXPECT_EQ(Read("left/ba.txt"), "second");
    EXPECT_EQ(Names(LeftPanel), (std::vector<std::string>{"..", "ab.txt", "ba.txt"}));
}

TEST_F(MultiRenameWindow, SwapLeavesEachFileUnderTheOtherName)
{
    Write("left/ab.txt", "first");
    Write("left/ba.txt", "second");
    Start();
    CursorTo("ab.txt");
    Press(Qt::Key_Insert);
    Press(Qt::Key_Insert);
    AnswerNextDialog({Stroke(Qt::Key_Home), Stroke(Qt::Key_End, Qt::ShiftModifier), "[N2][N1]",
                      Stroke(Qt::Key_Return), Stroke(Qt::Key_Escape)});
    Press(Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(Read("left/ab.txt"), "second");
    EXPECT_EQ(Read("left/ba.txt"), "first");
    EXPECT_EQ(RenameUndoLists().OldNames.size(), 3u) << "through a temporary name";
}

TEST_F(MultiRenameWindow, CtrlMInAnArchiveOpensNothing)
{
    Write("left/inner.txt", "inside");
    ASSERT_EQ(QProcess::execute("zip", {"-q", "-j", QString::fromStdString(world.home + "/left/a.zip"),
                                        QString::fromStdString(world.home + "/left/inner.txt")}),
              0);
    Start();
    CursorTo("a.zip");
    Press(Qt::Key_Return);
    ASSERT_NE(RowOf(LeftPanel, "inner.txt"), -1) << "the panel shows the archive";
    CursorTo("inner.txt");
    AnswerNextDialog({Stroke(Qt::Key_Escape)});
    Press(Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(UnusedAnswers(), 1u) << "no tool in an archive";
    EXPECT_TRUE(Exists("left/inner.txt"));
}

TEST_F(MultiRenameWindow, DuplicateNamesAskAndTheFileThatCannotFollowKeepsItsName)
{
    Write("left/a.txt", "alpha");
    Write("left/b.txt", "beta");
    Start();
    SelectBoth();
    // One name for both: the duplicate question is answered Yes, the failure box with Enter.
    AnswerNextDialog({Stroke(Qt::Key_Home), Stroke(Qt::Key_End, Qt::ShiftModifier), "x",
                      Stroke(Qt::Key_Return), Stroke(Qt::Key_Escape)});
    AnswerNextDialog({Stroke::Click("Yes")});
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    Press(Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(UnusedAnswers(), 0u);
    ASSERT_EQ(answeredTexts.size(), 2u);
    EXPECT_EQ(answeredTexts[0], "c:\\left\\x.txt: Warning, duplicate names! Continue anyway?");
    EXPECT_EQ(answeredTexts[1], "Korvane: Error, could not rename the files shown in bold!");
    EXPECT_EQ(Read("left/x.txt"), "alpha");
    EXPECT_EQ(Read("left/b.txt"), "beta");
}

// Minimised, the tool takes the main window along; when the desktop opens the main window again,
// the tool comes back in front of it and the main window stays disabled until the tool closes.
TEST_F(MultiRenameWindow, AMinimisedToolComesBackWhenTheMainWindowIsOpenedAgain)
{
    Write("left/a.txt", "alpha");
    Start();
    CursorTo("a.txt");
    bool back = false, mainDisabled = false;
    AnswerNextDialog({Stroke::Do([&](QWidget* dialog) {
                          dialog->window()->showMinimized();
                          Settle();
                          ASSERT_TRUE(IsIconic(MainFormHandle()));
                          // The desktop's task bar opens the main window.
                          Korvane->Widget()->showNormal();
                          Korvane->Widget()->activateWindow();
                          ASSERT_TRUE(QTest::qWaitFor(
                              [dialog] {
                                  Settle();
                                  return !dialog->window()->isMinimized();
                              },
                              3000));
                          back = dialog->isVisible() && QApplication::activeWindow() == dialog->window();
                          mainDisabled = !IsWindowEnabled(MainFormHandle());
                      }),
                      Stroke(Qt::Key_Escape)});
    Press(Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_TRUE(back) << "the tool is in front again";
    EXPECT_TRUE(mainDisabled) << "the main window waits for it";
    EXPECT_TRUE(IsWindowEnabled(MainFormHandle()));
    EXPECT_EQ(CurrentOperationWindow(), HWND(0));
}

// Opened a second time the tool shows the mask it remembers selected, as at the first opening:
// a mask typed right away replaces it instead of being added to it.
TEST_F(MultiRenameWindow, AMaskTypedAtTheSecondOpeningReplacesTheRememberedOne)
{
    Write("left/IMG_1001.JPG", "first");
    Write("left/IMG_1002.JPG", "second");
    Start();
    std::vector<std::string> selected;
    auto noteSelected = [&selected](QWidget* dialog) {
        auto* box = realform::ControlOf<TComboBox>(dialog, "RenameBox");
        ASSERT_NE(box, nullptr);
        const QLineEdit* edit = static_cast<QComboBox*>(box->Widget())->lineEdit();
        ASSERT_NE(edit, nullptr);
        selected.push_back(edit->text().toStdString() + " / " + edit->selectedText().toStdString());
    };
    // The second mask takes "1001" from "x_IMG_1001".
    const std::pair<const char*, const char*> runs[] = {{"IMG_1001.JPG", "x_[N]"}, {"x_IMG_1001.JPG", "pic_[N7-10]"}};
    for (const auto& [first, typed] : runs) {
        SCOPED_TRACE(typed);
        CursorTo(first);
        Press(Qt::Key_Insert);
        Press(Qt::Key_Insert);
        AnswerNextDialog({Stroke::Do(noteSelected), typed, Stroke::Click("Start!"), Stroke(Qt::Key_Escape)});
        Press(Qt::Key_M, Qt::ControlModifier);
        EXPECT_EQ(UnusedAnswers(), 0u) << "the tool opened";
    }
    EXPECT_EQ(selected, (std::vector<std::string>{"[N] / [N]", "[N] / [N]"}));
    EXPECT_EQ(Read("left/pic_1001.JPG"), "first");
    EXPECT_EQ(Read("left/pic_1002.JPG"), "second");
}

// The Esc that closes the tool goes down in its window; its release may come where no window of
// the program sees it (the tool is gone by then). The key counts as up once the main window has
// the focus again: the next archive read is not stopped by it.
TEST_F(MultiRenameWindow, AnEscThatClosedTheToolIsNotHeldForTheNextOperation)
{
    Write("left/a.txt", "alpha");
    Write("left/b.txt", "beta");
    Write("left/t/c.txt", "inner");
    RunToolIn("left", "tar czf d.tgz -C t c.txt && rm -rf t");
    Start();
    SelectBoth();
    AnswerNextDialog({Stroke::Do([](QWidget* dialog) { QTest::keyPress(realform::WindowOf(dialog), Qt::Key_Escape); })});
    Press(Qt::Key_M, Qt::ControlModifier);
    ASSERT_EQ(UnusedAnswers(), 0u) << "the tool opened";
    CursorTo("d.tgz");
    Press(Qt::Key_Return);
    CursorTo("d.tar");
    // A box that should not come ("User abort!") is answered, so that it ends the test.
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    Press(Qt::Key_Return);
    EXPECT_EQ(UnusedAnswers(), 1u) << testing::PrintToString(answeredTexts);
    ForgetUnusedAnswers();
    EXPECT_NE(RowOf(LeftPanel, "c.txt"), -1) << "the TAR inside the TGZ is listed";
}

}  // namespace
