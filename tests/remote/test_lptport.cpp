// The cable link's port layer against a hand-driven far end on the virtual cable: the bytes of a
// block on the wire, the receiver's verdicts, re-synchronising, resends, sequence numbers, the
// link handshake, the port list and the ECP probe.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <type_traits>
#include <future>
#include <thread>
#include <vector>

#include "foundation/startup.h"
#include "platform/lpt/cable.h"
#include "platform/lpt/lptports.h"
#include "cable_far_end.h"
#include "platform/win16/timers.h"
#include "recording_transport.h"
#include "remote/lptport.h"
#include "testworld.h"

extern char** environ;

namespace {

using kvtest::Bytes;
using kvtest::FarEnd;
using kvtest::Wire;

class LptPortTest : public kvtest::CableLinkTest {};

TEST_F(LptPortTest, SentBlocksOnTheWire)
{
    struct Row {
        std::string data;
        std::int32_t sequence;
        Bytes wire;
    };
    const Row rows[] = {
        {"", 0, {0x18, 0x24, 0x42, 0x81, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x00, 0x00, 0x00}},
        {"abc", 1, {0x18, 0x24, 0x42, 0x81, 3, 0, 0, 0, 1, 0, 0, 0, 'a', 'b', 'c', 0x27, 0x01, 0x4D, 0x02}},
        {"x", -1, {0x18, 0x24, 0x42, 0x81, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 'x', 0x79, 0x00, 0x79, 0x00}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.data);
        CableBlock block{};
        block.length = static_cast<std::int32_t>(row.data.size());
        block.sequence = row.sequence;
        std::memcpy(block.data, row.data.data(), row.data.size());
        auto far = WithFarEnd([&](FarEnd& f) { return f.ReceiveWire(row.wire.size(), 0); });
        EXPECT_EQ(LptSendBlock(block), kLptOk);
        EXPECT_EQ(far.get(), row.wire);
    }
}

// The receiver's last answer decides: go on, cancel, failed, or send the whole block again.
TEST_F(LptPortTest, SenderFollowsTheVerdict)
{
    struct Row {
        std::uint8_t verdict;
        std::int16_t result;
    };
    const Row rows[] = {{0x00, kLptOk}, {0x0D, kLptPeerCancels}, {0x0E, kLptFailed}};
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.verdict));
        CableBlock block{};
        block.length = 3;
        std::memcpy(block.data, "abc", 3);
        auto far = WithFarEnd([&](FarEnd& f) { return f.ReceiveWire(19, row.verdict); });
        EXPECT_EQ(LptSendBlock(block), row.result);
        EXPECT_EQ(far.get().size(), 19u);
    }
    CableBlock block{};
    block.length = 3;
    std::memcpy(block.data, "abc", 3);
    auto far = WithFarEnd([](FarEnd& f) {
        const Bytes first = f.ReceiveWire(19, 0x0F);
        return first == f.ReceiveWire(19, 0x00);
    });
    EXPECT_EQ(LptSendBlock(block), kLptOk);
    EXPECT_TRUE(far.get());
    block.length = kCableBlockData + 1;  // never sent
    EXPECT_EQ(LptSendBlock(block), kLptFailed);
}

