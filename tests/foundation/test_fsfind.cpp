// Searching through the file-system layer in both branches: masks, attribute filters, names
// Windows cannot hold, names that differ only in case, links to folders, and the end of a search.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "fsworld.h"
#include "platform/host/hostfolder.h"

namespace {

using fstest::Mode;

// Runs folder searches over a small tree on the host and checks which names, attributes, sizes and
// errors come back, with long names on and off. List drives one search from FsFindFirst to
// FsFindClose and copies what it finds into Entry values; Names reduces those to a set for tests
// that do not care about order. LastFileError is the shared state that ends a search, so it has to
// be read before another file call can change it. The fixture builds the tree before a test body
// runs, and several tests add a folder of their own.
struct Entry {
    std::string name;
    BYTE attr;
    WORD attr32;
    // May be empty in long mode, where the name then serves as its own 8.3 name.
    std::string shortName;
    std::uint64_t size;
};

// Keeps the order of the search and any repeated names. The error that ended the loop is not
// returned, so a test that needs it has to run its own loop.
std::vector<Entry> List(const std::string& mask, WORD attrMask)
{
    std::vector<Entry> out;
    SearchRecord rec {};
    FsFindFirst(mask.c_str(), attrMask, rec);
    while (LastFileError == 0) {
        // FsFindNext reuses the record, so the fields are copied out before the search moves on.
        out.push_back({rec.Name, rec.Attr, rec.Attr32, rec.ShortName, rec.Size()});
        FsFindNext(rec);
    }
    FsFindClose(rec);
    return out;
}

// A set drops repeats, so tests that look for a name listed twice count the vector or check the
// insert instead.
std::set<std::string> Names(const std::vector<Entry>& entries)
{
    std::set<std::string> s;
    for (const Entry& e : entries)
        s.insert(e.name);
    return s;
}

class FsFind : public ::testing::TestWithParam<Mode> {
protected:
    // The rows of the filter test depend on these names and attributes. The .hidden file gets no
    // attribute call, yet a search with 0x00 must leave it out: the leading dot alone makes it
    // hidden. Attributes are set last, once the files exist.
    void SetUp() override
    {
        world.Build(GetParam());
        world.Write("dir/readme.txt", "hello");
        world.Write("dir/LETTER.DOC", "x");
        world.Write("dir/noext", "x");
        world.Write("dir/.hidden", "x");
        world.Write("dir/ro.txt", "x");
        std::filesystem::create_directories(world.home + "/dir/sub");
        FsSetAttr("C:\\dir\\ro.txt", faReadOnly);
        FsSetAttr("C:\\dir\\LETTER.DOC", faSysFile | faArchive);
    }
    bool Long() const { return GetParam().longNames; }
    // The name a DOS search shows for a name.
    std::string Shown(const std::string& longName, const std::string& dosName) const { return Long() ? longName : dosName; }
    fstest::World world;
};

TEST_P(FsFind, MasksAndAttributeFilters)
{
    struct Row {
        const char* mask;
        WORD attr;
        std::set<std::string> longNames;
        std::set<std::string> dosNames;
        const char* note;
    };
    // The attribute mask says what may join the plain files: 0x01 read-only, 0x02 hidden, 0x04
    // system, 0x10 directories, 0x20 archive. With 0x00, LETTER.DOC drops out for its system bit
    // in both modes, while ro.txt drops out only in long mode.
    const Row rows[] = {
        {"C:\\dir\\*.*", 0x3F, {".", "..", "readme.txt", "LETTER.DOC", "noext", ".hidden", "ro.txt", "sub"},
         {".", "..", "README.TXT", "LETTER.DOC", "NOEXT", "HIDDEN", "RO.TXT", "SUB"}, "everything"},
        {"C:\\dir\\*.*", 0x00, {"readme.txt", "noext"}, {"README.TXT", "NOEXT", "RO.TXT"},
         "plain files only; DOS never excludes read-only"},
        {"C:\\dir\\*.*", 0x10, {".", "..", "readme.txt", "noext", "sub"}, {".", "..", "README.TXT", "NOEXT", "RO.TXT", "SUB"},
         "directories and plain files"},
        {"C:\\dir\\*.txt", 0x21, {"readme.txt", "ro.txt"}, {"README.TXT", "RO.TXT"}, "an extension mask"},
        {"C:\\dir\\r?.*", 0x21, {"ro.txt"}, {"RO.TXT"}, "a question mark"},
        {"C:\\dir\\letter.doc", 0x3F, {"LETTER.DOC"}, {"LETTER.DOC"}, "one name without case"},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(::testing::Message() << "row " << i << ": " << rows[i].note);
        std::set<std::string> got = Names(List(rows[i].mask, rows[i].attr));
        if (!Long()) {
            // The hidden file's alias is made by the layer; only its presence matters here.
            std::set<std::string> filtered;
            // Any name with a tilde counts as HIDDEN, so another file in dir that needs a DOS
            // alias would fold into the same entry.
            for (const std::string& n : got)
                filtered.insert(n.find('~') != std::string::npos ? "HIDDEN" : n);
            got = filtered;
        }
        EXPECT_EQ(got, Long() ? rows[i].longNames : rows[i].dosNames);
    }
}

// LETTER.DOC carries the system bit, so a 0x00 search matches its name but filters it out. The
// first call must fail already, and going on with a record that never held a match must fail too.
TEST_P(FsFind, MaskThatMatchesOnlyFilteredEntriesEndsTheSearch)
{
    SearchRecord rec {};
    FsFindFirst("C:\\dir\\LETTER.DOC", 0x00, rec);
    EXPECT_NE(LastFileError, 0);
    FsFindNext(rec);
    EXPECT_NE(LastFileError, 0);
    FsFindClose(rec);
}

// Error 18 is "no more files". Asking again must give it again, neither starting over nor turning
// into another error.
TEST_P(FsFind, SearchingOnAfterTheEndKeepsReportingTheEnd)
{
    SearchRecord rec {};
    FsFindFirst("C:\\dir\\readme.txt", 0x3F, rec);
    ASSERT_EQ(LastFileError, 0);
    EXPECT_EQ(rec.Size(), 5u);
    FsFindNext(rec);
    EXPECT_EQ(LastFileError, 18);
    FsFindNext(rec);
    EXPECT_EQ(LastFileError, 18);
    FsFindClose(rec);
}

TEST_P(FsFind, NamesWindowsCannotHoldRoundTrip)
{
    world.Write("odd/a:b?c", "odd");
    // A character Windows forbids is shown as U+F000 plus its code: the colon 0x3A becomes U+F03A,
    // the question mark 0x3F becomes U+F03F. The literal is split because b and c are hex digits
    // and would otherwise be read as part of the \x escape.
    const std::string shown = "a\xEF\x80\xBA" "b\xEF\x80\xBF" "c";  // U+F03A, U+F03F
    const std::vector<Entry> found = List("C:\\odd\\*.*", 0x37);
    std::set<std::string> names = Names(found);
    if (Long()) {
        EXPECT_EQ(names.count(shown), 1u);
        const FsHandle h = FsOpen(("C:\\odd\\" + shown).c_str(), fmOpenRead);
        ASSERT_EQ(LastFileError, 0);
        char buf[4] = {};
        WORD n = 0;
        FsRead(h, buf, 3, n);
        EXPECT_STREQ(buf, "odd");
        FsClose(h);
    } else {
        // DOS sees the alias, an upper-case 8.3 name of plain characters.
        for (const Entry& e : found)
            if (e.name != "." && e.name != "..")
                EXPECT_NE(e.name.find('~'), std::string::npos) << e.name;
    }
}

TEST_P(FsFind, HostNamesHoldingPrivateUseCharactersAreListedOnceAndOpenTheirOwnFile)
{
    // "a:b" is shown with U+F03A for the colon; a name that holds U+F03A itself, or the escape
    // U+F000, must neither be listed as the same name nor open another file.
    world.Write("priv/a:b", "colon");
    world.Write("priv/a\xEF\x80\xBA" "b", "private");
    world.Write("priv/\xEF\x80\x80" "x", "escape");
    const std::vector<Entry> found = List("C:\\priv\\*.*", 0x37);
    std::set<std::string> names, contents;
    for (const Entry& e : found) {
        if (e.name == "." || e.name == "..")
            continue;
        // The insert reports false when the name is already in the set, which is how a double
        // listing shows.
        EXPECT_TRUE(names.insert(e.name).second) << "listed twice: " << e.name;
        const FsHandle h = FsOpen(("C:\\priv\\" + e.name).c_str(), fmOpenRead);
        ASSERT_EQ(LastFileError, 0) << e.name;
        char buf[16] = {};
        WORD n = 0;
        FsRead(h, buf, sizeof buf - 1, n);
        FsClose(h);
        contents.insert(buf);
    }
    // Three different contents prove that no two listed names open the same file; a mix-up would
    // leave fewer than three.
    EXPECT_EQ(contents, (std::set<std::string>{"colon", "private", "escape"}));
}

TEST_P(FsFind, TwoNamesThatDifferOnlyInCaseAreBothListedAndBothReachable)
{
    world.Write("case/Read.Me", "upper");
    world.Write("case/read.me", "lower");
    const std::vector<Entry> found = List("C:\\case\\*.*", 0x37);
    EXPECT_EQ(found.size(), 4u);  // ".", "..", and both files
    if (Long()) {
        EXPECT_EQ(Names(found), (std::set<std::string>{".", "..", "Read.Me", "read.me"}));
        // Both files match without case, so the exact spelling has to decide which one opens.
        const FsHandle h = FsOpen("C:\\case\\read.me", fmOpenRead);
        char buf[8] = {};
        WORD n = 0;
        FsRead(h, buf, 5, n);
        EXPECT_STREQ(buf, "lower");
        FsClose(h);
    }
    // Each alias leads to its own file.
    std::set<std::string> contents;
    for (const Entry& e : found) {
        if (e.name == "." || e.name == "..")
            continue;
        // The alias is the alternate name in long mode, or the name itself where there is no
        // alternate; in DOS mode the listed name is the alias already.
        const std::string shortName = Long() ? (e.shortName.empty() ? e.name : e.shortName) : e.name;
        const FsHandle h = FsOpen(("C:\\case\\" + shortName).c_str(), fmOpenRead);
        char buf[8] = {};
        WORD n = 0;
        FsRead(h, buf, 5, n);
        FsClose(h);
        contents.insert(buf);
    }
    EXPECT_EQ(contents, (std::set<std::string>{"upper", "lower"}));
}

TEST_P(FsFind, LinkToAFolderIsADirectoryWithTheReparseBit)
{
    std::filesystem::create_directories(world.home + "/target/inner");
    ASSERT_EQ(::symlink((world.home + "/target").c_str(), (world.home + "/dir/link").c_str()), 0);
    for (const Entry& e : List("C:\\dir\\*.*", 0x37)) {
        if (e.name != Shown("link", "LINK"))
            continue;
        EXPECT_TRUE(e.attr & faDirectory);
        // Only long mode reports the link as a reparse point; DOS mode must show a plain
        // directory, with the bit clear.
        EXPECT_EQ(e.attr32 & faReparse32, Long() ? faReparse32 : 0u);
        EXPECT_EQ(e.size, 0u);
        return;
    }
    // Reached only when the loop never met the link, since a match returns above.
    ADD_FAILURE() << "link not listed";
}

// The root has no parent, so unlike dir it must not list the two dot entries.
TEST_P(FsFind, DirectoryReadsSizeHighZeroAndRootHasNoDots)
{
    for (const Entry& e : List("C:\\*.*", 0x37)) {
        EXPECT_NE(e.name, ".");
        EXPECT_NE(e.name, "..");
        if (e.attr & faDirectory)
            EXPECT_EQ(e.size, 0u);
    }
}

// dir holds sub, while sub is empty, so its own dot entries must not count as subfolders.
TEST_P(FsFind, HasSubdirsSeesOnlyRealSubfolders)
{
    EXPECT_TRUE(FsHasSubdirs("C:\\dir"));
    EXPECT_FALSE(FsHasSubdirs("C:\\dir\\sub"));
}

TEST_P(FsFind, AFolderWhoseNamesCannotAllGetAnAliasListsThemAndSaysSo)
{
    // With room for 16 hashed forms and three one-digit tails, 60 names sharing their first two
    // letters and their extension cannot all get an alias.
    struct Limits {
        // The limits are shared by the whole process, so they are lowered only for the life of
        // this object.
        Limits() { kvhost::FolderAliasLimits() = {1, 1, 1}; }
        // Puts the defaults back however the test ends, so that later tests get the normal number
        // of aliases.
        ~Limits() { kvhost::FolderAliasLimits() = {}; }
    } limits;
    for (int i = 0; i < 60; ++i)
        world.Write("full/file name " + std::to_string(i) + ".document");
    std::set<std::string> names;
    // The loop is written out here instead of calling List because the final error must be read
    // before FsFindClose.
    SearchRecord rec {};
    FsFindFirst("C:\\full\\*.*", 0x37, rec);
    while (LastFileError == 0) {
        names.insert(rec.Name);
        FsFindNext(rec);
    }
    EXPECT_EQ(LastFileError, 206);  // the search ends with the error instead of "no more files"
    FsFindClose(rec);
    names.erase(".");
    names.erase("..");
    if (Long()) {
        EXPECT_EQ(names.size(), 60u);  // every name is listed by its long name
    } else {
        EXPECT_GT(names.size(), 0u);   // DOS shows the names that have an alias
        // At most 16 hashed aliases plus three stems with the digits 1 to 9 make 43, so at least
        // 17 of the 60 names stay without one.
        EXPECT_LE(names.size(), 16u + 3 * 9);
    }
}

// Runs each test of the fixture twice, once per mode, with the mode in the test's name.
INSTANTIATE_TEST_SUITE_P(Modes, FsFind, ::testing::Values(fstest::kDos, fstest::kLong), fstest::ModeName);

}  // namespace
