// The progress window driven as an engine drives it: the command protocol, Cancel and Esc,
// posted percents dropped when the next file starts, the second bar, and the window stack.
#include <gtest/gtest.h>

#include <QWidget>

#include "foundation/langunit.h"
#include "foundation/progress.h"
#include "foundation/windowprogress.h"
#include "platform/vcl/vcl_app.h"
#include "platform/win16/keystate.h"
#include "platform/win16/user.h"
#include "texts_world.h"

namespace {

class Progress : public TextsWorld {
protected:
    void SetUp() override
    {
        TextsWorld::SetUp();
        EnsureVclApplication();
        kvwin::ResetMessageQueueForTests();
        main_ = new TForm(nullptr);
        main_->SetCaption("Korvane");
        main_->SetBounds(100, 100, 640, 480);
        Application->MainForm = main_;
        main_->Show();
    }
    void TearDown() override
    {
        while (IsProgressWindowOpen())
            CloseCurrentProgressWindow();
        Application->MainForm = nullptr;
        delete main_;
        TextsWorld::TearDown();
    }
    TForm* main_ = nullptr;
};

TEST_F(Progress, ProtocolAsAnEngineDrivesIt)
{
    HWND h = OpenFileProgress(true);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(ProgressActive, 1);
    EXPECT_FALSE(IsWindowEnabled(main_->Handle())) << "the owner is disabled while it is up";
    ProgressSetAction(h, "Copying:");
    EXPECT_EQ(CurrentProgressWindow->Action->Caption(), "Copying:");
    EXPECT_FALSE(ProgressSetText(h, "a.txt"));
    EXPECT_EQ(CurrentProgressWindow->TextField->Caption(), "a.txt");
    EXPECT_FALSE(ProgressSetPercent(h, 40, true));
    EXPECT_EQ(CurrentProgressWindow->PercentBar->Percent(), 40);
    EXPECT_FALSE(ProgressSetPercent(h, 150, true)) << "out of range: no move, still an answer";
    EXPECT_EQ(CurrentProgressWindow->PercentBar->Percent(), 40);
    CurrentProgressWindow->CancelButton->Click();
    EXPECT_TRUE(ProgressSetPercent(h, 50, true)) << "Cancel is answered through command 120";
    EXPECT_TRUE(ProgressSetText(h, "b.txt"));
    // The close box does not close it; the operation does.
    SendMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(IsProgressWindowOpen());
    CloseProgressWindow(h);
    EXPECT_EQ(h, 0u);
    EXPECT_FALSE(IsProgressWindowOpen());
    EXPECT_EQ(ProgressActive, 0);
    EXPECT_TRUE(IsWindowEnabled(main_->Handle()));
}

// The From and To line: both paths shortened for a message under texts 662 and 663, the same
// line an operation's run shows for the names it works on.
TEST_F(Progress, FromAndToLineShortensBothPaths)
{
    HWND h = OpenFileProgress(true);
    ASSERT_NE(h, 0u);
    const std::string longPath = "C:\\first\\second\\third\\fourth\\" + std::string(30, 'd') + "\\name.txt";
    SetProgressFromTo(h, "C:\\a.txt", longPath.c_str());
    EXPECT_EQ(CurrentProgressWindow->TextField->Caption(),
              std::string(LangStr(662)) + "C:\\a.txt\r" + LangStr(663) + "C:\\first\\...\\" + std::string(30, 'd') +
                  "\\name.txt");
    WindowProgress run(h);
    run.ShowNames("C:\\b.txt", "D:\\c.txt");
    EXPECT_EQ(CurrentProgressWindow->TextField->Caption(),
              std::string(LangStr(662)) + "C:\\b.txt\r" + LangStr(663) + "D:\\c.txt");
    CloseProgressWindow(h);
}

// The window a pack command gives its driver: none until the driver first shows progress, then
// over the owner with the layout asked for, closed with the object; none over a window already
// open (the user's stop is still seen) and none without an owner.
TEST_F(Progress, OnDemandWindowOpensAtTheFirstShowAndClosesWithTheRun)
{
    {
        ProgressWindowOnDemand progress(main_->Handle(), 2);
        EXPECT_FALSE(IsProgressWindowOpen()) << "nothing shown yet";
        progress.ShowAction("ZIP prep:");
        ASSERT_TRUE(IsProgressWindowOpen());
        EXPECT_EQ(progress.Window(), LastProgressHandle);
        EXPECT_EQ(CurrentProgressWindow->Action->Caption(), "ZIP prep:");
        EXPECT_EQ(CurrentProgressWindow->Layout, 2);
        {
            ProgressWindowOnDemand inner(main_->Handle(), 1);
            inner.ShowText("b.txt");
            EXPECT_EQ(inner.Window(), 0u) << "a window is open already";
            CurrentProgressWindow->CancelButton->Click();
            EXPECT_TRUE(inner.Cancelled());
            inner.ClearCancel();
        }
        EXPECT_TRUE(IsProgressWindowOpen()) << "the inner run leaves the outer window";
    }
    EXPECT_FALSE(IsProgressWindowOpen());
    ProgressWindowOnDemand ownerless(0, 1);
    ownerless.ShowPercent(10, true);
    EXPECT_FALSE(IsProgressWindowOpen());
}

// The busy window of an outside packer's run, asked of the dialogs: open with its text while the
// progress lives, none without an owner or over an open window; an answerer without dialogs
// opens none but still sees the user's stop.
TEST_F(Progress, BusyWindowOfTheDialogsLivesWithItsProgress)
{
    DialogQuestions dialogs;
    {
        const std::unique_ptr<EngineProgress> busy = dialogs.ShowBusy(main_->Handle(), "Packing...");
        ASSERT_TRUE(IsProgressWindowOpen());
        EXPECT_EQ(busy->Window(), LastProgressHandle);
        EXPECT_EQ(CurrentProgressWindow->TextField->Caption(), "Packing...");
        const std::unique_ptr<EngineProgress> inner = dialogs.ShowBusy(main_->Handle(), "Again");
        EXPECT_EQ(inner->Window(), 0u) << "a window is open already";
        CurrentProgressWindow->CancelButton->Click();
        EXPECT_TRUE(busy->Cancelled());
        busy->ClearCancel();
    }
    EXPECT_FALSE(IsProgressWindowOpen());
    EXPECT_EQ(dialogs.ShowBusy(0, "x")->Window(), 0u);
    EXPECT_FALSE(IsProgressWindowOpen());
    CancelAllQuestions noUser;
    const std::unique_ptr<EngineProgress> silent = noUser.ShowBusy(main_->Handle(), "x");
    EXPECT_FALSE(IsProgressWindowOpen());
    ProgressAbort = 1;
    EXPECT_TRUE(silent->Cancelled()) << "the user's stop is still seen";
    silent->ClearCancel();
    EXPECT_FALSE(silent->Cancelled());
}

TEST_F(Progress, EscAbortsOnceAndShiftEscDoesNot)
{
    HWND h = OpenFileProgress(true);
    int handlerCalls = 0;
    ProgressSetCancelHandler([&](TObject*) { ++handlerCalls; });
    EXPECT_TRUE(ProgressHasCancelHandler());
    WORD key = VK_ESCAPE;
    CurrentProgressWindow->FormKeyDown(CurrentProgressWindow, key, ssShift);
    EXPECT_EQ(ProgressAbort, 0);
    key = VK_ESCAPE;
    CurrentProgressWindow->FormKeyDown(CurrentProgressWindow, key, 0);
    EXPECT_EQ(ProgressAbort, 1);
    key = VK_ESCAPE;
    CurrentProgressWindow->FormKeyDown(CurrentProgressWindow, key, 0);
    EXPECT_EQ(handlerCalls, 1) << "further keys do nothing after an abort";
    CloseProgressWindow(h);
    EXPECT_EQ(OpenFileProgress(true) != 0, true);
    EXPECT_EQ(ProgressAbort, 0) << "cleared on every opening";
}

// The stop a window took belongs to the operations running under the open windows: it holds while
// a window covered by the one that took it is still open, and ends when the last window closes,
// so that a run without a window of its own starts without it; a stop set while no window is
// open stays for the run that waits.
TEST_F(Progress, TheStopAWindowTookEndsWithTheLastWindow)
{
    HWND outer = OpenFileProgress(true);
    HWND inner = OpenFileProgress(true);
    WORD key = VK_ESCAPE;
    CurrentProgressWindow->FormKeyDown(CurrentProgressWindow, key, 0);
    ASSERT_TRUE(GetProgressAbort());
    CloseProgressWindow(inner);
    EXPECT_TRUE(GetProgressAbort()) << "the outer operation still sees the stop";
    CloseProgressWindow(outer);
    EXPECT_FALSE(GetProgressAbort()) << "the stop ended with the last window";
    WindowProgress windowless;
    EXPECT_FALSE(windowless.Cancelled());
    ProgressAbort = 1;
    EXPECT_TRUE(windowless.Cancelled()) << "a stop set with no window open is seen";
    HWND busy = OpenBusyWindow(main_->Handle(), "Korvane", "x");
    ProgressAbort = 1;
    CloseProgressWindow(busy);
    EXPECT_TRUE(windowless.Cancelled()) << "a stop no window took outlives a window";
    windowless.ClearCancel();
}

TEST_F(Progress, PostedPercentsOfThePreviousFileAreDropped)
{
    HWND h = OpenProgressWindowFor(0, 2);
    ProgressSetTotal(h, 1000);
    ProgressSetPercent(h, 90, false);
    ProgressSetFileBytes(h, 500, 200);
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, h, WM_ASYNCPERCENT, WM_ASYNCPERCENT, PM_NOREMOVE));
    ProgressSetPercent(h, 50, true);
    EXPECT_EQ(CurrentProgressWindow->SecondPercentBar->Percent(), 60) << "(500*100 + 50*200) / 1000";
    Application->ProcessMessages();
    EXPECT_EQ(CurrentProgressWindow->PercentBar->Percent(), 50) << "the dropped 90 never came";
}

