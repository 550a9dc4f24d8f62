// In-place rename as a case table: a mask (*.bak), ".." to the parent, into an existing folder,
// an empty text, a cut text that keeps the edit open; and the path bar edit to a missing folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QCursor>

#include "mainform_world.h"
#include "platform/vcl/graphics.h"
#include "archive/zipspan.h"
#include "mainwin/inplaceedit.h"
#include "mainwin/openentry.h"
#include "panels/panelread.h"
#include "platform/host/hostpath.h"

namespace {

// The tests put files under world.home, which the panels see as C:\, open the left panel on them
// with MakeIn and start the edit with a command. They then call FinishInplaceEdit themselves in
// place of the user's Enter, and read the outcome from the disk, the panel and allowExit.
class InplaceEdit : public MainFormWorld {
protected:
    void SetUp() override
    {
        MainFormWorld::SetUp();
        std::filesystem::current_path(world.home);
        // Every message box is answered with OK, so no test waits for a user. A test that needs
        // another answer sets its own hook after this one.
        kvwin::SetMessageBoxHook([](HWND, const std::string&, const std::string&, UINT) { return IDOK; });
    }
    // Builds the form, reads the given folder into the left panel and makes that panel active. A
    // failed read is only an EXPECT, so it is reported but the caller still gets the form.
    TKORVANE& MakeIn(const char* path)
    {
        TKORVANE& f = Make();
        kvwin::ProcessMessages();
        PanelState[LeftPanel].ListingCheckValue = -1;
        EXPECT_TRUE(ReadPanelDir(path, "*.*", LeftPanel, false, true, false));
        f.ActivatePanel(LeftPanel);
        return f;
    }
    bool Exists(const std::string& rel) { return std::filesystem::exists(world.home + "/" + rel); }
};

TEST_F(InplaceEdit, RenameCases)
{
    // Each row renames r/a.txt afresh; result is where the file must be afterwards, relative to
    // world.home.
    const struct {
        const char* typed;
        const char* result;
        bool stays;   // the edit stays open
    } rows[] = {
        {"*.bak", "r/a.bak", false},
        {"..", "a.txt", false},         // to the folder above under its own name
        {"..\\b.txt", "b.txt", false},
        {"sub", "r/sub/a.txt", false},
        {"b.txt", "r/b.txt", false},
        {"", "r/a.txt", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        // Removing r is not enough: the ".." rows move the file out beside it, and a leftover
        // there could pass for the result of a later row.
        std::filesystem::remove_all(world.home + "/r");
        std::filesystem::remove(world.home + "/a.txt");
        std::filesystem::remove(world.home + "/b.txt");
        world.Write("r/a.txt");
        // This makes r/sub an existing folder, so typing "sub" moves the file into it as
        // r/sub/a.txt instead of renaming it to r/sub.
        world.Write("r/sub/keep");
        TKORVANE& f = MakeIn("C:\\r\\");
        // The edit takes its name from the entry under the cursor, so the cursor is set before
        // command 1002.
        PanelListSetCaret(LeftPanel, PanelFileList(LeftPanel)->FindName(-1, "a.txt"));
        f.ExecuteCommand(1002, 0);
        ASSERT_TRUE(f.W_InPlaceEdit->Visible());
        EXPECT_EQ(f.W_InPlaceEdit->Text(), "a.txt");
        TGoingOffReason reason = TGoingOffReason::Enter;
        bool allowExit = true;
        FinishInplaceEdit(f, reason, row.typed, false, allowExit);
        // For the empty text the expected name is the old one: r/a.txt still being there shows
        // that nothing was renamed.
        EXPECT_TRUE(Exists(row.result));
        EXPECT_EQ(allowExit, !row.stays);
        EXPECT_FALSE(f.W_InPlaceEdit->Visible());
        // The next row builds another form, so this one and the global handle to it go first.
        form.reset();
        SetMainFormHandle(0);
    }
}

TEST_F(InplaceEdit, ACutTextAndAMissingPathKeepTheEditOpen)
{
    world.Write("r/a.txt");
    TKORVANE& f = MakeIn("C:\\r\\");
    PanelListSetCaret(LeftPanel, PanelFileList(LeftPanel)->FindName(-1, "a.txt"));
    f.ExecuteCommand(1002, 0);
    TGoingOffReason reason = TGoingOffReason::Enter;
    // Starts as true because FinishInplaceEdit reports a refusal by turning it false.
    bool allowExit = true;
    // The true marks the text as cut. The same argument is false in the other calls, whose texts
    // are complete.
    FinishInplaceEdit(f, reason, std::string(255, 'x'), true, allowExit);
    EXPECT_FALSE(allowExit);
    EXPECT_TRUE(Exists("r/a.txt"));
    // The refused rename left the edit open, so it is hidden by hand before the path bar edit
    // starts.
    f.W_InPlaceEdit->Hide();
    f.ExecuteCommand(2912, 0);
    // The mode decides how FinishInplaceEdit takes the text: from here on it is a folder to change
    // to, no longer a new file name.
    EXPECT_EQ(InplaceEditMode, kPathBarEdit);
    // Still false from the refused rename; without the reset the next check would pass even if the
    // call did nothing.
    allowExit = true;
    FinishInplaceEdit(f, reason, "C:\\nowhere", false, allowExit);
    EXPECT_FALSE(allowExit);
    allowExit = true;
    FinishInplaceEdit(f, reason, "C:\\", false, allowExit);
    EXPECT_TRUE(allowExit);
    EXPECT_EQ(std::string(GetPanelFullPath(LeftPanel)), "C:\\");
}

}  // namespace

namespace {

// Lists the names in an archive, one per line, through the unzip program. Sorting makes the result
// independent of the order in which the entries were written. If the pipe can't be opened the
// result is empty.
std::string ZipList(const std::string& archive)
{
    std::string out;
    if (FILE* p = popen(("unzip -Z1 '" + archive + "' | sort").c_str(), "r")) {
        char line[512];
        // fgets keeps the line break, and a name too long for the buffer arrives in pieces that
        // join up again here.
        while (std::fgets(line, sizeof line, p) != nullptr)
            out += line;
        pclose(p);
    }
    return out;
}

// Inside a ZIP panel the typed name (its last component a mask) renames the entry with the
// built-in writer and the cursor goes to it; a name that would leave the archive's tree is refused.
TEST_F(InplaceEdit, RenameInsideAZipPanel)
{
    world.Write("src/docs/one.txt", "one");
    world.Write("src/docs/two.txt", "two");
    // The archive is packed once and copied for each row, since a rename changes it. With -r the
    // folder gets an entry of its own, hence the "docs/" in each expected list.
    ASSERT_EQ(std::system(("cd '" + world.home + "/src' && zip -qr ../a.zip docs").c_str()), 0);
    const struct {
        const char* typed;
        const char* listed;   // the archive's names afterwards
    } rows[] = {
        {"docs\\*.bak", "docs/\ndocs/one.bak\ndocs/two.txt\n"},
        {"..\\..\\top.txt", "docs/\ndocs/two.txt\ntop.txt\n"},
        {"docs\\..\\..\\x.txt", "docs/\ndocs/one.txt\ndocs/two.txt\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        // copy_file fails when the target exists, so the copy from the row before is removed
        // first.
        std::filesystem::remove(world.home + "/z.zip");
        std::filesystem::copy_file(world.home + "/a.zip", world.home + "/z.zip");
        TKORVANE& f = MakeIn("C:\\");
        PanelListSetCaret(LeftPanel, PanelFileList(LeftPanel)->FindName(-1, "z.zip"));
        // The first call enters the archive as if it were a folder, the second enters docs within
        // it.
        ExecuteListEntry(LeftPanel, true, false, false, 0);
        PanelListSetCaret(LeftPanel, PanelFileList(LeftPanel)->FindName(-1, "docs"));
        ExecuteListEntry(LeftPanel, false, false, false, 0);
        ASSERT_EQ(std::string(GetPanelFullPath(LeftPanel)), "C:\\z.zip\\docs\\");
        // Inside the archive an entry is found by its path from the archive's root, not by its
        // bare name.
        const int index = PanelFileList(LeftPanel)->FindName(-1, "docs\\one.txt");
        ASSERT_GE(index, 0);
        PanelListSetCaret(LeftPanel, index);
        f.ExecuteCommand(1002, 0);
        ASSERT_TRUE(f.W_InPlaceEdit->Visible());
        TGoingOffReason reason = TGoingOffReason::Enter;
        bool allowExit = true;
        FinishInplaceEdit(f, reason, row.typed, false, allowExit);
        // In the refused row the list is that of the untouched a.zip, with docs/one.txt still in
        // it.
        EXPECT_EQ(ZipList(world.home + "/z.zip"), row.listed);
        form.reset();
        SetMainFormHandle(0);
    }
}

// A ZIP renamed to ".exe" is offered the self-extractor head; No leaves the archive as it was.
TEST_F(InplaceEdit, AZipRenamedToExeMayBecomeSelfExtracting)
{
    world.Write("src/p.txt", "p");
    const auto stub = kvhost::HostPathOf(SfxHeadPath());
    ASSERT_TRUE(stub);
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        // Clears away the a.exe of the first pass, which would otherwise already hold the target
        // name in the second.
        std::filesystem::remove_all(world.home + "/r");
        std::filesystem::create_directories(world.home + "/r");
        ASSERT_EQ(std::system(("cd '" + world.home + "/src' && zip -q ../r/a.zip p.txt").c_str()), 0);
        // Puts eight recognisable bytes where the program looks for the self-extractor head.
        std::ofstream(*stub, std::ios::binary) << "STUBHEAD";
        std::vector<std::string> boxes;
        // Replaces the hook from SetUp. It refers to this pass's boxes and answer, so each pass
        // sets its own before its form is made.
        kvwin::SetMessageBoxHook([&](HWND, const std::string& text, const std::string&, UINT) {
            boxes.push_back(text);
            return answer;
        });
        TKORVANE& f = MakeIn("C:\\r\\");
        PanelListSetCaret(LeftPanel, PanelFileList(LeftPanel)->FindName(-1, "a.zip"));
        f.ExecuteCommand(1002, 0);
        TGoingOffReason reason = TGoingOffReason::Enter;
        bool allowExit = true;
        FinishInplaceEdit(f, reason, "a.exe", false, allowExit);
        std::filesystem::remove(*stub);
        EXPECT_EQ(boxes, std::vector<std::string>{"Create self extracting ZIP file?"});
        std::ifstream in(world.home + "/r/a.exe", std::ios::binary);
        std::string head(8, '\0');
        in.read(head.data(), 8);
        // After No the file must still begin with the ZIP signature of four bytes. Appending
        // head.substr(4) makes the other four equal to themselves, so they are not tested.
        EXPECT_EQ(head, answer == IDYES ? std::string("STUBHEAD") : std::string("PK\x03\x04", 4) + head.substr(4));
        // unzip accepts data in front of an archive, so the list is the same with and without the
        // head.
        EXPECT_EQ(ZipList(world.home + "/r/a.exe"), "p.txt\n");
        form.reset();
        SetMainFormHandle(0);
    }
}

}  // namespace

namespace {

// A click on a component of the path bar changes to its parent with the cursor on it; a click on
// the last component or beyond the text does nothing.
TEST_F(InplaceEdit, APathBarClickChangesToTheClickedComponentsParent)
{
    world.Write("a/b/c/f.txt");
    TKORVANE& f = MakeIn("C:\\a\\b\\c\\");
    TMyPanel* bar = f.PathOf(LeftPanel);
    // Where the path text starts, in the form's coordinates. The click point and PathBarClick use
    // the same value, so both measure from one origin.
    const int offset = bar->Left() + f.PanelOf(LeftPanel)->Left() + 2;
    TCanvas measure;
    // The widths below match the text on the screen only when measured in the bar's own font.
    measure.Font = bar->Font();
    const std::string shown = std::string(GetPanelFullPath(LeftPanel));
    ASSERT_EQ(shown, "C:\\a\\b\\c\\");
    // The row that changes the folder comes last: the panel is not opened again between rows, and
    // f.txt would not be found in C:\a\.
    const struct {
        const char* upTo;   // the click lies just before the end of this text
        const char* dir;
        const char* cursor;
    } rows[] = {
        {"C:\\a\\b\\c\\xxxx", "C:\\a\\b\\c\\", "f.txt"},
        {"C:\\a\\b\\c", "C:\\a\\b\\c\\", "f.txt"},
        {"C:\\a\\b", "C:\\a\\", "b"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.upTo);
        PanelListSetCaret(LeftPanel, PanelFileList(LeftPanel)->FindName(-1, "f.txt"));
        const TPoint at = f.ClientToScreen(TPoint{offset + measure.TextWidth(row.upTo) - 3, 2});
        // PathBarClick is given no click position, so the mouse cursor is put there, in screen
        // coordinates.
        QCursor::setPos(at.x, at.y);
        PathBarClick(f, LeftPanel, bar, offset);
        EXPECT_EQ(std::string(GetPanelFullPath(LeftPanel)), row.dir);
        const tfilecollection* list = PanelFileList(LeftPanel);
        EXPECT_EQ(list->At(PanelListCaretIndex(LeftPanel))->Name, row.cursor);
    }
}

}  // namespace
