// The FTP transport against a scripted server: login and the masked password, reply shapes
// (multi-line, bare LF or CR, two replies in one packet, NOOP codes), the server system, a PASV
// reply naming another host, a download cut short, an upload the server refuses at the end,
// names that would inject commands, and the keep-alive on an injected clock.
#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <regex>

// The program's sockets header before the host's: the host's names are macros.
#include "remote/tovinftp.h"
#include "platform/host/hosttemp.h"
#include "remote/httpproxyftp.h"
#include "remote/lpttrans.h"
#include "platform/win16/module.h"
#include "platform/win16/profile.h"
#include "remote/ftpsession.h"
#include "testworld.h"
#include "peers/ftp_script_server.h"
#include "peers/http_test_peer.h"
#include "foundation/dialog_driver.h"
#include "platform/vcl/vcl_app.h"
#include "foundation/langunit.h"
#include "foundation/settings.h"
#include "remote/ftpini.h"
#include "remote/quickconnect.h"
#include "remote/servertypedlg.h"
#include "remote/servertypes.h"
#include "scripted_answers.h"
#include "remote/httpget.h"

namespace {

namespace fs = std::filesystem;
using kvtest::FtpScriptServer;
using kvtest::FtpStep;

// Tests the transports end to end over local sockets: a scripted peer holds the expected commands
// with their replies, the client runs against it, and Finish tells whether the script was
// followed. Most tests connect through the fixture's Open, which keeps the client in ftp and
// gathers its status messages in log, so both the wire and the log can be checked. Login and
// ListingSteps supply the common parts of a script, and With appends a test's own steps. Files lie
// in the temporary world's home folder, which the program sees as drive C.
void EnsureApp()
{
    // The application is made once, on the first call. argc and argv are static because
    // QApplication keeps referring to them for as long as it lives. The last argument 0 of setenv
    // leaves a platform already chosen in the environment as it is.
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "tovinftp_test";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)app;
}

// The time in milliseconds that TestClock reports. It is a global because the transport takes its
// clock as a plain function pointer, which can't carry any state; a test moves time on by adding
// to it.
DWORD gClock = 0;
DWORD TestClock() { return gClock; }

std::string ReadHost(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream data;
    data << in.rdbuf();
    return data.str();
}

std::vector<FtpStep> Login(const std::string& syst = "215 UNIX Type: L8\r\n")
{
    // The order is the one the client logs in with: user, password, system, features. The reply to
    // PASS spans three lines ended by LF alone, so each test that logs in this way also exercises
    // that form. The MDTM line in the FEAT reply is what makes CanUseMdtm true.
    return {{"USER user", "331 Password please\r\n"},
            {"PASS secret", "230-Welcome\n230-more text\n230 Logged in\n"},
            {"SYST", syst},
            {"FEAT", "211-Features\r\n MDTM YYYYMMDDHHMMSS\r\n211 End\r\n"}};
}

std::vector<FtpStep> With(std::vector<FtpStep> steps, const std::vector<FtpStep>& more)
{
    // steps is taken by value, so the caller's list stays as it was and a temporary such as
    // Login() can be extended directly.
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

class TovinFtpTest : public kvtest::WorldTest {
protected:
    void SetUp() override
    {
        EnsureApp();
        WorldTest::SetUp();
        kvwin::SetLibraryFolderForTests(KV_PROGRAM_DIR);
    }
    void TearDown() override
    {
        // The client goes first, while the world it was opened in still exists; its status
        // callback also writes to log, which belongs to this fixture.
        ftp.reset();
        WorldTest::TearDown();
        kvwin::SetLibraryFolderForTests("");
    }
    std::int16_t Open(FtpScriptServer& server)
    {
        // A new client replaces the one of an earlier call, so tests can call this in a loop. The
        // log isn't cleared here: a test that looks at the lines of one connection has to clear it
        // itself.
        ftp = std::make_unique<TTovinFtp>(nullptr);
        ftp->hostname = "127.0.0.1:" + std::to_string(server.Port());
        ftp->username = "user";
        ftp->password = "secret";
        ftp->UnattendedMode = true;
        // Each message becomes one line led by its type number, such as "3 PASS ...". Tests search
        // for that number together with the text, so changing this format breaks their patterns.
        ftp->OnStatusMessage = [this](TObject*, const std::string& m, TProtoFtp*, std::int16_t t) {
            log += std::to_string(t) + " " + m + "\n";
        };
        return ftp->Connect(true);
    }
    std::string Home(const std::string& rel) { return TheWorld().Home() + "/" + rel; }
    // An HTTP client aimed at the peer, its lines in `log`; gives the host name it uses.
    std::string AimHttp(THttpGet& get, const kvtest::HttpTestPeer& peer, const std::string& path, const std::string& local)
    {
        get.protocol = "http";
        get.hostname = "127.0.0.1:" + std::to_string(peer.Port());
        get.SetRemoteName(path);
        get.localname = local;
        // Two seconds, so that a peer that fails to answer ends the test soon.
        get.timeoutSeconds = 2;
        get.OnStatusMessage = [this](void*, const std::string& m, void*, std::int16_t t) {
            log += std::to_string(t) + " " + m + "\n";
        };
        return get.hostname;
    }
    std::unique_ptr<TTovinFtp> ftp;
    std::string log;
};

TEST_F(TovinFtpTest, LoginReadsMultiLineRepliesAndNeverLogsThePassword)
{
    // The greeting parts its lines by CR alone. A client that waited for LF would see one long
    // line and miss that "220 ready" ends the reply.
    FtpScriptServer server("220-Hello\r220-second line\r220 ready\r\n", Login());
    ASSERT_EQ(Open(server), ConnectOk);
    EXPECT_TRUE(ftp->Connected());
    EXPECT_EQ(ftp->HostTypeValue(), 1);
    EXPECT_TRUE(ftp->CanUseMdtm());
    // The mask has more stars than "secret" has letters, so the logged line doesn't show the
    // password's length.
    EXPECT_NE(log.find("3 PASS ***********\n"), std::string::npos);
    EXPECT_EQ(log.find("secret"), std::string::npos);
    // The three lines of a multi-line reply ending in LF alone are all logged.
    EXPECT_NE(log.find("3 230-more text\n3 230 Logged in\n"), std::string::npos);
    EXPECT_NE(log.find("3 220-second line\n"), std::string::npos);  // CR alone ends a line too
    EXPECT_EQ(ftp->Disconnect(), 0);
    EXPECT_FALSE(ftp->Connected());
    EXPECT_TRUE(server.Finish());
    EXPECT_EQ(server.Received().back(), "QUIT");
}

// The shape of a date and time: each run of digits one '9', so that two stamps compare alike
// whatever the clock reads.
std::string StampShape(const std::string& text)
{
    return std::regex_replace(text, std::regex("[0-9]+"), "9");
}

// The log's stamped lines: the connect line of a connection, the delete line and the speed line
// of an HTTP transfer, each with the date and time as the log shows them.
TEST_F(TovinFtpTest, StampedLogLinesCarryTheDateAndTime)
{
    // The size is chosen above 999 so that the log's thousands separator shows: 6756 is expected
    // as "6,756 bytes" in both HTTP rows.
    std::ofstream(Home("up.bin"), std::ios::binary) << std::string(6756, 'u');
    struct Row {
        const char* what;
        // Runs the step with the log in `log`; gives the line expected before and after the stamp.
        std::function<std::pair<std::string, std::string>()> run;
        bool rateMayFollow;
    } rows[] = {
        {"FTP connect",
         [this] {
             FtpScriptServer server("220 ready\r\n", Login());
             EXPECT_EQ(Open(server), ConnectOk);
             EXPECT_TRUE(server.Finish());
             return std::pair<std::string, std::string>{"1 ----------\n1 Connect to: (", ")\n1 hostname=" + ftp->hostname};
         },
         false},
        {"FTP delete",
         [this] {
             FtpScriptServer server("220 ready\r\n", With(Login(), {{"PWD", "257 \"/pub\"\r\n"}, {"DELE a.txt", "250 ok\r\n"}}));
             EXPECT_EQ(Open(server), ConnectOk);
             // The delete line names the file by its full address, and the folder in it comes from
             // this PWD reply: "/pub" and "a.txt" give "/pub/a.txt".
             EXPECT_EQ(ftp->GetDirectory(), "/pub");
             EXPECT_TRUE(ftp->DeleteFile("a.txt"));
             EXPECT_TRUE(server.Finish());
             return std::pair<std::string, std::string>{"7 Deleted (", "): ftp://" + ftp->hostname + "/pub/a.txt"};
         },
         false},
        {"HTTP download",
         [this] {
             kvtest::HttpTestPeer peer([](const std::string&) {
                 return kvtest::HttpPeerReply{"HTTP/1.1 200 OK\r\nContent-Length: 6756\r\n\r\n" + std::string(6756, 'd')};
             });
             THttpGet get;
             const std::string host = AimHttp(get, peer, "/f.txt", "C:\\f.txt");
             EXPECT_EQ(get.Download(), 0);
             return std::pair<std::string, std::string>{"4 Copied (", "): http://" + host + "/f.txt -> C:\\f.txt 6,756 bytes"};
         },
         true},
        {"HTTP upload",
         [this] {
             kvtest::HttpTestPeer peer([](const std::string&) {
                 return kvtest::HttpPeerReply{"HTTP/1.1 201 Created\r\nContent-Length: 0\r\n\r\n"};
             });
             THttpGet get;
             const std::string host = AimHttp(get, peer, "/up.bin", "C:\\up.bin");
             EXPECT_EQ(get.Upload(0), 0);
             return std::pair<std::string, std::string>{"4 Copied (", "): C:\\up.bin -> http://" + host + "/up.bin 6,756 bytes"};
         },
         true},
    };
    // Only the shape is compared, with numbers reduced to a 9, so it doesn't matter that time
    // passes between this call and the log lines. The assertion guards against an empty stamp,
    // which would match an empty pair of brackets.
    const std::string stamp = StampShape(LocalStampNow());
    ASSERT_FALSE(stamp.empty());
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        log.clear();
        const auto [before, after] = r.run();
        const std::size_t at = log.find(before);
        // The stamp runs from the end of the text before it to the next closing bracket. A missing
        // start is passed on as npos, so one test of close covers both failures.
        const std::size_t close = at == std::string::npos ? at : log.find(')', at + before.size());
        // Dropped only after run() has returned, because the FTP rows read ftp->hostname for their
        // expected text, and before the continue below, so that a failed row leaves no connection
        // to the next one.
        ftp.reset();
        if (close == std::string::npos) {
            ADD_FAILURE() << "no line " << before << "\n" << log;
            continue;
        }
        EXPECT_EQ(StampShape(log.substr(at + before.size(), close - at - before.size())), stamp) << log;
        const std::size_t lineEnd = log.find('\n', close);
        // For the HTTP rows the rest of the line is taken, since a speed may follow. For the FTP
        // rows just as many characters are taken as are expected, because their text may run over
        // a line end.
        const std::string rest = log.substr(close, r.rateMayFollow ? lineEnd - close : after.size());
        EXPECT_EQ(rest.substr(0, after.size()), after) << log;
        // The speed is optional in the pattern, as a transfer too short to be timed need not show
        // one. std::min keeps substr within the string when the line is shorter than expected; a
        // start beyond the end would throw and hide the real mismatch.
        if (r.rateMayFollow)
            EXPECT_TRUE(std::regex_match(rest.substr(std::min(after.size(), rest.size())),
                                         std::regex("(, [0-9]+\\.[0-9] k?bytes/s)?")))
                << rest;
    }
}

