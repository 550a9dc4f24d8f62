// The cable link's command and reply lines against a far end on the virtual cable.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cable_far_end.h"
#include "remote/lpttrans.h"

namespace {

using kvtest::Bytes;
using kvtest::FarEnd;
using kvtest::Wire;

class CableLinesTest : public kvtest::CableLinkTest {
protected:
    void SetUp() override
    {
        CableLinkTest::SetUp();
        conn_.OnStatusMessage = [this](TObject*, const std::string& line, TProtoFtp*, std::int16_t kind) {
            logged_.push_back(std::to_string(kind) + " " + line);
        };
    }

    // The data of a line block as the far end receives it.
    std::string ReceivedLine(FarEnd& f, std::size_t length) const
    {
        const Bytes wire = f.ReceiveWire(16 + length, 0);
        return wire.size() < 16 ? "?" : std::string(wire.begin() + 12, wire.end() - 4);
    }

    std::vector<std::string> logged_;
};

// Lines go out with "\" for "/", cut to 255 characters; only CONNECT lines before the link is up.
TEST_F(CableLinesTest, SentLines)
{
    struct Row {
        bool connected;
        std::string line;
        std::string wire;  // empty: nothing is sent, the call answers 6
    };
    const std::string longLine(300, 'x');
    const Row rows[] = {
        {false, "CONNECT S", "CONNECT S"},
        {false, "LIST C:/", ""},
        {true, "LIST C:/a b/ü", "LIST C:\\a b\\ü"},
        {true, longLine, longLine.substr(0, 255)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line.substr(0, 20));
        conn_.SetConnectedForTests(row.connected);
        logged_.clear();
        if (row.wire.empty()) {
            EXPECT_EQ(LptSendCommand(row.line, conn_), kCableBusy);
            continue;
        }
        auto far = WithFarEnd([&](FarEnd& f) { return ReceivedLine(f, row.wire.size()); });
        EXPECT_EQ(LptSendCommand(row.line, conn_), 0);
        EXPECT_EQ(far.get(), row.wire);
        EXPECT_EQ(logged_, std::vector<std::string>{"3 " + row.line});
        EXPECT_FALSE(CableBusy);
    }
}

TEST_F(CableLinesTest, RepliesAndCommands)
{
    conn_.SetConnectedForTests(true);
    struct Row {
        std::string reply;
        std::int16_t result;
    };
    const Row rows[] = {{"OK", 0}, {"OK S", 1}, {"DIR ERROR 3", 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reply);
        std::string lastReply = "old";
        auto far = WithFarEnd([&](FarEnd& f) {
            const std::string command = ReceivedLine(f, 8);
            const auto answers = f.SendWire(Wire(row.reply, 0));
            return command + (answers == std::vector<int>{0} ? "" : " not taken");
        });
        EXPECT_EQ(RunCableCommand("MD C:/dd", lastReply, conn_), row.result);
        EXPECT_EQ(far.get(), "MD C:\\dd");
        EXPECT_EQ(lastReply, row.reply);
    }
    // A reply of a data block's number is no reply: the exchange ends, nothing is kept.
    std::string lastReply = "old";
    auto far = WithFarEnd([](FarEnd& f) { return f.SendWire(Wire("OK", 1)); });
    EXPECT_EQ(ReceiveCableOk(lastReply, conn_), 3);
    EXPECT_EQ(far.get(), std::vector<int>{0x0E});
    EXPECT_EQ(lastReply, "");
}

// While an exchange runs nothing else goes on the cable.
TEST_F(CableLinesTest, BusyCableRefusesAtOnce)
{
    conn_.SetConnectedForTests(true);
    CableBusy = true;
    std::string line = "old";
    EXPECT_EQ(LptSendCommand("DEL C:\\x", conn_), kCableBusy);
    EXPECT_EQ(LptReceiveLine(line, 255, conn_), kCableBusy);
    EXPECT_EQ(line, "");
    EXPECT_EQ(ReceiveCableOk(line, conn_), kCableBusy);
    CableBusy = false;
}

// A side that answers at once after a line still lets the sender see its verdict first.
TEST_F(CableLinesTest, ImmediateAnswerKeepsTheVerdict)
{
    conn_.SetConnectedForTests(true);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        auto far = WithFarEnd([this](FarEnd& f) {
            const auto answers = f.SendWire(Wire("REST ?", 0));
            return std::to_string(answers.size() == 1 ? answers[0] : -2) + " " + ReceivedLine(f, 10);
        });
        std::string line;
        ASSERT_EQ(LptReceiveLine(line, 255, conn_), 0);
        ASSERT_EQ(LptSendCommand("REST=" + std::to_string(10000 + round), conn_), 0);
        EXPECT_EQ(far.get(), "0 REST=" + std::to_string(10000 + round));
    }
}

