// A connection to vsftpd in a panel, as a user reaches it (Ctrl+N and the server's address):
// Multi-Rename (Ctrl+M, a mask typed, Start) changes the names on the server, a download that
// fails asks through the engine's questions, answered with keys, and copies between servers go
// directly from one server to the other.
#include <gtest/gtest.h>

#include <QTest>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "mainwin/realform.h"
#include "foundation/panelaccess.h"
#include "foundation/startconfig.h"
#include "platform/win16/profile.h"
#include "remote/ftpini.h"
#include "remote/ftpsession.h"
#include "tools/multirenrun.h"
// Last: the peer brings the host's socket headers and their macros.
#include "peers/vsftpd_window.h"

namespace {

using realform::ControlOf;
using realform::Stroke;

class ServerInPanel : public VsftpdWindowTest {
protected:
    void Connect()
    {
        ASSERT_NO_FATAL_FAILURE(ConnectActivePanel());
        ASSERT_EQ(PanelPath(LeftPanel), "0:" + Host("served"));
    }
    // Ctrl+N and the address of a folder of the served tree in the active panel.
    void ConnectTo(const std::string& folder)
    {
        AnswerNextDialog({server->Url(Host(folder)).c_str(), Stroke(Qt::Key_Return)});
        Press(Qt::Key_N, Qt::ControlModifier);
        ASSERT_EQ(UnusedAnswers(), 0u) << "the address was asked";
        Settle();
    }
    void SelectAAndB()
    {
        CursorTo("a.txt");
        Press(Qt::Key_Insert);
        Press(Qt::Key_Insert);
        ASSERT_EQ(SelectedNames(LeftPanel), (std::vector<std::string>{"a.txt", "b.txt"}));
    }
};

TEST_F(ServerInPanel, CtrlMRenamesTheSelectedFilesOnTheServer)
{
    Write("served/a.txt", "alpha");
    Write("served/b.txt", "beta");
    Write("served/c.txt", "gamma");
    Start();
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_NO_FATAL_FAILURE(SelectAAndB());
    // The mask box has the focus: "new_" goes in front of "[N]"; a click on Start; Esc closes.
    AnswerNextDialog({Stroke(Qt::Key_Home), "new_", Stroke::Click("Start!"), Stroke(Qt::Key_Escape)});
    Press(Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(UnusedAnswers(), 0u) << "the tool opened";
    Settle();
    EXPECT_EQ(Read("served/new_a.txt"), "alpha");
    EXPECT_EQ(Read("served/new_b.txt"), "beta");
    EXPECT_FALSE(Exists("served/a.txt"));
    EXPECT_FALSE(Exists("served/b.txt"));
    EXPECT_EQ(Read("served/c.txt"), "gamma") << "what was not selected keeps its name";
    EXPECT_EQ(RenameUndoLists().OldNames, (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_NE(RowOf(LeftPanel, "new_a.txt"), -1) << "the panel shows the server's new names";
}

// A connection's address kept as the left panel's path connects again when the program starts;
// the right panel keeps its local folder.
TEST_F(ServerInPanel, AnAddressFromTheSettingsConnectsAtStart)
{
    Write("served/a.txt", "alpha");
    WritePrivateProfileString("left", "path", server->Url(Host("served")).c_str(), SettingsFilePath);
    Start({"R=c:\\right"});
    EXPECT_EQ(PanelPath(LeftPanel), "0:" + Host("served"));
    EXPECT_NE(RowOf(LeftPanel, "a.txt"), -1) << "the panel lists the server's folder";
    EXPECT_FALSE(PanelIsRemote(RightPanel));
}

// A file gone from the server after the panel listed it: the download asks whether to go on, Enter
// answers Yes, and the next file still arrives.
TEST_F(ServerInPanel, AFailedDownloadAsksWhetherToGoOnAndEnterGoesOn)
{
    Write("served/a.txt", "alpha");
    Write("served/b.txt", "beta");
    Start();
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_NO_FATAL_FAILURE(SelectAAndB());
    std::filesystem::remove(Host("served/a.txt"));
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // "Download to:" the other panel's folder
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // "Transfer failed, continue operation?": Yes
    Press(Qt::Key_F5);
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(answeredTexts, (std::vector<std::string>{"a.txt: Transfer failed, continue operation?"}));
    EXPECT_EQ(Read("right/b.txt"), "beta");
}

// The server's protocol log, each line with its session's process: which session was asked to
// listen (PASV) and which one stored the file.
class ServersInBothPanels : public ServerInPanel {
protected:
    std::string ServerOptions() const override
    {
        return VsftpdWindowTest::ServerOptions() + "xferlog_enable=YES\nxferlog_std_format=NO\nlog_ftp_protocol=YES\n" +
               "vsftpd_log_file=" + world.root + "/vsftpd.log\n";
    }
    // The session (the log's "[pid N]") of the first line naming the command, else "".
    std::string SessionOf(const std::string& command) const
    {
        std::ifstream log(world.root + "/vsftpd.log");
        for (std::string line; std::getline(log, line);) {
            const std::size_t pid = line.find("[pid ");
            if (pid != std::string::npos && line.find("\"" + command) != std::string::npos)
                return line.substr(pid, line.find(']', pid) - pid);
        }
        return "";
    }
};

// F5 from the left panel's connection to the right one's: the file goes from server to server,
// the target listening.
TEST_F(ServersInBothPanels, F5BetweenTwoConnectionsCopiesDirectly)
{
    Write("served/pub/a.txt", "alpha");
    std::filesystem::create_directories(Host("served/in"));
    Start();
    ASSERT_NO_FATAL_FAILURE(ConnectTo("served/pub"));
    Press(Qt::Key_Tab);
    ASSERT_NO_FATAL_FAILURE(ConnectTo("served/in"));
    ASSERT_EQ(PanelPath(RightPanel), "1:" + Host("served/in"));
    Press(Qt::Key_Tab);
    ASSERT_EQ(ActiveSide(), LeftPanel);
    CursorTo("a.txt");
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // "Copy to dir/new name:" a.txt
    Press(Qt::Key_F5);
    ASSERT_EQ(UnusedAnswers(), 0u);
    Settle();
    EXPECT_EQ(Read("served/in/a.txt"), "alpha");
    EXPECT_EQ(Read("served/pub/a.txt"), "alpha");
    ASSERT_NE(SessionOf("STOR a.txt"), "");
    EXPECT_EQ(SessionOf("PASV"), SessionOf("STOR a.txt")) << "the target listens";
    EXPECT_NE(SessionOf("RETR a.txt"), SessionOf("STOR a.txt"));
}

// A remote copy to another server: the box's button picks the stored session, whose folder
// becomes the target, and the copy goes there with that session's login (the second server takes
// only its password).
TEST_F(ServerInPanel, ShiftF5CopiesToTheServerOfAStoredSession)
{
    Write("served/pub/a.txt", "alpha");
    std::filesystem::create_directories(Host("other/incoming"));
    std::filesystem::create_directories(world.root + "/vsftpd2");
    kvpeer::VsftpdPeer other(world.root + "/vsftpd2", Host("other"), "pw2@mail");
    ASSERT_TRUE(other.up);
    Start();
    ASSERT_GT(AddStoredConnection("other"), 0);
    WriteFtpSetting("other", "host", other.Host());
    WriteFtpSetting("other", "username", "anonymous");
    WriteFtpPassword("other", "password", "pw2@mail");
    WriteFtpSetting("other", "directory", Host("other/incoming"));
    ASSERT_NO_FATAL_FAILURE(ConnectTo("served/pub"));
    CursorTo("a.txt");
    answeredTitles.clear();
    std::string target;
    AnswerNextDialog({Stroke::Click("Copy to server:"),
                      Stroke::Do([&target](QWidget* dialog) { target = ControlOf<TEdit>(dialog, "Input1")->Text(); }),
                      Stroke(Qt::Key_Return)});
    AnswerNextDialog({Stroke(Qt::Key_Home), Stroke(Qt::Key_Return)});  // the stored sessions: "other"
    Press(Qt::Key_F5, Qt::ShiftModifier);
    ASSERT_EQ(UnusedAnswers(), 0u);
    Settle();
    EXPECT_EQ(answeredTitles, (std::vector<std::string>{"Remote copy", "Connect to ftp server"}));
    EXPECT_EQ(target, Host("other/incoming"));
    EXPECT_EQ(Read("other/incoming/a.txt"), "alpha");
    EXPECT_FALSE(Exists("served/pub/incoming"));
}

}  // namespace