TEST_F(TovinFtpTest, EachFirewallMethodSendsItsLoginLines)
{
    // What differs is where the firewall's own login goes. Modes 0, 1, 2 and 4 give fu first and
    // then log in to the server, naming it in USER, SITE, OPEN or in the firewall's USER line.
    // Mode 3 packs both logins into one USER and PASS pair. Mode 8 sends the firewall password as
    // an account, once the server asks with 332. In mode 2 the 230 right after USER means that no
    // firewall password is sent.
    const struct {
        std::int16_t mode;
        std::vector<FtpStep> steps;
    } rows[] = {
        {0, {{"USER fu", "331 pw\r\n"}, {"PASS fp", "230 in\r\n"}, {"USER user@ftp.example", "331 pw\r\n"},
             {"PASS secret", "230 ok\r\n"}}},
        {1, {{"USER fu", "331 pw\r\n"}, {"PASS fp", "230 in\r\n"}, {"SITE ftp.example", "220 there\r\n"},
             {"USER user", "331 pw\r\n"}, {"PASS secret", "230 ok\r\n"}}},
        {2, {{"USER fu", "230 in\r\n"}, {"OPEN ftp.example", "220 there\r\n"}, {"USER user", "331 pw\r\n"},
             {"PASS secret", "230 ok\r\n"}}},
        {3, {{"USER user@fu@ftp.example", "331 pw\r\n"}, {"PASS secret@fp", "230 ok\r\n"}}},
        {4, {{"USER fu@ftp.example", "331 pw\r\n"}, {"PASS fp", "230 in\r\n"}, {"USER user", "331 pw\r\n"},
             {"PASS secret", "230 ok\r\n"}}},
        {8, {{"USER user@ftp.example fu", "331 pw\r\n"}, {"PASS secret", "332 account\r\n"},
             {"ACCT fp", "230 ok\r\n"}}},
    };
    for (const auto& r : rows) {
        std::vector<FtpStep> steps = r.steps;
        // SYST and FEAT follow a completed login whatever the mode, so they are added here and not
        // in each row. The 500 for FEAT must not fail the connection.
        steps.push_back({"SYST", "215 UNIX\r\n"});
        steps.push_back({"FEAT", "500 no\r\n"});
        FtpScriptServer server("220 firewall\r\n", steps);
        ftp = std::make_unique<TTovinFtp>(nullptr);
        // This name is never looked up by the client: the socket goes to FirewallHost, and the
        // name travels only inside the login commands.
        ftp->hostname = "ftp.example";
        ftp->username = "user";
        ftp->password = "secret";
        ftp->FirewallMode = r.mode;
        ftp->FirewallHost = "127.0.0.1:" + std::to_string(server.Port());
        ftp->FirewallUser = "fu";
        ftp->FirewallPass = "fp";
        log.clear();
        ftp->OnStatusMessage = [this](TObject*, const std::string& m, TProtoFtp*, std::int16_t t) {
            log += std::to_string(t) + " " + m + "\n";
        };
        EXPECT_EQ(ftp->Connect(true), ConnectOk) << r.mode << log;
        ftp->Disconnect();
        EXPECT_TRUE(server.Finish()) << r.mode << log;
        EXPECT_EQ(log.find("fp"), std::string::npos) << r.mode;  // passwords and accounts are masked
        EXPECT_EQ(log.find("secret"), std::string::npos) << r.mode;
    }
}

