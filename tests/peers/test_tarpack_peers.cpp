// The TAR/TGZ packer and the GZ driver against tar, gzip and 7z: listings, byte-identical
// extraction, long names in both modes, block padding, updates of GNU and ustar archives, and
// the refusals (an existing TGZ, two files to GZ).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <sstream>

#include "archive/oneprocessor.h"
#include "archive/packworld.h"
#include "archive/tarpack.h"

namespace {

using packtest::PackWorld;

class TarPack : public PackWorld {
protected:
    void SetUp() override
    {
        PackWorld::SetUp();
        for (const char* t : {"tar", "gzip", "7z"})
            if (!arctest::HaveProgram(t))
                GTEST_SKIP() << t << " missing";
        answers.everyOverwrite = OverwriteAnswer::Overwrite;
    }
    int Pack(const std::string& archiveRel, const std::vector<std::string>& names, PackerTypeCode type,
             const std::string& src = "src", int mode = PackModeAdd)
    {
        std::vector<PackListEntry> list;
        for (auto& n : names)
            list.push_back(Entry(src, n));
        PackDriverArgs a = Args(mode, src, archiveRel, &list);
        return type == PackerGz ? PackGzipInternal(a) : PackTarInternal(a, type);
    }
    std::vector<std::string> TarNames(const std::string& archiveRel)
    {
        std::string out;
        EXPECT_EQ(Tool({"tar", "tf", archiveRel}, &out), 0) << out;
        std::vector<std::string> v;
        std::istringstream in(out);
        // GNU tar notes the single end block ("A lone zero block") and still lists everything.
        for (std::string line; std::getline(in, line);)
            if (line.rfind("tar: ", 0) != 0)
                v.push_back(line);
        return v;
    }
    void ExpectExtractsIdentical(const std::string& archiveRel, const std::vector<std::string>& files)
    {
        std::filesystem::remove_all(Host("x"));
        std::filesystem::create_directories(Host("x"));
        std::string out;
        EXPECT_EQ(Tool({"tar", "xf", archiveRel, "-C", "x"}, &out), 0) << out;
        for (auto& f : files)
            EXPECT_TRUE(Read("x/" + f) == Read("src/" + f)) << f;
        EXPECT_EQ(Tool({"7z", "t", archiveRel}, &out), 0) << out;
    }
};

TEST_F(TarPack, TarAndTgzPassTarGzipAnd7z)
{
    Write("src/zero.bin", "");
    Write("src/b512.bin", packtest::RandomBytes(512, 1));
    Write("src/b513.bin", packtest::RandomBytes(513, 2));
    Write("src/dir/inner.txt", packtest::TextBytes(70000));
    const std::vector<std::string> files = {"zero.bin", "b512.bin", "b513.bin", "dir/inner.txt"};
    ASSERT_EQ(Pack("t.tar", {"zero.bin", "b512.bin", "b513.bin", "dir"}, PackerTar), 0);
    EXPECT_EQ(TarNames("t.tar"), (std::vector<std::string> {"zero.bin", "b512.bin", "b513.bin", "dir/", "dir/inner.txt"}));
    ExpectExtractsIdentical("t.tar", files);
    // 512 bytes are followed directly by the next header; 513 by 511 zero bytes.
    const std::string tar = Read("t.tar");
    EXPECT_EQ(tar.size() % 512, 0u);
    EXPECT_EQ(tar.substr(512 + 512 + 512, 8), "b513.bin");
    ASSERT_EQ(Pack("t.tgz", {"zero.bin", "b512.bin", "b513.bin", "dir"}, PackerTgz), 0);
    std::string out;
    EXPECT_EQ(Tool({"gzip", "-t", "t.tgz"}, &out), 0) << out;
    ExpectExtractsIdentical("t.tgz", files);
    Tool({"gzip", "-lN", "t.tgz"}, &out);
    EXPECT_NE(out.find("t.tar"), std::string::npos) << out;
    EXPECT_EQ(BYTE(Read("t.tgz")[8]), 0) << "level 6: no extra flags";
    // An existing TGZ is never changed.
    const std::string before = Read("t.tgz");
    EXPECT_EQ(Pack("t.tgz", {"zero.bin"}, PackerTgz), PackBadArchive);
    EXPECT_TRUE(Read("t.tgz") == before);
}

// Each entry carries its own file's time, also where neighbouring files share one (summer and
// winter times of the zone, in and out of turn); tar gives them back on extraction.
TEST_F(TarPack, EachEntryKeepsItsOwnTime)
{
    const std::time_t summer = 1591012800;   // 2020-06-01 12:00:00 UTC
    const std::time_t winter = 1579077010;   // 2020-01-15 08:30:10 UTC
    const std::vector<std::pair<std::string, std::time_t>> files = {
        {"a.txt", summer}, {"b.txt", summer}, {"c.txt", winter}, {"d.txt", summer}, {"e.txt", winter}};
    for (auto& [name, when] : files) {
        Write("src/" + name, name);
        const timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, Host("src/" + name).c_str(), times, 0), 0) << name;
    }
    ASSERT_EQ(Pack("t.tgz", {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}, PackerTgz), 0);
    std::filesystem::remove_all(Host("x"));
    std::filesystem::create_directories(Host("x"));
    std::string out;
    ASSERT_EQ(Tool({"tar", "xf", "t.tgz", "-C", "x"}, &out), 0) << out;
    for (auto& [name, when] : files) {
        struct stat st {};
        ASSERT_EQ(::stat(Host("x/" + name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mtime, when) << name;
    }
}

// A folder's walk gives each file its own time to the 2 seconds a DOS time holds, where files of
// one second follow each other and where summer and winter times alternate; a folder with a
// byte that is no UTF-8 in its name is walked, a link to a folder elsewhere is not.
TEST_F(TarPack, AFolderWalkKeepsEachFilesTimeAndNeverFollowsALink)
{
    const std::time_t summer = 1591012800;   // 2020-06-01 12:00:00 UTC
    const std::time_t winter = 1579077010;   // 2020-01-15 08:30:10 UTC
    struct Timed {
        std::string name;
        std::time_t when;
        long nanos;
        std::time_t stored;
    };
    const std::vector<Timed> files = {
        {"dir/a.txt", summer, 0, summer},           {"dir/b.txt", summer, 900000000, summer},
        {"dir/c.txt", summer + 1, 0, summer},       {"dir/d.txt", winter + 3, 5, winter + 2},
        {"dir/e.txt", summer + 2, 0, summer + 2},   {"dir/raw\xFE/f.txt", winter, 0, winter},
        {"dir/raw\xFE/g.txt", winter + 7, 0, winter + 6},
    };
    for (const Timed& f : files)
        Write("src/" + f.name, f.name);
    Write("elsewhere/secret.txt", "outside");
    ASSERT_EQ(::symlink(Host("elsewhere").c_str(), Host("src/dir/link").c_str()), 0);
    for (const Timed& f : files) {
        const timespec times[2] = {{f.when, f.nanos}, {f.when, f.nanos}};
        ASSERT_EQ(::utimensat(AT_FDCWD, Host("src/" + f.name).c_str(), times, 0), 0) << f.name;
    }
    ASSERT_EQ(Pack("t.tgz", {"dir"}, PackerTgz), 0);
    const std::vector<std::string> names = TarNames("t.tgz");
    for (const std::string& n : names)
        EXPECT_EQ(n.find("secret"), std::string::npos) << n;
    std::filesystem::remove_all(Host("x"));
    std::filesystem::create_directories(Host("x"));
    std::string out;
    ASSERT_EQ(Tool({"tar", "xf", "t.tgz", "-C", "x"}, &out), 0) << out;
    for (const Timed& f : files) {
        struct stat st {};
        ASSERT_EQ(::stat(Host("x/" + f.name).c_str(), &st), 0) << f.name;
        EXPECT_EQ(st.st_mtime, f.stored) << f.name;
    }
}

// Two names of one tree that differ only in case are two files: both go in, and no one is asked
// whether one replaces the other.
// The TGZ stream is deflated on a thread per processor: the same bytes as on one processor,
// and gzip and tar take them.
TEST_F(TarPack, OneProcessorAndAllOfThemMakeTheSameTgz)
{
    Write("src/big.txt", packtest::TextBytes(2500000));
    Write("src/noise.bin", packtest::RandomBytes(700000, 4));
    Write("src/tiny", "t");
    const std::vector<std::string> names = {"big.txt", "noise.bin", "tiny"};
    {
        OneProcessor single;
        ASSERT_TRUE(single.Ok());
        ASSERT_EQ(Pack("one.tgz", names, PackerTgz), 0);
    }
    ASSERT_EQ(Pack("all.tgz", names, PackerTgz), 0);
    // Past the gzip header (it holds the archive's own name and time) the bytes are the same.
    const auto body = [&](const std::string& rel) {
        const std::string bytes = Read(rel);
        return bytes.substr(std::min(bytes.size(), bytes.find('\0', 10) + 1));
    };
    EXPECT_TRUE(body("one.tgz") == body("all.tgz"));
    EXPECT_GT(body("all.tgz").size(), 700000u);
    std::string out;
    EXPECT_EQ(Tool({"gzip", "-t", "all.tgz"}, &out), 0) << out;
    ExpectExtractsIdentical("all.tgz", names);
}

// Thousands of small files make one TAR stream of many deflate blocks whose borders fall inside
// headers and file data; the blocks' buffers are reused from one block to the next.
TEST_F(TarPack, ATreeOfManySmallFilesGivesTheSameTgzOnOneProcessorAndOnAll)
{
    std::vector<std::string> files;
    for (int i = 0; i < 2500; ++i) {
        const std::string rel = "many/d" + std::to_string(i / 100) + "/f" + std::to_string(i) + ".txt";
        const std::size_t size = std::size_t(i * 37 % 1500);
        Write("src/" + rel, i % 5 == 0 ? packtest::RandomBytes(size, unsigned(i)) : packtest::TextBytes(size));
        files.push_back(rel);
    }
    {
        OneProcessor single;
        ASSERT_TRUE(single.Ok());
        ASSERT_EQ(Pack("one.tgz", {"many"}, PackerTgz), 0);
    }
    ASSERT_EQ(Pack("all.tgz", {"many"}, PackerTgz), 0);
    const auto body = [&](const std::string& rel) {
        const std::string bytes = Read(rel);
        return bytes.substr(std::min(bytes.size(), bytes.find('\0', 10) + 1));
    };
    EXPECT_TRUE(body("one.tgz") == body("all.tgz"));
    std::string out;
    EXPECT_EQ(Tool({"gzip", "-t", "all.tgz"}, &out), 0) << out;
    ExpectExtractsIdentical("all.tgz", files);
}

TEST_F(TarPack, NamesDifferingOnlyInCaseAreBothPacked)
{
    Write("src/site/index.html", "lower");
    Write("src/site/Index.html", "upper");
    answers.everyOverwrite.reset();
    ASSERT_EQ(Pack("c.tar", {"site"}, PackerTar), 0);
    auto names = TarNames("c.tar");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"site/", "site/Index.html", "site/index.html"}));
    EXPECT_TRUE(answers.asked.empty());
}

