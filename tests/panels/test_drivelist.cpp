// The drive list, the drive switch and the cursor placed by name.
#include <gtest/gtest.h>

#include "foundation/langunit.h"
#include "foundation/startconfig.h"
#include "panels/panelsettings.h"
#include "panelfixture.h"
#include "remote/recording_slot.h"

namespace {

using paneltest::PanelFixture;

class DriveList : public PanelFixture {
protected:
    // Returns the rows of a side's drive combo in their order, so that a test compares contents
    // and order at once.
    std::vector<std::string> Entries(PanelSide side)
    {
        std::vector<std::string> out;
        for (int i = 0; i < world.combo[side]->ItemCount(); ++i)
            out.push_back(world.combo[side]->Item(i));
        return out;
    }
};

TEST_F(DriveList, TheDrivesThereAreAllowedAndTheSlotsInUse)
{
    FillDriveCombo(LeftPanel);
    EXPECT_EQ(Entries(LeftPanel), (std::vector<std::string>{"[-c-]", "[-d-]", "[-z-]"}));
    EXPECT_TRUE(KnownDrives['Z' - 'A']);
    AllowedDrives = "CD";
    // The mask has one bit per slot: 0x0005 sets bits 0 and 2, which gives [-0-] and [-2-] after
    // the drives. Drive z drops out because AllowedDrives names only C and D.
    kvtest::OpenRecordingSlots(0x0005);
    FillDriveCombo(LeftPanel);
    EXPECT_EQ(Entries(LeftPanel), (std::vector<std::string>{"[-c-]", "[-d-]", "[-0-]", "[-2-]"}));
    EXPECT_EQ(world.combo[LeftPanel]->DropDownCount, 4);
}

// A side's settings loaded at the start fill its drive list before its path is set.
TEST_F(DriveList, TheStartFillsEachSidesDriveList)
{
    for (PanelSide side : {LeftPanel, RightPanel}) {
        LoadPanelSettings(side);
        EXPECT_EQ(Entries(side), (std::vector<std::string>{"[-c-]", "[-d-]", "[-z-]"}));
    }
}

TEST_F(DriveList, AReadSelectsItsDrivesEntry)
{
    ASSERT_TRUE(Read("d:\\"));
    EXPECT_EQ(world.combo[LeftPanel]->Text(), "[-d-]");
}

TEST_F(DriveList, GoingToTheParentPutsTheCursorFourRowsAboveTheBottom)
{
    // Counting from 100 keeps all names at three digits, so d100 to d139 sort in numeric order.
    for (int i = 0; i < 40; ++i)
        world.fs.Write("par/d" + std::to_string(100 + i) + "/x");
    ASSERT_TRUE(Read("c:\\par\\d135"));
    // The path has to be taken before the parent is read, which replaces it.
    const std::string left = GetPanelFullPath(LeftPanel);
    ASSERT_TRUE(Read("c:\\par"));
    FocusNameInPanel(LeftPanel, left.c_str(), false, 0);
    const int caret = PanelListCaretIndex(LeftPanel);
    EXPECT_EQ(Names(LeftPanel)[static_cast<size_t>(caret)], "d135");
    // The last visible row is top + kRows - 1, which is caret + 3 here, so the cursor is in the
    // fourth row from the bottom. The list can scroll that far because d136 to d139 follow.
    EXPECT_EQ(PanelListTopIndex(LeftPanel), caret - paneltest::World::kRows + 4);
    EXPECT_EQ(PanelState[LeftPanel].CursorIndex, caret);
}

TEST_F(DriveList, ANameInsideAnArchiveIsTheWholeRestOfThePath)
{
    auto list = std::make_unique<tfilecollection>(4, 4, smName, false, true, 1, 8);
    for (const char* n : {"a\\one", "b\\two"})
        (void)list->Insert(new tfileitem(n, nullptr, 1, 0, 0, 1, faDirectory, 0, 0));
    PanelState[LeftPanel].FileList = std::move(list);
    // The list was put in place without a Read, so the control has to be told its row count before
    // a cursor can be set.
    world.list[LeftPanel]->Perform(LB_SETCOUNT, 2, 0);
    // The 8 is the length of "c:\y.zip". What follows, "b\two" without its closing backslash, is
    // compared as one name and found in row 1.
    FocusNameInPanel(LeftPanel, "c:\\y.zip\\b\\two\\", false, 8);
    EXPECT_EQ(PanelListCaretIndex(LeftPanel), 1);
}

TEST_F(DriveList, LeavingASearchResultGoesToTheDrivesCurrentDirectory)
{
    world.fs.Write("cur/a.txt");
    FsChDirRemember("c:\\cur");
    FillDriveCombo(LeftPanel);
    world.combo[LeftPanel]->SetItemIndex(0);  // [-c-]
    // The panel now shows a text instead of a directory path, so the switch has to take the
    // directory from what was remembered for drive c.
    SetPanelPathRaw(LeftPanel, LangStr(656));
    SwitchPanelDrive(LeftPanel);
    EXPECT_STRCASEEQ(PanelState[LeftPanel].Path.c_str(), "c:\\cur");
}

}  // namespace
