// A server in a panel, as a user meets it: Ctrl+N and an address, then F5 both ways, F7, F8, F6
// and the command line, all through the window's keys. The server is a transport that serves a
// folder of the test's world and records what it was asked.
#include <gtest/gtest.h>

#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "foundation/cmdlist.h"
#include "foundation/drivebar.h"
#include "foundation/ftptoolbar.h"
#include "foundation/logwin.h"
#include "foundation/myspeed.h"
#include "foundation/progress.h"
#include "mainwin/realform.h"
#include "remote/ftpcmds.h"
#include "remote/ftpini.h"
#include "remote/ftpproto.h"
#include "remote/ftpsession.h"
#include "remote/urlget.h"
#include "remote/recording_transport.h"
#include "platform/win16/module.h"
#include "platform/win16/ticks.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/winhelp.h"
#include "platform/vcl/forms.h"
#include "tools/syncform.h"
#include "remote/httpget.h"
// After the program's own sockets header: the C library's socket names are macros.
#include "peers/http_test_peer.h"

namespace {

using realform::Stroke;
using kvtest::RecordingTransport;
using NameList = std::vector<std::string>;

// A recording server that leaves its record behind when its slot frees it.
class KeptTransport : public RecordingTransport {
public:
    KeptTransport(std::string served, std::vector<std::string>& gone, std::vector<RecordingTransport*>& live)
        : RecordingTransport(std::move(served)), gone_(gone), live_(live)
    {
        live_.push_back(this);
    }
    ~KeptTransport() override
    {
        gone_.insert(gone_.end(), calls.begin(), calls.end());
        live_.erase(std::remove(live_.begin(), live_.end(), this), live_.end());
    }

private:
    std::vector<std::string>& gone_;
    std::vector<RecordingTransport*>& live_;
};

class RemotePanel : public RealFormTest {
protected:
    void SetUp() override
    {
        RealFormTest::SetUp();
        std::filesystem::create_directories(Host("served/pub"));
    }

    // The program wires its transports as it starts; the test's recording server replaces them
    // afterwards, so every connection the window makes reaches it.
    TKORVANE& Start(std::vector<std::string> parameters = {"L=c:\\left", "R=c:\\right"})
    {
        TKORVANE& form = RealFormTest::Start(std::move(parameters));
        SetTransportFactory([this](TransportKind) {
            auto t = std::make_unique<KeptTransport>(Host("served"), gone, made);
            t->extraEntries = extraEntries;
            return std::unique_ptr<TProtoFtp>(std::move(t));
        });
        return form;
    }

    void TearDown() override
    {
        kvfoundation::OverrideProgramFileName(std::nullopt);
        // The servers write their record into this fixture as they go.
        for (int n = 0; n < SlotCount; ++n)
            FreeSlotConnection(n);
        RealFormTest::TearDown();
    }

    // Ctrl+N, the address typed into the new-connection box.
    void Connect(const std::string& url)
    {
        AnswerNextDialog({url.c_str(), Stroke(Qt::Key_Return)});
        Press(Qt::Key_N, Qt::ControlModifier);
        ASSERT_EQ(UnusedAnswers(), 0u) << "the address was asked";
        Settle();
    }

    bool Called(const std::string& line) const
    {
        if (std::find(gone.begin(), gone.end(), line) != gone.end())
            return true;
        for (const RecordingTransport* t : made)
            if (std::find(t->calls.begin(), t->calls.end(), line) != t->calls.end())
                return true;
        return false;
    }

    std::string CaretName(PanelSide side) const
    {
        const NameList names = Names(side);
        const int caret = PanelListCaretIndex(side);
        return caret >= 0 && caret < static_cast<int>(names.size()) ? names[caret] : std::string();
    }

    // A key of the user's own, bound to a command by its name (the [Shortcuts] of the settings).
    void BindKey(const char* key, const char* command)
    {
        // The names are those of the command list file the build ships beside the program.
        std::filesystem::create_directories(world.home + "/prog");
        std::filesystem::copy_file(std::string(KV_PROGRAM_DIR) + "/korvane.inc", world.home + "/prog/korvane.inc",
                                   std::filesystem::copy_options::overwrite_existing);
        kvfoundation::OverrideProgramFileName("C:\\prog\\korvane");
        std::ofstream(world.root + "/config/korvane/KALDRITH.INI", std::ios::app)
            << "[Shortcuts]\n" << key << "=" << command << "\n";
    }

