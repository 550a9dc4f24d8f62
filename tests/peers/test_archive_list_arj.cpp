// ARJ listings against `arj v` of archives made by arj during the test: methods 0 to 4 and a
// multi-volume set.
#include <gtest/gtest.h>

#include <sstream>

#include "archive/arclist.h"
#include "archive/arclist_fixture.h"

namespace {

using arctest::ArchiveWorld;
using arctest::RunTool;

// Packs generated files with arj, then holds the library's listing of each archive against the
// text printed by `arj v`. The fixture writes the sources under src, the tests run arj there and
// put the archives one folder up, and ArjListing turns arj's report into entries. ExpectSameAsArj
// pairs both lists by position, so order counts as well as content. The tests then add what the
// tool's text can't show, such as the requested method and the volume flags.
struct ArjEntry {
    std::string name, host, time;
    std::uint64_t size = 0, packed = 0;
    int method = -1;
};

// "001) name" then " 11 UNIX  original compressed ratio YY-MM-DD hh:mm:ss attributes ... BPMGS".
std::vector<ArjEntry> ArjListing(const std::string& dir, const std::string& file)
{
    std::string text;
    RunTool({"arj", "v", file}, dir, &text);
    std::vector<ArjEntry> out;
    std::istringstream in(text);
    std::string line;
    // Stays npos until the heading is seen. No line is longer than that, so without a heading the
    // method keeps its -1.
    std::size_t methodColumn = std::string::npos;
    bool expectDetails = false;
    while (std::getline(in, line)) {
        if (line.find("BPMGS") != std::string::npos) {
            // The M of BPMGS is two places after the B: a heading with BPMGS at column 70 puts the
            // method digit at column 72.
            methodColumn = line.find("BPMGS") + 2;
            continue;
        }
        std::size_t paren = line.find(") ");
        // Three digits before the parenthesis put it at index 3 and the name at index 5, as in
        // "001) name".
        if (paren == 3 && std::isdigit(static_cast<unsigned char>(line[0]))) {
            out.push_back({line.substr(5), "", "", 0, 0, -1});
            expectDetails = true;
            continue;
        }
        if (expectDetails && !out.empty()) {
            std::istringstream fields(line);
            std::string rev, date, clock, ratio;
            ArjEntry& e = out.back();
            fields >> rev >> e.host >> e.size >> e.packed >> ratio >> date >> clock;
            // arj prints a two-digit year, so "26-12-14" becomes "2026-12-14".
            e.time = "20" + date + " " + clock;
            if (methodColumn < line.size())
                e.method = line[methodColumn] - '0';
            // Just the first line after a name holds the figures; further lines of the same entry
            // are passed over.
            expectDetails = false;
        }
    }
    return out;
}

class ArjPeer : public ArchiveWorld {
protected:
    void SetUp() override
    {
        ArchiveWorld::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without arj.
        if (!arctest::HaveProgram("arj"))
            GTEST_FAIL() << "arj is needed (scripts/install-deps installs every outside program a test uses)";
        std::string text;
        for (int i = 0; i < 20000; ++i)
            text += std::to_string(i * 31) + " ";
        Write("src/nums.txt", text);
        std::string noise;
        unsigned v = 12345;
        // Pseudo-random bytes hardly compress, so 150000 of them can't fit into two 60K volumes.
        for (int i = 0; i < 150000; ++i) {
            v = v * 1103515245 + 12345;
            noise += char(v >> 24);
        }
        Write("src/noise.bin", noise);
        Write("src/sub/small.txt", "small\n");
    }

    void ExpectSameAsArj(const std::string& rel, PackerTypeCode preset = 0, WORD volume = 0)
    {
        SCOPED_TRACE(rel);
        arctest::Listing ours = arctest::ListArchive(Win(rel), preset);
        ASSERT_EQ(ours.first, ArcListOk);
        EXPECT_EQ(ours.type, PackerArj);
        auto theirs = ArjListing(root_, Host(rel));
        ASSERT_EQ(ours.entries.size(), theirs.size());
        std::string file = Read(rel);
        for (std::size_t i = 0; i < theirs.size(); ++i) {
            const auto& o = ours.entries[i];
            const auto& t = theirs[i];
            SCOPED_TRACE(t.name);
            EXPECT_EQ(o.name, arctest::Backslashed(t.name));
            EXPECT_EQ(o.size, t.size);
            EXPECT_EQ(o.packed, t.packed);
            EXPECT_EQ(o.method, t.method);
            EXPECT_EQ(arctest::DosText(o.dateTime), arctest::EvenSeconds(t.time));
            // For a UNIX host the attribute must be 0; for other hosts the value is compared with
            // itself, so it is left unchecked.
            EXPECT_EQ(o.attr, t.host == "UNIX" ? 0 : o.attr);
            EXPECT_EQ(o.disk, volume);
            ASSERT_LT(std::size_t(o.offset) + 2, file.size());
            // Every listed offset must point at the two bytes that open an ARJ header.
            EXPECT_EQ(file.substr(std::size_t(o.offset), 2), "\x60\xEA");
        }
    }
};

TEST_F(ArjPeer, MethodsZeroToFourMatchArj)
{
    for (int m = 0; m <= 4; ++m) {
        std::string name = "m" + std::to_string(m) + ".arj";
        ASSERT_EQ(RunTool({"arj", "a", "-r", "-m" + std::to_string(m), "../" + name, "nums.txt", "sub"},
                          Host("src")), 0);
        ExpectSameAsArj(name);
        arctest::Listing ours = arctest::ListArchive(Win(name));
        ASSERT_FALSE(ours.entries.empty());
        // nums.txt is named first on the command line and compresses well, so the first entry
        // shows the method asked for.
        EXPECT_EQ(ours.entries[0].method, m);
    }
}

TEST_F(ArjPeer, MultiVolumeSetListsEachPart)
{
    ASSERT_EQ(RunTool({"arj", "a", "-v60K", "-y", "../vol.arj", "noise.bin", "nums.txt"}, Host("src")), 0);
    ASSERT_TRUE(std::filesystem::exists(Host("vol.a01")));
    EXPECT_TRUE(IsMultiVolumeArchive(Win("vol.arj").c_str()));
    ExpectSameAsArj("vol.arj");
    // Later parts begin with the member continued from the part before: listed first only when
    // the caller asks for it with type -2.
    ExpectSameAsArj("vol.a01", -PackerArj, 1);
    arctest::Listing plain = arctest::ListArchive(Win("vol.a01"));
    arctest::Listing asVolume = arctest::ListArchive(Win("vol.a01"), -PackerArj);
    // The plain listing leaves out the continued member, hence exactly one entry fewer.
    EXPECT_EQ(plain.entries.size() + 1, asVolume.entries.size());
    for (const auto& e : asVolume.entries) {
        EXPECT_TRUE(e.flags & ArcFlagMultiVolume);
        EXPECT_EQ(e.disk, 1);
    }
    EXPECT_TRUE(asVolume.entries[0].flags & ArcFlagContinued);
}

} // namespace