TEST_F(TovinFtpTest, AnAccountIsAskedWhenTheServerWantsOne)
{
    FtpScriptServer server("220 ready\r\n", {{"USER user", "331 pw\r\n"},
                                               {"PASS secret", "332 Need account\r\n"},
                                               {"ACCT acc1", "230 ok\r\n"},
                                               {"SYST", "215 UNIX\r\n"},
                                               {"FEAT", "500 no\r\n"}});
    ftp = std::make_unique<TTovinFtp>(nullptr);
    ftp->hostname = "127.0.0.1:" + std::to_string(server.Port());
    ftp->username = "user";
    ftp->password = "secret";
    std::vector<RequestKind> asked;
    // The callback puts its answer into text and returns true to say that there is one. User and
    // password are already set, so the account is the single thing asked for. Connect gets false
    // here, because an unattended connection would not ask.
    ftp->OnRequeststring = [&](TObject*, RequestKind kind, std::string& text, std::size_t, RequestAutoFlags&) {
        asked.push_back(kind);
        text = "acc1";
        return true;
    };
    EXPECT_EQ(ftp->Connect(false), ConnectOk);
    EXPECT_EQ(asked, std::vector<RequestKind>{RequestKind::Account});
    ftp->Disconnect();
    EXPECT_TRUE(server.Finish());
}

TEST_F(TovinFtpTest, AMissingPasswordIsNeverAskedUnattended)
{
    FtpScriptServer server("220 ready\r\n", {{"USER user", "331 pw\r\n"}, {"PASS secret", "230 ok\r\n"}});
    ftp = std::make_unique<TTovinFtp>(nullptr);
    ftp->hostname = "127.0.0.1:" + std::to_string(server.Port());
    ftp->username = "user";
    ftp->password = "";  // a missing password cannot be asked unattended
    // The script would accept a PASS, but the client has no password to send and gives up after
    // the 331. The script therefore isn't played to its end, and Finish isn't checked.
    EXPECT_EQ(ftp->Connect(true), ConnectFailed);
    EXPECT_FALSE(ftp->Connected());
}

TEST_F(TovinFtpTest, TheServerSystemDecidesTheHostType)
{
    // The words are matched with their case: VMS gives 2, while vms falls back to 0. A server that
    // refuses SYST also gets 0, and the connection still succeeds.
    const struct {
        const char* syst;
        std::int16_t type;
    } rows[] = {{"215 UNIX Type: L8\r\n", 1}, {"215 Windows_NT\r\n", 8}, {"215 VMS\r\n", 2},
                {"215 vms\r\n", 0},           {"500 unknown\r\n", 0},     {"215 MVS is the OS\r\n", 4}};
    for (const auto& r : rows) {
        FtpScriptServer server("220 ready\r\n", Login(r.syst));
        ASSERT_EQ(Open(server), ConnectOk) << r.syst;
        EXPECT_EQ(ftp->HostTypeValue(), r.type) << r.syst;
        ftp->Disconnect();
        EXPECT_TRUE(server.Finish());
    }
}

TEST_F(TovinFtpTest, RepliesAreClassifiedByTheirFinalLine)
{
    FtpScriptServer server("220 ready\r\n",
                           With(Login(), {{"STAT", "150 opening\r\n226 done\r\n"},
                                          {"NOOP", "2001 NOOP\r\n"},
                                          {"NOOP", "1001 NOOP\r\n"},
                                          {"HELP", "214-a\r\n214 x\r\n"}}));
    ASSERT_EQ(Open(server), ConnectOk);
    // The result is the first digit of the reply, so 150 gives 1. The 226 arrived in the same
    // packet and must be kept for the next call; passing null fetches it without sending a
    // command. A client that dropped the rest of the packet would wait for a reply that had
    // already come.
    EXPECT_EQ(ftp->SendCommandLine("STAT\r\n"), 1);
    EXPECT_EQ(ftp->SendCommandLine(nullptr), 2);  // the second reply of the packet, nothing received
    EXPECT_EQ(ftp->LastReplyText(), "226 done");
    EXPECT_EQ(ftp->SendCommandLine("NOOP\r\n"), 2);
    EXPECT_EQ(ftp->SendCommandLine("NOOP\r\n"), 2);  // 1001 NOOP counts as done
    EXPECT_EQ(ftp->SendCommandLine("HELP\r\n"), 2);
    // "214-a" opens a multi-line reply, and the text kept is that of its closing line, without the
    // line end.
    EXPECT_EQ(ftp->LastReplyText(), "214 x");
    ftp->Disconnect();
    EXPECT_TRUE(server.Finish());
}

TEST_F(TovinFtpTest, AServerThatClosesGivesNoReplyAndGoesOffline)
{
    FtpScriptServer server("220 ready\r\n", With(Login(), {{"NOOP", "", false, "", false, false, "", "", true}}));
    ASSERT_EQ(Open(server), ConnectOk);
    // No reply is reported as 0. The second send meets a connection that is already closed and
    // gives 0 as well, and after it the client must count as offline.
    EXPECT_EQ(ftp->SendCommandLine("NOOP\r\n"), 0);
    EXPECT_TRUE(server.Finish());
    EXPECT_EQ(ftp->SendCommandLine("NOOP\r\n"), 0);
    EXPECT_FALSE(ftp->Connected());
    EXPECT_NE(log.find("2 OFFLINE"), std::string::npos);
}

TEST_F(TovinFtpTest, APassiveReplyNamingAnotherHostStillConnectsToTheServer)
{
    FtpStep pasv{"PASV"};
    pasv.pasv = true;
    pasv.pasvHost = "10,1,2,3";
    FtpStep retr{"RETR a.bin", "150 Opening BINARY mode data connection for a.bin (5 bytes)\r\n"};
    retr.sendData = true;
    retr.data = "hello";
    retr.final = "226 Transfer complete\r\n";
    FtpScriptServer server("220 ready\r\n", With(Login(), {{"TYPE I", "200 ok\r\n"}, pasv, retr}));
    ASSERT_EQ(Open(server), ConnectOk);
    EXPECT_EQ(ftp->GetFile("a.bin", "C:\\a.bin", 0, 'I', false), TransferOk);
    EXPECT_EQ(ReadHost(Home("a.bin")), "hello");
    EXPECT_NE(log.find("PASV names 10.1.2.3, connecting to 127.0.0.1"), std::string::npos);
    ftp->Disconnect();
    EXPECT_TRUE(server.Finish());
}

TEST_F(TovinFtpTest, ADownloadShortOfItsSizeFailsAndKeepsTheOldFile)
{
    // A file is already in place under the target name. The reply announces 10 bytes and 5 arrive,
    // so the transfer fails and this text must still be there: received data may not replace the
    // target before the download is complete.
    std::ofstream(Home("a.bin"), std::ios::binary) << "old contents";
    FtpStep pasv{"PASV"};
    pasv.pasv = true;
    FtpStep retr{"RETR a.bin", "150 Opening (10 bytes)\r\n"};
    retr.sendData = true;
    retr.data = "hello";
    retr.closeAfter = true;  // the server goes away without a final reply
    FtpScriptServer server("220 ready\r\n", With(Login(), {{"TYPE I", "200 ok\r\n"}, pasv, retr}));
    ASSERT_EQ(Open(server), ConnectOk);
    EXPECT_EQ(ftp->GetFile("a.bin", "C:\\a.bin", 0, 'I', false), TransferFailed);
    EXPECT_EQ(ReadHost(Home("a.bin")), "old contents");
    EXPECT_TRUE(server.Finish());
}

TEST_F(TovinFtpTest, AnUploadCountsOnlyWithTheServersConfirmation)
{
    std::ofstream(Home("up.txt"), std::ios::binary) << "upload me";
    for (const char* final : {"226 ok\r\n", "552 Disk full\r\n"}) {
        FtpStep pasv{"PASV"};
        pasv.pasv = true;
        FtpStep stor{"STOR up.txt", "150 Go ahead\r\n"};
        stor.takeData = true;
        stor.final = final;
        FtpScriptServer server("220 ready\r\n", With(Login(), {{"TYPE I", "200 ok\r\n"}, pasv, stor}));
        ASSERT_EQ(Open(server), ConnectOk);
        // In both rounds the server receives the whole file, as the check of Uploaded below shows.
        // What decides is the reply after the data: 226 makes it a success, 552 a failure, so
        // sending the last byte is not enough.
        EXPECT_EQ(ftp->PutFile("C:\\up.txt", "up.txt", 'I', false, 0), final[0] == '2' ? TransferOk : TransferFailed);
        ftp->Disconnect();
        EXPECT_TRUE(server.Finish());
        EXPECT_EQ(server.Uploaded(), "upload me");
    }
}

