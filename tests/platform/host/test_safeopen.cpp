// Writing below a folder without following links: the walk, the new file and its rename, random
// names, and the stand-in for a full disk.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "platform/host/faulthook.h"
#include "platform/host/globalreset.h"
#include "platform/host/hosterror.h"
#include "platform/host/hostpath.h"
#include "platform/host/safeopen.h"

namespace {

namespace fs = std::filesystem;
using kvhost::FolderHandle;
using kvhost::NewFileInFolder;

// Builds a small tree in which target/ is the folder written to and outside/ is what must stay
// untouched. target/ starts with exactly four entries: real, plain, linkdir and linkfile, the
// links leading to outside/ and the file in it. Tests that count entries rely on this.
class SafeOpen : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fresh run: folders swept by an earlier test may come back under the same inode.
        kvhost::ResetGlobalState();
        char tmpl[] = "/tmp/kvsafeXXXXXX";
        root_ = mkdtemp(tmpl);
        setenv("HOME", root_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ + "/.config").c_str(), 1);
        kvhost::ReloadHostState();   // C: is this test's folder
        fs::create_directories(root_ + "/target/real");
        fs::create_directories(root_ + "/outside");
        // A relative link is resolved from the folder that holds it, so "../outside" means
        // root_/outside.
        fs::create_directory_symlink("../outside", root_ + "/target/linkdir");
        std::ofstream(root_ + "/outside/file.txt") << "outside";
        fs::create_symlink("../outside/file.txt", root_ + "/target/linkfile");
        std::ofstream(root_ + "/target/plain") << "plain";
    }
    void TearDown() override
    {
        // The write budget outlives the test that set it, so it is lifted here even when that test
        // failed halfway.
        kvhost::SetWriteFaultForTests(-1);
        fs::remove_all(root_);
    }

    std::string Read(const std::string& rel) const
    {
        std::ifstream f(root_ + "/" + rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }

    // Counts hidden files and links too, but not "." and "..", and does not go into subfolders.
    std::size_t Entries(const std::string& rel) const
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(root_ + "/" + rel), {}));
    }

    // A new file below target/ (the folders given), committed or not.
    WORD Make(const std::vector<std::string>& folders, const std::string& name, const std::string& data, bool commit)
    {
        // The folder handle is moved into the file, which works in that folder from then on.
        // Without a commit, 0 only means that creating and writing went well: the file object is
        // destroyed on return, and its destructor has to clear away what was written.
        FolderHandle folder;
        if (const WORD e = kvhost::OpenFolderBelow(root_ + "/target", folders, true, folder); e != 0)
            return e;
        NewFileInFolder file;
        if (const WORD e = file.Create(std::move(folder), name); e != 0)
            return e;
        if (const WORD e = file.Write(data.data(), data.size()); e != 0)
            return e;
        return commit ? file.Commit() : 0;
    }

    std::string root_;
};

TEST_F(SafeOpen, WalkMakesFoldersAndRefusesLinksFilesAndDots)
{
    struct Row {
        std::vector<std::string> below;
        WORD error;
        const char* note;
    } rows[] = {
        {{"real"}, 0, "an existing folder"},
        {{"new", "deeper"}, 0, "missing folders are made"},
        {{"linkdir"}, kvhost::kErrLinkInTheWay, "a link to a folder"},
        {{"linkdir", "x"}, kvhost::kErrLinkInTheWay, "through a link to a folder"},
        {{"linkfile", "x"}, kvhost::kErrLinkInTheWay, "a link to a file"},
        {{"plain", "x"}, kvhost::kErrPathNotFound, "a file where a folder should be"},
        {{".."}, kvhost::kErrInvalidName, "parent"},
        {{"."}, kvhost::kErrInvalidName, "this folder"},
        {{""}, kvhost::kErrInvalidName, "an empty name"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        FolderHandle folder;
        // The walk may make missing folders here (the third argument), which is what gives the
        // link rows their point: following linkdir for {"linkdir", "x"} would make outside/x and
        // raise the count checked at the end.
        EXPECT_EQ(kvhost::OpenFolderBelow(root_ + "/target", row.below, true, folder), row.error);
        EXPECT_EQ(folder.IsOpen(), row.error == 0);
    }
    EXPECT_TRUE(fs::is_directory(root_ + "/target/new/deeper"));
    EXPECT_EQ(Entries("outside"), 1u) << "nothing made through the link";
}

// Only the names below the root are held to the no-link rule. The root path itself is followed, so
// "made" ends up in outside/.
TEST_F(SafeOpen, RootItselfMayBeALinkTheUserChose)
{
    FolderHandle folder;
    EXPECT_EQ(kvhost::OpenFolderBelow(root_ + "/target/linkdir", std::vector<std::string>{"made"}, true, folder), 0);
    EXPECT_TRUE(fs::is_directory(root_ + "/outside/made"));
}

// Commit puts the new file at the name itself. Had the link been opened and written through,
// outside/file.txt would hold the new text.
TEST_F(SafeOpen, CommitReplacesALinkAtTheFinalNameNotItsTarget)
{
    ASSERT_EQ(Make({}, "linkfile", "new text", true), 0);
    EXPECT_FALSE(fs::is_symlink(root_ + "/target/linkfile"));
    EXPECT_EQ(Read("target/linkfile"), "new text");
    EXPECT_EQ(Read("outside/file.txt"), "outside");
}

TEST_F(SafeOpen, UncommittedFileLeavesTheOldOneAndNoTrace)
{
    // Stays at four through both writes: the dropped file leaves no temporary name behind, and the
    // committed one takes the place of plain instead of adding an entry.
    const std::size_t before = Entries("target");
    ASSERT_EQ(Make({}, "plain", "half a file", false), 0);
    EXPECT_EQ(Read("target/plain"), "plain");
    EXPECT_EQ(Entries("target"), before);
    ASSERT_EQ(Make({}, "plain", "whole file", true), 0);
    EXPECT_EQ(Read("target/plain"), "whole file");
    EXPECT_EQ(Entries("target"), before);
}

// Hidden files in a folder: what a writer shows of itself before it commits.
std::vector<std::string> HiddenFiles(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string()[0] == '.')
            names.push_back(e.path().string());
    return names;
}

