// The HTTP client: the request head and its logged form, the reply head, chunked bodies, and
// whole requests against the test peer (tests/peers/http_test_peer.h) and python3 -m http.server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <string>
#include <thread>

#include "foundation/generalmisc.h"
#include "platform/win16/module.h"
#include "remote/ftpproto.h"
#include "remote/httpget.h"
#include "testworld.h"
// After the program's own sockets header: the C library's socket names are macros.
#include "peers/http_test_peer.h"

// Exercises THttpGet at three levels: pure tables over the request builder, the reply-line parser
// and the chunk decoder; whole transfers against an in-process peer on loopback; and one transfer
// from a spawned Python server. The transfer tests share a fixture that gives them a world with a
// home folder, so a local name "C:\x" can be checked as the file x under that home. A peer must
// exist before a client is pointed at it, because the client needs its port. Transfers report
// plain numbers, 0 for success, and the tests pin both the number and what is left on disk. Timers
// fire while a transfer runs on the same thread, which the abort, pause and watchdog checks depend
// on.
extern char** environ;

namespace {

// Creates the application object on the first call and reuses it afterwards, since Qt permits a
// single one per process. It is deliberately left undeleted, so it outlives the individual tests.
void EnsureApp()
{
    static QApplication* app = [] {
        // The last argument 0 keeps a platform already set in the environment; without one, the
        // tests run with no display.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // QApplication keeps a reference to argc and uses argv for as long as it lives, so these
        // must be static and not locals of the lambda.
        static int argc = 1;
        static char name[] = "httpclient_test";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)app;
}

// A file that cannot be opened reads as an empty string, so a test that must tell "absent" from
// "empty" has to ask the file system as well.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, closed at the end of the statement, so the data is written out before
// the caller's next step reads the file.
void WriteAll(const std::string& path, const std::string& data)
{
    std::ofstream(path, std::ios::binary) << data;
}

// The standard fixes the output of mt19937, so a seed gives the same bytes on each run and a
// failure can be repeated. The low eight bits of each draw are kept, so zero bytes and line ends
// can occur in the data.
std::string Pattern(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string data(size, '\0');
    for (char& c : data)
        c = static_cast<char>(random());
    return data;
}

// Lines in headLines must bring their own line ends; the "\r\n" added here is the empty line that
// closes the head. With headLines empty the result is a bare status line, the empty line and the
// body.
std::string Reply(const std::string& headLines, const std::string& body)
{
    return "HTTP/1.1 200 OK\r\n" + headLines + "\r\n" + body;
}

// Ties the test world to the HTTP client. The application object has to exist before the
// transfers, whose waits let Qt timers fire.
class HttpClientTest : public kvtest::WorldTest {
protected:
    void SetUp() override
    {
        EnsureApp();
        WorldTest::SetUp();
        // Set after the base class's SetUp and undone in TearDown, because the folder is set
        // through a free function and would otherwise carry over into later tests.
        kvwin::SetLibraryFolderForTests(KV_PROGRAM_DIR);
    }
    void TearDown() override
    {
        WorldTest::TearDown();
        kvwin::SetLibraryFolderForTests("");
    }
    // Gives the host path of a file that the client knows as "C:\" plus the same name; the tests
    // write and read through this path while the client uses the other.
    std::string Home(const std::string& rel) { return TheWorld().Home() + "/" + rel; }
    // Points a client at a peer with a short time-out, so that rows which stall end soon.
    // Credentials, proxy, resume and offset are left as they are; a test sets those itself.
    void Aim(THttpGet& get, const kvtest::HttpTestPeer& peer, const std::string& path, const std::string& local)
    {
        get.protocol = "http";
        // The port travels inside hostname, which is why the redirect test can compare host and
        // port as one string.
        get.hostname = "127.0.0.1:" + std::to_string(peer.Port());
        get.SetRemoteName(path);
        get.localname = "C:\\" + local;
        get.timeoutSeconds = 2;
    }
};

// ---- tables without a connection ----

TEST(HttpRequestHead, BuiltHeadAndItsLoggedForm)
{
    // One request to build. An expected head of "" means the builder refuses the properties
    // outright instead of cleaning them. Among the accepted rows, HTTP/1.1 goes with a resume
    // offset and HTTP/1.0 with none.
    struct Row {
        const char* what;
        std::function<void(THttpGet&)> set;
        HttpRequestKind kind;
        const char* head;
        const char* logged;  // nullptr: as the head
    } rows[] = {
        {"direct, empty name", [](THttpGet& g) { g.hostname = "h"; }, HttpRequestKind::Get,
         "GET / HTTP/1.0\r\nHost: h\r\nUser-Agent: Mozilla/4.0 (compatible; Korvane; Windows NT)\r\nConnection: close\r\n\r\n", nullptr},
        {"a blank, a resume, no cache", [](THttpGet& g) { g.hostname = "h:81"; g.SetRemoteName("/a b"); g.ResumeOffset = 5120; g.NoCache = true; },
         HttpRequestKind::Get,
         "GET /a%20b HTTP/1.1\r\nHost: h:81\r\nUser-Agent: Mozilla/4.0 (compatible; Korvane; Windows NT)\r\n"
         "Range:bytes=5120-\r\nPragma: no-cache\r\nConnection: close\r\n\r\n", nullptr},
        {"both authorisations", [](THttpGet& g) { g.hostname = "h"; g.SetRemoteName("/x"); g.username = "u"; g.password = "p";
                                                  // With a proxy the request line names the whole URL.
                                                  // "dTpw" is Base64 for "u:p" and "cHU6cHA=" for
                                                  // "pu:pp". The log form puts one asterisk for each
                                                  // character of the header's value: "Basic dTpw" has
                                                  // 10, "Basic cHU6cHA=" has 14.
                                                  g.proxyusername = "pu"; g.proxypassword = "pp"; g.FirewallHost = "proxy"; g.protocol = "http"; },
         HttpRequestKind::Delete,
         "DELETE http://h/x HTTP/1.0\r\nHost: h\r\nUser-Agent: Mozilla/4.0 (compatible; Korvane; Windows NT)\r\n"
         "Authorization: Basic dTpw\r\nProxy-Authorization: Basic cHU6cHA=\r\nConnection: close\r\n\r\n",
         "DELETE http://h/x HTTP/1.0\r\nHost: h\r\nUser-Agent: Mozilla/4.0 (compatible; Korvane; Windows NT)\r\n"
         "Authorization: **********\r\nProxy-Authorization: **************\r\nConnection: close\r\n\r\n"},
        {"ftp through the proxy, user and password", [](THttpGet& g) { g.protocol = "ftp"; g.hostname = "f"; g.username = "me"; g.password = "pw";
                                                                        // For ftp through a proxy the credentials go into
                                                                        // the URL and no Authorization line is sent. The log
                                                                        // form therefore has to cut the password out of the
                                                                        // request line itself: "me:pw@f" becomes "me:@f",
                                                                        // with the colon kept.
                                                                        g.FirewallHost = "proxy:3128"; g.SetRemoteName("/pub/"); },
         HttpRequestKind::Get,
         "GET ftp://me:pw@f/pub/ HTTP/1.0\r\nHost: f\r\nUser-Agent: Mozilla/4.0 (compatible; Korvane; Windows NT)\r\nConnection: close\r\n\r\n",
         "GET ftp://me:@f/pub/ HTTP/1.0\r\nHost: f\r\nUser-Agent: Mozilla/4.0 (compatible; Korvane; Windows NT)\r\nConnection: close\r\n\r\n"},
        {"ftp through the proxy, user only, empty name", [](THttpGet& g) { g.protocol = "ftp"; g.hostname = "f"; g.username = "me"; g.FirewallHost = "proxy"; },
         HttpRequestKind::Get,
         "GET ftp://me@f/ HTTP/1.0\r\nHost: f\r\nUser-Agent: Mozilla/4.0 (compatible; Korvane; Windows NT)\r\nConnection: close\r\n\r\n", nullptr},
        {"put with extra headers", [](THttpGet& g) { g.hostname = "h"; g.SetRemoteName("/u"); g.DataSize = 100; g.ResumeOffset = 40; g.AdditionalHeaders = "X-A: 1"; },
         HttpRequestKind::Put,
         "PUT /u HTTP/1.1\r\nHost: h\r\nUser-Agent: Mozilla/4.0 (compatible; Korvane; Windows NT)\r\nRange:bytes=40-\r\n"
         "Content-Type: application/octet-stream\r\nContent-Length: 60\r\nX-A: 1\r\nConnection: close\r\n\r\n", nullptr},
        // No header can be smuggled in through a property.
        {"a line feed in the name", [](THttpGet& g) { g.hostname = "h"; g.SetRemoteName("/x\r\nX-Evil: 1"); }, HttpRequestKind::Get, "", nullptr},
        {"a line feed in the password", [](THttpGet& g) { g.hostname = "h"; g.username = "u"; g.password = "p\nX: y"; }, HttpRequestKind::Get, "", nullptr},
        {"an empty line in the extra headers", [](THttpGet& g) { g.hostname = "h"; g.AdditionalHeaders = "X: 1\r\n\r\nGET /"; }, HttpRequestKind::Get, "", nullptr},
    };
    // The put row also pins the length arithmetic: DataSize 100 less ResumeOffset 40 announces the
    // 60 bytes still to be sent.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        THttpGet get;
        r.set(get);
        const std::string head = get.BuildHttpRequest(r.kind);
        EXPECT_EQ(head, r.head);
        // Masking works on the finished text, so a head without secrets must come back unchanged,
        // and a refused, empty head must stay empty.
        EXPECT_EQ(THttpGet::MaskRequestLog(head), r.logged ? r.logged : r.head);
    }
}

