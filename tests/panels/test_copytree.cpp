// Copying and moving directory trees against `cp -a` of the same tree: names with blanks, case
// twins, hidden files, empty folders, links (to a file, to a folder, to nothing) and a sparse file
// past 4 GiB; moved within one file system and across two.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "fileops_world.h"
#include "linkswapper.h"
#include "foundation/fileio.h"
#include "foundation/filelist.h"
#include "foundation/mainport.h"
#include "panels/copyloop.h"
#include "panels/copytree.h"
#include "panels/dirsize.h"
#include "panels/movebatch.h"
#include "platform/host/faulthook.h"
#include "platform/win16/keystate.h"
#include "platform/win16/profile.h"
#include "tools/findfilescmd.h"

namespace {

using fileops::ReadAll;
using fileops::RunProgram;
using fileops::TempFiles;
using fileops::WriteAll;

class Trees : public fileops::World {
protected:
    // The tree below host folder dir/top.
    void MakeTree(const std::string& dir, bool withSparse = true)
    {
        const std::string top = dir + "/top";
        WriteAll(top + "/a file with blanks.txt", "blanks");
        WriteAll(top + "/Case.txt", "upper");
        WriteAll(top + "/case.txt", "lower");
        WriteAll(top + "/.hidden", "hidden");
        std::filesystem::create_directories(top + "/empty folder");
        WriteAll(top + "/sub/deep/x.bin", std::string(100000, 'x'));
        ::chmod((top + "/sub/deep/x.bin").c_str(), 0600);
        WriteAll(top + "/sub/script.sh", "#!/bin/sh\n");
        ::chmod((top + "/sub/script.sh").c_str(), 0755);
        std::filesystem::create_symlink("a file with blanks.txt", top + "/link to file");
        std::filesystem::create_symlink("sub", top + "/link to folder");
        std::filesystem::create_symlink("nowhere", top + "/link to nothing");
        if (withSparse) {
            const int fd = ::open((top + "/sparse.bin").c_str(), O_WRONLY | O_CREAT, 0644);
            ::pwrite(fd, "head", 4, 0);
            ::pwrite(fd, "past 4 GiB", 10, (std::int64_t(4) << 30) + 12345);
            ::ftruncate(fd, (std::int64_t(5) << 30));
            ::close(fd);
        }
    }

    // What find sees of every entry but folders (cp -a and we both make folders anew).
    static std::string Listing(const std::string& dir)
    {
        return RunProgram({"sh", "-c", "cd \"$0\" && find . ! -type d -printf '%P %y %s %m %l\\n' | LC_ALL=C sort", dir});
    }

    // Where a file holds data (SEEK_DATA to SEEK_HOLE), as [start, end) ranges.
    static std::vector<std::pair<off_t, off_t>> DataExtents(int fd)
    {
        std::vector<std::pair<off_t, off_t>> extents;
        for (off_t at = 0;;) {
            const off_t data = ::lseek(fd, at, SEEK_DATA);
            if (data < 0)
                break;
            at = ::lseek(fd, data, SEEK_HOLE);
            extents.emplace_back(data, at);
        }
        return extents;
    }

    // Two files are the same when their sizes are and so are their bytes wherever either holds
    // data; elsewhere both are holes, read as zeros. Only the data is read, not the 5 GiB.
    static bool SameSparseFile(const std::string& a, const std::string& b)
    {
        const int fa = ::open(a.c_str(), O_RDONLY), fb = ::open(b.c_str(), O_RDONLY);
        struct stat sa {}, sb {};
        bool same = fa >= 0 && fb >= 0 && ::fstat(fa, &sa) == 0 && ::fstat(fb, &sb) == 0 && sa.st_size == sb.st_size;
        auto extents = same ? DataExtents(fa) : decltype(DataExtents(fa)){};
        if (same) {
            const auto more = DataExtents(fb);
            extents.insert(extents.end(), more.begin(), more.end());
        }
        std::vector<char> x(1 << 16), y(1 << 16);
        for (const auto& [start, end] : extents)
            for (off_t at = start; same && at < end; at += off_t(x.size())) {
                const size_t n = size_t(std::min<off_t>(end - at, off_t(x.size())));
                same = ::pread(fa, x.data(), n, at) == ssize_t(n) && ::pread(fb, y.data(), n, at) == ssize_t(n) &&
                       std::equal(x.begin(), x.begin() + n, y.begin());
            }
        if (fa >= 0)
            ::close(fa);
        if (fb >= 0)
            ::close(fb);
        return same;
    }

