// The virtual cable: its crossed lines, two ends in one process and in two, the third opener,
// a cut line, and the printer ports over it.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/lpt/cable.h"
#include "platform/lpt/lptports.h"
#include "testworld.h"

extern char** environ;

namespace {

using kvlpt::CableEnd;

// The five lines the other end drives, read back from a status value.
std::uint8_t PeerLines(std::uint8_t status) { return static_cast<std::uint8_t>(((status >> 3) & 0x1F) ^ 0x10); }

// Reads the status until the other end drives lines, for at most ten seconds.
bool AwaitLines(CableEnd& end, std::uint8_t lines)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (PeerLines(end.ReadStatus()) == lines)
            return true;
    }
    return false;
}

class CableTest : public kvtest::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        TheWorld().SetEnv("XDG_RUNTIME_DIR", TheWorld().Root());
    }

    std::unique_ptr<CableEnd> Take(const std::string& name = "c1")
    {
        std::string error;
        auto end = CableEnd::Open(name, error);
        EXPECT_TRUE(end) << error;
        return end;
    }
};

// Each data line of one end reaches its status input of the other; BUSY reads inverted; a cut
// line reads high.
TEST_F(CableTest, LinesCrossAsTheCableDoes)
{
    const auto a = Take();
    const auto b = Take();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Side(), 0);
    EXPECT_EQ(b->Side(), 1);
    struct Row {
        std::uint8_t data;
        int cut;
        std::uint8_t status;
    };
    const Row rows[] = {
        {0x00, -1, 0x80},  // idle: BUSY reads 1 while D4 is low
        {0x01, -1, 0x88},  // D0 -> ERROR (bit 3)
        {0x02, -1, 0x90},  // D1 -> SELECT (bit 4)
        {0x04, -1, 0xA0},  // D2 -> PAPER END (bit 5)
        {0x08, -1, 0xC0},  // D3 -> ACK (bit 6)
        {0x10, -1, 0x00},  // D4 -> BUSY (bit 7), inverted
        {0x1F, -1, 0x78},
        {0xE0, -1, 0x80},  // D5-D7 are not on the cable
        {0x00, 2, 0xA0},   // D2 cut: PAPER END floats high
        {0x00, 4, 0x00},   // D4 cut: the open BUSY input reads high, as if D4 were raised
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        a->CutLine(-1);
        if (rows[i].cut >= 0)
            a->CutLine(rows[i].cut);
        a->WriteData(rows[i].data);
        EXPECT_EQ(a->ReadData(), rows[i].data);
        EXPECT_EQ(b->ReadStatus(), rows[i].status);
        EXPECT_EQ(a->ReadStatus(), 0x80);  // b drives nothing
    }
}

// The segment is the user's own and goes with the last end.
TEST_F(CableTest, SegmentIsPrivateAndGoesWithBothEnds)
{
    const std::string path = kvlpt::CableSegmentPath("c1");
    auto a = Take();
    auto b = Take();
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    a.reset();
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    b.reset();
    EXPECT_NE(::stat(path.c_str(), &st), 0);
    EXPECT_TRUE(kvlpt::CableSegmentPath("../x").empty());
}

TEST_F(CableTest, ThirdOpenerIsRefusedAndAFreedEndIsTakenAgain)
{
    const auto a = Take();
    auto b = Take();
    std::string error;
    EXPECT_FALSE(CableEnd::Open("c1", error));
    EXPECT_EQ(error, "Port is already in use!");
    b->WriteData(0x1F);
    b.reset();
    const auto c = Take();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->Side(), 1);
    EXPECT_EQ(a->ReadStatus(), 0x80);  // the new holder starts idle
}

// Two threads hand a value back and forth a thousand times, each waiting for the other's lines.
TEST_F(CableTest, TwoEndsInThreadsAnswerEachOther)
{
    const auto a = Take();
    const auto b = Take();
    constexpr int kRounds = 1000;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::thread mirror([&] {
        std::uint8_t last = 0;
        for (int changes = 0; changes < 2 * kRounds && std::chrono::steady_clock::now() < deadline;) {
            const std::uint8_t lines = PeerLines(b->ReadStatus());
            if (lines != last) {
                b->WriteData(lines);
                last = lines;
                ++changes;
            }
        }
    });
    bool echoed = true;
    for (int round = 0; round < kRounds && echoed; ++round) {
        const auto value = static_cast<std::uint8_t>(1 + round % 31);
        a->WriteData(value);
        echoed = AwaitLines(*a, value);
        a->WriteData(0);
        echoed = echoed && AwaitLines(*a, 0);
    }
    EXPECT_TRUE(echoed);
    mirror.join();
}

