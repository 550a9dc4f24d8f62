// The synchronize window with one side on a connection to vsftpd, as a user reaches it: Ctrl+N
// and the server's address in one panel, Commands > Synchronize Dirs, the window and its start
// dialog driven with real keys and clicks; the result checked on both disks with diff.
#include <gtest/gtest.h>

#include <QTest>

#include "mainwin/realform.h"
#include "remote/ftpsession.h"
#include "tools/cmpmain.h"
#include "peers/vsftpd_peer.h"

namespace {

using realform::Stroke;

class SyncWithServer : public RealFormTest {
protected:
    void SetUp() override
    {
        RealFormTest::SetUp();
        ASSERT_TRUE(server.Start(Host("served"), world.root + "/vsftpd")) << "vsftpd does not accept connections";
    }
    void TearDown() override
    {
        for (int n = 0; n < SlotCount; ++n)
            FreeSlotConnection(n);
        RealFormTest::TearDown();
    }

    // Ctrl+N and the server's address: the active panel shows the served folder.
    void ConnectActivePanel()
    {
        AnswerNextDialog({server.Url(Host("served")).c_str(), Stroke(Qt::Key_Return)});
        Press(Qt::Key_N, Qt::ControlModifier);
        ASSERT_EQ(UnusedAnswers(), 0u) << "the address was asked";
        Settle();
    }
    // Commands > Synchronize Dirs (its eleventh row).
    void SynchronizeFromMenu()
    {
        Press(Qt::Key_C, Qt::AltModifier);
        for (int i = 0; i < 10; ++i)
            Press(Qt::Key_Down);
        Press(Qt::Key_Return);
        Settle();
    }
    // A file's date, to the minute the server's listing shows.
    void Date(const std::string& rel, const char* when)
    {
        RunToolIn(".", std::string("touch -d \"$(date -d '") + when + "' '+%Y-%m-%d %H:%M:00')\" '" + rel + "'");
    }
    // Stroke that records what the window's rows want to do, after the window compared again.
    Stroke RecordActions()
    {
        return Stroke::Do([this](QWidget*) {
            TCmpForm* form = ::SyncWindow();
            ASSERT_NE(form, nullptr);
            actions.clear();
            for (int entry : form->Rows) {
                const tCompareFileItem* e = CompareEntryAt(*form->Sync.Entries, entry);
                if (e->Presence != psHeader)
                    actions.push_back(e->Name + "=" + std::to_string(e->Action));
            }
        });
    }

    kvtest::VsftpdPeer server;
    std::vector<std::string> actions;
};

TEST_F(SyncWithServer, BothWaysLeavesTheServedTreeAndTheFolderAlikeAndEqualAfterwards)
{
    Write("served/only_served.txt", "from the server");
    Write("served/newer.txt", "newer on the server");
    Write("right/newer.txt", "older here");
    Write("served/same.txt", "same");
    Write("right/same.txt", "same");
    Write("right/only_here.txt", "from here");
    Write("right/sub/deep.txt", "deep");
    Write("right/older.txt", "newer here");
    Write("served/older.txt", "older on the server");
    Date("served/newer.txt", "-1 hour");
    Date("right/newer.txt", "-3 hours");
    Date("served/same.txt", "-2 hours");
    Date("right/same.txt", "-2 hours");
    Date("right/older.txt", "-1 hour");
    Date("served/older.txt", "-3 hours");
    Start();
    ConnectActivePanel();
    ASSERT_EQ(PanelPath(LeftPanel), "0:" + Host("served"));
    // The first synchronize with a connection warns once; then Subdirs, Compare, Synchronize, the
    // start dialog's OK, and the rows as the window compared them again before Esc closes it.
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    AnswerNextDialog({Stroke::Click("Subdirs"), Stroke::Click("Compare"), Stroke::Click("Synchronize..."),
                      RecordActions(), Stroke(Qt::Key_Escape)});
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // overwrites are confirmed: newer.txt is replaced
    SynchronizeFromMenu();
    EXPECT_EQ(UnusedAnswers(), 0u);
    // The address, the warning, the window, the start dialog, the one overwrite question.
    EXPECT_EQ(answeredTitles, (std::vector<std::string>{"ftp", "Korvane", "Synchronize directories", "Synchronize",
                                                         "Korvane"}));
    RunToolIn(".", "diff -r served right");
    EXPECT_EQ(Read("right/newer.txt"), "newer on the server");
    EXPECT_EQ(Read("served/older.txt"), "newer here");
    EXPECT_EQ(actions, (std::vector<std::string>{"newer.txt=0", "older.txt=0", "only_here.txt=0", "only_served.txt=0",
                                                  "same.txt=0", "sub\\deep.txt=0"}))
        << "after the run every pair compares equal";
}

}  // namespace