TEST_F(CableLinesTest, ReceivedLineIsCutToTheMaximum)
{
    std::string line;
    auto far = WithFarEnd([](FarEnd& f) { return f.SendWire(Wire("SIZE 12345", 0)); });
    EXPECT_EQ(LptReceiveLine(line, 6, conn_), 0);
    EXPECT_EQ(line, "SIZE 1");
    EXPECT_EQ(far.get(), std::vector<int>{0});
    EXPECT_EQ(logged_, std::vector<std::string>{"3 SIZE 1"});
}

// A download whose announced size is below 0 or beyond what the protocol carries ends at once
// as failed, and the complete local file stays as it was.
TEST_F(CableLinesTest, AnImpossibleSizeEndsTheDownloadAtOnce)
{
    for (const char* size : {"SIZE -5", "SIZE 2147483648"}) {
        SCOPED_TRACE(size);
        const std::string keep = TheWorld().Home() + "/keep";
        std::ofstream(keep, std::ios::binary) << "the complete old file";
        TLptTrans client(nullptr);
        client.hostname = "LPT1";
        client.SetConnected(true);
        auto far = WithFarEnd([size](FarEnd& f) {
            // The command line: its length is in the header, after the magic bytes.
            const Bytes header = f.ReceiveWire(12, 0);
            if (header.size() < 12)
                return std::string("no command");
            const std::size_t length = header[4] | (header[5] << 8);
            const Bytes rest = f.ReceiveWire(length + 4, 0);
            if (rest.size() < length + 4)
                return std::string("no command");
            f.SendWire(Wire("TIME 1569692945", 0));
            f.SendWire(Wire("ATTR 32", 0));
            f.SendWire(Wire(size, 0));
            return std::string(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(length));
        });
        std::vector<std::string> log;
        client.OnStatusMessage = [&log](TObject*, const std::string& line, TProtoFtp*, std::int16_t) {
            log.push_back(line);
        };
        EXPECT_NE(client.GetFile("x", "C:\\keep", 0, 'I', false), TransferOk);
        // Refused as it is read: no download began that would wait for blocks never sent.
        EXPECT_EQ(std::count(log.begin(), log.end(), "Download"), 0);
        EXPECT_TRUE(far.get().starts_with("GET "));
        std::ifstream in(keep, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the complete old file");
    }
}

// The meter's answers for a run of samples, each row a sample taken at a time and a byte count.
TEST(CableSpeedMeterTest, SpeedOverTheLastSamples)
{
    struct Row {
        std::uint32_t time;
        std::uint32_t bytes;
        std::uint32_t speed;
        const char* why;
    };
    const Row rows[] = {
        {1500, 5000, 10000, "5000 bytes in the half second since the reset"},
        {2000, 5000, 5000, "no bytes in the next half second"},
        {2000, 6000, 5000, "a pair without time between adds nothing, not even its bytes"},
        {2001, 3000000, 0, "a burst reads as no speed"},
        {3001, 3000000, 1498750, "a second of nothing evens it out"},
    };
    CableSpeedMeter meter;
    meter.Reset(1000);
    for (const Row& row : rows)
        EXPECT_EQ(meter.Sample(row.time, row.bytes), row.speed) << row.why;
    // Ten samples a second apart, 1000 bytes each: the speed of the last nine seconds only, and
    // the clock's wrap does no harm.
    meter.Reset(0xFFFFF000u);
    std::uint32_t speed = 0;
    for (std::uint32_t i = 1; i <= 12; ++i)
        speed = meter.Sample(0xFFFFF000u + i * 1000, i <= 2 ? 0 : i * 1000);
    EXPECT_EQ(speed, 1000u);
}

TEST_F(CableLinesTest, ProgressLines)
{
    struct Row {
        const char* word;
        std::int64_t soFar;
        std::uint32_t speed;
        std::int64_t total;
        const char* line;
    };
    const Row rows[] = {
        {"Download", 1234567, 0, 5000000, "Download: 1,234,567 bytes"},
        {"Upload", 1000, 1500, 0, "Upload: 1,000 bytes, 1.5 kbytes/s"},
        {"Upload", 1000, 500, 1000, "Upload: 1,000 bytes, 500 bytes/s"},
        {"Download", 0, 1000, 45000, "Download: 0 bytes, 1.0 kbytes/s, 45 s"},
    };
    for (const Row& row : rows) {
        std::int64_t previous = 0;
        EXPECT_EQ(CableProgressLine(row.word, row.soFar, row.speed, row.total, previous), row.line);
    }
}

TEST_F(CableLinesTest, EffectiveMode)
{
    conn_.SetTextExtensions("*.txt");
    EXPECT_EQ(CableEffectiveMode(conn_, false, 'A', "a.txt"), 'I');
    EXPECT_EQ(CableEffectiveMode(conn_, true, 'A', "a.bin"), 'A');
    EXPECT_EQ(CableEffectiveMode(conn_, true, 'X', "a.txt"), 'A');
    EXPECT_EQ(CableEffectiveMode(conn_, true, 'X', "a.bin"), 'I');
}

}  // namespace