TEST(HttpReplyHead, StatusLengthsAndRanges)
{
    // Feeds reply lines and states the parser's whole outcome. A length of -1 means none is known.
    // "ended" marks refusals after which later lines no longer count: the 418 row's Content-Length
    // of 5 is not taken over. The 303 and 304 rows fail with 14 but do not end the head.
    struct Row {
        std::vector<std::string> lines;
        HttpGetResult result;
        bool ended;
        std::int64_t length;
        // Set for framing that cannot be relied on, separately from the status result. Twenty
        // nines exceed a 64-bit signed integer and leave the length at -1; 7 followed by 8 keeps
        // the first value and sets bad, while 7 given twice is accepted.
        bool bad;
    } rows[] = {
        {{"HTTP/1.1 100 Continue", "", "HTTP/1.1 200 OK", "Content-Length: 12"}, 0, false, 12, false},
        {{"HTTP/1.1 206 Partial"}, 0, false, -1, false},
        {{"HTTP/1.1 303 See other"}, 14, false, -1, false},
        {{"HTTP/1.0 304 Not modified"}, 14, false, -1, false},
        {{"HTTP/1.1 418 Teapot", "Content-Length: 5"}, 14, true, -1, false},
        {{"HTTP/1.1 4x4 What"}, 19, true, -1, false},
        {{"HTTP/1.1 404 Gone"}, 15, true, -1, false},
        {{"HTTP/1.1 401 Who"}, 17, true, -1, false},
        {{"HTTP/1.1 403 No"}, 18, true, -1, false},
        {{"HTTP/1.1 407 Proxy"}, 23, true, -1, false},
        {{"HTTP/1.1 502 Bad gateway"}, 19, true, -1, false},
        {{"HTTP/1.1 200 OK", "content-length: UNKNOWN"}, 0, false, -1, false},
        {{"HTTP/1.1 200 OK", "Content-Length: 12x"}, 0, false, -1, true},
        {{"HTTP/1.1 200 OK", "Content-Length: 99999999999999999999"}, 0, false, -1, true},
        {{"HTTP/1.1 200 OK", "Content-Length: -5"}, 0, false, -1, true},
        {{"HTTP/1.1 200 OK", "Content-Length: 7", "Content-Length: 8"}, 0, false, 7, true},
        {{"HTTP/1.1 200 OK", "Content-Length: 7", "Content-Length: 7"}, 0, false, 7, false},
        {{"HTTP/1.1 200 OK", "Transfer-Encoding: gzip"}, 0, false, -1, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.lines[0] + " / " + r.lines.back());
        // State gathers in this one object from line to line, so it must be new for each row. In
        // the first row the 100 reply and its empty line are passed over, and the second status
        // line supplies the result.
        HttpReplyHead head;
        for (const std::string& line : r.lines)
            ParseHttpReplyLine(head, line);
        EXPECT_EQ(head.result, r.result);
        EXPECT_EQ(head.ended, r.ended);
        EXPECT_EQ(head.contentLength, r.length);
        EXPECT_EQ(head.bad, r.bad);
    }
    // For "bytes 4096-9999/10000" the start is what gets checked, since a resume has to compare it
    // with the offset it asked for.
    HttpReplyHead range;
    ParseHttpReplyLine(range, "HTTP/1.1 206 Partial");
    ParseHttpReplyLine(range, "Content-Range: bytes 4096-9999/10000");
    EXPECT_TRUE(range.rangeSeen);
    EXPECT_EQ(range.rangeStart, 4096);
}

