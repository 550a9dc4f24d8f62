// What a single file's copy reads to decide and to show: the sizes and times of the overwrite
// question, and the source's size and time under [Configuration] UseFindForTime. They are read
// from the folders the copy holds and the file it has open, so a folder swapped for a link at any
// of the copy's look-ups of a path never makes it show or learn another file's details than those
// of the files it works on. The missing folders that the free-space question makes are made each
// in the one above it and held, so a link put in place of one is never written through.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fileops_world.h"
#include "foundation/startconfig.h"
#include "linkswapper.h"
#include "panels/copyfile.h"
#include "platform/host/hostdrive.h"
#include "platform/host/hosttime.h"

namespace {

using fileops::ReadAll;
using fileops::WriteAll;
namespace fsys = std::filesystem;

// The three files of the race: each has a size and a last-write time of its own.
struct Known {
    const char* bytes;
    time_t written;
};
const Known kSource{"mine", 978307200};      // 2001-01-01
const Known kExisting{"older!!", 1009843200};  // 2002-01-01
const Known kLure{"theirs", 1041379200};     // 2003-01-01

DWORD DosTimeOf(const Known& k) { return kvhost::DosDateTimeOf(kvhost::FileTimeOf({k.written, 0})); }

class HeldCopyDetails : public fileops::OpenWorld {
public:
    std::string Lure() const { return fs.root + "/lure"; }

    void Put(const std::string& hostPath, const Known& k)
    {
        WriteAll(hostPath, k.bytes);
        const struct timespec times[2] = {{k.written, 0}, {k.written, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, hostPath.c_str(), times, 0), 0);
    }

    void Prepare()
    {
        for (const std::string& p : {H("src"), H("src.real"), H("dst"), H("dst.real"), Lure()})
            fsys::remove_all(p);
        Put(H("src/f.txt"), kSource);
        Put(H("dst/f.txt"), kExisting);
        Put(Lure() + "/f.txt", kLure);
        answers.overwrite.assign(100, OverwriteAnswer::Overwrite);
        answers.errors.assign(100, ErrorAnswer::Skip);
        answers.overwriteQuestions.clear();
        NewRun();
        TimeKeepingDrives = 0;
    }

