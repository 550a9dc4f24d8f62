// A real FTP server in a panel, as a user meets it: vsftpd, started by each test on 127.0.0.1 from
// a config in the test's folder, serves a folder of the test's world; Ctrl+N and its address open
// it, and the window's keys copy, make, delete, rename and change permissions there.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QProcess>

#include <filesystem>
#include <fstream>
#include <memory>

// The program's sockets header before the host's: the host's names are macros.
#include "remote/tovinftp.h"
#include "foundation/logwin.h"
#include "mainwin/realform.h"
#include "remote/ftpsession.h"
#include "platform/win16/msgbox.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include "tests/peers/vsftpd_peer.h"
#include "linkswapper.h"

namespace {

namespace fs = std::filesystem;
using realform::Stroke;
using NameList = std::vector<std::string>;

using kvpeer::Accepting;
using kvpeer::FreePort;

std::string Bytes(std::size_t n, unsigned seed)
{
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 131 + seed) ^ (i >> 7));
    return s;
}

class RealFtp : public RealFormTest {
protected:
    void SetUp() override
    {
        RealFormTest::SetUp();
        port = Serve("served");
        fs::create_directories(Host("served/pub"));
    }
    void TearDown() override
    {
        for (int n = 0; n < SlotCount; ++n)
            FreeSlotConnection(n);
        for (auto& server : servers) {
            server->kill();
            server->waitForFinished(5000);
        }
        kvfoundation::OverrideProgramFileName(std::nullopt);
        RealFormTest::TearDown();
    }

    // A vsftpd of this test serving a folder of the world, writable for its anonymous user;
    // its port.
    int Serve(const std::string& folder)
    {
        fs::create_directories(Host(folder));
        const int p = FreePort();
        const std::string conf = world.root + "/vsftpd" + std::to_string(p) + ".conf";
        std::ofstream(conf) << "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=" << p
                            << "\nbackground=NO\nrun_as_launching_user=YES\nanonymous_enable=YES\nlocal_enable=NO\n"
                            << "anon_root=" << Host(folder) << "\nwrite_enable=YES\nanon_upload_enable=YES\n"
                            << "anon_mkdir_write_enable=YES\nanon_other_write_enable=YES\n"
                            << "anon_world_readable_only=NO\nanon_umask=022\nseccomp_sandbox=NO\n"
                            << "xferlog_enable=NO\npasv_enable=YES\npasv_address=127.0.0.1\n";
        auto& server = servers.emplace_back(std::make_unique<QProcess>());
        server->setProgram("vsftpd");
        server->setArguments({QString::fromStdString(conf)});
        server->start();
        EXPECT_TRUE(server->waitForStarted(5000)) << "vsftpd did not start";
        bool up = false;
        for (int i = 0; i < 100 && !up; ++i) {
            up = Accepting(p);
            if (!up)
                server->waitForFinished(50);  // returns early only when the server ended
        }
        EXPECT_TRUE(up) << "vsftpd does not accept connections";
        return p;
    }

    // Without a chroot the unprivileged server shows its real folders.
    std::string Served(const std::string& folder) const { return fs::canonical(Host(folder)).string(); }
    std::string Url(const std::string& folder, int at) const
    {
        return "ftp://anonymous:guest@127.0.0.1:" + std::to_string(at) + Served(folder);
    }

    // Ctrl+N, the address typed into the new-connection box.
    void Connect(const std::string& url)
    {
        AnswerNextDialog({url.c_str(), Stroke(Qt::Key_Return)});
        Press(Qt::Key_N, Qt::ControlModifier);
        ASSERT_EQ(UnusedAnswers(), 0u) << "the address was asked";
        Settle();
    }

    // A key of the user's own, bound to a command by its name.
    void BindKey(const char* key, const char* command)
    {
        ShipCommandList();
        std::ofstream(world.root + "/config/korvane/KALDRITH.INI", std::ios::app)
            << "[Shortcuts]\n" << key << "=" << command << "\n";
    }

    std::string Md5(const std::string& rel) { return RunToolIn(".", "md5sum < '" + rel + "'"); }

    std::vector<std::unique_ptr<QProcess>> servers;
    int port = 0;
};

