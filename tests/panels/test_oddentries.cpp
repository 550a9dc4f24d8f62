// Entries that change under a walk or are no files: a folder swapped for a link while its tree is
// deleted goes as the link, and nothing it points to is touched; a FIFO is never waited on by a
// copy, a delete or a reader of a file's contents.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <dirent.h>
#include <mutex>
#include <set>
#include <thread>

#include "fileops_world.h"
#include "panels/copytree.h"
#include "panels/deletefiles.h"
#include "platform/win16/shellicon.h"
#include "platform/win16/ver.h"

namespace {

using fileops::ReadAll;
using fileops::RunProgram;
using fileops::WriteAll;
namespace fsys = std::filesystem;

// Ends the test program when the guarded work has not finished in time: a call that waits on a
// FIFO fails the run instead of holding up the whole suite.
class HangGuard {
public:
    explicit HangGuard(std::chrono::seconds limit)
        : watcher_([this, limit] {
              std::unique_lock<std::mutex> hold(lock_);
              if (!done_.wait_for(hold, limit, [this] { return finished_; })) {
                  std::fprintf(stderr, "a file operation hung on a FIFO: the test program ends\n");
                  std::_Exit(3);
              }
          })
    {
    }
    ~HangGuard()
    {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            finished_ = true;
        }
        done_.notify_all();
        watcher_.join();
    }

private:
    std::mutex lock_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread watcher_;
};

std::vector<std::string> ListingOrder(const std::string& dir);

class OddEntries : public fileops::World {
protected:
    DeleteResult Delete(const std::string& rel, bool recycle = false)
    {
        DWORD counter = 0;
        return DeleteDirectoryTree(Run(), W(rel).c_str(), recycle, counter, 0);
    }
    // "tree" with 20 folders of one file each (enough for the delete's reader to read ahead), and
    // a read-only file in the first folder of the listing, whose question comes while the delete
    // is inside that folder. The names of the first two folders in the listing's order.
    std::pair<std::string, std::string> TreeWithAQuestionInItsFirstFolder()
    {
        for (int d = 0; d < 20; ++d)
            WriteAll(H("tree/d" + std::to_string(d) + "/in.txt"), "in");
        const std::vector<std::string> order = ListingOrder(H("tree"));
        WriteAll(H("tree/" + order[0] + "/ro.txt"), "ro");
        ::chmod(H("tree/" + order[0] + "/ro.txt").c_str(), 0444);
        answers.Expect("protected " + W("tree/" + order[0] + "/ro.txt"), ProtectedAnswer::Yes);
        return {order[0], order[1]};
    }
};

constexpr int kFolders = 6, kFiles = 12;

std::string FileName(int n) { return "f" + std::to_string(n); }

// The tree's owner swaps each folder of the tree for a link to `outside` while the tree is
// deleted, and keeps doing so until the delete is over.
void SwapFoldersForLinks(const std::string& tree, const std::string& outside, const std::atomic<bool>& stop)
{
    int round = 0;
    while (!stop.load()) {
        for (int d = 0; d < kFolders && !stop.load(); ++d) {
            const std::string folder = tree + "/d" + std::to_string(d);
            const std::string aside = folder + ".x" + std::to_string(round);
            if (::rename(folder.c_str(), aside.c_str()) == 0)
                ::symlink(outside.c_str(), folder.c_str());
        }
        ++round;
        std::this_thread::yield();
    }
}

TEST_F(OddEntries, FoldersSwappedForLinksDuringTheWalkNeverLeadOutside)
{
    const std::string outside = H("outside");
    for (int f = 0; f < kFiles; ++f)
        WriteAll(outside + "/" + FileName(f), "keep " + std::to_string(f));
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const std::string tree = H("tree");
        for (int d = 0; d < kFolders; ++d)
            for (int f = 0; f < kFiles; ++f)
                WriteAll(tree + "/d" + std::to_string(d) + "/" + FileName(f), "tree");
        // Folders the swaps leave behind may stay: each such question is answered Skip.
        answers.errors.assign(200, ErrorAnswer::Skip);
        std::atomic<bool> stop{false};
        std::thread owner(SwapFoldersForLinks, tree, outside, std::cref(stop));
        (void)Delete("tree");
        stop = true;
        owner.join();
        for (int f = 0; f < kFiles; ++f)
            ASSERT_EQ(ReadAll(outside + "/" + FileName(f)), "keep " + std::to_string(f)) << FileName(f);
        fsys::remove_all(tree);
    }
    answers.errors.clear();
}