    // diff -r over the tree but the sparse file, which SameSparseFile compares.
    static bool SameTree(const std::string& a, const std::string& b)
    {
        int status = 0;
        RunProgram({"diff", "-r", "--no-dereference", "-x", "sparse.bin", a, b}, &status);
        const bool sparseInA = std::filesystem::exists(a + "/sparse.bin");
        if (sparseInA != std::filesystem::exists(b + "/sparse.bin"))
            return false;
        return status == 0 && (!sparseInA || SameSparseFile(a + "/sparse.bin", b + "/sparse.bin"));
    }

    CopyResult Tree(const std::string& sourceDir, const std::string& targetDir, int kind, const char* filter = "")
    {
        std::int64_t total = 0;
        return CopyDirectoryTree(Run(), sourceDir.c_str(), targetDir.c_str(), "top", "top", filter, kind, true, total,
                                 false, nullptr);
    }
};

TEST_F(Trees, CopyMatchesCpA)
{
    MakeTree(H("src"));
    RunProgram({"cp", "-a", H("src/top"), H("ref")});
    std::filesystem::create_directories(H("dst"));
    ASSERT_EQ(Tree(W("src"), W("dst"), 1), CopyResult::Copied);
    EXPECT_TRUE(SameTree(H("ref"), H("dst/top")));
    EXPECT_EQ(Listing(H("dst/top")), Listing(H("ref")));
    EXPECT_TRUE(std::filesystem::is_symlink(H("dst/top/link to folder")));
    struct stat st {};
    ::stat(H("dst/top/sparse.bin").c_str(), &st);
    EXPECT_LT(st.st_blocks * 512, std::int64_t(1) << 24) << "holes are kept";
    EXPECT_TRUE(TempFiles(fs.home).empty());
}

// Folders of many small files (copied ahead on the workers) come out as cp -a makes them, in a
// new target and nowhere else, with no question asked.
TEST_F(Trees, ManySmallFilesMatchCpA)
{
    for (int d = 0; d < 4; ++d)
        for (int f = 0; f < 150; ++f) {
            const std::string name = H("src/top/d" + std::to_string(d) + "/f" + std::to_string(f) + ".txt");
            WriteAll(name, std::string(static_cast<std::size_t>(f * 7 % 500), static_cast<char>('a' + f % 26)));
            ::chmod(name.c_str(), f % 3 == 0 ? 0600 : 0644);
        }
    WriteAll(H("src/top/d1/.hidden"), "hidden");
    ::chmod(H("src/top/d2/f7.txt").c_str(), 0444);
    RunProgram({"cp", "-a", H("src/top"), H("ref")});
    std::filesystem::create_directories(H("dst"));
    ASSERT_EQ(Tree(W("src"), W("dst"), 1), CopyResult::Copied);
    EXPECT_TRUE(SameTree(H("ref"), H("dst/top")));
    EXPECT_EQ(Listing(H("dst/top")), Listing(H("ref")));
    EXPECT_TRUE(answers.asked.empty());
    EXPECT_TRUE(TempFiles(fs.home).empty());
}

TEST_F(Trees, MoveWithinOneFileSystem)
{
    MakeTree(H("src"));
    RunProgram({"cp", "-a", H("src/top"), H("ref")});
    std::filesystem::create_directories(H("dst"));
    ASSERT_EQ(Tree(W("src"), W("dst"), 3), CopyResult::Copied);
    EXPECT_FALSE(std::filesystem::exists(H("src/top")));
    EXPECT_TRUE(SameTree(H("ref"), H("dst/top")));
    EXPECT_EQ(Listing(H("dst/top")), Listing(H("ref")));
}

TEST_F(Trees, MoveAcrossFileSystems)
{
    if (shm.empty())
        GTEST_SKIP() << "no /dev/shm for a second file system";
    MakeTree(H("src"));
    RunProgram({"cp", "-a", H("src/top"), H("ref")});
    NewRun({.hidSysNoAsk = true});  // dot files are hidden: their deletion is not asked about here
    ASSERT_EQ(Tree(W("src"), "E:\\", 3), CopyResult::Copied);
    EXPECT_FALSE(std::filesystem::exists(H("src/top")));
    EXPECT_TRUE(SameTree(H("ref"), shm + "/top"));
    EXPECT_EQ(Listing(shm + "/top"), Listing(H("ref")));
}

TEST_F(Trees, MoveAcrossFileSystemsKeepsSourcesThatCannotGo)
{
    if (shm.empty())
        GTEST_SKIP() << "no /dev/shm for a second file system";
    MakeTree(H("src"), false);
    RunProgram({"cp", "-a", H("src/top"), H("ref")});
    kvhost::FailUnlinks(EACCES);
    // The emptied folder's removal (through the folder above it) fails as well and is reported;
    // skip all in "cannot be deleted"; the hidden file's deletion is asked apart and skipped.
    answers.Expect("error directory-not-deleted empty folder", ErrorAnswer::Skip)
        .Expect("error cannot-delete " + W("src/top/sub/deep/x.bin"), ErrorAnswer::SkipAll)
        .Expect("protected " + W("src/top/.hidden"), ProtectedAnswer::Skip);
    ASSERT_EQ(Tree(W("src"), "E:\\", 3), CopyResult::Copied);
    EXPECT_TRUE(answers.AllAsked()) << "skip all holds for the rest";
    kvhost::ClearFaults();
    // Every source is still there, every copy is complete.
    EXPECT_TRUE(SameTree(H("ref"), shm + "/top"));
    EXPECT_TRUE(SameTree(H("ref"), H("src/top")));
}

// A tree's copy or move walks its source, and makes and fills its target, through held folders,
// with long names and without, and with a saved search's filter (which reads each file's text
// through the folder that holds it): a folder of either side swapped for a link to a folder outside the
// tree, at any moment of the operation (right before each look-up of a path in turn), never has
// the files, links or empty folders it leads to moved, copied away or deleted, nor anything
// written there.
TEST_F(Trees, AFolderSwappedForALinkAtAnyLookUpIsNeverFollowed)
{
    if (shm.empty())
        GTEST_SKIP() << "no /dev/shm for a second file system";
    const std::string lure = fs.root + "/lure", aside = fs.root + "/aside";
    const auto makeLure = [&] {
        std::filesystem::remove_all(lure);
        WriteAll(lure + "/lure0.txt", "the lure's own");
        WriteAll(lure + "/f1.txt", "the lure's own");  // a name the source's folder has too
        std::filesystem::create_directories(lure + "/e");
    };
    makeLure();
    const auto contents = [](const std::string& dir) {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
            out.push_back(e.path().string() + (e.is_directory() ? "/" : " " + ReadAll(e.path().string())));
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::vector<std::string> lureBefore = contents(lure);
    struct Row {
        const char* what;
        bool longNames;
        int kind;
        const char* target;
        std::string swapped;  // the host folder swapped for a link to the lure
        std::string placed;   // where the undisturbed operation puts the source's file f0.txt
        const char* filter = "";
    };
    // Every ".txt" file with an "n" in it: the source's f0.txt and f1.txt, and the lure's files.
    WritePrivateProfileString("searches", "near_SearchFor", "*.txt", SettingsFilePath);
    WritePrivateProfileString("searches", "near_SearchText", "n", SettingsFilePath);
    WritePrivateProfileString("searches", "near_SearchFlags", "0|", SettingsFilePath);
    InstallFindFilesCommands();
    const std::string sub = H("src/top/sub");
    const Row rows[] = {
        {"a move to another file system", true, fokMove, "E:\\", sub, shm + "/top/sub/f0.txt"},
        {"a move to another file system, long names off", false, fokMove, "E:\\", sub, shm + "/TOP/SUB/F0.TXT"},
        {"a move within one file system", true, fokMove, "C:\\dst", sub, H("dst/top/sub/f0.txt")},
        {"a move within one file system, long names off", false, fokMove, "C:\\DST", sub, H("dst/TOP/SUB/F0.TXT")},
        {"a move's folder below the top, within one file system", true, fokMove, "C:\\dst", H("dst/top/sub"),
         H("dst/top/sub/f0.txt")},
        {"a move's folder below the top, within one file system, long names off", false, fokMove, "C:\\DST",
         H("dst/TOP/SUB"), H("dst/TOP/SUB/F0.TXT")},
        {"a copy's top folder", true, fokCopy, "D:\\", fs.root + "/d/top", fs.root + "/d/top/sub/f0.txt"},
        {"a copy's folder below the top", true, fokCopy, "D:\\", fs.root + "/d/top/sub",
         fs.root + "/d/top/sub/f0.txt"},
        {"a copy's top folder, long names off", false, fokCopy, "D:\\", fs.root + "/d/TOP",
         fs.root + "/d/TOP/SUB/F0.TXT"},
        {"a copy's folder below the top, long names off", false, fokCopy, "D:\\", fs.root + "/d/TOP/SUB",
         fs.root + "/d/TOP/SUB/F0.TXT"},
        {"a move to another file system by a saved search", true, fokMove, "E:\\", sub, shm + "/top/sub/f0.txt",
         ">near"},
        {"a copy's folder below the top by a saved search", true, fokCopy, "D:\\", fs.root + "/d/top/sub",
         fs.root + "/d/top/sub/f0.txt", ">near"},
    };
    for (const Row& row : rows) {
        const auto prepare = [&] {
            FsSetLongNameMode(true);
            for (const std::string& p : {H("src"), H("dst"), aside, shm + "/top", shm + "/TOP", fs.root + "/d/top",
                                         fs.root + "/d/TOP"})
                std::filesystem::remove_all(p);
            WriteAll(H("src/top/a.txt"), "a");
            WriteAll(sub + "/f0.txt", "mine");
            WriteAll(sub + "/f1.txt", "mine");
            std::filesystem::create_symlink("f0.txt", sub + "/link");
            std::filesystem::create_directories(sub + "/e");
            std::filesystem::create_directories(H("dst"));
            answers.errors.assign(50, ErrorAnswer::Skip);
            answers.overwrite.assign(50, OverwriteAnswer::Skip);
            NewRun();
            FsSetLongNameMode(row.longNames);
        };
        const auto run = [&] {
            std::int64_t total = 0;
            const char* top = row.longNames ? "top" : "TOP";
            (void)CopyDirectoryTree(Run(), row.longNames ? W("src").c_str() : "C:\\SRC", row.target, top, top,
                                    row.filter, row.kind, true, total, false, nullptr);
            FsSetLongNameMode(true);
        };
        kvtest::AtEveryLookUp(prepare, run, [&] { kvtest::SwapFolderForLink(row.swapped, aside, lure); },
                              [&](long n, long lookups) {
                                  SCOPED_TRACE(testing::Message() << row.what << ", swapped before look-up " << n
                                                                  << " of " << lookups);
                                  if (n == 0)
                                      EXPECT_EQ(ReadAll(row.placed), "mine") << "an undisturbed operation takes the file";
                                  const bool kept = contents(lure) == lureBefore;
                                  EXPECT_TRUE(kept) << "what the swapped folder led to changed";
                                  if (!kept)
                                      makeLure();
                                  return kept;
                              });
    }
    answers.errors.clear();
    answers.overwrite.clear();
}

TEST_F(Trees, MoveAcrossFileSystemsWhoseFlushFailsKeepsEverySource)
{
    if (shm.empty())
        GTEST_SKIP() << "no /dev/shm for a second file system";
    MakeTree(H("src"), false);
    RunProgram({"cp", "-a", H("src/top"), H("ref")});
    kvhost::FailSyncs(EIO);
    answers.Expect("error disk-full E:\\top", ErrorAnswer::Abort);
    EXPECT_EQ(Tree(W("src"), "E:\\", 3), CopyResult::Refused);
    EXPECT_TRUE(answers.AllAsked()) << "one question for the whole batch";
    kvhost::ClearFaults();
    EXPECT_TRUE(SameTree(H("ref"), H("src/top"))) << "no source goes without its flush";
    EXPECT_TRUE(SameTree(H("ref"), shm + "/top")) << "the copies are whole";
    EXPECT_TRUE(TempFiles(shm).empty());
}

// Selected files and a folder moved to another file system by the copy loop: one batch for the
// whole selection. The flush fails: every source stays, the copies are whole.
TEST_F(Trees, MovedSelectionWhoseFlushFailsKeepsEverySource)
{
    if (shm.empty())
        GTEST_SKIP() << "no /dev/shm for a second file system";
    MakeTree(H("src"), false);
    WriteAll(H("src/one.txt"), "one");
    WriteAll(H("src/two.txt"), std::string(100000, '2'));
    RunProgram({"cp", "-a", H("src"), H("ref")});
    const tfileitem one("one.txt", nullptr, 3, 0, 0, 0, 0x20, 0, 0), two("two.txt", nullptr, 100000, 0, 0, 1, 0x20, 0, 0),
        top("top", nullptr, 0, 0, 0, 2, 0x10, 0, 0);
    CopyLoop loop;
    loop.kind = 3;
    loop.sourceDir = W("src") + "\\";
    loop.targetDir = "E:\\";
    loop.mask = "*.*";
    EntryReport report;
    kvhost::FailSyncs(EIO);
    answers.Expect("error disk-full E:\\", ErrorAnswer::Abort);
    EXPECT_FALSE(RunCopyLoop(Run(), loop, {LoopEntry{0, &one}, LoopEntry{1, &two}, LoopEntry{2, &top}}, report));
    EXPECT_TRUE(answers.AllAsked()) << "one question for the whole selection";
    kvhost::ClearFaults();
    EXPECT_TRUE(SameTree(H("ref"), H("src"))) << "no source goes without its flush";
    EXPECT_EQ(ReadAll(shm + "/one.txt"), "one");
    EXPECT_EQ(ReadAll(shm + "/two.txt"), std::string(100000, '2'));
    EXPECT_TRUE(SameTree(H("ref/top"), shm + "/top"));
}

// A move's queued source is deleted by its name in the folder held since its copy: when the
// folder's path meanwhile leads through a link to somewhere else, nothing there is touched.
TEST_F(Trees, QueuedSourcesAreDeletedInTheirHeldFolderNotAlongAPathSwappedForALink)
{
    WriteAll(H("src/top/moved.txt"), "moved");
    WriteAll(H("outside/moved.txt"), "keep");
    {
        MoveBatch batch(Run());
        const int fd = ::open(H("src/top").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const int slot = batch.HoldSourceFolder(fd, H("src/top"), W("src/top"));
        ::close(fd);
        batch.QueueHeld(slot, "moved.txt", "moved.txt", ListedEntry{kvhost::EntryKind::File, 0x20});
        batch.ReleaseSourceFolder(slot);
        std::filesystem::rename(H("src/top"), H("src/aside"));
        std::filesystem::create_directory_symlink(H("outside"), H("src/top"));
        EXPECT_TRUE(batch.Flush());
    }
    EXPECT_TRUE(answers.asked.empty());
    EXPECT_EQ(ReadAll(H("outside/moved.txt")), "keep");
    EXPECT_FALSE(std::filesystem::exists(H("src/aside/moved.txt")));
}

TEST_F(Trees, FaultMidTreeStopsWithCompleteFilesOnly)
{
    MakeTree(H("src"), false);
    std::filesystem::create_directories(H("dst"));
    kvhost::FailNthWrite(3, ENOSPC);
    answers.errors = {ErrorAnswer::Abort};  // Cancel in "Disk is full!"
    EXPECT_TRUE(EndsOperation(Tree(W("src"), W("dst"), 1)));
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0].rfind("error disk-full ", 0), 0u) << answers.asked[0];
    kvhost::ClearFaults();
    for (const auto& e : std::filesystem::recursive_directory_iterator(H("dst")))
        if (e.is_regular_file() && !e.is_symlink()) {
            const std::string rel = std::filesystem::relative(e.path(), H("dst")).string();
            EXPECT_EQ(ReadAll(e.path()), ReadAll(H("src/" + rel))) << rel;
        }
    EXPECT_TRUE(TempFiles(fs.home).empty());
}

// Whether process pid is writing a copy in host folder dir: a hidden temporary file there, or a
// file without a name that the process holds open in it.
bool WritingCopyIn(pid_t pid, const std::string& dir)
{
    std::error_code error;
    for (const auto& e : std::filesystem::directory_iterator(dir, error))
        if (e.path().filename().string().rfind(".kv", 0) == 0)
            return true;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
        if (target.rfind(dir + "/#", 0) == 0 && target.find("(deleted)") != std::string::npos)
            return true;
    }
    return false;
}