TEST_F(TarPack, LongNamesInBothModesAreListedWhole)
{
    const std::string n100 = std::string(96, 'a') + ".txt";
    const std::string n101 = std::string(97, 'b') + ".txt";
    std::string n600;
    for (int i = 0; i < 10; ++i)
        n600 += std::string(54, char('c' + i)) + "/";
    n600 += std::string(46, 'z') + ".txt";
    ASSERT_EQ(n600.size(), 600u);
    Write("src/" + n100, "100");
    Write("src/" + n101, "101");
    Write("src/" + n600, "600");
    Write("src/" + n600.substr(0, 149) + "/s.txt", "split");
    for (int longNames : {1, 0}) {
        SCOPED_TRACE(longNames);
        SetPacker("LinuxCompatible", longNames);
        const std::string tar = "long" + std::to_string(longNames) + ".tar";
        if (longNames) {
            ASSERT_EQ(Pack(tar, {n100, n101}, PackerTar), 0);
            auto names = TarNames(tar);
            EXPECT_EQ(names, (std::vector<std::string> {n100, n101}));
            // The 600-character name: its long-name block says 512 and holds 511 characters.
            std::string block;
            BYTE header[512];
            ASSERT_TRUE(BuildTarHeader(n600, 3, 0, false, true, block, header));
            EXPECT_EQ(std::string(block.data() + 124, 11), "00000001000");
            EXPECT_EQ(std::string(block.data() + 512, 511), n600.substr(0, 511));
        } else {
            ASSERT_EQ(Pack(tar, {n100, n600.substr(0, 149) + "/s.txt"}, PackerTar), 0);
            auto names = TarNames(tar);
            EXPECT_EQ(names, (std::vector<std::string> {n100, n600.substr(0, 149) + "/s.txt"}));
            EXPECT_EQ(Read(tar).substr(1024 + 257, 8), std::string("ustar\0" "00", 8));
            // A last part over 100 characters cannot be split.
            EXPECT_EQ(Pack("bad.tar", {n101.substr(0, 0) + n600}, PackerTar), PackNoMemory);
            EXPECT_FALSE(std::filesystem::exists(Host("bad.tar")));
        }
    }
}

