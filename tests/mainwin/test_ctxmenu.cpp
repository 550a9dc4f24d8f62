// The entry context menu: what it offers over a file, a folder, an archive member and a selection,
// what its items run, and the desktop's other applications started with the entry as one argument.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/layoutcfg.h"
#include "foundation/masks.h"
#include "foundation/startup.h"
#include "listworld.h"
#include "mainwin/ctxmenu.h"
#include "mainwin/dispatch.h"
#include "platform/win16/process.h"

namespace {

using Items = std::vector<kvwin::TrackItem>;

// Each test drives the real menu code and reads back two records: the menus the popup hook was
// handed and the command numbers the observer saw. Tests set the globals, build the form, then
// open the menu, usually by command 2500.
class ContextMenu : public ListFormWorld {
protected:
    void SetUp() override
    {
        ListFormWorld::SetUp();
        // These three are globals that shape the menu and its first line, so a test starts from
        // known values whatever ran before it.
        RestrictInterface = 0;
        Small83Names = false;
        DirBrackets = false;
        // The hook takes the place of the popup: it keeps a copy of the items and answers at once
        // with the id of the first item whose text equals `choose`. No match gives 0, the answer
        // for a menu closed without a choice.
        kvwin::SetTrackPopupHook([this](const Items& items) {
            shown.push_back(items);
            for (const kvwin::TrackItem& item : items)
                if (item.text == choose)
                    return item.id;
            return 0u;
        });
        // False for 2500 lets that command go on and open the menu. For the other numbers the
        // observer returns true, so a test checks which command was sent and not what it does.
        CommandObserver = [this](WORD command, LONG) {
            commands.push_back(command);
            return command != 2500;
        };
    }
    void TearDown() override
    {
        Small83Names = false;
        DirBrackets = false;
        ListFormWorld::TearDown();
    }
    // The items as "text=id" ("-" for a separator).
    static std::vector<std::string> Texts(const Items& items)
    {
        std::vector<std::string> out;
        for (const kvwin::TrackItem& item : items)
            out.push_back(item.text == "-" ? "-" : item.text + "=" + std::to_string(item.id));
        return out;
    }
    // A file that cannot be opened reads as an empty string, so a missing output shows up as a
    // failed comparison.
    static std::string Read(const std::string& file)
    {
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<Items> shown;
    std::vector<WORD> commands;
    // Compared with the whole item text, ampersand included: "&View" matches, "View" does not.
    std::string choose;
};

TEST_F(ContextMenu, TheItemsOverAFileAFolderAndASelection)
{
    const std::string args = world.root + "/args.txt";
    AddApplication("main", "Main Editor", args);
    AddApplication("other", "Other Viewer", args);
    AddApplication("browse", "Folder Browser", args);
    Associate("Default Applications", "text/plain", "main.desktop");
    // The default application is listed here too, yet the expected menu leaves it out. Its place
    // in the numbering stays taken, so Other Viewer is 15001, while Folder Browser, with no
    // default before it, is 15000.
    Associate("Added Associations", "text/plain", "other.desktop;main.desktop");
    Associate("Added Associations", "inode/directory", "browse.desktop");
    world.Write("note.txt");
    world.Write("a.txt");
    world.Write("b.txt");
    world.Write("docs/x.txt");
    TKORVANE& f = MakeOn("C:\\");
    DirBrackets = true;
    const std::string shortcut = IsWin95OrLater ? "Create &Shortcut=1004" : "";
    // An empty string in a row marks the place of the shortcut item. It becomes "Create
    // &Shortcut=1004" between Move and Delete where the system has shortcuts, and is dropped
    // otherwise.
    auto with = [&](std::vector<std::string> items) {
        if (shortcut.empty())
            std::erase(items, std::string());
        else
            std::replace(items.begin(), items.end(), std::string(), shortcut);
        return items;
    };
    struct Row {
        const char* name;
        std::vector<const char*> selected;
        std::vector<std::string> items;
    };
    // A folder loses View, Edit and Print; a selection loses the applications and Print. The
    // heading "3 files" has id 0, the same value as no choice, so picking it could start nothing.
    const std::vector<Row> rows = {
        {"note.txt", {}, with({"note.txt=1001", "-", "Other Viewer=15001", "&View=903", "&Edit=904", "Prin&t=504", "-",
                               "&Copy...=905", "Ren&ame...=1002", "&Move...=906", "", "&Delete=908", "-",
                               "&Properties=1003"})},
        {"docs", {}, with({"[docs]=1001", "-", "Folder Browser=15000", "&Copy...=905", "Ren&ame...=1002", "&Move...=906",
                           "", "&Delete=908", "-", "&Properties=1003"})},
        {"a.txt", {"a.txt", "b.txt", "note.txt"}, with({"3 files=0", "-", "&View=903", "&Edit=904", "-", "&Copy...=905",
                                                        "Ren&ame...=1002", "&Move...=906", "", "&Delete=908", "-",
                                                        "&Properties=1003"})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        shown.clear();
        // Index -1 addresses the whole list, so no selection carries over from the row before.
        PanelListSelect(LeftPanel, false, -1);
        for (const char* name : row.selected)
            PanelListSelect(LeftPanel, true, IndexOf(LeftPanel, name));
        // The caret comes after the selection: with nothing selected it alone decides the entry,
        // and in the last row it rests on one of the selected files.
        PanelListSetCaret(LeftPanel, IndexOf(LeftPanel, row.name));
        f.ExecuteCommand(2500, 0);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(Texts(shown[0]), row.items);
        // The count is 0 again for the single entries and still 3 for the selection.
        EXPECT_EQ(PanelListSelCount(LeftPanel), static_cast<int>(row.selected.size()))
            << "a single entry is selected only while the menu is open";
    }
}

TEST_F(ContextMenu, TheChosenItemRunsItsCommand)
{
    world.Write("note.txt");
    TKORVANE& f = MakeOn("C:\\");
    PanelListSetCaret(LeftPanel, IndexOf(LeftPanel, "note.txt"));
    for (const auto& [item, command] : std::vector<std::pair<std::string, WORD>>{
             {"&View", 903}, {"note.txt", 1001}, {"&Delete", 908}, {"&Properties", 1003}}) {
        commands.clear();
        choose = item;
        f.ExecuteCommand(2500, 0);
        // 2500 comes first because the observer sees it before the menu opens; the chosen id then
        // passes through the same dispatcher.
        EXPECT_EQ(commands, (std::vector<WORD>{2500, command})) << item;
    }
    commands.clear();
    choose.clear();
    f.ExecuteCommand(2500, 0);
    EXPECT_EQ(commands, std::vector<WORD>{2500}) << "a menu closed without a choice runs nothing";
}

TEST_F(ContextMenu, InsideAnArchiveOnlyAZipOffersRename)
{
    world.Write("pack/top.txt");
    // Packing from inside the folder stores the member as plain top.txt, so it appears at the top
    // level of the archive. The test needs the zip program on the host.
    ASSERT_EQ(std::system(("cd '" + world.home + "/pack' && zip -q '" + world.home + "/a.zip' top.txt").c_str()), 0);
    TKORVANE& f = MakeOn("C:\\");
    PanelListSetCaret(LeftPanel, IndexOf(LeftPanel, "a.zip"));
    ExecuteListEntry(LeftPanel, true, false, false, 0);
    ASSERT_EQ(std::string(GetPanelFullPath(LeftPanel)), "C:\\a.zip\\");
    PanelListSetCaret(LeftPanel, IndexOf(LeftPanel, "top.txt"));
    for (WORD kind : {1, 2}) {
        SCOPED_TRACE(kind);
        // Overwriting the kind in the list already read makes the same zip pass for another
        // archive type, so no second packer is needed.
        PanelFileList(LeftPanel)->ArchiveKind = kind;
        shown.clear();
        f.ExecuteCommand(2500, 0);
        ASSERT_EQ(shown.size(), 1u);
        std::vector<std::string> expected = {"top.txt=1001", "-", "&View=903", "&Edit=904", "-", "&Copy...=905"};
        // Rename has to be added before the common tail, as it stands between Copy and Delete.
        if (kind == 1)
            expected.push_back("Ren&ame...=1002");
        for (const char* tail : {"&Delete=908", "-", "&Properties=1003"})
            expected.push_back(tail);
        EXPECT_EQ(Texts(shown[0]), expected) << "no applications, print, move or shortcut";
    }
}

TEST_F(ContextMenu, NoMenuOverAnEmptyListOrWhenTheInterfaceIsRestricted)
{
    world.Write("note.txt");
    TKORVANE& f = MakeOn("C:\\");
    PanelListSetCaret(LeftPanel, IndexOf(LeftPanel, "note.txt"));
    RestrictInterface = 0x10;
    ShowEntryContextMenu(f, 10, 10);
    EXPECT_TRUE(shown.empty());
    // Lifted again so that the empty list alone must keep the menu away in the second check.
    RestrictInterface = 0;
    PanelListReset(LeftPanel);
    ShowEntryContextMenu(f, 10, 10);
    EXPECT_TRUE(shown.empty());
}

TEST_F(ContextMenu, TheFirstLineShowsTheNameCutBracketedOrLowered)
{
    struct Row {
        const char* name;
        const char* second;
        BYTE attr;
        bool small83, brackets;
        const char* shown;
    };
    // With 8.3 lowering, REPORT.TXT keeps its first capital, while the entry that has a second,
    // short name stays as written. The last name has 40 characters and is cut to 32 plus two dots.
    const Row rows[] = {
        {"Report.TXT", "", 0, false, false, "Report.TXT"},
        {"REPORT.TXT", "", 0, true, false, "Report.txt"},
        {"Long Name.txt", "LONGNA~1.TXT", 0, true, false, "Long Name.txt"},
        {"Docs", "", faDirectory, false, true, "[Docs]"},
        {"0123456789012345678901234567890123456789", "", 0, false, false, "01234567890123456789012345678901.."},
    };
    for (const Row& r : rows) {
        Small83Names = r.small83;
        DirBrackets = r.brackets;
        const tfileitem entry(r.name, r.second, 1, 0, 0, 0, r.attr, 0, 0);
        EXPECT_EQ(ContextMenuName(entry), r.shown) << r.name;
    }
}

// An application of the desktop gets the entry as one argument, whatever the name holds; nothing
// in the name runs.
TEST_F(ContextMenu, AnApplicationGetsTheEntryAsOneArgument)
{
    const std::string args = world.root + "/args.txt";
    // The default application writes to its own file, so starting the wrong one leaves args.txt
    // missing.
    AddApplication("main", "Main Editor", world.root + "/main-args.txt");
    AddApplication("other", "Other Viewer", args);
    Associate("Default Applications", "text/plain", "main.desktop");
    Associate("Added Associations", "text/plain", "other.desktop");
    for (const char* name : {"a b.txt", "x;touch pwned;.txt", "$(touch pwned).txt", "`touch pwned`.txt"})
        world.Write(name);
    TKORVANE& f = MakeOn("C:\\");
    for (const char* name : {"a b.txt", "x;touch pwned;.txt", "$(touch pwned).txt", "`touch pwned`.txt"}) {
        SCOPED_TRACE(name);
        // Output of the previous name must not satisfy the check for this one.
        std::filesystem::remove(args);
        PanelListSetCaret(LeftPanel, IndexOf(LeftPanel, name));
        Items menu;
        // With true the call only lists the applications; with false, below, it starts the one
        // whose index is the item id less kFirstVerbItem.
        ASSERT_TRUE(AddDirectoryShellVerbs(f.Handle(), true, 0, &menu));
        ASSERT_EQ(Texts(menu), std::vector<std::string>{"Other Viewer=15001"});
        HANDLE process = 0;
        ASSERT_TRUE(AddDirectoryShellVerbs(f.Handle(), false, static_cast<int>(menu[0].id - kFirstVerbItem), nullptr,
                                           &process));
        ASSERT_NE(process, 0);
        // The application runs on its own, so its output may be read only after it has ended; the
        // wait is limited to 20 seconds.
        EXPECT_EQ(kvwin::WaitForProcess(process, 20000), WAIT_OBJECT_0);
        kvwin::CloseProcessHandle(process);
        EXPECT_EQ(Read(args), world.home + "/" + name + "\n");
    }
    EXPECT_FALSE(std::filesystem::exists(world.home + "/pwned"));
    EXPECT_FALSE(std::filesystem::exists(world.root + "/pwned"));
    // A file without an extension has no type of its own to offer applications for.
    world.Write("README");
    // README was written after the panel was read, so the list must be read again before its index
    // can be found.
    ReadPanelDir("C:\\", "*.*", LeftPanel, false, true, false);
    PanelListSetCaret(LeftPanel, IndexOf(LeftPanel, "README"));
    Items none;
    EXPECT_FALSE(AddDirectoryShellVerbs(f.Handle(), true, 0, &none));
    EXPECT_TRUE(none.empty());
}

}  // namespace