TEST(HttpChunked, DecodesSizesExtensionsAndTrailersInAnyPieces)
{
    // "ok" and "done" are separate outcomes: "5\r\nhel" is valid so far but not finished, so a
    // caller must look at Done() when the connection closes. Sizes are hexadecimal, so "A"
    // announces ten bytes, and bytes after the final chunk, such as "after", are accepted without
    // being delivered.
    struct Row {
        const char* stream;
        bool ok;
        bool done;
        const char* data;
    } rows[] = {
        {"5\r\nhello\r\n6;name=value\r\n world\r\n0\r\nX-Trailer: 1\r\n\r\n", true, true, "hello world"},
        {"A\r\n0123456789\r\n0\r\n\r\nafter", true, true, "0123456789"},
        {"3\nabc\n0\n\n", true, true, "abc"},
        {"5\r\nhel", true, false, "hel"},
        {"zz\r\n", false, false, ""},
        {"\r\n", false, false, ""},
        {"1000000000000000\r\n", false, false, ""},  // a size beyond any file
        {"3\r\nabcX", false, false, "abc"},          // the data is not followed by its line end
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.stream);
        // The same stream goes in byte by byte, in threes and whole. Single bytes part each CR
        // from its LF and split sizes and trailers, so the decoder must keep its state between
        // calls to pass.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::strlen(r.stream)}) {
            ChunkedDecoder decoder;
            std::string out;
            bool ok = true;
            const std::string stream = r.stream;
            // Feeding stops at the first refusal. std::min shortens the last piece when the
            // stream's length is no multiple of the piece size.
            for (std::size_t i = 0; ok && i < stream.size(); i += piece)
                ok = decoder.Feed(stream.data() + i, std::min(piece, stream.size() - i), [&](const char* d, std::size_t n) {
                    // One chunk may arrive through several calls, so the output is appended. Data
                    // handed over before an error stays: the last row fails yet leaves "abc".
                    out.append(d, n);
                    return true;
                });
            EXPECT_EQ(ok, r.ok);
            EXPECT_EQ(decoder.Done(), r.done);
            EXPECT_EQ(out, r.data);
        }
    }
}