TEST_F(LptPortTest, ReceivedBlocks)
{
    const Bytes abc = Wire("abc", 1);
    Bytes stray = abc;
    stray.insert(stray.begin(), 0x55);
    const Bytes lostFirst(abc.begin() + 1, abc.end());
    Bytes tooLong = Wire("", 1);
    tooLong[5] = 0x20;  // length 8192
    struct Row {
        const char* what;
        Bytes wire;
        int corrupt;
        int mostSends;
        std::int32_t expected;
        std::int16_t result;
        std::vector<int> answers;  // the far end's answers, in order
    };
    const std::vector<Row> rows = {
        {"good", abc, 0, 20, 1, kLptOk, {0x0}},
        {"a stray byte first", stray, 0, 20, 1, kLptOk, {0x0}},
        {"the first magic byte lost", lostFirst, 0, 20, 1, kLptOk, {0x0}},
        {"ten checksum errors", abc, 10, 20, 1, kLptOk, {15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 0}},
        // The eleventh "again" is at once overwritten by the abort pattern, so the sender may
        // not see it; either way its next byte reads "failed".
        {"eleven checksum errors", abc, 11, 20, 1, kLptFailed, {15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 0x0E}},
        {"a checksum error, then silence", abc, 1, 1, 1, kLptFailed, {15}},
        {"sequence one ahead", Wire("abc", 2), 0, 20, 1, kLptEnded, {0x0E}},
        {"sequence two behind", Wire("abc", 1), 0, 20, 3, kLptEnded, {0x0E}},
        {"sequence three ahead", Wire("abc", 4), 0, 20, 1, kLptFailed, {0x0E}},
        {"the sender cancels", Wire("abc", -1), 0, 20, 1, kLptEnded, {0x0D}},
        {"the receiver cancels", abc, 0, 20, -1, kLptEnded, {0x0D}},
        {"a length above 4096", tooLong, 0, 20, 1, kLptFailed, {0x0E}},
        {"no magic", Bytes{1, 2, 3, 4, 5, 6}, 0, 20, 1, kLptFailed, {0x0E}},
        // The two bytes a refusing peer's lines read as end the wait for a reply at once.
        {"the peer's refusal pattern", Bytes{0xEE, 0xEE}, 0, 20, 1, kLptFailed, {0x0E}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CableBlock block{};
        block.sequence = row.expected;
        block.length = -7;
        auto far = WithFarEnd([&](FarEnd& f) { return f.SendWire(row.wire, row.corrupt, row.mostSends); });
        EXPECT_EQ(LptReceiveBlock(block), row.result);
        std::vector<int> answers = far.get();
        if (answers.size() == 12 && answers[10] == 15)
            answers.erase(answers.begin() + 10);
        EXPECT_EQ(answers, row.answers);
        if (row.result == kLptOk) {
            EXPECT_EQ(block.length, 3);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(block.data), 3), "abc");
        } else {
            EXPECT_EQ(block.length, -7);
        }
        LptClearData();
        far_->End().WriteData(0);
        EXPECT_EQ(LptTurnaroundTimeouts(), 0);
    }
}

// The client's handshake is the byte 0x18; the server takes it and then the block without it.
TEST_F(LptPortTest, LinkHandshakeThenACommandLine)
{
    auto far = WithFarEnd([](FarEnd& f) {
        Bytes line = Wire("CONNECT", 0);
        return f.SendWire(line);
    });
    ASSERT_TRUE(WaitForCableClient(conn_));
    CableBlock block{};
    EXPECT_EQ(LptReceiveBlock(block), kLptOk);
    EXPECT_EQ(far.get(), std::vector<int>{0});
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block.data), block.length), "CONNECT");

    auto server = WithFarEnd([](FarEnd& f) {
        if (!f.AwaitBusy(0) || f.Nibble() != 8)
            return false;
        f.End().WriteData(0x10);
        if (!f.AwaitBusy(1) || f.Nibble() != 1)
            return false;
        f.End().WriteData(0);
        return true;
    });
    EXPECT_TRUE(LptClientHandshake());
    EXPECT_TRUE(server.get());
}

// The log window's Cancel reaches a waiting server through the messages its wait dispatches.
TEST_F(LptPortTest, WaitingServerStopsOnAbort)
{
    static kvtest::RecordingTransport* waiting = nullptr;
    waiting = &conn_;
    const UINT_PTR timer = SetTimer(0, 0, 150, [](HWND, UINT, UINT_PTR, DWORD) { waiting->Abort(); });
    EXPECT_FALSE(WaitForCableClient(conn_));
    EXPECT_TRUE(conn_.Aborted());
    KillTimer(0, timer);
}

TEST_F(LptPortTest, PortNumbersFromHostNames)
{
    const std::pair<const char*, int> rows[] = {{"LPT1", 1}, {"LPT2", 2}, {"LPT4", 4}, {"LPT", 1},
                                                {"LPT5", 1}, {"LPTx", 1}, {"", 1},     {"LPT3:", 3}};
    for (const auto& [name, n] : rows)
        EXPECT_EQ(LptPortNumber(name), n) << name;
}

