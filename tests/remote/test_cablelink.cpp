// Two copies on the virtual cable: this process is the client (a TLptTrans as a connection slot
// holds it), the cable server runs in a second process over the same test world.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "foundation/fileio.h"
#include "foundation/startup.h"
#include "foundation/thunks.h"
#include "platform/win16/timers.h"
#include "remote/lptserver.h"
#include "remote/lpttrans.h"
#include "testworld.h"

extern char** environ;

namespace {

std::string Bytes(std::size_t size, unsigned seed)
{
    std::string data(size, '\0');
    for (char& c : data) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    return data;
}

class CableLink : public kvtest::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        savedNt_ = IsWinNT;
        IsWinNT = 0;
        TheWorld().SetEnv("XDG_RUNTIME_DIR", TheWorld().Root());
        TheWorld().WritePlatformIni("[Ports]\nLPT1=cable:t\n");
        InitCall32();
        BindWin32Functions();
        FsSetLongNameMode(true);
        BeforeConnect();
        std::filesystem::create_directories(Home("served"));
        std::filesystem::create_directories(Home("got"));
        StartServer();
        if (!connect_)
            return;
        conn_.hostname = "LPT1";
        conn_.OnStatusMessage = [this](TObject*, const std::string& line, TProtoFtp*, std::int16_t kind) {
            log_.push_back(std::to_string(kind) + " " + line);
        };
        ASSERT_EQ(conn_.Connect(false), 0) << Log();
    }

    void TearDown() override
    {
        conn_.Disconnect();
        if (server_ > 0) {
            ::kill(server_, SIGTERM);
            int status = 0;
            ::waitpid(server_, &status, 0);
        }
        FsSetLongNameMode(false);
        IsWinNT = savedNt_;
        WorldTest::TearDown();
    }

    // Runs after the program's units are bound, before the client connects.
    virtual void BeforeConnect() {}

    void StartServer()
    {
        char program[] = KV_CABLE_SERVER;
        std::string root = TheWorld().Root();
        std::string mode = serverMode_;
        char* argv[] = {program, root.data(), mode.empty() ? nullptr : mode.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, (root + "/server.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        ASSERT_EQ(posix_spawn(&server_, program, &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
    }

    std::string Home(const std::string& relative) { return TheWorld().Home() + "/" + relative; }
    std::string Read(const std::string& relative)
    {
        std::ifstream in(Home(relative), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void Write(const std::string& relative, const std::string& data)
    {
        std::ofstream(Home(relative), std::ios::binary) << data;
    }
    std::string Log()
    {
        std::string all;
        for (const std::string& line : log_)
            all += line + "\n";
        std::ifstream in(TheWorld().Root() + "/server.log");
        return all + "-- server --\n" + std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::set<std::string> ListedNames()
    {
        std::set<std::string> names;
        RemoteSearchRec rec;
        conn_.FindFirst(0, rec);
        while (LastFileError == RemoteFindOk) {
            names.insert(rec.name);
            conn_.FindNext(rec);
        }
        conn_.FindClose(rec);
        return names;
    }

    TLptTrans conn_{nullptr};
    std::string serverMode_;  // the server program's second argument, when set
    bool connect_ = true;     // whether SetUp connects the client
    pid_t server_ = 0;
    std::vector<std::string> log_;
    BYTE savedNt_ = 0;
};

struct FileCase {
    const char* name;
    std::size_t size;
};

const FileCase kFiles[] = {
    {"empty", 0}, {"one", 1}, {"block", 4096}, {"block and one", 4097}, {"gr\xC3\xB6\xC3\x9F" "e b.bin", 256 << 10},
};

TEST_F(CableLink, ListsGetsAndPutsFilesBothWays)
{
    unsigned seed = 7;
    for (const FileCase& c : kFiles)
        Write("served/" + std::string(c.name), Bytes(c.size, ++seed));
    std::filesystem::create_directories(Home("served/sub"));
    conn_.SetDirectory("/");
    EXPECT_TRUE(ListedNames().count("C:")) << Log();
    conn_.SetDirectory("C:\\served");
    ASSERT_TRUE(conn_.Success()) << Log();
    EXPECT_EQ(conn_.GetDirectory(), "/C:\\served/");
    std::set<std::string> expected = {".."};
    for (const auto& entry : std::filesystem::directory_iterator(Home("served")))
        expected.insert(entry.path().filename().string());
    EXPECT_EQ(ListedNames(), expected) << Log();

    for (const FileCase& c : kFiles) {
        SCOPED_TRACE(c.name);
        const std::string local = "C:\\got\\" + std::string(c.name);
        ASSERT_EQ(conn_.GetFile(c.name, local.c_str(), c.size, 'I', false), TransferOk) << Log();
        EXPECT_TRUE(Read("got/" + std::string(c.name)) == Read("served/" + std::string(c.name)));
    }
    ASSERT_TRUE(conn_.MakeDir("up")) << Log();
    for (const FileCase& c : kFiles) {
        SCOPED_TRACE(c.name);
        const std::string local = "C:\\got\\" + std::string(c.name);
        ASSERT_EQ(conn_.PutFile(local.c_str(), ("up/" + std::string(c.name)).c_str(), 'I', false, 0), TransferOk)
            << Log();
    }
    // The server finishes a file before it reads the next command: a listing waits for all.
    conn_.SetDirectory("up");
    EXPECT_EQ(ListedNames().size(), std::size(kFiles) + 1);
    conn_.SetDirectory("..");
    for (const FileCase& c : kFiles) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Read("served/up/" + std::string(c.name)).size(), c.size);
        EXPECT_TRUE(Read("served/up/" + std::string(c.name)) == Read("served/" + std::string(c.name)));
    }
    EXPECT_TRUE(conn_.Rename("one", "uno")) << Log();
    EXPECT_TRUE(std::filesystem::exists(Home("served/uno")));
    EXPECT_TRUE(conn_.DeleteFile("uno")) << Log();
    EXPECT_FALSE(std::filesystem::exists(Home("served/uno")));
    EXPECT_TRUE(conn_.RemoveDir("sub")) << Log();
    EXPECT_FALSE(std::filesystem::exists(Home("served/sub")));
}

TEST_F(CableLink, AResumedDownloadChecksTheOverlapAndKeepsAWrongPart)
{
    const std::string data = Bytes(20000, 3);
    Write("served/big", data);
    conn_.SetDirectory("C:\\served");
    // A good part of 10,000 bytes continues from 5120.
    Write("got/big", data.substr(0, 10000));
    ASSERT_EQ(conn_.GetFile("big", "C:\\got\\big", data.size(), 'I', true), TransferOk) << Log();
    EXPECT_TRUE(Read("got/big") == data);
    bool asked = false;
    for (const std::string& line : log_)
        asked = asked || line == "3 REST 5120";
    EXPECT_TRUE(asked) << Log();
    // A part of another file is left as it was.
    const std::string wrong = Bytes(10000, 99);
    Write("got/big", wrong);
    EXPECT_NE(conn_.GetFile("big", "C:\\got\\big", data.size(), 'I', true), TransferOk);
    EXPECT_TRUE(Read("got/big") == wrong);
}

TEST_F(CableLink, UnsafeNamesAreRefusedOnBothSides)
{
    Write("served/keep", "complete");
    Write("got/local", "payload");
    conn_.SetDirectory("C:\\served");
    // The server writes no path that climbs out or names no drive.
    EXPECT_NE(conn_.PutFile("C:\\got\\local", "../escaped", 'I', false, 0), TransferOk);
    EXPECT_FALSE(std::filesystem::exists(Home("escaped"))) << Log();
    // A name from the far side's listing that is not one plain name is not listed.
    Write("served/a\\b", "x");
    conn_.ClearListingCache();
    const std::set<std::string> names = ListedNames();
    EXPECT_FALSE(names.count("a\\b")) << Log();
    EXPECT_TRUE(names.count("keep")) << Log();
    // A failed download leaves the complete local file as it was.
    Write("got/keep", "old and complete");
    EXPECT_NE(conn_.GetFile("missing", "C:\\got\\keep", 0, 'I', false), TransferOk);
    EXPECT_EQ(Read("got/keep"), "old and complete");
}

}  // namespace

namespace {

// The server dies in the middle of a download over a complete local file: the download fails and
// the local file is as it was.
TEST_F(CableLink, AServerKilledMidTransferLeavesTheCompleteLocalFile)
{
    Write("served/long", Bytes(4 << 20, 5));
    Write("got/long", "the complete old file");
    conn_.SetDirectory("C:\\served");
    conn_.OnProgressMessage = [this](TObject*, std::int16_t& percent) {
        if (percent > 0 && percent < 100 && server_ > 0) {
            ::kill(server_, SIGKILL);
            ::waitpid(server_, nullptr, 0);
            server_ = 0;
        }
    };
    EXPECT_NE(conn_.GetFile("long", "C:\\got\\long", 4 << 20, 'I', false), TransferOk);
    EXPECT_EQ(server_, 0) << "the server was stopped mid-transfer";
    EXPECT_EQ(Read("got/long"), "the complete old file");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Home("got")))
        ++files;
    EXPECT_EQ(files, 1u) << "no part left beside it";
}

}  // namespace

