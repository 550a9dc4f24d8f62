// The viewer's file window on real files of a private drive C:.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/fsworld.h"
#include "viewer/viewfile.h"

using namespace kvviewer;

namespace {

// Each test gets its own file world in `fs`. The helpers take names relative to C:, which stands
// for the host directory `fs.home`, so a test can also change a file behind the viewer's back
// through that path.
class ViewFile : public ::testing::Test {
protected:
    void SetUp() override { fs.Build(fstest::kLong); }

    // A viewer on C:\<name>, valid, its size taken as a load does.
    TViewerFile Viewer(const std::string& name, WORD mode = kModeText)
    {
        TViewerFile v;
        v.directory = "C:";
        v.currentName = name;
        v.mode = mode;
        // ViewerReadBlock refuses to try anything on a viewer that is not valid, so this has to be
        // set before a test reads.
        v.valid = true;
        ReadViewerFileSize(v);
        return v;
    }
    // Bytes 0..n-1 with value (i * 7 + i / 251) & 255: no block repeats another.
    static std::string Pattern(std::size_t n)
    {
        std::string s(n, '\0');
        // The i / 251 term breaks the 256-byte period that i * 7 alone would have: byte 0 is 0,
        // while byte 256 is (1792 + 1) & 255 = 1. A block is 30720 bytes, a multiple of 256, so
        // without the term a block read from the wrong place could look right.
        for (std::size_t i = 0; i < n; ++i)
            s[i] = char((i * 7 + i / 251) & 255);
        return s;
    }
    std::string Window(const TViewerFile& v) const
    {
        // The length comes from bytesRead, not from a terminator, so zero bytes stay in the result
        // and buffer space beyond the block is left out.
        return std::string(reinterpret_cast<const char*>(v.buffer.data()), v.bytesRead);
    }

