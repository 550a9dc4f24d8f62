// LZH listings against `lsar -L` of archives made by lha (jlha-utils) during the test and of
// archives with header levels 0, 1 and 2 from the test data.
#include <gtest/gtest.h>

#include <filesystem>

#include "archive/arclist.h"
#include "archive/arclist_fixture.h"

namespace {

using arctest::ArchiveWorld;
using arctest::RunTool;

int LzhMethod(const std::string& text)
{
    static const char* names[] = {"-lh0-", "-lh1-", "-lh2-", "-lh3-", "-lh4-", "-lh5-", "-lzs-", "-lz5-", "-lz4-"};
    static const char* lsarNames[] = {"None", "lh1", "lh2", "lh3", "lh4", "lh5", "lzs", "lz5", "lz4"};
    for (int i = 0; i < 9; ++i) {
        if (text == names[i] || text == lsarNames[i])
            return i;
    }
    return 31;
}

class LzhPeer : public ArchiveWorld {
protected:
    void SetUp() override
    {
        ArchiveWorld::SetUp();
        if (!arctest::HaveProgram("lsar"))
            GTEST_FAIL() << "lsar is needed (scripts/install-deps installs every outside program a test uses)";
    }

    void ExpectSameAsLsar(const std::string& rel)
    {
        SCOPED_TRACE(rel);
        arctest::Listing ours = arctest::ListArchive(Win(rel));
        ASSERT_EQ(ours.first, ArcListOk);
        EXPECT_EQ(ours.type, PackerLzh);
        auto theirs = arctest::LsarListing(Host(rel));
        ASSERT_EQ(ours.entries.size(), theirs.size());
        std::string file = Read(rel);
        for (std::size_t i = 0; i < theirs.size(); ++i) {
            const auto& o = ours.entries[i];
            const auto& t = theirs[i];
            SCOPED_TRACE(t.name);
            // A link is stored as "name|target": listed sanitised, so the target's ".." is
            // only part of a name.
            bool link = t.name.find('|') != std::string::npos;
            std::string expect = arctest::Backslashed(t.name);
            if (link) {
                expect.pop_back();
                SanitizeArchiveName(expect.data());
            }
            EXPECT_EQ(o.name, expect);
            EXPECT_EQ(o.size, t.Bytes("Size"));
            EXPECT_EQ(o.packed, t.Bytes("Compressed size"));
            EXPECT_EQ(o.method, LzhMethod(t.Get("Compression type")));
            // Below level 2 the listed time is the header's DOS time; lsar prefers a Unix time
            // from an extended header when there is one.
            // DOS times begin in 1980: earlier ones are listed as its first second.
            std::string when = arctest::EvenSeconds(t.Get("Last modified"));
            if (when < "1980")
                when = "1980-01-01 00:00:00";
            if (t.Get("LHAHeaderLevel") == "2" || t.Get("Unix permissions").empty()) {
                EXPECT_EQ(arctest::DosText(o.dateTime), when);
            }
            std::string attr = t.Get("DOS file attributes");
            if (!attr.empty()) {
                EXPECT_EQ(o.attr, std::stoi(attr.substr(attr.find("(0x") + 3), nullptr, 16));
            }
            // The header starts where lsar's data start minus the header's own length.
            ASSERT_LT(std::size_t(o.offset) + 22, file.size());
            EXPECT_TRUE(IsLzhHeader(std::span<const BYTE>(
                reinterpret_cast<const BYTE*>(file.data()) + o.offset, file.size() - std::size_t(o.offset))));
            EXPECT_FALSE(o.unsafe);
        }
    }
};

TEST_F(LzhPeer, ArchivesMadeByLhaMatchLsar)
{
    if (!arctest::HaveProgram("lha"))
        GTEST_FAIL() << "lha is needed (scripts/install-deps installs every outside program a test uses)";
    Write("src/docs/read.me", "read me\n");
    std::string text;
    for (int i = 0; i < 4000; ++i)
        text += "line " + std::to_string(i) + "\n";
    Write("src/docs/sub/long.txt", text);
    Write("src/top.txt", "x");
    ASSERT_EQ(RunTool({"lha", "a", "../made.lzh", "docs", "top.txt"}, Host("src")), 0);
    ExpectSameAsLsar("made.lzh");
}

TEST_F(LzhPeer, HeaderLevelsZeroToTwoMatchLsar)
{
    for (const char* name : {"lha-header0.lzh", "lha-header1.lzh", "lha-header2.lzh", "lha-lh0.lzh",
                             "lha-lh6.lzh", "lha-lh7.lzh"}) {
        std::filesystem::copy_file(std::string(KV_TEST_DATA) + "/archive/" + name, Host(name));
        ExpectSameAsLsar(name);
    }
}

TEST_F(LzhPeer, LevelThreeHeadersAreNotTakenForLevelZero)
{
    std::filesystem::copy_file(std::string(KV_TEST_DATA) + "/archive/lha-header3.lzh", Host("h3.lzh"));
    arctest::Listing ours = arctest::ListArchive(Win("h3.lzh"));
    EXPECT_TRUE(ours.entries.empty());
}

} // namespace
