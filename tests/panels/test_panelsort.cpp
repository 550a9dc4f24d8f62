// Sorting a panel without reading the disk again.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/langunit.h"
#include "panelfixture.h"

namespace {

using paneltest::PanelFixture;

// Checks what SetPanelSort does to a panel's entries, selection, header arrow and captions. SetUp
// writes three files whose size order (b 100, c 200, a 300) differs from their name order, so a
// sort by size is visible in the list. The tests then call SetPanelSort and read the outcome from
// PanelState and the fixture's controls. Asking for the size column a second time reverses its
// direction, so the number of calls matters.
class PanelSort : public PanelFixture {
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        const std::pair<const char*, int> files[] = {{"a.txt", 300}, {"b.txt", 100}, {"c.txt", 200}};
        for (const auto& [name, size] : files)
            world.fs.Write(std::string("s/") + name, std::string(static_cast<size_t>(size), 'x'));
        ASSERT_TRUE(Read("c:\\s"));
    }
};

// The main menu's sort marks are the main form's; they are tested with the real form.

TEST_F(PanelSort, TheSizeHeaderTwiceGivesLargestFirstThenSmallest)
{
    SetPanelSort(LeftPanel, smSize);
    EXPECT_EQ(Names(LeftPanel), (std::vector<std::string>{"..", "a.txt", "c.txt", "b.txt"}));
    EXPECT_EQ(world.header[LeftPanel]->Arrow(), -1);
    EXPECT_EQ(world.header[LeftPanel]->SelectedHeader(), 2);
    // The same column again flips the direction, while ".." keeps index 0 in both orders.
    SetPanelSort(LeftPanel, smSize);
    EXPECT_EQ(Names(LeftPanel), (std::vector<std::string>{"..", "b.txt", "c.txt", "a.txt"}));
}

TEST_F(PanelSort, TheSelectionFollowsItsEntries)
{
    PanelListSelect(LeftPanel, true, 1);  // a.txt
    SetPanelSort(LeftPanel, smSize);
    SetPanelSort(LeftPanel, smSize);
    EXPECT_EQ(PanelListSelCount(LeftPanel), 1);
    EXPECT_TRUE(PanelListIsSelected(LeftPanel, 3)) << "a.txt is the largest, last in ascending order";
    // The selection is asked of the list by index; the entries' own Selected fields must all be 0
    // once the sort is done.
    for (int i = 0; i < PanelState[LeftPanel].FileList->Count(); ++i)
        EXPECT_EQ(PanelState[LeftPanel].FileList->At(i)->Selected, 0);
}

TEST_F(PanelSort, AListOfOneEntryIsNotRebuiltButItsSortChanges)
{
    auto list = std::make_unique<tfilecollection>(1, 1, smName, false, true, 0, 0);
    tfileitem* only = new tfileitem("x", nullptr, 1, 0, 0, 1, 0, 0, 0);
    (void)list->Insert(only);
    PanelState[RightPanel].FileList = std::move(list);
    SetPanelSort(RightPanel, smDate);
    // Comparing addresses, not names, shows that the very same entry object is still in the list.
    EXPECT_EQ(PanelState[RightPanel].FileList->At(0), only);
    EXPECT_EQ(PanelState[RightPanel].SortColumn, smDate);
}

TEST_F(PanelSort, ASearchResultKeepsItsTitleAndIsMarkedResorted)
{
    PanelState[LeftPanel].ResultListMark = 2;
    SetPathLabel(LeftPanel, "Search result: *.txt");
    // A nonzero UnixMode on one entry gives the loop below something that the sort has to clear.
    PanelState[LeftPanel].FileList->At(1)->UnixMode = 1;
    SetPanelSort(LeftPanel, smSize);
    EXPECT_EQ(world.path[LeftPanel]->Caption(), "Search result: *.txt");
    EXPECT_EQ(PanelState[LeftPanel].ResultListMark, 1);
    EXPECT_EQ(world.info[LeftPanel]->Caption(), LangStr(656));
    for (int i = 0; i < PanelState[LeftPanel].FileList->Count(); ++i)
        EXPECT_EQ(PanelState[LeftPanel].FileList->At(i)->UnixMode, 0) << "no group separators after a re-sort";
}

TEST_F(PanelSort, TreeViewIsNotSorted)
{
    PanelState[LeftPanel].ViewMode = vmTree;
    SetPanelSort(LeftPanel, smSize);
    EXPECT_EQ(PanelState[LeftPanel].SortColumn, smName);
}

}  // namespace
