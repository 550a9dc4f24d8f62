// The synchronize window as a user reaches it: Commands > Synchronize Dirs with real keys, Compare,
// rows changed with Space and a click on their symbol, Synchronize, the start dialog's OK, and the
// result checked on disk; a pair the tool does not support gets its warning.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "mainwin/realform.h"
#include "platform/host/hostpath.h"
#include "platform/win16/codepage.h"
#include "platform/win16/user.h"
#include "foundation/progress.h"
#include "foundation/startconfig.h"
#include "mainwin/mainwin.h"
#include "tools/cmpmain.h"
#include "tools/syncform.h"
#include "viewer/viewedfiles.h"

namespace {

using realform::Stroke;

class SyncWindow : public RealFormTest {
protected:
    // Commands > Synchronize Dirs (its eleventh row).
    void SynchronizeFromMenu()
    {
        Press(Qt::Key_C, Qt::AltModifier);
        for (int i = 0; i < 10; ++i)
            Press(Qt::Key_Down);
        Press(Qt::Key_Return);
        Settle();
    }
    // Esc once the Close button has its cancel role again (shortly after a comparison).
    static Stroke CloseWhenReady()
    {
        return Stroke::Do([](QWidget* dialog) {
            TCmpForm* form = OpenSyncForm();
            ASSERT_NE(form, nullptr);
            ASSERT_TRUE(QTest::qWaitFor([form] { return form->CloseButton->Cancel(); }, 5000));
            realform::SendStroke(realform::WindowOf(dialog), Stroke(Qt::Key_Escape));
        });
    }
    // A click on the symbol column of a result row.
    static Stroke ClickSymbolOfRow(int row)
    {
        return Stroke::Do([row](QWidget*) {
            TCmpForm* form = OpenSyncForm();
            ASSERT_NE(form, nullptr);
            const int x = (form->ColumnStops[2] + form->ColumnStops[3]) / 2;
            const TRect r = form->ResultBox->ItemRect(row);
            QTest::mouseClick(form->ResultBox->Widget(), Qt::LeftButton, Qt::NoModifier,
                              QPoint(x, (r.top + r.bottom) / 2));
        });
    }
};

TEST_F(SyncWindow, CompareThenSynchronizeCopiesTheMissingFilesBothWays)
{
    Write("left/new.txt", "only on the left");
    Write("left/sub/deep.txt", "deep");
    Write("right/old.txt", "old");
    Start();
    // Subdirs ticked, Compare, then Synchronize; the start dialog's OK; Esc closes the window.
    AnswerNextDialog({Stroke::Click("Subdirs"), Stroke::Click("Compare"), Stroke::Click("Synchronize..."),
                      CloseWhenReady()});
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    SynchronizeFromMenu();
    EXPECT_EQ(UnusedAnswers(), 0u) << "the window and the start dialog opened";
    EXPECT_EQ(Read("right/new.txt"), "only on the left");
    EXPECT_EQ(Read("right/sub/deep.txt"), "deep");
    EXPECT_EQ(Read("right/old.txt"), "old") << "nothing is deleted without the asymmetric mode";
    EXPECT_EQ(Read("left/old.txt"), "old") << "a file only on the right goes to the left";
    EXPECT_NE(RowOf(RightPanel, "new.txt"), -1) << "the panels are read again";
}

TEST_F(SyncWindow, SpaceAndAClickOnTheSymbolTakeRowsOutOfTheRun)
{
    Write("left/a.txt", "a");
    Write("left/b.txt", "b");
    Write("left/c.txt", "c");
    Start();
    // Enter compares (the default button); the list has the focus on its first row: Space takes
    // a.txt out, a click on b.txt's symbol takes it out too; Synchronize; OK; Esc.
    AnswerNextDialog({Stroke(Qt::Key_Return), Stroke(Qt::Key_Space), ClickSymbolOfRow(1),
                      Stroke::Click("Synchronize..."), CloseWhenReady()});
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    SynchronizeFromMenu();
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_FALSE(Exists("right/a.txt"));
    EXPECT_FALSE(Exists("right/b.txt"));
    EXPECT_EQ(Read("right/c.txt"), "c");
}

TEST_F(SyncWindow, AFolderAndAZipInTheOtherPanelPacksTheNewerFileIntoTheZip)
{
    Write("zipsrc/a.txt", "old a");
    RunToolIn("zipsrc", "touch -d '2001-01-01' a.txt && zip -q ../right/a.zip a.txt");
    Write("left/a.txt", "new a");
    Write("left/b.txt", "new b");
    Start();
    Press(Qt::Key_Tab);
    CursorTo("a.zip");
    Press(Qt::Key_Return);
    ASSERT_NE(RowOf(RightPanel, "a.txt"), -1) << "the right panel shows the archive";
    Press(Qt::Key_Tab);
    // Compare, Synchronize, OK; overwrites are confirmed: the packer asks about a.txt, Enter
    // overwrites it.
    AnswerNextDialog({Stroke::Click("Compare"), Stroke::Click("Synchronize..."), CloseWhenReady()});
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    SynchronizeFromMenu();
    EXPECT_EQ(UnusedAnswers(), 0u);
    ASSERT_EQ(answeredTitles.size(), 3u);
    const std::string listing = RunToolIn("right", "unzip -l a.zip");
    EXPECT_NE(listing.find("b.txt"), std::string::npos) << listing;
    RunToolIn("right", "unzip -tq a.zip");
    EXPECT_EQ(RunToolIn("right", "unzip -p a.zip a.txt"), "new a");
}

TEST_F(SyncWindow, AnAsymmetricRunIntoATarReplacesAddsAndDeletesMembers)
{
    Write("tarsrc/a.txt", "old a");
    Write("tarsrc/old.txt", "only in the tar");
    RunToolIn("tarsrc", "touch -d '2001-01-01' a.txt old.txt && tar -cf ../right/a.tar a.txt old.txt");
    Write("left/a.txt", "new a");
    Write("left/b.txt", "new b");
    Start();
    Press(Qt::Key_Tab);
    CursorTo("a.tar");
    Press(Qt::Key_Return);
    ASSERT_NE(RowOf(RightPanel, "old.txt"), -1) << "the right panel shows the archive";
    Press(Qt::Key_Tab);
    // Asymmetric, Compare, Synchronize, Esc; the start dialog's OK; Yes to deleting old.txt.
    AnswerNextDialog({Stroke::Click("Asymmetric"), Stroke::Click("Compare"), Stroke::Click("Synchronize..."),
                      CloseWhenReady()});
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    SynchronizeFromMenu();
    EXPECT_EQ(UnusedAnswers(), 0u);
    // The window, the start dialog, the packer's question about replacing a.txt, the deletion.
    EXPECT_EQ(answeredTitles, (std::vector<std::string>{"Synchronize directories", "Synchronize", "Korvane", "Delete:"}));
    EXPECT_EQ(RunToolIn("right", "tar -tf a.tar | sort"), "a.txt\nb.txt\n");
    EXPECT_EQ(RunToolIn("right", "tar -xOf a.tar a.txt"), "new a");
    EXPECT_EQ(RunToolIn("right", "tar -xOf a.tar b.txt"), "new b");
}

TEST_F(SyncWindow, AnEscRightAfterACompareKeepsTheWindowAndMinimisingTakesTheMainWindowAlong)
{
    Write("left/a.txt", "a");
    Start();
    bool stayed = false, along = false;
    // Compare; an Esc at once finds the Close button without its cancel role. Minimised, the
    // window takes the main window along (enabled, to the task bar); restored, Esc closes it.
    AnswerNextDialog({Stroke::Click("Compare"), Stroke(Qt::Key_Escape), Stroke::Do([&stayed](QWidget* dialog) {
                          Settle();
                          stayed = dialog->isVisible() && OpenSyncForm()->ModalResult == mrNone;
                      }),
                      Stroke::Do([&along](QWidget*) {
                          OpenSyncForm()->SetWindowState(TWindowState::wsMinimized);
                          Settle();
                          along = IsWindowEnabled(MainFormHandle()) && IsIconic(MainFormHandle());
                          OpenSyncForm()->SetWindowState(TWindowState::wsNormal);
                          ShowWindow(MainFormHandle(), SW_RESTORE);
                          Settle();
                      }),
                      CloseWhenReady()});
    SynchronizeFromMenu();
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_TRUE(stayed) << "the Esc typed during the comparison did not close the window";
    EXPECT_TRUE(along);
    EXPECT_EQ(OpenSyncForm(), nullptr);
}

TEST_F(SyncWindow, CtrlF3ComparesAPairOfAFolderAndAZipByContent)
{
    Write("right/a.txt", "same text\n");
    RunToolIn("right", "zip -q a.zip a.txt && rm a.txt");
    Write("left/a.txt", "same text\n");
    Start();
    Press(Qt::Key_Tab);
    CursorTo("a.zip");
    Press(Qt::Key_Return);
    Press(Qt::Key_Tab);
    // Enter compares; the pair is the first row; Ctrl+F3 compares its two files; Esc closes.
    AnswerNextDialog({Stroke(Qt::Key_Return), Stroke(Qt::Key_F3, Qt::ControlModifier), CloseWhenReady()});
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    SynchronizeFromMenu();
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(answeredTexts, (std::vector<std::string>{"Compare: The two files are identical!"}));
}

TEST_F(SyncWindow, ShiftF3ViewsAZipMemberFromATemporaryCopy)
{
    Write("right/a.txt", "zipped text\n");
    RunToolIn("right", "zip -q a.zip a.txt && rm a.txt");
    Write("left/a.txt", "other text\n");
    Start();
    Press(Qt::Key_Tab);
    CursorTo("a.zip");
    Press(Qt::Key_Return);
    Press(Qt::Key_Tab);
    // Enter compares; the pair is the first row; Shift+F3 views its right file, the member.
    AnswerNextDialog({Stroke(Qt::Key_Return), Stroke(Qt::Key_F3, Qt::ShiftModifier), CloseWhenReady()});
    SynchronizeFromMenu();
    EXPECT_EQ(UnusedAnswers(), 0u);
    // The viewer window was given a TAB-marked temporary copy of the member.
    const std::vector<std::string> viewed = ViewedTexts();
    ASSERT_EQ(viewed.size(), 1u) << "the viewer was not asked";
    const std::string given = viewed[0];
    std::string bytes;
    if (const auto host = kvhost::HostPathOf(given.substr(1))) {
        std::ifstream in(*host, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_EQ(given[0], '\t') << given;
    EXPECT_EQ(bytes, "zipped text\n");
}

TEST_F(SyncWindow, AnUnsupportedPairGetsTheWarningAndNoWindow)
{
    Write("left/plain.txt", "not an archive");
    Start({"L=c:\\left", "R=c:\\right"});
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    ShowSynchronizeDirs(Korvane->Handle(), "c:\\left\\plain.txt", "c:\\right");
    EXPECT_EQ(UnusedAnswers(), 0u);
    ASSERT_EQ(answeredTexts.size(), 1u);
    EXPECT_NE(answeredTexts[0].find("Synchronize only supports"), std::string::npos) << answeredTexts[0];
}

// A pair where one side lies inside the other is refused before Compare, with both named: with
// the right side inside the left, the run would copy files one level down and delete the
// originals; with the right side the left's parent, it would delete the left side's own files.
struct NestedPair {
    const char* label;
    const char* left;
    const char* right;
};

class NestedSyncPair : public SyncWindow, public ::testing::WithParamInterface<NestedPair> {};

TEST_P(NestedSyncPair, IsRefusedBeforeCompare)
{
    const NestedPair& p = GetParam();
    Write("left/a.txt", "master");
    Write("left/inner/b.txt", "inner");
    Start({std::string("L=") + p.left, std::string("R=") + p.right});
    int rows = -1;
    AnswerNextDialog({Stroke::Click("Subdirs"), Stroke::Click("Asymmetric"), Stroke::Click("Compare"),
                      Stroke::Do([&rows](QWidget*) { rows = OpenSyncForm()->ResultBox->Count(); }),
                      CloseWhenReady()});
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // the refusal
    SynchronizeFromMenu();
    EXPECT_EQ(UnusedAnswers(), 0u);
    ASSERT_EQ(answeredTexts.size(), 1u);
    const std::string told = kvwin::LowerText(answeredTexts[0]);
    EXPECT_NE(told.find("cannot be synchronized"), std::string::npos) << told;
    EXPECT_NE(told.find(p.left), std::string::npos) << told;
    EXPECT_NE(told.find(p.right), std::string::npos) << told;
    EXPECT_EQ(rows, 0) << "nothing was compared";
    EXPECT_EQ(Read("left/a.txt"), "master");
    EXPECT_EQ(Read("left/inner/b.txt"), "inner");
    EXPECT_FALSE(Exists("left/inner/inner"));
    EXPECT_FALSE(Exists("left/inner/a.txt"));
}

INSTANTIATE_TEST_SUITE_P(Pairs, NestedSyncPair,
                         ::testing::Values(NestedPair{"RightInsideLeft", "c:\\left", "c:\\left\\inner"},
                                           NestedPair{"RightIsLeftsParent", "c:\\left\\inner", "c:\\left"}),
                         [](const ::testing::TestParamInfo<NestedPair>& info) { return std::string(info.param.label); });

// Delete right from the context menu: the recycle choice is the main setting, turned round while
// Shift is held as the item is chosen.
TEST_F(SyncWindow, DeleteRightWithShiftHeldTurnsTheRecycleSettingRound)
{
    struct Case {
        bool useTrash;
        Qt::KeyboardModifiers held;
        bool toTrash;
    };
    const Case cases[] = {{false, Qt::ShiftModifier, true},
                          {true, Qt::ShiftModifier, false},
                          {true, Qt::NoModifier, true},
                          {false, Qt::NoModifier, false}};
    Start();
    const std::string trash = world.root + "/data/Trash/files";
    auto trashed = [&trash] {
        int n = 0;
        if (std::filesystem::exists(trash))
            for (const auto& f : std::filesystem::directory_iterator(trash))
                n += f.path().filename().string().rfind("a", 0) == 0 ? 1 : 0;
        return n;
    };
    for (const Case& c : cases) {
        Write("left/a.txt", "left");
        Write("right/a.txt", "right");
        UseTrash = c.useTrash;
        const int before = trashed();
        // Enter compares (the pair is the first row, selected); Delete right; Yes; Esc.
        AnswerNextDialog({Stroke(Qt::Key_Return), realform::FromContextMenu("Delete right", c.held), CloseWhenReady()});
        AnswerNextDialog({Stroke(Qt::Key_Return)});
        SynchronizeFromMenu();
        EXPECT_EQ(UnusedAnswers(), 0u) << c.useTrash << " " << c.held;
        EXPECT_FALSE(Exists("right/a.txt")) << c.useTrash << " " << c.held;
        EXPECT_EQ(Read("left/a.txt"), "left");
        EXPECT_EQ(trashed() - before, c.toTrash ? 1 : 0) << "trash " << c.useTrash << ", held " << c.held;
    }
}

// Minimised, the window takes the main window along; when the desktop opens the main window
// again, the synchronize window comes back in front of it and the main window stays disabled
// under it until the window closes.
TEST_F(SyncWindow, AMinimisedWindowComesBackWhenTheMainWindowIsOpenedAgain)
{
    Write("left/a.txt", "a");
    Start();
    bool back = false, mainDisabled = false;
    AnswerNextDialog({Stroke::Click("Compare"), Stroke::Do([&](QWidget* dialog) {
                          OpenSyncForm()->Widget()->showMinimized();
                          Settle();
                          ASSERT_TRUE(IsIconic(MainFormHandle()));
                          // The desktop's task bar opens the main window.
                          Korvane->Widget()->showNormal();
                          Korvane->Widget()->activateWindow();
                          ASSERT_TRUE(QTest::qWaitFor(
                              [dialog] {
                                  Settle();
                                  return !dialog->isMinimized();
                              },
                              3000));
                          back = dialog->isVisible() && !dialog->isMinimized() &&
                                 QApplication::activeWindow() == dialog->window();
                          mainDisabled = !IsWindowEnabled(MainFormHandle());
                      }),
                      CloseWhenReady()});
    SynchronizeFromMenu();
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_TRUE(back) << "the window is in front again";
    EXPECT_TRUE(mainDisabled) << "the main window waits for it";
    EXPECT_EQ(OpenSyncForm(), nullptr);
    EXPECT_TRUE(IsWindowEnabled(MainFormHandle()));
    EXPECT_EQ(CurrentOperationWindow(), HWND(0));
}

}  // namespace
