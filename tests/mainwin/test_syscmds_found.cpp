// The main form's side of Find Files and the print list: a found file inside an archive opens in
// the active panel with the cursor on it, and the print list's question (levels and mask) gives
// the files that find lists.
#include <gtest/gtest.h>

#include "toolrun.h"

#include <QPrinterInfo>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/langunit.h"
#include "mainform_world.h"
#include "mainwin/findcmds.h"
#include "mainwin/printcmds.h"
#include "mainwin/progcmds.h"
#include "mainwin/shellcmds.h"
#include "mainwin/syscmds.h"
#include "mainwin/sysinfodlg.h"
#include "panels/inpcombo.h"
#include "panels/panelread.h"
#include "viewer/printit.h"

namespace fs = std::filesystem;

namespace {

// Runs the real main form over a scratch home directory that the program sees as drive C:. Each
// panel test writes its files there through the host, uses MakeIn to bring both panels to one
// folder with the left one active, triggers the command, and reads back panel state or what the
// dialogs held. The print test answers dialogs through a modal-show hook, which stays installed
// until TearDown clears it.
class FoundAndPrinted : public MainFormWorld {
protected:
    void SetUp() override
    {
        MainFormWorld::SetUp();
        fs::current_path(world.home);
    }
    void TearDown() override
    {
        // The print test's hook captures that test's locals by reference, so it must be gone
        // before the base class takes the form down.
        SetModalShowHook(nullptr);
        MainFormWorld::TearDown();
    }
    TKORVANE& MakeIn(const std::string& path)
    {
        TKORVANE& f = Make();
        kvwin::ProcessMessages();
        for (PanelSide side : {RightPanel, LeftPanel}) {
            PanelState[side].ListingCheckValue = -1;
            // EXPECT, because the ASSERT macros return without a value and this method has to
            // return a reference. A failed read is recorded and the test goes on.
            EXPECT_TRUE(ReadPanelDir(path.c_str(), "*.*", side, false, true, false));
        }
        f.ActivatePanel(LeftPanel);
        return f;
    }
    std::string Cursor(PanelSide side)
    {
        const int index = GetCursorIndex(side);
        const tfilecollection* list = PanelFileList(side);
        // Starts empty, so a missing list or an index outside 0 to Count() - 1 yields an empty
        // name and a plain mismatch in the caller.
        char name[MAX_PATH] = "";
        if (list != nullptr && index >= 0 && index < list->Count())
            list->At(index)->GetNameN(name, MAX_PATH - 1);
        return name;
    }
};

TEST_F(FoundAndPrinted, AFoundFileOpensItsFolderWithTheCursorOnIt)
{
    world.Write("pack/sub/w.txt");
    world.Write("pack/sub/x.txt");
    world.Write("pack/top.txt");
    world.Write("a/plain.txt");
    world.Write("a/other.txt");
    fs::create_directories(world.home + "/a");
    // Zipping from within pack stores the names as sub/x.txt and top.txt, without a leading pack/,
    // which the rows below rely on.
    ASSERT_EQ(std::system(("cd '" + world.home + "/pack' && zip -qr '" + world.home + "/a/b.zip' sub top.txt").c_str()), 0);
    struct Row {
        const char* found;
        const char* path;
        const char* cursor;
    };
    // A found name uses "/" from the archive inwards and "\" before it. Inside the archive's sub
    // folder the cursor name keeps that folder, sub\x.txt, while top.txt has none to keep.
    const Row rows[] = {
        {"C:\\a\\b.zip/sub/x.txt", "C:\\a\\b.zip\\sub\\", "sub\\x.txt"},
        {"C:\\a\\b.zip/top.txt", "C:\\a\\b.zip\\", "top.txt"},
        {"C:\\a\\plain.txt", "C:\\a\\", "plain.txt"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.found);
        MakeIn("C:\\");
        // Puts the panel in the state of one showing a result list, without running a search; the
        // call has to undo both.
        PanelState[LeftPanel].ResultListMark = 1;
        PanelState[LeftPanel].RestoreViewMode = vmFull;
        GoToFoundFile(r.found);
        EXPECT_EQ(GetPanelFullPath(LeftPanel), std::string(r.path));
        const std::string cursor = Cursor(LeftPanel);
        EXPECT_EQ(cursor, r.cursor);
        EXPECT_EQ(PanelState[LeftPanel].ViewMode, vmFull) << "the view before the result list comes back";
        EXPECT_EQ(PanelState[LeftPanel].ResultListMark, 0);
    }
}

// The files the print list names under its directory headers, as "C:\print\dir\name".
std::set<std::string> ListedFiles(const tfilecollection& list)
{
    std::set<std::string> listed;
    // Files that come before any header count as lying in the top folder.
    std::string directory = "C:\\print";
    for (int i = 0; i < list.Count(); ++i) {
        const tfileitem* item = list.At(i);
        const bool textLine = (item->ExtFlags & 0x40) != 0;
        // A header applies to every file after it, so the list must be walked in order:
        // "C:\print\a" followed by one.txt gives "C:\print\a\one.txt". Other text lines and plain
        // directory entries are skipped.
        if (textLine && (item->Attr & 0x10) != 0)
            directory = item->Name;
        else if (!textLine && (item->Attr & 0x10) == 0)
            listed.insert(directory + "\\" + item->Name);
    }
    return listed;
}

// Gets the expected set from the host's find, independently of the program, in the same form as
// ListedFiles so that the two sets compare directly.
std::set<std::string> FoundFiles(const std::string& base, int depth, const char* pattern)
{
    std::set<std::string> found;
    std::istringstream lines(kvtest::ToolLine("cd '" + base + "' && find . -mindepth 1 -maxdepth " + std::to_string(depth) +
                                              " -type f -name '" + pattern + "' | sort"));
    std::string line;
    while (std::getline(lines, line)) {
        std::replace(line.begin(), line.end(), '/', '\\');
        // "./a/one.txt" is ".\a\one.txt" by now; dropping the dot gives "C:\print\a\one.txt".
        found.insert("C:\\print" + line.substr(1));
    }
    return found;
}

TEST_F(FoundAndPrinted, PrintListWithLevelsAndMaskAgainstFind)
{
    for (const char* file : {"a/one.txt", "a/two.doc", "a/deep/three.txt", "a/deep/deeper/four.txt", "b/five.doc",
                             "top.txt", "top.doc"})
        world.Write(std::string("print/") + file, std::string(1500, 'x'));
    static std::set<std::string> shown;
    static int shownCount;
    struct Row {
        const char* levels;
        const char* mask;
        int depth;  // find's -maxdepth; 0: the command ends without a list
        const char* pattern;
    };
    // Levels count the folders below the start, while find counts the start's own files as depth
    // 1, so n becomes n + 1: "2" reaches a/deep/three.txt but not a/deep/deeper/four.txt. For -1,
    // 100 is simply deeper than this tree.
    const Row rows[] = {
        {"1", "*.txt", 2, "*.txt"},  {"2", "*.txt", 3, "*.txt"}, {"-1", "*.txt", 100, "*.txt"},
        {"-1", "", 100, "*"},        {"0", "*.doc", 1, "*.doc"}, {"x1", "*.txt", 0, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.levels) + " " + r.mask);
        // The statics keep their values from row to row, so each row has to reset them.
        shown.clear();
        shownCount = 0;
        std::vector<std::string> asked;
        SetModalShowHook([&](tTovinForm& form) {
            // The print preview shows the list it got; it is cancelled at once.
            if (auto* print = dynamic_cast<TPrintDlg*>(&form)) {
                ++shownCount;
                shown = ListedFiles(*print->Layout.List);
                // The zero timer fires only once an event loop runs again, so the dialog is closed
                // from there and not from inside the hook.
                QTimer::singleShot(0, [print] { print->ModalResult = mrCancel; });
                return;
            }
            auto* dlg = dynamic_cast<TInpComboDlg*>(&form);
            // Leaves only the hook, not the test; it catches any dialog other than the two
            // expected.
            ASSERT_NE(dlg, nullptr);
            // Reads the preset levels text before it is overwritten below.
            asked.push_back(dlg->Caption() + "|" + dlg->TypeField->Caption() + "|" + dlg->TextField->Caption() + "|" +
                            dlg->InputLine->Text());
            dlg->InputLine->SetText(r.levels);
            dlg->ComboEdit->SetText(r.mask);
            QTimer::singleShot(0, [dlg] { dlg->OK->Click(); });
        });
        TKORVANE& f = MakeIn("C:\\print\\");
        // Selects everything except the parent entry, so the list covers just the contents of
        // print.
        for (int i = 0; i < PanelFileList(LeftPanel)->Count(); ++i)
            if (PanelFileList(LeftPanel)->At(i)->Name != "..")
                PanelListSelect(LeftPanel, true, i);
        f.ExecuteCommand(2028, 0);
        const std::string caption = LangStr(1433), typeLabel = LangStr(1342), prompt = LangStr(1434);
        // Exactly one entry: the question comes once per command, also for the levels text that is
        // refused.
        EXPECT_EQ(asked, std::vector<std::string>{caption + "|" + typeLabel + "|" + prompt + "|-1"});
        if (r.depth == 0) {
            EXPECT_EQ(shownCount, 0) << "a levels text that is no number ends the command";
            continue;
        }
        ASSERT_EQ(shownCount, 1);
        EXPECT_EQ(shown, FoundFiles(world.home + "/print", r.depth, r.pattern));
    }
}

// The system information's printer: WIN.INI's device before its first comma, else the desktop's
// default printer.
TEST_F(FoundAndPrinted, ThePrinterComesFromWinIniElseTheDesktop)
{
    struct Row {
        const char* device;
        std::string shown;
    };
    // The second expectation is asked of Qt at run time because it depends on the machine.
    const Row rows[] = {
        {"HP LaserJet 4,HPPCL5E,LPT1:", "HP LaserJet 4"},
        {"", QPrinterInfo::defaultPrinterName().toStdString()},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.device);
        // Null makes the Windows call delete the key, so that row runs without a device entry.
        WriteProfileString("windows", "device", *r.device != '\0' ? r.device : nullptr);
        TINFODLG dlg(nullptr);
        FillHardwarePage(dlg);
        EXPECT_EQ(dlg.info_printer->Text(), r.shown);
    }
}

}  // namespace
