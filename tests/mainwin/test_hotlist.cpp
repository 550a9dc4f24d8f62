// The directory hotlist and history popups on the main form: menus built from [DirMenu] (nested
// submenus, a tenth level ignored, the shown folder checked also behind a mask, "&" shown), adding
// and removing the shown folder, a full hotlist, a chosen entry that only changes folders, the
// 26 newest history places in either order with duplicates folded, and the choice that arrives
// as WM_COMMAND on Windows 3.x.
#include <gtest/gtest.h>

#include <QCursor>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/dialog_driver.h"
#include "mainwin/dirhistory.h"
#include "foundation/inputdlg2.h"
#include "foundation/langunit.h"
#include "foundation/mainprocs.h"
#include "mainwin/maintimer.h"
#include "mainform_world.h"
#include "mainwin/hotlist.h"
#include "mainwin/maintimers.h"
#include "panels/panelread.h"

namespace {

using Items = std::vector<kvwin::TrackItem>;

// Replaces the popup with a hook that records the menu in shown and returns choose as the picked
// id, so one command both builds a menu and acts on the choice. Hotlist entries live in the
// DirMenu section of the ini file, which the tests fill through Entry and read back through Key.
// History places live in DirHistory, one record for each panel side.
class Hotlist : public MainFormWorld {
protected:
    void SetUp() override
    {
        MainFormWorld::SetUp();
        // The platform flags are globals that one test switches, so their values are kept here and
        // put back in TearDown.
        savedNT = IsWinNT;
        saved95 = IsWin95Family;
        ReverseHistory = false;
        RestrictInterface = 0;
        kvwin::SetTrackPopupHook([this](const Items& items) {
            shown = items;
            return choose;
        });
    }
    void TearDown() override
    {
        SetModalShowHook(nullptr);
        IsWinNT = savedNT;
        IsWin95Family = saved95;
        ReverseHistory = false;
        RestrictInterface = 0;
        MainFormWorld::TearDown();
    }
    // Opens the form with both panels on given folders and the left one active. The file r/y is
    // written first so that the default right folder c:\r exists.
    TKORVANE& MakeAt(const char* left, const char* right = "c:\\r")
    {
        world.Write("r/y");
        TKORVANE& f = Make();
        kvwin::ProcessMessages();
        for (auto [side, path] : {std::pair{LeftPanel, left}, std::pair{RightPanel, right}}) {
            PanelState[side].ListingCheckValue = -1;
            EXPECT_TRUE(ReadPanelDir(path, "*.*", side, false, true, false)) << path;
        }
        f.ActivatePanel(LeftPanel);
        return f;
    }
    // Writes entry i as the keys menu<i> and cmd<i>. Submenu starts, submenu ends and separators
    // have no command, so cmd may be left null.
    void Entry(int i, const char* title, const char* cmd = nullptr)
    {
        Put("DirMenu", ("menu" + std::to_string(i)).c_str(), title);
        if (cmd != nullptr)
            Put("DirMenu", ("cmd" + std::to_string(i)).c_str(), cmd);
    }
    // The items as "text id [x]" lines, submenus indented.
    static void Flatten(const Items& items, std::vector<std::string>& out, const std::string& indent = "")
    {
        // Walks depth first, two spaces for each level. A zero id is left out, so a submenu Sub
        // holding item 16004 becomes "Sub" and then "  In sub 16004".
        for (const kvwin::TrackItem& item : items) {
            out.push_back(indent + item.text + (item.id != 0 ? " " + std::to_string(item.id) : "") +
                          (item.checked ? " x" : ""));
            Flatten(item.submenu, out, indent + "  ");
        }
    }
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> out;
        Flatten(shown, out);
        return out;
    }
    Items shown;
    // Zero means that the menu is closed without a choice.
    UINT choose = 0;
    BYTE savedNT = 0, saved95 = 0;
};

TEST_F(Hotlist, DoubleAmpersandsShowsEveryAmpersand)
{
    struct Row {
        std::string text;
        std::string doubled;
    };
    // The last row is already 259 characters long. Doubling its final ampersand would make 260, so
    // it has to stay single.
    const Row rows[] = {
        {"C:\\R&D\\", "C:\\R&&D\\"},
        {"&&", "&&&&"},
        {std::string(258, 'x') + "&", std::string(258, 'x') + "&"},  // 259 characters at most
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(DoubleAmpersands(row.text), row.doubled);
    }
}

