// The cable link when something goes wrong, the server in a second process: either side killed
// in the middle of a transfer over a complete file, a command the server does not know, a disk so
// slow that the server sends WAIT lines.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "cable_link_fixture.h"
#include "remote/lptport.h"

namespace {

using kvtest::Bytes;
using kvtest::CableLink;

// The server is killed (no chance to tidy up) at the first progress report of a transfer that is
// under way and not yet done.
void KillTheServerOnceUnderWay(TLptTrans& conn, pid_t& server)
{
    conn.OnProgressMessage = [&server](TObject*, std::int16_t& percent) {
        if (percent > 0 && percent < 100 && server > 0) {
            ::kill(server, SIGKILL);
            ::waitpid(server, nullptr, 0);
            server = 0;
        }
    };
}

// The server dies in the middle of a download over a complete local file: the download fails and
// the local file is as it was.
TEST_F(CableLink, AServerKilledMidTransferLeavesTheCompleteLocalFile)
{
    Write("served/long", Bytes(4 << 20, 5));
    Write("got/long", "the complete old file");
    conn_.SetDirectory("C:\\served");
    KillTheServerOnceUnderWay(conn_, server_);
    EXPECT_NE(conn_.GetFile("long", "C:\\got\\long", 4 << 20, 'I', false), TransferOk);
    EXPECT_EQ(server_, 0) << "the server was stopped mid-transfer";
    EXPECT_EQ(Read("got/long"), "the complete old file");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Home("got")))
        ++files;
    EXPECT_EQ(files, 1u) << "no part left beside it";
}

// The server dies in the middle of an upload over a complete file on its side: the upload fails
// and the server's file is as it was.
TEST_F(CableLink, AServerKilledMidUploadLeavesItsCompleteFile)
{
    Write("served/long", "the complete old file");
    Write("got/long", Bytes(4 << 20, 8));
    conn_.SetDirectory("C:\\served");
    KillTheServerOnceUnderWay(conn_, server_);
    EXPECT_NE(conn_.PutFile("C:\\got\\long", "long", 'I', false, 0), TransferOk) << Log();
    EXPECT_EQ(server_, 0) << "the server was stopped mid-transfer";
    EXPECT_EQ(Read("served/long"), "the complete old file");
}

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

// Both sides read the verdicts of their blocks late, as on busy machines: each side that turns
// from receiving to sending (a reply after a command, the next command after a reply or a
// download) waits until the peer's lines show the verdict read, not for a time, and everything
// arrives whole.
class CableLinkLateVerdicts : public CableLink {
protected:
    void BeforeConnect() override
    {
        serverMode_ = "late-verdict";
        LptVerdictReadHook = [] { std::this_thread::sleep_for(std::chrono::milliseconds(150)); };
    }
};

TEST_F(CableLinkLateVerdicts, ATurnaroundWaitsUntilTheVerdictIsRead)
{
    const std::string data = Bytes(2 * kCableBlockData + 1, 45);
    Write("got/out", data);
    conn_.SetDirectory("C:\\served");
    ASSERT_EQ(conn_.PutFile("C:\\got\\out", "in", 'I', false, 0), TransferOk) << Log();
    EXPECT_EQ(ListedNames(), (std::set<std::string>{"..", "in"})) << Log();
    ASSERT_EQ(conn_.GetFile("in", "C:\\got\\back", data.size(), 'I', false), TransferOk) << Log();
    EXPECT_TRUE(Read("served/in") == data);
    EXPECT_TRUE(Read("got/back") == data);
    EXPECT_EQ(LptTurnaroundTimeouts(), 0) << Log();
    EXPECT_EQ(Log().find("turnaround waited out"), std::string::npos) << Log();
}

// A file of 2 GiB or more, whose size the protocol's numbers cannot carry, is refused both ways:
// an upload before anything is sent, a download by the server's error, the local file kept. The
// files are sparse, so they take no room.
TEST_F(CableLink, AFileOfTwoGibibytesIsRefusedBothWays)
{
    constexpr std::uintmax_t kTwoGiB = std::uintmax_t{1} << 31;
    Write("got/huge", "");
    std::filesystem::resize_file(Home("got/huge"), kTwoGiB);
    Write("served/huge", "");
    std::filesystem::resize_file(Home("served/huge"), kTwoGiB);
    Write("got/keep", "the complete old file");
    conn_.SetDirectory("C:\\served");
    log_.clear();
    EXPECT_NE(conn_.PutFile("C:\\got\\huge", "up", 'I', false, 0), TransferOk);
    bool told = false, sent = false;
    for (const std::string& line : log_) {
        told = told || line.find("File too large for the cable link") != std::string::npos;
        sent = sent || line.starts_with("3 PUT ");
    }
    EXPECT_TRUE(told) << Log();
    EXPECT_FALSE(sent) << Log();
    EXPECT_FALSE(std::filesystem::exists(Home("served/up")));

    EXPECT_NE(conn_.GetFile("huge", "C:\\got\\keep", kTwoGiB, 'I', false), TransferOk) << Log();
    EXPECT_EQ(Read("got/keep"), "the complete old file");
    // Both ends are still in step.
    conn_.ClearListingCache();
    EXPECT_EQ(ListedNames(), (std::set<std::string>{"..", "huge"})) << Log();
}

}  // namespace
