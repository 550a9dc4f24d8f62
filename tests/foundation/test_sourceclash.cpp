// What a writer reads, compared with what it writes by device and inode: a target is a source when
// it is the same file under any name (itself, another case, a hard link, the file a source link
// names, the source link itself, another drive letter for its folder, a path inside an archive
// file, every archive a watched copy came from), and never only because two names look alike. Two
// folders overlap when one is the other or lies inside it, also through a link.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "mainwin/maintimer.h"
#include "foundation/sourceclash.h"
#include "fsworld.h"

namespace {

class SourceClash : public ::testing::Test {
protected:
    void SetUp() override
    {
        // E: is C:'s folder u under another letter.
        world.Build(fstest::kLong, "E={root}/home/u\n");
        world.Write("u/a.zip", "archive");
        world.Write("u/other.txt", "other");
        world.Write("u/sub/deep.txt", "deep");
        const std::string u = world.home + "/u/";
        ASSERT_EQ(::link((u + "a.zip").c_str(), (u + "hard.zip").c_str()), 0);
        ASSERT_EQ(::symlink((u + "a.zip").c_str(), (u + "soft.zip").c_str()), 0);
        ASSERT_EQ(::symlink((u + "sub").c_str(), (u + "linked").c_str()), 0);
    }
    fstest::World world;
};

TEST_F(SourceClash, ATargetIsASourceByWhatItIsNotByItsName)
{
    const struct {
        const char* target;
        const char* source;
        bool clash;
    } rows[] = {
        {"C:\\u\\a.zip", "C:\\u\\a.zip", true},           // itself
        {"C:\\U\\A.ZIP", "C:\\u\\a.zip", true},           // another case of the same name
        {"E:\\a.zip", "C:\\u\\a.zip", true},              // another drive letter for its folder
        {"C:\\u\\hard.zip", "C:\\u\\a.zip", true},        // a hard link
        {"C:\\u\\a.zip", "C:\\u\\soft.zip", true},        // the file a source link names
        {"C:\\u\\soft.zip", "C:\\u\\soft.zip", true},     // the source link itself
        {"C:\\u\\a.zip", "C:\\u\\a.zip\\inner.zip", true},  // read from inside the archive
        {"C:\\u\\linked\\deep.txt", "C:\\u\\sub\\deep.txt", true},  // the target's folder is a link
        {"C:\\u\\soft.zip", "C:\\u\\a.zip", false},       // a link at the target is replaced, not written through
        {"C:\\u\\other.txt", "C:\\u\\a.zip", false},
        {"C:\\u\\new.zip", "C:\\u\\a.zip", false},        // nothing there yet
        {"C:\\u\\a.zip", "C:\\u\\missing.zip", false},
        {"C:\\u\\a.zip", "C:\\u\\sub\\missing.zip", false},  // a folder holds it, no archive
    };
    for (const auto& r : rows)
        EXPECT_EQ(ReadSources(r.source).Clash(r.target) != nullptr, r.clash) << r.target << " over " << r.source;
}

// An open source is the file it reads, whatever its name leads to by the time it is named: a hard
// link to it clashes, another file put at its name since it was opened does not.
TEST_F(SourceClash, AnOpenSourceIsTheFileItReads)
{
    const std::string u = world.home + "/u/";
    const int fd = ::open((u + "a.zip").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::rename((u + "a.zip").c_str(), (u + "read.zip").c_str()), 0);
    world.Write("u/a.zip", "another file at its name");
    ReadSources reading;
    reading.AddOpen("C:\\u\\a.zip", fd);
    const struct {
        const char* target;
        bool clash;
    } rows[] = {
        {"C:\\u\\read.zip", true},  // the open file under its new name
        {"C:\\u\\hard.zip", true},  // a hard link to it
        {"C:\\u\\a.zip", false},    // another file at the name it was opened by
    };
    for (const auto& r : rows) {
        kvhost::EntryIdentity id;
        ASSERT_TRUE(kvhost::IdentifyEntry(r.target, id)) << r.target;
        EXPECT_EQ(reading.Holds(id) != nullptr, r.clash) << r.target;
        EXPECT_EQ(reading.Clash(r.target) != nullptr, r.clash) << r.target;
    }
    ::close(fd);
}

TEST_F(SourceClash, TheRefusalNamesTheTargetAndTheSourceItFound)
{
    ReadSources sources;
    sources.Add("C:\\u\\other.txt");
    sources.Add("C:\\u\\a.zip");
    const std::string* hit = sources.Clash("C:\\u\\hard.zip");
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(*hit, "C:\\u\\a.zip");
    const std::string text = WriteOverSourceNotice("C:\\u\\hard.zip", *hit).text;
    EXPECT_NE(text.find("C:\\u\\hard.zip"), std::string::npos) << text;
    EXPECT_NE(text.find("C:\\u\\a.zip"), std::string::npos) << text;
}

// An archive opened from inside another is read from a copy: what is read from the copy is read
// from every archive it came from, up to the file on disk, and the refusal names the one it would
// replace. A copy of a connection's file has no archive on disk above it.
TEST_F(SourceClash, AWatchedCopyIsReadFromEveryArchiveItCameFrom)
{
    world.Write("u/mid.zip", "copy of mid.zip out of a.zip");
    world.Write("u/inner.zip", "copy of inner.zip out of mid.zip");
    world.Write("u/fetched.zip", "copy of a server's file");
    WatchTempFile("C:\\u\\mid.zip", 0, "C:\\u\\a.zip");
    WatchTempFile("C:\\u\\inner.zip", 0, "C:\\u\\mid.zip\\folder");
    WatchTempFile("C:\\u\\fetched.zip", 0, "0:\\u\\other.txt");
    const struct {
        const char* source;
        const char* target;
        const char* found;   // the source the refusal names, nullptr: no clash
    } rows[] = {
        {"C:\\u\\inner.zip", "C:\\u\\inner.zip", "C:\\u\\inner.zip"},
        {"C:\\u\\inner.zip", "C:\\u\\mid.zip", "C:\\u\\mid.zip"},
        {"C:\\u\\inner.zip", "C:\\u\\a.zip", "C:\\u\\a.zip"},    // two archives up
        {"C:\\u\\inner.zip", "C:\\u\\hard.zip", "C:\\u\\a.zip"}, // the real file under another name
        {"C:\\u\\mid.zip", "C:\\u\\inner.zip", nullptr},      // never downwards
        {"C:\\u\\fetched.zip", "C:\\u\\other.txt", nullptr},
    };
    for (const auto& r : rows) {
        const ReadSources sources(r.source);
        const std::string* hit = sources.Clash(r.target);
        EXPECT_EQ(hit != nullptr, r.found != nullptr) << r.target << " over " << r.source;
        if (hit != nullptr && r.found != nullptr)
            EXPECT_EQ(*hit, r.found) << r.target << " over " << r.source;
    }
    ResetMainTimer();
}

TEST_F(SourceClash, FoldersOverlapWhenOneIsOrHoldsTheOther)
{
    const struct {
        const char* a;
        const char* b;
        bool overlap;
    } rows[] = {
        {"C:\\u", "C:\\u\\sub", true},     // inside
        {"C:\\u\\sub", "C:\\u", true},     // the parent
        {"C:\\u\\sub", "C:\\u\\linked", true},  // the same folder through a link
        {"E:\\", "C:\\u\\sub", true},      // another letter for the parent
        {"C:\\u\\sub", "C:\\left", false},
    };
    std::filesystem::create_directories(world.home + "/left");
    for (const auto& r : rows)
        EXPECT_EQ(FoldersOverlap(r.a, r.b), r.overlap) << r.a << " and " << r.b;
}

}  // namespace
