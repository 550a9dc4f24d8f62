// The main form's messages from the system and other programs: change-directory requests read
// within their data, re-reads nested and posted, the re-read on return to the program, the
// divider's popup choice in time.
#include <gtest/gtest.h>

#include <fstream>

#include <filesystem>
#include <string>

#include "mainform_world.h"
#include "foundation/fileio.h"
#include "foundation/timefuncs.h"
#include "foundation/menuwalk.h"
#include "foundation/progress.h"
#include "panels/drivetip.h"
#include "panels/quicksearch.h"
#include "platform/win16/ticks.h"

namespace fs = std::filesystem;

namespace {

// The folders a and b exist before a test makes its form, so both panels can be sent to them as
// C:\a and C:\b.
class MainEvents : public MainFormWorld {
protected:
    void SetUp() override
    {
        MainFormWorld::SetUp();
        for (const char* d : {"a", "b"})
            fs::create_directories(world.home + "/" + d);
    }
    // Takes the size apart from the text, so a test can claim fewer bytes than it passes. The text
    // has to live until SendMessage returns, because cds holds just a pointer to it.
    LRESULT SendChangeDir(TKORVANE& f, const std::string& bytes, DWORD size, DWORD data = 0x4443)
    {
        COPYDATASTRUCT cds{};
        cds.dwData = data;
        cds.cbData = size;
        cds.lpData = const_cast<char*>(bytes.data());
        return SendMessage(f.Handle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    }
    static std::string Dir(PanelSide side) { return GetPanelDir(side); }
    // The drive tip the main window shows now (nullptr: none on the screen).
    static TDriveTip* ShownDriveTip(TKORVANE& f)
    {
        for (int i = 0; i < f.ComponentCount(); ++i)
            if (auto* tip = dynamic_cast<TDriveTip*>(f.Components(i)); tip != nullptr && tip->Visible())
                return tip;
        return nullptr;
    }
};

TEST_F(MainEvents, AChangeDirRequestSetsBothPanelsAndSwapsWithS)
{
    TKORVANE& f = Make();
    kvwin::ProcessMessages();
    // The request is the first path, a carriage return, the second path, a zero byte and then
    // flags. With S the first path goes to the active panel: with the right one active, C:\a lands
    // on the right. The zero is appended as a char because text built from a literal would end
    // there.
    std::string request = std::string("C:\\a\rC:\\b") + '\0' + "S";
    ActivePanel = LeftPanel;
    SendChangeDir(f, request, static_cast<DWORD>(request.size()));
    // The request itself just stores the paths; the panels change when the posted messages run.
    kvwin::ProcessMessages();
    EXPECT_EQ(Dir(LeftPanel), "C:\\a\\");
    EXPECT_EQ(Dir(RightPanel), "C:\\b\\");
    ActivePanel = RightPanel;
    SendChangeDir(f, request, static_cast<DWORD>(request.size()));
    kvwin::ProcessMessages();
    EXPECT_EQ(Dir(LeftPanel), "C:\\b\\");
    EXPECT_EQ(Dir(RightPanel), "C:\\a\\");
}

TEST_F(MainEvents, ARequestIsReadOnlyWithinItsDataAndItsPathsAreCut)
{
    TKORVANE& f = Make();
    kvwin::ProcessMessages();
    // No carriage return: nothing happens.
    const std::string plain = std::string("C:\\a") + '\0';
    EXPECT_EQ(SendChangeDir(f, plain, static_cast<DWORD>(plain.size())), 0);
    EXPECT_TRUE(f.ChangeDirPath(LeftPanel).empty());
    // Another dwData: nothing.
    const std::string request = std::string("C:\\a\rC:\\b") + '\0';
    EXPECT_EQ(SendChangeDir(f, request, static_cast<DWORD>(request.size()), 0x1234), 0);
    // cbData short of the text: only the bytes within it count (the right path is cut).
    ActivePanel = LeftPanel;
    // Seven bytes hold C:\a (4), the carriage return (1) and C: (2), so the right path ends in the
    // middle.
    EXPECT_EQ(SendChangeDir(f, request, 7), 1);
    EXPECT_EQ(f.ChangeDirPath(LeftPanel), "C:\\a");
    EXPECT_EQ(f.ChangeDirPath(RightPanel), "C:");
    kvwin::ProcessMessages();
    // A 600-character path is cut to 511.
    const std::string longPath = "C:\\" + std::string(597, 'x');
    const std::string big = longPath + "\r" + longPath + '\0';
    SendChangeDir(f, big, static_cast<DWORD>(big.size()));
    EXPECT_EQ(f.ChangeDirPath(LeftPanel).size(), 511u);
    EXPECT_EQ(f.ChangeDirPath(RightPanel).size(), 511u);
}

TEST_F(MainEvents, RereadsPostedInARowRunTwiceAndBit8WaitsForTheProgressWindow)
{
    TKORVANE& f = Make();
    kvwin::ProcessMessages();
    // Just before each re-read is handled a new file appears: each one the list shows was read.
    static std::string home;
    // The filter is a lambda without captures and reaches these through static storage, which
    // keeps its values between runs of the test and is therefore set again below.
    static int handled = 0;
    home = world.home;
    handled = 0;
    // Returning false lets the message go on to the form. reread2.txt does not exist until the
    // second message is about to be handled, so finding it in the list proves that this one was
    // read too and not merged with the first.
    kvwin::SetMessageFilter([](MSG& m) {
        if (m.message == WM_REREADPANELS)
            std::ofstream(home + "/reread" + std::to_string(++handled) + ".txt") << "x";
        return false;
    });
    PostMessage(f.Handle(), WM_REREADPANELS, 1, 0);
    PostMessage(f.Handle(), WM_REREADPANELS, 1, 0);
    kvwin::ProcessMessages();
    kvwin::SetMessageFilter(nullptr);
    auto listed = [](const char* name) { return PanelFileList(LeftPanel)->FindName(-1, name) >= 0; };
    EXPECT_EQ(handled, 2);
    EXPECT_TRUE(listed("reread1.txt"));
    EXPECT_TRUE(listed("reread2.txt")) << "the second re-read ran too";
    std::ofstream(world.home + "/later.txt") << "x";
    // The flag alone stands for an open progress window. The call with 1 | 8 leaves later.txt out;
    // the call without bit 8 then reads it, so the file was there to be found.
    ProgressActive = 1;
    f.RereadPanels(1 | 8, 0);
    ProgressActive = 0;
    EXPECT_FALSE(listed("later.txt")) << "bit 8 waits while the progress window is open";
    f.RereadPanels(1, 0);
    EXPECT_TRUE(listed("later.txt"));
}

TEST_F(MainEvents, ReturningToTheProgramRereadsTheLocalPanelsOutsideNoreread)
{
    TKORVANE& f = Make();
    kvwin::ProcessMessages();
    static std::vector<WPARAM> posted;
    posted.clear();
    kvwin::SetMessageFilter([](MSG& m) {
        if (m.message == WM_REREADPANELS)
            posted.push_back(m.wParam);
        return m.message == WM_REREADPANELS;
    });
    RereadOnActivate = 1;
    f.WMActivate(1);
    kvwin::ProcessMessages();
    // 3 is bit 1 for the left panel plus bit 2 for the right one.
    EXPECT_EQ(posted, std::vector<WPARAM>{3});
    // A drive listed in noreread is left alone.
    posted.clear();
    NoRereadDrives = "C";
    RereadOnActivate = 1;
    // Both panels stand on C:, so with that drive excluded nothing is left to post; the request is
    // used up all the same.
    f.WMActivate(1);
    kvwin::ProcessMessages();
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(RereadOnActivate, 0);
    kvwin::SetMessageFilter(nullptr);
}

TEST_F(MainEvents, TheDividerPopupsChoiceCountsOnlyWithin200Ms)
{
    TKORVANE& f = Make();
    // The choice comes as an ordinary WM_COMMAND, and the time of the menu tells whether it
    // belongs to the popup. Offset 3 is the 50/50 entry.
    SplitRatioMenuTime = static_cast<LONG>(GetTickCount());
    SendMessage(f.Handle(), WM_COMMAND, kSplitRatioFirstId + 3, 0);
    EXPECT_EQ(f.CurrentDivider(), 500);
    // Moves off 500, so that a late choice taken by mistake would show.
    f.SetDivider(300);
    SplitRatioMenuTime = static_cast<LONG>(GetTickCount()) - 1000;
    SendMessage(f.Handle(), WM_COMMAND, kSplitRatioFirstId + 3, 0);
    EXPECT_EQ(f.CurrentDivider(), 300);
    SplitRatioMenuTime = -1;
}

TEST_F(MainEvents, ADeviceChangeRefreshesTheDriveBarsAndRechecksTheDrives)
{
    TKORVANE& f = Make();
    kvwin::ProcessMessages();
    static std::vector<WPARAM> posted;
    posted.clear();
    kvwin::SetMessageFilter([](MSG& m) {
        if (m.message == WM_REREADPANELS)
            posted.push_back(m.wParam);
        return m.message == WM_REREADPANELS;
    });
    // A drive that reported correct file times is forgotten: it may be another medium now.
    world.Write("timed.txt");
    const FsHandle h = FsOpen("c:\\timed.txt", fmOpenRead | fmShareDenyNone);
    const DWORD time = FsGetFileTime(h);
    FsClose(h);
    SetExtractedFileTime("c:\\timed.txt", time);
    EXPECT_EQ(SendMessage(f.Handle(), WM_DEVICECHANGE, 7, 0), TRUE);
    // Forgotten: the drive's next file is looked at and gets its time (another year).
    const DWORD other = time ^ (1u << 25);
    SetExtractedFileTime("c:\\timed.txt", other);
    const FsHandle again = FsOpen("c:\\timed.txt", fmOpenRead | fmShareDenyNone);
    EXPECT_EQ(FsGetFileTime(again), other);
    FsClose(again);
    kvwin::ProcessMessages();
    // 4 is the bit for the drive bars; the drives themselves are checked later, by timer 7.
    EXPECT_EQ(posted, std::vector<WPARAM>{4});
    EXPECT_TRUE(f.TimerRunning(7));
    // The re-check (timer 7): a panel whose drive is gone goes to the default drive root.
    posted.clear();
    SetPanelPath(LeftPanel, "Q:\gone");
    SendMessage(f.Handle(), WM_TIMER, 7, 0);
    kvwin::ProcessMessages();
    kvwin::SetMessageFilter(nullptr);
    EXPECT_FALSE(f.TimerRunning(7));
    EXPECT_EQ(std::string(GetPanelDir(LeftPanel)), "c:\\");
    // Both local panels and the drive bars are read again.
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.back(), 7u);
}

TEST_F(MainEvents, ADroppedDownDriveListShowsTheDriveTipUntilItCloses)
{
    Put("Configuration", "DrivetipDelay", "10");
    TKORVANE& f = Make();
    kvwin::ProcessMessages();
    TMyComboBox* drives = f.DrivesOf(LeftPanel);
    drives->SetFocus();
    drives->SetDroppedDown(true);
    ASSERT_TRUE(drives->DroppedDown());
    EXPECT_TRUE(f.TimerRunning(4)) << "opening the list starts the tip's delay";
    EXPECT_EQ(ShownDriveTip(f), nullptr);
    SendMessage(f.Handle(), WM_TIMER, 4, 0);
    EXPECT_FALSE(f.TimerRunning(4)) << "the delay runs once";
    ASSERT_NE(ShownDriveTip(f), nullptr);
    EXPECT_EQ(ShownDriveTip(f)->DriveList, drives);
    EXPECT_TRUE(ShownDriveTip(f)->Texts.At('C').has_value()) << "a row for drive C:";
    drives->SetDroppedDown(false);
    EXPECT_EQ(ShownDriveTip(f), nullptr) << "closing the list hides the tip";
    EXPECT_FALSE(f.TimerRunning(4));
}

TEST_F(MainEvents, ATipTimerAfterTheListClosedShowsNothing)
{
    TKORVANE& f = Make();
    kvwin::ProcessMessages();
    TMyComboBox* drives = f.DrivesOf(RightPanel);
    drives->SetDroppedDown(true);
    drives->SetDroppedDown(false);
    EXPECT_FALSE(f.TimerRunning(4));
    // A WM_TIMER already queued can arrive after its timer was stopped. Sending one by hand stands
    // for that case.
    SendMessage(f.Handle(), WM_TIMER, 4, 0);
    EXPECT_EQ(ShownDriveTip(f), nullptr);
}

TEST_F(MainEvents, AMenuLetterThatMatchesNothingClosesTheMenu)
{
    TKORVANE& f = Make();
    // The high word of the answer to WM_MENUCHAR holds the action, and 1 there closes the menu.
    EXPECT_EQ(SendMessage(f.Handle(), WM_MENUCHAR, 'q', 0), 0x10000);
}

}  // namespace

