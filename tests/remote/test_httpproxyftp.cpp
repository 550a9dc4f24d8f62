// FTP through a web proxy: the transport against the test peer (tests/peers/http_test_peer.h)
// playing the proxy. Folder pages are the squid and Apache-style pages of
// tests/data/remote/proxypages; the peer records every request the transport sends.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win16/module.h"
#include "platform/win16/profile.h"
#include "remote/ftpproto.h"
#include "remote/ftpsession.h"
#include "remote/httpproxyftp.h"
#include "remote/tovinftp.h"
#include "testworld.h"
// After the program's own sockets header: the C library's socket names are macros.
#include "peers/http_test_peer.h"

namespace {

void EnsureApp()
{
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "httpproxyftp_test";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)app;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const std::string& data) { std::ofstream(path, std::ios::binary) << data; }

std::string Page(const char* name) { return ReadAll(std::string(KV_TEST_DATA) + "/remote/proxypages/" + name); }

kvtest::HttpPeerReply Ok(const std::string& body)
{
    return {"HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body};
}

std::string RequestLine(const std::string& request) { return request.substr(0, request.find("\r\n")); }

class ProxyFtpTest : public kvtest::WorldTest {
protected:
    void SetUp() override
    {
        EnsureApp();
        WorldTest::SetUp();
        kvwin::SetLibraryFolderForTests(KV_PROGRAM_DIR);
    }
    void TearDown() override
    {
        WorldTest::TearDown();
        kvwin::SetLibraryFolderForTests("");
    }
    std::string Home(const std::string& rel) { return TheWorld().Home() + "/" + rel; }
    // A transport aimed at the peer as its proxy, logging into log.
    void Aim(THttpProxyFtp& t, const kvtest::HttpTestPeer& peer, const char* user, const char* password)
    {
        t.hostname = "ftp.example";
        t.username = user;
        t.password = password;
        t.FirewallHost = "127.0.0.1:" + std::to_string(peer.Port());
        t.OnStatusMessage = [this](TObject*, const std::string& line, TProtoFtp*, std::int16_t) { log += line + "\n"; };
    }
    // The entries of the current folder: "name" or "name/" with the size.
    std::vector<std::string> List(THttpProxyFtp& t)
    {
        std::vector<std::string> names;
        RemoteSearchRec rec;
        t.FindFirst(0, rec);
        if (!t.Success())
            return names;
        for (t.FindNext(rec); t.Success(); t.FindNext(rec))
            names.push_back(std::string(rec.name) + ((rec.attr & 0x10) ? "/" : " " + std::to_string(rec.Size64())));
        t.FindClose(rec);
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string log;
};

TEST_F(ProxyFtpTest, FolderPagesOfSquidAndApacheListThroughTheProxy)
{
    // Sizes come from the pages' columns: squid writes kilobytes ("2k"), Apache "1.2K" and "3.0M".
    const struct { const char* file; std::vector<std::string> entries; } rows[] = {
        {"squid_folder.html", {"big file.bin 3145728", "docs/", "readme.txt 2048"}},
        {"apache_folder.html", {"big file.bin 3145728", "docs/", "readme.txt 1228"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.file);
        const std::string page = Page(r.file);
        kvtest::HttpTestPeer peer([&](const std::string&) { return Ok(page); });
        THttpProxyFtp t(nullptr);
        Aim(t, peer, "ANONYMOUS", "");
        t.SetDirectory("/pub");
        ASSERT_EQ(t.Connect(false), 0) << log;
        EXPECT_TRUE(t.Connected());
        EXPECT_EQ(t.GetDirectory(), "/pub/");
        EXPECT_EQ(List(t), r.entries);
        const auto seen = peer.Requests();
        ASSERT_EQ(seen.size(), 1u);  // the second listing comes from the cache
        EXPECT_EQ(RequestLine(seen[0]), "GET ftp://ftp.example/pub/ HTTP/1.0");
    }
}

// A server type's templates read the columns around each link; a line no template fits gives no
// entry; the name is always the link's.
TEST_F(ProxyFtpTest, AServerTypesTemplatesReadTheColumnsOfAProxyListing)
{
    const std::string page = "<pre><a href=\"a%20b.bin\">a b.bin</a> 05.06.2003 1234\n"
                             "<a href=\"sub/\">sub/</a> 07.08.2004 0\n"
                             "<a href=\"odd.txt\">odd.txt</a> no columns here\n</pre>";
    kvtest::HttpTestPeer peer([&](const std::string&) { return Ok(page); });
    THttpProxyFtp t(nullptr);
    Aim(t, peer, "anonymous", "");
    t.SetServerType("columns", "$DD-MM-YYYY$S*$n*");
    t.SetDirectory("/pub");
    ASSERT_EQ(t.Connect(false), 0) << log;
    std::vector<std::string> entries;
    RemoteSearchRec rec;
    t.FindFirst(0, rec);
    ASSERT_TRUE(t.Success()) << log;
    for (t.FindNext(rec); t.Success(); t.FindNext(rec)) {
        char date[16] = {};
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", (rec.date >> 9) + 1980, (rec.date >> 5) & 15, rec.date & 31);
        entries.push_back(std::string(rec.name) + ((rec.attr & 0x10) ? "/" : "") + "|" + std::to_string(rec.Size64()) +
                          "|" + date);
    }
    t.FindClose(rec);
    EXPECT_EQ(entries, (std::vector<std::string>{"a b.bin|1234|2003-06-05", "sub/|0|2004-08-07"}));
}

TEST_F(ProxyFtpTest, AnErrorPageFailsTheFolderChangeAndIsLogged)
{
    const std::string folder = Page("squid_folder.html"), error = Page("short_error.html");
    kvtest::HttpTestPeer peer([&](const std::string& request) {
        return RequestLine(request).find("/missing/") != std::string::npos ? Ok(error) : Ok(folder);
    });
    THttpProxyFtp t(nullptr);
    Aim(t, peer, "anonymous", "");
    ASSERT_EQ(t.Connect(false), 0);
    EXPECT_EQ(t.GetDirectory(), "/");
    t.SetDirectory("missing");
    EXPECT_FALSE(t.Success());
    EXPECT_EQ(t.GetDirectory(), "/");
    EXPECT_NE(log.find("ERROR The requested URL could not be retrieved\n"), std::string::npos) << log;
    t.SetDirectory("docs");
    EXPECT_TRUE(t.Success());
    EXPECT_EQ(t.GetDirectory(), "/docs/");
    EXPECT_TRUE(t.ChangeDirUp());
    EXPECT_EQ(t.GetDirectory(), "/");
}

TEST_F(ProxyFtpTest, CredentialsAreAskedBeforeTheRequestAndNeverLogged)
{
    const std::string page = Page("squid_folder.html");
    kvtest::HttpTestPeer peer([&](const std::string&) { return Ok(page); });
    THttpProxyFtp t(nullptr);
    Aim(t, peer, "Mary", "");
    std::vector<RequestKind> asked;
    t.OnRequeststring = [&](TObject*, RequestKind kind, std::string& text, std::size_t, RequestAutoFlags&) {
        asked.push_back(kind);
        text = kind == RequestKind::UserName ? "mary" : "s3cret";
        return true;
    };
    ASSERT_EQ(t.Connect(false), 0) << log;
    EXPECT_EQ(asked, (std::vector<RequestKind>{RequestKind::UserName, RequestKind::Password}));
    const auto seen = peer.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(RequestLine(seen[0]), "GET ftp://mary:s3cret@ftp.example/ HTTP/1.0");
    EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
    EXPECT_EQ(t.username, "mary");
}

TEST_F(ProxyFtpTest, ALoginTheServerOrTheProxyRefusesIsAskedAndARefusalEndsTheRequests)
{
    const std::string page = Page("squid_folder.html");
    const struct {
        const char* what;
        const char* refusal;
        const char* accepted;  // in the request once the answers are given
        RequestKind user, password;
    } rows[] = {
        {"server", "401 Unauthorized", "GET ftp://pu:pp@ftp.example/", RequestKind::UserName, RequestKind::Password},
        {"proxy", "407 Proxy Authentication Required", "Proxy-Authorization: Basic cHU6cHA=\r\n",
         RequestKind::FirewallUserName, RequestKind::FirewallPassword},
    };
    for (const auto& r : rows) {
        kvtest::HttpTestPeer peer([&](const std::string& request) {
            if (request.find(r.accepted) == std::string::npos)
                return kvtest::HttpPeerReply{std::string("HTTP/1.0 ") + r.refusal + "\r\nContent-Length: 0\r\n\r\n"};
            return Ok(page);
        });
        for (const bool answer : {true, false}) {
            SCOPED_TRACE(std::string(r.what) + (answer ? " answered" : " refused"));
            THttpProxyFtp t(nullptr);
            Aim(t, peer, "anonymous", "");
            std::vector<RequestKind> asked;
            t.OnRequeststring = [&](TObject*, RequestKind kind, std::string& text, std::size_t, RequestAutoFlags&) {
                asked.push_back(kind);
                text = kind == r.user ? "pu" : "pp";
                return answer;
            };
            const std::size_t before = peer.Requests().size();
            EXPECT_EQ(t.Connect(false), answer ? 0 : 1);
            EXPECT_EQ(peer.Requests().size() - before, answer ? 2u : 1u);
            if (answer)
                EXPECT_EQ(asked, (std::vector<RequestKind>{r.user, r.password}));
            else
                EXPECT_EQ(asked, std::vector<RequestKind>{r.user});
        }
    }
}

TEST_F(ProxyFtpTest, ADownloadReplacesTheOldFileOnlyWhenComplete)
{
    const std::string data(70000, 'n');
    kvtest::HttpTestPeer peer([&](const std::string& request) {
        if (RequestLine(request).find("/short") != std::string::npos)
            return kvtest::HttpPeerReply{"HTTP/1.0 200 OK\r\nContent-Length: 70000\r\n\r\n" + data.substr(0, 100)};
        return Ok(data);
    });
    THttpProxyFtp t(nullptr);
    Aim(t, peer, "anonymous", "");
    t.SetDirectory("/pub/");
    const struct { const char* remote; const char* local; bool old; std::int16_t result; bool replaced; } rows[] = {
        {"whole", "new.bin", false, 2, true},
        {"whole", "old.bin", true, 2, true},
        {"short", "kept.bin", true, 3, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.local);
        if (r.old)
            WriteAll(Home(r.local), "old data");
        EXPECT_EQ(t.GetFile(r.remote, (std::string("C:\\") + r.local).c_str(), data.size(), 'I', false), r.result);
        EXPECT_TRUE(ReadAll(Home(r.local)) == (r.replaced ? data : std::string("old data")));
    }
    EXPECT_EQ(RequestLine(peer.Requests().front()), "GET ftp://ftp.example/pub/whole HTTP/1.0");
}

TEST_F(ProxyFtpTest, UploadsAndDeletesGoThroughTheProxyAndTheRestSendsNothing)
{
    WriteAll(Home("up.bin"), "payload");
    kvtest::HttpTestPeer peer([](const std::string& request) {
        if (request.rfind("DELETE ", 0) == 0 && request.find("/kept") != std::string::npos)
            return kvtest::HttpPeerReply{"HTTP/1.0 403 Forbidden\r\nContent-Length: 0\r\n\r\n"};
        return kvtest::HttpPeerReply{"HTTP/1.0 201 Created\r\nContent-Length: 0\r\n\r\n"};
    });
    THttpProxyFtp t(nullptr);
    Aim(t, peer, "anonymous", "");
    t.SetDirectory("/in/");
    EXPECT_EQ(t.PutFile("C:\\up.bin", "up.bin", 'I', true, 0), 5);
    EXPECT_FALSE(t.Rename("a", "b"));
    EXPECT_FALSE(t.MakeDir("d"));
    EXPECT_FALSE(t.RemoveDir("d"));
    EXPECT_FALSE(t.SendCommand("SITE X"));
    EXPECT_TRUE(peer.Requests().empty());
    EXPECT_EQ(t.PutFile("C:\\up.bin", "up.bin", 'I', false, 0), 2);
    EXPECT_TRUE(t.DeleteFile("gone #1"));
    EXPECT_FALSE(t.DeleteFile("kept"));
    const auto seen = peer.Requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(RequestLine(seen[0]).rfind("PUT ftp://ftp.example/in/up.bin HTTP/1.", 0), 0u);
    EXPECT_EQ(seen[0].substr(seen[0].find("\r\n\r\n") + 4), "payload");
    EXPECT_EQ(RequestLine(seen[1]), "DELETE ftp://ftp.example/in/gone%20%231 HTTP/1.0");
}

TEST_F(ProxyFtpTest, AChangedFolderIsAskedForPastTheProxysCache)
{
    const std::string page = Page("squid_folder.html");
    kvtest::HttpTestPeer peer([&](const std::string&) { return Ok(page); });
    THttpProxyFtp t(nullptr);
    Aim(t, peer, "anonymous", "");
    t.SetDirectory("/pub/");
    ASSERT_EQ(t.Connect(false), 0) << log;
    EXPECT_FALSE(t.NoCacheNext());
    t.InvalidateDir("/pub/");
    EXPECT_TRUE(t.NoCacheNext());
    EXPECT_EQ(List(t).size(), 3u);
    EXPECT_FALSE(t.NoCacheNext());
    const auto seen = peer.Requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].find("Pragma: no-cache"), std::string::npos);
    EXPECT_NE(seen[1].find("Pragma: no-cache"), std::string::npos);
}

TEST_F(ProxyFtpTest, AFolderTreeGoesUpFileByFileIntoNewFolders)
{
    std::filesystem::create_directories(Home("tree/sub"));
    WriteAll(Home("tree/a.txt"), "a");
    WriteAll(Home("tree/B.TXT"), "b");
    WriteAll(Home("tree/sub/c.txt"), "c");
    const std::string error = Page("short_error.html");
    kvtest::HttpTestPeer peer([&](const std::string& request) {
        if (request.rfind("PUT ", 0) == 0)
            return kvtest::HttpPeerReply{"HTTP/1.0 201 Created\r\nContent-Length: 0\r\n\r\n"};
        return Ok(error);  // no folder is there yet
    });
    THttpProxyFtp t(nullptr);
    Aim(t, peer, "anonymous", "");
    t.SetDirectory("/pub/");
    RequestAutoFlags flags = 0;
    EXPECT_EQ(t.PutDirTree("C:\\tree", "dest", 'I', flags, 2, false), 2) << log;
    EXPECT_EQ(t.GetDirectory(), "/pub/");
    EXPECT_TRUE(t.NoCacheNext());
    std::vector<std::string> puts;
    for (const std::string& request : peer.Requests())
        if (request.rfind("PUT ", 0) == 0)
            puts.push_back(RequestLine(request).substr(0, RequestLine(request).find(" HTTP/")));
    std::sort(puts.begin(), puts.end());
    EXPECT_EQ(puts, (std::vector<std::string>{"PUT ftp://ftp.example/pub/dest/a.txt", "PUT ftp://ftp.example/pub/dest/b.txt",
                                              "PUT ftp://ftp.example/pub/dest/sub/c.txt"}));
}

// The overwrite questions of a tree going up into a folder the server has: each answer holds for
// its file only (Skip skips, a new name is looked up again and used), Skip all and Overwrite all
// for the rest, Cancel ends the tree.
TEST_F(ProxyFtpTest, ATreeIntoAnExistingFolderAsksAboutEachListedFile)
{
    std::filesystem::create_directories(Home("tree"));
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"})
        WriteAll(Home(std::string("tree/") + name), name);
    const std::string page = "<pre><a href=\"a.txt\">a.txt</a> 1\n<a href=\"B.TXT\">B.TXT</a> 1\n"
                             "<a href=\"c.txt\">c.txt</a> 1\n<a href=\"c2.txt\">c2.txt</a> 1\n"
                             "<a href=\"d.txt\">d.txt</a> 1\n</pre>";
    struct Answer {
        bool yes;
        RequestAutoFlags flags;
        const char* name;  // the name answered, nullptr: the one asked about
    };
    // The answers by the name asked about ("" answers the first question, whichever it is).
    struct Row {
        const char* what;
        std::map<std::string, Answer> answers;
        std::int16_t result;
        std::vector<std::string> puts;
        std::vector<std::string> asked;  // sorted
    } rows[] = {
        {"skip a, overwrite B in its other case, c renamed to a listed and then a new name, skip d",
         {{"a.txt", {false, AutoAsk, nullptr}},
          {"b.txt", {true, AutoAsk, nullptr}},
          {"c.txt", {true, AutoAsk, "c2.txt"}},
          {"c2.txt", {true, AutoAsk, "c3.txt"}},
          {"d.txt", {false, AutoAsk, nullptr}}},
         2, {"b.txt", "c3.txt"}, {"3 a.txt", "3 c.txt", "3 c2.txt", "3 d.txt", "5 b.txt"}},
        {"skip all", {{"", {false, AutoSkipAll, nullptr}}}, 2, {}, {"3 a.txt", "3 c.txt", "3 d.txt", "5 b.txt"}},
        {"overwrite all", {{"", {true, AutoOverwriteAll, nullptr}}}, 2, {"a.txt", "b.txt", "c.txt", "d.txt"},
         {"3 a.txt", "3 c.txt", "3 d.txt", "5 b.txt"}},
        {"cancel", {{"", {false, AutoCancel, nullptr}}}, 6, {}, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        kvtest::HttpTestPeer peer([&](const std::string& request) {
            if (request.rfind("PUT ", 0) == 0)
                return kvtest::HttpPeerReply{"HTTP/1.0 201 Created\r\nContent-Length: 0\r\n\r\n"};
            return Ok(page);
        });
        THttpProxyFtp t(nullptr);
        Aim(t, peer, "anonymous", "");
        t.SetDirectory("/pub/");
        std::vector<std::string> asked;
        // As the session's question does: a flag given for all answers without asking.
        t.OnRequeststring = [&](TObject*, RequestKind kind, std::string& text, std::size_t, RequestAutoFlags& flags) {
            asked.push_back(std::to_string(static_cast<int>(kind)) + " " + text);
            if (flags == AutoSkipAll || flags == AutoCancel)
                return false;
            if (flags == AutoOverwriteAll)
                return true;
            auto found = r.answers.find(asked.size() == 1 && r.answers.count("") != 0 ? "" : text);
            if (found == r.answers.end()) {
                ADD_FAILURE() << "asked about " << text;
                flags = AutoCancel;
                return false;
            }
            const Answer& a = found->second;
            flags = a.flags;
            if (a.name != nullptr)
                text = a.name;
            return a.yes;
        };
        RequestAutoFlags flags = AutoAsk;
        // Names lowered, as the short names of the file layer come in capitals.
        EXPECT_EQ(t.PutDirTree("C:\\tree", "dest", 'I', flags, 2, false), r.result) << log;
        std::sort(asked.begin(), asked.end());
        if (r.result == 6)
            EXPECT_EQ(asked.size(), 1u) << "the first answer cancels";
        else
            EXPECT_EQ(asked, r.asked);
        std::vector<std::string> puts;
        for (const std::string& request : peer.Requests())
            if (request.rfind("PUT ", 0) == 0) {
                const std::string line = RequestLine(request);
                const std::size_t slash = line.rfind('/', line.find(" HTTP/"));
                puts.push_back(line.substr(slash + 1, line.find(" HTTP/") - slash - 1));
            }
        std::sort(puts.begin(), puts.end());
        EXPECT_EQ(puts, r.puts);
    }
}

// A speed limit and a pause set while a download runs reach its request: a limit of 100,000
// bytes a second stretches 300,000 bytes over two seconds at least; a pause of half a second
// holds the transfer that long.
TEST_F(ProxyFtpTest, ASpeedLimitAndAPauseSetDuringADownloadReachItsRequest)
{
    const std::string data(300000, 'x');
    kvtest::HttpTestPeer peer([&](const std::string&) {
        return kvtest::HttpPeerReply{"HTTP/1.0 200 OK\r\nContent-Length: 300000\r\n\r\n", &data};
    });
    const struct {
        const char* what;
        std::function<void(THttpProxyFtp&)> during;
        double atLeastSeconds;
    } rows[] = {
        {"limit", [](THttpProxyFtp& t) { t.SetSpeedLimit(100000); }, 1.9},
        {"pause",
         [](THttpProxyFtp& t) {
             t.SetPaused(true);
             QTimer::singleShot(600, [&t] { t.SetPaused(false); });
         },
         0.5},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        THttpProxyFtp t(nullptr);
        Aim(t, peer, "anonymous", "");
        bool running = false, set = false;
        t.OnStatusMessage = [&](TObject*, const std::string& line, TProtoFtp*, std::int16_t) {
            log += line + "\n";
            // The first line of the request: it runs.
            if (running && !set) {
                set = true;
                r.during(t);
            }
        };
        running = true;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(t.GetFile("/big", (std::string("C:\\") + r.what + ".bin").c_str(), data.size(), 'I', false), 2) << log;
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        EXPECT_TRUE(set);
        EXPECT_GE(took.count(), r.atLeastSeconds);
        EXPECT_TRUE(ReadAll(Home(std::string(r.what) + ".bin")) == data);
        t.SetSpeedLimit(0);
    }
}

TEST_F(ProxyFtpTest, AnAbortReachesTheRunningRequest)
{
    kvtest::HttpTestPeer stalled([](const std::string&) {
        return kvtest::HttpPeerReply{"HTTP/1.0 200 OK\r\nContent-Length: 300000\r\n\r\n0123456789", nullptr, true};
    });
    THttpProxyFtp t(nullptr);
    Aim(t, stalled, "anonymous", "");
    QTimer::singleShot(100, [&] {
        t.SetSpeedLimit(5);
        t.Abort();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(t.GetFile("/big", "C:\\big.bin", 300000, 'I', false), 5);
    // Far below the client's 30 seconds without a byte: the abort ended the receive.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(t.Aborted());
    EXPECT_EQ(t.GetSpeedLimit(), 5);
}

// An upload to a proxy that takes the request's head and then reads nothing more ends at the
// reply time-out as a failure, as an FTP data connection that the server stops reading does.
TEST_F(ProxyFtpTest, AnUploadThatTheProxyStopsReadingEndsAtTheReplyTimeOut)
{
    WritePrivateProfileString("General", "httptimeout", "1", ConnectionSettingsFile().c_str());
    // More than the sockets of both sides hold, so the proxy's not reading stops the upload.
    std::ofstream(Home("up.bin"), std::ios::binary) << std::string(std::size_t{16} << 20, 'u');
    kvtest::HttpTestPeer deaf([](const std::string&) { return kvtest::HttpPeerReply{"", nullptr, true}; });
    deaf.AnswerAfterHead();
    THttpProxyFtp t(nullptr);
    Aim(t, deaf, "anonymous", "");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(t.PutFile("C:\\up.bin", "up.bin", 'I', false, 0), TransferFailed) << log;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << log;
}

TEST_F(ProxyFtpTest, AProxySetMakesTheProxyTransport)
{
    InitTovinFtpUnit();
    EXPECT_NE(dynamic_cast<THttpProxyFtp*>(CreateTransport(TransportKind::HttpProxy).get()), nullptr);
    EXPECT_NE(dynamic_cast<TTovinFtp*>(CreateTransport(TransportKind::Ftp).get()), nullptr);
}

} // namespace