// A tree copy killed in mid-file leaves whole files only, and nothing else: the file it was
// writing has no name in the target yet.
TEST_F(Trees, KilledInMidFileLeavesWholeFilesOnly)
{
    WriteAll(H("src/top/small.txt"), "small");
    WriteAll(H("src/top/big.bin"), std::string(64 << 20, 'b'));
    std::filesystem::create_directories(H("dst"));
    const pid_t child = ::fork();
    if (child == 0) {
        for (;;) {
            std::filesystem::remove_all(H("dst/top"));
            (void)Tree(W("src"), W("dst"), 1);
        }
    }
    while (!WritingCopyIn(child, H("dst/top")))
        ::sched_yield();
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    for (const auto& e : std::filesystem::directory_iterator(H("dst/top"))) {
        const std::string name = e.path().filename().string();
        ASSERT_TRUE(name == "small.txt" || name == "big.bin") << name;
        EXPECT_EQ(ReadAll(e.path()), ReadAll(H("src/top/" + name))) << name;
    }
}

TEST_F(Trees, CopyIntoItselfIsRefused)
{
    MakeTree(H("src"), false);
    answers.ExpectReport("You cannot copy a file to itself!");
    EXPECT_EQ(Tree(W("src"), W("src/top/sub"), 1), CopyResult::Refused);
    EXPECT_FALSE(std::filesystem::exists(H("src/top/sub/top")));
    // The same folder by another name (a link to it) is the same folder.
    std::filesystem::create_directory_symlink(H("src/top/sub"), H("alias"));
    answers.ExpectReport("You cannot copy a file to itself!");
    EXPECT_EQ(Tree(W("src"), W("alias"), 1), CopyResult::Refused);
    EXPECT_TRUE(answers.AllAsked());
}