TEST_F(TarPack, UpdatesOfGnuAndUstarArchivesKeepOldEntries)
{
    Write("z/keep.txt", packtest::TextBytes(3000));
    Write("z/gone.txt", "gone");
    Write("z/" + std::string(120, 'L') + ".txt", "long");
    Write("src/new.txt", "new");
    Write("src/keep.txt", "replaced");
    for (const char* format : {"gnu", "ustar"}) {
        SCOPED_TRACE(format);
        const std::string tar = std::string(format) + ".tar";
        std::vector<std::string> members = {"keep.txt", "gone.txt"};
        if (std::string(format) == "gnu")
            members.push_back(std::string(120, 'L') + ".txt");
        std::vector<std::string> argv = {"tar", std::string("--format=") + format, "-cf", "../" + tar};
        argv.insert(argv.end(), members.begin(), members.end());
        ASSERT_EQ(arctest::RunTool(argv, Host("z")), 0);
        ASSERT_EQ(Pack(tar, {"new.txt"}, PackerTar), 0);
        PackDriverArgs del = Args(PackModeDelete, "", tar, nullptr);
        del.SingleName = "gone.txt";
        ASSERT_EQ(PackTarInternal(del, PackerTar), 0);
        auto names = TarNames(tar);
        std::vector<std::string> want = {"keep.txt"};
        if (std::string(format) == "gnu")
            want.push_back(std::string(120, 'L') + ".txt");
        want.push_back("new.txt");
        EXPECT_EQ(names, want);
        std::filesystem::remove_all(Host("x"));
        std::filesystem::create_directories(Host("x"));
        EXPECT_EQ(Tool({"tar", "xf", tar, "-C", "x"}), 0);
        EXPECT_TRUE(Read("x/keep.txt") == Read("z/keep.txt"));
        EXPECT_TRUE(Leftovers(".", tar).size() <= 2u);
    }
}

TEST_F(TarPack, GzOfOneFileAndTwoFilesRefused)
{
    Write("src/one.txt", packtest::TextBytes(50000));
    Write("src/two.txt", "2");
    ASSERT_EQ(Pack("one.txt.gz", {"one.txt"}, PackerGz), 0);
    std::string out;
    EXPECT_EQ(Tool({"gzip", "-t", "one.txt.gz"}, &out), 0) << out;
    EXPECT_EQ(Tool({"gzip", "-dc", "one.txt.gz"}, &out), 0);
    EXPECT_TRUE(out == Read("src/one.txt"));
    EXPECT_EQ(Tool({"7z", "t", "one.txt.gz"}, &out), 0) << out;
    EXPECT_EQ(Pack("two.gz", {"one.txt", "two.txt"}, PackerGz), PackStoppedQuietly);
    EXPECT_FALSE(std::filesystem::exists(Host("two.gz")));
}

} // namespace
