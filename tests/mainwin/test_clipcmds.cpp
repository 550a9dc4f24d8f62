// Names and paths to the clipboard: the text of each mode (no final CR LF, directories with a
// backslash), the file URLs beside the text, the path of a drive root and of a folder, and a list
// file.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mainform_world.h"
#include "mainwin/clipcmds.h"
#include "panels/panelread.h"
#include "platform/win16/clipboard.h"
#include "platform/win16/globalmem.h"

namespace {

// The file URLs the desktop's clipboard holds, as another program would read them.
std::vector<std::string> ClipboardFileUrls()
{
    std::vector<std::string> out;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr)
        return out;
    // FullyEncoded turns blanks and non-ASCII letters into percent escapes, so the expected
    // strings can be compared byte for byte: ü becomes %C3%BC.
    for (const QUrl& u : data->urls())
        out.push_back(u.toString(QUrl::FullyEncoded).toStdString());
    return out;
}

// MakeIn shows one folder in both panels with the left one active. Select adds to the selection
// without clearing it, and ClipText reads back through the Win16 calls what a command put there.
class ClipCmds : public MainFormWorld {
protected:
    void SetUp() override
    {
        MainFormWorld::SetUp();
        std::filesystem::current_path(world.home);
    }
    TKORVANE& MakeIn(const char* path)
    {
        TKORVANE& f = Make();
        kvwin::ProcessMessages();
        for (PanelSide side : {LeftPanel, RightPanel}) {
            PanelState[side].ListingCheckValue = -1;
            // MakeIn returns a reference, and a fatal ASSERT needs a function returning void, so a
            // failed read is reported and the test goes on.
            EXPECT_TRUE(ReadPanelDir(path, "*.*", side, false, true, false));
        }
        f.ActivatePanel(LeftPanel);
        return f;
    }
    void Select(const char* name) { PanelListSelect(LeftPanel, true, PanelFileList(LeftPanel)->FindName(-1, name)); }
    std::string ClipText(HWND owner)
    {
        std::string text;
        EXPECT_TRUE(OpenClipboard(owner));
        if (HGLOBAL block = GetClipboardData(CF_TEXT); block != 0) {
            // The text is copied while the block is locked; the pointer must not be used after the
            // unlock. Without a text block the result is empty.
            text = static_cast<const char*>(GlobalLock(block));
            GlobalUnlock(block);
        }
        CloseClipboard();
        return text;
    }
};

TEST_F(ClipCmds, NamesByModeWithoutAFinalLineEnd)
{
    world.Write("w/src/x");
    world.Write("w/lib/x");
    world.Write("w/a.txt");
    TKORVANE& f = MakeIn("C:\\w\\");
    // The names are selected as src, lib, a.txt, yet each mode gives lib, src, a.txt: the text
    // follows the panel's order. 2017 gives bare names, 2018 and 2021 full paths.
    for (const char* n : {"src", "lib", "a.txt"})
        Select(n);
    const struct {
        WORD command;
        const char* text;
    } rows[] = {
        {2017, "lib\\\r\nsrc\\\r\na.txt"},
        {2018, "C:\\w\\lib\\\r\nC:\\w\\src\\\r\nC:\\w\\a.txt"},
        {2021, "C:\\w\\lib\\\r\nC:\\w\\src\\\r\nC:\\w\\a.txt"},
    };
    for (const auto& row : rows) {
        f.ExecuteCommand(row.command, 0);
        EXPECT_EQ(ClipText(f.Handle()), row.text) << row.command;
    }
    EXPECT_EQ(ClipboardFileUrls().size(), 3u);
}

TEST_F(ClipCmds, UriListOfANameWithABlankAndNonAsciiLetters)
{
    world.Write("u/Grüße aus Köln.txt");
    TKORVANE& f = MakeIn("C:\\u\\");
    PanelListSetCaret(LeftPanel, PanelFileList(LeftPanel)->FindName(-1, "Grüße aus Köln.txt"));
    f.ExecuteCommand(2018, 0);
    EXPECT_EQ(ClipText(f.Handle()), "C:\\u\\Grüße aus Köln.txt") << "the cursor entry when nothing is selected";
    EXPECT_EQ(ClipboardFileUrls(),
              std::vector<std::string>{"file://" + world.home + "/u/Gr%C3%BC%C3%9Fe%20aus%20K%C3%B6ln.txt"});
    EXPECT_EQ(PanelListSelCount(LeftPanel), 0);
}

TEST_F(ClipCmds, PathOfARootKeepsItsBackslashAFolderLosesIt)
{
    world.Write("p/q/x");
    TKORVANE& f = MakeIn("C:\\");
    f.ExecuteCommand(2029, 0);
    // For a root the backslash has to stay, since C: alone means the current directory of that
    // drive.
    EXPECT_EQ(ClipText(f.Handle()), "C:\\");
    PanelState[RightPanel].ListingCheckValue = -1;
    ReadPanelDir("C:\\p\\q\\", "*.*", RightPanel, false, true, false);
    f.ExecuteCommand(2030, 0);
    EXPECT_EQ(ClipText(f.Handle()), "C:\\p\\q");
    EXPECT_EQ(ClipboardFileUrls(), std::vector<std::string>{"file://" + world.home + "/p/q"});
}

TEST_F(ClipCmds, ListFileWritesWholeNames)
{
    world.Write("l/one.txt");
    world.Write("l/two.txt");
    TKORVANE& f = MakeIn("C:\\l\\");
    Select("one.txt");
    Select("two.txt");
    EXPECT_EQ(CopyNamesToClipboard(f.Handle(), LeftPanel, 0, "C:\\names.txt"), 0);
    // Binary mode reads the bytes as they are, so the check sees the CR LF between the names and
    // that none follows the last.
    std::ifstream in(world.home + "/names.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), "one.txt\r\ntwo.txt");
    PanelListSelect(LeftPanel, false, -1);
    // With the selection cleared, the call falls back to the cursor entry. That is "..", which
    // gives no name to copy, so the result is negative.
    PanelListSetCaret(LeftPanel, 0);
    EXPECT_LT(CopyNamesToClipboard(f.Handle(), LeftPanel, 0, nullptr), 0) << "nothing but ..";
}

}  // namespace