TEST_F(TovinFtpTest, NamesWithLineBreaksNeverBecomeCommands)
{
    FtpScriptServer server("220 ready\r\n", Login());
    ASSERT_EQ(Open(server), ConnectOk);
    std::ofstream(Home("up.txt"), std::ios::binary) << "x";
    // The last string is built with its length, 8, because a plain literal would end at the NUL
    // and lose the part behind it.
    const std::string bad[] = {"a\r\nDELE x", "a\nDELE x", std::string("a\0DELE x", 8)};
    for (const std::string& name : bad) {
        EXPECT_NE(ftp->GetFile(name.c_str(), "C:\\a.bin", 0, 'I', false), TransferOk);
        EXPECT_NE(ftp->PutFile("C:\\up.txt", name.c_str(), 'I', false, 0), TransferOk);
        EXPECT_FALSE(ftp->DeleteFile(name));
        EXPECT_FALSE(ftp->MakeDir(name));
        EXPECT_FALSE(ftp->Rename("a", name.c_str()));
        EXPECT_FALSE(ftp->SendCommand(name.c_str()));
    }
    ftp->Disconnect();
    EXPECT_TRUE(server.Finish());
    // A name sent with its line break would reach the server as two lines, the second being a
    // command of its own. That is why the check looks at the lines the server read and not just at
    // the results above.
    for (const std::string& line : server.Received())
        EXPECT_EQ(line.find("DELE"), std::string::npos) << line;
}

TEST_F(TovinFtpTest, KeepAliveSettingRoundTrips)
{
    // The three outcomes: a valid setting is stored; a setting whose interval isn't a number
    // switches the keep-alive off, so the string reads back empty; a setting without a comma is
    // ignored, and the earlier one stays.
    const struct {
        const char* in;
        const char* before;
        const char* out;
    } rows[] = {{"60,NOOP", "", "60,NOOP"}, {"abc,NOOP", "60,NOOP", ""}, {"60 NOOP", "30,PWD", "30,PWD"}};
    for (const auto& r : rows) {
        TTovinFtp t(nullptr);
        t.SetKeepAliveString(r.before);
        t.SetKeepAliveString(r.in);
        EXPECT_EQ(t.GetKeepAliveString(), r.out) << r.in;
    }
}

TEST_F(TovinFtpTest, KeepAliveStopsAfterAnHourWithoutOtherTraffic)
{
    FtpScriptServer server("220 ready\r\n", With(Login(), {{"NOOP", "200 ok\r\n"}, {"NOOP", "200 ok\r\n"}}));
    gClock = 1000;
    ftp = std::make_unique<TTovinFtp>(nullptr);
    // The clock has to be in place before Connect, so that the times noted during login come from
    // gClock too and can be compared with the later steps.
    ftp->SetClockForTests(&TestClock);
    ftp->hostname = "127.0.0.1:" + std::to_string(server.Port());
    ftp->username = "user";
    ftp->password = "secret";
    ASSERT_EQ(ftp->Connect(true), ConnectOk);
    ftp->SetKeepAliveString("60,NOOP");
    // The times from the login at 1000: 30 s is below the interval of 60 and sends nothing, 61 s
    // sends the first NOOP, and 61 s after that comes the second. The last step lies 3722 s after
    // the login, beyond the hour, so the setting is cleared and nothing more is sent.
    gClock += 30000;
    ftp->SendKeepAlive();  // not idle long enough
    gClock += 31000;
    ftp->SendKeepAlive();  // sends
    gClock += 61000;
    ftp->SendKeepAlive();  // sends again
    gClock += 3600000;
    ftp->SendKeepAlive();  // an hour since the last own traffic: stops for good
    EXPECT_EQ(ftp->GetKeepAliveString(), "");
    ftp->Disconnect();
    EXPECT_TRUE(server.Finish());
    const auto got = server.Received();
    EXPECT_EQ(std::count(got.begin(), got.end(), "NOOP"), 2);
}

TEST_F(TovinFtpTest, PortRangeCyclesAndRefusesBadRanges)
{
    SetFtpPortRange(2000, 2002);
    // Both ends belong to the range, and after 2002 it starts again at 2000.
    EXPECT_EQ(NextDataPort(), 2000);
    EXPECT_EQ(NextDataPort(), 2001);
    EXPECT_EQ(NextDataPort(), 2002);
    EXPECT_EQ(NextDataPort(), 2000);
    SetFtpPortRange(1000, 2000);
    // A refused range also drops the one set before: 0 comes back, not a port from 2000 to 2002. A
    // range of a single port, as in the next case, is refused too.
    EXPECT_EQ(NextDataPort(), 0);
    SetFtpPortRange(3000, 3000);
    EXPECT_EQ(NextDataPort(), 0);
}

TEST_F(TovinFtpTest, RepliesGiveSizesAndPassiveAddresses)
{
    // The size is larger than 32 bits can hold, so this fails if the number passes through a
    // narrower type. A reply without a size gives 0, the same as an unknown one.
    EXPECT_EQ(ExpectedSizeFromReply("150 Opening BINARY mode data connection for a (5000000000 bytes)"),
              5000000000ull);
    EXPECT_EQ(ExpectedSizeFromReply("150 Opening"), 0u);
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    ASSERT_TRUE(ParsePasvReply("227 Entering Passive Mode (192,168,1,2,4,1)", address, port));
    // The first number goes into the highest byte: 192, 168, 1, 2 are C0, A8, 01, 02. The port is
    // 4 * 256 + 1 = 1025. A part above 255, such as the 400 below, makes the whole reply invalid.
    EXPECT_EQ(address, 0xC0A80102u);
    EXPECT_EQ(port, 1025);
    EXPECT_FALSE(ParsePasvReply("227 no address", address, port));
    EXPECT_FALSE(ParsePasvReply("227 (1,2,3,400,5,6)", address, port));
}