TEST_F(RealFtp, CtrlNWithAnFtpAddressShowsTheServedNames)
{
    Write("served/pub/a b.txt", "with a blank");
    Write("served/pub/readme.txt", "hello");
    fs::create_directories(Host("served/pub/sub folder"));
    Start();
    Connect(Url("served/pub", port));
    EXPECT_EQ(PanelPath(LeftPanel), "0:" + Served("served/pub"));
    EXPECT_EQ(Names(LeftPanel), (NameList{"..", "sub folder", "a b.txt", "readme.txt"}));
}

TEST_F(RealFtp, F5BringsATreeHomeAndSendsOneBack)
{
    Write("served/pub/tree/a b.txt", Bytes(70000, 1));
    Write("served/pub/tree/sub/\xc3\xbcnicode \xc3\xa9.txt", "non-ascii");
    fs::create_directories(Host("served/pub/tree/empty"));
    Write("right/up tree/two  blanks.bin", Bytes(4097, 2));
    Write("right/up tree/\xc3\xa4\xc3\xb6/x.txt", "deeper");
    fs::create_directories(Host("right/up tree/nothing"));
    Start();
    Connect(Url("served/pub", port));
    CursorTo("tree");
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // "Download to:" the other panel's folder
    Press(Qt::Key_F5);
    ASSERT_EQ(UnusedAnswers(), 0u);
    RunToolIn(".", "diff -r served/pub/tree right/tree");

    Press(Qt::Key_Tab);
    ASSERT_EQ(ActiveSide(), RightPanel);
    Settle();
    CursorTo("up tree");
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // "Upload as:"
    Press(Qt::Key_F5);
    ASSERT_EQ(UnusedAnswers(), 0u);
    RunToolIn(".", "diff -r 'right/up tree' 'served/pub/up tree'");
    Settle();
    EXPECT_NE(RowOf(LeftPanel, "up tree"), -1) << "the remote panel was re-read";
}

// A local file that cannot be read when its turn in an upload comes is asked about before anything
// of it is sent: a beep and "Error: Cannot read ...!" with Skip, Retry and Abort. Skip goes on with
// the next file, Retry (the file back meanwhile) sends it, Abort sends nothing further.
TEST_F(RealFtp, AnUnreadableFileOfAnUploadIsAskedAboutFirst)
{
    struct Case {
        const char* answer;
        bool backBeforeRetry;
        NameList arrived;
    };
    const std::vector<Case> cases = {
        {"Skip", false, {"0_b.txt"}},
        {"Retry", true, {"1_a.txt", "1_b.txt"}},
        {"Abort", false, {}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        Write("right/" + std::to_string(i) + "_a.txt", "first");
        Write("right/" + std::to_string(i) + "_b.txt", "second");
    }
    Start();
    Connect(Url("served/pub", port));
    Press(Qt::Key_Tab);
    ASSERT_EQ(ActiveSide(), RightPanel);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.answer);
        const std::string a = std::to_string(i) + "_a.txt", b = std::to_string(i) + "_b.txt";
        CursorTo(a);
        Press(Qt::Key_Insert);
        Press(Qt::Key_Insert);
        ASSERT_EQ(SelectedNames(RightPanel), (NameList{a, b}));
        fs::rename(Host("right/" + a), Host("right/away"));
        const int beeps = kvwin::BeepCount();
        AnswerNextDialog({Stroke(Qt::Key_Return)});  // "Upload as:"
        // The box's button; a box without it (another question) is closed with Esc.
        AnswerNextDialog({Stroke::Do([this, c](QWidget* box) {
            if (c.backBeforeRetry)
                fs::rename(Host("right/away"), Host("right/1_a.txt"));
            for (QAbstractButton* button : box->findChildren<QAbstractButton*>())
                if (button->isVisible() && button->text().remove('&') == c.answer) {
                    realform::ClickButton(box, c.answer);
                    return;
                }
            ADD_FAILURE() << "no button " << c.answer;
            realform::SendStroke(realform::WindowOf(box), Stroke(Qt::Key_Escape));
        })});
        Press(Qt::Key_F5);
        ASSERT_EQ(UnusedAnswers(), 0u) << "the unreadable file was asked about";
        ASSERT_FALSE(seenDialogs.empty());
        std::string asked;
        for (const SeenLabel& label : seenDialogs.back().labels)
            asked += label.text;
        EXPECT_NE(asked.find("Error: Cannot read "), std::string::npos) << asked;
        EXPECT_NE(asked.find(a), std::string::npos) << asked;
        EXPECT_GT(kvwin::BeepCount(), beeps);
        NameList arrived;
        for (const std::string& name : {a, b})
            if (fs::exists(Host("served/pub/" + name)))
                arrived.push_back(name);
        EXPECT_EQ(arrived, c.arrived);
        if (!c.backBeforeRetry)
            fs::remove(Host("right/away"));
        Press(Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);  // unselect all
    }
}