// A wait for a change sleeps until the other end moves its lines and returns what it reads then;
// with nothing moving it returns the unchanged status at its time limit. Both ends answer each
// other through waits alone.
TEST_F(CableTest, AWaitForAChangeEndsWhenTheOtherEndMoves)
{
    const auto a = Take();
    const auto b = Take();
    const std::uint8_t idle = a->ReadStatus();
    EXPECT_EQ(a->WaitStatusChange(idle, 5), idle) << "nothing moved: the status as it was";
    constexpr int kRounds = 2000;
    const std::uint8_t bIdle = b->ReadStatus();
    std::thread mirror([&] {
        std::uint8_t seen = bIdle;
        for (int changes = 0; changes < 2 * kRounds;) {
            const std::uint8_t now = b->WaitStatusChange(seen, 10000);
            if (now == seen)
                return; // the other side stopped
            b->WriteData(PeerLines(now));
            seen = now;
            ++changes;
        }
    });
    bool echoed = true;
    std::uint8_t seen = idle;
    for (int round = 0; round < kRounds && echoed; ++round) {
        for (const auto value : {static_cast<std::uint8_t>(1 + round % 31), std::uint8_t(0)}) {
            a->WriteData(value);
            seen = a->WaitStatusChange(seen, 10000);
            echoed = echoed && PeerLines(seen) == value;
        }
    }
    EXPECT_TRUE(echoed);
    mirror.join();
}

// A handshake step reads the status once, then waits for the other end's answer. However many
// steps there are, an end whose every wait found its answer never sleeps: only reads that see
// no change one after another count towards a sleep, not one read each of many steps.
TEST_F(CableTest, StepsThatEachGetTheirAnswerNeverSleep)
{
    const auto a = Take();
    const auto b = Take();
    ASSERT_TRUE(a && b);
    std::uint8_t seen = a->ReadStatus();
    for (int step = 0; step < 10000; ++step) {
        EXPECT_EQ(a->ReadStatus(), seen) << "the other end has not answered yet";
        b->WriteData(static_cast<std::uint8_t>(step % 2 == 0 ? 0x10 : 0x00));
        const std::uint8_t now = a->WaitStatusChange(seen, 10000);
        ASSERT_NE(now, seen) << step;
        seen = now;
    }
    EXPECT_EQ(a->Sleeps(), 0);
}