std::string Bytes(std::initializer_list<int> values)
{
    // Built byte by byte because the messages contain zeros, at which a string made from a literal
    // would end.
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

// The sockets library's values (the host's names of them are macros here).
constexpr int kInet = 2, kStream = 1;

TEST_F(TovinFtpTest, SocksRepliesAreReadByTheirShape)
{
    using Step = kvtest::RawScriptServer::Step;
    // Ports travel with the high byte first, so 21 is 0, 21, and 2121 in the bind row is 8, 73 (8
    // * 256 + 73).
    const std::string port21 = Bytes({0, 21});
    // A step is the number of bytes the proxy reads and then its answer, so the counts must match
    // the requests exactly. The SOCKS5 login is 1, 2, "fu", 4, "pwpw", that is 9 bytes; the
    // request for ftp.example is 5 + 11 + 2 = 18. Too large a count would leave both sides waiting
    // for each other.
    const struct {
        std::int16_t mode;
        const char* target;
        std::vector<Step> steps;
        bool bind;
        std::int16_t result;
        const char* logged;  // a line of the log, or null
        std::string sent;    // the bytes the proxy read
        std::uint32_t bindAddress;
    } rows[] = {
        // SOCKS5: no acceptable method.
        {7, "10.0.0.9", {{4, Bytes({5, 255})}}, false, 1, "Socks5 error: Authentication method not supported!",
         Bytes({5, 2, 0, 2}), 0},
        // SOCKS5 with user and password, a reply naming a host (address type 3).
        {7, "ftp.example", {{4, Bytes({5, 2})}, {9, Bytes({1, 0})}, {18, Bytes({5, 0, 0, 3, 4, 'h', 'o', 's', 't', 0, 21})}},
         false, 0, nullptr,
         Bytes({5, 2, 0, 2, 1, 2, 'f', 'u', 4, 'p', 'w', 'p', 'w', 5, 1, 0, 3, 11}) + "ftp.example" + port21, 0},
        // SOCKS5 login refused.
        {7, "10.0.0.9", {{4, Bytes({5, 2})}, {9, Bytes({1, 1})}}, false, 1, "Socks5 error: Authentication failed!",
         Bytes({5, 2, 0, 2, 1, 2, 'f', 'u', 4, 'p', 'w', 'p', 'w'}), 0},
        // SOCKS5 bind: the proxy's 0.0.0.0 means the proxy itself.
        {7, "10.0.0.9:2121", {{4, Bytes({5, 0})}, {10, Bytes({5, 0, 0, 1, 0, 0, 0, 0, 4, 1})}}, true, 0, nullptr,
         Bytes({5, 2, 0, 2, 5, 2, 0, 1, 10, 0, 0, 9, 8, 73}), 0x0100007f},
        // SOCKS4 refused with code 91.
        {6, "10.0.0.9", {{11, Bytes({0, 91, 0, 0, 0, 0, 0, 0})}}, false, 1, "Socks4 error: Request rejected or failed (91)",
         Bytes({4, 1, 0, 21, 10, 0, 0, 9, 'f', 'u', 0}), 0},
        // SOCKS4 bind with an address.
        {6, "10.0.0.9", {{11, Bytes({0, 90, 4, 1, 10, 0, 0, 7})}}, true, 0, nullptr,
         Bytes({4, 2, 0, 21, 10, 0, 0, 9, 'f', 'u', 0}), 0x0700000a},
    };
    for (const auto& r : rows) {
        kvtest::RawScriptServer proxy(r.steps);
        TTovinFtp t(nullptr);
        t.FirewallMode = r.mode;
        t.FirewallUser = "fu";
        t.FirewallPass = "pwpw";
        log.clear();
        t.OnStatusMessage = [this](TObject*, const std::string& m, TProtoFtp*, std::int16_t type) {
            log += std::to_string(type) + " " + m + "\n";
        };
        const WinSockEntries& ws = *WinSock();
        const winsock::SOCKET s = ws.socket(kInet, kStream, 0);
        winsock::sockaddr_in a{};
        a.sin_family = kInet;
        // The brackets around ws.htons keep a function-like macro of that name from being
        // expanded; such a macro applies only where its name is directly followed by an opening
        // bracket.
        a.sin_port = (ws.htons)(static_cast<std::uint16_t>(proxy.Port()));
        a.sin_addr.s_addr = ws.inet_addr("127.0.0.1");
        ASSERT_EQ(ws.connect(s, reinterpret_cast<winsock::sockaddr*>(&a), sizeof a), 0);
        t.SetProxyForTests(a.sin_addr.s_addr, a.sin_port);
        EXPECT_EQ(t.SocksConnect(r.bind, true, r.target, s), r.result) << r.target << log;
        ws.closesocket(s);
        EXPECT_EQ(proxy.Read(), r.sent) << r.mode << " " << r.target;
        if (r.logged != nullptr)
            EXPECT_NE(log.find(r.logged), std::string::npos) << log;
        // Address and port mean something only after a successful bind. Both bind rows answer with
        // the port bytes 4, 1, which is 1025, kept in network byte order like the address.
        if (r.bind && r.result == 0) {
            EXPECT_EQ(t.BindAddressValue(), r.bindAddress);
            EXPECT_EQ(t.BindPortValue(), (ws.htons)(1025));
        }
    }
}

// A proxy that accepts the connection and then never answers (SOCKS4, SOCKS5, HTTP CONNECT) holds
// the connect no longer than the connection's reply time-out, which ends it as a time-out.
TEST_F(TovinFtpTest, ASilentProxyEndsTheConnectAtTheReplyTimeOut)
{
    // Written before the clients are made, so that each of them connects with the short time-out
    // and not with the usual one.
    WritePrivateProfileString("General", "httptimeout", "1", ConnectionSettingsFile().c_str());
    for (const std::int16_t mode : {6, 7, 9}) {
        SCOPED_TRACE(mode);
        kvtest::RawScriptServer proxy({{1, ""}});  // reads the request's first byte, answers nothing
        ftp = std::make_unique<TTovinFtp>(nullptr);
        ftp->hostname = "10.0.0.9";
        ftp->username = "user";
        ftp->password = "secret";
        ftp->UnattendedMode = true;
        ftp->FirewallMode = mode;
        ftp->FirewallHost = "127.0.0.1:" + std::to_string(proxy.Port());
        log.clear();
        ftp->OnStatusMessage = [this](TObject*, const std::string& m, TProtoFtp*, std::int16_t t) {
            log += std::to_string(t) + " " + m + "\n";
        };
        EXPECT_EQ(ftp->Connect(true), ConnectTimeout) << log;
        EXPECT_NE(log.find("No response (timeout)!"), std::string::npos) << log;
        ftp.reset();
        // Without this check a client that timed out before sending anything would pass as well.
        // The proxy reads one byte and then falls silent, so a non-empty result shows that the
        // wait was for the answer.
        EXPECT_FALSE(proxy.Read().empty()) << "the request reached the proxy";
    }
}

TEST_F(TovinFtpTest, OneTimePasswordsMatchTheStandardsVectors)
{
    const struct {
        const char* challenge;
        const char* answer;
    } rows[] = {
        {"otp-md4 0 TeSt", "D1854218EBBB0B51"},  {"otp-md4 1 TeSt", "63473EF01CD0B444"},
        {"otp-md4 99 TeSt", "C5E612776E6C237A"}, {"otp-md5 0 TeSt", "9E876134D90499DD"},
        {"otp-md5 1 TeSt", "7965E05436F5029F"},  {"otp-md5 99 TeSt", "50FE1962C4965880"},
        {"otp-sha1 0 TeSt", "BB9E6AE1979D8FF4"}, {"otp-sha1 1 TeSt", "63D936639734385B"},
        {"otp-sha1 99 TeSt", "87FEC7768B73CCF9"},
        {"331 Response to otp-md5 99 TeSt ext required", "50FE1962C4965880"},  // as a USER reply names it
        {"otp-md5 99", "This is a test."},                                         // no seed: unchanged
        {"otp-md5 x9 TeSt", "This is a test."},                                   // not a number: unchanged
    };
    // The password goes in and the response comes out in the same string: 16 hex digits, the 64
    // bits of the result. A challenge that can't be read leaves it alone, so the password itself
    // is then what the caller holds. The challenge may stand in the middle of a longer text, as
    // the row with the USER reply shows.
    for (const auto& r : rows) {
        std::string password = "This is a test.";
        ComputeOtpResponse(r.challenge, password);
        EXPECT_EQ(password, r.answer) << r.challenge;
    }
}

TEST_F(TovinFtpTest, AOneTimePasswordChallengeIsAnswered)
{
    FtpScriptServer server("220 ready\r\n", {{"USER user", "331 Response to otp-md5 99 TeSt ext required\r\n"},
                                               {"PASS 50FE1962C4965880", "230 ok\r\n"},
                                               {"SYST", "215 UNIX\r\n"},
                                               {"FEAT", "500 no\r\n"}});
    ftp = std::make_unique<TTovinFtp>(nullptr);
    ftp->hostname = "127.0.0.1:" + std::to_string(server.Port());
    ftp->username = "user";
    ftp->password = "This is a test.";
    ftp->OnStatusMessage = [this](TObject*, const std::string& m, TProtoFtp*, std::int16_t t) {
        log += std::to_string(t) + " " + m + "\n";
    };
    EXPECT_EQ(ftp->Connect(true), ConnectOk);
    EXPECT_NE(log.find("3 Sending otp-md5  password..."), std::string::npos) << log;
    // The computed answer counts as a password too and stays out of the log; its first four digits
    // are enough to find it.
    EXPECT_EQ(log.find("50FE"), std::string::npos);
    ftp->Disconnect();
    EXPECT_TRUE(server.Finish());
}

// Each kind is made as its own transport; a test's factory takes the kinds it gives and leaves
// the others to be made as usual.
TEST_F(TovinFtpTest, EachKindIsMadeAsItsOwnTransport)
{
    // CreateTransport returns the base type, so the cast tells which class was made. The object
    // dies at the end of the statement, and the resulting pointer may be compared with null but
    // not kept.
    EXPECT_NE(dynamic_cast<TTovinFtp*>(CreateTransport(TransportKind::Ftp).get()), nullptr);
    EXPECT_NE(dynamic_cast<THttpProxyFtp*>(CreateTransport(TransportKind::HttpProxy).get()), nullptr);
    EXPECT_NE(dynamic_cast<TLptTrans*>(CreateTransport(TransportKind::Cable).get()), nullptr);
    SetTransportFactory([](TransportKind kind) -> std::unique_ptr<TProtoFtp> {
        return kind == TransportKind::Cable ? std::make_unique<TTovinFtp>(nullptr) : nullptr;
    });
    EXPECT_NE(dynamic_cast<TTovinFtp*>(CreateTransport(TransportKind::Cable).get()), nullptr);
    EXPECT_NE(dynamic_cast<THttpProxyFtp*>(CreateTransport(TransportKind::HttpProxy).get()), nullptr);
}

}  // namespace