    std::vector<RecordingTransport*> made;  // the servers of the open slots
    std::vector<std::string> gone;          // what the freed ones were asked
    std::map<std::string, std::vector<RemoteSearchRec>> extraEntries;
};

TEST_F(RemotePanel, CtrlNWithAnAddressNamingAFileShowsItsFolderWithTheCursorOnIt)
{
    Write("served/pub/a.txt", "alpha");
    Write("served/pub/readme.txt", "hello");
    Start();
    Connect("ftp://me@host/pub/readme.txt");
    EXPECT_EQ(PanelPath(LeftPanel), "0:/pub");
    EXPECT_NE(RowOf(LeftPanel, "a.txt"), -1);
    EXPECT_EQ(CaretName(LeftPanel), "readme.txt");
    EXPECT_EQ(OpenSlotMask(), 1u);
    EXPECT_EQ(GetSlotDisplayNameStr(0), "me@host") << "a quick connection has no name of its own";
}

TEST_F(RemotePanel, CtrlNKeepsTheAddressInTheHistoryWithoutItsPassword)
{
    Write("served/pub/a.txt", "alpha");
    Start();
    Connect("ftp://me:s3cret@host/pub");
    EXPECT_NE(RowOf(LeftPanel, "a.txt"), -1);
    EXPECT_EQ(ReadFtpSetting("OldConnections", "0"), "ftp://me@host/pub");
    EXPECT_EQ(ReadFtpSetting("OldConnections", "1"), "");
}

TEST_F(RemotePanel, F5BringsATreeHomeAndSendsItBack)
{
    Write("served/pub/tree/a b.txt", "with a blank");
    Write("served/pub/tree/sub/\xc3\xbcnicode.txt", "non-ascii");
    std::filesystem::create_directories(Host("served/pub/tree/empty"));
    Write("right/up.txt", "upload me");
    Start();
    Connect("ftp://me@host/pub");
    CursorTo("tree");
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // "Download to:" the other panel's folder
    Press(Qt::Key_F5);
    ASSERT_EQ(UnusedAnswers(), 0u);
    RunToolIn(".", "diff -r served/pub/tree right/tree");
    EXPECT_NE(RowOf(RightPanel, "tree"), -1) << "the local panel was re-read";

    // And back: a local file uploaded into the remote folder under its name.
    Press(Qt::Key_Tab);
    ASSERT_EQ(ActiveSide(), RightPanel);
    Settle();
    CursorTo("up.txt");
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // "Upload as:"
    Press(Qt::Key_F5);
    ASSERT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(Read("served/pub/up.txt"), "upload me");
    Settle();
    EXPECT_NE(RowOf(LeftPanel, "up.txt"), -1) << "the remote panel was re-read";
}

TEST_F(RemotePanel, F7MakesARemoteFolderAndPutsTheCursorOnIt)
{
    Write("served/pub/a.txt");
    Start();
    Connect("ftp://me@host/pub");
    AnswerNextDialog({"made", Stroke(Qt::Key_Return)});
    Press(Qt::Key_F7);
    ASSERT_EQ(UnusedAnswers(), 0u);
    EXPECT_TRUE(std::filesystem::is_directory(Host("served/pub/made")));
    EXPECT_EQ(CaretName(LeftPanel), "made");
}

TEST_F(RemotePanel, F8WithAllRemovesEveryNonEmptyFolderAfterOneQuestion)
{
    Write("served/pub/one/x.txt");
    Write("served/pub/two/y.txt");
    Write("served/pub/keep.txt");
    Start();
    Connect("ftp://me@host/pub");
    CursorTo("one");
    Press(Qt::Key_Insert);
    Press(Qt::Key_Insert);
    ASSERT_EQ(SelectedNames(LeftPanel), (NameList{"one", "two"}));
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // delete the 2 selected?
    AnswerNextDialog({Stroke::Click("All")});     // the first non-empty folder only
    Press(Qt::Key_F8);
    ASSERT_EQ(UnusedAnswers(), 0u);
    EXPECT_FALSE(std::filesystem::exists(Host("served/pub/one")));
    EXPECT_FALSE(std::filesystem::exists(Host("served/pub/two")));
    EXPECT_TRUE(std::filesystem::exists(Host("served/pub/keep.txt")));
    EXPECT_EQ(Names(LeftPanel), (NameList{"..", "keep.txt"}));
}

TEST_F(RemotePanel, F6RenamesOnTheServerInPlace)
{
    Write("served/pub/old.txt", "o");
    Start();
    Connect("ftp://me@host/pub");
    CursorTo("old.txt");
    Press(Qt::Key_F6);
    Press(Qt::Key_Home);
    Press(Qt::Key_End, Qt::ShiftModifier);
    Type("new.txt");
    Press(Qt::Key_Return);
    Settle();
    EXPECT_EQ(Read("served/pub/new.txt"), "o");
    EXPECT_FALSE(std::filesystem::exists(Host("served/pub/old.txt")));
    EXPECT_NE(RowOf(LeftPanel, "new.txt"), -1);
}

// F6 with a path moves the entry on the server, as a local rename moves a file: into a folder
// below, to the folder above (".." keeps the name), or into a folder under a masked name.
TEST_F(RemotePanel, F6WithAPathMovesTheEntryOnTheServer)
{
    Write("served/pub/a.txt", "a");
    Write("served/pub/b.txt", "b");
    Write("served/pub/c.txt", "c");
    std::filesystem::create_directories(Host("served/pub/sub"));
    Start();
    Connect("ftp://me@host/pub");
    const struct {
        const char* name;
        const char* typed;
        const char* lands;   // below the served folder
    } rows[] = {
        {"a.txt", "sub/a.txt", "served/pub/sub/a.txt"},
        {"b.txt", "..", "served/b.txt"},
        {"c.txt", "sub\\*.bak", "served/pub/sub/c.bak"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.typed);
        CursorTo(r.name);
        AnswerNextDialog({Stroke(Qt::Key_Return)});   // a box that should not come
        Press(Qt::Key_F6);
        Press(Qt::Key_Home);
        Press(Qt::Key_End, Qt::ShiftModifier);
        Type(r.typed);
        Press(Qt::Key_Return);
        Settle();
        EXPECT_EQ(UnusedAnswers(), 1u) << "no box: " << testing::PrintToString(answeredTexts);
        ForgetUnusedAnswers();
        EXPECT_EQ(Read(r.lands), std::string(r.name, 1));
        EXPECT_FALSE(std::filesystem::exists(Host(std::string("served/pub/") + r.name)));
        EXPECT_EQ(RowOf(LeftPanel, r.name), -1) << "the panel was re-read";
    }
}

// Alt+Enter shows the raw listing of the folder when the connection kept one; this server keeps
// none, so nothing shows at all.
TEST_F(RemotePanel, AltEnterWithoutAListingShowsNothing)
{
    Write("served/pub/a.txt");
    Start();
    Connect("ftp://me@host/pub");
    CursorTo("a.txt");
    AnswerNextDialog({Stroke(Qt::Key_Return)});   // a box that should not come
    Press(Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(UnusedAnswers(), 1u) << testing::PrintToString(answeredTexts);
    ForgetUnusedAnswers();
}

// F5 between two panels on connections that are not FTP connections (these servers are not):
// one beep after the target is asked, and nothing is tried file by file.
TEST_F(RemotePanel, AServerToServerCopyNeedsTwoFtpConnections)
{
    Write("served/pub/a.txt", "a");
    Write("served/pub/b.txt", "b");
    std::filesystem::create_directories(Host("served/pub/sub"));
    Start();
    Connect("ftp://me@host/pub");
    Press(Qt::Key_Tab);
    Connect("ftp://me@host/pub/sub");
    Press(Qt::Key_Tab);
    ASSERT_EQ(ActiveSide(), LeftPanel);
    CursorTo("a.txt");
    Press(Qt::Key_Insert);
    Press(Qt::Key_Insert);
    ASSERT_EQ(SelectedNames(LeftPanel), (NameList{"a.txt", "b.txt"}));
    const int beeps = kvwin::BeepCount();
    AnswerNextDialog({Stroke(Qt::Key_Return)});   // "Copy to dir/new name:"
    AnswerNextDialog({Stroke(Qt::Key_Return)});   // a question that should not come
    Press(Qt::Key_F5);
    Settle();
    EXPECT_EQ(UnusedAnswers(), 1u) << testing::PrintToString(answeredTexts);
    ForgetUnusedAnswers();
    EXPECT_EQ(kvwin::BeepCount(), beeps + 1);
    EXPECT_FALSE(std::filesystem::exists(Host("served/pub/sub/a.txt")));
}

// The first synchronisation with a server warns about file times, then opens the help at the
// topic about it; the window shows the server's folder with its own separator once.
TEST_F(RemotePanel, TheFirstSyncWithAServerWarnsAndOpensItsHelp)
{
    Start();
    Connect("ftp://me@host/pub");
    std::vector<std::pair<UINT, DWORD>> helpCalls;
    Application->OnHelp = [&helpCalls](UINT command, DWORD data, bool&) {
        helpCalls.emplace_back(command, data);
        return true;
    };
    // The box in front is answered with Enter; the synchronize window, once it is up, shows its
    // left folder and is closed with Esc.
    std::string leftEdit;
    const Stroke answer = Stroke::Do([&leftEdit](QWidget* dialog) {
        TCmpForm* form = OpenSyncForm();
        if (form != nullptr)
            leftEdit = form->LeftEdit->Text();
        realform::SendStroke(realform::WindowOf(dialog), Stroke(form != nullptr ? Qt::Key_Escape : Qt::Key_Return));
    });
    AnswerNextDialog({answer});   // Synchronize with FTP: WARNING ...
    AnswerNextDialog({answer});   // the help file is not there
    AnswerNextDialog({answer});   // the synchronize window
    Press(Qt::Key_C, Qt::AltModifier);   // Commands > Synchronize Dirs (the eleventh row)
    for (int i = 0; i < 10; ++i)
        Press(Qt::Key_Down);
    Press(Qt::Key_Return);
    Settle();
    Application->OnHelp = nullptr;
    EXPECT_EQ(UnusedAnswers(), 0u);
    ASSERT_GE(answeredTexts.size(), 2u);
    EXPECT_NE(answeredTexts[0].find("Synchronize with FTP:"), std::string::npos) << answeredTexts[0];
    EXPECT_NE(answeredTexts[1].find("KORVANE.HLP"), std::string::npos) << answeredTexts[1];
    EXPECT_EQ(helpCalls, (std::vector<std::pair<UINT, DWORD>>{{HELP_CONTEXT, 700}}));
    EXPECT_EQ(leftEdit, "0:/pub/");
}

TEST_F(RemotePanel, TheCommandLineSpeaksToTheServer)
{
    std::filesystem::create_directories(Host("served/pub/sub"));
    Start();
    Connect("ftp://me@host/pub");
    Type("md new dir");
    Press(Qt::Key_Return);
    EXPECT_TRUE(Called("SendCommand MKD new dir"));
    ASSERT_NE(ProgressLogForm, nullptr) << "the replies are shown";
    PressInFocusWindow(Qt::Key_Escape);
    EXPECT_EQ(ProgressLogForm, nullptr) << "Escape closed the log window";
    Type("quote SITE IDLE 60");
    Press(Qt::Key_Return);
    EXPECT_TRUE(Called("SendCommand SITE IDLE 60"));
    PressInFocusWindow(Qt::Key_Escape);
    Type("cd sub");
    Press(Qt::Key_Return);
    Settle();
    EXPECT_EQ(PanelPath(LeftPanel), "0:/pub/sub");
}

// "put" on the command line of a connection panel uploads a file of the other panel's folder into
// the remote folder and reads the panel again; the side counts as connected until it is closed.
TEST_F(RemotePanel, ThePutLineUploadsIntoThePanelAndRereadsIt)
{
    Write("right/sent.txt", "sent by put");
    Start();
    EXPECT_FALSE(IsPanelConnected(LeftPanel));
    Connect("ftp://me@host/pub");
    EXPECT_TRUE(IsPanelConnected(LeftPanel));
    EXPECT_FALSE(IsPanelConnected(RightPanel));
    Type("put sent.txt");
    Press(Qt::Key_Return);
    Settle();
    EXPECT_EQ(Read("served/pub/sent.txt"), "sent by put");
    EXPECT_NE(RowOf(LeftPanel, "sent.txt"), -1) << "the remote panel was re-read";
    AnswerNextDialog({Stroke::Click("No")});  // "Current session not saved, save?"
    Press(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    Settle();
    EXPECT_FALSE(IsPanelConnected(LeftPanel));
}

TEST_F(RemotePanel, AllTenSlotsInUseOpenNothingAndAskNothing)
{
    Start();
    for (int n = 0; n < SlotCount; ++n)
        ASSERT_TRUE(CreateSlotConnection(n, 0, false, false));
    AnswerNextDialog({"ftp://me@host/pub", Stroke(Qt::Key_Return)});
    Press(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(UnusedAnswers(), 1u) << "no address was asked";
    EXPECT_EQ(PanelPath(LeftPanel), "c:\\left");
}

// A download that breaks halfway over a good local file: the file stays as it was, the failure is
// told, and the single-file fetch (the command line's GET) answers false.
TEST_F(RemotePanel, ADroppedDownloadNeverCostsTheLocalFile)
{
    Write("served/pub/big.txt", "the new and longer content");
    Write("right/big.txt", "old");
    Start();
    Connect("ftp://me@host/pub");
    made.front()->breakAfter["big.txt"] = 7;
    CursorTo("big.txt");
    AnswerNextDialog({Stroke(Qt::Key_Return)});        // "Download to:"
    AnswerNextDialog({Stroke::Click("Overwrite")});    // the target exists
    AnswerNextDialog({Stroke(Qt::Key_Return)});        // "Error downloading file!"
    Press(Qt::Key_F5);
    ASSERT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(Read("right/big.txt"), "old");

    AnswerNextDialog({Stroke::Click("Overwrite")});
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    Type("get big.txt");
    Press(Qt::Key_Return);
    ASSERT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(Read("right/big.txt"), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Host("right")), {}), 1) << "no partial left beside it";
}

// Names a hostile server serves: none is shown, none lands outside the target folder.
TEST_F(RemotePanel, ServedNamesThatAreNotOneNameStayOnTheServer)
{
    std::filesystem::create_directories(Host("served/pub/evil"));
    Write("served/pub/evil/fine.txt", "fine");
    for (const char* name : {"..\\x", "a\\b", "C:x", "line\nfeed"}) {
        extraEntries["/pub"].push_back(RecordingTransport::Entry(name, 0, 6));
        extraEntries["/pub/evil"].push_back(RecordingTransport::Entry(name, 0, 6));
    }
    Start();
    Connect("ftp://me@host/pub");
    EXPECT_EQ(Names(LeftPanel), (NameList{"..", "evil"})) << "the panel shows none of them";
    CursorTo("evil");
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // the tree had refused names: the failure is told
    Press(Qt::Key_F5);
    EXPECT_EQ(Read("right/evil/fine.txt"), "fine");
    std::size_t files = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(world.home)) {
        const std::string path = e.path().string();
        if (path.rfind(Host("served"), 0) == 0)
            continue;
        EXPECT_EQ(e.path().filename().string().find_first_of("\\\n"), std::string::npos) << path;
        EXPECT_NE(e.path().filename(), "x") << path;
        EXPECT_NE(e.path().filename(), "b") << path;
        ++files;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Host("right/evil")), {}), 1);
    EXPECT_GT(files, 0u);
}

