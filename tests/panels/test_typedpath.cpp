// Typed paths and parent paths, as tables.
#include <gtest/gtest.h>

#include <cstring>

#include "panelfixture.h"
#include "panels/typedpath.h"

namespace {

using paneltest::PanelFixture;

class TypedPath : public PanelFixture {};

TEST_F(TypedPath, ExpandTable)
{
    struct Row {
        const char* typed;
        const char* current;
        const char* result;
    };
    // Each dot beyond the first climbs one level, so "..." goes up two and "...." three, never
    // above the root. Dots followed by other characters are ordinary names. Blanks at the end of a
    // part are dropped. A leading backslash keeps the current drive, or the current server and
    // share.
    const Row rows[] = {
        {"..\\other", "d:\\a\\b", "d:\\a\\other"},
        {"...", "d:\\a\\b", "d:\\"},
        {"\\x", "d:\\a\\b", "d:\\x"},
        {"sub", "d:\\a\\b", "d:\\a\\b\\sub"},
        {"sub", "d:\\a\\b\\", "d:\\a\\b\\sub"},
        {"d:\\a\\.\\b", "c:\\", "d:\\a\\b"},
        {"d:\\..\\x", "c:\\", "d:\\x"},
        {"d:\\a\\.profile", "c:\\", "d:\\a\\.profile"},
        {"d:\\a\\..x", "c:\\", "d:\\a\\..x"},
        {"d:\\a \\b  ", "c:\\", "d:\\a\\b"},
        {"d:name", "c:\\", "d:\\name"},
        {"\\\\server\\share\\x", "c:\\", "\\\\server\\share\\x"},
        {"\\y", "\\\\server\\share\\dir", "\\\\server\\share\\y"},
        {"d:\\a\\b\\c\\....\\z", "c:\\", "d:\\z"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.typed) + " in " + r.current);
        // The buffer is both input and result: 259 characters of room and the closing zero.
        char path[260];
        std::strcpy(path, r.typed);
        EXPECT_TRUE(ExpandPanelPath(path, r.current, 259, LeftPanel));
        EXPECT_STREQ(path, r.result);
    }
}

TEST_F(TypedPath, ABareDriveTakesTheOtherPanelsDirectoryOrTheDrivesOwn)
{
    std::filesystem::create_directories(world.fs.root + "/d/data");
    std::filesystem::create_directories(world.fs.root + "/d/kept");
    SetPanelPathRaw(RightPanel, "d:\\data");
    char path[260] = "d:";
    ASSERT_TRUE(ExpandPanelPath(path, "c:\\", 259, LeftPanel));
    EXPECT_STREQ(path, "d:\\data\\") << "the other panel's directory";
    // With the right panel off drive D:, its path no longer answers for "d:". Changing to c:
    // afterwards leaves d:\kept as D:'s remembered directory without being the current one.
    SetPanelPathRaw(RightPanel, "c:\\");
    FsChDirRemember("d:\\kept");
    FsChDir("c:\\");
    std::strcpy(path, "d:");
    ASSERT_TRUE(ExpandPanelPath(path, "c:\\", 259, LeftPanel));
    EXPECT_STRCASEEQ(path, "d:\\kept") << "the remembered directory of the drive";
    SetPanelPathRaw(RightPanel, "z:\\");
    std::strcpy(path, "c:");
    ASSERT_TRUE(ExpandPanelPath(path, "c:\\here", 259, LeftPanel));
    EXPECT_STREQ(path, "c:\\here") << "the current path is on that drive";
}

// The 200 typed characters alone exceed the room of 100. The buffer is larger than that limit, so
// the refusal comes from the limit passed in.
TEST_F(TypedPath, APathBeyondItsRoomIsRefusedNotCut)
{
    char path[512];
    std::strcpy(path, std::string(200, 'n').c_str());
    EXPECT_FALSE(ExpandPanelPath(path, "d:\\somewhere\\deep", 100, LeftPanel));
    EXPECT_EQ(std::string(path), std::string(200, 'n')) << "left as typed";
}

TEST_F(TypedPath, CutToParentTable)
{
    struct Row {
        const char* in;
        const char* out;
    };
    // A closing separator does not count as a level. Drive roots and server shares come back
    // unchanged. Paths on "0:" use forward slashes, yet cutting "0:/pub/" to its root gives "0:\",
    // while "0:/" itself stays as it is.
    const Row rows[] = {
        {"d:\\a\\b\\", "d:\\a"}, {"d:\\a\\b", "d:\\a"},       {"d:\\a", "d:\\"},
        {"d:\\", "d:\\"},        {"\\\\server\\share", "\\\\server\\share"},
        {"\\\\server\\share\\", "\\\\server\\share\\"},       {"0:/pub/dir", "0:/pub"},
        {"0:/pub/dir/", "0:/pub"}, {"0:/pub/", "0:\\"},      {"0:/", "0:/"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.in);
        char path[260];
        std::strcpy(path, r.in);
        CutToParentDir(path);
        EXPECT_STREQ(path, r.out);
    }
}

}  // namespace
