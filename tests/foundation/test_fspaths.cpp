// Path forms through the file-system layer: 8.3 names, short and long forms, comparing,
// containing and splitting paths, %systemroot%.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "fsworld.h"

namespace {

using fstest::Mode;

// Checks the path functions of the layer with long names on and off: shortening, finding stored
// names, comparing, containing, splitting and expanding. Some work on the text alone, such as
// FsSplitPath, while FsShortPathName, FsLongPathName and FsSamePath also depend on what exists on
// the disk, so their tests first write files under world.home, which the layer shows as C:\. Where
// the modes differ, a test picks its expected text by GetParam().longNames.
class FsPaths : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override { world.Build(GetParam()); }
    fstest::World world;
};

TEST_P(FsPaths, MakeShortName)
{
    struct Row {
        const char* in;
        const char* longMode;
        const char* dosMode;
    };
    // In both modes only the last dot separates an extension; earlier and leading dots become
    // underscores, spaces are dropped and case is kept. DOS mode then cuts to 8.3, so
    // verylongname.html becomes verylong.htm.
    const Row rows[] = {
        {"a.b.c", "a_b.c", "a_b.c"},
        {".profile", "_profile", "_profile"},
        {"verylongname.html", "verylongname.html", "verylong.htm"},
        {"NEW FILE.TEXT", "NEWFILE.TEXT", "NEWFILE.TEX"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.in);
        char buf[MAX_PATH];
        // The name is rewritten in place, so it needs a writable copy of the literal.
        std::strcpy(buf, r.in);
        FsMakeShortName(buf);
        EXPECT_STREQ(buf, GetParam().longNames ? r.longMode : r.dosMode);
    }
}

TEST_P(FsPaths, ShortPathNameOfMissingAndExistingNames)
{
    std::filesystem::create_directories(world.home + "/NEWDIR");
    world.Write("Program Files/App/Tool.exe");
    char out[MAX_PATH];
    // NEWDIR exists but the file does not: a missing last name is shortened by rule, and that is
    // no error.
    FsShortPathName("C:\\NEWDIR\\NEW FILE.TEXT", out);
    EXPECT_STREQ(out, GetParam().longNames ? "C:\\NEWDIR\\NEWFILE.TEXT" : "C:\\NEWDIR\\NEWFILE.TEX");
    EXPECT_EQ(LastFileError, 0);
    FsShortPathName("c:\\", out);
    EXPECT_STREQ(out, "C:\\");
    FsShortPathName("\\", out);
    EXPECT_STREQ(out, "\\");
    FsShortPathName("D:NAME", out);
    EXPECT_STREQ(out, "D:NAME");
    // An existing long folder goes by its alias, which leads back to it. DOS does not see long
    // names: there the name is only shortened.
    if (!GetParam().longNames)
        return;
    FsShortPathName("C:\\Program Files\\App\\Tool.exe", out);
    // The alias itself is up to the layer, so the test asks only that it has no space and reaches
    // the same file.
    EXPECT_EQ(std::string(out).find(' '), std::string::npos) << out;
    EXPECT_TRUE(FsExists(out)) << out;
    EXPECT_TRUE(FsSamePath(out, "C:\\Program Files\\App\\Tool.exe"));
}

TEST_P(FsPaths, LongPathNameGivesTheNamesAsStored)
{
    world.Write("Program Files/Read Me.txt");
    char shortForm[MAX_PATH], longForm[MAX_PATH];
    FsShortPathName("C:\\Program Files\\Read Me.txt", shortForm);
    FsLongPathName(shortForm, longForm);
    // The round trip restores the stored spelling in long mode; in DOS mode the path comes back as
    // it was given.
    EXPECT_STREQ(longForm, GetParam().longNames ? "C:\\Program Files\\Read Me.txt" : shortForm);
}

TEST_P(FsPaths, SamePathLooksAtTheFileNotTheText)
{
    world.Write("Data.txt", "one");
    world.Write("data.txt", "two");
    world.Write("only.txt");
    // No other spelling of only.txt exists, so a name in another case finds the same file.
    EXPECT_TRUE(FsSamePath("C:\\only.txt", "c:\\ONLY.TXT"));
    // Two Linux files whose names differ in case are two files.
    EXPECT_FALSE(FsSamePath("C:\\Data.txt", "C:\\data.txt"));
    ASSERT_EQ(::symlink((world.home + "/only.txt").c_str(), (world.home + "/alias.txt").c_str()), 0);
    EXPECT_TRUE(FsSamePath("C:\\alias.txt", "C:\\only.txt"));
}

// The result is a pointer, null when the second path is not contained. Case is ignored, and a
// match must end where a component ends: C:\Docs is a text prefix of C:\Docs2 but does not contain
// it. A part without a drive may match in the middle.
TEST_P(FsPaths, PathContainsWholeComponentsOnly)
{
    EXPECT_NE(FsPathContains("C:\\Docs\\Sub", "c:\\docs"), nullptr);
    EXPECT_EQ(FsPathContains("C:\\Docs2\\Sub", "C:\\Docs"), nullptr);
    EXPECT_EQ(FsPathContains("C:\\DIR", "C:\\DI"), nullptr);
    EXPECT_NE(FsPathContains("C:\\A\\B\\C", "\\B"), nullptr);
}

TEST_P(FsPaths, SplitPath)
{
    struct Row {
        const char* path;
        const char* dir;
        const char* name;
        const char* ext;
        int flags;
    };
    // The flags add up: 1 for an extension, 2 for a name, 4 for a directory, 8 for wildcards, so
    // D:\*.TXT gives 15. A lone dot is returned as the extension but does not set 1, hence 6. Only
    // a root directory keeps its trailing backslash.
    const Row rows[] = {
        {"D:", "", "D:", "", 2},
        {"D:\\*.TXT", "D:\\", "*", ".TXT", 15},
        {"C:\\DIR\\FILE.TXT", "C:\\DIR", "FILE", ".TXT", 7},
        {"C:\\DIR\\FILE.", "C:\\DIR", "FILE", ".", 6},
        {"name", "", "name", "", 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        char dir[MAX_PATH], name[MAX_PATH], ext[MAX_PATH];
        EXPECT_EQ(FsSplitPath(r.path, dir, name, ext), r.flags);
        EXPECT_STREQ(dir, r.dir);
        EXPECT_STREQ(name, r.name);
        EXPECT_STREQ(ext, r.ext);
    }
}

TEST_P(FsPaths, ExpandSystemRoot)
{
    // Replaces any value from the host's environment, so the expected texts are fixed.
    setenv("SystemRoot", "C:\\WINNT", 1);
    char path[MAX_PATH] = "%SystemRoot%\\system32\\x.exe";
    FsExpandSystemRoot(path, sizeof path);
    EXPECT_STREQ(path, "C:\\WINNT\\system32\\x.exe");
    char small[13] = "%systemroot%";
    // The size counts the terminator: 6 leaves room for the five characters C:\WI.
    FsExpandSystemRoot(small, 6);  // cut to the size given
    EXPECT_STREQ(small, "C:\\WI");
    char other[MAX_PATH] = "C:\\%systemroot%";
    FsExpandSystemRoot(other, sizeof other);
    EXPECT_STREQ(other, "C:\\%systemroot%");  // only at the start
}

INSTANTIATE_TEST_SUITE_P(Modes, FsPaths, ::testing::Values(fstest::kDos, fstest::kLong), fstest::ModeName);

}  // namespace