TEST_F(RemotePanel, CtrlShiftFClosesTheConnectionAndTheSideGoesHome)
{
    Write("left/local.txt");
    Start();
    Connect("ftp://me@host/pub");
    ASSERT_EQ(PanelPath(LeftPanel), "0:/pub");
    AnswerNextDialog({Stroke::Click("No")});  // "Current session not saved, save?"
    Press(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(UnusedAnswers(), 0u);
    Settle();
    EXPECT_TRUE(Called("Disconnect"));
    EXPECT_EQ(OpenSlotMask(), 0u);
    EXPECT_EQ(PanelPath(LeftPanel), "c:\\left");
    EXPECT_NE(RowOf(LeftPanel, "local.txt"), -1);
}

// The connection toolbar's Disconnect button, clicked, closes the connection as Ctrl+Shift+F does.
TEST_F(RemotePanel, TheToolbarsDisconnectButtonClosesTheConnection)
{
    Write("left/local.txt");
    Start();
    Connect("ftp://me@host/pub");
    ASSERT_EQ(PanelPath(LeftPanel), "0:/pub");
    ASSERT_NE(FtpToolbar.disconnect, nullptr);
    AnswerNextDialog({Stroke::Click("No")});  // "Current session not saved, save?"
    QTest::mouseClick(FtpToolbar.disconnect->Widget(), Qt::LeftButton);
    ASSERT_EQ(UnusedAnswers(), 0u);
    Settle();
    EXPECT_TRUE(Called("Disconnect"));
    EXPECT_EQ(OpenSlotMask(), 0u);
    EXPECT_EQ(FtpToolbar.bar, nullptr);
    EXPECT_EQ(PanelPath(LeftPanel), "c:\\left");
}

// A place on a server reached through a proxy set is remembered with the set: after the connection
// is closed, Alt+Left connects there again through the same proxy.
TEST_F(RemotePanel, AltLeftToAServerReachedThroughAProxyConnectsThroughItAgain)
{
    Write("left/local.txt");
    std::filesystem::create_directories(Host("served/pub"));
    WriteFtpSetting("firewall", "host", "proxy:1080");
    WriteFtpSetting("firewall", "Method", "7");
    WriteFtpSetting("firewall", "default", "1");
    Start();
    Connect("ftp://me@host/pub");
    ASSERT_EQ(PanelPath(LeftPanel), "0:/pub");
    ASSERT_EQ(GetSlotConnection(0)->FirewallNr, 1) << "the box offered the proxy set";
    AnswerNextDialog({Stroke::Click("No")});  // "Current session not saved, save?"
    Press(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    Settle();
    ASSERT_EQ(PanelPath(LeftPanel), "c:\\left");
    ASSERT_EQ(OpenSlotMask(), 0u);
    Press(Qt::Key_Left, Qt::AltModifier);
    Settle();
    EXPECT_EQ(PanelPath(LeftPanel), "0:/pub");
    ASSERT_NE(GetSlotConnection(0), nullptr);
    EXPECT_EQ(GetSlotConnection(0)->FirewallNr, 1);
    EXPECT_EQ(GetSlotConnection(0)->FirewallHost, "proxy:1080");
}

// The click on the slot's drive button re-reads the panel, and the drive bar rebuilds its buttons
// inside that button's own click.
TEST_F(RemotePanel, BothPanelsOnOneSlotGetASecondConnectionToTheHost)
{
    Write("served/pub/a.txt");
    std::ofstream(world.root + "/config/korvane/KALDRITH.INI", std::ios::app) << "[Layout]\nDriveBar1=1\n";
    TKORVANE& form = Start();
    Connect("ftp://me@host/pub");
    Press(Qt::Key_Tab);
    ASSERT_EQ(ActiveSide(), RightPanel);
    TDrivePanel* bar = form.DriveBar(0);
    ASSERT_NE(bar, nullptr);
    TMySpeedButton* slot0 = bar->DriveButtons[FirstConnectionSlot];
    ASSERT_NE(slot0, nullptr) << "the open slot has its drive button";
    QWidget* top = slot0->Widget()->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      slot0->Widget()->mapTo(top, slot0->Widget()->rect().center()));
    Settle();
    EXPECT_EQ(PanelPath(RightPanel), "1:/pub") << "the right panel shows its own connection";
    EXPECT_EQ(PanelPath(LeftPanel), "0:/pub");
    EXPECT_EQ(OpenSlotMask(), 3u);
    EXPECT_EQ(GetSlotHostNameStr(1), "host");
    EXPECT_NE(RowOf(RightPanel, "a.txt"), -1);
}

TEST_F(RemotePanel, AUserKeyResumesTheDownloadUnderTheCursor)
{
    Write("served/pub/big.bin", "0123456789");
    Write("right/big.bin", "01234");
    BindKey("C+F12", "cm_FtpResumeDownload");
    Start();
    Connect("ftp://me@host/pub");
    CursorTo("big.bin");
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // "Local filename:"
    Press(Qt::Key_F12, Qt::ControlModifier);
    ASSERT_EQ(UnusedAnswers(), 0u);
    EXPECT_TRUE(Called("GetFile big.bin c:\\right\\big.bin resume"));
    EXPECT_EQ(Read("right/big.bin"), "0123456789");
}

TEST_F(RemotePanel, AUserKeyChangesPermissionsOnTheServer)
{
    Write("served/pub/run.sh");
    BindKey("C+F11", "cm_ChangeAttributes");
    Start();
    Connect("ftp://me@host/pub");
    CursorTo("run.sh");
    AnswerNextDialog({Stroke(Qt::Key_End), Stroke(Qt::Key_Backspace), Stroke(Qt::Key_Backspace),
                      Stroke(Qt::Key_Backspace), "755", Stroke(Qt::Key_Return)});
    Press(Qt::Key_F11, Qt::ControlModifier);
    ASSERT_EQ(UnusedAnswers(), 0u);
    EXPECT_TRUE(Called("SendCommand SITE chmod 755 run.sh"));
}

TEST_F(RemotePanel, ShowHiddenFilesReachesEveryConnection)
{
    BindKey("C+F10", "cm_FtpShowHidden");
    Start();
    Connect("ftp://me@host/pub");
    ASSERT_FALSE(made.front()->ShowHiddenFiles());
    Press(Qt::Key_F10, Qt::ControlModifier);
    EXPECT_TRUE(made.front()->ShowHiddenFiles());
    Press(Qt::Key_F10, Qt::ControlModifier);
    EXPECT_FALSE(made.front()->ShowHiddenFiles());
}

TEST_F(RemotePanel, ACableLinkWithoutAPortOnlyBeeps)
{
    BindKey("C+F9", "cm_CableLink");
    std::ofstream(world.root + "/config/korvane/platform.ini", std::ios::app) << "\n[Ports]\nLPT1=none\n";
    Start();
    Press(Qt::Key_F9, Qt::ControlModifier);
    EXPECT_EQ(OpenSlotMask(), 0u);
    EXPECT_TRUE(answeredTitles.empty()) << "no question was asked";
}

}  // namespace

