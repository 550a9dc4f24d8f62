// The tree file: its format read and written byte for byte, repairs, location, incremental
// changes, the scan against find, and the tree lines.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "foundation/fileio.h"
#include "foundation/settings.h"
#include "foundation/treequeue.h"
#include "foundation/fsworld.h"
#include "panels/quicksearch.h"
#include "panels/treefile.h"
#include "platform/win16/keystate.h"
#include "platform/win16/profile.h"

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "test_treefile";
    static char* argv[] = {name, nullptr};
    // Kept to the end of the process: Qt's own statics go first at exit.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class TreeFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        fs_.Build(fstest::kLong);
        drive_ = fs_.root + "/d";
    }
    // The tree file of drive D: in the program's cache (below the home folder, drive C:).
    static constexpr const char* kTreeOfD = "C:\\.cache\\korvane\\treeinfo_D.kd";
    std::string TreeHost() const { return fs_.home + "/.cache/korvane/treeinfo_D.kd"; }
    std::string ReadTree() const
    {
        std::ifstream in(TreeHost(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void WriteTree(const std::string& bytes) const
    {
        std::filesystem::create_directories(fs_.home + "/.cache/korvane");
        std::ofstream(TreeHost(), std::ios::binary) << bytes;
    }
    std::vector<std::string> Names(const tfilecollection& list)
    {
        std::vector<std::string> out;
        for (int i = 0; i < list.Count(); ++i)
            out.push_back(list.At(i)->Name + "@" + std::to_string(TreeDepth(*list.At(i))));
        return out;
    }
    fstest::World fs_;
    std::string drive_;
};

TEST_F(TreeFileTest, HandWrittenFileReadsAndIsRepairedByteForByte)
{
    WriteTree("[alpha\\.\\beta\\\\gamma\\]\r\nnot a line\r\n[zeta]\r\n[up\\..\\out]\r\n");
    tfilecollection* list = nullptr;
    ASSERT_TRUE(ReadTreeFile("D:\\", list));
    std::unique_ptr<tfilecollection> own(list);
    EXPECT_EQ(Names(*list), (std::vector<std::string>{".\\.@-1", "alpha@0", "alpha\\beta@1",
                                                       "alpha\\beta\\gamma@2", "zeta@0"}));
    // The missing parents were added and the file rewritten; ".." lines are dropped.
    EXPECT_EQ(ReadTree(), "[alpha\\beta\\gamma]\r\n[zeta]\r\n[alpha]\r\n[alpha\\beta]\r\n");
    EXPECT_EQ(FsGetAttr(kTreeOfD) & faHidden, faHidden);
}

TEST_F(TreeFileTest, CompleteFileIsWrittenBackUnchanged)
{
    const std::string bytes = "[alpha]\r\n[alpha\\beta]\r\n[alphabet]\r\n";
    WriteTree(bytes);
    tfilecollection* list = nullptr;
    ASSERT_TRUE(ReadTreeFile("D:\\", list));
    std::unique_ptr<tfilecollection> own(list);
    ASSERT_TRUE(WriteTreeFile("D:\\", *list));
    EXPECT_EQ(ReadTree(), bytes);
}

TEST_F(TreeFileTest, NormalizeTable)
{
    const struct { const char* in; const char* out; } cases[] = {
        {"[alpha\\.\\beta\\\\gamma\\]", "[alpha\\beta\\gamma]"},
        {"D:\\alpha\\beta", "[alpha\\beta]"},
        {"[a\\..\\b]", ""},
        {"[]", ""},
        {"[x]\r", "[x]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeTreeLine(c.in), c.out) << c.in;
}

TEST_F(TreeFileTest, RenameChangesThePathAndItsChildrenOnly)
{
    WriteTree("[alpha]\r\n[alpha\\beta]\r\n[alphabet]\r\n");
    RenameInTreeFile("D:\\alpha", "D:\\omega");
    EXPECT_EQ(ReadTree(), "[omega]\r\n[omega\\beta]\r\n[alphabet]\r\n");
    EXPECT_EQ(TreeFilesChanged, 1);
    // No fixed temporary name is left beside it.
    EXPECT_FALSE(std::filesystem::exists(drive_ + "/treeinfo.tmp"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fs_.home + "/.cache/korvane"), {}), 1);
}

TEST_F(TreeFileTest, QueuedRemovalDeletesOnlyThatLineAndTheNextReadRestoresIt)
{
    WriteTree("[alpha]\r\n[alpha\\beta]\r\n");
    TreeDirRemoved("D:\\alpha");
    TreeDirAdded("D:\\new");
    TreeDirAdded("A:\\ignored");
    ApplyTreeChanges();
    EXPECT_EQ(ReadTree(), "[alpha\\beta]\r\n[new]\r\n");
    tfilecollection* list = nullptr;
    ASSERT_TRUE(ReadTreeFile("D:\\", list));
    delete list;
    EXPECT_EQ(ReadTree(), "[alpha\\beta]\r\n[new]\r\n[alpha]\r\n");
}

// Names at and over the longest line a reader takes whole (511 characters), by each way a name
// reaches the file: written from a list, queued as a new directory, read from a line already
// there. A name whose line fits comes back whole; a longer one is neither cut nor stored bare, so
// it never reads back as another directory.
TEST_F(TreeFileTest, NamesAtAndOverTheLineBoundComeBackWholeOrNotAtAll)
{
    const struct { const char* note; std::string name; bool kept; } rows[] = {
        {"short", "alpha", true},
        {"a line of 511", std::string(509, 'a'), true},
        {"a line of 512", std::string(510, 'b'), false},
        {"a deep path", "deep\\" + std::string(600, 'c'), false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.note);
        const std::string line = "[" + r.name + "]\r\n";
        const std::string stored = "[zeta]\r\n" + (r.kept ? line : "");
        const std::vector<std::string> read = r.kept ? std::vector<std::string>{"zeta", r.name}
                                                     : std::vector<std::string>{"zeta"};
        ASSERT_TRUE(WriteTreeFile("D:\\", std::vector<std::string>{"zeta", r.name}));
        EXPECT_EQ(ReadTree(), stored) << "written from a list";
        WriteTree("[zeta]\r\n");
        TreeDirAdded(("D:\\" + r.name).c_str());
        ApplyTreeChanges();
        EXPECT_EQ(ReadTree(), stored) << "queued as a new directory";
        WriteTree("[zeta]\r\n" + line);
        std::vector<std::string> lines;
        ASSERT_TRUE(ReadTreeFileStrings("D:\\", lines));
        EXPECT_EQ(lines, read) << "read from a line already there";
    }
}

// A rename that takes a subdirectory's line over the bound drops that line, not a part of it.
TEST_F(TreeFileTest, RenameDropsALineItWouldTakeOverTheBound)
{
    WriteTree("[alpha]\r\n[alpha\\beta]\r\n[zeta]\r\n");
    const std::string longName(505, 'o');
    RenameInTreeFile("D:\\alpha", ("D:\\" + longName).c_str());
    EXPECT_EQ(ReadTree(), "[" + longName + "]\r\n[zeta]\r\n");
}

TEST_F(TreeFileTest, FloppyDrivesHaveNoTreeFile)
{
    EXPECT_EQ(TreeFileName("A:\\x"), "");
    EXPECT_EQ(TreeFileName("b:\\"), "");
    EXPECT_EQ(TreeFileName("D:\\x\\y"), kTreeOfD) << "one file per drive in the program's cache";
}

TEST_F(TreeFileTest, PerDriveKeyWithoutGeneralKeyHasNoEffect)
{
    WritePrivateProfileString("Configuration", "treefilelocationD", "C:\\x.kd", SettingsFilePath);
    EXPECT_EQ(TreeFileName("D:\\"), kTreeOfD);
}

TEST_F(TreeFileTest, PlaceholdersExpand)
{
    setenv("KVTREEDIR", "trees", 1);
    WritePrivateProfileString("Configuration", "treefilelocation", "%R%%kvtreedir%\\%D%.lst",
                              SettingsFilePath);
    EXPECT_EQ(TreeFileName("D:\\sub"), "D:\\trees\\D.lst");
    WritePrivateProfileString("Configuration", "treefilelocationD", "C:\\only%L%.lst", SettingsFilePath);
    // No label on D: the expansion stops at the L placeholder.
    EXPECT_EQ(TreeFileName("D:\\sub"), "C:\\only%L%.lst");
    unsetenv("KVTREEDIR");
}

TEST_F(TreeFileTest, EmptyDriveScanDeletesTheFile)
{
    WriteTree("[gone]\r\n");
    tfilecollection* list = nullptr;
    EXPECT_TRUE(ScanDriveTree(0, "D:\\", list, "%3i"));
    std::unique_ptr<tfilecollection> own(list);
    EXPECT_EQ(list->Count(), 1);
    EXPECT_FALSE(std::filesystem::exists(TreeHost()));
}

TEST_F(TreeFileTest, ScanSkipsLinksAndMatchesFind)
{
    for (const char* d : {"a/b/c", "a/d", "e", "f g/h", "a b/x", "B/y", "a10", "a9", "Zed", "_u", "a.b/q", "a.c d", "A.b2", "x/a.z", "x/a", "x/A b.c"})
        std::filesystem::create_directories(drive_ + "/" + d);
    std::filesystem::create_directory_symlink(drive_ + "/a", drive_ + "/a/b/loop");
    std::filesystem::create_directory_symlink("/", drive_ + "/out");
    tfilecollection* list = nullptr;
    ASSERT_TRUE(ScanDriveTree(0, "D:\\", list, "%3i"));
    std::unique_ptr<tfilecollection> own(list);
    std::set<std::string> ours;
    for (int i = 1; i < list->Count(); ++i) {
        std::string n = list->At(i)->Name;
        std::replace(n.begin(), n.end(), '\\', '/');
        ours.insert(n);
    }
    std::set<std::string> theirs;
    FILE* p = ::popen(("cd '" + drive_ + "' && find -P . -mindepth 1 -type d").c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[1024];
    while (std::fgets(line, sizeof line, p) != nullptr) {
        std::string s = line;
        s.pop_back();
        theirs.insert(s.substr(2));
    }
    ::pclose(p);
    EXPECT_EQ(ours, theirs);
    // The scan's order is the order of a list sorted whole, as the file reads back.
    tfilecollection* read = nullptr;
    ASSERT_TRUE(ReadTreeFile("D:\\", read));
    std::unique_ptr<tfilecollection> ownRead(read);
    EXPECT_EQ(Names(*read), Names(*list));
}

// A scan stopped with Esc lists what it found, the root level whole and nothing deeper, but does
// not keep it as the drive's tree file: the next look reads the drive again.
TEST_F(TreeFileTest, EscDuringScanListsThePartialTreeAndStoresNone)
{
    for (const char* d : {"a/b/c", "d"})
        std::filesystem::create_directories(drive_ + "/" + d);
    kvwin::SetKeyDown(VK_ESCAPE, true);
    tfilecollection* list = nullptr;
    EXPECT_FALSE(ScanDriveTree(0, "D:\\", list, "%3i"));
    kvwin::SetKeyDown(VK_ESCAPE, false);
    std::unique_ptr<tfilecollection> own(list);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Names(*list), (std::vector<std::string>{".\\.@-1", "a@0", "d@0"}));
    EXPECT_EQ(ReadTree(), "");
}

// Another user who plants a link at the program's cache (or owns the folder there, or may write
// to it) gets no tree file: the drive is scanned as if it had none, and nothing is written.
TEST_F(TreeFileTest, ACacheFolderNotTheUsersOwnReceivesNoTreeFile)
{
    std::filesystem::create_directories(drive_ + "/a");
    const std::string cache = fs_.home + "/.cache/korvane";
    const std::string lure = fs_.root + "/lure";
    const struct {
        const char* name;
        std::function<void()> plant;
    } cases[] = {
        {"a link to another folder", [&] { std::filesystem::create_directory_symlink(lure, cache); }},
        {"writable by all", [&] { std::filesystem::create_directory(cache); ::chmod(cache.c_str(), 0777); }},
        {"writable by its group", [&] { std::filesystem::create_directory(cache); ::chmod(cache.c_str(), 0770); }},
        {"another user's", [&] {
             std::filesystem::create_directory(cache);
             ::chmod(cache.c_str(), 0755);
             if (::chown(cache.c_str(), 65534, 65534) != 0)
                 std::filesystem::remove(cache);  // not root: the case cannot be made
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(cache);
        std::filesystem::remove_all(lure);
        std::filesystem::create_directories(fs_.home + "/.cache");
        std::filesystem::create_directory(lure);
        c.plant();
        EXPECT_EQ(TreeFileName("D:\\"), "");
        tfilecollection* list = nullptr;
        EXPECT_TRUE(ScanDriveTree(0, "D:\\", list, "%3i"));
        std::unique_ptr<tfilecollection> own(list);
        EXPECT_EQ(list->Count(), 2) << "the drive was scanned";
        EXPECT_TRUE(std::filesystem::is_empty(lure));
        if (!std::filesystem::is_symlink(cache) && std::filesystem::exists(cache)) {
            EXPECT_TRUE(std::filesystem::is_empty(cache));
        }
    }
    // The user's own folder, as made when missing, holds the file.
    std::filesystem::remove_all(cache);
    EXPECT_EQ(TreeFileName("D:\\"), kTreeOfD);
    struct stat st {};
    ASSERT_EQ(::lstat(cache.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(TreeFileTest, ComputeTreeLinesTable)
{
    tfilecollection* list = NewTreeList("D:\\");
    std::unique_ptr<tfilecollection> own(list);
    const struct { const char* name; int depth; DWORD mask; } rows[] = {
        {"a", 0, 0x3}, {"a\\b", 1, 0x3}, {"a\\c", 1, 0x1}, {"d", 0, 0x0},
    };
    for (const auto& r : rows)
        ASSERT_TRUE(list->Collect(new tfileitem(r.name, nullptr, 0, 0, DWORD(r.depth), -1, faDirectory, 0, 0)));
    list->SortedSortCollected();
    ComputeTreeLines(*list);
    EXPECT_EQ(list->At(0)->SizeLow, 1u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list->At(i + 1)->SizeLow, rows[i].mask) << rows[i].name;
}

TEST(QuickSearchMatch, Table)
{
    const struct { const char* name; const char* typed; bool match; } cases[] = {
        {"abc", "abc.", true}, {"abc.txt", "abc.", true}, {"abcdef.x", "abc.", true},
        {"alpha.txt", "a.t", true}, {"a.tmp", "a.t", true}, {"alpha", "a.t", false},
        {"anything", ".", true}, {"dir\\Readme.txt", "rea", true}, {"dir\\Readme.txt", "dir", false},
        {"ab", "abc", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuickSearchMatches(c.name, c.typed), c.match) << c.name << " / " << c.typed;
}

}  // namespace
