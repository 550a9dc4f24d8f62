// The panel accessors: paths of the kinds of places a panel shows, display casing, the command
// line prompt, the allowed drives, the info line's search-result mark and the list wrappers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <QApplication>
#include <QWidget>

#include "foundation/langunit.h"
#include "foundation/progress.h"
#include "panelworld.h"

namespace {

// Each test gets a newly built world of panels. The accessors take no panel object; they work on
// globals such as PanelState, ActivePanel and AllowedDrives, so a test sets those it depends on
// before it calls them.
class PanelAccess : public ::testing::Test {
protected:
    void SetUp() override { world.Build(); }
    paneltest::World world;
};

TEST_F(PanelAccess, PathsOfAnArchivePanel)
{
    // The folder sub inside d:\dat\a.zip: the archive's name is the first 12 characters.
    PanelState[LeftPanel].FileList = std::make_unique<tfilecollection>(10, 10, smName, false, true, 1, 12);
    // The three accessors cut the same path at different depths: the full path keeps the folder
    // inside the archive, the panel path ends after the archive's name, and the directory is the
    // place where the archive lies. All three end in a backslash.
    SetPanelPathRaw(LeftPanel, "d:\\dat\\a.zip\\sub");
    EXPECT_STREQ(GetPanelFullPath(LeftPanel), "d:\\dat\\a.zip\\sub\\");
    EXPECT_STREQ(GetPanelPath(LeftPanel), "d:\\dat\\a.zip\\");
    EXPECT_STREQ(GetPanelDir(LeftPanel), "d:\\dat\\");
}

TEST_F(PanelAccess, PathsOfFolderRemoteAndNetworkRoot)
{
    struct Row {
        const char* path;
        const char* full;
        bool remote;
        bool networkRoot;
    };
    // The closing separator follows the kind of path, a slash after 0:/pub and a backslash after
    // c:\data, and is not doubled when it is already there. Without an archive the directory is
    // the same as the full path.
    const Row rows[] = {
        {"c:\\", "c:\\", false, false},
        {"c:\\data", "c:\\data\\", false, false},
        {"0:/pub", "0:/pub/", true, false},
        {"\\\\\\", "\\\\\\", false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        SetPanelPathRaw(RightPanel, r.path);
        EXPECT_STREQ(GetPanelFullPath(RightPanel), r.full);
        EXPECT_STREQ(GetPanelDir(RightPanel), r.full);
        EXPECT_EQ(PanelIsRemote(RightPanel), r.remote);
        EXPECT_EQ(PanelIsNetworkRoot(RightPanel), r.networkRoot);
    }
}

TEST_F(PanelAccess, DisplayCasePathTable)
{
    struct Row {
        bool longNames;
        const char* in;
        const char* out;
    };
    // With long names on, the parts of a path are judged one by one: a part in capitals that fits
    // 8.3 gets one leading capital, as in Abc.txt, and the others stay. PROGRAM FILES is too long
    // and README.TEXT has four letters after the dot. With long names off the whole path is
    // lowered.
    const Row rows[] = {
        {true, "D:\\PROGRAM FILES\\WINDOWS\\ABC.TXT", "d:\\PROGRAM FILES\\Windows\\Abc.txt"},
        {true, "D:\\LONGFILENAME\\X", "d:\\LONGFILENAME\\X"},
        {true, "D:\\Mixed\\README.TEXT", "d:\\Mixed\\README.TEXT"},
        {true, "\\\\SERVER\\SHARE\\DIR", "\\\\Server\\Share\\Dir"},
        {false, "D:\\PROGRAM FILES\\ABC.TXT", "d:\\program files\\abc.txt"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.in);
        FsSetLongNameMode(r.longNames);
        char text[300];
        std::strcpy(text, r.in);
        // The text is changed in place, so it needs a writable copy of the row's string.
        DisplayCasePath(text);
        EXPECT_STREQ(text, r.out);
    }
}

// A row's name joined with its list's folder: a search result's full names stand alone, a branch
// view's relative names and plain names go below the folder.
TEST_F(PanelAccess, EntryNamesAndTheFilesTheyName)
{
    struct Row {
        const char* folder;
        const char* name;
        const char* full;
        const char* own;
    };
    // A name stands alone when it begins with a drive and a backslash or with two backslashes. A
    // colon is not enough: x:y on a connection is a plain file name and goes below its folder. The
    // separator is added only when the folder lacks one.
    const Row rows[] = {
        {"c:\\find\\", "a.txt", "c:\\find\\a.txt", "a.txt"},
        {"c:\\find", "a.txt", "c:\\find\\a.txt", "a.txt"},
        {"c:\\find\\", "sub\\b.txt", "c:\\find\\sub\\b.txt", "sub\\b.txt"},
        {"c:\\find\\", "c:\\find\\a.txt", "c:\\find\\a.txt", "a.txt"},
        {"c:\\find\\", "d:\\other\\x", "d:\\other\\x", "x"},
        {"c:\\find\\", "\\\\srv\\share\\y", "\\\\srv\\share\\y", "y"},
        {"", "c:\\find\\a.txt", "c:\\find\\a.txt", "a.txt"},
        {"0:/pub/", "x:y", "0:/pub/x:y", "x:y"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.folder) + " + " + r.name);
        EXPECT_EQ(EntryFullName(r.folder, r.name), r.full);
        EXPECT_EQ(EntryOwnName(r.name), r.own);
    }
    // The panel's path is given without its last backslash, so the join has to supply it.
    SetPanelPathRaw(LeftPanel, "c:\\find");
    EXPECT_EQ(PanelEntryFullName(LeftPanel, "c:\\find\\sub\\b.txt"), "c:\\find\\sub\\b.txt");
    EXPECT_EQ(PanelEntryFullName(LeftPanel, "b.txt"), "c:\\find\\b.txt");
}

// The names after a command's moves: a moved file, a file in a moved folder, a swap of two
// names; other names stay.
TEST_F(PanelAccess, NamesFollowTheirMoves)
{
    NoteEntryMoved("C:\\find\\a.txt", "c:\\out\\a.txt");
    NoteEntryMoved("c:\\find\\sub", "c:\\out\\sub2");
    // These two notes are a swap. Applied one after the other to the same name, they would carry
    // x.txt to y.txt and straight back; the table below wants it to end as y.txt.
    NoteEntryMoved("c:\\find\\x.txt", "c:\\find\\y.txt");
    NoteEntryMoved("c:\\find\\y.txt", "c:\\find\\x.txt");
    // Taking the moves also empties the shared log, so the result has to be kept: a second call
    // has nothing left to give.
    const NamesAfterMoves moves(TakeMovedEntries());
    EXPECT_TRUE(TakeMovedEntries().empty()) << "the log is taken";
    struct Row {
        const char* before;
        const char* after;
    };
    // A moved folder takes along the names below it, but only where the match ends at a whole path
    // part. That is why subway.txt does not follow sub, nor a.txt.bak follow a.txt. The first row
    // also shows that the drive letter's case does not matter, as its move was noted with a
    // capital C.
    const Row rows[] = {
        {"c:\\find\\a.txt", "c:\\out\\a.txt"},
        {"c:\\find\\sub\\deep\\b.txt", "c:\\out\\sub2\\deep\\b.txt"},
        {"c:\\find\\sub", "c:\\out\\sub2"},
        {"c:\\find\\subway.txt", "c:\\find\\subway.txt"},
        {"c:\\find\\x.txt", "c:\\find\\y.txt"},
        {"c:\\find\\y.txt", "c:\\find\\x.txt"},
        {"c:\\find\\a.txt.bak", "c:\\find\\a.txt.bak"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(moves.After(r.before), r.after) << r.before;
}

TEST_F(PanelAccess, PathBarShowsThePathWithItsFilterAndHistoryKeepsIt)
{
    // The filter is set before the path, because the caption is made of both when the path is set.
    PanelState[LeftPanel].FilterText = "*.TXT";
    Small83Names = false;
    SetPanelPath(LeftPanel, "C:\\Data");
    EXPECT_EQ(world.path[LeftPanel]->Caption(), "c:\\Data\\*.TXT") << "only the drive letter lowered";
    // One call fills three places. The history and the last local path keep the drive letter as it
    // was given and have the closing backslash added; only the caption shows it lowered.
    EXPECT_EQ(DirHistory[LeftPanel].count, 1);
    EXPECT_STREQ(GetDirHistoryEntry(LeftPanel, 0), "C:\\Data\\");
    EXPECT_STREQ(LastLocalPath[LeftPanel], "C:\\Data\\");
    SetPanelPathRaw(LeftPanel, "C:\\Other");
    EXPECT_EQ(DirHistory[LeftPanel].count, 1) << "a raw path is not remembered in the history";
}

TEST_F(PanelAccess, PromptOfRootAndFolder)
{
    // The prompt shows the active panel's path. A root keeps its backslash, a folder gets none
    // before the ">", and an empty path gives an empty prompt and not a lone ">".
    ActivePanel = LeftPanel;
    SetPanelPathRaw(LeftPanel, "d:\\");
    UpdateCmdLinePrompt();
    EXPECT_EQ(world.prompt->Caption(), "d:\\>");
    SetPanelPathRaw(LeftPanel, "d:\\dat");
    UpdateCmdLinePrompt();
    EXPECT_EQ(world.prompt->Caption(), "d:\\dat>");
    SetPanelPathRaw(LeftPanel, "");
    UpdateCmdLinePrompt();
    EXPECT_EQ(world.prompt->Caption(), "");
}

TEST_F(PanelAccess, AllowedDrives)
{
    // A string of letters, compared without regard to case. Connection drives pass although no
    // digit is listed, and an emptied string lifts the limit.
    AllowedDrives = "DE";
    EXPECT_TRUE(IsDriveAllowed('d'));
    EXPECT_TRUE(IsDriveAllowed('E'));
    EXPECT_FALSE(IsDriveAllowed('A'));
    EXPECT_FALSE(IsDriveAllowed('\\')) << "the network root is a drive of its own";
    EXPECT_TRUE(IsDriveAllowed('0')) << "a connection drive";
    AllowedDrives.clear();
    EXPECT_TRUE(IsDriveAllowed('A'));
}

TEST_F(PanelAccess, FilterAndKnownDrivesReadTheEntriesDriveLetter)
{
    TComboBox* combo = world.combo[LeftPanel];
    for (const char* e : {"[-a-]", "[-c-]", "[-d-]", "[-0-]"})
        combo->AddItem(e);
    AllowedDrives = "CD";
    // Drops [-a-], which is not in the list, and keeps [-0-], which is not in it either but names
    // a connection. That leaves three of the four entries.
    FilterDriveCombo(combo);
    ASSERT_EQ(combo->ItemCount(), 3);
    EXPECT_EQ(combo->Item(0), "[-c-]");
    // The table is indexed from A:, so 0 is A:, 2 is C: and 3 is D:. A: is unknown here because
    // the filter had already taken it out of the combo box.
    RememberKnownDrives(combo);
    EXPECT_FALSE(KnownDrives[0]);
    EXPECT_TRUE(KnownDrives[2]);
    EXPECT_TRUE(KnownDrives[3]);
    AllowedDrives.clear();
    EXPECT_EQ(FindNewDrive(), 'Z') << "C: and D: are known; Z: (the root) is new";
    AllowedDrives = "CD";
    EXPECT_EQ(FindNewDrive(), 0) << "a drive that is not allowed is never new";
}

TEST_F(PanelAccess, InfoLineMarksASearchResultInAnyCase)
{
    std::string title = LangStr(656);
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a title with accented letters could hold.
    for (char& c : title)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    SetInfoLabel(RightPanel, title.c_str());
    EXPECT_EQ(PanelState[RightPanel].ResultListMark, 1);
    // The 2 is put in by hand so that a call which simply wrote 1 again would be noticed. Any
    // other text, such as "[data]", sets the mark back to 0.
    PanelState[RightPanel].ResultListMark = 2;
    SetInfoLabel(RightPanel, LangStr(656));
    EXPECT_EQ(PanelState[RightPanel].ResultListMark, 2) << "a set mark stays";
    SetInfoLabel(RightPanel, "[data]");
    EXPECT_EQ(PanelState[RightPanel].ResultListMark, 0);
    EXPECT_EQ(world.info[RightPanel]->Caption(), "[data]");
}

TEST_F(PanelAccess, ListWrappers)
{
    world.list[LeftPanel]->Perform(LB_SETCOUNT, 30, 0);
    PanelListSetCaret(LeftPanel, -5);
    EXPECT_EQ(PanelListCaretIndex(LeftPanel), 0);
    // The list has rows 0 to 29, so the range ends at 29 and holds 27 rows. The call after it
    // clears 3, 4 and 5, given in reverse, and leaves 24.
    PanelListSelectRange(LeftPanel, true, 3, 100000);
    EXPECT_EQ(PanelListSelCount(LeftPanel), 27) << "32-bit indexes, the range clipped to the list";
    PanelListSelectRange(LeftPanel, false, 5, 3);
    EXPECT_EQ(PanelListSelCount(LeftPanel), 24);
    // Row 13 has to be scrolled into view first, since the point inside its rectangle is then
    // looked up as a mouse position would be.
    PanelListSetTopIndex(LeftPanel, 12);
    RECT r;
    ASSERT_NE(PanelListItemRect(LeftPanel, 13, r), LB_ERR);
    EXPECT_EQ(PanelListItemAt(LeftPanel, POINT{r.left + 2, r.top + 2}), 13);
    EXPECT_EQ(PanelListItemAt(LeftPanel, POINT{5, 5000}), -1);
    // Row 40 does not exist in a list of 30.
    EXPECT_EQ(PanelListItemRect(LeftPanel, 40, r), LB_ERR);
    // The list window has 30 rows by now, but an index is valid only when the panel's file list
    // has an entry for it.
    EXPECT_TRUE(IsValidItemIndex(0, LeftPanel) == false) << "the file list is still empty";
}

TEST_F(PanelAccess, SelectRangeTableIncludingOneRow)
{
    // Each row starts from rows 2..6 selected in a list of 10.
    struct Row {
        bool select;
        int first, last;
        // Selected rows after the call. The field below tells whether row 4, the middle of the
        // starting range, is still among them.
        int count;
        bool row4;
    };
    // With rows 2 to 6 selected, clearing 3 to 5 leaves two, and selecting 0 to 7 gives eight, as
    // the five old ones lie inside that range.
    const Row rows[] = {
        {false, 4, 4, 4, false},  // one row cleared
        {true, 8, 8, 6, true},    // one row added
        {false, 3, 5, 2, false},
        {false, 5, 3, 2, false},  // the order of the two indexes does not matter
        {true, 7, 0, 8, true},
        {false, -3, 0, 5, true},  // a negative index is row 0
        {false, 9, 9, 5, true},   // clearing a row that is not selected
    };
    world.list[LeftPanel]->Perform(LB_SETCOUNT, 10, 0);
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.select << " " << r.first << ".." << r.last);
        // Clears the whole list so that no row inherits a selection from the one before it. The
        // ASSERT on five then stops the test if the start is wrong, rather than blaming the range
        // under test.
        PanelListSelectRange(LeftPanel, false, 0, 9);
        PanelListSelectRange(LeftPanel, true, 2, 6);
        ASSERT_EQ(PanelListSelCount(LeftPanel), 5);
        PanelListSelectRange(LeftPanel, r.select, r.first, r.last);
        EXPECT_EQ(PanelListSelCount(LeftPanel), r.count);
        EXPECT_EQ(PanelListIsSelected(LeftPanel, 4), r.row4);
    }
}

}  // namespace

namespace {

TEST_F(PanelAccess, AClosedProgressWindowGivesTheFocusToTheActivePanelsList)
{
    world.form->Show();
    // A Qt widget has the keyboard focus only within the active window, so the form is made active
    // before the progress window opens and again once it has gone.
    QApplication::setActiveWindow(world.form->Widget());
    ActivePanel = RightPanel;
    OpenProgressWindow(world.form->Handle(), 0, true);
    ASSERT_NE(CurrentProgressWindow, nullptr);
    FreeProgressWindow();
    QApplication::setActiveWindow(world.form->Widget());
    EXPECT_EQ(GetFocus(), PanelState[RightPanel].ListWindow);
}

}  // namespace
