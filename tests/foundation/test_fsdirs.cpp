// Folders through the file-system layer: rename that never replaces, folders, per-drive current
// directories, remembered directories, attributes with and without extended attributes, the
// recycle bin, and what a path names.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/xattr.h>

#include "fsworld.h"

namespace {

using fstest::Mode;

class FsDirs : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override { world.Build(GetParam()); }
    bool HostExists(const std::string& rel) { return std::filesystem::exists(world.home + "/" + rel); }
    fstest::World world;
};

TEST_P(FsDirs, RenameRefusesAnExistingTargetAndMovesWithinTheDrive)
{
    world.Write("a.txt", "A");
    world.Write("b.txt", "B");
    FsRename("C:\\a.txt", "C:\\b.txt");
    EXPECT_EQ(LastFileError, GetParam().longNames ? 183 : 5);
    EXPECT_TRUE(HostExists("a.txt"));
    FsMkDir("C:\\sub");
    ASSERT_EQ(LastFileError, 0);
    FsRename("C:\\a.txt", "C:\\sub\\c.txt");
    EXPECT_EQ(LastFileError, 0);
    EXPECT_TRUE(HostExists("sub/c.txt"));
    EXPECT_FALSE(HostExists("a.txt"));
}

TEST_P(FsDirs, MakeAndRemoveFolders)
{
    FsMkDir("C:\\made");
    EXPECT_EQ(LastFileError, 0);
    FsMkDir("C:\\made");
    EXPECT_EQ(LastFileError, GetParam().longNames ? 183 : 5);
    FsMkDir("C:\\no\\such");
    EXPECT_EQ(LastFileError, 3);
    world.Write("made/file");
    FsRmDir("C:\\made");
    EXPECT_EQ(LastFileError, GetParam().longNames ? 145 : 5);
    FsDeleteFile("C:\\made\\file", false);
    EXPECT_EQ(LastFileError, 0);
    FsRmDir("C:\\made");
    EXPECT_EQ(LastFileError, 0);
    EXPECT_FALSE(HostExists("made"));
}

TEST_P(FsDirs, EachDriveKeepsItsOwnCurrentDirectory)
{
    std::filesystem::create_directories(world.home + "/docs");
    std::filesystem::create_directories(world.root + "/d/music");
    char buf[MAX_PATH];
    FsChDirPathRemember("C:\\docs\\");
    ASSERT_EQ(LastFileError, 0);
    FsChDirPathRemember("D:\\music");
    ASSERT_EQ(LastFileError, 0);
    EXPECT_STREQ(FsGetDir(buf, 0, sizeof buf), GetParam().longNames ? "D:\\music" : "D:\\MUSIC");
    EXPECT_STREQ(FsGetDir(buf, 3, sizeof buf), GetParam().longNames ? "C:\\docs" : "C:\\DOCS");
    FsChDir("C:");
    EXPECT_EQ(LastFileError, 0);
    EXPECT_STREQ(FsGetDir(buf, 0, sizeof buf), GetParam().longNames ? "C:\\docs" : "C:\\DOCS");
    // A relative name is taken in the current directory of the current drive.
    world.Write("docs/here.txt");
    EXPECT_TRUE(FsExists("here.txt"));
    FsChDir("Q:\\");
    EXPECT_NE(LastFileError, 0);
}

TEST_P(FsDirs, ChDirPathDropsOneTrailingBackslashButKeepsTheRoot)
{
    std::filesystem::create_directories(world.home + "/dir");
    char buf[MAX_PATH];
    FsChDirPath("C:\\");
    EXPECT_EQ(LastFileError, 0);
    EXPECT_STREQ(FsGetDir(buf, 0, sizeof buf), "C:\\");
    FsChDirPath("C:\\DIR\\");
    EXPECT_EQ(LastFileError, 0);
    EXPECT_STREQ(FsGetDir(buf, 0, sizeof buf), GetParam().longNames ? "C:\\dir" : "C:\\DIR");
}

TEST_P(FsDirs, RememberedDirectories)
{
    EXPECT_STREQ(FsGetDriveDir('[', false), "");
    EXPECT_EQ(LastFileError, 3);
    EXPECT_STREQ(FsGetDriveDir('1', true), "");
    EXPECT_EQ(LastFileError, 3);
    EXPECT_STREQ(FsGetDriveDir('d', true), "D:\\");
    EXPECT_EQ(LastFileError, 0);
    FsSetDriveDir("D:\\music");
    FsSetDriveDir("D:\\TEMP\\_kv\\x");  // the program's own temporary folder is never remembered
    EXPECT_STREQ(FsGetDriveDir('D', false), "D:\\music");
    EXPECT_STREQ(FsGetDriveDir('D', true), "D:\\");  // gone: dropped, back to the root
    EXPECT_EQ(LastFileError, 3);
}

TEST_P(FsDirs, AskingAboutARootLeavesTheCurrentDirectoryAlone)
{
    std::filesystem::create_directories(world.root + "/d/deep");
    char before[MAX_PATH], after[MAX_PATH];
    FsChDirPath("D:\\deep");
    FsGetDir(before, 0, sizeof before);
    EXPECT_EQ(FsPathKind("D:\\"), 2);
    EXPECT_EQ(FsPathKind("Q:\\"), 0);
    FsGetDir(after, 0, sizeof after);
    EXPECT_STREQ(before, after);
}