// ---- requests against the test peer ----

TEST_F(HttpClientTest, BodiesAreDecodedCutAndNeverEndShortWithoutAWord)
{
    // 5000 bytes, to match the figures in the rows: hex 1000 is 4096 and hex 388 is 904, together
    // 5000; hex 1388 is 5000 in one chunk.
    const std::string doc = Pattern(5000, 1);
    // One peer reply and what Download makes of it. A body shorter than announced gives 24 and may
    // leave its start on disk, one longer is cut at the announced length, and contradictory
    // lengths give 14 with no file.
    struct Row {
        const char* what;
        kvtest::HttpPeerReply reply;
        HttpGetResult result;
        std::string file;  // "-": no file; "<": a start of the document at most, kept for a resume
    } rows[] = {
        {"chunked with extensions and trailers",
         {Reply("Transfer-Encoding: chunked\r\n", "1000;x=y\r\n" + doc.substr(0, 4096) + "\r\n388\r\n" + doc.substr(4096) + "\r\n0\r\nT: 1\r\n\r\n")}, 0, doc},
        {"a length with a shorter body", {Reply("Content-Length: 5001\r\n", doc)}, 24, "<"},
        {"a length with a longer body", {Reply("Content-Length: 4000\r\n", doc)}, 0, doc.substr(0, 4000)},
        {"a chunked body that stops", {Reply("Transfer-Encoding: chunked\r\n", "1388\r\n" + doc.substr(0, 100))}, 24, "<"},
        {"a stall after part of the body", {Reply("Content-Length: 5000\r\n", doc.substr(0, 10)), nullptr, true}, 24, "<"},
        {"a bare document without a head", {"plain text, no status line"}, 0, "plain text, no status line"},
        {"two lengths", {Reply("Content-Length: 5000\r\nContent-Length: 4999\r\n", doc)}, 14, "-"},
        {"an unknown length to the close", {Reply("", doc)}, 0, doc},
        {"not found", {"HTTP/1.1 404 Not Found\r\n\r\n"}, 15, "-"},
        {"authorisation", {"HTTP/1.1 401 Who\r\n\r\n"}, 17, "-"},
        {"proxy authorisation", {"HTTP/1.1 407 Proxy\r\n\r\n"}, 23, "-"},
        {"a redirect to another scheme", {"HTTP/1.1 302 Moved\r\nLocation: ftp://elsewhere/x\r\n\r\n"}, 19, "-"},
        {"a redirect without a location", {"HTTP/1.1 301 Moved\r\n\r\n"}, 19, "-"},
    };
    for (Row& r : rows) {
        SCOPED_TRACE(r.what);
        // A fresh peer per row. The handler refers to the row by reference, which holds because
        // the peer is destroyed before the loop moves on.
        kvtest::HttpTestPeer peer([&](const std::string&) { return r.reply; });
        ASSERT_TRUE(peer.Listening());
        THttpGet get;
        Aim(get, peer, "/doc", "doc.bin");
        EXPECT_EQ(get.Download(), r.result);
        if (r.file == "-") {
            EXPECT_FALSE(std::filesystem::exists(Home("doc.bin")));
        } else if (r.file == "<") {
            const std::string kept = ReadAll(Home("doc.bin"));
            // What was kept must be a true prefix of the document, or a later resume would build
            // on wrong bytes. An absent file reads as empty and meets this as well.
            EXPECT_EQ(kept, doc.substr(0, kept.size()));
            EXPECT_LE(kept.size(), doc.size());
        } else {
            EXPECT_EQ(ReadAll(Home("doc.bin")), r.file);
        }
        // The next row uses the same local name, and a download without Resume refuses a file that
        // already exists. Removing a missing file is no error here.
        std::filesystem::remove(Home("doc.bin"));
    }
}