TEST_F(Progress, WithoutTotalTheSecondBarStays)
{
    HWND h = OpenProgressWindowFor(0, 2);
    ProgressSetFileBytes(h, 500, 200);
    ProgressSetPercent(h, 50, true);
    EXPECT_EQ(CurrentProgressWindow->SecondPercentBar->Percent(), 0);
}

TEST_F(Progress, HandleZeroDoesNothing)
{
    EXPECT_FALSE(ProgressSetText(0, "x"));
    EXPECT_FALSE(ProgressSetPercent(0, 10, true));
    ProgressSetAction(0, "x");
    ProgressSetPercent2(0, 5);
}

TEST_F(Progress, AThirdWindowStacksAndEachCloseRestoresTheOneBelow)
{
    TForm second(nullptr);
    second.Show();
    HWND a = OpenProgressWindowFor(0, 1);
    HWND b = OpenProgressWindowFor(second.Handle(), 1);
    HWND c = OpenProgressWindowFor(0, 1);
    EXPECT_EQ(CurrentProgressWindow->Handle(), c);
    EXPECT_EQ(PreviousProgressWindow->Handle(), b);
    CloseProgressWindow(c);
    EXPECT_EQ(CurrentProgressWindow->Handle(), b);
    CloseProgressWindow(b);
    EXPECT_TRUE(IsWindowEnabled(second.Handle()));
    ASSERT_NE(CurrentProgressWindow, nullptr) << "the first window is still known";
    EXPECT_EQ(CurrentProgressWindow->Handle(), a);
    CloseProgressWindow(a);
    EXPECT_TRUE(IsWindowEnabled(main_->Handle()));
    EXPECT_FALSE(IsProgressWindowOpen());
}

TEST_F(Progress, PercentPanelFillRoundsToNearest)
{
    TForm f(nullptr);
    auto* p = new TPercentPanel(&f);
    p->SetParent(&f);
    p->SetBounds(0, 0, 401, 23);
    p->SetPercent(33);
    EXPECT_EQ(p->FillWidth(), 132);
    p->SetPercent(250);
    EXPECT_EQ(p->Percent(), 100);
}

TEST_F(Progress, EachLayoutRendersAtItsSize)
{
    const int heights[] = {124, 124, 148, 96, 78};
    for (WORD layout = 0; layout <= 4; ++layout) {
        SCOPED_TRACE(layout);
        HWND h = OpenProgressWindowFor(0, layout);
        EXPECT_EQ(CurrentProgressWindow->ClientWidth(), 447);
        EXPECT_EQ(CurrentProgressWindow->ClientHeight(), heights[layout]);
        const QPixmap shot = CurrentProgressWindow->Widget()->grab();
        EXPECT_EQ(shot.height(), heights[layout]);
        CloseProgressWindow(h);
    }
}

}  // namespace