TEST_F(OddEntries, AFolderThatIsALinkIsRemovedAsTheLink)
{
    WriteAll(H("outside/kept.txt"), "kept");
    fsys::create_directory_symlink(H("outside"), H("tree"));
    EXPECT_EQ(Delete("tree"), DeleteResult::Deleted);
    EXPECT_FALSE(fsys::exists(fsys::symlink_status(H("tree"))));
    EXPECT_EQ(ReadAll(H("outside/kept.txt")), "kept");
}

// The names of a folder in the order its listing gives them (the order a delete goes through).
std::vector<std::string> ListingOrder(const std::string& dir)
{
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr)
        return names;
    while (const dirent* e = ::readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
            names.push_back(e->d_name);
    ::closedir(d);
    return names;
}

// A folder of the tree whose entry was read ahead of the delete, then swapped for a link before
// the delete reached it: removed as the link, and neither its target nor the folder moved
// aside loses anything.
TEST_F(OddEntries, AFolderSwappedForALinkAfterItsEntryWasReadIsRemovedAsTheLink)
{
    WriteAll(H("outside/kept.txt"), "kept");
    constexpr int kSubfolders = 24;
    for (int d = 0; d < kSubfolders; ++d) {
        WriteAll(H("tree/d" + std::to_string(d) + "/in.txt"), "in");
        WriteAll(H("tree/f" + std::to_string(d)), "f");
    }
    // The first file in the listing's order is read-only: its question comes while folders after
    // it have been read but not yet reached.
    const std::vector<std::string> order = ListingOrder(H("tree"));
    const auto firstFile = std::find_if(order.begin(), order.end(), [](const std::string& n) { return n[0] == 'f'; });
    ASSERT_NE(firstFile, order.end());
    ::chmod(H("tree/" + *firstFile).c_str(), 0444);
    std::vector<std::string> swapped;
    // Each folder is exchanged for its link in one step (the delete reads ahead while the question
    // is open, and a folder missing for a moment would be passed over as gone).
    answers.onAsk = [&](const std::string&) {
        fsys::create_directories(H("aside"));
        fsys::create_directories(H("swap"));
        for (int d = 0; d < kSubfolders; ++d) {
            const std::string name = "d" + std::to_string(d);
            fsys::create_directory_symlink(H("outside"), H("swap/" + name));
            if (::renameat2(AT_FDCWD, H("tree/" + name).c_str(), AT_FDCWD, H("swap/" + name).c_str(), RENAME_EXCHANGE) == 0) {
                ASSERT_EQ(::rename(H("swap/" + name).c_str(), H("aside/" + name).c_str()), 0);
                swapped.push_back(name);
            }
        }
    };
    answers.Expect("protected " + W("tree/" + *firstFile), ProtectedAnswer::Yes);
    EXPECT_EQ(Delete("tree"), DeleteResult::Deleted);
    EXPECT_TRUE(answers.AllAsked());
    ASSERT_FALSE(swapped.empty());
    EXPECT_FALSE(fsys::exists(fsys::symlink_status(H("tree"))));
    EXPECT_EQ(ReadAll(H("outside/kept.txt")), "kept");
    EXPECT_EQ(std::distance(fsys::directory_iterator(H("outside")), fsys::directory_iterator()), 1);
    for (const std::string& name : swapped)
        EXPECT_EQ(ReadAll(H("aside/" + name + "/in.txt")), "in") << name;
}

// Whether the process holds the folder `dir` open (the delete's reader opens the folders it reads
// ahead); waits for it up to a few seconds.
bool FolderHeldOpen(const std::string& dir)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        for (const auto& fd : fsys::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            if (fsys::read_symlink(fd.path(), error) == dir)
                return true;
        }
        std::this_thread::yield();
    }
    return false;
}

