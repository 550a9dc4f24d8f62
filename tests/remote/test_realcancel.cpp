// Cancel on a remote operation's progress window while the server stalls: a download, an upload,
// a delete and a server-to-server copy each stop at once, their transport (both transports of
// the copy) aborted in the middle of its wait for the server's reply, instead of when the reply
// comes at last. The servers are scripted; the stalling one holds a final reply back until the
// client speaks or 5 s have passed, and the user clicks Cancel as the hold begins.
#include <gtest/gtest.h>

// The program's sockets header before the host's: the host's names are macros.
#include "remote/tovinftp.h"
#include "foundation/windowprogress.h"
#include "mainwin/realform.h"
#include "remote/ftpsession.h"
#include "remote/ftptransfer.h"
#include "remote/remoteops.h"
#include "remote/s2scopy.h"
#include "peers/ftp_script_server.h"

namespace {

using kvtest::FtpScriptServer;
using kvtest::FtpStep;
using realform::Stroke;
using Steps = std::vector<FtpStep>;
using Hold = FtpScriptServer::Hold;

Steps Login()
{
    return {{"USER me", "331 Password please\r\n"},
            {"PASS pw", "230 Logged in\r\n"},
            {"SYST", "215 UNIX Type: L8\r\n"},
            {"FEAT", "211 End\r\n"}};
}

// A command whose reply opens the transfer at once and whose final reply the server holds.
FtpStep Stalled(const char* command)
{
    FtpStep step{command, "150 Opening\r\n"};
    step.final = "226 Done\r\n";
    step.hold = true;
    return step;
}

FtpStep Passive()
{
    FtpStep step{"PASV"};
    step.pasv = true;
    return step;
}

class RemoteCancel : public RealFormTest {
protected:
    void TearDown() override
    {
        for (int n = 0; n < SlotCount; ++n)
            FreeSlotConnection(n);
        RealFormTest::TearDown();
    }

    // Slot n, connected to server as the panels connect it.
    void Open(int n, FtpScriptServer& server)
    {
        ASSERT_TRUE(CreateSlotConnection(n, Korvane->Handle(), false, false));
        TProtoFtp& t = *GetSlotConnection(n);
        t.hostname = "127.0.0.1:" + std::to_string(server.Port());
        t.username = "me";
        t.password = "pw";
        ASSERT_EQ(t.Connect(true), ConnectOk);
    }

    // As a held reply's hold begins, the user clicks Cancel on the progress window: the click is
    // posted to the window's thread, where the operation's wait runs the events.
    void ClickCancelOnHold(Steps& steps)
    {
        for (FtpStep& step : steps)
            if (step.hold)
                step.onHold = [clicked = clicked_] {
                    QMetaObject::invokeMethod(QCoreApplication::instance(), [clicked] {
                        if (CurrentProgressWindow != nullptr && CurrentProgressWindow->Widget()->isVisible())
                            *clicked = realform::ClickButton(CurrentProgressWindow->Widget(), "Cancel");
                    }, Qt::QueuedConnection);
                };
    }