TEST_F(HttpClientTest, RedirectsCarryCredentialsOnlyToTheSameHost)
{
    // A second loopback address makes this a different host. It is created first because its port
    // goes into the Location line that the first peer sends.
    kvtest::HttpTestPeer other([](const std::string&) { return kvtest::HttpPeerReply{Reply("Content-Length: 2\r\n", "ok")}; }, "127.0.0.2");
    ASSERT_TRUE(other.Listening());
    const std::string elsewhere = "127.0.0.2:" + std::to_string(other.Port());
    kvtest::HttpTestPeer peer([&](const std::string& request) {
        // rfind with position 0 tests for a prefix; the blank after the name keeps "/same" from
        // matching a longer path.
        if (request.rfind("GET /same ", 0) == 0)
            return kvtest::HttpPeerReply{"HTTP/1.1 301 Moved\r\nLocation: /moved\r\n\r\n"};
        if (request.rfind("GET /moved ", 0) == 0)
            return kvtest::HttpPeerReply{"HTTP/1.1 302 Found\r\nLocation: http://" + elsewhere + "/there\r\n\r\n"};
        return kvtest::HttpPeerReply{"HTTP/1.1 404 No\r\n\r\n"};
    });
    THttpGet get;
    Aim(get, peer, "/same", "r.bin");
    get.username = "mary";
    get.password = "secret";
    const std::string first = get.hostname;
    // A redirect is not followed inside the call. Download returns 20 with the new target already
    // stored in the object, and the caller asks again; this first hop stays on the same host, so
    // the user name remains.
    EXPECT_EQ(get.Download(), 20);
    EXPECT_EQ(get.hostname, first);
    EXPECT_EQ(get.remotename(), "/moved");
    EXPECT_EQ(get.username, "mary");
    EXPECT_EQ(get.Download(), 20);
    EXPECT_EQ(get.hostname, elsewhere);
    EXPECT_EQ(get.remotename(), "/there");
    // Moving to another host and port clears both credentials before the caller can repeat the
    // request, so they cannot go out to the new server.
    EXPECT_EQ(get.username, "");
    EXPECT_EQ(get.password, "");
    EXPECT_EQ(get.Download(), 0);
    EXPECT_EQ(ReadAll(Home("r.bin")), "ok");
    const auto seen = peer.Requests();
    ASSERT_EQ(seen.size(), 2u);
    // The encoded text is "mary:secret". The second request, made after the redirect within the
    // host, still has to carry it.
    EXPECT_NE(seen[1].find("Authorization: Basic bWFyeTpzZWNyZXQ="), std::string::npos);
    const auto there = other.Requests();
    ASSERT_EQ(there.size(), 1u);
    // The new host must see no authorisation of any form, hence the search for the bare header
    // name.
    EXPECT_EQ(there[0].find("Authorization"), std::string::npos);
}

TEST_F(HttpClientTest, AResumeAsksFromItsOffsetAndWritesOnlyWhenTheRangeAndTheDataMatch)
{
    const std::string remote = Pattern(20000, 7);
    // The client asks again for part of what it already has and compares it. Taking 4096 off the
    // local size and rounding down to a multiple of 1024 gives the offsets in the rows: 8192 leads
    // to 4096, and 10000 to 5904 and so 5120. Results: 16 for a missing or wrong range, 21 for
    // differing data.
    struct Row {
        std::size_t local;       // bytes of the partial file (the remote's start unless changed)
        bool changed;            // the partial file differs from the remote inside the overlap
        const char* range;       // the reply's Content-Range start: "" none, "right", or a number
        HttpGetResult result;
        const char* asked;       // the Range line asked, "" none
    } rows[] = {
        {8191, false, "", 0, ""},  // too short to resume: a whole download
        {8192, false, "right", 0, "Range:bytes=4096-"},
        {10000, false, "right", 0, "Range:bytes=5120-"},
        {10000, false, "", 16, "Range:bytes=5120-"},
        {10000, false, "4096", 16, "Range:bytes=5120-"},
        {10000, true, "right", 21, "Range:bytes=5120-"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.local) + " " + r.range + (r.changed ? " changed" : ""));
        std::string partial = remote.substr(0, r.local);
        // Byte 9900 of 10000 lies in the overlap that begins at 5120. An exclusive or with a
        // non-zero value is certain to change it.
        if (r.changed)
            partial[r.local - 100] ^= 0x55;
        WriteAll(Home("part.bin"), partial);
        kvtest::HttpTestPeer peer([&](const std::string& request) {
            const std::size_t at = request.find("Range:bytes=");
            // The searched text is 12 characters long, and stoull stops at the dash after the
            // number. Without a Range line the peer serves from 0.
            std::size_t from = at == std::string::npos ? 0 : std::stoull(request.substr(at + 12));
            // Counts what remains: from 5120 of 20000 that is 14880.
            std::string lines = "Content-Length: " + std::to_string(remote.size() - from) + "\r\n";
            const std::string range = r.range;
            if (range == "right")
                lines += "Content-Range: bytes " + std::to_string(from) + "-19999/20000\r\n";
            else if (!range.empty()) {
                // The peer answers from its own start, with a length and body that agree with it,
                // so the client can find fault with nothing but the offset.
                from = std::stoull(range);
                lines = "Content-Length: " + std::to_string(remote.size() - from) + "\r\nContent-Range: bytes " + range + "-19999/20000\r\n";
            }
            // The status stays 200 even for a partial body, so the client has to judge by
            // Content-Range and not by a 206.
            return kvtest::HttpPeerReply{Reply(lines, remote.substr(from))};
        });
        THttpGet get;
        Aim(get, peer, "/r", "part.bin");
        get.Resume = true;
        EXPECT_EQ(get.Download(), r.result);
        // The caller's setting survives the call, also in the 8191 row, where the file was fetched
        // whole.
        EXPECT_TRUE(get.Resume);
        const auto seen = peer.Requests();
        // A single request shows that a failed resume does not quietly turn into a second, full
        // download.
        ASSERT_EQ(seen.size(), 1u);
        if (*r.asked) {
            EXPECT_NE(seen[0].find(std::string(r.asked) + "\r\n"), std::string::npos) << seen[0];
        } else {
            EXPECT_EQ(seen[0].find("Range:"), std::string::npos);
        }
        EXPECT_EQ(seen[0].find("HTTP/1.1\r\n") != std::string::npos, *r.asked != 0);
        // Checking comes before writing: on failure the partial file must be byte for byte as it
        // was.
        EXPECT_EQ(ReadAll(Home("part.bin")), r.result == 0 ? remote : partial);
        if (r.result == 0) {
            // The full size of the remote file, not just the part that was transferred.
            EXPECT_EQ(get.DataSize, 20000);
        }
    }
}