namespace {

// name|size|attr of every entry a listing gives, in order, after the "..", and the server type
// the reading left.
std::string ReadListing(TTovinFtp& ftp)
{
    std::string out;
    RemoteSearchRec rec;
    // LastFileError is shared by the find calls, and each call sets it anew. It is therefore read
    // directly after FindFirst and FindNext, before anything else can change it. An entry other
    // than ".." in first place counts as no listing at all.
    ftp.FindFirst(0, rec);
    if (LastFileError != RemoteFindOk || std::string(rec.name) != "..")
        return "no listing";
    for (ftp.FindNext(rec); LastFileError == RemoteFindOk; ftp.FindNext(rec))
        out += std::string(rec.name) + "|" + std::to_string(rec.Size64()) + "|" + std::to_string(rec.attr) + "\n";
    ftp.FindClose(rec);
    return out + "type " + std::to_string(ftp.HostTypeValue());
}

std::vector<FtpStep> ListingSteps(const std::string& data)
{
    FtpStep pasv{"PASV"};
    pasv.pasv = true;
    FtpStep list{"LIST", "150 Here comes the listing\r\n"};
    list.sendData = true;
    list.data = data;
    list.final = "226 Done\r\n";
    // LIST has to stay last: other tests take steps.back() to make the listing endless or to
    // replace it. The folder is asked for first, then text mode is set, and the data connection is
    // prepared before the command that uses it.
    return {{"PWD", "257 \"/pub\" is current\r\n"}, {"TYPE A", "200 ok\r\n"}, pasv, list};
}

TEST_F(TovinFtpTest, AServerToServerTreeCopyTakesOnlyPlainNamesOfTheListedFolder)
{
    FtpStep pasv{"PASV"};
    pasv.pasv = true;
    FtpStep hostile{"LIST", "150 Here comes the listing\r\n"};
    hostile.sendData = true;
    // Three entries that would lead out of the folder: a directory and a file whose names step to
    // the parent, and a link to an absolute path. Each is a well-formed line, so it is the names
    // and the link that have to be turned down, not the format.
    hostile.data = "drwxr-xr-x 2 u g 4096 Jan  5  2020 ../outside\r\n"
                   "-rw-r--r-- 1 u g 1 Jan  5  2020 ../escape.txt\r\n"
                   "lrwxrwxrwx 1 u g 4 Jan  5  2020 etc -> /etc\r\n";
    hostile.final = "226 Done\r\n";
    FtpStep empty = hostile;
    // The target's listing differs from the source's only in having no data; the data connection
    // is still opened and closed, as for any empty folder.
    empty.data.clear();
    // Both scripts end right after the listing with the way back to the starting folder. Had the
    // copy tried to enter, fetch or create something, its command would not fit the next step.
    FtpScriptServer source("220 ready\r\n", With(Login(), {{"PWD", "257 \"/pub\"\r\n"},
                                                            {"CWD tree", "250 ok\r\n"},
                                                            {"PWD", "257 \"/pub/tree\"\r\n"},
                                                            {"TYPE A", "200 ok\r\n"},
                                                            pasv,
                                                            hostile,
                                                            {"CWD /pub", "250 ok\r\n"}}));
    FtpScriptServer target("220 ready\r\n", With(Login(), {{"PWD", "257 \"/in\"\r\n"},
                                                            {"CWD copy", "250 ok\r\n"},
                                                            {"PWD", "257 \"/in/copy\"\r\n"},
                                                            {"TYPE A", "200 ok\r\n"},
                                                            pasv,
                                                            empty,
                                                            {"CWD /in", "250 ok\r\n"}}));
    ASSERT_EQ(Open(source), ConnectOk);
    TTovinFtp other(nullptr);
    other.hostname = "127.0.0.1:" + std::to_string(target.Port());
    other.username = "user";
    other.password = "secret";
    other.UnattendedMode = true;
    ASSERT_EQ(other.Connect(true), ConnectOk);
    RequestAutoFlags flags = AutoAsk;
    // Skipped entries are not an error: the copy returns 0 although nothing was transferred.
    EXPECT_EQ(FxpCopyTree(ftp.get(), &other, "tree", "copy", 'I', flags, false), 0) << log;
    ftp->Disconnect();
    other.Disconnect();
    EXPECT_TRUE(source.Finish());
    EXPECT_TRUE(target.Finish());
    // Nothing was read, entered or stored under a listed path or a link.
    for (const auto& line : source.Received())
        EXPECT_TRUE(line.find("..") == std::string::npos && line.find("etc") == std::string::npos) << line;
    for (const auto& line : target.Received())
        EXPECT_TRUE(line.rfind("STOR", 0) != 0 && line.rfind("MKD", 0) != 0) << line;
}

}  // namespace

