// A connection to vsftpd in a panel, as a user reaches it (Ctrl+N and the server's address):
// Multi-Rename (Ctrl+M, a mask typed, Start) changes the names on the server, and a download that
// fails asks through the engine's questions, answered with keys.
#include <gtest/gtest.h>

#include <QTest>

#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "mainwin/realform.h"
#include "foundation/panelaccess.h"
#include "foundation/startconfig.h"
#include "platform/win16/profile.h"
#include "remote/ftpsession.h"
#include "tools/multirenrun.h"
// Last: the peer brings the host's socket headers and their macros.
#include "peers/vsftpd_window.h"

namespace {

using realform::Stroke;

class ServerInPanel : public VsftpdWindowTest {
protected:
    void Connect()
    {
        ASSERT_NO_FATAL_FAILURE(ConnectActivePanel());
        ASSERT_EQ(PanelPath(LeftPanel), "0:" + Host("served"));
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

}  // namespace
