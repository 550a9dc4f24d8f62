// The command dispatcher: every number the program names has a row, each reaches its owner, the
// rows of units not in the program yet answer "Function not implemented!", and the tree files are
// brought up to date after every command.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "mainform_world.h"
#include "foundation/commands.h"
#include "mainwin/dispatch.h"
#include "mainwin/mainmsgs.h"
#include "panels/panelsort.h"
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
    for (const TCommandRow& row : CommandTable())
        for (int n = row.first; n <= row.last; ++n)
            if (n < 701 || n > 898)
                EXPECT_TRUE(named.count(static_cast<WORD>(n))) << n;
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
    for (const CommandName& c : CommandNames()) {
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

TEST_F(Dispatch, TheRowsNotBuiltYetAreExactlyTheseAndAnswerTheBox)
{
    TKORVANE& f = Make();
    const std::vector<std::pair<int, int>> expected = {
        {101, 104}, {111, 114}, {201, 204}, {211, 214}, {301, 304}, {311, 314}, {485, 486}, {489, 492},
        {494, 496}, {499, 501}, {504, 507}, {509, 518}, {521, 528}, {531, 532}, {550, 556}, {560, 565},
        {570, 572}, {581, 581}, {610, 610}, {620, 620}, {640, 640}, {900, 900}, {903, 904}, {1000, 1002},
        {1006, 1006}, {2001, 2003}, {2005, 2006}, {2014, 2014}, {2017, 2035}, {2050, 2050}, {2300, 2300},
        {2400, 2400}, {2500, 2500}, {2600, 2600}, {2912, 2912}};
    std::vector<std::pair<int, int>> notBuilt;
    for (const TCommandRow& row : CommandTable())
        if (row.notBuilt)
            notBuilt.emplace_back(row.first, row.last);
    EXPECT_EQ(notBuilt, expected);
    for (WORD n : {104, 2020, 610, 269, 270, 300, 558, 559, 2121, 2204, 2700, 3001, 12345}) {
        boxes.clear();
        SendMessage(f.Handle(), WM_EXECCOMMAND, n, 0);
        EXPECT_EQ(boxes, std::vector<std::string>{"Function not implemented!"}) << n;
    }
}

// The file operations, the tree unit, quick search and packing come through their services.
TEST_F(Dispatch, CommandsOfOtherUnitsReachTheirServiceAndTheTreeFilesFollowEveryCommand)
{
    static std::vector<std::string> calls;
    calls.clear();
    TCommandServices& s = CommandServices();
    s.CopyMoveCommand = [](PanelSide side, int kind, bool flag) {
        calls.push_back("copy " + std::to_string(side) + " " + std::to_string(kind) + (flag ? " flag" : ""));
    };
    s.DeleteFiles = [](PanelSide, bool variant) { calls.push_back(variant ? "delete variant" : "delete"); };
    s.MakeDirectory = [](PanelSide) { calls.push_back("mkdir"); };
    s.ChangeAttributes = [](PanelSide) { calls.push_back("attributes"); };
    s.CalcOccupiedSpace = [](PanelSide) { calls.push_back("space"); };
    s.CompareDirectories = [](bool second) { calls.push_back(second ? "compare 2" : "compare"); };
    s.MarkNewerHideSame = [] { calls.push_back("newer"); };
    s.ShowQuickSearch = [](PanelSide, WORD key) { calls.push_back("quick " + std::to_string(key)); };
    s.PackFiles = [](PanelSide, bool, bool) { calls.push_back("pack"); };
    s.ApplyTreeChanges = [] { calls.push_back("tree"); };
    TKORVANE& f = Make();
    ActivePanel = RightPanel;
    struct Row { WORD command; LONG extra; const char* call; };
    const Row rows[] = {
        {905, 0, "copy 0 1"}, {906, 0, "copy 0 3"}, {1004, 0, "copy 0 4"}, {1005, 0, "copy 0 3"},
        {3100, 0, "copy 0 1 flag"}, {3101, 0, "copy 0 1"}, {907, 0, "mkdir"}, {908, 0, "delete"},
        {908, 1, "delete variant"}, {502, 0, "attributes"}, {503, 0, "space"}, {533, 0, "compare"},
        {536, 0, "compare 2"}, {534, 0, "newer"}, {2915, 0, "quick 0"}, {508, 0, "pack"},
    };
    for (const Row& r : rows) {
        calls.clear();
        f.ExecuteCommand(r.command, r.extra);
        EXPECT_EQ(calls, (std::vector<std::string>{r.call, "tree"})) << r.command;
    }
    calls.clear();
    f.ExecuteCommand(3001, 0);   // nothing, and still the tree files
    EXPECT_EQ(calls, std::vector<std::string>{"tree"});
    EXPECT_TRUE(boxes.size() == 1);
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
