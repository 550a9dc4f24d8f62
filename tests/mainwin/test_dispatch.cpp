// The command dispatcher: every number the program names has a row, each reaches its owner, a
// number without a row answers "Function not implemented!", and the tree files are brought up to
// date after every command.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/command_names.h"
#include "foundation/commands.h"
#include "foundation/inputdlg.h"
#include "foundation/tovinform.h"
#include "foundation/treequeue.h"
#include "foundation/userkeys.h"
#include "mainform_world.h"
#include "mainwin/archivecmds.h"
#include "mainwin/cmdunits.h"
#include "mainwin/dispatch.h"
#include "mainwin/keytable.h"
#include "mainwin/mainmsgs.h"
#include "panels/panelread.h"
#include "panels/panelsort.h"
#include "panels/treefile.h"
#include "platform/win16/keystate.h"
#include "platform/win16/msgbox.h"

namespace {

class Dispatch : public MainFormWorld {
protected:
    void SetUp() override
    {
        MainFormWorld::SetUp();
        kvwin::SetMessageBoxHook([this](HWND, const std::string& text, const std::string& caption, UINT) {
            boxes.push_back(text);
            EXPECT_EQ(caption, "Korvane");
            return IDOK;
        });
        ShipCommandList();
    }
    void TearDown() override
    {
        LaterCommandUnits = nullptr;
        MainFormWorld::TearDown();
    }
    CommandList Commands()
    {
        CommandList list;
        EXPECT_GT(LoadCommandList("C:\\prog\\korvane.inc", list), 100);
        return list;
    }
    static void Collect(const TMenuItem* item, std::set<WORD>& out)
    {
        for (int i = 0; i < item->Count(); ++i) {
            const TMenuItem* child = item->Items(i);
            if (child->Tag != 0)
                out.insert(static_cast<WORD>(child->Tag));
            Collect(child, out);
        }
    }
    std::vector<std::string> boxes;
};

TEST_F(Dispatch, EveryNamedNumberHasARowAndEveryRowANameOrIsAStartEntry)
{
    TKORVANE& f = Make();
    std::set<WORD> numbers;
    Collect(f.MainMenu->Items(), numbers);
    const CommandList list = Commands();
    for (int i = 0; i < list.count(); ++i)
        numbers.insert(static_cast<WORD>(list.numbers[static_cast<size_t>(i)]));
    for (WORD n : numbers)
        EXPECT_NE(FindCommandRow(n), nullptr) << n;
    // Every row number is named in the command list file, except the Start menu's own entries.
    std::set<WORD> named(list.numbers.begin(), list.numbers.end());
    for (int n = 1; n <= 0xFFFF; ++n)
        if (FindCommandRow(static_cast<WORD>(n)) != nullptr && (n < 701 || n > 898)) {
            EXPECT_TRUE(named.count(static_cast<WORD>(n))) << n;
        }
    // Every name resolves to its own number.
    for (int i = 0; i < list.count(); ++i)
        EXPECT_EQ(FindCommand(list.names[static_cast<size_t>(i)].c_str(), list), list.numbers[static_cast<size_t>(i)]);
}

// The command list file and the foundation's command names give the same numbers.
TEST_F(Dispatch, TheCommandListFileNamesEveryNamedCommand)
{
    const CommandList list = Commands();
    const std::set<WORD> inFile(list.numbers.begin(), list.numbers.end());
    std::set<WORD> named;
    for (const CommandName& c : NamedCommands()) {
        if (c.number == CmStartMenuFirst || c.number == CmStartMenuLast)
            continue;
        named.insert(c.number);
        if (c.number < 200) {
            named.insert(PanelCommand(c.number, CommandSide::Right));
            if (c.number != CmQuickViewIn)
                named.insert(PanelCommand(c.number, CommandSide::Active));
        }
    }
    for (WORD n = CmToggleLayoutFirst; n <= CmToggleLayoutLast; ++n)
        named.insert(n);
    EXPECT_EQ(inFile, named);
}

// Every number a user reaches, from the menus, the built-in keys, the function-key buttons and
// the command names of the button bar and the Start menu, has one row; a number without a row
// answers "Function not implemented!".
TEST_F(Dispatch, EveryNumberOfTheMenusKeysAndButtonsReachesOneRow)
{
    TKORVANE& f = Make();
    EXPECT_TRUE(DoubledCommandNumbers().empty());
    std::set<WORD> numbers;
    Collect(f.MainMenu->Items(), numbers);
    for (const TBuiltInKey& key : BuiltInKeys())
        numbers.insert(key.command);
    for (TMySpeedButton* button :
         {f.idbList, f.idbEdit, f.idbCopy, f.idbRenmov, f.idbMkdir, f.idbDelete})
        numbers.insert(static_cast<WORD>(button->Tag));
    // The names the button bar, the Start menu and the user's keys give their commands by.
    const CommandList list = Commands();
    numbers.insert(list.numbers.begin(), list.numbers.end());
    ASSERT_GT(numbers.size(), 180u);
    // A number has one row at most: a second row for it was refused (none above).
    std::set<WORD> withoutRow;
    for (WORD n : numbers)
        if (FindCommandRow(n) == nullptr)
            withoutRow.insert(n);
    // Ctrl+Shift+F2 sends 300, a number without an action.
    EXPECT_EQ(withoutRow, std::set<WORD>{300});
    for (WORD n : {300, 269, 270, 558, 559, 2121, 2204, 2700, 3001, 12345}) {
        boxes.clear();
        SendMessage(f.Handle(), WM_EXECCOMMAND, n, 0);
        EXPECT_EQ(boxes, std::vector<std::string>{"Function not implemented!"}) << n;
    }
}

TEST_F(Dispatch, ANumberRegisteredTwiceIsRefusedAndNamed)
{
    Make();
    const TCommandRow* copy = FindCommandRow(CmCopy);
    ASSERT_NE(copy, nullptr);
    const TCommandHandler copyHandler = copy->run;
    EXPECT_FALSE(RegisterCommandRows({{CmSwapPanels, CmCopy, &UnknownCommand}}));
    EXPECT_EQ(FindCommandRow(CmCopy)->run, copyHandler) << "the first row stays";
    EXPECT_EQ(FindCommandRow(CmSwapPanels)->run, FindCommandRow(CmTargetEqualsSource)->run);
    EXPECT_NE(std::find(DoubledCommandNumbers().begin(), DoubledCommandNumbers().end(), CmCopy),
              DoubledCommandNumbers().end());
    EXPECT_TRUE(RegisterCommandRows({{3001, 3001, &UnknownCommand}}));
}

// Units of later subsystems register through one hook, after the program's own units, each
// time a main form is made; a number they take twice makes the installation fail.
TEST_F(Dispatch, LaterUnitsRegisterThroughTheirHookAfterTheOwnUnits)
{
    static int ran = 0;
    ran = 0;
    LaterCommandUnits = [] {
        ++ran;
        RegisterCommandRows({{3001, 3001, [](TKORVANE&, WORD, LONG) { ++ran; }}});
    };
    TKORVANE& f = Make();
    EXPECT_EQ(ran, 1);
    boxes.clear();
    SendMessage(f.Handle(), WM_EXECCOMMAND, 3001, 0);
    EXPECT_EQ(ran, 2);
    EXPECT_TRUE(boxes.empty());
    LaterCommandUnits = [] { RegisterCommandRows({{CmQuit, CmQuit, &UnknownCommand}}); };
    EXPECT_FALSE(InstallCommandUnits());
    EXPECT_EQ(DoubledCommandNumbers(), std::vector<WORD>{CmQuit});
    LaterCommandUnits = nullptr;
    EXPECT_TRUE(InstallCommandUnits());
}

// A menu item or button clicked with modifiers passes them to the commands that read them.
TEST_F(Dispatch, AClickPassesItsModifiersToTheCommandsThatTakeThem)
{
    Make();
    struct Row {
        WORD command;
        WORD modifiers;
        LONG extra;
    };
    const Row rows[] = {
        {CmPack, 0, 0},
        {CmPack, kKeyCtrl, kPackNoTarget},
        {CmPack, kKeyCtrl | kKeyShift | kKeyAlt, kPackNoTarget | kPackSecondFlag},
        {CmPack, kKeyShift | kKeyAlt, 0},
        {CmCopy, kKeyAlt | kKeyShift, kKeyAlt | kKeyShift},
        {CmRenameMove, kKeyShift, kKeyShift},
        {CmStartMenuFirst + 4, kKeyCtrl, 1},
        {CmStartMenuFirst + 4, kKeyCtrl | kKeyAlt, 0},
        {CmSelectAll, kKeyCtrl, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ClickExtraOf(r.command, r.modifiers), r.extra) << r.command << " " << r.modifiers;
}

// The file operations, the tree unit, quick search and packing are reached directly: each command
// brings up its own unit's first question (the dialogs are cancelled, the boxes answered No), and
// the tree files take the queued changes after every command.
TEST_F(Dispatch, CommandsOfOtherUnitsReachTheirUnitAndTheTreeFilesFollowEveryCommand)
{
    world.Write("src/a.txt");
    world.Write("src/b.txt");
    std::vector<std::string> shown;
    SetModalShowHook([&](tTovinForm& form) {
        shown.push_back(form.WindowClassName());
        PostMessage(form.Handle(), WM_CLOSE, 0, 0);   // the close box: Cancel
    });
    inputdlg::SetInputLineHook([&](const std::string&, const std::string&, std::string&, int) -> WORD {
        shown.push_back("input line");
        return 2;
    });
    kvwin::SetMessageBoxHook([&](HWND, const std::string& text, const std::string&, UINT) {
        shown.push_back("box " + text.substr(0, text.find('\n')));
        return IDNO;
    });
    TKORVANE& f = Make();
    kvwin::ProcessMessages();
    ASSERT_TRUE(ReadPanelDir("C:\\SRC", "*.*", RightPanel, false, true, false));
    ActivePanel = RightPanel;
    const tfilecollection* list = PanelFileList(RightPanel);
    for (int i = 0; i < list->Count(); ++i)
        if (list->At(i)->Name == "a.txt")
            PanelListSetCaret(RightPanel, i);
    // The tree file of drive C: holds one folder; a queued new folder joins it after each command.
    std::filesystem::create_directories(world.home + "/made");
    struct Row { WORD command; LONG extra; const char* first; };
    const Row rows[] = {
        {905, 0, "TInpComboDlg"}, {906, 0, "TInpComboDlg"}, {3101, 0, "TInpComboDlg"}, {907, 0, "input line"},
        {908, 0, "box Do you really want to delete the selected file a.txt?"},
        {908, 1, "box Do you really want to delete the selected file a.txt?"}, {502, 0, "TATTRIBDLG"},
        {533, 0, ""}, {536, 0, ""}, {508, 0, "TDLGZIP"},
    };
    for (const Row& r : rows) {
        shown.clear();
        ASSERT_TRUE(WriteTreeFile("C:\\", std::vector<std::string>{"src"}));
        TreeDirAdded("C:\\made");
        f.ExecuteCommand(r.command, r.extra);
        kvwin::ProcessMessages();
        if (*r.first == '\0') {
            // The comparisons ask nothing: they select what only the right panel holds.
            EXPECT_TRUE(shown.empty()) << r.command;
            EXPECT_GT(PanelListSelCount(RightPanel), 0) << r.command;
            for (int i = 0; i < list->Count(); ++i)
                PanelListSelect(RightPanel, false, i);
        } else {
            ASSERT_FALSE(shown.empty()) << r.command;
            EXPECT_EQ(shown.front(), r.first) << r.command;
        }
        std::vector<std::string> lines;
        ASSERT_TRUE(ReadTreeFileStrings("C:\\", lines));
        EXPECT_NE(std::find(lines.begin(), lines.end(), "made"), lines.end()) << r.command;
    }
    EXPECT_TRUE(std::filesystem::exists(world.home + "/src/a.txt"));
    SetModalShowHook(nullptr);
    inputdlg::SetInputLineHook(nullptr);
}

TEST_F(Dispatch, PanelCommandsActOnTheirSide)
{
    TKORVANE& f = Make();
    kvwin::ProcessMessages();
    ActivePanel = RightPanel;
    f.ExecuteCommand(323, 0);   // size, active = right
    EXPECT_EQ(PanelState[RightPanel].SortColumn, 2);
    EXPECT_EQ(PanelState[LeftPanel].SortColumn, 0);
    f.ExecuteCommand(124, 0);   // time, left
    EXPECT_EQ(PanelState[LeftPanel].SortColumn, 3);
    const BYTE descending = PanelState[RightPanel].Descending;
    f.ExecuteCommand(230, 0);
    EXPECT_EQ(PanelState[RightPanel].Descending, descending ? 0 : 1);
    f.ExecuteCommand(330, 0);
    EXPECT_EQ(PanelState[RightPanel].Descending, descending);
    // 2011 twice: the attribute mask alternates and the setting follows.
    const BYTE first = ShowHiddenSystem;
    f.ExecuteCommand(2011, 0);
    EXPECT_EQ(ShowHiddenSystem, first == 0x27 ? 0x21 : 0x27);
    EXPECT_EQ(Key("Configuration", "ShowHiddenSystem"), ShowHiddenSystem == 0x27 ? "1" : "0");
    f.ExecuteCommand(2011, 0);
    EXPECT_EQ(ShowHiddenSystem, first);
    // 2004 empties the command line.
    f.CmdLine->SetText("dir");
    f.ExecuteCommand(2004, 0);
    EXPECT_EQ(f.CmdLine->Text(), "");
    EXPECT_TRUE(boxes.empty());
}

// The sort items of a menu file's Left and Right menus show each side's sort: the column's item and
// the reverse item follow the sort, also for a list of one entry that is not sorted again; a side
// in tree view is not sorted and its marks stay.
TEST_F(Dispatch, TheShownMenusMarksFollowEachSidesSort)
{
    const std::pair<const char*, int> files[] = {{"a.txt", 300}, {"b.txt", 100}, {"c.txt", 200}};
    for (const auto& [name, size] : files)
        world.Write(std::string("s/") + name, std::string(static_cast<size_t>(size), 'x'));
    std::string menuFile;
    for (const char* side : {"Left", "Right"}) {
        const int base = side[0] == 'L' ? 100 : 200;
        menuFile += std::string("POPUP \"&") + side + "\"\r\n";
        for (int n : {21, 22, 23, 24, 25, 30})
            menuFile += "MENUITEM \"" + std::to_string(n) + "\", " + std::to_string(base + n) + "\r\n";
        menuFile += "END_POPUP\r\n";
    }
    world.Write("prog/language/sides.mnu", menuFile);
    Put("Configuration", "Mainmenu", "sides.mnu");
    TKORVANE& f = Make();
    kvwin::ProcessMessages();
    ASSERT_TRUE(ReadPanelDir("c:\\s", "*.*", LeftPanel, false, false, false));
    const std::function<const TMenuItem*(const TMenuItem*, int)> find = [&find](const TMenuItem* item, int tag) {
        for (int i = 0; i < item->Count(); ++i) {
            const TMenuItem* child = item->Items(i);
            if (child->Tag == tag)
                return child;
            if (const TMenuItem* inside = find(child, tag))
                return inside;
        }
        return static_cast<const TMenuItem*>(nullptr);
    };
    const auto checked = [&](int command) {
        const TMenuItem* item = find(f.ActiveMenu()->Items(), command);
        EXPECT_NE(item, nullptr) << command;
        return item != nullptr && item->Checked;
    };
    const auto leftMarks = [&] {
        std::vector<bool> marks;
        for (int command : {121, 122, 123, 124, 125, 130})
            marks.push_back(checked(command));
        return marks;
    };
    SetPanelSort(LeftPanel, smSize);
    EXPECT_TRUE(checked(123));
    EXPECT_TRUE(checked(130));
    SetPanelSort(LeftPanel, smSize);
    EXPECT_TRUE(checked(123));
    EXPECT_FALSE(checked(130));

    auto list = std::make_unique<tfilecollection>(1, 1, smName, false, true, 0, 0);
    (void)list->Insert(new tfileitem("x", nullptr, 1, 0, 0, 1, 0, 0, 0));
    PanelState[RightPanel].FileList = std::move(list);
    SetPanelSort(RightPanel, smDate);
    EXPECT_TRUE(checked(224));
    EXPECT_TRUE(checked(230));

    SetPanelSort(LeftPanel, smName);
    const std::vector<bool> before = leftMarks();
    EXPECT_TRUE(before[0]) << "by name";
    PanelState[LeftPanel].ViewMode = vmTree;
    SetPanelSort(LeftPanel, smDate);
    EXPECT_EQ(leftMarks(), before) << "the marks stay";
    PanelState[LeftPanel].ViewMode = vmFull;
}

TEST_F(Dispatch, ACommandEndsAnOpenRenameFirst)
{
    TKORVANE& f = Make();
    f.W_InPlaceEdit->Show();
    ASSERT_TRUE(f.W_InPlaceEdit->Visible());
    f.ExecuteCommand(2004, 0);
    EXPECT_FALSE(f.W_InPlaceEdit->Visible());
}

TEST_F(Dispatch, QuitClosesTheForm)
{
    TKORVANE& f = Make();
    f.ExecuteCommand(24340, 0);
    kvwin::ProcessMessages();
    EXPECT_EQ(ClosingStarted, 1);
    EXPECT_FALSE(f.Visible());
}

// The Alt+F4 button closes the program by its click, not through a command number.
TEST_F(Dispatch, TheAltF4ButtonClosesTheForm)
{
    TKORVANE& f = Make();
    kvwin::ProcessMessages();
    ASSERT_TRUE(f.idbExit->OnClick);
    f.idbExit->OnClick(f.idbExit);
    kvwin::ProcessMessages();
    EXPECT_EQ(ClosingStarted, 1);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Dispatch, StartMenuEntriesPostTheirCommands)
{
    Put("user", "menu1", "Select");
    Put("user", "cmd1", "cm_SelectAll");
    Put("user", "menu2", "Own entry");
    Put("user", "cmd2", "cm_EditStartMenu");
    Put("user", "menu3", "Another Start entry");
    Put("user", "cmd3", "cm_NoSuchCommand");
    TKORVANE& f = Make();
    kvwin::ProcessMessages();
    // Items with a command number carry it; the others are the menu's own entries.
    ASSERT_GE(f.StartItem()->Count(), 6);
    EXPECT_EQ(f.StartItem()->Items(0)->Tag, 523);
    EXPECT_EQ(f.StartItem()->Items(1)->Tag, 700);
    EXPECT_EQ(f.StartItem()->Items(2)->Tag, 703);
    static std::vector<WPARAM> posted;
    posted.clear();
    kvwin::SetMessageFilter([](MSG& m) {
        if (m.message == WM_EXECCOMMAND)
            posted.push_back(m.wParam);
        return m.message == WM_EXECCOMMAND;
    });
    RunUserMenuEntry(f.Handle(), 1, true);
    Put("user", "cmd1", "cm_Options490");
    RunUserMenuEntry(f.Handle(), 1, true);
    Put("user", "cmd1", "cm_EditStartMenu");   // 700 is a command, 701-898 are entries
    RunUserMenuEntry(f.Handle(), 1, true);
    kvwin::ProcessMessages();
    kvwin::SetMessageFilter(nullptr);
    EXPECT_EQ(posted, (std::vector<WPARAM>{523, 490, 700}));
}

}  // namespace