// A folder is never copied or moved into itself, whatever folder its name leads to by the time the
// copy holds it: the folder checked is the folder walked. C:\pub is swapped, before each look-up in
// turn, for a link to C:\lure, whose folder d holds the target folder.
TEST_F(Trees, AFolderSwappedAtAnyLookUpIsNeverCopiedIntoItself)
{
    const std::string pub = H("pub"), aside = H("pub.real");
    for (const int kind : {fokCopy, fokMove}) {
        kvtest::AtEveryLookUp(
            [&] {
                for (const std::string& p : {pub, aside, H("lure")})
                    std::filesystem::remove_all(p);
                WriteAll(H("pub/d/mine.txt"), "mine");
                WriteAll(H("lure/d/theirs.txt"), "theirs");
                std::filesystem::create_directories(H("lure/d/in"));
                answers.errors.assign(50, ErrorAnswer::Skip);
                NewRun();
            },
            [&] {
                std::int64_t total = 0;
                (void)CopyDirectoryTree(Run(), "C:\\pub", "C:\\lure\\d\\in", "d", "d", "", kind, true, total, false,
                                        nullptr);
            },
            [&] { kvtest::SwapFolderForLink(pub, aside, H("lure")); },
            [&](long n, long lookups) {
                SCOPED_TRACE(testing::Message() << (kind == fokCopy ? "copy" : "move") << ", swapped before look-up "
                                                << n << " of " << lookups);
                if (n == 0)
                    EXPECT_EQ(ReadAll(H("lure/d/in/d/mine.txt")), "mine") << "an undisturbed operation goes ahead";
                const bool kept = ReadAll(H("lure/d/theirs.txt")) == "theirs" &&
                                  !std::filesystem::exists(H("lure/d/in/d/theirs.txt"));
                EXPECT_TRUE(kept) << "the folder went into itself";
                return kept;
            });
    }
    answers.errors.clear();
}

