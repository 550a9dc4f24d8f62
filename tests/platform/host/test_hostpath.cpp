// Resolving Windows paths to host paths: exact names, names in another case, aliases, new names,
// missing folders, links, and changes made by another process between two calls.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/host/hosterror.h"
#include "platform/host/hostfolder.h"
#include "platform/host/hostpath.h"

namespace {

namespace fs = std::filesystem;

class HostPath : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/kvpathXXXXXX";
        root_ = mkdtemp(tmpl);
        setenv("HOME", root_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ + "/.config").c_str(), 1);
        kvhost::ReloadHostState();  // C: is this test's folder
        kvhost::ForgetFolderListings();
        fs::create_directories(root_ + "/Dir/sub");
        std::ofstream(root_ + "/Dir/file.txt") << "x";
        std::ofstream(root_ + "/Dir/A long name.text") << "x";
        std::ofstream(root_ + "/Dir/co:lon") << "x";
        fs::create_symlink("file.txt", root_ + "/Dir/link");
    }
    void TearDown() override { fs::remove_all(root_); }

    // Runs a shell command line as another process would change the folder.
    static void Other(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

    std::string root_;
};

TEST_F(HostPath, ResolvesExactCaseAliasNewAndMissingNames)
{
    struct Row {
        const char* windows;
        const char* host;         // below the test's folder
        const char* found;        // the Windows path found, "" when it is the one asked for
        WORD error;
        bool exists;
    };
    const Row rows[] = {
        {"C:\\Dir\\file.txt", "/Dir/file.txt", "", 0, true},
        {"C:\\DIR\\FILE.TXT", "/Dir/file.txt", "C:\\Dir\\file.txt", 0, true},
        {"C:\\Dir\\FILE.TXT", "/Dir/file.txt", "C:\\Dir\\file.txt", 0, true},
        {"C:\\Dir\\new file.txt", "/Dir/new file.txt", "", 0, false},
        {"C:\\dir\\New File.txt", "/Dir/New File.txt", "C:\\Dir\\New File.txt", 0, false},
        {"C:\\Dir\\missing\\x.txt", "/Dir/missing/x.txt", "", kvhost::kErrPathNotFound, false},
        {"C:\\Dir\\file.txt\\x", "/Dir/file.txt/x", "", kvhost::kErrPathNotFound, false},
        {"C:\\Dir\\SUB", "/Dir/sub", "C:\\Dir\\sub", 0, true},
        {"C:\\Dir\\Sub\\new", "/Dir/sub/new", "C:\\Dir\\sub\\new", 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.windows);
        const kvhost::ResolvedPath r = kvhost::ResolveWindowsPath(row.windows);
        EXPECT_EQ(r.error, row.error);
        EXPECT_EQ(r.exists, row.exists);
        EXPECT_EQ(r.host, root_ + row.host);
        EXPECT_EQ(r.windows, *row.found != '\0' ? row.found : row.windows);
        EXPECT_EQ(r.looked, row.exists);
        struct stat st {};
        if (r.exists && ::lstat(r.host.c_str(), &st) == 0) {
            EXPECT_EQ(r.lst.st_ino, st.st_ino);
            EXPECT_EQ(r.lst.st_mode, st.st_mode);
        }
    }
}

// WindowsPathOfTyped: a path typed the Linux way names the folder it names on the deepest drive
// that holds it (C: is this test's home folder, Z: is "/"); a Windows path stays as typed.
// ShownHostPath gives the path back as a Linux user reads it.
TEST_F(HostPath, TypedHostPathsGoThroughTheDriveThatHoldsThem)
{
    struct Row {
        std::string typed;
        std::optional<std::string> windows;
    };
    const Row rows[] = {
        {root_ + "/T/inst/kv", "C:\\T\\inst\\kv"},  // below the home folder: on C:
        {"/opt/kv", "Z:\\opt\\kv"},                   // elsewhere: on the root drive
        {"~/.local/share/korvane", "C:\\.local\\share\\korvane"},
        {"~", "C:\\"},
        {"C:\\typed\\", "C:\\typed\\"},              // a Windows path as it is
        {"\\apps", "\\apps"},
        {"~user/x", "~user/x"},                          // another user's home is no host path here
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(kvhost::WindowsPathOfTyped(rows[i].typed), rows[i].windows);
    }
    EXPECT_EQ(kvhost::ShownHostPath("C:\\.local\\share\\korvane"), root_ + "/.local/share/korvane");
    EXPECT_EQ(kvhost::ShownHostPath("Z:\\opt"), "/opt");
}