// Both ways of reaching a port: the BIOS table (LptPortBase ends at LPT3's) and the port device.
TEST_F(LptPortTest, PortListAndOpening)
{
    for (const BYTE nt : {BYTE(0), BYTE(1)}) {
        SCOPED_TRACE(int(nt));
        CloseLptPort(link_);
        IsWinNT = nt;
        LptPortBase = 0;
        std::string text;
        EXPECT_EQ(ListLptPorts(text), 2);
        EXPECT_EQ(text, "LPT1;LPT3");
        EXPECT_EQ(LptPortBase, nt ? 0 : 0x3BC);
    }
    IsWinNT = 1;
    LptPortBase = 0;
    kvtest::RecordingTransport other;
    std::vector<std::string> logged;
    other.OnStatusMessage = [&](TObject*, const std::string& line, TProtoFtp*, std::int16_t kind) {
        logged.push_back(std::to_string(kind) + " " + line);
    };
    other.hostname = "LPT3";
    LptLink link;
    ASSERT_TRUE(OpenLptPort(other, link));
    EXPECT_NE(LptDriverHandle, 0);
    EXPECT_FALSE(OpenLptPort(conn_, link_));  // one connection at a time
    CloseLptPort(link);
    EXPECT_EQ(LptDriverHandle, 0);
    // The cable of LPT3 is taken by two others: the device cannot be had.
    std::string error;
    auto u1 = kvlpt::CableEnd::Open("u", error);
    auto u2 = kvlpt::CableEnd::Open("u", error);
    EXPECT_FALSE(OpenLptPort(other, link));
    IsWinNT = 0;
    other.hostname = "LPT2";
    EXPECT_FALSE(OpenLptPort(other, link));
    EXPECT_EQ(logged, (std::vector<std::string>{"1 Port is already in use!", "1 port addr: 0"}));
}

// A peer that is sending when the refusal comes reads "failed" at its first byte.
TEST_F(LptPortTest, RefusalFailsASendingPeer)
{
    auto far = WithFarEnd([](FarEnd& f) { return f.SendWire(Wire("PUT x", 0)); });
    LptSignalRefusal();
    EXPECT_EQ(far.get(), std::vector<int>{0x0E});
    LptClearData();
}

// Our sender against our receiver: a second process echoes every block it gets.
// Each block goes to the far end and comes back: both ends turn from receiving to sending after
// each verdict, lateVerdictMs is how long this end sleeps before it reads each block's verdict.
void BlocksThereAndBack(int lateVerdictMs)
{
    LptVerdictReadHook = [lateVerdictMs] {
        if (lateVerdictMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(lateVerdictMs));
    };
    Bytes random(kCableBlockData);
    std::uint32_t seed = 12345;
    for (auto& b : random) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(seed >> 16);
    }
    const std::vector<Bytes> blocks = {{}, {'a'}, Bytes(4095, 0xFF), Bytes(kCableBlockData, 0), random};
    char program[] = KV_CABLE_ECHO;
    std::string count = std::to_string(blocks.size());
    char* argv[] = {program, count.data(), nullptr};
    pid_t peer = 0;
    ASSERT_EQ(posix_spawn(&peer, program, nullptr, nullptr, argv, environ), 0);
    std::int32_t sequence = 0;
    for (const Bytes& data : blocks) {
        SCOPED_TRACE(data.size());
        ++sequence;
        CableBlock block{};
        block.length = static_cast<std::int32_t>(data.size());
        block.sequence = sequence;
        std::copy(data.begin(), data.end(), block.data);
        ASSERT_EQ(LptSendBlock(block), kLptOk);
        CableBlock back{};
        back.sequence = sequence;
        ASSERT_EQ(LptReceiveBlock(back), kLptOk);
        EXPECT_EQ(Bytes(back.data, back.data + back.length), data);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(peer, &status, 0), peer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(LptTurnaroundTimeouts(), 0);
    LptVerdictReadHook = nullptr;
}

TEST_F(LptPortTest, BlocksThereAndBackBetweenTwoProcesses)
{
    far_.reset();
    BlocksThereAndBack(0);
}

// A sender that reads its verdict long after the receiver wrote it (a busy machine): the receiver
// keeps the verdict until the sender's lines show it was read, then sends; nothing waits its hold
// out, and every block arrives whole.
TEST_F(LptPortTest, ASenderThatReadsItsVerdictLateStillGetsIt)
{
    far_.reset();
    BlocksThereAndBack(400);
}

TEST_F(LptPortTest, EcpProbe)
{
    EXPECT_EQ(DetectEcpPort(), "255 returned from ECR -> no ECP port detected.");
    LptPortBase = 0x3BC;
    kvlpt::PortOut(0x3BE, 0x0C);
    EXPECT_EQ(DetectEcpPort(), "");
    EXPECT_EQ(kvlpt::PortIn(0x3BE), 0x04);
}

}  // namespace
