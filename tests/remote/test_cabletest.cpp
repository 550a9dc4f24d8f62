// The cable test's reading of the other side's lines: what it reports for a good cable and for
// one with a line not connected, fed as the other side's pattern arrives (a reading only when the
// lines change).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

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

}  // namespace