TEST_F(TovinFtpTest, ListingsOfEveryShapeAreReadEntryByEntry)
{
    // The expected text is name|size|attributes, where 16 marks a directory. VMS sizes are counted
    // in blocks of 512 bytes: 12/20 gives 12 * 512 = 6144, and 4/9 gives 2048. In the template the
    // backslash stands for the change of line, so the name comes from one line and the size from
    // the next. The sector list sets type 19 by itself, although SYST said nothing useful.
    const struct {
        const char* syst;
        const char* tmpl;  // a server type's template, or none
        std::string data;
        const char* entries;
    } rows[] = {
        // A sector-list server announces itself by its header and the dashes below it.
        {"215 UNKNOWN\r\n", nullptr,
         "Owner  Last modified  Sector  Bytecount  Name\r\n-----------------------------------\r\n"
         "0  04 01 05 1020 d 512 SUB\r\n7  99 12 31 2359 1024 last.dat\r\n",
         "SUB|0|16\nlast.dat|1024|0\ntype 19"},
        // A VMS entry too long for its line goes on in the next one.
        {"215 VMS V7.3\r\n", nullptr,
         "FILE.TXT;3  12/20  20-DEC-2003 10:20:30\r\nA_VERY_LONG_NAME_INDEED.DAT;1\r\n"
         "          4/9  1-JAN-2004 00:00:00\r\nSUB.DIR;1  1/3  1-JAN-2004 00:00:00\r\n",
         "FILE.TXT;3|6144|0\nA_VERY_LONG_NAME_INDEED.DAT;1|2048|0\nSUB|0|16\ntype 2"},
        // A template spanning two lines takes the second one with its entry; bare LF ends lines.
        {"215 UNIX Type: L8\r\n", "n*\\SSSS", "long name.txt\n  77\nother\n   5\n",
         "long name.txt|77|0\nother|5|0\ntype 1"},
        // "." and "..", a total line and a line cut off without its end.
        {"215 UNIX Type: L8\r\n", nullptr,
         "total 8\r\ndrwxr-xr-x 2 u g 4096 Jan  5  2020 .\r\ndrwxr-xr-x 2 u g 4096 Jan  5  2020 ..\r\n"
         "-rw-r--r-- 1 u g 12 Jan  5  2020 last one",
         "last one|12|0\ntype 1"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.data);
        FtpScriptServer server("220 ready\r\n", With(Login(r.syst), ListingSteps(r.data)));
        ASSERT_EQ(Open(server), ConnectOk);
        // Set between login and the first listing: the template is needed when the lines are read,
        // and the second listing comes from the cache.
        if (r.tmpl != nullptr)
            ftp->SetServerType("two lines", r.tmpl);
        EXPECT_EQ(ReadListing(*ftp), r.entries) << log;
        // The second listing of the folder is read from the cache: nothing more is sent.
        EXPECT_EQ(ReadListing(*ftp), r.entries);
        ftp->Disconnect();
        EXPECT_TRUE(server.Finish());
        ftp.reset();
        log.clear();
    }
}

TEST_F(TovinFtpTest, RemovingATreeNeverEntersAListedPathOutOfIt)
{
    FtpStep pasv{"PASV"};
    pasv.pasv = true;
    FtpStep list{"LIST", "150 Here comes the listing\r\n"};
    list.sendData = true;
    list.data = "drwxr-xr-x 2 u g 4096 Jan  5  2020 ../outside\r\n-rw-r--r-- 1 u g 1 Jan  5  2020 f\r\n";
    list.final = "226 Done\r\n";
    // Of the two entries just f is deleted; the directory with the parent step is passed over. The
    // client has to leave the tree with CWD /pub before RMD, since RMD names it relative to the
    // parent folder.
    FtpScriptServer server("220 ready\r\n",
                           With(Login(), {{"PWD", "257 \"/pub\"\r\n"},
                                          {"CWD tree", "250 ok\r\n"},
                                          {"PWD", "257 \"/pub/tree\"\r\n"},
                                          {"TYPE A", "200 ok\r\n"},
                                          pasv,
                                          list,
                                          {"DELE f", "250 gone\r\n"},
                                          {"CWD /pub", "250 ok\r\n"},
                                          {"RMD tree", "250 gone\r\n"},
                                          {"PWD", "257 \"/pub\"\r\n"}}));
    ASSERT_EQ(Open(server), ConnectOk);
    std::vector<std::string> trashed;
    ftp->OnFileTransferMessage = [&](TObject*, const std::string& source, const std::string& target) {
        trashed.push_back(source + ">" + target);
    };
    EXPECT_TRUE(ftp->RemoveDirTree("tree")) << log;
    // A deletion is announced through the same callback as a transfer, with TRASH as its target.
    EXPECT_EQ(trashed, std::vector<std::string>{"f>TRASH"});
    ftp->Disconnect();
    EXPECT_TRUE(server.Finish());
    const auto received = server.Received();
    EXPECT_EQ(std::count(received.begin(), received.end(), std::string("CWD ../outside")), 0);
}

namespace {

// The names in the private temporary folder.
std::vector<std::string> TemporaryFiles()
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(kvhost::TempDirectoryHost()))
        names.push_back(e.path().filename().string());
    // A directory iterator gives no particular order. Sorting lets two snapshots be compared
    // directly, as the endless-listing test does before and after its run.
    std::sort(names.begin(), names.end());
    return names;
}

// The connection's texts a language file gives: each read by its number where the program shows
// it (the server-type list and popup, the proxy list, the listing's log line, the question after
// a failed upload in a tree).
TEST_F(TovinFtpTest, TheConnectionsTextsComeFromTheLanguageFile)
{
    // The popup and the proxy list are real controls, so the application has to exist before the
    // lambdas below make them.
    EnsureVclApplication();
    std::ofstream(Home("kcx_de.lng"), std::ios::binary)
        << "1202=T1202\r\n1207=T1207\r\n1365=T1365\r\n1366=T1366\r\n1376=T1376\r\n1377=T1377\r\n"
           "1411=T1411\r\n1420=T1420\r\n";
    // The order matters: the language file must exist and the setting must point to it before
    // LoadLanguageFile reads it. Each text is T and its own number, so a text taken by a wrong
    // number shows at once.
    WritePrivateProfileString("Configuration", "LanguageIni", "C:\\kcx_de.lng", SettingsFilePath);
    LoadLanguageFile();
    // The server-type dialog's popup of types and samples, as it offers them.
    auto popup = [] {
        std::vector<std::string> captions;
        dialogtest::WhenShown<Thostdefinedlg>([&](Thostdefinedlg& d) {
            d.BuildLoadMenu();
            for (int i = 0; i < d.LoadMenu->Items()->Count(); ++i)
                captions.push_back(d.LoadMenu->Items()->Items(i)->Caption);
            // Button2 closes without saving, hence the false from the call; the captions were
            // collected before that.
            d.Button2->Click();
        });
        std::string name = "$$def";
        std::vector<std::string> templates;
        EXPECT_FALSE(ShowServerTypeDialog(0, name, "", "/", templates, 259, false));
        return captions;
    };
    auto proxies = [] {
        // One stored proxy is enough to see how an entry is put together: its number, then the
        // host "t" with text 1411 directly behind it, as in "1 (tT1411)". The last entry of the
        // list is text 1420.
        WriteFtpSetting("firewall", "host", "t");
        WriteFtpSetting("firewall", "Method", "4");
        TComboBox box(nullptr);
        FillProxyList(&box, false);
        std::vector<std::string> items;
        for (int i = 0; i < box.ItemCount(); ++i)
            items.push_back(box.Item(i));
        return items;
    };
    auto listingLog = [this] {
        FtpScriptServer server("220 ready\r\n", With(Login(), ListingSteps("")));
        EXPECT_EQ(Open(server), ConnectOk);
        (void)ReadListing(*ftp);
        return log;
    };
    auto treeQuestion = [this] {
        std::filesystem::create_directories(Home("tree"));
        std::ofstream(Home("tree/A.TXT"), std::ios::binary) << "a";
        FtpStep pasv{"PASV"};
        pasv.pasv = true;
        // The target folder is listed first and is empty, so the upload of A.TXT starts without a
        // question about an existing file. The 553 then refuses STOR, which brings up the question
        // this lambda returns. After the answer the client goes back to /pub.
        FtpScriptServer server("220 ready\r\n", With(Login(), With(ListingSteps(""), {{"TYPE I", "200 ok\r\n"},
                                                                                           pasv,
                                                                                           {"STOR A.TXT", "553 refused\r\n"},
                                                                                           {"CWD /pub", "250 ok\r\n"}})));
        EXPECT_EQ(Open(server), ConnectOk);
        kvtest::ScriptedAnswers answers;
        answers.choices.push_back(1);  // No: the tree ends
        RequestAutoFlags flags = 0;
        EXPECT_EQ(ftp->PutDirTree("C:\\tree", "", 'I', flags, 0, false), TransferAborted) << log;
        EXPECT_TRUE(server.Finish()) << log;
        // The text is empty if no question came up, so the row then fails on the comparison and
        // not on an access to an empty list.
        return answers.choiceQuestions.empty() ? std::string() : answers.choiceQuestions[0].text;
    };
    struct Row {
        int number;
        std::function<std::string()> shown;
        std::string expected;
    } rows[] = {
        {1365, [] { return ServerTypeListItems(ConnectionSettingsFile(), "").items.at(0); }, "T1365"},
        {1366, [] { return ServerTypeListItems(ConnectionSettingsFile(), "").items.at(1); }, "T1366"},
        {1376, [] { return ServerTypeListItems(ConnectionSettingsFile(), "").items.at(2); }, "T1376"},
        {1376, [&] { return popup().at(0); }, "T1376"},
        {1377, [&] { return popup().at(1); }, "Unix (T1377)"},
        {1411, [&] { return proxies().front(); }, "1 (tT1411)"},
        {1420, [&] { return proxies().back(); }, "T1420"},
        {1207, [&] { return listingLog().find("\n3 T1207\n") != std::string::npos ? "T1207" : log; }, "T1207"},
        {1202, treeQuestion, "T1202"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.number);
        log.clear();
        // The rows run one after another on shared state: the log is cleared before each, because
        // the row for 1207 searches it and returns all of it when the line is missing, and the
        // client is dropped after each.
        EXPECT_EQ(r.shown(), r.expected);
        ftp.reset();
    }
}

}  // namespace