    fstest::World fs;
};

TEST_F(ViewFile, BlocksAreReadAtTheirPositionAndEndAtTheFile)
{
    const std::string data = Pattern(100000);
    fs.Write("big.bin", data);
    TViewerFile v = Viewer("big.bin");
    EXPECT_EQ(v.fileSize, 100000);
    struct Case {
        std::int64_t pos;
        std::int64_t expectPos;
        std::size_t expectLen;
    };
    // A full block is 30720 bytes. From 90000 only 100000 - 90000 = 10000 are left, a negative
    // position is moved to 0, and a read exactly at the end succeeds with an empty window.
    for (const Case& c : {Case{0, 0, 30720}, Case{12345, 12345, 30720}, Case{90000, 90000, 10000},
                          Case{-7, 0, 30720}, Case{100000, 100000, 0}}) {
        SCOPED_TRACE(c.pos);
        ASSERT_TRUE(ViewerReadBlock(v, c.pos));
        EXPECT_EQ(v.windowPos, c.expectPos);
        EXPECT_EQ(Window(v), data.substr(std::size_t(c.expectPos), c.expectLen));
    }
}

TEST_F(ViewFile, NeedsReadOnlyWhenTheRangeLeavesAWindowThatCouldHoldMore)
{
    fs.Write("big.bin", Pattern(100000));
    TViewerFile v = Viewer("big.bin");
    ASSERT_TRUE(ViewerReadBlock(v, 40000));
    struct Case {
        std::int64_t pos;
        WORD len;
        bool needs;
    };
    // The window holds bytes 40000 to 70719, since 40000 + 30720 = 70720 is the first one outside.
    // The cases sit on both sides of each edge.
    for (const Case& c : {Case{39999, 1, true}, Case{40000, 30720, false}, Case{40000, 30721, true},
                          Case{70719, 1, false}, Case{70720, 1, true}}) {
        SCOPED_TRACE(c.pos);
        EXPECT_EQ(NeedsRead(v, c.pos, c.len), c.needs);
    }
    // At the end of the file the window cannot hold more: nothing to read.
    ASSERT_TRUE(ViewerReadBlock(v, 90000));
    // 99000 + 5000 runs past the file's end at 100000, but the window already reaches that end. A
    // start before the window still needs a read.
    EXPECT_FALSE(NeedsRead(v, 99000, 5000));
    EXPECT_TRUE(NeedsRead(v, 89999, 1));
}

TEST_F(ViewFile, EmptyFileReadsNothing)
{
    fs.Write("empty", "");
    TViewerFile v = Viewer("empty");
    ASSERT_TRUE(ViewerReadBlock(v, 0));
    EXPECT_EQ(v.bytesRead, 0);
    EXPECT_EQ(v.fileSize, 0);
    EXPECT_FALSE(NeedsRead(v, 0, 100));
}

TEST_F(ViewFile, AGrowingFileIsNoticedByAReadPastItsEnd)
{
    fs.Write("log", "one\r\n");
    TViewerFile v = Viewer("log");
    ASSERT_TRUE(ViewerReadBlock(v, 0));
    // The temporary stream closes at the end of this statement, so the added bytes are in the file
    // before the next read.
    std::ofstream(fs.home + "/log", std::ios::app) << "two\r\n";
    ASSERT_TRUE(ViewerReadBlock(v, 0));
    EXPECT_EQ(v.fileSize, 10);
    EXPECT_EQ(Window(v), "one\r\ntwo\r\n");
}

TEST_F(ViewFile, F2TakesTheNewSizeOfASparseFilePastFourGiB)
{
    const std::string host = fs.home + "/sparse";
    fs.Write("sparse", "head");
    std::filesystem::resize_file(host, 0x90000000ull);  // past 2 GiB: reads no longer ask the size
    TViewerFile v = Viewer("sparse");
    // One digit per hex place of the size: 0x90000000 takes eight, 0x123456789 takes nine.
    EXPECT_EQ(v.offsetDigits, 8);
    std::filesystem::resize_file(host, 0x123456789ull);
    // The block is read, but the size stays the old one; only RereadFile below takes the new one.
    ASSERT_TRUE(ViewerReadBlock(v, 0x80000000ll));
    EXPECT_EQ(v.fileSize, 0x90000000ll);
    EXPECT_TRUE(RereadFile(v, 0x123456789ll - 10));
    EXPECT_EQ(v.fileSize, 0x123456789ll);
    EXPECT_EQ(v.offsetDigits, 9);
    EXPECT_EQ(v.bytesRead, 10);
    EXPECT_EQ(Window(v), std::string(10, '\0'));
    // The size is the same as at the last call, so the answer is false, yet the block at 0 is
    // loaded all the same.
    EXPECT_FALSE(RereadFile(v, 0));
    EXPECT_EQ(Window(v).substr(0, 4), "head");
}

TEST_F(ViewFile, AFailedOpenInTheViewerLeavesDotsAndItsMessage)
{
    struct Case {
        std::string dir, name;
        ViewerReadFault fault;
    };
    for (const Case& c : {Case{"C:", "missing.txt", ViewerReadFault::notFound},
                          Case{"\\\\\\server", "x.txt", ViewerReadFault::accessDenied}}) {
        SCOPED_TRACE(c.name);
        TViewerFile v;
        v.directory = c.dir;
        v.currentName = c.name;
        // Hex differs from the text mode a failure switches to, so the test can tell that the old
        // mode was saved.
        v.mode = kModeHex;
        v.valid = true;
        v.firstShow = true;
        EXPECT_FALSE(ViewerReadBlock(v, 0));
        EXPECT_EQ(v.fault, c.fault);
        EXPECT_FALSE(v.valid);
        EXPECT_FALSE(v.firstShow);
        EXPECT_EQ(v.savedMode, kModeHex);
        EXPECT_EQ(v.mode, kModeText);
        // The dots take the place of the file's content, and the size becomes their length, 3.
        EXPECT_EQ(Window(v), "...");
        EXPECT_EQ(v.fileSize, 3);
        EXPECT_FALSE(ViewerReadBlock(v, 0));  // no longer valid: nothing is tried
    }
}

TEST_F(ViewFile, AFailedOpenInTheQuickViewAsksForTheDirectoryInformationOnce)
{
    std::filesystem::create_directories(fs.home + "/sub");
    TViewerFile v;
    v.directory = "C:";
    v.currentName = "sub";
    v.quickView = true;
    v.valid = true;
    v.fontKind = kFontAscii;
    // Taking the size of a directory succeeds; it is the read after it that fails.
    EXPECT_TRUE(ReadViewerFileSize(v));
    EXPECT_FALSE(ViewerReadBlock(v, 0));
    EXPECT_EQ(v.fault, ViewerReadFault::none);
    EXPECT_TRUE(v.valid);
    EXPECT_TRUE(v.showDirectoryInfo);
    EXPECT_EQ(v.lastErrorName, "C:\\sub");
    EXPECT_EQ(v.fontKind, kFontAnsi);
    EXPECT_EQ(Window(v), "...");
    // Cleared here so that a second request would show. lastErrorName still holds the same path,
    // which keeps the request from being repeated.
    v.showDirectoryInfo = false;
    EXPECT_FALSE(ViewerReadBlock(v, 0));
    EXPECT_FALSE(v.showDirectoryInfo);  // the same name again: asked only once
}

TEST_F(ViewFile, BigEndianUtf16HasItsPairsSwappedInEveryBlock)
{
    std::string be = "\xFE\xFF";
    // The explicit length 1 is needed: std::string("\0") would be empty. With the mark the file
    // has 40002 bytes, more than one block.
    for (int i = 0; i < 20000; ++i)
        be += std::string("\0", 1) + char('a' + i % 26);
    fs.Write("be.txt", be);
    TViewerFile v = Viewer("be.txt", kModeUnicode);
    ASSERT_TRUE(ViewerReadBlock(v, 0));
    EXPECT_TRUE(v.swapPairs);
    EXPECT_TRUE(v.hasMark);
    // The literal is split because "a" would otherwise be read as a further digit of the \xFE
    // escape.
    EXPECT_EQ(Window(v).substr(0, 6), std::string("\xFF\xFE" "a\0b\0", 6));
    // A block at an odd position swaps relative to its own start; an odd length uses the spare byte.
    ASSERT_TRUE(ViewerReadBlock(v, be.size() - 5));
    EXPECT_EQ(v.bytesRead, 5);
    // The last five bytes are d 0 e 0 f. Swapped in pairs they become 0 d 0 e, then f changes
    // places with the zero spare byte, so the window ends in 0 and f lies beyond bytesRead.
    EXPECT_EQ(Window(v), be.substr(be.size() - 4, 1) + be.substr(be.size() - 5, 1) +
                             be.substr(be.size() - 2, 1) + be.substr(be.size() - 3, 1) + std::string(1, '\0'));
    EXPECT_TRUE(v.swapPairs);
}

TEST_F(ViewFile, ADirectoryShowsItsPathAndWhatItHolds)
{
    fs.Write("sub/a.txt", std::string(100, 'a'));
    fs.Write("sub/deep/b.txt", std::string(250, 'b'));
    fs.Write("sub/deep/c.txt", std::string(7, 'c'));
    struct Case {
        std::string dir, name, head;
    };
    // A trailing backslash is dropped from the title, and both "..\" and ".\." under C:\sub name
    // C:\sub itself, not its parent.
    for (const Case& c : {Case{"C:", "sub", "C:\\sub\r\n\r\n"}, Case{"C:", "sub\\", "C:\\sub\r\n\r\n"},
                          Case{"C:\\sub", "..\\", "C:\\sub\r\n\r\n"}, Case{"C:\\sub", ".\\.", "C:\\sub\r\n\r\n"}}) {
        SCOPED_TRACE(c.dir + "|" + c.name);
        TViewerFile v;
        v.directory = c.dir;
        v.currentName = c.name;
        v.mode = kModeHex;
        ShowDirectoryInfo(v);
        const std::string text = Window(v);
        EXPECT_EQ(v.mode, kModeText);
        EXPECT_EQ(v.fileSize, std::int64_t(text.size()));
        EXPECT_EQ(text.substr(0, c.head.size()), c.head);
        EXPECT_NE(text.find("357"), std::string::npos) << text;  // 100 + 250 + 7 bytes
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r')
                EXPECT_EQ(text[i + 1], '\n') << i;
            if (text[i] == '\n')
                EXPECT_EQ(text[i - 1], '\r') << i;
        }
    }
    // When no directory can be described, a single "?" is the whole text and the size is 1.
    for (const Case& c : {Case{"C:", "..", "?"}, Case{"C:", "gone\\", "?"}, Case{"\\\\\\srv", "x", "?"}}) {
        SCOPED_TRACE(c.dir + "|" + c.name);
        TViewerFile v;
        v.directory = c.dir;
        v.currentName = c.name;
        ShowDirectoryInfo(v);
        EXPECT_EQ(Window(v), "?");
        EXPECT_EQ(v.fileSize, 1);
    }
}

TEST_F(ViewFile, ANameWithWildcardsTakesItsOwnSize)
{
    // Taken as a pattern, "a*b" would also match this file of 500 bytes, and "a?b" would match the
    // file named "a*b". The sizes 500, 2 and 3 differ, so a wrong match shows.
    fs.Write("axxb", std::string(500, 'x'));
    fs.Write("a*b", "ab");
    fs.Write("a?b", "abc");
    EXPECT_EQ(Viewer("a*b").fileSize, 2);
    EXPECT_EQ(Viewer("a?b").fileSize, 3);
    TViewerFile gone;
    gone.directory = "C:";
    gone.currentName = "a*c";
    EXPECT_FALSE(ReadViewerFileSize(gone));
    EXPECT_EQ(gone.fileSize, 0);
}

}  // namespace
