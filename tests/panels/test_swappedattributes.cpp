// Attributes read and set while a move renames an entry, a tree copy makes its folders or a single
// file is copied: they are read from and set on the entry the operation holds, never on what a
// folder swapped for a link brings under the same name. The swap is planted at each of the
// operation's look-ups of a path.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "fileops_world.h"
#include "linkswapper.h"
#include "panels/copyfile.h"
#include "panels/copytree.h"
#include "panels/moverename.h"

namespace {

using fileops::ReadAll;
using fileops::WriteAll;
namespace fsys = std::filesystem;

class SwappedAttributes : public fileops::OpenWorld {
public:
    mode_t ModeOf(const std::string& hostPath)
    {
        struct stat st {};
        return ::lstat(hostPath.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    // Someone else's folder, which the swapped folder leads to, with a file (or folder) of the
    // name the operation works on, in the given mode.
    std::string Victim() const { return fs.root + "/victim"; }

    struct Case {
        const char* what;
        const char* swapped;   // the folder below C: swapped for a link to the victim's folder
        std::string victimEntry;  // what in the victim's folder must keep its mode
        mode_t victimMode;
        bool victimIsFolder;
        // Where the victim's file goes whole when the swap comes before the operation first looks
        // (the name then leads there, and the file moves with its mode); empty: it stays.
        std::string movedTo;
        std::function<void(SwappedAttributes&)> prepare;
        std::function<void(SwappedAttributes&)> run;
        std::function<void(SwappedAttributes&)> checkUnswapped;
    };

    // Runs the case unswapped once to count its look-ups, then once with the swap planted before
    // each of them (a folder the operation makes is swapped once it is there); the victim's entry
    // keeps its mode and its bytes every time.
    void RunEveryMoment(const Case& c)
    {
        const std::string swapped = H(c.swapped), aside = H(std::string(c.swapped) + ".real");
        long counted = 0;
        kvtest::AtEveryLookUp(
            [&] { Reset(c); },
            [&] { c.run(*this); },
            [&] { kvtest::SwapFolderForLink(swapped, aside, Victim()); },
            [&](long n, long lookups) {
                SCOPED_TRACE(testing::Message() << c.what << ", swapped before look-up " << n << " of " << lookups);
                counted = lookups;
                if (n == 0)
                    c.checkUnswapped(*this);
                const std::string victim = Victim() + "/" + c.victimEntry;
                const std::string seen = !c.movedTo.empty() && !fsys::exists(victim) ? H(c.movedTo) : victim;
                EXPECT_EQ(ModeOf(seen), c.victimMode) << "the victim's entry changed its mode";
                if (!c.victimIsFolder) {
                    EXPECT_EQ(ReadAll(seen), "theirs");
                }
                return true;
            });
        ASSERT_GT(counted, 0);
    }

private:
    void Reset(const Case& c)
    {
        for (const std::string& p : {H("pub"), H("pub.real"), H("dst"), H("dst.real"), H("src"), H("src.real"),
                                     fs.root + "/d/copy", Victim()})
            fsys::remove_all(p);
        const std::string victim = Victim() + "/" + c.victimEntry;
        if (c.victimIsFolder)
            fsys::create_directories(victim);
        else
            WriteAll(victim, "theirs");
        ASSERT_EQ(::chmod(victim.c_str(), c.victimMode), 0);
        c.prepare(*this);
        answers.errors.assign(100, ErrorAnswer::Skip);
        answers.overwrite.assign(100, OverwriteAnswer::Skip);
        NewRun();
    }
};

TEST_F(SwappedAttributes, AMovedEntrysAttributesStayWithTheEntryTheMoveHolds)
{
    // A read-only file renamed into another folder: its protection is lifted for the rename and
    // given back to the moved file.
    const auto prepare = [](SwappedAttributes& t) {
        WriteAll(t.H("pub/f.txt"), "mine");
        ASSERT_EQ(::chmod(t.H("pub/f.txt").c_str(), 0444), 0);
        fsys::create_directories(t.H("dst"));
    };
    const auto run = [](SwappedAttributes& t) {
        char target[260] = "C:\\dst\\f.txt";
        (void)MoveRenameOneFile(t.Run(), "C:\\pub\\f.txt", target);
    };
    const auto moved = [](SwappedAttributes& t) {
        EXPECT_EQ(ReadAll(t.H("dst/f.txt")), "mine");
        EXPECT_EQ(t.ModeOf(t.H("dst/f.txt")), mode_t(0444)) << "the moved file keeps its protection";
    };
    const std::vector<Case> cases = {
        // The source's folder swapped: a read-only file of the same name there never loses it.
        {"the source's folder", "pub", "f.txt", 0444, false, "dst/f.txt", prepare, run, moved},
        // The target's folder swapped: a writable file of the same name there never gains it.
        {"the target's folder", "dst", "f.txt", 0644, false, "", prepare, run, moved},
    };
    for (const Case& c : cases)
        RunEveryMoment(c);
}

TEST_F(SwappedAttributes, ACopiedFolderTakesTheAttributesOfTheFolderTheCopyHolds)
{
    // A writable folder copied: the copy is writable, whatever folder the source's name leads to
    // by the time the copy's folder is made.
    const Case c{"the source folder", "src", "", 0555, true, "",
                 [](SwappedAttributes& t) { WriteAll(t.H("src/a.txt"), "a"); },
                 [](SwappedAttributes& t) {
                     std::int64_t total = 0;
                     (void)CopyDirectoryTree(t.Run(), "C:\\", "D:\\", "src", "copy", "", fokCopy, false, total,
                                             false, nullptr);
                     const std::string copy = t.fs.root + "/d/copy";
                     // The source's own file in the copy: the copy is of the source, not of the
                     // folder a swap before the copy's first look made the source's name lead to.
                     if (fsys::exists(copy + "/a.txt")) {
                         EXPECT_NE(t.ModeOf(copy) & S_IWUSR, 0u) << "the copy took another folder's read-only bit";
                     }
                 },
                 [](SwappedAttributes& t) {
                     EXPECT_EQ(ReadAll(t.fs.root + "/d/copy/a.txt"), "a");
                 }};
    RunEveryMoment(c);
}

TEST_F(SwappedAttributes, ACopiedFileTakesItsAttributesInTheFolderTheCopyHolds)
{
    // A read-only file copied with its folder: its copy is read-only, and a writable file of the
    // same name where the target folder's name leads once it is swapped stays writable.
    const Case c{"the target folder", "dst/copy", "f.txt", 0644, false, "",
                 [](SwappedAttributes& t) {
                     WriteAll(t.H("src/f.txt"), "mine");
                     ASSERT_EQ(::chmod(t.H("src/f.txt").c_str(), 0444), 0);
                     fsys::create_directories(t.H("dst"));
                 },
                 [](SwappedAttributes& t) {
                     std::int64_t total = 0;
                     (void)CopyDirectoryTree(t.Run(), "C:\\", "C:\\dst", "src", "copy", "", fokCopy, false, total,
                                             false, nullptr);
                 },
                 [](SwappedAttributes& t) {
                     EXPECT_EQ(ReadAll(t.H("dst/copy/f.txt")), "mine");
                     EXPECT_EQ(t.ModeOf(t.H("dst/copy/f.txt")) & S_IWUSR, 0u) << "the copy keeps its protection";
                 }};
    RunEveryMoment(c);
}

// A single file copied or moved outside a tree: it is opened once in its held folder and its copy
// made, named and given its attributes in the held target folder; a move deletes the source it
// copied from its held folder; a drive's time keeping is learnt from the copy itself.
TEST_F(SwappedAttributes, ASingleFilesCopyGoesThroughTheFoldersItHolds)
{
    const auto prepare = [](SwappedAttributes& t, const char* folder, mode_t mode) {
        const std::string source = t.H(std::string(folder) + "/f.txt");
        WriteAll(source, "mine");
        ASSERT_EQ(::chmod(source.c_str(), mode), 0);
        // A time no copy made now has by chance.
        const struct timespec old[2] = {{978307200, 0}, {978307200, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), old, 0), 0);
        fsys::create_directories(t.H("dst"));
    };
    const auto copy = [](SwappedAttributes& t, const char* from, int kind) {
        TimeKeepingDrives = 0;
        char target[260] = "C:\\dst\\f.txt";
        (void)CopyOneFile(t.Run(), from, target, kind, false, false, nullptr);
        // Where the copy stands in the target folder it held, the drive is known to keep times.
        const std::string placed = fsys::is_symlink(t.H("dst")) ? t.H("dst.real/f.txt") : t.H("dst/f.txt");
        if (ReadAll(placed) == "mine") {
            EXPECT_TRUE(DriveKeepsTimes("C:\\dst\\f.txt")) << "the copy's time was read from another file";
        }
    };
    const std::vector<Case> cases = {
        // The target's folder swapped: a writable file of the same name there never becomes read-only.
        {"a copy's target folder", "dst", "f.txt", 0644, false, "",
         [&](SwappedAttributes& t) { prepare(t, "src", 0444); },
         [&](SwappedAttributes& t) { copy(t, "C:\\src\\f.txt", 1); },
         [](SwappedAttributes& t) {
             EXPECT_EQ(ReadAll(t.H("dst/f.txt")), "mine");
             EXPECT_EQ(t.ModeOf(t.H("dst/f.txt")) & S_IWUSR, 0u) << "the copy keeps its protection";
         }},
        // The source's folder swapped: a file of the same name there is never deleted in its place.
        {"a move's source folder", "pub", "f.txt", 0644, false, "dst/f.txt",
         [&](SwappedAttributes& t) { prepare(t, "pub", 0644); },
         [&](SwappedAttributes& t) { copy(t, "C:\\pub\\f.txt", 3); },
         [](SwappedAttributes& t) {
             EXPECT_EQ(ReadAll(t.H("dst/f.txt")), "mine");
             EXPECT_FALSE(fsys::exists(t.H("pub/f.txt"))) << "the moved file's source stayed";
         }},
    };
    for (const Case& c : cases)
        RunEveryMoment(c);
}

}  // namespace
