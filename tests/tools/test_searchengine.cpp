// The search engine without its dialog: walks of a tree against find, members of archives made by
// zip, tar, arj and lha, and duplicates against md5sum.
#include "tools/searchengine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "archive/codecbind.h"
#include "foundation/fileio.h"
#include "foundation/thunks.h"
#include "foundation/settings.h"
#include "foundation/startconfig.h"
#include "platform/host/hostattr.h"
#include "platform/host/hosttemp.h"
#include "platform/win16/module.h"
#include "testworld.h"
#include "toolrun.h"
#include "tools/tooldata.h"

namespace fs = std::filesystem;

namespace {

using NameSet = std::set<std::string>;

// RunSearch is run over real files made in a temporary home, and its hits are compared with what
// find and md5sum report or with a fixed list. A test writes its tree, lets Prepare fill the
// criteria and the flags derived from them, runs the search and reads state.results. Relative and
// Find bring both sides to the same form, host names relative to the start with "/", and comparing
// them as sets makes the order irrelevant. ShowHiddenSystem is a global that some tests change, so
// SetUp gives it the same value before each test. A second fixture adds archives and a look at the
// temporary folder.
class SearchEngineTest : public kvtest::WorldTest {
protected:
    void SetUp() override
    {
        kvtest::WorldTest::SetUp();
        std::strcpy(SettingsFilePath, "c:\\korvane.ini");
        // This value lets hidden and system entries be found; tests of the other setting use 0x21.
        ShowHiddenSystem = 0x27;
        InitCall32();
        BindWin32Functions();
        FsSetLongNameMode(true);
        // The folder is set before the binding is reset, so that codecs bound during the test are
        // looked for there. TearDown undoes both, to leave nothing bound for the next test.
        kvwin::SetLibraryFolderForTests(KV_PROGRAM_DIR);
        ResetCodecBindingForTests();
    }
    void TearDown() override
    {
        ResetCodecBindingForTests();
        kvwin::SetLibraryFolderForTests("");
        kvtest::WorldTest::TearDown();
    }
    // The home folder is what the engine sees as c:\, so "tree/a.txt" here is c:\tree\a.txt there.
    fs::path Host(const std::string& rel) const { return fs::path(world_->Home()) / rel; }
    void Write(const std::string& rel, const std::string& bytes = "x")
    {
        fs::create_directories(Host(rel).parent_path());
        // The stream is a temporary and closes at the end of the statement, so the bytes are in
        // the file before a search starts.
        std::ofstream(Host(rel), std::ios::binary) << bytes;
    }
    // The hits below a start folder as paths relative to it with "/" (members keep their "/").
    static NameSet Relative(const TSearchState& state, const std::string& start)
    {
        NameSet names;
        for (int i = 0; i < state.results->Count(); ++i) {
            std::string name = state.results->At(i)->Name;
            // The start must end with a backslash, and the check matters because the erase below
            // cuts by length alone, whatever the name begins with.
            EXPECT_EQ(name.rfind(start, 0), 0u) << name;
            name.erase(0, start.size());
            for (char& c : name)
                if (c == '\\')
                    c = '/';
            // This must come after the separators are changed. A backslash that belongs to a file
            // name is still in its private-use form during that loop; decoded earlier, it would be
            // turned into "/".
            names.insert(HostForm(name));
        }
        return names;
    }
    // The host shows characters Windows forbids in names as private-use characters U+F000 + c.
    static std::string HostForm(const std::string& name)
    {
        std::string out;
        for (std::size_t i = 0; i < name.size(); ++i) {
            const auto b = static_cast<unsigned char>(name[i]);
            // U+F000 to U+F07F are the three UTF-8 bytes EF, 80 or 81, and a continuation byte,
            // which is why the lowest bit of the second byte is masked off. The length test keeps
            // a cut sequence from being read past its end.
            if (b == 0xEF && i + 2 < name.size() && (static_cast<unsigned char>(name[i + 1]) & 0xFE) == 0x80) {
                // For example "|" is stored as EF 81 BC: the second byte gives 1 << 6 = 0x40, the
                // third 0x3C, together 0x7C.
                const int cp = ((name[i + 1] & 0x3F) << 6) | (name[i + 2] & 0x3F);
                out += static_cast<char>(cp);
                i += 2;
            } else {
                out += name[i];
            }
        }
        return out;
    }
    NameSet Find(const std::string& rel, const std::string& args) const
    {
        // With -P find follows no links, and -mindepth 1 leaves out the start folder itself, which
        // the engine does not list either.
        const std::string out =
            kvtest::ToolOutput("cd '" + Host(rel).string() + "' && LC_ALL=C find -P . -mindepth 1 " + args);
        NameSet names;
        std::istringstream lines(out);
        // Each line begins with "./", which is cut off to match the form that Relative returns.
        for (std::string line; std::getline(lines, line);)
            names.insert(line.substr(2));
        return names;
    }
    // A depth of -1 means no limit. SearchArchives has to be set before this call because the flag
    // below is derived from it; criteria that feed no flag may be set afterwards.
    static void Prepare(TSearchState& state, const std::string& mask, const std::string& start, int depth = -1)
    {
        state.criteria.SetMask(mask);
        state.criteria.DepthLimit = static_cast<std::int16_t>(depth);
        state.criteria.StartPath = start;
        const std::string& m = state.criteria.NameMask;
        // A single pattern such as "*.txt" leaves this false, while "*.c *.txt" sets it through
        // the space. Archives, a "contains" mask and a raw list set it too.
        state.allNamesMask = m.find_first_of(" ;|") != std::string::npos || state.criteria.SearchArchives ||
                             state.criteria.MaskKind == MaskContains || state.criteria.RawMaskList;
        state.severalStartPaths = start.find(';') != std::string::npos;
    }
    // A tree with what a walk meets on Linux: hidden files, case twins, deep folders, a link loop,
    // a link out of the tree, a link to a file and a FIFO.
    void MakeTree()
    {
        // The folder dir.txt matches "*.txt" itself, so it tests that folders are hits in their
        // own right and are still entered.
        for (const char* f : {"a.txt", "A.TXT", "b.c", ".hidden.txt", "sub/c.txt", "sub/d.C", "sub/deep/e.txt",
                              "sub/deep/deeper/f.txt", "Sub2/g.TXT", "Sub2/.h/i.txt", "dir.txt/j.txt",
                              "sp ace/k l.txt", "co:lon.txt", "ask?.txt", "star*.txt", "pipe|.txt", "lt<gt>.txt",
                              "quote\".txt", "back\\slash.txt", "con.txt", "trail .txt"})
            Write(std::string("tree/") + f);
        Write("outside/o.txt");
        // This link leads back to the top of the tree, so a walk that followed it would go round
        // again. The next link is named like a hit: it must be listed, but not the file behind it.
        fs::create_directory_symlink(Host("tree"), Host("tree/sub/loop"));
        fs::create_directory_symlink(Host("outside"), Host("tree/out.txt"));
        fs::create_symlink(Host("tree/a.txt"), Host("tree/sub/link.txt"));
        // Opening a FIFO for reading waits for a writer, so the walk has to list this entry
        // without opening it.
        ASSERT_EQ(mkfifo(Host("tree/sub/pipe.txt").c_str(), 0600), 0);
    }
};

TEST_F(SearchEngineTest, WalksFindWhatFindFinds)
{
    MakeTree();
    // Depth 0 is the start folder alone, which is -maxdepth 1 for find, so the two numbers differ
    // by one. An empty mask matches everything, and a word without wildcards matches anywhere in a
    // name: "deep" finds both deep and deeper.
    struct Case {
        const char* mask;
        int depth;
        const char* find;
    } cases[] = {
        {"*.txt", -1, "-iname '*.txt'"},
        {"*.txt", 0, "-maxdepth 1 -iname '*.txt'"},
        {"*.txt", 1, "-maxdepth 2 -iname '*.txt'"},
        {"*.c *.txt", -1, "\\( -iname '*.c' -o -iname '*.txt' \\)"},
        {"", -1, ""},
        {"deep", -1, "-iname '*deep*'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " depth " + std::to_string(c.depth));
        TSearchState state;
        Prepare(state, c.mask, "c:\\tree", c.depth);
        RunSearch(state);
        EXPECT_FALSE(state.startPathFailed);
        const NameSet theirs = Find("tree", c.find);
        EXPECT_EQ(Relative(state, "c:\\tree\\"), theirs);
        // The sets would hide an entry listed twice, so the engine's counters are compared with
        // the number of names as well.
        EXPECT_EQ(state.filesFound + state.directoriesFound, static_cast<int>(theirs.size()));
    }
}

// Criteria that need an entry's status (size, date, attributes) and a hidden setting that needs
// every entry's attributes give what find gives for the same question.
TEST_F(SearchEngineTest, CriteriaOnTheStatusGiveWhatFindGives)
{
    Write("st/small.dat", std::string(10, 's'));
    Write("st/big.dat", std::string(1000, 'b'));
    Write("st/sub/big2.dat", std::string(2000, 'b'));
    Write("st/ro.dat");
    Write("st/.hid.dat", std::string(500, 'h'));
    Write("st/.hd/in.dat", std::string(500, 'h'));
    Write("st/old.dat", std::string(300, 'o'));
    Write("st/sub/note.txt", std::string(3000, 't'));
    // All three write bits are removed, although find's question looks at the owner's bit alone.
    fs::permissions(Host("st/ro.dat"), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // Twenty years back gives the date case a file that is older than its limit.
    fs::last_write_time(Host("st/old.dat"), fs::last_write_time(Host("st/old.dat")) - std::chrono::hours(24 * 365 * 20));
    // Hidden and system by their stored bits alone, which find does not know: named in its prune.
    Write("st/marked.dat", std::string(400, 'm'));
    Write("st/sysdir/in.dat", std::string(400, 's'));
    ASSERT_EQ(kvhost::SetAttributesOf(Host("st/marked.dat").string(), kvhost::kAttrHidden), 0);
    ASSERT_EQ(kvhost::SetAttributesOf(Host("st/sysdir").string(), kvhost::kAttrSystem), 0);
    DWORD stored = 0;
    // The bits are read back first: on a file system that drops them the hidden cases would fail
    // for a reason that has nothing to do with the engine.
    ASSERT_TRUE(kvhost::AttributesOfPath(Host("st/marked.dat").string(), stored));
    ASSERT_NE(stored & kvhost::kAttrHidden, 0u) << "the file system keeps no stored bits";
    // The values 0x27 and 0x21 differ in 0x02 and 0x04, the hidden and system bits. Size
    // comparison 2 is "larger", 3 "smaller" and 0 none, with the limit itself excluded in both, as
    // with +100c and -100c. The prune in the last two questions also drops what lies inside a
    // hidden folder, such as .hd/in.dat.
    struct Case {
        const char* what;
        WORD shown;
        WORD sizeCompare;
        BYTE requiredAttr;
        bool fromDate;
        const char* find;
    } cases[] = {
        {"larger than 100", 0x27, 2, 0, false, "-type f -size +100c -iname '*.dat'"},
        {"smaller than 100", 0x27, 3, 0, false, "-type f -size -100c -iname '*.dat'"},
        {"read-only", 0x27, 0, faReadOnly, false, "! -perm -u+w -iname '*.dat'"},
        {"from a date", 0x27, 0, 0, true, "-newermt '2010-01-01' -iname '*.dat'"},
        {"hidden not shown", 0x21, 0, 0, false, "\\( -name '.*' -o -name marked.dat -o -name sysdir \\) -prune -o -iname '*.dat' -print"},
        {"hidden not shown and larger", 0x21, 2, 0, false,
         "\\( -name '.*' -o -name marked.dat -o -name sysdir \\) -prune -o -type f -size +100c -iname '*.dat' -print"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This is set anew in each round, since the setting is global and would carry over from
        // the case before.
        ShowHiddenSystem = static_cast<BYTE>(c.shown);
        TSearchState state;
        Prepare(state, "*.dat", "c:\\st");
        state.criteria.SizeCompare = c.sizeCompare;
        // The limit is set in every case but counts only with a comparison chosen: the one-byte
        // ro.dat must still be found by its attribute.
        state.criteria.SizeLimit = 100;
        state.criteria.AttributesOn = c.requiredAttr != 0;
        state.criteria.RequiredAttr = c.requiredAttr;
        state.criteria.DateMode = c.fromDate ? 1 : 0;
        // This is the packed DOS form: years since 1980 from bit 25, month from bit 21, day from
        // bit 16. The first of January 2010 is 30, 1 and 1, or 0x3C210000, with the time part at
        // midnight.
        state.criteria.FromDateTime = ((2010u - 1980u) << 25) | (1u << 21) | (1u << 16);
        RunSearch(state);
        const NameSet theirs = Find("st", c.find);
        // Two empty sets are equal, so without this check a mistaken question to find could pass
        // unnoticed.
        EXPECT_FALSE(theirs.empty());
        EXPECT_EQ(Relative(state, "c:\\st\\"), theirs);
    }
}

TEST_F(SearchEngineTest, SeveralStartPathsAndAMissingOne)
{
    MakeTree();
    TSearchState state;
    // The space after the semicolon is deliberate: it must not become part of the second path.
    Prepare(state, "*.txt", "c:\\tree\\sub\\deep; c:\\outside");
    RunSearch(state);
    NameSet names;
    // The hits lie below two different starts, so they are compared as full paths; Relative takes
    // a single start.
    for (int i = 0; i < state.results->Count(); ++i)
        names.insert(state.results->At(i)->Name);
    EXPECT_EQ(names, (NameSet{"c:\\tree\\sub\\deep\\e.txt", "c:\\tree\\sub\\deep\\deeper\\f.txt",
                              "c:\\outside\\o.txt"}));
    TSearchState missing;
    Prepare(missing, "*.txt", "c:\\tree\\nothing");
    RunSearch(missing);
    // A missing start is reported by the flag, and the status text is still filled in.
    EXPECT_TRUE(missing.startPathFailed);
    EXPECT_EQ(missing.results->Count(), 0);
    EXPECT_EQ(missing.statusText, " [No files found]");
}

TEST_F(SearchEngineTest, PathsLongerThanTheBufferAreSkippedAndCounted)
{
    std::string deep = "long";
    // Each round adds 41 characters, so twelve rounds take the path from 4 to 496.
    while (deep.size() < 470)
        deep += "/" + std::string(40, 'd');
    Write(deep + "/near.txt");
    Write(deep + "/" + std::string(60, 'n') + ".txt");
    // Folders whose own paths are too long: one hidden by its name, one by its stored bits. A
    // setting that hides them leaves them out before their length is counted.
    Write(deep + "/.hidden folder name/x.txt");
    Write(deep + "/system folder name/x.txt");
    ASSERT_EQ(kvhost::SetAttributesOf(Host(deep + "/system folder name").string(), kvhost::kAttrSystem), 0);
    struct Case {
        BYTE shown;
        // With everything shown, the long file and both folders count, which makes 3; a folder
        // counts once and its contents not at all. With hidden and system entries left out the
        // file alone remains.
        int tooLong;
    } cases[] = {{0x27, 3}, {0x21, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        ShowHiddenSystem = c.shown;
        TSearchState state;
        Prepare(state, "*.txt", "c:\\long");
        RunSearch(state);
        ASSERT_EQ(state.results->Count(), 1);
        EXPECT_NE(std::string(state.results->At(0)->Name).find("near.txt"), std::string::npos);
        EXPECT_EQ(state.pathsTooLong, c.tooLong);
        EXPECT_NE(state.statusText.find(std::to_string(c.tooLong) + " paths too long"), std::string::npos)
            << state.statusText;
    }
}

TEST_F(SearchEngineTest, StopEndsTheWalkAndKeepsTheHits)
{
    MakeTree();
    SilentProgress progress;
    EngineRun run(progress, RunStart{});
    TSearchState state;
    // The state holds a pointer to the run, which in turn uses the progress object, so both are
    // declared before it and outlive the search.
    state.run = &run;
    // The first hit asks for the stop. The walk may add a few more before it notices, so the
    // checks below allow one to four hits and not exactly one.
    state.onHit = [&](const tfileitem&) { progress.Cancel(); };
    Prepare(state, "*.txt", "c:\\tree");
    RunSearch(state);
    EXPECT_GE(state.results->Count(), 1);
    EXPECT_LT(state.results->Count(), 5);
    EXPECT_NE(state.statusText.find(" - search aborted"), std::string::npos);
}

// ---- archives ----

class ArchiveSearchTest : public SearchEngineTest {
protected:
    void MakeArchives()
    {
        Write("src/readme.txt", "nothing here\n");
        // This is the one file with the searched word in it, so the text search has one right
        // answer in each archive.
        Write("src/sub/notes.txt", "a needle in the hay\n");
        Write("src/data.bin", tooltest::RandomText(5000, 1));
        fs::create_directories(Host("arcs"));
        const std::string src = Host("src").string(), arcs = Host("arcs").string();
        // The packers run inside the source folder, which gives the members relative names such as
        // sub/notes.txt.
        kvtest::ToolOutput("cd '" + src + "' && zip -qr '" + arcs + "/a.zip' readme.txt sub data.bin");
        kvtest::ToolOutput("cd '" + src + "' && tar cf '" + arcs + "/b.tar' readme.txt sub data.bin");
        kvtest::ToolOutput("cd '" + src + "' && arj a -r -y '" + arcs + "/c.arj' readme.txt sub/notes.txt data.bin >/dev/null");
        kvtest::ToolOutput("cd '" + src + "' && lha aq '" + arcs + "/d.lzh' readme.txt sub/notes.txt data.bin");
        for (const char* a : {"a.zip", "b.tar", "c.arj", "d.lzh"})
            ASSERT_TRUE(fs::exists(Host(std::string("arcs/") + a))) << a;
    }
    static std::vector<std::string> TempLeftovers()
    {
        std::vector<std::string> left;
        // Leftovers are recognised by their prefix in the shared temporary folder; files with
        // other names there are ignored.
        for (const auto& e : fs::directory_iterator(kvhost::TempDirectoryHost()))
            if (e.path().filename().string().rfind("~KDS", 0) == 0)
                left.push_back(e.path().string());
        return left;
    }
};

TEST_F(ArchiveSearchTest, NamesAndTextInsideZipTarArjAndLzh)
{
    MakeArchives();
    TSearchState byName;
    // Set ahead of Prepare, which derives allNamesMask from it.
    byName.criteria.SearchArchives = true;
    Prepare(byName, "*.txt", "c:\\arcs");
    RunSearch(byName);
    NameSet expected;
    for (const char* a : {"a.zip", "b.tar", "c.arj", "d.lzh"}) {
        // A hit inside an archive is the archive's path, a "/" and the member's name.
        expected.insert(std::string(a) + "/readme.txt");
        expected.insert(std::string(a) + "/sub/notes.txt");
    }
    EXPECT_EQ(Relative(byName, "c:\\arcs\\"), expected);

    TSearchState byText;
    byText.criteria.SearchArchives = true;
    byText.criteria.TextCriterion = true;
    byText.criteria.TextPattern = "needle";
    // The mask lets every name through, so the text alone decides. The archive b.tar is not
    // expected as a hit itself, although tar stores the text uncompressed.
    Prepare(byText, "*.*", "c:\\arcs");
    RunSearch(byText);
    expected.clear();
    for (const char* a : {"a.zip", "b.tar", "c.arj", "d.lzh"})
        expected.insert(std::string(a) + "/sub/notes.txt");
    EXPECT_EQ(Relative(byText, "c:\\arcs\\"), expected);
    EXPECT_TRUE(TempLeftovers().empty()) << "the private KDS file is gone at the end";
}

TEST_F(ArchiveSearchTest, AnArchiveAsTheStartIsSearchedInside)
{
    MakeArchives();
    TSearchState state;
    // SearchArchives is not switched on here: naming the archive as the start is enough to have it
    // searched.
    Prepare(state, "*.bin", "c:\\arcs\\a.zip");
    RunSearch(state);
    EXPECT_FALSE(state.startPathFailed);
    ASSERT_EQ(state.results->Count(), 1);
    EXPECT_EQ(std::string(state.results->At(0)->Name), "c:\\arcs\\a.zip/data.bin");
}

// ---- duplicates ----

TEST_F(SearchEngineTest, DuplicatesByContentsAreTheGroupsOfMd5sum)
{
    // The common part is exactly 4096 bytes and "liar" is as long as "tail", so headonly.bin
    // agrees with the others in size and beginning and can be told apart only by its remaining
    // bytes.
    const std::string head = tooltest::RandomText(4096, 7);
    Write("one/same1.bin", head + "tail");
    Write("two/same1.bin", head + "tail");
    Write("two/deep/same1copy.bin", head + "tail");
    Write("one/headonly.bin", head + "liar");  // equal in its first 4096 bytes only
    Write("one/small.txt", "small");
    Write("two/small2.txt", "small");
    // It has five bytes like "small", so equal size alone would put it into the wrong group.
    Write("two/other.txt", "other");
    Write("one/empty1", "");
    Write("two/empty2", "");
    // Its size of 0 would place it beside the two empty files, but find's -type f leaves it out
    // and the engine must do so too.
    ASSERT_EQ(mkfifo(Host("one/pipe").c_str(), 0600), 0);  // listed with size 0, never read
    TSearchState state;
    state.criteria.FindDuplicates = true;
    state.criteria.DupSameContents = true;
    state.criteria.DupSameSize = true;
    state.criteria.DupSameName = false;
    Prepare(state, "*.*", "c:\\one;c:\\two");
    RunSearch(state);
    std::set<NameSet> ours;
    NameSet group;
    for (int i = 0; i < state.results->Count(); ++i) {
        const auto* item = static_cast<const tsearchfileitem*>(state.results->At(i));
        std::string name = item->Name;
        name.erase(0, 3);
        for (char& c : name)
            if (c == '\\')
                c = '/';
        group.insert(name);
        // Groups follow one another in the flat result list, and the flag on the last item of each
        // is the only border between them.
        if (item->GroupEnd) {
            ours.insert(group);
            group.clear();
        }
    }
    EXPECT_TRUE(group.empty()) << "the last item closes a group";

    const std::string out = kvtest::ToolOutput("cd '" + world_->Home() +
                                               "' && find one two -type f -exec md5sum {} + | sort");
    std::map<std::string, NameSet> byDigest;
    std::istringstream lines(out);
    // A line of md5sum is 32 hex digits, two separating characters and then the name, which
    // therefore begins at 34.
    for (std::string line; std::getline(lines, line);)
        byDigest[line.substr(0, 32)].insert(line.substr(34));
    std::set<NameSet> theirs;
    for (const auto& [digest, names] : byDigest)
        if (names.size() > 1)
            theirs.insert(names);
    EXPECT_EQ(ours, theirs);
    // Files that belong to no group must not be counted, so the counter equals the number of
    // items.
    EXPECT_EQ(state.filesFound, state.results->Count());
}

TEST_F(SearchEngineTest, DuplicatesByNameAndSizeAndTheBinaryCompare)
{
    // The first two agree in name, ignoring case, and in size but not in contents; the third has
    // the contents of the first under another name. By name and size just the first two form a
    // group.
    Write("x/f.txt", "12345");
    Write("y/F.TXT", "54321");
    Write("y/g.txt", "12345");
    TSearchState state;
    state.criteria.FindDuplicates = true;
    state.criteria.DupSameName = true;
    state.criteria.DupSameSize = true;
    Prepare(state, "*.*", "c:\\x;c:\\y");
    RunSearch(state);
    ASSERT_EQ(state.results->Count(), 2);
    EXPECT_FALSE(static_cast<const tsearchfileitem*>(state.results->At(0))->GroupEnd);
    EXPECT_TRUE(static_cast<const tsearchfileitem*>(state.results->At(1))->GroupEnd);

    // The result is 0 for equal and 1 for different contents; -1 means the first file could not be
    // read and -2 the second.
    EXPECT_EQ(CompareFilesBinary("c:\\x\\f.txt", "c:\\y\\g.txt"), 0);
    EXPECT_EQ(CompareFilesBinary("c:\\x\\f.txt", "c:\\y\\F.TXT"), 1);
    EXPECT_EQ(CompareFilesBinary("c:\\x\\none", "c:\\y\\g.txt"), -1);
    EXPECT_EQ(CompareFilesBinary("c:\\x\\f.txt", "c:\\y\\none"), -2);
    BYTE quick[16], full[16];
    Write("z/big.bin", tooltest::RandomText(9000, 3));
    // In quick mode the result is 1 for the 5-byte file and 0 for the one of 9000 bytes. The quick
    // digest of the large file does not cover all of it, so it differs from the full one.
    EXPECT_EQ(DigestFile("c:\\x\\f.txt", quick, true), 1);
    EXPECT_EQ(DigestFile("c:\\z\\big.bin", quick, true), 0);
    EXPECT_EQ(DigestFile("c:\\z\\big.bin", full, false), 0);
    EXPECT_NE(std::memcmp(quick, full, 16), 0);
    EXPECT_EQ(DigestFile("c:\\z\\none", full, false), -1);
}

}  // namespace
