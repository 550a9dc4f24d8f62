// The command numbers: each name stands for the number the menus, keys and the command list
// file use, and a panel command's three sides share one name.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "foundation/command_names.h"
#include "foundation/commands.h"
#include "foundation/mainmsgs.h"

namespace {

TEST(CommandNumbers, NamesGiveTheirNumbers)
{
    struct Row {
        CommandNumber number;
        const char* name;
    };
    const Row rows[] = {
        {101, "CmBrief"},
        {201, "CmBrief"},
        {301, "CmBrief"},
        {104, "CmQuickViewIn"},
        {204, "CmQuickViewIn"},
        {304, "CmQuickViewPanel"},
        {305, "CmVerticalArrangement"},
        {131, "CmDriveListDropDown"},
        {331, "CmDriveListDropDown"},
        {490, "CmOptions"},
        {517, "CmSearchWithParameter"},
        {526, "CmDirectoryHotlist"},
        {905, "CmCopy"},
        {908, "CmDelete"},
        {1000, "CmChangeDrive"},
        {2011, "CmToggleHiddenSystem"},
        {2919, "CmToggleLayout2919"},
        {24340, "CmQuit"},
        // Numbers without an action have no name: the dispatcher says "not implemented".
        {558, ""},
        {269, ""},
        {3001, ""},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(CommandNameOf(rows[i].number), rows[i].name);
    }
    EXPECT_EQ(PanelCommand(CmSortBySize, CommandSide::Active), 323);
    EXPECT_EQ(PanelCommand(CmReversedOrder, CommandSide::Right), 230);
}

TEST(CommandNumbers, EveryNameAndNumberIsOneOfAKindAndInItsRange)
{
    std::set<CommandNumber> numbers;
    std::set<std::string> names;
    for (const CommandName& c : NamedCommands()) {
        SCOPED_TRACE(std::string(c.name));
        EXPECT_TRUE(numbers.insert(c.number).second) << "number twice";
        EXPECT_TRUE(names.insert(std::string(c.name)).second) << "name twice";
        const int n = c.number;
        const bool inRange = (n >= 101 && n <= 131) || (n >= 301 && n <= 331) ||
                             (n >= 485 && n <= 581) || (n >= 610 && n <= 640) ||
                             (n >= 700 && n <= 898) || (n >= 900 && n <= 909) ||
                             (n >= 1000 && n <= 1006) || (n >= 2000 && n <= 2919) ||
                             (n >= 3100 && n <= 3101) || (n >= 4001 && n <= 4003) || n == 24340;
        EXPECT_TRUE(inRange) << n;
        // Each number gives its name back, a panel command's right and active numbers too.
        EXPECT_EQ(CommandNameOf(c.number), c.name);
        if (n < 200 && c.number != CmQuickViewIn) {
            EXPECT_EQ(CommandNameOf(PanelCommand(c.number, CommandSide::Right)), c.name);
            EXPECT_EQ(CommandNameOf(PanelCommand(c.number, CommandSide::Active)), c.name);
        }
    }
}

TEST(MainMessages, NumbersOfTheMainForm)
{
    EXPECT_EQ(WM_REREADPANELS, 0x403u);
    EXPECT_EQ(WM_UPDATEDRIVEINFO, 0x404u);
    EXPECT_EQ(WM_EXECCOMMAND, 0x433u);
    EXPECT_EQ(WM_FTPLOGLINE, 0x500u);
    EXPECT_EQ(PC_SETPERCENT, 120u);
}

}  // namespace