TEST_F(Trees, FileWhereTheFolderShouldBeStops)
{
    MakeTree(H("src"), false);
    WriteAll(H("dst/top"), "a file");
    EXPECT_EQ(Tree(W("src"), W("dst"), 1), CopyResult::Refused);
    ASSERT_EQ(answers.notices.size(), 1u);
    EXPECT_NE(answers.notices[0].text.find("not created"), std::string::npos);
}

TEST_F(Trees, MoveWithFilterLeavesTheRest)
{
    MakeTree(H("src"), false);
    std::filesystem::create_directories(H("dst"));
    ASSERT_EQ(Tree(W("src"), W("dst"), 3, "*.bin"), CopyResult::Copied);
    EXPECT_TRUE(std::filesystem::exists(H("dst/top/sub/deep/x.bin")));
    EXPECT_FALSE(std::filesystem::exists(H("src/top/sub/deep/x.bin")));
    EXPECT_TRUE(std::filesystem::exists(H("src/top/Case.txt")));
    EXPECT_TRUE(answers.asked.empty());
}

TEST_F(Trees, SavedSearchFilterIsRefusedBeforeAnything)
{
    MakeTree(H("src"), false);
    std::filesystem::create_directories(H("dst"));
    EXPECT_EQ(Tree(W("src"), W("dst"), 1, ">saved"), CopyResult::Refused);
    EXPECT_FALSE(std::filesystem::exists(H("dst/top")));
}

