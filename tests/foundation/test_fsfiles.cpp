// Files through the file-system layer in both branches: create, read, write, seek (past 4 GiB
// on a sparse file), create-new, sharing, truncation and times.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <utime.h>

#include "foundation/regularfile.h"
#include "fsworld.h"
#include "platform/host/faulthook.h"

namespace {

using fstest::Mode;

class FsFiles : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        tzset();
        world.Build(GetParam());
    }
    std::uintmax_t HostSize(const std::string& rel) { return std::filesystem::file_size(world.home + "/" + rel); }
    fstest::World world;
};

TEST_P(FsFiles, CreateWriteReadSeekRoundTrip)
{
    const FsHandle h = FsCreate("C:\\a.bin", 0);
    ASSERT_EQ(LastFileError, 0);
    WORD n = 0;
    FsWrite(h, "hello world", 11, n);
    EXPECT_EQ(n, 11);
    EXPECT_EQ(FsFileSize64(h), 11);
    EXPECT_EQ(FsTell(h), 11);
    EXPECT_EQ(FsSeek(h, 6, 0), 6);
    char buf[16] = {};
    FsRead(h, buf, sizeof buf, n);
    EXPECT_EQ(LastFileError, 0);
    EXPECT_EQ(n, 5);  // a short read at the end is no error
    EXPECT_STREQ(buf, "world");
    EXPECT_EQ(FsSeek(h, -5, 2), 6);
    FsClose(h);
    EXPECT_EQ(LastFileError, 0);
}

// A long read or write moves every byte in one call, far beyond a 16-bit count; a read stops
// short only at the end of the file.
TEST_P(FsFiles, LongReadAndWriteMoveMoreThanSixtyFourKilobytesInOneCall)
{
    std::vector<char> data(3 * 1048576 + 7);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 131 + i / 65536);
    FsHandle h = FsCreate("C:\\big.bin", 0);
    ASSERT_EQ(LastFileError, 0);
    EXPECT_EQ(FsWriteLong(h, data.data(), data.size()), data.size());
    EXPECT_EQ(LastFileError, 0);
    FsClose(h);
    EXPECT_EQ(HostSize("big.bin"), data.size());
    h = FsOpen("C:\\big.bin", fmOpenRead);
    ASSERT_EQ(LastFileError, 0);
    std::vector<char> back(data.size() + 100);
    EXPECT_EQ(FsReadLong(h, back.data(), back.size()), data.size());
    EXPECT_EQ(LastFileError, 0);
    back.resize(data.size());
    EXPECT_EQ(back, data);
    EXPECT_EQ(FsReadLong(h, back.data(), back.size()), 0u);
    EXPECT_EQ(LastFileError, 0);
    FsClose(h);
}

TEST_P(FsFiles, OpenMissingFileSaysNotFound)
{
    const FsHandle h = FsOpen("C:\\missing.txt", fmOpenRead);
    EXPECT_EQ(LastFileError, 2);
    if (GetParam().longNames)
        EXPECT_EQ(h, FsNoHandle);
    else
        EXPECT_EQ(h, 2u);  // DOS leaves its error number where the handle would be
    FsOpen("C:\\nodir\\missing.txt", fmOpenRead);
    EXPECT_EQ(LastFileError, 3);
}

TEST_P(FsFiles, CreateNewRefusesAnExistingFileAndKeepsIt)
{
    world.Write("keep.txt", "precious");
    FsCreateNew("C:\\keep.txt", 0);
    EXPECT_EQ(LastFileError, 80);
    EXPECT_EQ(HostSize("keep.txt"), 8u);
}

