// In-place rename as a case table: a mask (*.bak), ".." to the parent, into an existing folder,
// an empty text, a cut text that keeps the edit open; and the path bar edit to a missing folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "mainform_world.h"
#include "mainwin/inplaceedit.h"
#include "panels/panelread.h"

namespace {

class InplaceEdit : public MainFormWorld {
protected:
    void SetUp() override
    {
        MainFormWorld::SetUp();
        std::filesystem::current_path(world.home);
        kvwin::SetMessageBoxHook([](HWND, const std::string&, const std::string&, UINT) { return IDOK; });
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
    bool Exists(const std::string& rel) { return std::filesystem::exists(world.home + "/" + rel); }
};

TEST_F(InplaceEdit, RenameCases)
{
    const struct {
        const char* typed;
        const char* result;
        bool stays;   // the edit stays open
    } rows[] = {
        {"*.bak", "r/a.bak", false},
        {"..", "a.txt", false},
        {"sub", "r/sub/a.txt", false},
        {"b.txt", "r/b.txt", false},
        {"", "r/a.txt", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        std::filesystem::remove_all(world.home + "/r");
        std::filesystem::remove(world.home + "/a.txt");
        world.Write("r/a.txt");
        world.Write("r/sub/keep");
        TKORVANE& f = MakeIn("C:\\r\\");
        PanelListSetCaret(LeftPanel, PanelFileList(LeftPanel)->FindName(-1, "a.txt"));
        f.ExecuteCommand(1002, 0);
        ASSERT_TRUE(f.W_InPlaceEdit->Visible());
        EXPECT_EQ(f.W_InPlaceEdit->Text(), "a.txt");
        TGoingOffReason reason = TGoingOffReason::Enter;
        bool allowExit = true;
        FinishInplaceEdit(f, reason, row.typed, false, allowExit);
        EXPECT_TRUE(Exists(row.result));
        EXPECT_EQ(allowExit, !row.stays);
        EXPECT_FALSE(f.W_InPlaceEdit->Visible());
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
    bool allowExit = true;
    FinishInplaceEdit(f, reason, std::string(255, 'x'), true, allowExit);
    EXPECT_FALSE(allowExit);
    EXPECT_TRUE(Exists("r/a.txt"));
    f.W_InPlaceEdit->Hide();
    f.ExecuteCommand(2912, 0);
    EXPECT_EQ(InplaceEditMode, kPathBarEdit);
    allowExit = true;
    FinishInplaceEdit(f, reason, "C:\\nowhere", false, allowExit);
    EXPECT_FALSE(allowExit);
    allowExit = true;
    FinishInplaceEdit(f, reason, "C:\\", false, allowExit);
    EXPECT_TRUE(allowExit);
    EXPECT_EQ(std::string(GetPanelFullPath(LeftPanel)), "C:\\");
}

}  // namespace
