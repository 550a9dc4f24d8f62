// The editors' rules without their windows: the bar editor's entries, size field and stored
// commands, and the Start menu editor's titles, submenus, moves and shortcuts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/buttonbardlg.h"
#include "config/usermenudlg.h"
#include "foundation/commandentry.h"
#include "foundation/langunit.h"
#include "foundation/settings.h"
#include "foundation/texts_world.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/vcl_app.h"
#include "platform/win16/profile.h"

namespace {

using EditorTest = TextsWorld;

std::vector<std::string> Titles(const UserMenuModel& m)
{
    std::vector<std::string> t;
    for (const MenuEntryRecord& r : m.entries)
        t.push_back(r.title);
    return t;
}

TEST_F(EditorTest, BarEditorFieldsAndCommands)
{
    struct SizeRow { const char* field; int height; };
    for (const SizeRow& r : {SizeRow{"24", 29}, SizeRow{"100", 69}, SizeRow{"0", 10}, SizeRow{"abc", 29}, SizeRow{"", 29},
                             SizeRow{"12x", 29}, SizeRow{"-3", 10}}) {
        SCOPED_TRACE(r.field);
        EXPECT_EQ(ButtonheightOfField(r.field), r.height);
    }
    const std::vector<std::string> items{"cm_Copy (Copy files)", "cm_Delete (Delete files)"};
    struct CmdRow { const char* command; const char* stored; };
    for (const CmdRow& r : {CmdRow{"cm_Copy (Copy files)", "cm_Copy"}, CmdRow{"notepad my file.txt", "notepad my file.txt"},
                            CmdRow{"cm_Copy", "cm_Copy"}, CmdRow{"cm_copy (copy", "cm_copy"}}) {
        SCOPED_TRACE(r.command);
        EXPECT_EQ(StoredBarCommand(r.command, items), r.stored);
    }
}

TEST_F(EditorTest, BarEditorEntries)
{
    // 300 entries in the file: all are kept and written back; Add refuses the 301st only.
    std::string file = "[Buttonbar]\r\nButtoncount=300\r\n";
    for (int k = 1; k <= 300; ++k)
        file += "button" + std::to_string(k) + "=x.ico," + std::to_string(k % 3) + "\r\ncmd" + std::to_string(k) + "=c" +
                std::to_string(k) + "\r\n";
    const std::string bar = WriteFile("big.bar", file);
    BarEditModel m;
    m.Load(bar.c_str());
    ASSERT_EQ(m.entries.size(), 300u);
    int added = 0;
    EXPECT_FALSE(m.Add(5, added));
    const std::uint32_t check = m.ChangeCheck();
    ASSERT_TRUE(m.Save(bar.c_str()));
    EXPECT_EQ(GetPrivateProfileInt("Buttonbar", "Buttoncount", 0, bar.c_str()), 300u);
    EXPECT_EQ(ReadEntryValue(bar.c_str(), "Buttonbar", EntryKey::Cmd, 300), "c300");
    // Index 0 is stored without ",0".
    EXPECT_EQ(ReadEntryValue(bar.c_str(), "Buttonbar", EntryKey::Button, 3), "x.ico");
    EXPECT_EQ(ReadEntryValue(bar.c_str(), "Buttonbar", EntryKey::Button, 4), "x.ico,1");
    // The change check sees a moved entry, a changed index and a changed window state.
    m.MoveEntry(0, 2);
    EXPECT_NE(m.ChangeCheck(), check);
    m.MoveEntry(2, 0);
    EXPECT_EQ(m.ChangeCheck(), check);
    m.entries[7].iconic = 1;
    EXPECT_NE(m.ChangeCheck(), check);
    // Deleting the last entry leaves the new last; adding after the selected one.
    BarEditModel small;
    small.entries = {{"a"}, {"b"}, {"c"}};
    small.Delete(2);
    EXPECT_EQ(small.entries.size(), 2u);
    ASSERT_TRUE(small.Add(0, added));
    EXPECT_EQ(added, 1);
    ASSERT_TRUE(small.Add(-1, added));
    EXPECT_EQ(added, 3);
}

TEST_F(EditorTest, StartMenuEditorTitles)
{
    UserMenuModel m;
    m.entries = {{"Edit"}, {"View"}};
    // A submenu named Tools adds "-Tools" and "--"; deleting the first removes both.
    const int at = m.Add(0, "Tools", true);
    EXPECT_EQ(at, 1);
    EXPECT_EQ(Titles(m), (std::vector<std::string>{"Edit", "-Tools", "--", "View"}));
    m.Add(1, "Inside", false);
    EXPECT_EQ(m.Levels(), (std::vector<int>{0, 0, 1, 0, 0}));
    m.Delete(1);
    EXPECT_EQ(Titles(m), (std::vector<std::string>{"Edit", "Inside", "View"}));
    // A title typed with "-" stays: "-" alone is a separator.
    m.Add(-1, "-", false);
    EXPECT_EQ(Titles(m).back(), "-");
    // Renaming: "--" stays; a submenu keeps its "-"; an item cannot become a submenu.
    m.entries = {{"-Sub"}, {"Item"}, {"--"}};
    EXPECT_EQ(UserMenuModel::EditableTitle("-Sub"), "Sub");
    EXPECT_FALSE(m.ChangeTitle(2, "x"));
    EXPECT_TRUE(m.ChangeTitle(0, "Tools  "));
    EXPECT_TRUE(m.ChangeTitle(1, "--Sneaky"));
    EXPECT_FALSE(m.ChangeTitle(1, "   "));
    EXPECT_EQ(Titles(m), (std::vector<std::string>{"-Tools", "Sneaky", "--"}));
    // 198 entries: the submenu row comes, its "--" does not.
    m.entries.assign(198, MenuEntryRecord{"x"});
    EXPECT_EQ(m.Add(-1, "Last", true), 198);
    EXPECT_EQ(m.entries.size(), 199u);
    EXPECT_EQ(m.Add(-1, "More", false), -1);
}

TEST_F(EditorTest, StartMenuEditorShortcutsMovesAndWriting)
{
    UserMenuModel m;
    m.entries = {{"A"}, {"B"}, {"C"}};
    m.entries[0].shortcut = 5;
    m.entries[2].shortcut = 5;
    EXPECT_TRUE(m.KeepShortcutUnique(2));
    EXPECT_EQ(m.entries[0].shortcut, 0);
    EXPECT_EQ(m.entries[2].shortcut, 5);
    m.MoveMenuEntry(0, 2);
    EXPECT_EQ(Titles(m), (std::vector<std::string>{"B", "C", "A"}));
    // Written in one replace and read back: quotes, window state and shortcut survive; a gap in
    // the section ends the list.
    m.entries[0].command = "\"C:\\My Tools\\x.exe\"";
    m.entries[0].minimized = true;
    m.entries[1].maximized = true;
    ASSERT_TRUE(m.Save("user", {}));
    UserMenuModel back;
    back.Load("user");
    ASSERT_EQ(back.entries.size(), 3u);
    EXPECT_EQ(back.entries[0].command, "\"C:\\My Tools\\x.exe\"");
    EXPECT_TRUE(back.entries[0].minimized);
    EXPECT_TRUE(back.entries[1].maximized);
    EXPECT_EQ(back.entries[1].shortcut, 5);
    WritePrivateProfileString("user", "menu2", nullptr, SettingsFilePath);
    back.Load("user");
    EXPECT_EQ(back.entries.size(), 1u);
    // The hotlist keeps values its form hides.
    WritePrivateProfileSection("DirMenu", "menu1=Home\0cmd1=cd C:\\\0param1=kept\0key1=3\0\0", SettingsFilePath);
    UserMenuModel hot;
    hot.Load("DirMenu");
    ASSERT_TRUE(hot.Save("DirMenu", {}));
    EXPECT_EQ(ReadEntryValue(SettingsFilePath, "DirMenu", EntryKey::Param, 1), "kept");
    EXPECT_EQ(ReadEntryNumber(SettingsFilePath, "DirMenu", EntryKey::Key, 1), 3);
}

// The menu editor's fields with a right-to-left language file and without: the four labels keep
// to the panel's right edge and the browse button does not; without it the browse button keeps
// to the right edge. The placeholder notes change sides; the hotlist's form has no browse button.
TEST_F(EditorTest, StartMenuEditorPlacesByTheReadingOrder)
{
    EnsureVclApplication();
    struct Case {
        const char* language;
        bool dirMenu;
        bool rightToLeft;
    };
    const Case cases[] = {
        {"5781=Start\r\n", false, false},
        {"; righttoleft\r\n5781=Start\r\n", false, true},
        {"; righttoleft\r\n5781=Start\r\n", true, true},
        {"5781=Start\r\n", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + (c.dirMenu ? " hotlist" : " Start menu"));
        const std::string name = WriteFile("lang/kldm_tst.lng", c.language);
        WritePrivateProfileString("Configuration", "LanguageIni", name.c_str(), SettingsFilePath);
        LoadLanguageFile();
        ASSERT_EQ(LanguageFile().rightToLeft, c.rightToLeft);
        TUSERMENUCHANGE dlg(nullptr, c.dirMenu ? "DirMenu" : "user");
        if (c.dirMenu)
            dlg.MakeDirMenuForm();
        dlg.Panel4Resize();
        dlg.Panel1Resize();
        const int panel = dlg.Panel4->Width();
        const int w = panel - (dlg.Command->Width() + 5);
        for (TLabel* l : {dlg.Command, dlg.Parameters, dlg.Startpath, dlg.ShortcutKey}) {
            SCOPED_TRACE(l->Name);
            EXPECT_EQ(l->Left(), c.rightToLeft ? panel - l->Width() : 0);
        }
        for (TControl* f : std::initializer_list<TControl*>{dlg.id_params, dlg.id_userpath, dlg.id_ShortCutCombo}) {
            SCOPED_TRACE(f->Name);
            EXPECT_EQ(f->Width(), w);
            EXPECT_EQ(f->Left(), c.rightToLeft ? 0 : panel - w);
        }
        EXPECT_EQ(dlg.id_find1->Visible(), !c.dirMenu);
        if (!c.dirMenu) {
            const int find = dlg.id_find1->Width();
            EXPECT_EQ(dlg.id_cmdline->Width(), w - find);
            EXPECT_EQ(dlg.id_find1->Left(), c.rightToLeft ? 0 : panel - find);
            EXPECT_EQ(dlg.id_cmdline->Left(), c.rightToLeft ? find : panel - w);
        } else {
            EXPECT_EQ(dlg.id_cmdline->Width(), w);
            EXPECT_EQ(dlg.id_cmdline->Left(), dlg.id_params->Left());
            EXPECT_EQ(dlg.Panel4->Height(), dlg.Startpath->Top() + dlg.Startpath->Height() + 5);
        }
        // The notes: the first row whole, the others in two columns that change sides.
        const std::array<TLabel*, 5>& notes = dlg.PlaceholderLabels;
        const int notesWidth = dlg.Panel1->Width();
        for (TLabel* l : notes) {
            SCOPED_TRACE(l->Name);
            EXPECT_FALSE(l->Enabled());
            EXPECT_GE(l->Left(), 0);
            EXPECT_LE(l->Left() + l->Width(), notesWidth);
        }
        EXPECT_EQ(notes[1]->Left() < notes[2]->Left(), !c.rightToLeft) << "%p before %n in reading order";
        EXPECT_EQ(notes[3]->Left(), notes[1]->Left());
        EXPECT_EQ(notes[0]->Left() + notes[0]->Width() / 2, notesWidth / 2);
        FreeLanguageFile();
    }
}

}  // namespace