namespace {

// Losing the activation ends a divider drag where it stands and closes the quick-search popup.
TEST_F(MainEvents, DeactivationEndsADividerDragAndClosesTheQuickSearch)
{
    TKORVANE& f = Make();
    kvwin::ProcessMessages();
    const int cw = f.ClientWidth();
    const int leftBefore = f.LeftPanel->Width();
    f.SplitPanelMouseDown(TMouseButton::mbLeft, ssShift, 0, 5);
    // The x is relative to the divider itself: with a client width of 800 and the divider at 398,
    // 30 percent gives 240 - 398 = -158. Shift makes it snap, so the checks compare with where the
    // divider stands and not with 30 percent.
    f.SplitPanelMouseMove(ssShift, cw * 30 / 100 - f.SplitPanel->Left(), 5);
    ASSERT_EQ(f.LeftPanel->Width(), leftBefore);
    f.WMActivate(0);
    EXPECT_FALSE(f.Dragging());
    EXPECT_EQ(f.LeftPanel->Width(), f.SplitPanel->Left()) << "the panels took the dragged divider";
    EXPECT_NE(f.LeftPanel->Width(), leftBefore);

    ShowQuickSearch(LeftPanel, 'a', f.ListOf(LeftPanel)->Font(), true);
    ASSERT_NE(QuickSearchWindow, HWND(0));
    f.WMActivateApp(true);
    EXPECT_NE(QuickSearchWindow, HWND(0)) << "activation leaves it open";
    f.WMActivateApp(false);
    EXPECT_EQ(QuickSearchWindow, HWND(0));
}

}  // namespace
