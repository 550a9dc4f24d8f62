// The folders that a delete, a move or a rename never takes: names that leave their folder, a
// drive's root by any spelling (also a folder that is another drive's root), and the folder each
// refusal names.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/guardedtarget.h"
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

}  // namespace