// The other end in a process of its own, killed at the end: its end is free again.
TEST_F(CableTest, OtherEndInAnotherProcess)
{
    const auto a = Take();
    int toPeer[2];
    int fromPeer[2];
    ASSERT_EQ(::pipe(toPeer), 0);
    ASSERT_EQ(::pipe(fromPeer), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toPeer[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromPeer[1], 1);
    posix_spawn_file_actions_addclose(&actions, toPeer[1]);
    posix_spawn_file_actions_addclose(&actions, fromPeer[0]);
    char program[] = KV_CABLE_PEER;
    char name[] = "c1";
    char* argv[] = {program, name, nullptr};
    pid_t peer = 0;
    ASSERT_EQ(posix_spawn(&peer, program, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toPeer[0]);
    ::close(fromPeer[1]);
    char said[32] = {};
    FILE* out = ::fdopen(fromPeer[0], "r");
    ASSERT_NE(std::fgets(said, sizeof said, out), nullptr);
    EXPECT_STREQ(said, "side 1\n");

    for (std::uint8_t lines = 1; lines < 0x20; ++lines) {
        a->WriteData(lines);
        ASSERT_TRUE(AwaitLines(*a, lines)) << int(lines);
    }
    std::string error;
    EXPECT_FALSE(CableEnd::Open("c1", error));
    EXPECT_EQ(error, "Port is already in use!");

    ::kill(peer, SIGKILL);
    int status = 0;
    ::waitpid(peer, &status, 0);
    ::close(toPeer[1]);
    std::fclose(out);
    const auto again = Take();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Side(), 1);
}

// ---- the printer ports ----

class PortTest : public CableTest {};

TEST_F(PortTest, BiosTableAnswersForConfiguredPorts)
{
    EXPECT_EQ(kvlpt::BiosPrinterPortBase(1), 0x378);  // LPT1 is a cable unless set otherwise
    EXPECT_EQ(kvlpt::BiosPrinterPortBase(2), 0);
    TheWorld().WritePlatformIni("[Ports]\nLPT1=\nLPT2=cable:c1\nLPT3=cable\n");
    kvhost::ResetGlobalState();
    const std::uint16_t expected[] = {0, 0, 0x278, 0x3BC, 0, 0};
    for (int n = 0; n <= 5; ++n)
        EXPECT_EQ(kvlpt::BiosPrinterPortBase(n), expected[n]) << n;
}

// LPT1 and LPT2 on one cable: what one writes at its base the other reads at its status.
TEST_F(PortTest, RegistersReachTheCable)
{
    TheWorld().WritePlatformIni("[Ports]\nLPT1=cable:c1\nLPT2=cable:c1\n");
    kvhost::ResetGlobalState();
    kvlpt::PortOut(0x378, 0x05);
    EXPECT_EQ(kvlpt::PortIn(0x378), 0x05);
    EXPECT_EQ(kvlpt::PortIn(0x279), 0xA8);
    EXPECT_EQ(kvlpt::PortIn(0x379), 0x80);
    kvlpt::PortOut(0x37A, 0x0C);
    EXPECT_EQ(kvlpt::PortIn(0x37A), 0x0C);
    EXPECT_EQ(kvlpt::PortIn(0x378 + 0x402), 0xFF);  // no ECP register on a cable
    EXPECT_EQ(kvlpt::PortIn(0x3BC), 0xFF);          // nothing configured there
    ASSERT_TRUE(kvlpt::CutPortLine(1, 1));
    kvlpt::PortOut(0x378, 0x00);
    EXPECT_EQ(kvlpt::PortIn(0x279), 0x90);
    // A third port on the same cable finds it taken.
    TheWorld().WritePlatformIni("[Ports]\nLPT1=cable:c1\nLPT2=cable:c1\nLPT3=cable:c1\n");
    kvlpt::PortOut(0x3BC, 0x10);
    EXPECT_EQ(kvlpt::PortIn(0x3BD), 0xFF);
}

// A cable found taken is taken up once the other holder has let it go.
TEST_F(PortTest, TakenCableIsTriedAgain)
{
    TheWorld().WritePlatformIni("[Ports]\nLPT1=cable:c2\n");
    kvhost::ResetGlobalState();
    const auto a = Take("c2");
    auto b = Take("c2");
    EXPECT_EQ(kvlpt::PortIn(0x379), 0xFF);
    b.reset();
    a->WriteData(0x1F);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (kvlpt::PortIn(0x379) == 0xFF && std::chrono::steady_clock::now() < deadline) {
    }
    EXPECT_EQ(kvlpt::PortIn(0x379), 0x78);
}

TEST_F(PortTest, DeviceHoldsThePortAtBaseZero)
{
    TheWorld().WritePlatformIni("[Ports]\nLPT1=cable:c1\nLPT2=cable:c1\n");
    kvhost::ResetGlobalState();
    std::string error;
    EXPECT_EQ(kvlpt::OpenPortDevice("\\\\.\\LPTTORVELD3", error), 0);
    EXPECT_EQ(kvlpt::OpenPortDevice("\\\\.\\LPTTORVELD5", error), 0);
    const int handle = kvlpt::OpenPortDevice("\\\\.\\LPTTORVELD1", error);
    ASSERT_GT(handle, 0) << error;
    EXPECT_EQ(kvlpt::OpenPortDevice("\\\\.\\LPTTORVELD1", error), 0);
    EXPECT_EQ(error, "Port is already in use!");
    kvlpt::PortOut(0, 0x10);
    EXPECT_EQ(kvlpt::PortIn(0x279), 0x00);
    EXPECT_EQ(kvlpt::PortIn(0x402), 0xFF);
    kvlpt::ClosePortDevice(handle);
    EXPECT_EQ(kvlpt::PortIn(0x279), 0x80);  // the closed end went idle
    EXPECT_EQ(kvlpt::PortIn(0), 0xFF);
}

}  // namespace

namespace {

// A real port through ppdev is chosen by its device name and refused, quietly at the registers
// and with the reason at the port device, when the device is missing or is not a port.
TEST_F(PortTest, ARealPortIsSelectedByItsDeviceAndRefusedWhenMissing)
{
    const std::string plainFile = TheWorld().WriteFile("notaport", "x");
    TheWorld().WritePlatformIni("[Ports]\nLPT1=/dev/parport97\nLPT2=" + plainFile + "\nLPT3=/dev/parportX\n");
    kvhost::ResetGlobalState();
    EXPECT_EQ(kvlpt::BiosPrinterPortBase(1), 0x378);
    EXPECT_EQ(kvlpt::BiosPrinterPortBase(2), 0);      // only /dev/parportN names a real port
    EXPECT_EQ(kvlpt::BiosPrinterPortBase(3), 0);
    kvlpt::PortOut(0x378, 0x05);
    EXPECT_EQ(kvlpt::PortIn(0x378), 0xFF);
    EXPECT_EQ(kvlpt::PortIn(0x379), 0xFF);
    std::string error;
    EXPECT_EQ(kvlpt::OpenPortDevice("\\\\.\\LPTTORVELD1", error), 0);
    EXPECT_NE(error.find("/dev/parport97"), std::string::npos) << error;
}

}  // namespace