namespace {

// An HTTP client that writes through the download rule: each try gives the next scripted result,
// writing the content only on a 0.
class ScriptedHttp : public THttpDownload {
public:
    explicit ScriptedHttp(std::vector<int> results, int& tries) : results_(std::move(results)), tries_(tries) {}
    int Download() override
    {
        if (starts != nullptr)
            starts->push_back(GetTickCount());
        if (afterTry)
            afterTry();
        if (aborted_)
            return 13;  // the client stops as soon as it is aborted, having written nothing
        const int result = tries_ < static_cast<int>(results_.size()) ? results_[tries_] : results_.back();
        ++tries_;
        DownloadTarget out;
        if (!out.Open(localName))
            return 12;
        out.Write("fresh", 5);
        if (result != 0) {
            out.Fail(false);
            return result;
        }
        return out.Commit() ? 0 : 12;
    }
    void Abort() override
    {
        aborted_ = true;
        if (abortSeen != nullptr)
            *abortSeen = true;
    }
    std::vector<DWORD>* starts = nullptr;  // the clock at the start of each try
    std::function<void()> afterTry;        // what the user does while a try runs
    bool* abortSeen = nullptr;             // set when the client is aborted

private:
    bool aborted_ = false;
    std::vector<int> results_;
    int& tries_;
};

class UrlDownload : public RemotePanel {
protected:
    // The pauses between tries go by GetTickCount: a clock that runs a second ahead at each turn
    // of the event loop lets them pass at once.
    void SetUp() override
    {
        RemotePanel::SetUp();
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [] { AdvanceTickCount(1000); });
        ticker.start();
    }
    void TearDown() override
    {
        ticker.stop();
        RemotePanel::TearDown();
    }
    QTimer ticker;
    void Serve(std::vector<int> results)
    {
        SetHttpClientFactory([this, results] { return std::make_unique<ScriptedHttp>(results, tries); });
    }
    void Download(const char* url, std::vector<Stroke> existsAnswer, bool failure)
    {
        AnswerNextDialog({url, Stroke(Qt::Key_Return)});  // the new-connection box
        AnswerNextDialog({Stroke(Qt::Key_Return)});       // "Local filename:"
        AnswerNextDialog(existsAnswer);                   // "Local file already exists!"
        if (failure)
            AnswerNextDialog({Stroke(Qt::Key_Return)});  // the report
        Press(Qt::Key_N, Qt::ControlModifier);
        ASSERT_EQ(UnusedAnswers(), 0u);
        EXPECT_EQ(OpenSlotMask(), 0u) << "a URL download opens no connection";
    }
    int tries = 0;
};