TEST_F(Hotlist, TheMenuNestsSubmenusAndChecksTheShownFolderBehindAMask)
{
    world.Write("docs/a.txt");
    // Entry i gets the id 16001 + i, so this one is 16002. Its mask *.txt is ignored when the
    // folder is compared with the shown c:\docs.
    Entry(1, "R&D", "cd c:\\docs\\*.txt");
    Entry(2, "-Sub");
    Entry(3, "In sub", "cd c:\\other");
    // Two dashes close the submenu, while the single dash of the next entry draws a line. Both use
    // up a number, so entry 6 has the id 16007.
    Entry(4, "--");
    Entry(5, "-");
    Entry(6, "Last", "cd c:\\docs");
    TKORVANE& f = MakeAt("c:\\docs");
    f.ExecuteCommand(526, 0);
    // Item 16000 changes its text with the state: string 1147 when the shown folder is in the
    // list, 1146 when it is not. The second line is the one the menu puts before its own items.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"R&&D 16002 x", "Sub", "  In sub 16004", "-", "Last 16007", "-",
                                                 LangStr(1147) + std::string(" 16000"),
                                                 LangStr(1148) + std::string(" 16001")}))
        << "only the first matching entry is checked";
    RestrictInterface = 0x20;
    // The right panel shows c:\r, which no entry names, so the text for adding is expected
    // although the left folder is listed.
    ShowHotlistMenu(f.Handle(), RightPanel, 0, 0);
    EXPECT_EQ(Shown().back(), LangStr(1146) + std::string(" 16000")) << "no configure item; nothing matches right";
}

TEST_F(Hotlist, ATenthSubmenuStartIsIgnored)
{
    // Ten nested starts without an end. The tenth opens nothing, so entry 11 lands in the ninth
    // submenu, indented by 9 * 2 = 18 spaces. The ignored start still uses its number, which gives
    // 16001 + 11 = 16012.
    for (int i = 1; i <= 10; ++i)
        Entry(i, ("-L" + std::to_string(i)).c_str());
    Entry(11, "deep", "cd c:\\deep");
    TKORVANE& f = MakeAt("c:\\r");
    ShowHotlistMenu(f.Handle(), LeftPanel, 0, 0);
    int depth = 0;
    // Follows the first item down from level to level and stops at the first one without a
    // submenu, here "deep".
    for (const Items* level = &shown; !level->empty() && !level->front().submenu.empty(); level = &level->front().submenu)
        ++depth;
    EXPECT_EQ(depth, 9);
    const std::vector<std::string> lines = Shown();
    EXPECT_NE(std::find(lines.begin(), lines.end(), std::string(18, ' ') + "deep 16012"), lines.end());
}

TEST_F(Hotlist, AddingTheShownFolderThenAddingItAgainRemovesIt)
{
    world.Write("docs/a.txt");
    TKORVANE& f = MakeAt("c:\\docs");
    dialogtest::WhenShown<TCheckEditBox>([](TCheckEditBox& d) {
        EXPECT_EQ(d.Edit1->Text(), "docs");
        // Leading dashes mark submenus and lines in the menu syntax, so a title that kept them
        // would not show as a plain entry.
        d.Edit1->SetText("--My docs");
        d.CheckBox1->SetChecked(true);
        d.BtnOK->Click();
    });
    // The same id adds or removes, depending on whether the shown folder is already listed.
    choose = kHotlistAddId;
    f.ExecuteCommand(526, 0);
    EXPECT_EQ(Key("DirMenu", "menu1"), "My docs") << "leading '-' dropped";
    EXPECT_EQ(Key("DirMenu", "cmd1"), "cd c:\\docs\\");
    EXPECT_EQ(Key("DirMenu", "path1"), "c:\\r\\") << "the target folder too";
    // Two entries after the one to be removed show that the later ones move up: Two goes from 2 to
    // 1 and Three from 3 to 2, leaving no gap in the numbering.
    Entry(2, "Two", "cd c:\\two");
    Entry(3, "Three", "cd c:\\three");
    SetModalShowHook([](tTovinForm&) { ADD_FAILURE() << "no question when removing"; });
    f.ExecuteCommand(526, 0);
    EXPECT_EQ(Key("DirMenu", "menu1"), "Two");
    EXPECT_EQ(Key("DirMenu", "cmd2"), "cd c:\\three");
    EXPECT_EQ(Key("DirMenu", "menu3"), "<absent>");
    // Entry Two has no target folder, so the one stored with the removed entry must not stay
    // behind under its new number.
    EXPECT_EQ(Key("DirMenu", "path1"), "<absent>");
    // Opens the menu without a choice, to look at its text without changing the list.
    choose = 0;
    f.ExecuteCommand(526, 0);
    EXPECT_EQ(Shown()[Shown().size() - 2], LangStr(1146) + std::string(" 16000")) << "offered to add again";
    choose = kHotlistAddId;
    // An entry with a mask names the folder too: it is removed, not added a second time.
    Entry(3, "Masked", "cd c:\\docs\\*.txt");
    f.ExecuteCommand(526, 0);
    EXPECT_EQ(Key("DirMenu", "menu3"), "<absent>");
    EXPECT_EQ(Key("DirMenu", "menu2"), "Three");
}