// A folder the delete has read ahead, then exchanged in one step for another folder before the
// delete reached it: the delete lists the folder it finds there and removes all of it, and the
// folder moved out of the tree keeps everything.
TEST_F(OddEntries, AFolderExchangedAfterItWasReadAheadIsListedAgain)
{
    const std::string next = TreeWithAQuestionInItsFirstFolder().second;
    WriteAll(H("other/" + next + "/new.txt"), "new");
    const std::string nextHost = fsys::canonical(H("tree/" + next)).string();
    // At the read-only file's question the delete is inside the first folder and its reader has
    // gone on to the next ones.
    bool exchanged = false;
    answers.onAsk = [&](const std::string&) {
        ASSERT_TRUE(FolderHeldOpen(nextHost)) << "the next folder was never read ahead";
        exchanged = ::renameat2(AT_FDCWD, H("tree/" + next).c_str(), AT_FDCWD, H("other/" + next).c_str(),
                                RENAME_EXCHANGE) == 0;
    };
    EXPECT_EQ(Delete("tree"), DeleteResult::Deleted);
    EXPECT_TRUE(answers.AllAsked());
    ASSERT_TRUE(exchanged);
    EXPECT_FALSE(fsys::exists(fsys::symlink_status(H("tree"))));
    EXPECT_EQ(ListingOrder(H("other/" + next)), std::vector<std::string>{"in.txt"});
    EXPECT_EQ(ReadAll(H("other/" + next + "/in.txt")), "in");
}

// A folder the listing named, exchanged for a read-only file before the delete reached it: the
// delete asks about the file before it removes it, and the folder moved out keeps everything.
TEST_F(OddEntries, AFolderExchangedForAReadOnlyFileIsAskedAbout)
{
    const std::string next = TreeWithAQuestionInItsFirstFolder().second;
    WriteAll(H("other/" + next), "file");
    ::chmod(H("other/" + next).c_str(), 0444);
    bool exchanged = false;
    answers.onAsk = [&](const std::string&) {
        if (!exchanged)
            exchanged = ::renameat2(AT_FDCWD, H("tree/" + next).c_str(), AT_FDCWD, H("other/" + next).c_str(),
                                    RENAME_EXCHANGE) == 0;
    };
    answers.Expect("protected " + W("tree/" + next), ProtectedAnswer::Yes);
    EXPECT_EQ(Delete("tree"), DeleteResult::Deleted);
    EXPECT_TRUE(answers.AllAsked());
    ASSERT_TRUE(exchanged);
    EXPECT_FALSE(fsys::exists(fsys::symlink_status(H("tree"))));
    EXPECT_EQ(ReadAll(H("other/" + next + "/in.txt")), "in");
}

// The user stops a tree's delete in the middle of a large folder: what was not reached yet stays,
// however far the entries were read ahead.
TEST_F(OddEntries, StoppingMidTreeLeavesEveryEntryNotReachedYet)
{
    constexpr int kFilesInFolder = 300;
    for (int f = 0; f < kFilesInFolder; ++f)
        WriteAll(H("tree/big/" + FileName(f)), "x");
    WriteAll(H("tree/after/kept.txt"), "kept");
    const bool afterComesLater = ListingOrder(H("tree")).back() == "after";
    const std::vector<std::string> order = ListingOrder(H("tree/big"));
    const std::string stopAt = order[order.size() / 3];
    ::chmod(H("tree/big/" + stopAt).c_str(), 0444);
    // At the read-only file's question the user presses Stop; the file is skipped, and the stop
    // ends the delete at the next file.
    answers.onAsk = [](const std::string& question) {
        if (question.rfind("protected ", 0) == 0)
            ProgressAbort = 1;
    };
    answers.Expect("protected " + W("tree/big/" + stopAt), ProtectedAnswer::Skip).ExpectReport("User abort!");
    EXPECT_EQ(Delete("tree"), DeleteResult::Cancelled);
    EXPECT_TRUE(answers.AllAsked());
    const std::vector<std::string> left = ListingOrder(H("tree/big"));
    const std::vector<std::string> notReached(order.begin() + static_cast<long>(order.size() / 3), order.end());
    EXPECT_EQ(std::set<std::string>(left.begin(), left.end()), std::set<std::string>(notReached.begin(), notReached.end()));
    // A folder the listing gives after the big one is untouched too.
    if (afterComesLater) {
        EXPECT_EQ(ReadAll(H("tree/after/kept.txt")), "kept");
    }
}