// A selected file that another process swaps for a link to a file of theirs, at every moment the
// upload looks a path up (the swap planted before each look-up in turn), is never sent as that
// file: it is read without following the link, or refused. A link the panel listed as a link is
// the user's choice and is sent as what it points to.
TEST_F(RealFtp, AFileSwappedForALinkAfterItsSelectionSendsNothingItPointsTo)
{
    const std::string secret = world.root + "/secret.txt";
    std::ofstream(secret) << "secret";
    std::ofstream(world.root + "/linked.txt") << "linked";
    fs::create_directories(Host("right"));
    fs::create_symlink(world.root + "/linked.txt", Host("right/l.txt"));
    Start();
    Connect(Url("served/pub", port));
    Press(Qt::Key_Tab);
    ASSERT_EQ(ActiveSide(), RightPanel);
    kvtest::AtEveryLookUp(
        [&] {
            fs::remove(Host("right/s.txt"));
            Write("right/s.txt", "mine");
            fs::remove(Host("served/pub/s.txt"));
            fs::remove(Host("served/pub/l.txt"));
            Press(Qt::Key_Tab);
            Press(Qt::Key_R, Qt::ControlModifier);  // both sides listed as they are now
            Press(Qt::Key_Tab);
            Press(Qt::Key_R, Qt::ControlModifier);
            Press(Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
            CursorTo("l.txt");
            Press(Qt::Key_Insert);
            CursorTo("s.txt");
            Press(Qt::Key_Insert);
        },
        [&] {
            AnswerNextDialog({Stroke(Qt::Key_Return)});  // "Upload as:"
            for (int i = 0; i < 3; ++i)                  // a refusal, a failed transfer
                AnswerNextDialog({Stroke(Qt::Key_Escape)});
            Press(Qt::Key_F5);
            Settle();
            ForgetUnusedAnswers();
        },
        [&] {
            fs::rename(Host("right/s.txt"), Host("right/s.aside"));
            fs::create_symlink(secret, Host("right/s.txt"));
        },
        [&](long n, long lookups) {
            SCOPED_TRACE("the swap before look-up " + std::to_string(n) + " of " + std::to_string(lookups));
            if (fs::exists(Host("served/pub/s.txt")))
                EXPECT_EQ(Read("served/pub/s.txt"), "mine");
            if (n == 0) {
                EXPECT_EQ(Read("served/pub/s.txt"), "mine");
                EXPECT_EQ(Read("served/pub/l.txt"), "linked");
            }
            fs::remove(Host("right/s.aside"));
            return !HasFailure();
        });
}

TEST_F(RealFtp, F7MakesAFolderOnTheServer)
{
    Start();
    Connect(Url("served/pub", port));
    AnswerNextDialog({"made here", Stroke(Qt::Key_Return)});
    Press(Qt::Key_F7);
    ASSERT_EQ(UnusedAnswers(), 0u);
    EXPECT_TRUE(fs::is_directory(Host("served/pub/made here")));
    EXPECT_NE(RowOf(LeftPanel, "made here"), -1);
}

TEST_F(RealFtp, F8WithAllRemovesNonEmptyFoldersFromTheServer)
{
    Write("served/pub/one/x.txt");
    Write("served/pub/two/deeper/y.txt");
    Write("served/pub/keep.txt");
    Start();
    Connect(Url("served/pub", port));
    CursorTo("one");
    Press(Qt::Key_Insert);
    Press(Qt::Key_Insert);
    ASSERT_EQ(SelectedNames(LeftPanel), (NameList{"one", "two"}));
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // delete the 2 selected?
    AnswerNextDialog({Stroke::Click("All")});     // the first non-empty folder, and all after it
    Press(Qt::Key_F8);
    ASSERT_EQ(UnusedAnswers(), 0u);
    EXPECT_FALSE(fs::exists(Host("served/pub/one")));
    EXPECT_FALSE(fs::exists(Host("served/pub/two")));
    EXPECT_EQ(Names(LeftPanel), (NameList{"..", "keep.txt"}));
}

TEST_F(RealFtp, F6RenamesOnTheServer)
{
    Write("served/pub/old.txt", "o");
    Start();
    Connect(Url("served/pub", port));
    CursorTo("old.txt");
    Press(Qt::Key_F6);
    Press(Qt::Key_Home);
    Press(Qt::Key_End, Qt::ShiftModifier);
    Type("new name.txt");
    Press(Qt::Key_Return);
    Settle();
    EXPECT_EQ(Read("served/pub/new name.txt"), "o");
    EXPECT_FALSE(Exists("served/pub/old.txt"));
    EXPECT_NE(RowOf(LeftPanel, "new name.txt"), -1);
}

// vsftpd never lets its anonymous user change permissions: the refusal is told and the served
// file keeps its mode.
TEST_F(RealFtp, AUserKeyForPermissionsReportsTheServersRefusal)
{
    Write("served/pub/run.sh");
    fs::permissions(Host("served/pub/run.sh"), fs::perms(0644));
    BindKey("C+F11", "cm_ChangeAttributes");
    Start();
    Connect(Url("served/pub", port));
    CursorTo("run.sh");
    AnswerNextDialog({Stroke(Qt::Key_End), Stroke(Qt::Key_Backspace), Stroke(Qt::Key_Backspace),
                      Stroke(Qt::Key_Backspace), "751", Stroke(Qt::Key_Return)});
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    Press(Qt::Key_F11, Qt::ControlModifier);
    ASSERT_EQ(UnusedAnswers(), 0u);
    ASSERT_EQ(answeredTexts.size(), 1u);
    EXPECT_NE(answeredTexts[0].find("Cannot change attributes of remote files!"), std::string::npos);
    EXPECT_EQ(RunToolIn(".", "stat -c %a served/pub/run.sh"), "644\n");
}

// Each line typed on the command line while a server is in the panel, and what it left there.
TEST_F(RealFtp, TheCommandLineAliasesReachTheServer)
{
    Write("served/pub/gone.txt");
    Write("served/pub/fetch.txt", "fetched");
    Write("right/send.txt", "sent");
    fs::create_directories(Host("served/pub/empty"));
    Start();
    Connect(Url("served/pub", port));
    struct Case {
        const char* line;
        std::function<bool()> done;
    } cases[] = {
        {"md new dir", [&] { return fs::is_directory(Host("served/pub/new dir")); }},
        {"rmdir empty", [&] { return !fs::exists(Host("served/pub/empty")); }},
        {"del gone.txt", [&] { return !fs::exists(Host("served/pub/gone.txt")); }},
        {"retr fetch.txt", [&] { return Read("right/fetch.txt") == "fetched"; }},
        {"send send.txt", [&] { return Read("served/pub/send.txt") == "sent"; }},
        {"cd new dir", [&] { return PanelPath(LeftPanel) == "0:" + Served("served/pub/new dir"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Type(c.line);
        Press(Qt::Key_Return);
        Settle();
        if (ProgressLogForm != nullptr)
            PressInFocusWindow(Qt::Key_Escape);  // the server's replies were shown
        EXPECT_TRUE(c.done());
    }
}

TEST_F(RealFtp, AUserKeyResumesADownloadFromItsPart)
{
    const std::string bytes = Bytes(100000, 3);
    Write("served/pub/big.bin", bytes);
    Write("right/big.bin", bytes.substr(0, 10000));
    BindKey("C+F12", "cm_FtpResumeDownload");
    Start();
    Connect(Url("served/pub", port));
    CursorTo("big.bin");
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // "Local filename:"
    Press(Qt::Key_F12, Qt::ControlModifier);
    ASSERT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(Md5("right/big.bin"), Md5("served/pub/big.bin"));
}

TEST_F(RealFtp, AllTenSlotsInUseOpenNothingMore)
{
    Start();
    Connect(Url("served", port));
    for (int n = 1; n < SlotCount; ++n)
        ASSERT_TRUE(CreateSlotConnection(n, 0, false, false));
    Press(Qt::Key_Tab);
    AnswerNextDialog({Url("served", port).c_str(), Stroke(Qt::Key_Return)});
    Press(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(UnusedAnswers(), 1u) << "no address was asked";
    EXPECT_EQ(PanelPath(RightPanel), "c:\\right");
}

TEST_F(RealFtp, ShiftF5CopiesOnTheServerItself)
{
    Write("served/pub/a.bin", Bytes(123457, 4));
    fs::create_directories(Host("served/copies"));
    Start();
    Connect(Url("served/pub", port));
    CursorTo("a.bin");
    // "Copy to dir/new name:" proposes the file in its own folder; another folder is typed.
    const std::string target = Served("served/copies") + "/b.bin";
    AnswerNextDialog({Stroke(Qt::Key_Home), Stroke(Qt::Key_End, Qt::ShiftModifier), target.c_str(),
                      Stroke(Qt::Key_Return)});
    Press(Qt::Key_F5, Qt::ShiftModifier);
    ASSERT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(Md5("served/copies/b.bin"), Md5("served/pub/a.bin"));
}

TEST_F(RealFtp, F5BetweenTwoServersCopiesDirectly)
{
    const int second = Serve("other");
    Write("served/pub/a.bin", Bytes(123457, 5));
    Write("served/pub/tree/in tree.bin", Bytes(5000, 6));
    fs::create_directories(Host("served/pub/tree/empty"));
    fs::create_directories(Host("other/in"));
    Start();
    Connect(Url("served/pub", port));
    Press(Qt::Key_Tab);
    ASSERT_EQ(ActiveSide(), RightPanel);
    Connect(Url("other/in", second));
    ASSERT_EQ(PanelPath(RightPanel), "1:" + Served("other/in"));
    ASSERT_EQ(PanelPath(LeftPanel), "0:" + Served("served/pub"));
    Press(Qt::Key_Tab);
    ASSERT_EQ(ActiveSide(), LeftPanel);
    CursorTo("a.bin");
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // "Copy to dir/new name:" a.bin
    Press(Qt::Key_F5);
    ASSERT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(Md5("other/in/a.bin"), Md5("served/pub/a.bin"));
    Settle();
    EXPECT_NE(RowOf(RightPanel, "a.bin"), -1) << "the target panel was re-read";

    CursorTo("tree");
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    Press(Qt::Key_F5);
    ASSERT_EQ(UnusedAnswers(), 0u);
    RunToolIn(".", "diff -r served/pub/tree other/in/tree");
}

}  // namespace

// ".." leads to the parent folder on the server, by Enter, Backspace and a double click alike,
// down to the server's root, where the panel stays.
TEST_F(RealFtp, DotDotGoesUpToTheServersRoot)
{
    Write("served/pub/sub/a.txt");
    Start();
    Connect(Url("served/pub/sub", port));
    ASSERT_EQ(PanelPath(LeftPanel), "0:" + Served("served/pub/sub"));
    CursorTo("..");
    Press(Qt::Key_Return);
    EXPECT_EQ(PanelPath(LeftPanel), "0:" + Served("served/pub"));
    EXPECT_EQ(GetCursorIndex(LeftPanel), RowOf(LeftPanel, "sub")) << "the folder left has the cursor";
    Press(Qt::Key_Backspace);
    EXPECT_EQ(PanelPath(LeftPanel), "0:" + Served("served"));
    EXPECT_EQ(GetCursorIndex(LeftPanel), RowOf(LeftPanel, "pub"));
    const fs::path above = fs::path(Served("served")).parent_path();
    ASSERT_EQ(RowOf(LeftPanel, ".."), 0);
    DoubleClickRow(LeftPanel, 0);
    EXPECT_EQ(PanelPath(LeftPanel), "0:" + above.string());
    // Up to the root, one level a key; there Backspace keeps the panel where it is.
    for (std::size_t level = std::distance(above.begin(), above.end()) - 1; level > 0; --level)
        Press(Qt::Key_Backspace);
    EXPECT_EQ(PanelPath(LeftPanel), "0:/");
    Press(Qt::Key_Backspace);
    EXPECT_EQ(PanelPath(LeftPanel), "0:/");
    EXPECT_FALSE(Names(LeftPanel).empty()) << "the root's folders are listed";
}