TEST_P(FsFiles, WriteOfNothingDoesNotCutButTruncateDoes)
{
    world.Write("f.txt", "0123456789");
    const FsHandle h = FsOpen("C:\\f.txt", fmOpenReadWrite);
    ASSERT_EQ(LastFileError, 0);
    FsSeek(h, 4, 0);
    WORD n = 1;
    FsWrite(h, "", 0, n);
    EXPECT_EQ(LastFileError, 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(HostSize("f.txt"), 10u);
    FsTruncate(h);
    EXPECT_EQ(LastFileError, 0);
    FsClose(h);
    EXPECT_EQ(HostSize("f.txt"), 4u);
}

TEST_P(FsFiles, SeekPastFourGigabytesOnASparseFile)
{
    const FsHandle h = FsCreate("C:\\sparse.bin", 0);
    ASSERT_EQ(LastFileError, 0);
    const std::int64_t far = 5LL << 30;  // 5 GiB
    const std::int64_t pos = FsSeek64(h, far, 0);
    WORD n = 0;
    if (GetParam().longNames) {
        EXPECT_EQ(pos, far);
        FsWrite(h, "end", 3, n);
        EXPECT_EQ(FsFileSize64(h), far + 3);
        EXPECT_EQ(FsSeek64(h, far, 0), far);
        char buf[4] = {};
        FsRead(h, buf, 3, n);
        EXPECT_STREQ(buf, "end");
        EXPECT_EQ(FsSeek64(h, -1, 0), -1);  // before the start
        EXPECT_NE(LastFileError, 0);
    } else {
        // DOS moves by a signed 32-bit offset: the target is clamped.
        EXPECT_EQ(pos, 2147483647);
        FsWrite(h, "end", 3, n);
        EXPECT_EQ(FsFileSize64(h), 2147483650LL);
    }
    FsClose(h);
}

TEST_P(FsFiles, AnotherHandleThatDeniesWritingBlocksAWriter)
{
    world.Write("shared.txt", "abc");
    const FsHandle reader = FsOpen("C:\\shared.txt", fmOpenRead | fmShareDenyWrite);
    ASSERT_EQ(LastFileError, 0);
    FsOpen("C:\\shared.txt", fmOpenWrite | fmShareDenyNone);
    EXPECT_EQ(LastFileError, 32);
    const FsHandle second = FsOpen("C:\\shared.txt", fmOpenRead | fmShareDenyNone);
    EXPECT_EQ(LastFileError, 0);
    FsCreate("C:\\shared.txt", 0);  // would cut the file under the reader
    EXPECT_EQ(LastFileError, 32);
    EXPECT_EQ(HostSize("shared.txt"), 3u);
    FsClose(second);
    FsClose(reader);
}

TEST_P(FsFiles, FileTimeRoundTripsAndOldTimesClampTo1980)
{
    world.Write("t.txt");
    const FsHandle h = FsOpen("C:\\t.txt", fmOpenReadWrite);
    ASSERT_EQ(LastFileError, 0);
    // 2001-02-03 04:05:06 (DOS keeps 2-second steps: 06 stays 06)
    const DWORD dt = (DWORD((2001 - 1980) << 9 | 2 << 5 | 3) << 16) | (4 << 11 | 5 << 5 | 3);
    FsSetFileTime(h, dt);
    EXPECT_EQ(LastFileError, 0);
    EXPECT_EQ(FsGetFileTime(h), dt);
    FsClose(h);
    struct stat st {};
    ASSERT_EQ(::stat((world.home + "/t.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 981173106);

    world.Write("old.txt");
    const struct utimbuf old{0, 86400};  // 1970-01-02
    ASSERT_EQ(::utime((world.home + "/old.txt").c_str(), &old), 0);
    const FsHandle o = FsOpen("C:\\old.txt", fmOpenRead);
    EXPECT_EQ(FsGetFileTime(o), 0x00210000u);  // 1980-01-01 00:00:00
    FsClose(o);
}

TEST_P(FsFiles, ReadOnlyFileCannotBeOpenedForWriting)
{
    world.Write("ro.txt");
    FsSetAttr("C:\\ro.txt", faReadOnly);
    ASSERT_EQ(LastFileError, 0);
    FsOpen("C:\\ro.txt", fmOpenWrite);
    EXPECT_EQ(LastFileError, 5);
    FsDeleteFile("C:\\ro.txt", false);
    EXPECT_EQ(LastFileError, 5);
}


}  // namespace

namespace {

// Names in a folder that does not exist are "path not found" (3) for every operation, as on
// Windows; only a missing last name is "file not found" (2).
TEST_P(FsFiles, MissingFolderIsPathNotFound)
{
    world.Write("here.txt");
    SearchRecord rec {};
    auto rows = std::vector<std::pair<const char*, std::function<void(const char*)>>>{
        {"open", [](const char* p) { FsOpen(p, fmOpenRead); }},
        {"attributes", [](const char* p) { FsGetAttr(p); }},
        {"set attributes", [](const char* p) { FsSetAttr(p, 0); }},
        {"delete", [](const char* p) { FsDeleteFile(p, false); }},
        {"rename from", [](const char* p) { FsRename(p, "C:\\new.txt"); }},
        {"find", [&rec](const char* p) { FsFindFirst(p, faAnyFile, rec); FsFindClose(rec); }},
    };
    for (const auto& [what, call] : rows) {
        SCOPED_TRACE(what);
        for (const char* path : {"C:\\nodir\\x.txt", "C:\\nodir\\deeper\\x.txt", "C:\\here.txt\\x.txt"}) {
            SCOPED_TRACE(path);
            LastFileError = 0;
            call(path);
            EXPECT_EQ(LastFileError, 3);
        }
        LastFileError = 0;
        call("C:\\x.txt");
        // DOS's find-first answers "no more files" when nothing matches.
        const bool dosFind = std::strcmp(what, "find") == 0 && !GetParam().longNames;
        EXPECT_EQ(LastFileError, dosFind ? 18 : 2) << "only the file is missing";
    }
    LastFileError = 0;
    FsRename("C:\\here.txt", "C:\\nodir\\there.txt");
    EXPECT_EQ(LastFileError, 3) << "a target in a missing folder";
    FsCreate("C:\\nodir\\new.txt", 0);
    EXPECT_EQ(LastFileError, 3);
    FsMkDir("C:\\nodir\\sub");
    EXPECT_EQ(LastFileError, 3);
    FsRmDir("C:\\nodir\\sub");
    EXPECT_EQ(LastFileError, 3);
}

}  // namespace

namespace {
// An input file is what its check saw: a name swapped for another file right after the name is
// first looked up is either read as the file that was checked or not opened at all, never read as
// the other file; a name swapped for a device is refused.
TEST_P(FsFiles, RegularInputFileReadsTheFileItChecked)
{
    struct Case {
        const char* what;
        bool device;   // the name becomes a link to a device, else another regular file
    };
    for (const Case& c : {Case{"another file", false}, Case{"a device", true}}) {
        SCOPED_TRACE(c.what);
        world.Write("checked.txt", "checked");
        world.Write("other.txt", "other");
        const std::string checked = world.home + "/checked.txt";
        struct stat before {};
        ASSERT_EQ(::stat(checked.c_str(), &before), 0);
        // Every moment after the first look-up of the name gets the swap.
        for (long n = 2; n <= 4; ++n) {
            world.Write("checked.txt", "checked");
            ASSERT_EQ(::stat(checked.c_str(), &before), 0);
            bool swapped = false;
            kvhost::BeforeNthLookup(n, [&] {
                swapped = true;
                if (c.device) {
                    std::filesystem::remove(checked);
                    std::filesystem::create_symlink("/dev/zero", checked);
                } else {
                    std::filesystem::copy_file(world.home + "/other.txt", world.home + "/other.swap",
                                               std::filesystem::copy_options::overwrite_existing);
                    std::filesystem::rename(world.home + "/other.swap", checked);
                }
            });
            RegularInputFile file;
            const bool opened = file.Open("C:\\checked.txt");
            kvhost::ClearFaults();
            if (opened) {
                struct stat seen {};
                ASSERT_EQ(::fstat(static_cast<int>(file.Handle()), &seen), 0);
                EXPECT_TRUE(S_ISREG(seen.st_mode)) << "n " << n;
                EXPECT_EQ(seen.st_ino, before.st_ino) << "n " << n << (swapped ? " swapped" : "");
            }
            std::filesystem::remove(checked);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, FsFiles, ::testing::Values(fstest::kDos, fstest::kLong), fstest::ModeName);
}  // namespace
