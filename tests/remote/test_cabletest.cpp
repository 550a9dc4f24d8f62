// The cable test's reading of the other side's lines: what it reports for a good cable and for
// one with a line not connected, fed as the other side's pattern arrives (a reading only when the
// lines change).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "cable_link_fixture.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/ticks.h"
#include "remote/lptserver.h"

namespace {

// The other side's pattern as this side reads it: a line that is not connected reads high.
std::vector<std::string> Report(std::uint8_t cutLines, int rounds)
{
    const std::array<std::uint8_t, 16> sent = {0x00, 0x1F, 0x00, 0x1F, 0x00, 0x01, 0x00, 0x02,
                                               0x00, 0x04, 0x00, 0x08, 0x00, 0x10, 0x00, 0x1F};
    std::vector<std::string> lines;
    std::array<std::uint8_t, 16> values{};
    int stored = 0, verdict = 0;
    bool silent = true;
    std::uint8_t previous = sent[0] | cutLines;
    for (int i = 1; i < 16 * rounds; ++i) {
        const std::uint8_t v = sent[static_cast<std::size_t>(i % 16)] | cutLines;
        if (v == previous)
            continue;
        previous = v;
        values[static_cast<std::size_t>(stored++)] = v;
        if (stored == 16) {
            for (const std::string& line : AnalyseCableTest(values, verdict, silent))
                lines.push_back(line);
            stored = 0;
        }
    }
    return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(CableTest, AGoodCableIsReportedOnce)
{
    const std::vector<std::string> lines = Report(0, 5);
    EXPECT_EQ(lines, std::vector<std::string>{"This side of cable OK (Pin 10-15)!"});
}

TEST(CableTest, AnUnconnectedD2NamesPin12AgainstPin4)
{
    const std::vector<std::string> lines = Report(0x04, 8);
    // The first bad reading may be one taken mid-change and passes with "..."; the next reports.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "...");
    EXPECT_TRUE(Has(lines, "Cable not OK!"));
    EXPECT_TRUE(Has(lines, "12 <-> 4 ")) << testing::PrintToString(lines);
    EXPECT_FALSE(Has(lines, "This side of cable OK (Pin 10-15)!"));
}

TEST(CableTest, OneBadReadingAfterAGoodOnePassesQuietly)
{
    int verdict = 1;
    bool silent = true;
    const std::array<std::uint8_t, 16> noise{};
    EXPECT_EQ(AnalyseCableTest(noise, verdict, silent), std::vector<std::string>{"..."});
    EXPECT_EQ(verdict, 2);
    EXPECT_EQ(AnalyseCableTest(noise, verdict, silent).front(), "Cable not OK!");
}

using kvtest::CableLink;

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
        StopServer();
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

// The cable test with nobody on the other end: after five seconds on the clock it beeps and asks
// for the other side's test, and when stopped says that no data came. The clock is moved on, so
// the five seconds take none.
class CableTestAlone : public CableLink {
protected:
    void BeforeConnect() override
    {
        connect_ = false;
        serve_ = false;
    }
    void TearDown() override
    {
        kvwin::SetMessageBoxHook(nullptr);
        CableLink::TearDown();
    }
};

TEST_F(CableTestAlone, AsksForTheOtherSideThenReportsNoData)
{
    std::vector<std::string> boxes;
    kvwin::SetMessageBoxHook([&boxes](HWND, const std::string& text, const std::string&, UINT) {
        boxes.push_back(text);
        return IDOK;
    });
    std::vector<std::string> lines;
    conn_.hostname = "LPT1";
    conn_.OnStatusMessage = [this, &lines](TObject*, const std::string& line, TProtoFtp*, std::int16_t) {
        lines.push_back(line);
        if (line == "Sending data, waiting for response...")
            AdvanceTickCount(5001);
        if (line == "Please also start test on other computer!")
            conn_.Abort();
    };
    const int beeps = kvwin::BeepCount();
    const auto started = std::chrono::steady_clock::now();
    TestLptCable(conn_);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
    EXPECT_TRUE(Has(lines, "Please also start test on other computer!"));
    EXPECT_FALSE(Has(lines, "Receiving data..."));
    EXPECT_EQ(kvwin::BeepCount() - beeps, 1);
    EXPECT_EQ(boxes, std::vector<std::string>{
                         "No data received! Either you have the wrong cable, or it's connected to the wrong port."});
}

}  // namespace