namespace {

// A command the server does not know is refused at once, and the link goes on serving.
TEST_F(CableLink, AnUnknownCommandIsRefusedAtOnce)
{
    Write("served/kept", "x");
    conn_.SetDirectory("C:\\served");
    const auto started = std::chrono::steady_clock::now();
    std::string reply;
    EXPECT_NE(RunCableCommand("FROB C:\\served\\kept", reply, conn_), 0) << Log();
    EXPECT_NE(reply, "OK");
    // At once: well before the receive's own time-out gives up on a silent peer.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3)) << Log();
    conn_.ClearListingCache();
    EXPECT_TRUE(ListedNames().count("kept")) << Log();
}

// A client without long names connects with "CONNECT S": the server answers "OK S" and lists
// every name in its short form.
class CableLinkShortNames : public CableLink {
protected:
    void BeforeConnect() override
    {
        savedUnavailable_ = Win32Unavailable;
        Win32Unavailable = 1;
    }
    void TearDown() override
    {
        CableLink::TearDown();
        Win32Unavailable = savedUnavailable_;
    }
    BYTE savedUnavailable_ = 0;
};

TEST_F(CableLinkShortNames, ListsShortNames)
{
    EXPECT_TRUE(conn_.ShortNames);
    bool asked = false;
    for (const std::string& line : log_)
        asked = asked || line == "3 CONNECT S";
    EXPECT_TRUE(asked) << Log();
    Write("served/a long name.text", "x");
    Write("served/SHORT.TXT", "y");
    conn_.SetDirectory("C:\\served");
    const std::set<std::string> names = ListedNames();
    EXPECT_FALSE(names.count("a long name.text")) << Log();
    EXPECT_TRUE(names.count("SHORT.TXT")) << Log();
    // The long name comes as its 8.3 alias: eight characters at most with a "~", and the
    // extension cut to three.
    EXPECT_EQ(names.size(), 3u) << Log();
    for (const std::string& n : names) {
        if (n == ".." || n == "SHORT.TXT")
            continue;
        EXPECT_LE(n.size(), 12u) << n;
        EXPECT_NE(n.find('~'), std::string::npos) << n;
        EXPECT_TRUE(n.ends_with(".TEX")) << n;
    }
}

}  // namespace