// A tree of many folders whose files are removed on threads of their own, with one entry that
// needs the delete's word in a folder late in the listing's order: a read-only file deep below
// it, or a file whose removal fails. What the delete asks comes in the walk's order, the answer
// keeps or stops exactly what it keeps or stops one file at a time, and the other folders go.
struct LateTrouble {
    const char* what;
    const char* file;  // below the late folder
    bool unremovable;  // else read-only
    ProtectedAnswer answer;  // to the read-only file's question
    DeleteResult result;
};
const LateTrouble kLateTroubles[] = {
    {"a read-only file deep down, kept on No", "deep/deeper/ro.txt", false, ProtectedAnswer::Skip,
     DeleteResult::Deleted},
    {"a read-only file deep down, Esc", "deep/deeper/ro.txt", false, ProtectedAnswer::Cancel,
     DeleteResult::Cancelled},
    {"a file that cannot be removed", "stuck.txt", true, ProtectedAnswer::Yes, DeleteResult::Deleted},
};

TEST_F(OddEntries, TroubleInALateFolderIsAskedInTurnAndTheOtherFoldersGo)
{
    constexpr int kTreeFolders = 30, kFilesEach = 20;
    for (const LateTrouble& row : kLateTroubles) {
        SCOPED_TRACE(row.what);
        NewRun();
        answers.script.clear();
        answers.asked.clear();
        for (int d = 0; d < kTreeFolders; ++d)
            for (int f = 0; f < kFilesEach; ++f)
                WriteAll(H("tree/d" + std::to_string(d) + "/" + FileName(f)), "x");
        const std::vector<std::string> order = ListingOrder(H("tree"));
        const std::string late = order[2 * order.size() / 3];
        const std::string file = "tree/" + late + "/" + row.file;
        WriteAll(H(file), "trouble");
        // Every folder that holds the file stays: each is asked about, innermost first.
        std::vector<std::string> keptFolders;
        for (fsys::path f = fsys::path(file).parent_path(); f != "tree"; f = f.parent_path())
            keptFolders.push_back(f.string());
        keptFolders.push_back("tree");
        if (row.unremovable) {
            kvhost::FailUnlinksOf(fsys::path(file).filename().string(), EPERM);
            answers.Expect("error cannot-delete " + W(file), ErrorAnswer::Skip);
        } else {
            ::chmod(H(file).c_str(), 0444);
            answers.Expect("protected " + W(file), row.answer);
        }
        if (row.result != DeleteResult::Cancelled)
            for (const std::string& f : keptFolders)
                answers.Expect("error directory-not-deleted " + W(f), ErrorAnswer::Skip);
        EXPECT_EQ(Delete("tree"), row.result);
        kvhost::ClearFaults();
        EXPECT_TRUE(answers.AllAsked());
        EXPECT_EQ(ReadAll(H(file)), "trouble");
        const auto lateAt = std::find(order.begin(), order.end(), late);
        for (auto d = order.begin(); d != order.end(); ++d) {
            if (d == lateAt)
                continue;
            // Esc leaves every folder after the question as it was; else only the file's folders stay.
            const bool untouched = row.result == DeleteResult::Cancelled && d > lateAt;
            EXPECT_EQ(ListingOrder(H("tree/" + *d)).size(), untouched ? size_t(kFilesEach) : 0u) << *d;
            if (!untouched) {
                EXPECT_FALSE(fsys::exists(H("tree/" + *d))) << *d;
            }
        }
        if (row.result != DeleteResult::Cancelled) {
            EXPECT_EQ(ListingOrder(H("tree")), std::vector<std::string>{late});
        }
        fsys::remove_all(H("tree"));
    }
}

TEST_F(OddEntries, TreeGoesToTheTrashFileByFile)
{
    WriteAll(H("tree/sub/in trash.txt"), "t");
    ASSERT_EQ(Delete("tree", true), DeleteResult::Deleted);
    EXPECT_FALSE(fsys::exists(H("tree")));
    int status = 0;
    const std::string list = RunProgram({"trash-list"}, &status);
    EXPECT_NE(list.find(H("tree/sub/in trash.txt")), std::string::npos) << list;
}