// A ">" filter names a saved search of the file tools, whose registration (made at the program's
// start) hands the copy its criteria: every file is asked, and only what the search takes is
// copied.
TEST_F(Trees, ASavedSearchFilterCopiesWhatItsCriteriaTake)
{
    MakeTree(H("src"), false);
    std::filesystem::create_directories(H("dst"));
    WritePrivateProfileString("searches", "saved_SearchFor", "x.bin", SettingsFilePath);
    WritePrivateProfileString("searches", "saved_SearchFlags", "0|", SettingsFilePath);
    InstallFindFilesCommands();
    EXPECT_EQ(Tree(W("src"), W("dst"), 1, ">saved"), CopyResult::Copied);
    EXPECT_TRUE(std::filesystem::exists(H("dst/top/sub/deep/x.bin")));
    EXPECT_FALSE(std::filesystem::exists(H("dst/top/Case.txt")));
    EXPECT_FALSE(std::filesystem::exists(H("dst/top/sub/script.sh")));
}

TEST_F(Trees, CountMatchesFind)
{
    MakeTree(H("src"), false);
    std::filesystem::remove(H("src/top/link to file"));
    std::filesystem::remove(H("src/top/link to nothing"));
    std::filesystem::remove(H("src/top/link to folder"));
    std::int64_t bytes = 0, src = 0, tgt = 0;
    DWORD files = 0, dirs = 0;
    ASSERT_TRUE(CountDirectoryTree(W("src/top").c_str(), "", bytes, files, dirs, src, tgt, 4096, 0, false));
    const std::string sizes = RunProgram({"find", H("src/top"), "-type", "f", "-printf", "%s\\n"});
    std::int64_t sum = 0;
    DWORD count = 0;
    std::istringstream in(sizes);
    for (std::int64_t s; in >> s; ++count)
        sum += s;
    EXPECT_EQ(bytes, sum);
    EXPECT_EQ(files, count);
    EXPECT_EQ(dirs, 3u);  // empty folder, sub, sub/deep
    EXPECT_EQ(src % 4096, 0);
}