namespace {

// Runs a program without a shell; its exit status (-1 when it could not start).
int RunProgram(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A folder tree goes over whole, subfolder and all, and comes off whole.
TEST_F(CableLink, PutsAndRemovesAFolderTree)
{
    std::filesystem::create_directories(Home("got/tree/sub/deeper"));
    Write("got/tree/top.txt", "top");
    Write("got/tree/empty", "");
    Write("got/tree/sub/mid file.bin", Bytes(5000, 11));
    Write("got/tree/sub/deeper/last", Bytes(4097, 12));
    conn_.SetDirectory("C:\\served");
    RequestAutoFlags flags = AutoAsk;
    ASSERT_EQ(conn_.PutDirTree("C:\\got\\tree", "tree", 'I', flags, 0, true), TransferOk) << Log();
    EXPECT_EQ(conn_.GetDirectory(), "/C:\\served/");
    EXPECT_EQ(RunProgram({"diff", "-r", Home("got/tree"), Home("served/tree")}), 0) << Log();

    conn_.ClearListingCache();
    ASSERT_TRUE(conn_.RemoveDirTree("tree")) << Log();
    EXPECT_FALSE(std::filesystem::exists(Home("served/tree"))) << Log();
    EXPECT_EQ(conn_.GetDirectory(), "/C:\\served/");
    EXPECT_TRUE(std::filesystem::exists(Home("got/tree/sub/deeper/last"))) << "the local tree stays";
}

}  // namespace

namespace {

// The client dies in the middle of an upload over a complete file on the far side: the server
// keeps that file as it was, reports the upload failed, returns to waiting and serves the next
// client.
TEST_F(CableLink, AClientKilledMidUploadLeavesTheServerServing)
{
    Write("served/long", "the complete old file");
    Write("got/long", Bytes(4 << 20, 6));
    conn_.Disconnect();
    int started[2];
    ASSERT_EQ(::pipe(started), 0);
    const pid_t client = ::fork();
    ASSERT_GE(client, 0);
    if (client == 0) {
        // The dying client: a copy of this process with a link of its own, which says when the
        // upload is under way.
        ::close(started[0]);
        TLptTrans dying(nullptr);
        dying.hostname = "LPT1";
        bool uploading = false;
        bool told = false;
        dying.OnProgressMessage = [&](TObject*, std::int16_t& percent) {
            if (uploading && percent > 0 && !told) {
                told = true;
                (void)!::write(started[1], "s", 1);
            }
        };
        if (dying.Connect(false) == 0) {
            dying.SetDirectory("C:\\served");
            uploading = true;
            dying.PutFile("C:\\got\\long", "long", 'I', false, 0);
        }
        ::_exit(0);
    }
    ::close(started[1]);
    char signal = 0;
    const bool underWay = ::read(started[0], &signal, 1) == 1;
    ::close(started[0]);
    ::kill(client, SIGKILL);
    ::waitpid(client, nullptr, 0);
    ASSERT_TRUE(underWay) << "the upload never started\n" << Log();

    // The server notices the silence, reports the failure and waits for the next client.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Log().find("UPLOAD FAILED") == std::string::npos && std::chrono::steady_clock::now() < deadline)
        ::usleep(20000);
    EXPECT_NE(Log().find("UPLOAD FAILED"), std::string::npos) << Log();
    EXPECT_EQ(Read("served/long"), "the complete old file");

    ASSERT_EQ(conn_.Connect(false), 0) << Log();
    conn_.SetDirectory("C:\\served");
    EXPECT_EQ(ListedNames(), (std::set<std::string>{"..", "long"})) << "no part left beside it\n" << Log();
    Write("got/small", "small");
    ASSERT_EQ(conn_.PutFile("C:\\got\\small", "small", 'I', false, 0), TransferOk) << Log();
    EXPECT_EQ(Read("served/small"), "small");
}

}  // namespace

namespace {

// A listing that takes the server long sends WAIT lines, which keep the client waiting for it.
class CableLinkSlowDisk : public CableLink {
protected:
    void BeforeConnect() override { serverMode_ = "slow"; }
};

TEST_F(CableLinkSlowDisk, ASlowListingKeepsTheClientWaiting)
{
    std::set<std::string> expected = {".."};
    for (const char* name : {"one", "two", "three", "four", "five", "six"}) {
        Write("served/" + std::string(name), name);
        expected.insert(name);
    }
    conn_.SetDirectory("C:\\served");
    EXPECT_EQ(ListedNames(), expected) << Log();
    int waits = 0;
    for (const std::string& line : log_)
        waits += line == "3 WAIT" ? 1 : 0;
    EXPECT_GE(waits, 1) << Log();
}

}  // namespace

namespace {

// Both copies run the cable test: each reads the other's pattern on its status lines and names
// a good cable, or the pins of a cut line.
class CableTestPair : public CableLink {
protected:
    void BeforeConnect() override { connect_ = false; }

