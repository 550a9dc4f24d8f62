// Reading a panel from real folders of the test world's drives.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <random>
#include <set>

#include <QWidget>

#include "foundation/dialog_driver.h"
#include "foundation/inputdlg2.h"
#include "foundation/langunit.h"
#include "panelfixture.h"
#include "foundation/netdrives.h"
#include "foundation/share_driver.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "remote/ftpcmds.h"
#include "tools/findfilescmd.h"

namespace {

using paneltest::PanelFixture;
using NameList = std::vector<std::string>;

class PanelRead : public PanelFixture {
protected:
    void TearDown() override
    {
        // Handlers set by the tests capture their local variables by reference, and those are gone
        // once the test body ends, so both hooks are cleared here.
        SetModalShowHook(nullptr);
        kvwin::SetMessageBoxHook(nullptr);
        PanelFixture::TearDown();
    }
};

TEST_F(PanelRead, HiddenEntriesOnlyWithTheHiddenAndSystemMask)
{
    world.fs.Write("dir/a.txt");
    world.fs.Write("dir/.hidden");
    std::filesystem::create_directories(world.fs.home + "/dir/sub");
    // 0x27 differs from 0x21 by the bits 2 and 4, the DOS attributes for hidden and system. A name
    // with a leading dot counts as hidden, so .hidden shows only with the larger mask.
    ShowHiddenSystem = 0x21;
    ASSERT_TRUE(Read("c:\\dir"));
    EXPECT_EQ(Names(LeftPanel), (NameList{"..", "sub", "a.txt"}));
    ShowHiddenSystem = 0x27;
    ASSERT_TRUE(Read("c:\\dir"));
    EXPECT_EQ(Names(LeftPanel), (NameList{"..", "sub", ".hidden", "a.txt"}));
    EXPECT_EQ(PanelState[LeftPanel].Path, "c:\\dir");
    EXPECT_EQ(world.list[LeftPanel]->Count(), 4) << "one row per entry";
}

TEST_F(PanelRead, FiltersKeepDirectoriesAndFilterFiles)
{
    for (const char* f : {"a.txt", "b.doc", "c.bak", "d.TXT"})
        world.fs.Write(std::string("f/") + f);
    // The folder's name fits none of the masks except "*.*", so its place in each row shows that
    // folders are not filtered.
    std::filesystem::create_directories(world.fs.home + "/f/sub.dir");
    struct Row {
        const char* filter;
        NameList names;
    };
    // Masks joined by ";" add up, and those after "|" take files away again: "*.* | *.bak" leaves
    // everything but c.bak. Case doesn't count, so "*.txt" takes d.TXT too.
    const Row rows[] = {
        {"*.*", {"..", "sub.dir", "a.txt", "b.doc", "c.bak", "d.TXT"}},
        {"*.txt", {"..", "sub.dir", "a.txt", "d.TXT"}},
        {"*.txt;*.doc", {"..", "sub.dir", "a.txt", "b.doc", "d.TXT"}},
        {"*.* | *.bak", {"..", "sub.dir", "a.txt", "b.doc", "d.TXT"}},
        // A saved search that does not exist: the text is used as a mask list and takes no file.
        {">nosuchsearch", {"..", "sub.dir"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.filter);
        ASSERT_TRUE(Read("c:\\f", LeftPanel, r.filter));
        EXPECT_EQ(Names(LeftPanel), r.names);
    }
}

// A ">" filter names a saved search of the file tools, whose registration (made at the program's
// start) hands the panel its criteria: the panel lists what the search takes.
TEST_F(PanelRead, ASavedSearchFilterAsksItsCriteria)
{
    world.fs.Write("s/keep.txt");
    world.fs.Write("s/drop.txt");
    WritePrivateProfileString("searches", "mine_SearchFor", "keep.txt", SettingsFilePath);
    WritePrivateProfileString("searches", "mine_SearchFlags", "0|", SettingsFilePath);
    // The registration must be in place before the read, as the panel gets the criteria of ">mine"
    // through it.
    InstallFindFilesCommands();
    ASSERT_TRUE(Read("c:\\s", LeftPanel, ">mine"));
    EXPECT_EQ(Names(LeftPanel), (NameList{"..", "keep.txt"}));
}

TEST_F(PanelRead, ARootHasNoParentEntryAnEmptySubfolderOnlyTheParent)
{
    // The drive is empty and a root has no "..", so the list has no rows at all; an empty folder
    // below it still has one.
    ASSERT_TRUE(Read("d:\\"));
    EXPECT_TRUE(Names(LeftPanel).empty());
    EXPECT_EQ(world.list[LeftPanel]->Count(), 0);
    std::filesystem::create_directories(world.fs.root + "/d/empty");
    ASSERT_TRUE(Read("d:\\empty"));
    EXPECT_EQ(Names(LeftPanel), (NameList{".."}));
}

TEST_F(PanelRead, AFolderNamedLikeAnArchiveIsListedAsAFolder)
{
    // Writing a file below x.zip makes x.zip a folder, so the name alone must not send it to the
    // archive reader.
    world.fs.Write("x.zip/inside.txt");
    world.fs.Write("pack/deep/er/f.txt");
    // zip runs inside pack, so the members begin with "deep" and the archive lands beside pack as
    // c:\y.zip.
    ASSERT_EQ(std::system(("cd '" + world.fs.home + "/pack' && zip -q -r ../y.zip deep").c_str()), 0);
    ASSERT_TRUE(Read("c:\\x.zip"));
    EXPECT_EQ(Names(LeftPanel), (NameList{"..", "inside.txt"}));
    EXPECT_EQ(PanelState[LeftPanel].FileList->ArchivePathLen, 0) << "a folder";
    // A file path goes to the archive reader.
    ASSERT_TRUE(Read("c:\\y.zip"));
    // The length is that of "c:\y.zip", eight characters; for a plain folder it is 0.
    EXPECT_EQ(PanelState[LeftPanel].FileList->ArchivePathLen, 8);
    EXPECT_EQ(Names(LeftPanel), (NameList{"..", "deep"}));
    // With the archive's part of the path known, the rest is the path inside it.
    ShowPathInPanel(LeftPanel, "c:\\y.zip\\deep\\er", 0, 8, false);
    EXPECT_EQ(Names(LeftPanel), (NameList{"..", "deep\\er\\f.txt"})) << "members keep their inner path";
    // A path further into the archive the panel shows already.
    ShowPathInPanel(LeftPanel, "c:\\y.zip\\deep", 0, 8, false);
    ASSERT_TRUE(Read("c:\\y.zip\\deep\\er"));
    EXPECT_EQ(Names(LeftPanel), (NameList{"..", "deep\\er\\f.txt"}));
}

// The network driver names the folders it shares: the panel marks them when it reads them.
TEST_F(PanelRead, FoldersTheNetworkSharesAreMarked)
{
    std::filesystem::create_directories(world.fs.home + "/shared");
    std::filesystem::create_directories(world.fs.home + "/plain");
    InstallShareDriver();
    NetDialogCaps = 0x200;   // the driver can share
    ASSERT_TRUE(Read("c:\\"));
    const tfilecollection& list = *PanelState[LeftPanel].FileList;
    auto shared = [&](const char* name) {
        // A negative index means the name isn't listed, and that counts as not shared instead of
        // reading an entry that doesn't exist.
        const int i = list.FindName(-1, name);
        return i >= 0 && (list.At(i)->ExtFlags & efShared) != 0;
    };
    EXPECT_TRUE(shared("shared"));
    EXPECT_FALSE(shared("plain"));
    ResetNetProviders();
    NetDialogCaps = 0;
    ASSERT_TRUE(Read("c:\\"));
    EXPECT_FALSE(shared("shared")) << "without a driver nothing is shared";
}

TEST_F(PanelRead, AVanishedFolderShowsItsNearestParent)
{
    world.fs.Write("keep/file.txt");
    // Both "deeper" and "gone" are missing, so the search for a folder has to climb two levels.
    // The read still counts as a success.
    ASSERT_TRUE(Read("c:\\keep\\gone\\deeper"));
    EXPECT_EQ(PanelState[LeftPanel].Path, "c:\\keep");
    EXPECT_EQ(Names(LeftPanel), (NameList{"..", "file.txt"}));
}

TEST_F(PanelRead, FailQuietlyLeavesThePanelAlone)
{
    world.fs.Write("here/a.txt");
    ASSERT_TRUE(Read("c:\\here"));
    // The last argument asks for a quiet failure: the result is false and no parent folder is
    // shown in place of the missing one.
    EXPECT_FALSE(Read("c:\\not\\there", LeftPanel, "*.*", false, true));
    EXPECT_EQ(PanelState[LeftPanel].Path, "c:\\here");
    EXPECT_EQ(Names(LeftPanel), (NameList{"..", "a.txt"}));
}

TEST_F(PanelRead, AReadWhileBusyDoesNothingAndSucceeds)
{
    world.fs.Write("here/a.txt");
    // A value other than 0 looks like a read under way, so the call returns true at once and
    // leaves the empty panel alone.
    PanelReadBusy = 1;
    EXPECT_TRUE(Read("c:\\here"));
    EXPECT_TRUE(PanelState[LeftPanel].Path.empty());
    EXPECT_TRUE(Names(LeftPanel).empty());
    // The counter is shared by the reads of both panels; left at 1, it would turn every later read
    // into one that does nothing.
    PanelReadBusy = 0;
}

TEST_F(PanelRead, AVanishedDriveAsksForAnotherOne)
{
    world.fs.Write("old/a.txt");
    ASSERT_TRUE(Read("c:\\old"));
    bool busyWhileAsked = false;
    // The handler must be set before the read, because the dialog runs inside it and Read returns
    // only after a choice.
    dialogtest::WhenShown<TDRIVEDLG>([&](TDRIVEDLG& d) {
        busyWhileAsked = PanelReadBusy != 0;
        // The items have the form that Windows gives drives in a list, "[-d-]" for d:, so the
        // drive is looked up by that text and not by position.
        for (int i = 0; i < d.id_drivedlgchoose->ItemCount(); ++i)
            if (d.id_drivedlgchoose->Item(i) == "[-d-]")
                dialogtest::ChooseItem(d.id_drivedlgchoose, i);
    });
    ASSERT_TRUE(Read("q:\\x"));
    // The counter stays set while the dialog is open, so a read started meanwhile does nothing,
    // and it is back at 0 afterwards.
    EXPECT_TRUE(busyWhileAsked);
    EXPECT_EQ(PanelReadBusy, 0);
    EXPECT_STRCASEEQ(PanelState[LeftPanel].Path.c_str(), "d:\\") << "the root of the drive chosen";
    dialogtest::WhenShown<TDRIVEDLG>([](TDRIVEDLG& d) { d.Cancel->Click(); });
    ASSERT_TRUE(Read("c:\\old"));
    ASSERT_TRUE(Read("q:\\x"));
    EXPECT_STRCASEEQ(PanelState[LeftPanel].Path.c_str(), "c:\\old") << "Cancel goes back to the old folder";
    EXPECT_EQ(Names(LeftPanel), (NameList{"..", "a.txt"}));
}

TEST_F(PanelRead, CancelOnTheOldPathsDriveShowsDriveNotFound)
{
    // The panel was on q:, which has gone; Cancel leaves nothing to go back to.
    dialogtest::WhenShown<TDRIVEDLG>([](TDRIVEDLG& d) { d.Cancel->Click(); });
    // The path is set directly, without a read, so the old folder lies on the same missing drive
    // as the new one.
    PanelState[LeftPanel].Path = "q:\\x";
    ASSERT_TRUE(Read("q:\\x"));
    EXPECT_TRUE(PanelState[LeftPanel].Path.empty());
    EXPECT_EQ(world.info[LeftPanel]->Caption(), LangStr(53));
    // With no drive to show, the path is empty, the check value is 0 and the list has no rows.
    EXPECT_EQ(PanelState[LeftPanel].ListingCheckValue, 0);
    EXPECT_EQ(world.list[LeftPanel]->Count(), 0);
}

TEST_F(PanelRead, AnUnchangedReReadKeepsSelectionAndScroll)
{
    // Starting at 100 gives every number three digits, so the order by name is also the order by
    // number. Index 0 is "..", which makes index 12 f111.txt and index 15 f114.txt.
    for (int i = 0; i < 30; ++i)
        world.fs.Write("many/f" + std::to_string(100 + i) + ".txt");
    ASSERT_TRUE(Read("c:\\many"));
    PanelListSelect(LeftPanel, true, 3);
    PanelListSelect(LeftPanel, true, 20);
    PanelListSetTopIndex(LeftPanel, 12);
    PanelListSetCaretPartial(LeftPanel, 15);
    // Moving the caret may scroll the list, so the top row is set once more after it.
    PanelListSetTopIndex(LeftPanel, 12);
    const std::int32_t value = PanelState[LeftPanel].ListingCheckValue;
    ASSERT_TRUE(Read("c:\\many", LeftPanel, "*.*", true));
    // An equal check value marks the listing as unchanged, and the rows with their selection,
    // scroll position and caret stay as they are.
    EXPECT_EQ(PanelState[LeftPanel].ListingCheckValue, value);
    EXPECT_EQ(PanelListSelCount(LeftPanel), 2);
    EXPECT_EQ(PanelListTopIndex(LeftPanel), 12);
    EXPECT_EQ(PanelListCaretIndex(LeftPanel), 15);
}

TEST_F(PanelRead, AChangedReReadFindsTopAndCursorByName)
{
    for (int i = 0; i < 30; ++i)
        world.fs.Write("many/f" + std::to_string(100 + i) + ".txt");
    ASSERT_TRUE(Read("c:\\many"));
    PanelListSetTopIndex(LeftPanel, 12);
    PanelListSetCaretPartial(LeftPanel, 15);
    PanelListSetTopIndex(LeftPanel, 12);
    PanelListSelect(LeftPanel, true, 3);
    const std::string top = Names(LeftPanel)[12], caret = Names(LeftPanel)[15];
    // The new file moves the others down by one: f111.txt goes from index 12 to 13 and f114.txt
    // from 15 to 16. Going back to the old index numbers would therefore show the wrong names.
    world.fs.Write("many/a000.txt");  // sorts before them all
    ASSERT_TRUE(Read("c:\\many", LeftPanel, "*.*", true));
    EXPECT_EQ(Names(LeftPanel)[static_cast<size_t>(PanelListTopIndex(LeftPanel))], top);
    EXPECT_EQ(Names(LeftPanel)[static_cast<size_t>(PanelListCaretIndex(LeftPanel))], caret);
    EXPECT_EQ(PanelListSelCount(LeftPanel), 0) << "the selection is gone";
}

TEST_F(PanelRead, PendingFocusNamePutsTheCursorAndIsEmptied)
{
    for (const char* f : {"a.txt", "b.txt", "c.txt"})
        world.fs.Write(std::string("p/") + f);
    ASSERT_TRUE(Read("c:\\p"));
    world.fs.Write("p/new.txt");
    // The name is a full path and has to be set before the read that should put the cursor there.
    // That read empties it, so a later one doesn't move the cursor again.
    PendingFocusName = "c:\\p\\new.txt";
    ASSERT_TRUE(Read("c:\\p", LeftPanel, "*.*", true));
    EXPECT_EQ(Names(LeftPanel)[static_cast<size_t>(PanelListCaretIndex(LeftPanel))], "new.txt");
    EXPECT_TRUE(PendingFocusName.empty());
}

TEST_F(PanelRead, NoFileIsHiddenBeyondTheOldCeiling)
{
    const int count = 16500;
    const std::filesystem::path dir = world.fs.home + "/big";
    std::filesystem::create_directories(dir);
    // Opening an output stream is enough to create an empty file, and the unnamed stream closes at
    // once, so the loop doesn't collect open files.
    for (int i = 0; i < count; ++i)
        std::ofstream(dir / ("n" + std::to_string(i)));
    ASSERT_TRUE(Read("c:\\big"));
    // Count includes the ".." entry, while FileCount covers the files alone.
    EXPECT_EQ(PanelState[LeftPanel].FileList->Count(), count + 1) << "every file and the parent entry";
    EXPECT_EQ(PanelState[LeftPanel].FileList->FileCount, count);
    EXPECT_EQ(world.list[LeftPanel]->Count(), count + 1);
}

TEST_F(PanelRead, ABranchListingMatchesFindAndNeverFollowsALink)
{
    for (const char* f : {"top.txt", "a/one.txt", "a/b/two.txt", "a/b/c/three.dat", "e/four.txt"})
        world.fs.Write(std::string("br/") + f);
    world.fs.Write("outside/secret.txt");
    // The link leads to a folder outside the branch, so secret.txt would turn up in our names if
    // the read went through it.
    std::filesystem::create_directory_symlink(world.fs.home + "/outside", world.fs.home + "/br/link");
    ASSERT_TRUE(Read("c:\\br", LeftPanel, "*.*", false, false, true));
    // Sets are compared, because find lists in disk order and the panel in its sort order.
    std::set<std::string> ours;
    for (const std::string& n : Names(LeftPanel))
        if (n != "..")
            ours.insert(n);
    std::set<std::string> theirs;
    // Without an option to follow links, find doesn't enter the linked folder, and -type f leaves
    // out the link itself.
    const std::string cmd = "cd '" + world.fs.home + "/br' && find . -type f";
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[1024];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string s = line;
        // The "./" in front and the line end go. For "./top.txt" the last character is at index 8,
        // so 8 - 1 = 7 characters are taken from index 2, giving "top.txt".
        s = s.substr(2, s.find_last_not_of('\n') - 1);
        std::replace(s.begin(), s.end(), '/', '\\');
        theirs.insert(s);
    }
    pclose(pipe);
    EXPECT_EQ(ours, theirs);
    EXPECT_TRUE(PanelState[LeftPanel].FileList->NamesHavePaths);
}

TEST_F(PanelRead, TheCheckValueIsTheSameForTheSameListingAndChangesWithADate)
{
    world.fs.Write("cv/a.txt");
    world.fs.Write("cv/b.txt");
    ASSERT_TRUE(Read("c:\\cv"));
    const std::int32_t first = ListingCheckValueOf(*PanelState[LeftPanel].FileList);
    // The other panel reads the same folder into a list of its own, so equal values come from
    // equal contents and not from one shared list.
    ASSERT_TRUE(Read("c:\\cv", RightPanel));
    EXPECT_EQ(ListingCheckValueOf(*PanelState[RightPanel].FileList), first);
    // Only the date changes, while names and sizes stay the same. The value is computed from the
    // list's entries, so the folder must be read again before the comparison.
    std::filesystem::last_write_time(world.fs.home + "/cv/b.txt",
                                     std::filesystem::last_write_time(world.fs.home + "/cv/b.txt") - std::chrono::hours(30));
    ASSERT_TRUE(Read("c:\\cv", RightPanel));
    EXPECT_NE(ListingCheckValueOf(*PanelState[RightPanel].FileList), first);
}

// The connections' registration (made at the program's start) lists a connection drive; without
// a connection it offers to reconnect, and on No the side returns to its last local path.
TEST_F(PanelRead, AConnectionDriveWithoutAConnectionGoesBackToTheLastLocalPath)
{
    world.fs.Write("loc/a.txt");
    ASSERT_TRUE(Read("c:\\loc"));
    // Tree view is set by hand, so the change to the full view checked below can come only from
    // reading the connection drive.
    PanelState[LeftPanel].ViewMode = vmTree;
    InstallRemoteSeams();
    std::vector<std::string> boxes;
    kvwin::SetMessageBoxHook([&](HWND, const std::string& text, const std::string&, UINT) {
        boxes.push_back(text);
        // No refuses the new connection, which sends the panel back to the last local path,
        // c:\loc, read above.
        return IDNO;
    });
    ASSERT_TRUE(Read("3:"));
    EXPECT_EQ(boxes, (NameList{"Connection lost, reconnect?"})) << "the connections were asked";
    EXPECT_EQ(PanelState[LeftPanel].ViewMode, vmFull) << "a connection drive leaves tree view";
    EXPECT_EQ(PanelState[LeftPanel].Path, "c:\\loc");
}

TEST_F(PanelRead, ShowPathInPanelAndRereadActivePanel)
{
    world.fs.Write("sp/a.txt");
    ShowPathInPanel(RightPanel, "c:\\sp", 0, 0, false);
    EXPECT_EQ(PanelState[RightPanel].Path, "c:\\sp");
    world.fs.Write("sp/b.txt");
    // RereadActivePanel takes no panel argument; it goes by this variable, so the variable must
    // name the right panel before the call.
    ActivePanel = RightPanel;
    RereadActivePanel();
    EXPECT_EQ(Names(RightPanel), (NameList{"..", "a.txt", "b.txt"}));
}

TEST_F(PanelRead, ATypedPathBeyondItsRoomIsRefused)
{
    world.fs.Write("r/a.txt");
    ASSERT_TRUE(Read("c:\\r"));
    // Two names of 250 characters and a backslash make a path of 501. The refusal still returns
    // true, so only the unchanged path shows it.
    const std::string longName(250, 'x');
    EXPECT_TRUE(Read((longName + "\\" + longName).c_str()));
    EXPECT_EQ(PanelState[LeftPanel].Path, "c:\\r") << "never cut to another folder's path";
}

}  // namespace

