// The key set of one user command: key names, the quoting rule through the settings reader, the
// icon reference and the command forms.
#include <gtest/gtest.h>

#include <string>

#include "foundation/cmdlist.h"
#include "foundation/commandentry.h"
#include "foundation/texts_world.h"
#include "platform/win16/profile.h"

namespace {

using namespace std::string_literals;
using CommandEntryTest = TextsWorld;

TEST_F(CommandEntryTest, KeyNamesComeFromTheNumberedTexts)
{
    EXPECT_EQ(EntryKeyName(EntryKey::Menu, 1), "menu1");
    EXPECT_EQ(EntryKeyName(EntryKey::Cmd, 12), "cmd12");
    EXPECT_EQ(EntryKeyName(EntryKey::Param, 3), "param3");
    EXPECT_EQ(EntryKeyName(EntryKey::Path, 4), "path4");
    EXPECT_EQ(EntryKeyName(EntryKey::Button, 299), "button299");
    EXPECT_EQ(EntryKeyName(EntryKey::Iconic, 5), "iconic5");
    EXPECT_EQ(EntryKeyName(EntryKey::Key, 6), "key6");
}

// Written through a section list and read back by the settings reader, every value is what was
// written, also after the entry moved to another number.
TEST_F(CommandEntryTest, QuotedValuesSurviveWritingAndMoving)
{
    const std::string file = WriteFile("q.bar", "");
    CommandEntry e;
    e.cmd = "\"C:\\Program Files\\ed.exe\"";
    e.param = "\"%P%N\" -x";
    e.menu = "Editor\tF4";
    e.path = "C:\\Work";
    e.button = "ed.exe,2";
    e.iconic = -1;
    const CommandEntry single{"x", "'quoted'", "", "", "", 0, 0};
    std::string list = "Buttoncount=3\0"s;
    AppendEntryLines(list, single, 1, true);
    AppendEntryLines(list, e, 2, true);
    list += '\0';
    ASSERT_TRUE(WritePrivateProfileSection("Buttonbar", list.c_str(), file.c_str()));
    CommandEntry back = ReadCommandEntry(file.c_str(), "Buttonbar", 2);
    EXPECT_EQ(back.cmd, e.cmd);
    EXPECT_EQ(back.param, e.param);
    EXPECT_EQ(back.menu, e.menu);
    EXPECT_EQ(back.button, e.button);
    EXPECT_EQ(back.iconic, -1);
    EXPECT_EQ(ReadCommandEntry(file.c_str(), "Buttonbar", 1).cmd, "'quoted'");
    // An insert before it moves the entry to number 3: written again from what was read.
    list = "Buttoncount=3\0"s;
    AppendEntryLines(list, single, 1, true);
    AppendEntryLines(list, CommandEntry{}, 2, true);
    AppendEntryLines(list, back, 3, true);
    list += '\0';
    ASSERT_TRUE(WritePrivateProfileSection("Buttonbar", list.c_str(), file.c_str()));
    back = ReadCommandEntry(file.c_str(), "Buttonbar", 3);
    EXPECT_EQ(back.cmd, e.cmd);
    EXPECT_EQ(back.param, e.param);
    // Empty texts are left out, the button key of a separator stays.
    char buf[8] = "?";
    EXPECT_EQ(GetPrivateProfileString("Buttonbar", "cmd2", "none", buf, sizeof buf, file.c_str()), 4);
    EXPECT_EQ(GetPrivateProfileString("Buttonbar", "button2", "none", buf, sizeof buf, file.c_str()), 0);
}

TEST_F(CommandEntryTest, IconReferences)
{
    struct Row { const char* text; const char* file; int index; };
    const Row rows[] = {
        {"kdmicons.dll,14", "kdmicons.dll", 14},
        {"C:\\a,b\\prog.exe", "C:\\a,b\\prog.exe", 0},   // a letter after the comma: no index
        {"x.ico,-3", "x.ico", -3},
        {"x.ico,2abc", "x.ico", 0},                      // digits then letters: cut, index 0
        {"x.ico,-", "x.ico", 0},
        {"x.ico,", "x.ico,", 0},
        {"plain.exe", "plain.exe", 0},
        {"", "", 0},
        {"a,1,2", "a,1", 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        const IconReference ref = SplitIconReference(r.text);
        EXPECT_EQ(ref.file, r.file);
        EXPECT_EQ(ref.index, r.index);
    }
    EXPECT_EQ(JoinIconReference("kdmicons.dll", 0), "kdmicons.dll");
    EXPECT_EQ(JoinIconReference("kdmicons.dll", 15), "kdmicons.dll,15");
    EXPECT_EQ(JoinIconReference("x.ico", -2), "x.ico,-2");
}

TEST_F(CommandEntryTest, CommandForms)
{
    CommandList list;
    ASSERT_EQ(LoadCommandList(WriteFile("korvane.inc", "cm_Copy=905\r\ncm_Delete=908\r\n").c_str(), list), 2);
    WriteFile("sub.bar", "[Buttonbar]\r\nButtoncount=2\r\n");
    WriteFile("empty.bar", "[Buttonbar]\r\nButtoncount=0\r\n");
    // The three forms a bar's command text can take besides a user command: an internal
    // command by number or name, a sub-bar that has buttons, a change of folder.
    struct Row { const char* cmd; int number; bool subBar; bool changeDir; };
    const Row rows[] = {
        {"", 0, false, false},
        {"905", 905, false, false},
        {"CM_copy", 905, false, false},
        {"cm_Missing", -1, false, false},
        {"C:\\sub.bar", -1, true, false},
        {"C:\\SUB.BAR", -1, true, false},
        {"C:\\empty.bar", -1, false, false},
        {"CD C:\\Work", -1, false, true},
        {"cdrom.exe", -1, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.cmd);
        EXPECT_EQ(FindCommand(r.cmd, list), r.number);
        EXPECT_EQ(IsSubBarFile(r.cmd), r.subBar);
        EXPECT_EQ(IsChangeDirCommand(r.cmd), r.changeDir);
    }
}

}  // namespace
