// A drive's root under a delete, a trash, a removal, a rename or a move of a folder: the folder
// is opened once and checked by that handle, so a parent swapped for a link between the check and
// the action never brings a drive's root under it; and a tree's delete never enters a drive's root
// planted inside it. The swap races the action on a thread, and is planted at each of the
// action's look-ups of a path in turn.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <functional>
#include <vector>

#include "fileops_world.h"
#include "foundation/fileio.h"
#include "linkswapper.h"
#include "panels/copytree.h"
#include "panels/deletefiles.h"
#include "panels/moverename.h"

namespace {

using fileops::ReadAll;
using fileops::WriteAll;
namespace fsys = std::filesystem;

class GuardedRace : public fileops::OpenWorld {
public:
    // D:'s root, the folder a swapped C:\pub\d reaches.
    std::string DRoot() const { return fs.root + "/d"; }
};

// Long names off (the 8.3 names of DOS) while it stands.
struct ShortNames {
    ShortNames() { FsSetLongNameMode(false); }
    ~ShortNames() { FsSetLongNameMode(true); }
    ShortNames(const ShortNames&) = delete;
    ShortNames& operator=(const ShortNames&) = delete;
};

struct Action {
    const char* what;
    bool emptyFolder;  // the action takes only an empty folder: D:'s root is left empty
    std::function<void(GuardedRace&)> run;
};

const std::vector<Action>& Actions()
{
    static const std::vector<Action> actions = {
        {"delete", false,
         [](GuardedRace& t) {
             DWORD counter = 0;
             (void)DeleteDirectoryTree(t.Run(), "C:\\pub\\d", false, counter, 0);
         }},
        {"trash", false,
         [](GuardedRace& t) {
             DWORD counter = 0;
             (void)DeleteDirectoryTree(t.Run(), "C:\\pub\\d", true, counter, 0);
         }},
        {"remove empty folder", true, [](GuardedRace&) { (void)RemoveEmptyDirectory("C:\\pub\\d"); }},
        {"rename", false,
         [](GuardedRace& t) {
             char target[260] = "C:\\moved";
             (void)MoveRenameOneFile(t.Run(), "C:\\pub\\d", target);
         }},
        {"move to another drive", false,
         [](GuardedRace& t) {
             std::int64_t total = 0;
             (void)CopyDirectoryTree(t.Run(), "C:\\pub", "E:\\", "d", "d", "", fokMove, true, total, false, nullptr);
         }},
        {"rename, long names off", false,
         [](GuardedRace& t) {
             const ShortNames shortNames;
             char target[260] = "C:\\MOVED";
             (void)MoveRenameOneFile(t.Run(), "C:\\PUB\\D", target);
         }},
        {"move to another drive, long names off", false,
         [](GuardedRace& t) {
             const ShortNames shortNames;
             std::int64_t total = 0;
             (void)CopyDirectoryTree(t.Run(), "C:\\PUB", "E:\\", "D", "D", "", fokMove, true, total, false, nullptr);
         }},
    };
    return actions;
}

// C:\pub\d with a file of its own (unless the action takes only an empty folder), and D:'s root
// with its own file, before a round.
void Prepare(GuardedRace& t, const Action& action)
{
    fsys::remove_all(t.DRoot());
    fsys::create_directories(t.DRoot());
    if (!action.emptyFolder)
        WriteAll(t.DRoot() + "/precious.txt", "D's own");
    fsys::create_directories(t.H("pub/d"));
    if (!action.emptyFolder)
        WriteAll(t.H("pub/d/mine.txt"), "mine");
    t.answers.errors.assign(100, ErrorAnswer::Skip);
    t.NewRun();
}

// Whether D:'s root kept itself and its file; the round's folders go either way.
bool DsRootKept(GuardedRace& t, const Action& action)
{
    const bool kept = fsys::is_directory(fsys::symlink_status(t.DRoot())) &&
                      (action.emptyFolder || ReadAll(t.DRoot() + "/precious.txt") == "D's own");
    EXPECT_TRUE(kept) << "D:'s root or its file is gone";
    fsys::remove_all(t.H("pub"));
    fsys::remove_all(t.H("pub.real"));
    fsys::remove_all(t.H("moved"));
    fsys::remove_all(t.H("MOVED"));
    fsys::remove_all(t.shm + "/d");
    fsys::remove_all(t.shm + "/D");
    return kept;
}

TEST_F(GuardedRace, AParentSwappedAfterTheCheckNeverBringsADrivesRootUnderTheAction)
{
    ASSERT_FALSE(shm.empty()) << "the move needs E: on another file system";
    for (const Action& action : Actions()) {
        for (int round = 0; round < 150; ++round) {
            SCOPED_TRACE(testing::Message() << action.what << ", round " << round);
            Prepare(*this, action);
            {
                // Someone who can write in C:\\pub keeps swapping it for a link to the folder that
                // holds D:'s root (so that C:\\pub\\d reaches D:'s root) and back.
                const kvtest::LinkSwapper swapper(H("pub"), fs.root);
                action.run(*this);
            }
            if (!DsRootKept(*this, action))
                return;
        }
    }
    answers.errors.clear();
}

// The same swap planted at each moment the action looks a path up, so that every step between
// its first look and its last act meets it once: C:\pub stands as a folder, or is gone for a
// moment (moved aside, the link not yet made), and becomes a link to the folder that holds D:'s
// root right before the n-th look-up.
TEST_F(GuardedRace, ASwapPlantedAtEachLookUpNeverBringsADrivesRootUnderTheAction)
{
    ASSERT_FALSE(shm.empty()) << "the move needs E: on another file system";
    const std::string pub = H("pub"), aside = H("pub.real");
    const auto makeLink = [this, pub] { ASSERT_EQ(::symlink(fs.root.c_str(), pub.c_str()), 0); };
    const auto moveAside = [pub, aside] { ASSERT_EQ(::rename(pub.c_str(), aside.c_str()), 0); };
    for (const bool goneFirst : {false, true}) {
        for (const Action& action : Actions()) {
            bool kept = true;
            kvtest::AtEveryLookUp(
                [&] {
                    Prepare(*this, action);
                    if (goneFirst)
                        moveAside();
                },
                [&] { action.run(*this); },
                [&] {
                    if (!goneFirst)
                        moveAside();
                    makeLink();
                },
                [&](long n, long lookups) {
                    SCOPED_TRACE(testing::Message() << action.what << (goneFirst ? ", gone first" : "")
                                                    << ", swapped before look-up " << n << " of " << lookups);
                    return kept = DsRootKept(*this, action);
                });
            if (!kept)
                return;
        }
    }
    answers.errors.clear();
}

TEST_F(GuardedRace, ATreesDeleteNeverEntersADrivesRootInsideIt)
{
    // F: is a folder inside the tree, as a volume mounted there would be.
    fs.Build(fstest::kLong, "F={root}/home/tree/inner\n");
    for (const bool recycle : {false, true}) {
        SCOPED_TRACE(recycle ? "to the trash" : "deleted");
        WriteAll(H("tree/a.txt"), "a");
        WriteAll(H("tree/inner/precious.txt"), "F's own");
        NewRun();
        DWORD counter = 0;
        EXPECT_EQ(DeleteDirectoryTree(Run(), "C:\\tree", recycle, counter, 0), DeleteResult::Cancelled);
        EXPECT_EQ(ReadAll(H("tree/inner/precious.txt")), "F's own");
        ASSERT_FALSE(answers.notices.empty());
        EXPECT_NE(answers.notices.back().text.find("C:\\tree\\inner"), std::string::npos) << answers.notices.back().text;
    }
}

}  // namespace