TEST_P(FsDirs, PathKinds)
{
    world.Write("file.txt");
    std::filesystem::create_directories(world.home + "/folder");
    EXPECT_EQ(FsPathKind(nullptr), 0);
    EXPECT_EQ(FsPathKind("C:\\file.txt"), 1);
    EXPECT_EQ(FsPathKind("C:\\FOLDER\\"), 2);
    EXPECT_EQ(FsPathKind("C:\\nothing"), 0);
    EXPECT_NE(LastFileError, 0);
    EXPECT_TRUE(FsIsDirectory("C:\\"));
}

struct AttrRow {
    const char* name;
    WORD set;
    WORD withXattr;
    WORD withoutXattr;
};

TEST_P(FsDirs, AttributesWithAndWithoutExtendedAttributes)
{
    const AttrRow rows[] = {
        {"plain.txt", 0x00, 0x00, 0x20},  // nothing stored: files show archive
        {"arch.txt", 0x20, 0x20, 0x20},
        {"ro.txt", 0x21, 0x21, 0x21},     // read-only lives in the permission bits
        {"sys.txt", 0x24, 0x24, 0x20},    // system needs a place to be kept
        {"hid.txt", 0x02, 0x02, 0x20},
        {".dot", 0x00, 0x02, 0x22},       // a dot name is always hidden
    };
    for (bool xattrs : {true, false}) {
        fstest::World w;
        w.Build(GetParam(), "", "", xattrs);
        // tmpfs and some others have no user attributes: then both columns read as without.
        w.Write("probe");
        const bool hostHasXattrs = ::setxattr((w.home + "/probe").c_str(), "user.test", "1", 1, 0) == 0;
        for (size_t i = 0; i < std::size(rows); ++i) {
            SCOPED_TRACE(::testing::Message() << "row " << i << " " << rows[i].name << " xattrs " << xattrs);
            w.Write(rows[i].name);
            const std::string win = std::string("C:\\") + rows[i].name;
            FsSetAttr(win.c_str(), rows[i].set);
            EXPECT_EQ(LastFileError, 0);
            const WORD expected = (xattrs && hostHasXattrs) ? rows[i].withXattr : rows[i].withoutXattr;
            EXPECT_EQ(FsGetAttr(win.c_str()) & 0x3F, expected);
            FsSetAttr(win.c_str(), 0);
        }
    }
}

TEST_P(FsDirs, RecycleBinDeleteGoesToTheTrashOrFailsWithoutDeleting)
{
    world.Write("gone.txt", "bye");
    FsDeleteFile("C:\\gone.txt", true);
    if (std::string(GetParam().version) != "3.1") {
        EXPECT_EQ(LastFileError, 0);
        EXPECT_FALSE(HostExists("gone.txt"));
        const std::string trash = world.root + "/data/Trash";
        EXPECT_TRUE(std::filesystem::exists(trash + "/files/gone.txt"));
        std::ifstream info(trash + "/info/gone.txt.trashinfo");
        std::stringstream text;
        text << info.rdbuf();
        EXPECT_NE(text.str().find("Path=" + world.home + "/gone.txt"), std::string::npos) << text.str();
        // The desktop's own tool lists it.
        if (std::system("command -v trash-list >/dev/null 2>&1") == 0) {
            const std::string cmd = "XDG_DATA_HOME='" + world.root + "/data' trash-list 2>/dev/null";
            FILE* p = ::popen(cmd.c_str(), "r");
            char line[1024] = {};
            std::string all;
            while (p != nullptr && std::fgets(line, sizeof line, p) != nullptr)
                all += line;
            if (p != nullptr)
                ::pclose(p);
            EXPECT_NE(all.find(world.home + "/gone.txt"), std::string::npos) << all;
        }
    } else {
        // Windows 3.1 has no recycle bin: the delete fails and the file stays.
        EXPECT_EQ(LastFileError, 5);
        EXPECT_TRUE(HostExists("gone.txt"));
    }
}

TEST_P(FsDirs, TemporaryFileNamesAreFreshAndPrivate)
{
    char name[MAX_PATH] = {};
    const WORD n = FsGetTempFileName(0, "KV", 0, name);
    ASSERT_NE(n, 0);
    EXPECT_NE(std::string(name).find("~KV"), std::string::npos);
    EXPECT_NE(std::string(name).find(".TMP"), std::string::npos);
    EXPECT_TRUE(FsExists(name));
    struct stat st {};
    ASSERT_EQ(::stat((world.root + "/tmp/korvane-" + std::to_string(::getuid())).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    char second[MAX_PATH] = {};
    EXPECT_NE(FsGetTempFileName(0, "KV", 0, second), n);
}

// The numbers come from a random source, not from the time and the process id: names made and
// removed again within one moment do not repeat (with the time and the process id as the
// source, every one of them would be the same).
TEST_P(FsDirs, TemporaryNumbersCannotBeForeseen)
{
    std::set<WORD> numbers;
    for (int i = 0; i < 20; ++i) {
        char name[MAX_PATH] = {};
        const WORD n = FsGetTempFileName(0, "KV", 0, name);
        ASSERT_NE(n, 0);
        numbers.insert(n);
        FsDeleteFile(name, false);
        ASSERT_FALSE(FsExists(name));
    }
    EXPECT_GE(numbers.size(), 15u);
}

INSTANTIATE_TEST_SUITE_P(Modes, FsDirs, ::testing::Values(fstest::kDos, fstest::kLong, fstest::kNtDos),
                         fstest::ModeName);

}  // namespace