    std::shared_ptr<bool> clicked_ = std::make_shared<bool>(false);
};

// Each operation against one or two servers, one of which stalls. The operation must be back
// while the stalling server still holds its reply, or once the client broke the silence itself;
// a client that only noticed the Cancel when the reply came lets the hold run out.
TEST_F(RemoteCancel, CancelAbortsTheTransportWhileTheServerStalls)
{
    struct Row {
        const char* what;
        Steps first;   // slot 0: the operation's server (the copy's source)
        Steps second;  // slot 1: the copy's target; none for the others
        std::function<void(HWND)> run;
        int boxes;          // the boxes the operation shows, answered with Enter
        bool firstHolds;    // which server stalls
        const char* report; // the last box's text, when it reports the abort
    };
    FtpStep retr = Stalled("RETR a.bin");
    retr.sendData = true;
    FtpStep stor = Stalled("STOR up.txt");
    stor.takeData = true;
    FtpStep dele{"DELE a.txt", ""};
    dele.final = "250 Deleted\r\n";
    dele.hold = true;
    const TRemoteEntries file{{"a.bin", 0, 0, 0, 0, 0}};
    const auto copy = [&file](HWND owner) {
        CopyServerToServer(owner, *GetSlotConnection(0), *GetSlotConnection(1), file, "", 'I', LeftPanel, false);
    };
    // From the left panel the target is the passive server: its final reply is read first.
    FtpStep list{"LIST", "150 Here comes the listing\r\n"};
    list.sendData = true;
    list.final = "226 Done\r\n";
    const Steps source{{"PWD", "257 \"/\"\r\n"}, {"TYPE I", "200 ok\r\n"}, {"PORT 127,0,0,1,4,1", "200 ok\r\n"}};
    const Steps target{{"PWD", "257 \"/\"\r\n"}, {"TYPE A", "200 ok\r\n"}, Passive(), list,
                       {"TYPE I", "200 ok\r\n"}, {"PASV", "227 Entering Passive Mode (127,0,0,1,4,1)\r\n"}};
    const auto with = [](Steps steps, const Steps& more) {
        steps.insert(steps.end(), more.begin(), more.end());
        return steps;
    };
    Write("left/up.txt", "upload me");
    const Row rows[] = {
        {"download", {{"TYPE I", "200 ok\r\n"}, Passive(), retr}, {},
         [&file](HWND owner) { DownloadFiles(owner, "C:\\right", file, 'I', 0); }, 1, true, nullptr},
        {"upload", {{"TYPE I", "200 ok\r\n"}, Passive(), stor}, {},
         [](HWND owner) { UploadOneFile(owner, 0, "C:\\left\\up.txt", "up.txt", nullptr, 'I'); }, 0, true, nullptr},
        {"delete", {dele}, {},
         [](HWND owner) { DeleteRemoteFiles(owner, 0, TRemoteEntries{TRemoteEntry{"a.txt"}}, true); }, 1, true, nullptr},
        {"copy, the target stalls", with(source, {{"RETR a.bin", "150 Opening\r\n226 Done\r\n"}}),
         with(target, {Stalled("STOR a.bin")}), copy, 1, false, "Transfer aborted!"},
        {"copy, the source stalls", with(source, {Stalled("RETR a.bin")}),
         with(target, {{"STOR a.bin", "150 Opening\r\n226 Done\r\n"}}), copy, 1, true, "Transfer aborted!"},
    };
    Start();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Steps first = with(Login(), row.first), second = with(Login(), row.second);
        ClickCancelOnHold(first);
        ClickCancelOnHold(second);
        FtpScriptServer one("220 ready\r\n", first);
        std::unique_ptr<FtpScriptServer> two;
        ASSERT_NO_FATAL_FAILURE(Open(0, one));
        if (!row.second.empty()) {
            two = std::make_unique<FtpScriptServer>("220 ready\r\n", second);
            ASSERT_NO_FATAL_FAILURE(Open(1, *two));
        }
        FtpScriptServer& stalling = row.firstHolds ? one : *two;
        *clicked_ = false;
        answeredTexts.clear();
        for (int i = 0; i < row.boxes; ++i)
            AnswerNextDialog({Stroke(Qt::Key_Return)});
        row.run(Korvane->Handle());
        const Hold held = stalling.HoldState();
        EXPECT_TRUE(*clicked_) << "Cancel was clicked on the operation's progress window";
        EXPECT_TRUE(held == Hold::Holding || held == Hold::ClientSpoke)
            << "the operation ended only when the stalled reply came";
        EXPECT_EQ(UnusedAnswers(), 0u);
        if (row.report != nullptr)
            EXPECT_TRUE(!answeredTexts.empty() && answeredTexts.back().find(row.report) != std::string::npos);
        ForgetUnusedAnswers();
        FreeSlotConnection(0);
        FreeSlotConnection(1);
    }
}

// A Cancel holder that goes before its window takes its handler with it: a later Cancel on the
// window reaches nothing that is gone.
TEST_F(RemoteCancel, TheCancelHandlerLeavesTheWindowWithItsHolder)
{
    Start();
    ProgressWindowOnDemand progress(Korvane->Handle(), 1);
    progress.ShowAction("Download");
    {
        tcancelobj cancel;
        cancel.InstallOn(progress, &tcancelobj::AbortConnection);
        EXPECT_TRUE(ProgressHasCancelHandler());
    }
    EXPECT_FALSE(ProgressHasCancelHandler());
    ASSERT_TRUE(realform::ClickButton(CurrentProgressWindow->Widget(), "Cancel"));
    EXPECT_TRUE(progress.Cancelled());
}

}  // namespace