TEST_F(Hotlist, AFullHotlistTakesNoMoreEntries)
{
    {
        // The inner block closes the stream, so the whole file is on disk before the form is made.
        std::ofstream ini(world.home + "/korvane.ini");
        ini << "[DirMenu]\r\n";
        for (int i = 1; i <= 198; ++i)
            ini << "menu" << i << "=e" << i << "\r\ncmd" << i << "=cd c:\\e" << i << "\r\n";
    }
    TKORVANE& f = MakeAt("c:\\r");
    ShowHotlistMenu(f.Handle(), LeftPanel, 0, 0);
    // 198 entries plus 3 further items make 201.
    EXPECT_EQ(Shown().size(), 198u + 3u) << "every entry, a line, add and configure";
    SetModalShowHook([](tTovinForm&) { ADD_FAILURE() << "an entry the menu would never show"; });
    // Called directly and not through the menu, so the limit has to be kept by AddToHotlist
    // itself, before it shows its dialog.
    AddToHotlist(f.Handle(), LeftPanel);
    EXPECT_EQ(Key("DirMenu", "menu199"), "<absent>");
}

TEST_F(Hotlist, AChosenEntryOnlyChangesFolders)
{
    world.Write("docs/a.txt");
    world.Write("x/y");
    Entry(1, "Docs", "cd c:\\docs");
    // Everything after cd has to be taken as a folder name. No such folder exists below c:\x, so
    // the panel ends in c:\x, and none of the touch commands may leave a file.
    Entry(2, "Odd", "cd c:\\x\\$(touch pwned);touch pwned2");
    TKORVANE& f = MakeAt("c:\\r");
    choose = 16002;
    f.ExecuteCommand(526, 1);
    EXPECT_EQ(PanelState[LeftPanel].Path, "c:\\docs");
    choose = 16003;
    f.ExecuteCommand(526, 0);
    kvwin::ProcessMessages();
    EXPECT_EQ(PanelState[LeftPanel].Path, "c:\\x") << "the nearest folder that exists";
    // Looks in the root of the test's drive and in the folders that the panels showed, where a
    // command run from there would have left its file.
    for (const char* f : {"pwned", "pwned2", "x/pwned", "r/pwned"})
        EXPECT_FALSE(std::filesystem::exists(world.home + "/" + f)) << f;
}

TEST_F(Hotlist, TheHistoryShowsTheNewestPlacesInEitherOrder)
{
    TKORVANE& f = MakeAt("c:\\r");
    ClearDirHistory(LeftPanel, 0);
    // Opening the panels has already recorded places; starting from zero makes p0 to p39 take the
    // indexes 0 to 39.
    DirHistory[LeftPanel].position = DirHistory[LeftPanel].count = 0;
    for (int i = 0; i < 40; ++i)
        AddToDirHistory(LeftPanel, ("c:\\p" + std::to_string(i)).c_str(), 0);
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse);
        ReverseHistory = reverse;
        f.ExecuteCommand(572, 0);
        ASSERT_EQ(shown.size(), 26u);
        const kvwin::TrackItem& newest = reverse ? shown.front() : shown.back();
        // An item's id is kHistoryFirstId plus its index in the history, whatever the display
        // order. With 40 places the newest is 39 and the oldest of the 26 shown is 40 - 26 = 14.
        EXPECT_EQ(newest.id, kHistoryFirstId + 39);
        EXPECT_TRUE(newest.checked);
        EXPECT_EQ((reverse ? shown.back() : shown.front()).id, kHistoryFirstId + 14);
    }
}