TEST_F(UrlDownload, ADroppedDownloadGivesTheOldFileItsNameBack)
{
    Write("left/target.txt", "old");
    Write("left/target.bak", "b");
    Write("left/target.bak0", "b0");
    Start();
    Serve({14});
    Download("http://host/target.txt", {Stroke::Click("Overwrite")}, true);
    EXPECT_EQ(tries, 5) << "an interrupted download that never grows is tried five times";
    EXPECT_EQ(Read("left/target.txt"), "old");
    EXPECT_FALSE(Exists("left/target.bak1")) << "the backup took its name back";
    EXPECT_EQ(Read("left/target.bak0"), "b0");
}

// A server that keeps dropping the download: each try after the first waits five seconds first,
// with the windows working; Esc in the progress window during a pause stops the download there,
// and during a try (the client pumps the messages while it waits for the server) it aborts the
// client at once.
TEST_F(UrlDownload, EachTryAfterTheFirstWaitsAndEscStopsTheDownload)
{
    Start();
    enum class Esc { Never, InThePause, InTheTry };
    struct Round {
        Esc escape;
        size_t tries;
        const char* report;
    };
    const Round rounds[] = {{Esc::Never, 5, "Error downloading file!"},
                            {Esc::InThePause, 1, "Download aborted!"},
                            {Esc::InTheTry, 1, "Download aborted!"}};
    for (const Round& round : rounds) {
        SCOPED_TRACE(static_cast<int>(round.escape));
        std::vector<DWORD> starts;
        bool abortSeen = false;
        const Esc escape = round.escape;
        SetHttpClientFactory([this, &starts, &abortSeen, escape] {
            auto client = std::make_unique<ScriptedHttp>(std::vector<int>{14}, tries);
            client->starts = &starts;
            client->abortSeen = &abortSeen;
            const auto press = [] {
                ASSERT_NE(CurrentProgressWindow, nullptr) << "the download shows its progress";
                QTest::keyClick(realform::WindowOf(CurrentProgressWindow->Widget()), Qt::Key_Escape);
            };
            if (escape == Esc::InThePause)
                client->afterTry = [press] { QTimer::singleShot(0, press); };
            else if (escape == Esc::InTheTry)
                client->afterTry = press;
            return client;
        });
        answeredTexts.clear();
        AnswerNextDialog({"http://host/target.txt", Stroke(Qt::Key_Return)});  // the new-connection box
        AnswerNextDialog({Stroke(Qt::Key_Return)});                             // "Local filename:"
        AnswerNextDialog({Stroke(Qt::Key_Return)});                             // the report
        Press(Qt::Key_N, Qt::ControlModifier);
        ASSERT_EQ(UnusedAnswers(), 0u);
        ASSERT_EQ(starts.size(), round.tries);
        for (size_t i = 1; i < starts.size(); ++i)
            EXPECT_GE(starts[i] - starts[i - 1], 5000u) << "before try " << i + 1;
        EXPECT_EQ(abortSeen, round.escape != Esc::Never) << "the progress window's Cancel reaches the client";
        ASSERT_FALSE(answeredTexts.empty());
        EXPECT_NE(answeredTexts.back().find(round.report), std::string::npos) << answeredTexts.back();
        EXPECT_FALSE(Exists("left/target.txt"));
    }
}