    // Runs this side's cable test until it has a verdict (or 30 s passed), then stops it.
    std::vector<std::string> RunUntilVerdict()
    {
        std::vector<std::string> lines;
        conn_.hostname = "LPT1";
        conn_.OnStatusMessage = [this, &lines](TObject*, const std::string& line, TProtoFtp*, std::int16_t) {
            lines.push_back(line);
            if (line == "This side of cable OK (Pin 10-15)!" || line.find(" <-> ") != std::string::npos)
                conn_.Abort();
        };
        running_ = &conn_;
        const UINT_PTR guard = SetTimer(0, 0, 30000, [](HWND, UINT, UINT_PTR, DWORD) { running_->Abort(); });
        TestLptCable(conn_);
        KillTimer(0, guard);
        running_ = nullptr;
        return lines;
    }
    static inline TLptTrans* running_ = nullptr;
};

struct PairCase {
    const char* peer;
    const char* verdict;  // a line this side must report
    const char* never;    // a line it must not
};

TEST_F(CableTestPair, ReadsTheOtherSidesPattern)
{
    const PairCase cases[] = {
        {"test", "This side of cable OK (Pin 10-15)!", "Cable not OK!"},
        {"test-cut2", "12 <-> 4 ", "This side of cable OK (Pin 10-15)!"},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.peer);
        if (server_ > 0) {
            ::kill(server_, SIGTERM);
            ::waitpid(server_, nullptr, 0);
        }
        serverMode_ = c.peer;
        StartServer();
        const std::vector<std::string> lines = RunUntilVerdict();
        std::string all;
        for (const std::string& line : lines)
            all += line + "\n";
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.verdict), lines.end()) << all << Log();
        EXPECT_EQ(std::find(lines.begin(), lines.end(), c.never), lines.end()) << all;
        EXPECT_EQ(std::find(lines.begin(), lines.end(), "Please also start test on other computer!"), lines.end())
            << all;
    }
}

}  // namespace
