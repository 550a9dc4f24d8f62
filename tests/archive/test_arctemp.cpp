// The temporary folders: names, numbered folders, the clean-up that stays inside the program's
// temporary folder and never follows a link, a member unpacked for a program, and a copy whose
// program never started.
#include "archive/arctemp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "archive/arclist.h"
#include "arclist_fixture.h"
#include "linkswapper.h"
#include "foundation/fileio.h"
#include "foundation/thunks.h"
#include "mainwin/maintimer.h"
#include "foundation/mainprocs.h"
#include "foundation/settings.h"
#include "foundation/treequeue.h"
#include "platform/win16/profile.h"
#include "platform/host/hostpath.h"
#include "platform/host/hosttemp.h"

namespace fs = std::filesystem;

namespace {

// Keeps the program's temporary folder in two spellings: tempHost_ for std::filesystem, which
// builds and inspects the real tree, and temp_ for the Windows paths that the functions under test
// take and return. temp_ already ends in a backslash, so a name is appended to it directly, while
// tempHost_ needs a '/' in between.
class ArcTemp : public arctest::ArchiveWorld {
protected:
    void SetUp() override
    {
        ArchiveWorld::SetUp();
        InitCall32();
        BindWin32Functions();
        FsSetLongNameMode(true);
        tempHost_ = kvhost::TempDirectoryHost();
        // A fatal failure in SetUp keeps the test body from running. That matters here: with an
        // empty tempHost_, a path such as tempHost_ + "/_kv0" would name a folder at the root of
        // the host.
        ASSERT_FALSE(tempHost_.empty());
        temp_ = GetTempDir();
        ASSERT_FALSE(temp_.empty());
    }
    // Host path of a Windows path.
    static std::string HostOf(const std::string& win) { return kvhost::HostPathOf(win).value_or(""); }