TEST_F(HttpClientTest, AnExistingFileIsNotReplacedWithoutResume)
{
    kvtest::HttpTestPeer peer([](const std::string&) { return kvtest::HttpPeerReply{Reply("", "new")}; });
    WriteAll(Home("old.bin"), "old");
    THttpGet get;
    Aim(get, peer, "/x", "old.bin");
    EXPECT_EQ(get.Download(), 11);
    // The refusal (11) comes before the request: the peer has seen nothing.
    EXPECT_TRUE(peer.Requests().empty());
    EXPECT_EQ(ReadAll(Home("old.bin")), "old");
}

TEST_F(HttpClientTest, PutSendsTheFileFromItsOffsetAndDeleteAsksOnce)
{
    const std::string data = Pattern(70000, 3);
    WriteAll(Home("up.bin"), data);
    kvtest::HttpTestPeer peer([](const std::string& request) {
        // Both 204 without a body and 201 with a zero length must count as success.
        if (request.rfind("DELETE ", 0) == 0)
            return kvtest::HttpPeerReply{"HTTP/1.1 204 No content\r\n\r\n"};
        return kvtest::HttpPeerReply{"HTTP/1.1 201 Created\r\nContent-Length: 0\r\n\r\n"};
    });
    THttpGet get;
    Aim(get, peer, "/up load", "up.bin");
    // The offset is given twice: the property puts the Range line and the reduced length into the
    // head, and the argument of Upload says where sending starts.
    get.ResumeOffset = 1000;
    EXPECT_EQ(get.Upload(1000), 0);
    EXPECT_EQ(get.DataSize, 70000);
    // 70000 less the 1000 skipped; DataSize keeps the size of the whole file.
    EXPECT_EQ(get.TransferredBytes, 69000);
    EXPECT_EQ(get.Delete(), 0);
    const auto seen = peer.Requests();
    ASSERT_EQ(seen.size(), 2u);
    const std::size_t end = seen[0].find("\r\n\r\n");
    // The first 28 characters reach just into the Host line, which proves the encoded blank and
    // the version together.
    EXPECT_EQ(seen[0].substr(0, 28), "PUT /up%20load HTTP/1.1\r\nHos");
    EXPECT_NE(seen[0].find("Content-Length: 69000\r\n"), std::string::npos);
    // The body starts four characters after the position found, past the empty line, and must
    // equal the file from byte 1000 on.
    EXPECT_EQ(seen[0].substr(end + 4), data.substr(1000));
    EXPECT_EQ(seen[1].rfind("DELETE /up%20load HTTP/1.0\r\n", 0), 0u);
}

TEST_F(HttpClientTest, AnUploadEndsWithARefusalThatComesBeforeItsBody)
{
    // More than the connection's buffers hold: without a look at the reply while sending, the
    // upload would wait for ever on a server that reads no more.
    const std::string data = Pattern(32 << 20, 4);
    WriteAll(Home("big.bin"), data);
    kvtest::HttpTestPeer peer([](const std::string&) {
        // The reply leaves the connection open, so the upload has to notice the 403 itself and not
        // a close.
        return kvtest::HttpPeerReply{"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n", nullptr, true};
    });
    // Must be set before the upload starts, so that the refusal arrives while the body is still
    // being sent.
    peer.AnswerAfterHead();
    THttpGet get;
    Aim(get, peer, "/big.bin", "big.bin");
    EXPECT_EQ(get.Upload(0), 18);  // forbidden
    // Stopping short proves that the reply was seen during sending and not after the last byte.
    EXPECT_LT(get.TransferredBytes, static_cast<std::int64_t>(data.size()));
}