TEST_F(Trees, CountTakesLinksAndFifosAsEntriesNeverEntered)
{
    MakeTree(H("src"), false);
    ASSERT_EQ(::mkfifo(H("src/top/fifo").c_str(), 0600), 0);
    std::int64_t bytes = 0, s = 0, t = 0;
    DWORD files = 0, dirs = 0;
    ASSERT_TRUE(CountDirectoryTree(W("src/top").c_str(), "", bytes, files, dirs, s, t, 0, 0, false));
    // Six files, the link to a file with that file's 6 bytes, the dangling link and the FIFO
    // without bytes; the link to a folder is a folder that is not entered.
    EXPECT_EQ(files, 9u);
    EXPECT_EQ(bytes, 6 + 5 + 5 + 6 + 100000 + 10 + 6);
    EXPECT_EQ(dirs, 4u);
    // The count without the bytes (the delete's percent bar) takes the same entries as files.
    EXPECT_EQ(CountFilesBelow(W("src/top").c_str()), 9u);
}

TEST_F(Trees, EscStopsACount)
{
    MakeTree(H("src"), false);
    kvwin::SetKeyDown(VK_ESCAPE, true);
    std::int64_t bytes = 0, s = 0, t = 0;
    DWORD files = 0, dirs = 0;
    const bool done = CountDirectoryTree(W("src/top").c_str(), "", bytes, files, dirs, s, t, 0, 0, false);
    kvwin::SetKeyDown(VK_ESCAPE, false);
    EXPECT_FALSE(done);
}

TEST_F(Trees, CountEntersSixtyFourLevels)
{
    std::string p = H("deep");
    for (int i = 0; i < 70; ++i)
        p += "/d";
    WriteAll(p + "/f", "x");
    std::int64_t bytes = 0, s = 0, t = 0;
    DWORD files = 0, dirs = 0;
    ASSERT_TRUE(CountDirectoryTree(W("deep").c_str(), "", bytes, files, dirs, s, t, 0, 0, false));
    EXPECT_EQ(dirs, 65u);
    EXPECT_EQ(files, 0u);
}

}  // namespace
