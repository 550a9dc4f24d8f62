// The folders that a delete, a move or a rename never takes: names that leave their folder, a
// drive's root by any spelling (also a folder that is another drive's root), and the folder each
// refusal names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/guardedtarget.h"
#include "platform/host/safeopen.h"
#include "fsworld.h"

namespace {

TEST(GuardedNames, NamesThatLeaveTheirFolder)
{
    const struct {
        const char* name;
        bool leaves;
    } rows[] = {
        {".", true},        {"..", true},      {".\\.", true},     {"x\\..", true},  {"x/..", true},
        {"", true},         {"\\", true},      {". ", true},       {".. ", true},    {"...", true},
        {"a\\.\\b", true},  {"  ", true},      {"a", false},       {".hidden", false}, {"a.", false},
        {"a..b", false},    {"Docs\\sub", false}, {"..x", false},  {"x ", false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(NameLeavesItsFolder(r.name), r.leaves) << '"' << r.name << '"';
}

class GuardedPaths : public ::testing::Test {
protected:
    void SetUp() override
    {
        // E: is a folder inside C:, as a mounted volume below the home folder is.
        world.Build(fstest::kLong, "E={root}/home/mnt\nZ={root}/z\n");
        for (const char* d : {"/home/left/a", "/home/mnt", "/z"})
            std::filesystem::create_directories(world.root + d);
    }
    fstest::World world;
};

TEST_F(GuardedPaths, ADrivesRootAndTheFolderItselfAreRefusedAndNamed)
{
    const struct {
        const char* dir;
        const char* name;
        bool guarded;
        const char* shown;
    } rows[] = {
        {"C:\\", ".\\.", true, "C:\\"},           // the tree view's root entry
        {"Z:\\", ".\\.", true, "Z:\\"},
        {"C:\\left\\", ".", true, "C:\\left"},
        {"C:\\left", "..", true, "C:\\"},
        {"C:\\left\\", "a\\..", true, "C:\\left"},
        {"C:\\left\\", "...", true, "C:\\"},     // two levels up, as a typed path takes it
        {"C:\\", "mnt", true, "C:\\mnt"},         // the root of E:
        {"Z:\\", "..", true, "Z:\\"},            // never above the root
        {"C:\\left\\", "a", false, ""},
        {"C:\\", "left", false, ""},
    };
    for (const auto& r : rows) {
        std::string shown;
        EXPECT_EQ(IsGuardedEntry(r.dir, r.name, shown), r.guarded) << r.dir << " + " << r.name;
        EXPECT_EQ(shown, r.shown) << r.dir << " + " << r.name;
    }
    std::string shown;
    EXPECT_TRUE(IsGuardedPath("C:\\.\\.", shown));
    EXPECT_EQ(shown, "C:\\");
    EXPECT_TRUE(IsGuardedPath("E:\\", shown));
    EXPECT_FALSE(IsGuardedPath("C:\\left\\a\\", shown));
    EXPECT_FALSE(IsGuardedPath("C:\\mnt", shown, false)) << "a file's name is not looked at on the disk";
}

TEST_F(GuardedPaths, AFolderOrOneAboveIt)
{
    EXPECT_TRUE(IsFolderOrAbove("C:\\left", "C:\\left\\a"));
    EXPECT_TRUE(IsFolderOrAbove("C:\\LEFT\\A\\", "C:\\left\\a"));
    EXPECT_TRUE(IsFolderOrAbove("C:\\", "C:\\left"));
    EXPECT_FALSE(IsFolderOrAbove("C:\\le", "C:\\left"));
    EXPECT_FALSE(IsFolderOrAbove("C:\\left\\a", "C:\\left"));
    EXPECT_FALSE(IsFolderOrAbove("Z:\\left", "C:\\left"));
}

// The folder of an entry named by its full path: the folder the user chose is taken as it stands
// (a link the user keeps there is followed), every folder below it, or below the drive's root
// for an entry elsewhere, never through a link.
TEST_F(GuardedPaths, TheFolderOfAFullNameIsHeldBelowTheChosenFolderOnly)
{
    namespace fs = std::filesystem;
    const std::string home = world.root + "/home";
    fs::create_directories(world.root + "/real/sub");
    fs::create_directories(home + "/left/b");
    fs::create_directory_symlink(world.root + "/real", home + "/chosen");
    fs::create_directory_symlink(world.root + "/real", home + "/left/a/link");
    for (const char* f : {"/real/sub/x.txt", "/home/left/b/y.txt"})
        std::ofstream(world.root + f) << "x";
    const struct {
        const char* path;
        const char* trusted;
        WORD error;
    } rows[] = {
        {"C:\\chosen\\sub\\x.txt", "C:\\chosen\\", 0},                        // the chosen folder is a link
        {"C:\\left\\a\\link\\sub\\x.txt", "C:\\left\\", kvhost::kErrLinkInTheWay},  // a link below it
        {"C:\\chosen\\sub\\x.txt", "C:\\left\\", kvhost::kErrLinkInTheWay},   // elsewhere: from the root
        {"C:\\left\\b\\y.txt", "C:\\chosen\\", 0},
        {"C:\\left\\b\\y.txt", "", 0},
        {"C:\\", "", 5},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.path) + " below " + r.trusted);
        const FolderOfEntry held = HoldFolderOfEntry(r.path, r.trusted);
        EXPECT_EQ(held.error, r.error);
        EXPECT_EQ(held.folder.IsOpen(), r.error == 0);
    }
}

}  // namespace