namespace {

TEST_F(PanelRead, WithoutTheProbeTheListingIsTheSame)
{
    for (const char* f : {"a.txt", "b.txt"})
        world.fs.Write(std::string("o/") + f);
    ASSERT_TRUE(Read("c:\\o"));
    const std::vector<std::string> probed = Names(LeftPanel);
    // The left panel was read before this switch and the right one is read after it, so the two
    // lists come from the two ways of reading.
    oldstyledir = true;
    ASSERT_TRUE(Read("c:\\o", RightPanel));
    EXPECT_EQ(Names(RightPanel), probed);
}

}  // namespace

namespace {

// Names where a sort goes wrong most easily: case only apart, non-ASCII letters (the system lowers
// those), "ß" against "ss", dots in every place, no extension, characters between the upper- and
// lower-case letters, keys filled exactly and going on, names with levels (a branch listing).
struct SortCase {
    const char* name;
    bool dir;
    // Sizes and dates are small and repeat often, so sorting by them gives many ties that the read
    // order has to settle.
    DWORD size;
    DWORD time;
};
// Letters outside ASCII are written as UTF-8 bytes. Some names are split into two literals because
// a hex escape takes in every hex digit that follows: joined, "\x9f" and the "e" of "e.doc" would
// be read as one number.
constexpr SortCase kSortCases[] = {
    {"..", true, 0, 9}, {"\xc3\x84rger.txt", false, 5, 1}, {"\xc3\xa4rger.TXT", false, 5, 1},
    {"\xc3\x84RGER.txt", false, 7, 2}, {"Stra\xc3\x9f" "e.doc", false, 5, 2}, {"strasse.doc", false, 5, 2},
    {"STRASSE.DOC", false, 3, 1}, {"readme", false, 1, 1}, {"README", false, 1, 1}, {"Readme.", false, 1, 3},
    {".profile", false, 2, 2}, {".Profile", false, 2, 2}, {"a.b.c", false, 7, 1}, {"A.B.C", false, 7, 1},
    {"archive.tar.gz", false, 3, 3}, {"Archive.TAR.gz", false, 3, 3}, {"no_ext", false, 1, 2},
    {"noext", false, 1, 2}, {"x[1].txt", false, 2, 1}, {"x_1.txt", false, 2, 1}, {"x`1.txt", false, 2, 1},
    {"exactly16bytes__.txt", false, 4, 4}, {"Exactly16Bytes__.TXT", false, 4, 4},
    {"exactly16bytes__x", false, 4, 4}, {"\xc3\xbc" "berall", false, 6, 1}, {"\xc3\x9c" "berall", false, 6, 1},
    {"zeta.\xc3\xa4", false, 1, 5}, {"zeta.\xc3\x84", false, 1, 5}, {"\xce\xa9.txt", false, 8, 1},
    {"\xcf\x89.txt", false, 8, 1}, {"file10.txt", false, 1, 1}, {"file9.txt", false, 1, 1},
    {"file 9.txt", false, 1, 1}, {"\xc3\x9f", false, 2, 2}, {"ss", false, 2, 2}, {"SS", false, 2, 2},
    {"Docs", true, 0, 3}, {"docs.old", true, 0, 3}, {"\xc3\x84" "Dir", true, 0, 1}, {"adir", true, 0, 1},
    {"Zdir.x", true, 0, 2}, {"ADIR", true, 0, 1}, {"sub\\Readme.txt", false, 1, 1}, {"Sub\\b.txt", false, 1, 1},
    {"sub\\deeper\\c.txt", false, 1, 1}, {"sub\\readme.TXT", false, 1, 1}};

// The table in one read order: shuffled, each entry's read position its place.
std::vector<tfileitem*> SortCaseEntries(unsigned seed)
{
    std::vector<const SortCase*> order;
    for (const SortCase& c : kSortCases)
        order.push_back(&c);
    // The generator starts from the given seed, so two calls with the same seed return the same
    // order. The comparison below needs that, as it builds its entries twice.
    std::shuffle(order.begin(), order.end(), std::mt19937(seed));
    std::vector<tfileitem*> entries;
    for (size_t i = 0; i < order.size(); ++i) {
        const SortCase& c = *order[i];
        // The level count is the number of backslashes in the name: "sub\deeper\c.txt" has 2 and a
        // plain name 0.
        const auto levels = static_cast<WORD>(std::count(c.name, c.name + std::strlen(c.name), '\\'));
        // The entries are allocated here and belong to the caller, who has to delete them or move
        // them into a list.
        entries.push_back(new tfileitem(c.name, nullptr, c.size, 0, c.time, static_cast<std::int64_t>(i),
                                        c.dir ? faDirectory : faArchive, 0, levels));
    }
    return entries;
}

// The panel's listing has the order a stable sort by the list's own entry comparison gives, in
// every sort mode, both directions, with and without directories by name, under every name
// comparison setting, with equal entries in their read order.
TEST(PanelReadSort, MovedEntriesHaveTheOrderOfTheEntryComparison)
{
    // SortUpper is shared with everything else that sorts names, so its value is kept and put back
    // at the end.
    const int savedSortUpper = SortUpper;
    for (int upper : {0, 1, 2}) {
        SortUpper = upper;
        // The loop counts from smName up to smReadOrder, so it relies on the sort modes being
        // consecutive numbers.
        for (int mode = smName; mode <= smReadOrder; ++mode) {
            for (bool desc : {false, true}) {
                for (bool dirsByName : {false, true}) {
                    for (unsigned seed : {1u, 2u, 3u}) {
                        SCOPED_TRACE(testing::Message() << "SortUpper " << upper << " mode " << mode << " desc "
                                                        << desc << " dirs " << dirsByName << " seed " << seed);
                        tfilecollection list(50, 100, mode, desc, dirsByName, 0, 0);
                        // Many entries tie, and all of them must stay in the list; the count is
                        // checked right after the move.
                        list.Duplicates = true;
                        std::vector<tfileitem*> expected = SortCaseEntries(seed);
                        // A stable sort leaves equal entries in the order it got them, which here
                        // is the read order, so its result settles the place of ties too.
                        std::stable_sort(expected.begin(), expected.end(),
                                         [&list](const tfileitem* a, const tfileitem* b) {
                                             return list.CompareFileItems(a, b) < 0;
                                         });
                        // The list takes over the entries moved into it, so the reference order
                        // needs a set of its own, which is deleted at the end of the pass.
                        std::vector<tfileitem*> entries = SortCaseEntries(seed);
                        ASSERT_TRUE(MoveEntriesSorted(list, entries));
                        ASSERT_EQ(list.Count(), static_cast<int>(expected.size()));
                        for (int i = 0; i < list.Count(); ++i) {
                            const tfileitem* e = expected[static_cast<size_t>(i)];
                            EXPECT_EQ(list.At(i)->Name, e->Name) << "at " << i;
                            EXPECT_EQ(list.At(i)->ReadOrder, e->ReadOrder) << "at " << i;
                        }
                        for (tfileitem* e : expected)
                            delete e;
                    }
                }
            }
        }
    }
    SortUpper = savedSortUpper;
}

// Equal names in the lower-case order (and equal sizes and dates) keep the order they were read
// in; the pinned order shows what the comparison above must keep.
TEST(PanelReadSort, EqualNamesKeepTheirReadOrder)
{
    const int savedSortUpper = SortUpper;
    SortUpper = 0;
    tfilecollection list(50, 100, smName, false, true, 0, 0);
    list.Duplicates = true;
    std::vector<tfileitem*> entries;
    // The two spellings of each name are read apart from one another: "A" at place 5 and "a" at 7,
    // "README" at 1 and "readme" at 3. Size and date are the same throughout, so within a pair
    // only the read order can decide.
    const char* names[] = {"b.txt", "README", "B.TXT", "readme", "\xc3\x84rger", "A", "\xc3\xa4rger", "a"};
    for (size_t i = 0; i < std::size(names); ++i)
        entries.push_back(new tfileitem(names[i], nullptr, 1, 0, 1, static_cast<std::int64_t>(i), faArchive, 0, 0));
    ASSERT_TRUE(MoveEntriesSorted(list, entries));
    NameList got;
    for (int i = 0; i < list.Count(); ++i)
        got.push_back(list.At(i)->Name);
    EXPECT_EQ(got, (NameList{"A", "a", "b.txt", "B.TXT", "README", "readme", "\xc3\x84rger", "\xc3\xa4rger"}));
    SortUpper = savedSortUpper;
}

}  // namespace