TEST_F(HostPath, AnAliasFindsItsLongName)
{
    const std::string alias = kvhost::AliasOf(root_ + "/Dir", "A long name.text");
    ASSERT_NE(alias.find('~'), std::string::npos);
    const kvhost::ResolvedPath r = kvhost::ResolveWindowsPath("C:\\Dir\\" + alias);
    EXPECT_TRUE(r.exists);
    EXPECT_EQ(r.host, root_ + "/Dir/A long name.text");
    EXPECT_EQ(r.windows, "C:\\Dir\\A long name.text");
}

TEST_F(HostPath, MappedNamesStayOneToOneAndLinksAreNotFollowed)
{
    const std::string mapped = kvhost::WindowsNameOf("co:lon");
    ASSERT_NE(mapped, "co:lon");
    for (const std::string& name : {mapped, kvhost::FoldCase(mapped)}) {
        const kvhost::ResolvedPath r = kvhost::ResolveWindowsPath("C:\\Dir\\" + name);
        EXPECT_TRUE(r.exists) << name;
        EXPECT_EQ(r.host, root_ + "/Dir/co:lon");
    }
    // A new name holding the mapped character is mapped back to its host byte.
    const kvhost::ResolvedPath fresh = kvhost::ResolveWindowsPath("C:\\Dir\\new" + mapped);
    EXPECT_FALSE(fresh.exists);
    EXPECT_EQ(fresh.host, root_ + "/Dir/newco:lon");

    const kvhost::ResolvedPath link = kvhost::ResolveWindowsPath("C:\\Dir\\LINK");
    ASSERT_TRUE(link.looked);
    EXPECT_TRUE(S_ISLNK(link.lst.st_mode));
}

TEST_F(HostPath, QuickPassTellsWhenNoNameCanMatch)
{
    const std::string dir = root_ + "/Dir";
    EXPECT_TRUE(kvhost::FolderMayHoldNoCase(dir, "FILE.TXT"));
    EXPECT_TRUE(kvhost::FolderMayHoldNoCase(dir, "a LONG name.TEXT"));
    EXPECT_TRUE(kvhost::FolderMayHoldNoCase(dir, "ANYTHING~1.TXT")) << "a name with ~ may be an alias";
    EXPECT_TRUE(kvhost::FolderMayHoldNoCase(dir, kvhost::FoldCase(kvhost::WindowsNameOf("co:lon"))));
    EXPECT_FALSE(kvhost::FolderMayHoldNoCase(dir, "FILE.TX"));
    EXPECT_FALSE(kvhost::FolderMayHoldNoCase(dir, "other.txt"));
    EXPECT_TRUE(kvhost::FolderMayHoldNoCase(root_ + "/none", "x")) << "an unreadable folder leaves it to the lookup";
}

// Nothing learnt in one call hides a create, rename or delete by another process from the next,
// however soon it comes (the same clock tick included).
TEST_F(HostPath, ChangesByAnotherProcessAreSeenAtTheNextCall)
{
    const std::string dir = root_ + "/Dir";
    const std::string name = "C:\\Dir\\Report.TXT";
    // A settled listing of the folder is kept; the changes below must still be seen.
    WORD error = 0;
    ASSERT_TRUE(kvhost::ListFolder(dir, error));
    EXPECT_FALSE(kvhost::ResolveWindowsPath(name).exists);

    Other("touch '" + dir + "/report.txt'");
    kvhost::ResolvedPath r = kvhost::ResolveWindowsPath(name);
    EXPECT_TRUE(r.exists);
    EXPECT_EQ(r.host, dir + "/report.txt");

    Other("mv '" + dir + "/report.txt' '" + dir + "/REPORT2.txt'");
    EXPECT_FALSE(kvhost::ResolveWindowsPath(name).exists);
    r = kvhost::ResolveWindowsPath("C:\\Dir\\report2.TXT");
    EXPECT_TRUE(r.exists);
    EXPECT_EQ(r.host, dir + "/REPORT2.txt");

    Other("mv '" + dir + "/REPORT2.txt' '" + dir + "/sub/report.txt'");
    EXPECT_FALSE(kvhost::ResolveWindowsPath("C:\\Dir\\report2.TXT").exists);
    r = kvhost::ResolveWindowsPath("C:\\DIR\\SUB\\" + std::string("Report.TXT"));
    EXPECT_TRUE(r.exists);
    EXPECT_EQ(r.host, dir + "/sub/report.txt");

    Other("rm '" + dir + "/sub/report.txt'");
    EXPECT_FALSE(kvhost::ResolveWindowsPath("C:\\DIR\\SUB\\Report.TXT").exists);

    // A folder replaced by another of the same name in another case.
    Other("mv '" + dir + "/sub' '" + dir + "/gone' && mkdir '" + dir + "/SUB' && touch '" + dir + "/SUB/f'");
    r = kvhost::ResolveWindowsPath("C:\\Dir\\sub\\F");
    EXPECT_TRUE(r.exists);
    EXPECT_EQ(r.host, dir + "/SUB/f");
}

}  // namespace