TEST_F(SafeOpen, NewFileIsPrivateUntilCommittedThenHasTheUsualMode)
{
    // Without a name where the file system makes such files; else under a hidden name, 0600.
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "hidden name");
        // Refusing unnamed files forces the way with a hidden name, so both ways are tested on one
        // file system.
        kvhost::RefuseUnnamedFiles(!unnamed);
        FolderHandle folder;
        ASSERT_EQ(kvhost::OpenFolderBelow(root_ + "/target", {}, false, folder), 0);
        NewFileInFolder file;
        ASSERT_EQ(file.Create(std::move(folder), "fresh.txt"), 0);
        const std::vector<std::string> temp = HiddenFiles(root_ + "/target");
        ASSERT_EQ(temp.size(), unnamed ? 0u : 1u);
        struct stat st {};
        if (!unnamed) {
            ASSERT_EQ(::stat(temp[0].c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u);
        }
        ASSERT_EQ(file.Commit(), 0);
        // The mask can only be read by setting another, so it is changed and put back at once.
        // With a mask of 022 the committed file must have 0666 & ~022, which is 0644.
        const mode_t mask = ::umask(022);
        ::umask(mask);
        ASSERT_EQ(::stat((root_ + "/target/fresh.txt").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
        EXPECT_TRUE(HiddenFiles(root_ + "/target").empty());
        fs::remove(root_ + "/target/fresh.txt");
    }
    // TearDown lifts only the write budget, so the refusal of unnamed files is undone here.
    kvhost::ClearFaults();
}

// A writer killed in mid-file (kill -9), with and without files that have no name: the old file
// stays whole, and after the next write into the folder nothing of the killed one is left.
TEST_F(SafeOpen, AKilledWritersLeftoversGoWithTheNextWriteIntoItsFolder)
{
    // A folder is swept once per run: the hidden name first, before a write sweeps the folder.
    for (const bool unnamed : {false, true}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "hidden name");
        kvhost::RefuseUnnamedFiles(!unnamed);
        // The child sends one byte once its half file is written, so the kill cannot come too
        // early.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        // The child must never return into the test: it leaves through _Exit, which runs no
        // destructors or exit handlers, or waits with the file still open until it is killed.
        if (child == 0) {
            FolderHandle folder;
            NewFileInFolder file;
            if (kvhost::OpenFolderBelow(root_ + "/target", {}, false, folder) != 0 ||
                file.Create(std::move(folder), "plain") != 0 || file.Write("half", 4) != 0)
                std::_Exit(1);
            (void)!::write(ready[1], "w", 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char mark = 0;
        // The parent has closed its own writing end, so a child that gave up makes this read
        // return 0 and the test fails instead of hanging.
        ASSERT_EQ(::read(ready[0], &mark, 1), 1) << "the writer started";
        ::close(ready[0]);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        EXPECT_EQ(Read("target/plain"), "plain");
        // An unnamed file vanishes with the process that held it open. A hidden one stays, since
        // SIGKILL leaves no chance to tidy up, and the Make below has to sweep it away.
        EXPECT_EQ(HiddenFiles(root_ + "/target").size(), unnamed ? 0u : 1u);
        ASSERT_EQ(Make({}, "next", "next file", true), 0);
        EXPECT_TRUE(HiddenFiles(root_ + "/target").empty());
        fs::remove(root_ + "/target/next");
    }
    kvhost::ClearFaults();
}

TEST_F(SafeOpen, CommitIfAbsentNeverReplaces)
{
    FolderHandle folder;
    ASSERT_EQ(kvhost::OpenFolderBelow(root_ + "/target", {}, false, folder), 0);
    NewFileInFolder file;
    ASSERT_EQ(file.Create(std::move(folder), "plain"), 0);
    ASSERT_EQ(file.Write("partial", 7), 0);
    // Create accepts a name that is already taken; only this commit refuses it.
    EXPECT_EQ(file.CommitIfAbsent(), kvhost::kErrAlreadyExists);
    EXPECT_EQ(Read("target/plain"), "plain");
    // Counted while the file object still lives, so a refused commit has to leave no temporary
    // name either.
    EXPECT_EQ(Entries("target"), 4u);
}

TEST_F(SafeOpen, FullDiskStandInFailsWritesPastTheBudget)
{
    // The budget is 10 bytes and the data 20, so the write cannot finish and plain keeps its old
    // text.
    kvhost::SetWriteFaultForTests(10);
    const std::string data(20, 'd');
    EXPECT_EQ(Make({}, "plain", data, true), kvhost::kErrDiskFull);
    EXPECT_EQ(Read("target/plain"), "plain");
}

TEST_F(SafeOpen, FilesAreReadOnlyThroughNoLink)
{
    WORD error = 0;
    // On success the caller owns the descriptor and closes it; on failure the result is -1 and the
    // reason is in error.
    const int fd = kvhost::OpenFileBelow(root_ + "/target", std::vector<std::string>{"plain"}, error);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(kvhost::OpenFileBelow(root_ + "/target", std::vector<std::string>{"linkfile"}, error), -1);
    EXPECT_EQ(error, kvhost::kErrLinkInTheWay);
    EXPECT_EQ(kvhost::OpenFileBelow(root_ + "/target", std::vector<std::string>{"linkdir", "file.txt"}, error), -1);
    EXPECT_EQ(error, kvhost::kErrLinkInTheWay);
    // A plain open of a pipe for reading blocks until a writer comes, so a mistake here would show
    // as a test that hangs.
    ASSERT_EQ(::mkfifo((root_ + "/target/pipe").c_str(), 0600), 0);
    EXPECT_EQ(kvhost::OpenFileBelow(root_ + "/target", std::vector<std::string>{"pipe"}, error), -1)
        << "a pipe is no file, and opening it does not wait for a writer";
}

TEST_F(SafeOpen, ResolveBelowGivesHostNamesUnderTheRoot)
{
    const auto r = kvhost::ResolveBelow("C:\\target", "C:\\TARGET\\Real\\new.txt");
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(r.root, root_ + "/target");
    // "Real" exists and takes its host spelling, "real"; new.txt does not exist yet and stays as
    // typed.
    EXPECT_EQ(r.below, (std::vector<std::string>{"real", "new.txt"}));
    // "targetx" begins with "target" but is another folder, so comparing the paths as plain text
    // prefixes would not do.
    EXPECT_EQ(kvhost::ResolveBelow("C:\\target", "C:\\targetx\\a").error, kvhost::kErrInvalidParameter);
    EXPECT_EQ(kvhost::ResolveBelow("C:\\target", "C:\\other\\a").error, kvhost::kErrInvalidParameter);
    const auto drive = kvhost::ResolveBelow("C:\\", "C:\\target\\a");
    EXPECT_EQ(drive.root, root_);
    EXPECT_EQ(drive.below, (std::vector<std::string>{"target", "a"}));
}

TEST_F(SafeOpen, ResolveBelowTakesTheNamesBelowTheRootExactlyWhenAsked)
{
    // The folder is found without case; the names below it are an archive's, exact on Linux:
    // "Real\\NEW.TXT" is not the file "real/new.txt".
    std::ofstream(root_ + "/target/real/new.txt") << "x";
    // The last argument asks for exact names. Without it "Real" would come back as "real", as in
    // the test above.
    const auto r = kvhost::ResolveBelow("C:\\TARGET", "C:\\TARGET\\Real\\NEW.TXT", true);
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(r.root, root_ + "/target");
    EXPECT_EQ(r.below, (std::vector<std::string>{"Real", "NEW.TXT"}));
}

TEST(RandomNames, ComeFromTheRandomSourceNotTheClock)
{
    std::set<std::string> seen;
    for (int i = 0; i < 2000; ++i) {
        const std::string name = kvhost::RandomName(".~kv", ".tmp");
        ASSERT_EQ(name.size(), 4u + 16u + 4u);
        // The search starts behind the four characters of the prefix and must first stop at the
        // dot of ".tmp", at 4 + 16 = 20, so all sixteen characters between are lower-case hex
        // digits.
        EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 4), 20u);
        seen.insert(name);
    }
    // Sixteen hex digits are 64 bits, so a clash among 2000 random names is practically ruled out,
    // while names taken from a clock could repeat within one tick.
    EXPECT_EQ(seen.size(), 2000u);
}

}  // namespace