TEST_F(Hotlist, TheHistoryFoldsDuplicatesAndShowsAmpersands)
{
    TKORVANE& f = MakeAt("c:\\r");
    ClearDirHistory(LeftPanel, 0);
    DirHistory[LeftPanel].count = 0;
    // The entries are filled in directly, so the duplicate is sure to be in the list and the
    // folding is left to the menu.
    for (const char* p : {"c:\\R&D", "c:\\b", "C:\\r&d"})
        DirHistory[LeftPanel].entries[static_cast<size_t>(DirHistory[LeftPanel].count++)] = std::string(p) + "\\";
    // The position counts from one, so the mark belongs to index 0. That place equals index 2
    // apart from letter case and is folded into it, so the mark has to move to the item 17003.
    DirHistory[LeftPanel].position = 1;  // the current place is the oldest
    ShowDirHistoryMenu(f.Handle(), LeftPanel, 0, 0);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"c:\\b\\ 17002", "C:\\r&&d\\ 17003 x"}))
        << "the newer of two equal places stands for both and carries the mark";
}

TEST_F(Hotlist, APickedPlaceIsShownAlsoWhenTheChoiceComesAsACommandMessage)
{
    world.Write("p1/x");
    world.Write("p2/x");
    TKORVANE& f = MakeAt("c:\\p1");
    PanelState[LeftPanel].ListingCheckValue = -1;
    ASSERT_TRUE(ReadPanelDir("c:\\p2", "*.*", LeftPanel, false, true, false));
    // One below the current position is the place visited before, here p1. The check that follows
    // makes sure of this before the loop relies on it.
    const int p1 = GetDirHistoryPos(LeftPanel) - 1;
    ASSERT_STREQ(GetDirHistoryEntry(LeftPanel, p1), "c:\\p1\\");
    for (bool win3 : {false, true}) {
        SCOPED_TRACE(win3);
        // With both flags at zero the Windows 3.x route is taken, where the choice comes as a
        // message; the other pass runs as NT.
        IsWinNT = win3 ? 0 : 1;
        IsWin95Family = 0;
        // The pass before ended in p1, so p2 is shown again and there is once more an earlier
        // place to pick.
        ASSERT_TRUE(ReadPanelDir("c:\\p2", "*.*", LeftPanel, false, true, false));
        choose = kHistoryFirstId + static_cast<UINT>(GetDirHistoryPos(LeftPanel) - 1);
        f.ExecuteCommand(572, 1);
        // On the message route the folder changes only when the queue is handled, so the path is
        // checked after this.
        kvwin::ProcessMessages();
        EXPECT_EQ(PanelState[LeftPanel].Path, "c:\\p1");
        // The flag has to be cleared on both routes, or the menu would still count as open.
        EXPECT_EQ(PopupMenuActive, 0);
    }
}

TEST_F(Hotlist, HoldingTheRightButtonOnAPathBarShowsThatSidesHistory)
{
    world.Write("p1/x");
    TKORVANE& f = MakeAt("c:\\p1", "c:\\r");
    // A point just inside the right path bar, in screen coordinates because the cursor is placed
    // on the screen. The left panel is active, so the menu has to follow the mouse and not the
    // active side.
    const TPoint inRight = f.PathOf(RightPanel)->ClientToScreen(TPoint{2, 2});
    QCursor::setPos(inRight.x, inRight.y);
    POINT now{};
    GetCursorPos(&now);
    // Where the cursor cannot be placed, the timer would see the mouse somewhere else and the
    // checks would say nothing.
    if (now.x != inRight.x || now.y != inRight.y)
        GTEST_SKIP() << "this platform plugin does not move the mouse";
    HandleMainTimer(f.Handle(), 10);
    ASSERT_FALSE(shown.empty());
    // The newest place comes last because SetUp turns the reversed order off.
    EXPECT_EQ(shown.back().text, "c:\\r\\") << "the right side's newest place";
    // The hook writes shown when a menu opens, so an old menu has to be cleared before checking
    // that none appears.
    shown.clear();
    QCursor::setPos(-5000, -5000);
    HandleMainTimer(f.Handle(), 10);
    EXPECT_TRUE(shown.empty()) << "the mouse left the path bar";
}

}  // namespace