// A server that takes the connection and never reads: once the buffers are full the body waits
// no longer than a reply would, and the upload fails instead of waiting for ever.
TEST_F(HttpClientTest, AnUploadToAServerThatNeverReadsEndsAfterTheTimeout)
{
    WriteAll(Home("big.bin"), Pattern(32 << 20, 6));
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    // Set on the listener before listen, because an accepted connection takes its receive buffer
    // from there; setting it after accept would be late for the window offered in the handshake.
    const int small = 4096;  // a small window, so that the sender's buffers fill soon
    ::setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in the zeroed address is 0, so the system picks a free one; getsockname below
    // writes it back into the same structure for the client to use.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    // The server: accepts, then holds the connection without reading until the test is done.
    std::promise<void> done;
    // The thread waits on a future instead of reading, so the connection stays open and silent for
    // as long as the test wants.
    std::thread server([listener, finished = done.get_future()]() mutable {
        const int connection = ::accept(listener, nullptr, nullptr);
        finished.wait();
        if (connection >= 0)
            ::close(connection);
    });
    THttpGet get;
    get.protocol = "http";
    get.hostname = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    get.SetRemoteName("/big.bin");
    get.localname = "C:\\big.bin";
    get.timeoutSeconds = 1;
    // Should the upload wait on, the test ends it as a user would (and then fails).
    bool userAborted = false;
    // Runs on the test's own thread and can fire because the upload lets Qt events through while
    // it waits. At 30 seconds it is far beyond the one-second time-out, so it does not interfere
    // with a working upload.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        userAborted = true;
        get.Abort();
        get.Abort();
    });
    watchdog.start(30000);
    EXPECT_EQ(get.Upload(0), 14);
    EXPECT_FALSE(userAborted) << "the upload waited until it was aborted";
    EXPECT_LT(get.TransferredBytes, get.DataSize);
    watchdog.stop();
    // Must come before join: the server thread closes its connection and returns once the promise
    // is kept, and joining first would block for ever.
    done.set_value();
    server.join();
    ::close(listener);
}

TEST_F(HttpClientTest, EachRequestsLogBeginsWithItsConnectTime)
{
    kvtest::HttpTestPeer peer([](const std::string&) { return kvtest::HttpPeerReply{Reply("Content-Length: 1\r\n", "x")}; });
    THttpGet get;
    Aim(get, peer, "/x", "t.bin");
    std::vector<std::pair<std::string, int>> lines;
    // Collects text and kind together, since the order and the kind of the opening lines are both
    // checked.
    get.OnStatusMessage = [&](void*, const std::string& line, void*, std::int16_t kind) { lines.emplace_back(line, kind); };
    EXPECT_EQ(get.Download(), 0);
    // An assertion that ends the test, because the lines below index the first three entries.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], (std::pair<std::string, int>{"----------", 1}));
    // "Connect to: (<date> <time>)", the date and time as every log line shows them.
    const std::string today = LocalStampNow().substr(0, LocalStampNow().find(' '));
    EXPECT_EQ(lines[1].first.rfind("Connect to: (" + today + " ", 0), 0u) << lines[1].first;
    EXPECT_EQ(lines[1].first.back(), ')');
    EXPECT_EQ(lines[1].second, 1);
    EXPECT_EQ(lines[2], (std::pair<std::string, int>{"hostname=" + get.hostname, 1}));
}

TEST_F(HttpClientTest, PasswordsNeverReachTheLog)
{
    kvtest::HttpTestPeer peer([](const std::string&) { return kvtest::HttpPeerReply{Reply("Content-Length: 1\r\n", "x")}; });
    THttpGet get;
    Aim(get, peer, "/x", "p.bin");
    get.username = "mary";
    get.password = "hunter2";
    get.proxypassword = "proxysecret";
    std::string log;
    get.OnStatusMessage = [&](void*, const std::string& line, void*, std::int16_t) { log += line + "\n"; };
    // Makes the client treat the peer as a proxy, so the proxy password is in play and the request
    // line takes its proxy form.
    get.FirewallHost = get.hostname;  // the peer serves as the proxy as well
    EXPECT_EQ(get.Download(), 0);
    EXPECT_NE(log.find("username=mary"), std::string::npos);
    EXPECT_EQ(log.find("hunter2"), std::string::npos) << log;
    EXPECT_EQ(log.find("proxysecret"), std::string::npos) << log;
    // Base64 can be undone by anyone, so the encoded pair in the log would give the password away
    // as surely as the plain text.
    EXPECT_EQ(log.find(Base64Encode("mary:hunter2")), std::string::npos) << log;
}