    std::string tempHost_, temp_;
};

TEST_F(ArcTemp, FolderNames)
{
    EXPECT_EQ(temp_.back(), '\\');
    EXPECT_EQ(temp_.find('/'), std::string::npos);
    EXPECT_EQ(ArchiveTempDirName(), temp_ + "_kv");
    // Must stand right after ArchiveTempDirName: asking for the name may not create the folder.
    // GetSecondTempDir below, by contrast, has to leave its folder on the disk.
    EXPECT_FALSE(fs::exists(tempHost_ + "/_kv"));
    EXPECT_EQ(GetArchiveTempDir(), temp_ + "_kv\\");
    EXPECT_EQ(GetSecondTempDir(), temp_ + "_kv_\\");
    EXPECT_TRUE(fs::is_directory(tempHost_ + "/_kv_"));
}

TEST_F(ArcTemp, NumberedFolders)
{
    // Number 0 is taken beforehand, so the first free number is 1.
    fs::create_directories(tempHost_ + "/_kv0");
    std::string folder;
    ASSERT_TRUE(MakeUniqueTempDir(folder));
    EXPECT_EQ(folder, temp_ + "_kv1\\");
    // create_directories accepts folders that exist, so the loop can pass over _kv0 and _kv1. With
    // 0 to 199 taken the search has to give up, although _kv200 would still be free.
    for (int n = 0; n < 200; ++n)
        fs::create_directories(tempHost_ + "/_kv" + std::to_string(n));
    EXPECT_FALSE(MakeUniqueTempDir(folder));
}

TEST_F(ArcTemp, DeleteTempTreeStaysInsideAndFollowsNoLink)
{
    Write("keep/file", "keep");
    fs::create_directories(tempHost_ + "/_kv0/sub/deeper");
    std::ofstream(tempHost_ + "/_kv0/sub/deeper/f") << "x";
    // Two links lead to the same outside folder: one lies inside a tree that is deleted, the
    // other, _kv9, stands where the tree itself would be.
    fs::create_directory_symlink(Host("keep"), tempHost_ + "/_kv0/sub/link");
    fs::create_directory_symlink(Host("keep"), tempHost_ + "/_kv9");

    // Drive roots, relative names, a folder outside the temporary folder, the temporary folder
    // itself, a link in place of a tree, a path that starts inside but climbs out with "..", and a
    // folder that does not exist.
    const std::string refused[] = {"C:\\", "C:", "keep", "_kv0", "C:\\keep", temp_, temp_ + "_kv9",
                                   temp_ + "_kv0\\..\\..", temp_ + "missing"};
    for (const auto& path : refused) {
        EXPECT_FALSE(DeleteTempTree(path)) << path;
        EXPECT_EQ(Read("keep/file"), "keep") << path;
    }
    // Two of the refused paths begin with _kv0, so a refusal must also leave the tree it mentions
    // untouched.
    EXPECT_TRUE(fs::exists(tempHost_ + "/_kv0/sub/deeper/f"));

    // DeleteTempTree empties the tree but keeps its top folder, and RemoveTempTree takes that
    // folder as well. sub/link has to go as a link, which is why keep/file is read again
    // afterwards.
    EXPECT_TRUE(DeleteTempTree(temp_ + "_kv0\\"));
    EXPECT_TRUE(fs::is_directory(tempHost_ + "/_kv0"));
    EXPECT_TRUE(fs::is_empty(tempHost_ + "/_kv0"));
    EXPECT_EQ(Read("keep/file"), "keep");
    EXPECT_TRUE(RemoveTempTree(temp_ + "_kv0"));
    EXPECT_FALSE(fs::exists(tempHost_ + "/_kv0"));
}

// A copy's own folder (TEMP\_kv\~1) is removed through the folders it lies in, held: the temporary
// folder's _kv swapped for a link to a lure folder at any moment of the removal, before or after the
// tree was found, never leads the removal into the lure.
TEST_F(ArcTemp, RemoveTempTreeNeverFollowsALinkPutOnItsWay)
{
    const std::string kv = tempHost_ + "/_kv";
    const std::string aside = tempHost_ + "/_kv.real";
    const std::string lure = Host("lure");
    // Rebuilds the starting state. remove_all deletes a link and not what it points to, so
    // clearing kv after a swap leaves the lure alone. The lure has the same ~1/sub/f as the copy,
    // so a removal led through the link would find something to delete.
    auto prepare = [&] {
        fs::remove_all(kv);
        fs::remove_all(aside);
        fs::create_directories(kv + "/~1/sub");
        std::ofstream(kv + "/~1/sub/f") << "copy";
        fs::create_directories(lure + "/~1/sub");
        std::ofstream(lure + "/~1/sub/f") << "lure";
    };
    // The result of RemoveTempTree is dropped because a swap in the middle may rightly make it
    // fail; what counts is what remains on the disk.
    kvtest::AtEveryLookUp(
        prepare, [&] { (void)RemoveTempTree(temp_ + "_kv\\~1"); },
        [&] { kvtest::SwapFolderForLink(kv, aside, lure); },
        [&](long n, long lookups) {
            SCOPED_TRACE(testing::Message() << "swapped before look-up " << n << " of " << lookups);
            // Only the undisturbed run, n == 0, has to remove the folder. After a swap kv is a
            // link to the lure, and ~1 seen through it must still exist.
            if (n == 0)
                EXPECT_FALSE(fs::exists(kv + "/~1")) << "undisturbed, the copy's folder goes";
            EXPECT_TRUE(fs::exists(lure + "/~1/sub/f")) << "nothing of the lure was removed";
            return !HasFailure();
        });
}

TEST_F(ArcTemp, MembersUnpackForAProgram)
{
    if (!arctest::HaveProgram("zip"))
        GTEST_SKIP() << "zip missing";
    // zip runs inside src, so the member is stored as dir/f.txt without the src part, and
    // "../a.zip" puts the archive beside src.
    Write("src/dir/f.txt", "inner text");
    ASSERT_EQ(arctest::RunTool({"zip", "-q", "-r", "../a.zip", "dir"}, Host("src")), 0);
    ArchiveSearchRecord rec;
    // -1 stands for "not found" and is caught by ASSERT_GE before the casts to an unsigned type,
    // where it would turn into a huge offset.
    std::int64_t offset = -1;
    for (int r = ArchiveFindFirst("C:\\a.zip", rec); r == 0; r = ArchiveFindNext(rec))
        if (std::string(rec.Name) == "dir\\f.txt")
            offset = rec.HeaderOffset;
    ArchiveFindClose(rec);
    ASSERT_GE(offset, 0);

    // spec goes in as archive, '/', member with backslashes, and on success comes back as a tab
    // followed by the Windows path of the unpacked copy. It is therefore set again before the
    // second call.
    std::string spec = "C:\\a.zip/dir\\f.txt";
    ASSERT_TRUE(ExtractToTemp(std::uint64_t(offset), spec, false, false));
    EXPECT_EQ(spec, "\t" + temp_ + "_kv\\f.txt");
    spec = "C:\\a.zip/dir\\f.txt";
    // With the last argument true the member keeps its folder below _kv; with false, as above,
    // just f.txt is left of its name.
    ASSERT_TRUE(ExtractToTemp(std::uint64_t(offset), spec, false, true));
    EXPECT_EQ(spec, "\t" + temp_ + "_kv\\dir\\f.txt");
    std::ifstream in(tempHost_ + "/_kv/dir/f.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "inner text");

    // Without a '/' and a member there is nothing to unpack: the call fails and must leave spec as
    // it was.
    spec = "C:\\a.zip";
    EXPECT_FALSE(ExtractToTemp(0, spec, false, false));
    EXPECT_EQ(spec, "C:\\a.zip");
}

TEST_F(ArcTemp, ACopyWhoseProgramFailedGoesAtOnce)
{
    const std::string kv = GetArchiveTempDir();
    fs::create_directories(tempHost_ + "/_kv/dir");
    std::ofstream(tempHost_ + "/_kv/dir/f.txt") << "x";
    (void)TakeTreeDirsRemoved();
    // Nothing runs between this call and the checks, so the file, dir and _kv itself have to be
    // gone when it returns, with no entry left waiting in TempFileWatchList.
    WatchArchiveCopy(2, 0, "dir\\f.txt", CopyStamp{}, "C:\\a.zip\\", "", "");
    EXPECT_FALSE(fs::exists(tempHost_ + "/_kv"));
    EXPECT_TRUE(TempFileWatchList.empty());
    EXPECT_EQ(TakeTreeDirsRemoved(), (std::vector<std::string>{temp_ + "_kv\\dir", temp_ + "_kv"}))
        << "each folder that went is reported to the directory-tree files";
}

// Every folder a temporary tree loses on its way out is reported to the directory-tree files,
// deepest first; the tree's own folder is its remover's to report.
TEST_F(ArcTemp, TheFoldersOfATempTreeAreReportedAsTheyGo)
{
    fs::create_directories(tempHost_ + "/_kv0/sub/deeper");
    fs::create_directories(tempHost_ + "/_kv0/empty");
    std::ofstream(tempHost_ + "/_kv0/sub/deeper/f") << "x";
    (void)TakeTreeDirsRemoved();
    ASSERT_TRUE(RemoveTempTree(temp_ + "_kv0\\"));
    EXPECT_FALSE(fs::exists(tempHost_ + "/_kv0"));
    std::vector<std::string> removed = TakeTreeDirsRemoved();
    const auto at = [&removed](const std::string& path) { return std::find(removed.begin(), removed.end(), path); };
    // Three reports for four removed folders: empty, sub\deeper and sub. _kv0 is gone too but is
    // not in the list. Where empty comes among them is left open.
    ASSERT_EQ(removed.size(), 3u);
    EXPECT_NE(at(temp_ + "_kv0\\empty"), removed.end());
    EXPECT_NE(at(temp_ + "_kv0\\sub\\deeper"), removed.end());
    EXPECT_LT(at(temp_ + "_kv0\\sub\\deeper"), at(temp_ + "_kv0\\sub")) << "deepest first";
}

TEST_F(ArcTemp, TheStartUpCleanUpDeletesThroughTheTempTreeRules)
{
    InstallArchiveTempHooks();
    Write("keep/file", "keep");
    fs::create_directories(tempHost_ + "/abc$kd1/sub");
    fs::create_directory_symlink(Host("keep"), tempHost_ + "/abc$kd1/sub/link");
    fs::create_directories(Host("tmp/abc$kd2"));
    // Both folders have the same kind of name and lie directly in the TEMP of their row. Only the
    // place differs, so the name alone must not be enough for the wipe.
    const struct {
        std::string temp;      // %TEMP%
        std::string wipeDir;
        std::string folder;    // host folder looked at afterwards
        bool gone;
    } rows[] = {
        {ProgramTempFolder(), temp_ + "abc$kd1", tempHost_ + "/abc$kd1", true},
        {"C:\\tmp", "C:\\tmp\\abc$kd2", Host("tmp/abc$kd2"), false},   // not the program's own folder
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.wipeDir);
        // TEMP and WipeDir are set before WipeOldTempDir runs, so that both agree on the folder of
        // this row.
        setenv("TEMP", r.temp.c_str(), 1);
        WritePrivateProfileString("Configuration", "WipeDir", r.wipeDir.c_str(), SettingsFilePath);
        WipeOldTempDir();
        EXPECT_EQ(!fs::exists(r.folder), r.gone);
        EXPECT_EQ(Read("keep/file"), "keep");
    }
    // The environment belongs to the whole process; without this, tests that run later would still
    // see C:\tmp as TEMP.
    unsetenv("TEMP");
}

}  // namespace
