// Files through the file-system layer: create, write, read, seek, find, directories.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/fileio.h"

namespace {

class FsFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/kvfsXXXXXX";
        root_ = mkdtemp(tmpl);
        setenv("HOME", root_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ + "/.config").c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }
    std::string root_;
};

TEST_F(FsFiles, CreateWriteReadSeekRoundTrip)
{
    FsHandle h = FsCreate("C:\\a.bin", 0);
    ASSERT_EQ(LastFileError, 0);
    WORD n = 0;
    FsWrite(h, "hello world", 11, n);
    EXPECT_EQ(n, 11);
    EXPECT_EQ(FsFileSize64(h), 11);
    EXPECT_EQ(FsSeek(h, 6, 0), 6);
    char buf[16] = {};
    FsRead(h, buf, sizeof buf, n);
    EXPECT_EQ(n, 5);
    EXPECT_STREQ(buf, "world");
    FsClose(h);
    EXPECT_EQ(LastFileError, 0);
}

TEST_F(FsFiles, MkDirAndFindSeeIt)
{
    FsMkDir("C:\\sub");
    ASSERT_EQ(LastFileError, 0);
    EXPECT_TRUE(FsIsDirectory("C:\\sub"));
    SearchRecord rec;
    bool seen = false;
    FsFindFirst("C:\\*.*", faAnyFile, rec);
    while (LastFileError == 0) {
        seen = seen || std::string(rec.Name) == "sub";
        FsFindNext(rec);
    }
    FsFindClose(rec);
    EXPECT_TRUE(seen);
}

TEST_F(FsFiles, OpenMissingFileSaysNotFound)
{
    FsOpen("C:\\missing.txt", fmOpenRead);
    EXPECT_EQ(LastFileError, 2);
}

}  // namespace