// The real HTTP client behind Ctrl+N: the file lands whole in the active panel's folder.
TEST_F(RemotePanel, CtrlNWithAnHttpAddressFetchesTheFileIntoTheActivePanelsFolder)
{
    std::string body(300000, '\0');
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 131 + (i >> 9));
    kvtest::HttpTestPeer peer([&](const std::string&) {
        return kvtest::HttpPeerReply{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n493e0\r\n" + body + "\r\n0\r\n\r\n"};
    });
    struct LibraryFolder {
        LibraryFolder() { kvwin::SetLibraryFolderForTests(KV_PROGRAM_DIR); }
        ~LibraryFolder() { kvwin::SetLibraryFolderForTests(""); }
    } library;
    Write("left/other.txt", "x");
    Start();
    const std::string url = "http://127.0.0.1:" + std::to_string(peer.Port()) + "/pub/file.bin";
    AnswerNextDialog({url.c_str(), Stroke(Qt::Key_Return)});  // the new-connection box
    AnswerNextDialog({Stroke(Qt::Key_Return)});               // "Local filename:"
    Press(Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(UnusedAnswers(), 0u);
    EXPECT_TRUE(Read("left/file.bin") == body);
    EXPECT_EQ(OpenSlotMask(), 0u) << "a URL download opens no connection";
    ASSERT_EQ(peer.Requests().size(), 1u);
    EXPECT_EQ(peer.Requests()[0].rfind("GET /pub/file.bin HTTP/1.0\r\n", 0), 0u);
}

// The HTTP proxy's password is stored scrambled; the proxy is sent the one the user typed.
TEST_F(UrlDownload, AStoredProxyPasswordReachesTheProxyAsTyped)
{
    Start();
    WriteFtpSetting("firewall", "default", "1");
    WriteFtpSetting("firewall", "httphost", "proxy.lan:8080");
    WriteFtpSetting("firewall", "httpuser", "me");
    ASSERT_TRUE(WriteFtpPassword("firewall", "httppass", "se cret"));
    ASSERT_NE(ReadFtpSetting("firewall", "httppass"), "se cret");
    struct Seen : ScriptedHttp {
        Seen(int& tries, std::string& seen) : ScriptedHttp({0}, tries), seen_(seen) {}
        int Download() override
        {
            seen_ = proxyHost + " " + proxyUser + " " + proxyPassword;
            return ScriptedHttp::Download();
        }
        std::string& seen_;
    };
    std::string seen;
    SetHttpClientFactory([this, &seen] { return std::make_unique<Seen>(tries, seen); });
    AnswerNextDialog({"http://host/target.txt", Stroke(Qt::Key_Return)});  // the new-connection box
    AnswerNextDialog({Stroke(Qt::Key_Return)});                             // "Local filename:"
    Press(Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(seen, "proxy.lan:8080 me se cret");
    EXPECT_EQ(Read("left/target.txt"), "fresh");
}

TEST_F(UrlDownload, ACompleteDownloadDropsTheBackup)
{
    Write("left/target.txt", "old");
    Write("left/target.bak", "b");
    Write("left/target.bak0", "b0");
    Start();
    Serve({0});
    Download("http://host/target.txt", {Stroke::Click("Overwrite")}, false);
    EXPECT_EQ(Read("left/target.txt"), "fresh");
    EXPECT_FALSE(Exists("left/target.bak1"));
    EXPECT_EQ(Read("left/target.bak"), "b");
}

}  // namespace

namespace {

// A copy between two panels on one connection is refused before anything is copied.
class ServerToServer : public RemotePanel {};

TEST_F(ServerToServer, F5BetweenTwoPanelsOfOneConnectionIsRefused)
{
    Write("served/pub/a.txt");
    Start();
    Connect("ftp://me@host/pub");
    // The same slot in both panels can only come from a test: a user's second panel on it gets a
    // connection of its own.
    SetPanelPath(RightPanel, "0:/pub");
    CursorTo("a.txt");
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    Press(Qt::Key_F5);
    ASSERT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(answeredTexts.size(), 1u);
    EXPECT_NE(answeredTexts.back().find("You must use two different connections!"), std::string::npos);
}

}  // namespace


namespace {

TEST_F(RemotePanel, F5FromAnArchivePanelUploadsItsMembers)
{
    Write("left/pack/a.txt", "alpha");
    Write("left/pack/sub/b.txt", "beta");
    RunToolIn("left/pack", "zip -qr ../p.zip a.txt sub");
    Start();
    Press(Qt::Key_Tab);
    Connect("ftp://me@host/pub");
    ASSERT_EQ(PanelPath(RightPanel), "0:/pub");
    Press(Qt::Key_Tab);
    CursorTo("p.zip");
    Press(Qt::Key_Return);
    ASSERT_TRUE(IsArchivePanel(LeftPanel));
    CursorTo("a.txt");
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // "Upload as:"
    Press(Qt::Key_F5);
    ASSERT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(Read("served/pub/a.txt"), "alpha");
    EXPECT_FALSE(std::filesystem::exists(Host("served/pub/sub"))) << "only the entry under the cursor";
}

}  // namespace
