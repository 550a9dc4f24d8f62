// Selection commands of the active panel as case tables: by the cursor entry's extension, by a
// mask with exclusions, all (files only unless MarkDirectories, never ".."), invert, only the
// selected kept until the next read, a list of names from the clipboard of any length, and by a
// saved search whose text is read from the files of the folder the selection holds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "linkswapper.h"
#include "mainform_world.h"
#include "archive/arctemp.h"
#include "foundation/fileio.h"
#include "foundation/startconfig.h"
#include "mainwin/selectcmds.h"
#include "panels/panelread.h"
#include "platform/win16/clipboard.h"
#include "platform/win16/profile.h"
#include "platform/win16/globalmem.h"

namespace {

class SelectCmds : public MainFormWorld {
protected:
    void SetUp() override
    {
        MainFormWorld::SetUp();
        std::filesystem::current_path(world.home);
        kvwin::SetMessageBoxHook([this](HWND, const std::string& text, const std::string&, UINT) {
            boxes.push_back(text);
            return IDOK;
        });
        MarkDirectories = false;
    }
    void TearDown() override
    {
        MarkDirectories = false;
        MainFormWorld::TearDown();
    }
    TKORVANE& MakeIn(const char* path)
    {
        TKORVANE& f = Make();
        kvwin::ProcessMessages();
        PanelState[LeftPanel].ListingCheckValue = -1;
        EXPECT_TRUE(ReadPanelDir(path, "*.*", LeftPanel, false, true, false));
        f.ActivatePanel(LeftPanel);
        return f;
    }
    std::set<std::string> Selected()
    {
        std::set<std::string> out;
        const tfilecollection* list = PanelFileList(LeftPanel);
        for (int i = 0; i < list->Count(); ++i)
            if (PanelListIsSelected(LeftPanel, i))
                out.insert(list->At(i)->Name);
        return out;
    }
    void Point(const char* name) { PanelListSetCaret(LeftPanel, PanelFileList(LeftPanel)->FindName(-1, name)); }
    std::vector<std::string> boxes;
};

TEST_F(SelectCmds, ByExtensionAndMask)
{
    for (const char* n : {"report.txt", "b.txt", "README", "LICENSE", "x.bak", "old1.bak", "y.BAK"})
        world.Write(std::string("w/") + n);
    world.Write("w/dir.txt/inner");
    TKORVANE& f = MakeIn("C:\\w\\");
    Point("report.txt");
    f.ExecuteCommand(527, 0);
    EXPECT_EQ(Selected(), (std::set<std::string>{"report.txt", "b.txt"})) << "directories are left out";
    f.ExecuteCommand(524, 0);
    Point("README");
    f.ExecuteCommand(527, 0);
    EXPECT_EQ(Selected(), (std::set<std::string>{"README", "LICENSE"})) << "mask *.";
    f.ExecuteCommand(528, 0);
    EXPECT_TRUE(Selected().empty());
    EXPECT_TRUE(SelectByMask(LeftPanel, "*.bak|old*", true));
    EXPECT_EQ(Selected(), (std::set<std::string>{"x.bak", "y.BAK"}));
    boxes.clear();
    f.ExecuteCommand(524, 0);
    Point("..");
    EXPECT_FALSE(SelectByMask(LeftPanel, "*.zzz", true));
}

TEST_F(SelectCmds, AllInvertAndOnlySelected)
{
    world.Write("d/one/x");
    world.Write("d/two/x");
    TKORVANE& f = MakeIn("C:\\d\\");
    f.ExecuteCommand(523, 0);
    EXPECT_TRUE(Selected().empty()) << "only directories: nothing without MarkDirectories";
    MarkDirectories = true;
    f.ExecuteCommand(523, 0);
    EXPECT_EQ(Selected(), (std::set<std::string>{"one", "two"})) << "never ..";
    f.ExecuteCommand(525, 0);
    EXPECT_TRUE(Selected().empty());
    MarkDirectories = false;
    world.Write("d/a.txt");
    world.Write("d/b.txt");
    PanelState[LeftPanel].ListingCheckValue = -1;
    ReadPanelDir("C:\\d\\", "*.*", LeftPanel, false, true, false);
    Point("a.txt");
    f.ExecuteCommand(527, 0);
    PanelListSelect(LeftPanel, false, PanelFileList(LeftPanel)->FindName(-1, "b.txt"));
    f.ExecuteCommand(2023, 0);
    EXPECT_EQ(PanelFileList(LeftPanel)->Count(), 2) << ".. and a.txt";
    ReadPanelDir("C:\\d\\", "*.*", LeftPanel, true, true, false);
    EXPECT_EQ(PanelFileList(LeftPanel)->Count(), 5) << "the next read shows everything";
}

TEST_F(SelectCmds, ClipboardListOfNamesPathsMasksAndDirectories)
{
    world.Write("c/docs/x");
    world.Write("c/docs.txt");
    world.Write("c/notes.md");
    world.Write("c/a.log");
    world.Write("c/b.log");
    world.Write("c/keep.txt");
    TKORVANE& f = MakeIn("C:\\c\\");
    // A list longer than 65534 bytes is read whole: the name after the filler still counts.
    std::string list = "docs\\\r\n\r\nC:\\elsewhere\\notes.md\n*.log\n";
    list += std::string(70000, 'z') + "\r\nkeep.txt";
    ASSERT_TRUE(OpenClipboard(f.Handle()));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(0x2002, static_cast<DWORD>(list.size() + 1));
    std::memcpy(GlobalLock(block), list.c_str(), list.size() + 1);
    GlobalUnlock(block);
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
    f.ExecuteCommand(2033, 0);
    EXPECT_EQ(Selected(), (std::set<std::string>{"docs", "notes.md", "a.log", "b.log", "keep.txt"}));
}

// A saved search's text is read from each file opened in the panel's folder, held once: the
// folder swapped for a link to a lure at any look-up of a path gives a selection by the files of
// one folder, never some files of each.
TEST_F(SelectCmds, BySavedSearchTextReadsTheFilesOfTheFolderItHolds)
{
    WritePrivateProfileString("searches", "near_SearchFor", "*.txt", SettingsFilePath);
    WritePrivateProfileString("searches", "near_SearchText", "needle", SettingsFilePath);
    WritePrivateProfileString("searches", "near_SearchFlags", "0|", SettingsFilePath);
    const std::string folder = world.home + "/w", aside = world.home + "/w.real", lure = world.root + "/lure";
    const auto prepare = [&] {
        for (const std::string& p : {folder, aside, lure})
            std::filesystem::remove_all(p);
        world.Write("w/a.txt", "a needle");
        world.Write("w/b.txt", "b");
        std::filesystem::create_directories(lure);
        std::ofstream(lure + "/a.txt") << "a";
        std::ofstream(lure + "/b.txt") << "b needle";
        (void)SelectByMask(LeftPanel, "*.*", false);
    };
    prepare();
    MakeIn("C:\\w\\");
    kvtest::AtEveryLookUp(
        prepare, [] { (void)SelectByMask(LeftPanel, ">near", true); },
        [&] { kvtest::SwapFolderForLink(folder, aside, lure); },
        [&](long n, long lookups) {
            SCOPED_TRACE(testing::Message() << "swapped before look-up " << n << " of " << lookups);
            if (n == 0)
                EXPECT_EQ(Selected(), std::set<std::string>{"a.txt"});
            const std::set<std::string> selected = Selected();
            EXPECT_TRUE(selected == std::set<std::string>{"a.txt"} || selected == std::set<std::string>{"b.txt"})
                << "the files of two folders were read";
            return true;
        });
}

// In an archive panel the same saved search looks into the members: each is unpacked to the
// private copy, looked into, and the copy goes again.
TEST_F(SelectCmds, BySavedSearchTextInAnArchivePanelLooksIntoTheMembers)
{
    WritePrivateProfileString("searches", "near_SearchFor", "*.txt", SettingsFilePath);
    WritePrivateProfileString("searches", "near_SearchText", "needle", SettingsFilePath);
    WritePrivateProfileString("searches", "near_SearchFlags", "0|", SettingsFilePath);
    world.Write("pack/a.txt", "a needle");
    world.Write("pack/b.txt", "b");
    world.Write("pack/sub/c.txt", "c needle");
    world.Write("pack/sub/d.txt", "d");
    ASSERT_EQ(std::system(("cd '" + world.home + "/pack' && zip -q -r ../h.zip a.txt b.txt sub").c_str()), 0);
    TKORVANE& f = MakeIn("C:\\");
    Point("h.zip");
    f.ExecuteCommand(1001, 0);
    ASSERT_EQ(std::string(GetPanelFullPath(LeftPanel)), "C:\\h.zip\\");
    EXPECT_TRUE(SelectByMask(LeftPanel, ">near", true));
    EXPECT_EQ(Selected(), std::set<std::string>{"a.txt"});
    Point("sub");
    f.ExecuteCommand(1001, 0);
    ASSERT_EQ(std::string(GetPanelFullPath(LeftPanel)), "C:\\h.zip\\sub\\");
    EXPECT_TRUE(SelectByMask(LeftPanel, ">near", true));
    EXPECT_EQ(Selected(), std::set<std::string>{"sub\\c.txt"});
    EXPECT_FALSE(FsExists((GetArchiveTempDir() + "$SEARCH$.KD").c_str())) << "the private copy goes";
}

}  // namespace