TEST_F(HttpClientTest, AbortEndsAStalledReceiveAndPauseHoldsTheTransfer)
{
    const std::string doc = Pattern(300000, 5);
    kvtest::HttpTestPeer stalled([&](const std::string&) { return kvtest::HttpPeerReply{Reply("Content-Length: 300000\r\n", doc.substr(0, 10)), nullptr, true}; });
    THttpGet get;
    Aim(get, stalled, "/s", "s.bin");
    // Far longer than the ten seconds allowed below, so a prompt end can come from the abort and
    // not from the time-out.
    get.timeoutSeconds = 60;
    // Fires in the middle of Download, which must keep handling events while it waits for a silent
    // peer. The expected result for an abort is 13.
    QTimer::singleShot(100, [&] { get.Abort(); get.Abort(); });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(get.Download(), 13);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));

    // Paused from the start: nothing is asked of the socket until it is cleared again.
    kvtest::HttpTestPeer peer([&](const std::string&) { return kvtest::HttpPeerReply{Reply("Content-Length: 300000\r\n", doc)}; });
    THttpGet held;
    Aim(held, peer, "/p", "p.bin");
    held.Paused = true;
    int progressWhilePaused = 0;
    // Counts reports above zero percent that arrive while the pause is on; a report of zero is
    // allowed.
    held.OnProgressMessage = [&](void*, std::int16_t& percent) { progressWhilePaused += held.Paused && percent > 0; };
    // Clears the flag from a timer during Download, so the held transfer has to keep handling
    // events too, or it would never be released.
    QTimer::singleShot(300, [&] { held.Paused = false; });
    EXPECT_EQ(held.Download(), 0);
    EXPECT_EQ(progressWhilePaused, 0);
    // Compared inside EXPECT_TRUE so that a failure does not print 300000 binary bytes.
    EXPECT_TRUE(ReadAll(Home("p.bin")) == doc);
}

// ---- python3 -m http.server ----

TEST_F(HttpClientTest, FilesFromPythonsServerArriveWhole)
{
    const std::string dir = Home("served");
    std::filesystem::create_directories(dir);
    // 3145745 bytes: large enough to need many reads, and the odd 17 keeps the size off round
    // buffer limits.
    const std::string big = Pattern(3 * 1024 * 1024 + 17, 11);
    WriteAll(dir + "/big file.bin", big);
    // A free port: one the system gives and takes back.
    int port = 0;
    {
        // Used for its port number alone; the inner block ends the probe before the server is told
        // to listen on that port.
        kvtest::HttpTestPeer probe([](const std::string&) { return kvtest::HttpPeerReply{}; });
        port = probe.Port();
    }
    const std::string portText = std::to_string(port);
    // The pointers lead into dir and portText, which must stay unchanged until the spawn; the
    // closing null ends the list.
    const char* argv[] = {"python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory", dir.c_str(), portText.c_str(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawnp(&pid, "python3", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    THttpGet get;
    get.hostname = "127.0.0.1:" + portText;
    get.SetRemoteName("/big file.bin");
    get.localname = "C:\\big.bin";
    // The server is ready when it answers; until then the connection is refused.
    HttpGetResult result = 5;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (result == 5 && std::chrono::steady_clock::now() < deadline) {
        result = get.Download();
        if (result == 5)
            std::this_thread::yield();
    }
    // The server is stopped and reaped before the results are checked, so a failed expectation
    // leaves neither a running process nor a zombie.
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(get.DataSize, static_cast<std::int64_t>(big.size()));
    EXPECT_TRUE(ReadAll(Home("big.bin")) == big);
}

}  // namespace

// The reply time-out covers the whole reply head, however slowly its bytes come, and a body
// that only trickles ends at it too: a server cannot hold a request for ever a byte at a time.
TEST_F(HttpClientTest, ATricklingReplyEndsAtTheReplyTimeOut)
{
    // Where the trickle starts depends on the row: 0 slows the head itself, while 19 and 43 are
    // the exact lengths of the two heads, which therefore arrive at once and leave the body to
    // drip.
    const struct {
        const char* note;
        std::string bytes;
        std::size_t trickleFrom;
    } rows[] = {
        {"the head", "HTTP/1.1 200 OK\r\nX-Slow: " + std::string(300, 'a') + "\r\n\r\nbody", 0},
        {"a body of no length", "HTTP/1.1 200 OK\r\n\r\nxyz", 19},
        {"a body of a length", "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\nxyz", 43},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.note);
        kvtest::HttpTestPeer peer([&](const std::string&) {
            kvtest::HttpPeerReply reply{r.bytes};
            // A byte arrives well inside the one-second time-out, so a limit that began again at
            // each read would not end this. The first row has 329 head bytes, about 33 seconds at
            // this pace, against the 8 allowed.
            reply.trickleMs = 100;  // ten bytes a second
            reply.trickleFrom = r.trickleFrom;
            // The two body rows must not end by running out of bytes, so for them the time-out has
            // to end the transfer.
            reply.endless = r.trickleFrom != 0;
            return reply;
        });
        THttpGet get;
        Aim(get, peer, "/slow", "slow.bin");
        get.timeoutSeconds = 1;
        const auto start = std::chrono::steady_clock::now();
        // The point is that the request fails in time; which failure is reported may differ
        // between the rows.
        EXPECT_NE(get.Download(), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    }
}