    // The file of a folder that may stand aside (.real) while a link to the lure has its name.
    std::string Real(const char* folder) const
    {
        const std::string at = H(folder);
        return (fsys::is_symlink(at) ? at + ".real" : at) + "/f.txt";
    }
};

struct Case {
    const char* what;
    const char* swapped;  // the folder below C: swapped for a link to the lure's folder
    bool useFindForTime;
};

TEST_F(HeldCopyDetails, ASingleFilesCopyShowsAndLearnsTheDetailsOfTheFilesItHolds)
{
    const std::vector<Case> cases = {
        {"the target's folder swapped", "dst", false},
        {"the source's folder swapped", "src", false},
        {"the source's folder swapped, size and time taken up front", "src", true},
    };
    for (const Case& c : cases) {
        long counted = 0;
        kvtest::AtEveryLookUp(
            [&] { Prepare(); },
            [&] {
                UseFindForTime = c.useFindForTime;
                char target[260] = "C:\\dst\\f.txt";
                (void)CopyOneFile(Run(), "C:\\src\\f.txt", target, 1, false, false, nullptr);
                UseFindForTime = false;
            },
            [&] { kvtest::SwapFolderForLink(H(c.swapped), H(std::string(c.swapped) + ".real"), Lure()); },
            [&](long n, long lookups) {
                SCOPED_TRACE(testing::Message() << c.what << ", swapped before look-up " << n << " of " << lookups);
                counted = lookups;
                // What the copy replaced and what it copied: the files whose bytes moved.
                const bool lureReplaced = ReadAll(Lure() + "/f.txt") == kSource.bytes;
                const std::string placed = ReadAll(lureReplaced ? Lure() + "/f.txt" : Real("dst"));
                const Known& copied = placed == kLure.bytes ? kLure : kSource;
                const Known& replaced = lureReplaced ? kLure : kExisting;
                EXPECT_TRUE(placed == kSource.bytes || placed == kLure.bytes) << "no copy was placed";
                for (const OverwriteQuestion& q : answers.overwriteQuestions) {
                    EXPECT_EQ(q.existingSize, std::string(replaced.bytes).size()) << "another target's size shown";
                    EXPECT_EQ(q.existingTime, DosTimeOf(replaced)) << "another target's time shown";
                    EXPECT_EQ(q.newSize, std::string(copied.bytes).size()) << "another source's size shown";
                    EXPECT_EQ(q.newTime, DosTimeOf(copied)) << "another source's time shown";
                }
                EXPECT_EQ(answers.overwriteQuestions.size(), 1u);
                // The copy has the time of the file it copied, so the drive is known to keep times.
                EXPECT_TRUE(DriveKeepsTimes("C:\\dst\\f.txt")) << "the time was learnt from another file";
                return true;
            });
        EXPECT_GT(counted, 0);
    }
}

TEST_F(HeldCopyDetails, TheFoldersTheFreeSpaceQuestionMakesAreHeldNeverPassedThroughALink)
{
    struct NearlyFull {
        NearlyFull()
        {
            kvhost::SetFreeSpaceForTests(0);
            CheckFreeSpacePerFile = 1;
        }
        ~NearlyFull()
        {
            kvhost::SetFreeSpaceForTests(-1);
            CheckFreeSpacePerFile = 0;
        }
    } nearlyFull;
    // The lure keeps its one file as it was.
    const auto lureUntouched = [](HeldCopyDetails& t) {
        std::vector<std::string> names;
        for (const auto& e : fsys::directory_iterator(t.Lure()))
            names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"f.txt"}) << "a folder or file made through a link";
        EXPECT_EQ(ReadAll(t.Lure() + "/f.txt"), kLure.bytes) << "written through a link";
    };
    // A move deletes the very file it copied, whichever it was.
    const auto copiedFileDeleted = [](HeldCopyDetails& t) {
        const std::string placed = ReadAll(t.H("dst/new/deeper/f.txt"));
        if (placed == kSource.bytes)
            EXPECT_EQ(ReadAll(t.Lure() + "/f.txt"), kLure.bytes) << "the move deleted a file it did not copy";
        if (placed == kLure.bytes)
            EXPECT_EQ(ReadAll(t.Real("src")), kSource.bytes) << "the move deleted a file it did not copy";
    };
    struct Row {
        const char* swapped;  // a folder the copy made, or the source's folder
        int kind;
        std::function<void(HeldCopyDetails&)> check;
    };
    const std::vector<Row> rows = {
        {"dst/new", 1, lureUntouched},
        {"dst/new/deeper", 1, lureUntouched},
        {"src", 3, copiedFileDeleted},
    };
    for (const Row& row : rows) {
        long counted = 0;
        kvtest::AtEveryLookUp(
            [&] {
                Prepare();
                fsys::remove_all(H("dst"));
                fsys::create_directories(H("dst"));
                answers.space.assign(10, SpaceAnswer::Continue);
            },
            [&] {
                char target[260] = "C:\\dst\\new\\deeper\\f.txt";
                (void)CopyOneFile(Run(), "C:\\src\\f.txt", target, row.kind, false, false, nullptr);
            },
            // A folder the copy made is swapped once it is there.
            [&] { kvtest::SwapFolderForLink(H(row.swapped), H(std::string(row.swapped) + ".real"), Lure()); },
            [&](long n, long lookups) {
                SCOPED_TRACE(testing::Message() << row.swapped << " swapped before look-up " << n << " of " << lookups);
                counted = lookups;
                if (n == 0)
                    EXPECT_EQ(ReadAll(H("dst/new/deeper/f.txt")), kSource.bytes) << "the folders were not made";
                row.check(*this);
                return true;
            });
        EXPECT_GT(counted, 0);
    }
}

}  // namespace