// A server whose listing never ends: the listing stops at its limit with a message, nothing of
// it is kept in the temporary folder, and no entries are shown.
TEST_F(TovinFtpTest, AnEndlessListingStopsAtItsLimitAndLeavesNothingBehind)
{
    // The limit is a global used by other listings as well, so the old value is kept and put back
    // at the end. 1 << 20 bytes is the 1 MB that the message names.
    const std::uint64_t savedLimit = FtpListingLimit;
    FtpListingLimit = 1 << 20;
    std::vector<FtpStep> steps = ListingSteps(std::string(100, '-') + "rw-r--r-- 1 u g 12 Jan  5  2020 again\r\n");
    steps.back().endless = true;
    FtpScriptServer server("220 ready\r\n", With(Login(), steps));
    ASSERT_EQ(Open(server), ConnectOk);
    // Taken after the login and before the listing, so a difference later can come only from what
    // the listing left behind.
    const std::vector<std::string> before = TemporaryFiles();
    EXPECT_EQ(ReadListing(*ftp), "no listing");
    EXPECT_NE(log.find("The listing is larger than 1 MB and was stopped!"), std::string::npos) << log;
    EXPECT_EQ(TemporaryFiles(), before);
    ftp.reset();
    FtpListingLimit = savedLimit;
}

// A reply that trickles in a byte at a time ends at the connection's reply time-out, not when
// the server has sent its last byte.
TEST_F(TovinFtpTest, ATricklingReplyEndsAtTheReplyTimeOut)
{
    WritePrivateProfileString("General", "httptimeout", "1", ConnectionSettingsFile().c_str());
    FtpStep slow{"PWD", "257 \"/a folder with a rather long name indeed\" is current\r\n"};
    slow.trickleMs = 200;  // 60 bytes: 12 seconds for the whole reply
    FtpScriptServer server("220 ready\r\n", With(Login(), {slow}));
    ASSERT_EQ(Open(server), ConnectOk);
    // Measured from after the login, with a clock that doesn't jump when the system time is set. A
    // byte comes every 200 ms, so a time-out of 1 s that began anew with each byte would never
    // fire. The bound of 6 s lies between that time-out and the 12 s of the whole reply.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadListing(*ftp), "no listing");
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(6)) << log;
    EXPECT_NE(log.find("No response (timeout)!"), std::string::npos) << log;
    ftp.reset();
}

// A data connection that stalls (connected, never a byte; or never read from by the server) or
// trickles (a byte now and then, for ever) ends at the connection's reply time-out as a failure:
// a download keeps the old file, a listing shows no more than what came before the end, an
// upload is not confirmed.
TEST_F(TovinFtpTest, AStalledOrTricklingDataConnectionEndsAtTheReplyTimeOut)
{
    WritePrivateProfileString("General", "httptimeout", "1", ConnectionSettingsFile().c_str());
    // silent means that no data moves at all, otherwise bytes trickle in. upload defaults to
    // false, so only the last row states it. In the row with the known size, 100000 bytes at ten a
    // second would take 10000 s.
    const struct {
        const char* note;
        bool listing;
        bool silent;
        const char* opening;
        bool upload = false;
    } rows[] = {
        {"download, silent", false, true, "150 Opening (10 bytes)\r\n"},
        {"download of an unknown size, trickling", false, false, "150 Opening\r\n"},
        {"download of a known size, trickling", false, false, "150 Opening (100000 bytes)\r\n"},
        {"listing, trickling", true, false, "150 Here comes the listing\r\n"},
        {"listing, silent", true, true, "150 Here comes the listing\r\n"},
        {"upload, the server never reads", false, true, "150 Go ahead\r\n", true},
    };
    // More than the sockets of both sides hold, so the server's not reading stops the upload.
    std::ofstream(Home("up.bin"), std::ios::binary) << std::string(std::size_t{16} << 20, 'u');
    for (const auto& r : rows) {
        SCOPED_TRACE(r.note);
        // Written anew for each row, so that a download that spoiled the file shows up in its own
        // row and not in a later one.
        std::ofstream(Home("a.bin"), std::ios::binary) << "old contents";
        FtpStep pasv{"PASV"};
        pasv.pasv = true;
        FtpStep get{r.listing ? "LIST" : r.upload ? "STOR up.bin" : "RETR a.bin", r.opening};
        // Exactly one kind of slowness is set per row: trickling data, a connection that stays
        // silent, or a server that doesn't read. silentData leaves the upload out, because there
        // the client is the one sending.
        get.sendData = !r.silent;
        get.silentData = r.silent && !r.upload;
        get.deafData = r.upload;
        get.data = "-rw-r--r-- 1 u g 12 Jan  5  2020 name\r\n";
        get.dataTrickleMs = 100;  // ten bytes a second
        get.endless = true;
        get.final = "226 Done\r\n";
        std::vector<FtpStep> steps = r.listing ? ListingSteps("") : std::vector<FtpStep>{{"TYPE I", "200 ok\r\n"}, pasv};
        // A listing script already ends with LIST, which is replaced by the slow one. For a
        // transfer the last step is PASV and stays so, and the slow command is added behind it; in
        // both cases get ends up right after PASV.
        steps.back() = r.listing ? get : pasv;
        if (!r.listing)
            steps.push_back(get);
        FtpScriptServer server("220 ready\r\n", With(Login(), steps));
        ASSERT_EQ(Open(server), ConnectOk);
        const auto start = std::chrono::steady_clock::now();
        if (r.listing) {
            // What trickled in before the end is shown once, as a listing cut short always is.
            const std::string listing = ReadListing(*ftp);
            if (r.silent)
                EXPECT_EQ(listing, "no listing");
        } else if (r.upload) {
            EXPECT_EQ(ftp->PutFile("C:\\up.bin", "up.bin", 'I', false, 0), TransferFailed);
        } else {
            EXPECT_EQ(ftp->GetFile("a.bin", "C:\\a.bin", 0, 'I', false), TransferFailed);
            EXPECT_EQ(ReadHost(Home("a.bin")), "old contents");
        }
        // The limit leaves room for a slow machine but is far below the time an endless transfer
        // would take. The log line must be there too, so a quick failure for some other reason
        // doesn't pass.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << log;
        EXPECT_NE(log.find("No response (timeout)!"), std::string::npos) << log;
        ftp.reset();
        log.clear();
    }
}