TEST_F(OddEntries, FifosInATreeAreDeletedWithoutWaiting)
{
    const HangGuard guard(std::chrono::seconds(60));
    WriteAll(H("tree/a.txt"), "a");
    fsys::create_directories(H("tree/sub"));
    ASSERT_EQ(::mkfifo(H("tree/sub/pipe").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo(H("tree/pipe").c_str(), 0600), 0);
    EXPECT_EQ(Delete("tree"), DeleteResult::Deleted);
    EXPECT_FALSE(fsys::exists(H("tree")));
    EXPECT_TRUE(answers.asked.empty());
}

TEST_F(OddEntries, AReadOnlyFifoIsAskedAboutAndNeverOpened)
{
    const HangGuard guard(std::chrono::seconds(60));
    ASSERT_EQ(::mkfifo(H("pipe").c_str(), 0444), 0);
    answers.Expect("protected " + W("pipe"), ProtectedAnswer::Yes);  // Delete
    EXPECT_EQ(DeleteOneFile(Run(), W("pipe").c_str(), false, false), DeleteResult::Deleted);
    EXPECT_FALSE(fsys::exists(fsys::symlink_status(H("pipe"))));
    EXPECT_TRUE(answers.AllAsked());
}

TEST_F(OddEntries, FifosInATreeAreReportedByACopyAndTheRestIsCopied)
{
    const HangGuard guard(std::chrono::seconds(60));
    WriteAll(H("src/top/a.txt"), "a");
    WriteAll(H("src/top/sub/b.txt"), "b");
    ASSERT_EQ(::mkfifo(H("src/top/sub/pipe").c_str(), 0644), 0);
    fsys::create_directories(H("dst"));
    answers.Expect("error cannot-read " + W("src/top/sub/pipe"), ErrorAnswer::Skip);  // the FIFO cannot be read
    std::int64_t total = 0;
    EXPECT_EQ(CopyDirectoryTree(Run(), W("src").c_str(), W("dst").c_str(), "top", "top", "", 1, true, total, false,
                                nullptr),
              CopyResult::Copied);
    EXPECT_TRUE(answers.AllAsked());
    EXPECT_EQ(ReadAll(H("dst/top/a.txt")), "a");
    EXPECT_EQ(ReadAll(H("dst/top/sub/b.txt")), "b");
    EXPECT_FALSE(fsys::exists(fsys::symlink_status(H("dst/top/sub/pipe"))));
}

// A file of a listing that became a FIFO before its copy opened it: the open file's one status
// read shows what it is now, and it is reported, never read.
TEST_F(OddEntries, AListedFileSwappedForAFifoIsReportedByItsCopy)
{
    const HangGuard guard(std::chrono::seconds(60));
    fsys::create_directories(H("src"));
    fsys::create_directories(H("dst"));
    ASSERT_EQ(::mkfifo(H("src/was a file").c_str(), 0644), 0);
    const int sourceDir = ::open(H("src").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(sourceDir, 0);
    ListedSource listed;
    listed.kind = kvhost::EntryKind::File;  // as the listing saw it
    listed.attributes = 0x20;
    listed.sourceDir = sourceDir;
    listed.hostName = "was a file";
    answers.Expect("error cannot-read " + W("src/was a file"), ErrorAnswer::Skip);
    char target[260];
    std::snprintf(target, sizeof target, "%s", W("dst/was a file").c_str());
    EXPECT_EQ(CopyListedFile(Run(), W("src/was a file").c_str(), target, 1, nullptr, listed), CopyResult::Skipped);
    ::close(sourceDir);
    EXPECT_TRUE(answers.AllAsked());
    EXPECT_TRUE(fsys::is_empty(H("dst")));
}

// Opening a file, reading its version or its icons: each sees a FIFO as a file it cannot read.
TEST_F(OddEntries, ReadersOfAFileNeverWaitOnAFifo)
{
    const HangGuard guard(std::chrono::seconds(60));
    for (const char* name : {"pipe", "pipe.exe", "pipe.ico"})
        ASSERT_EQ(::mkfifo(H(name).c_str(), 0644), 0);
    LastFileError = 0;
    FsOpen(W("pipe").c_str(), fmOpenRead | fmShareDenyNone);
    EXPECT_EQ(LastFileError, 5) << "a FIFO is no file to open";
    LastFileError = 0;
    FsOpen(W("pipe").c_str(), fmOpenReadWrite | fmShareDenyNone);
    EXPECT_EQ(LastFileError, 5);
    DWORD handle = 0;
    EXPECT_EQ(GetFileVersionInfoSize(W("pipe.exe").c_str(), &handle), 0u);
    EXPECT_EQ(ExtractIcon(0, W("pipe.ico").c_str(), 0), HICON(0));
    EXPECT_EQ(ExtractIconEx(W("pipe.ico").c_str(), -1, nullptr, nullptr, 0), 0u);
}

}  // namespace
