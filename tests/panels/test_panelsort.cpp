// Sorting a panel without reading the disk again.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/langunit.h"
#include "panelfixture.h"
#include "foundation/mainport.h"
#include "platform/vcl/menus.h"

namespace {

using paneltest::PanelFixture;

class PanelSort : public PanelFixture {
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        // The main form's menu as the port lends it: the sort items of both sides in a submenu.
        root = std::make_unique<TMenuItem>(nullptr);
        auto* sort = new TMenuItem(nullptr);
        root->Add(sort);
        for (int tag : {121, 122, 123, 124, 125, 130, 221, 222, 223, 224, 225, 230}) {
            auto* item = new TMenuItem(nullptr);
            item->Tag = tag;
            sort->Add(item);
        }
        MainFormPort().menu = root.get();
        const std::pair<const char*, int> files[] = {{"a.txt", 300}, {"b.txt", 100}, {"c.txt", 200}};
        for (const auto& [name, size] : files)
            world.fs.Write(std::string("s/") + name, std::string(static_cast<size_t>(size), 'x'));
        ASSERT_TRUE(Read("c:\\s"));
    }
    // Whether the menu item of a command is checked.
    bool Checked(int command) const
    {
        const TMenuItem* sort = root->Items(0);
        for (int i = 0; i < sort->Count(); ++i)
            if (sort->Items(i)->Tag == command)
                return sort->Items(i)->Checked;
        return false;
    }
    std::unique_ptr<TMenuItem> root;
};

TEST_F(PanelSort, TheSizeHeaderTwiceGivesLargestFirstThenSmallest)
{
    SetPanelSort(LeftPanel, smSize);
    EXPECT_EQ(Names(LeftPanel), (std::vector<std::string>{"..", "a.txt", "c.txt", "b.txt"}));
    EXPECT_TRUE(Checked(123));
    EXPECT_TRUE(Checked(130));
    EXPECT_EQ(world.header[LeftPanel]->Arrow(), -1);
    EXPECT_EQ(world.header[LeftPanel]->SelectedHeader(), 2);
    SetPanelSort(LeftPanel, smSize);
    EXPECT_EQ(Names(LeftPanel), (std::vector<std::string>{"..", "b.txt", "c.txt", "a.txt"}));
    EXPECT_FALSE(Checked(130));
}

TEST_F(PanelSort, TheSelectionFollowsItsEntries)
{
    PanelListSelect(LeftPanel, true, 1);  // a.txt
    SetPanelSort(LeftPanel, smSize);
    SetPanelSort(LeftPanel, smSize);
    EXPECT_EQ(PanelListSelCount(LeftPanel), 1);
    EXPECT_TRUE(PanelListIsSelected(LeftPanel, 3)) << "a.txt is the largest, last in ascending order";
    for (int i = 0; i < PanelState[LeftPanel].FileList->Count(); ++i)
        EXPECT_EQ(PanelState[LeftPanel].FileList->At(i)->Selected, 0);
}

TEST_F(PanelSort, AListOfOneEntryIsNotRebuiltButTheMarksChange)
{
    auto list = std::make_unique<tfilecollection>(1, 1, smName, false, true, 0, 0);
    tfileitem* only = new tfileitem("x", nullptr, 1, 0, 0, 1, 0, 0, 0);
    (void)list->Insert(only);
    PanelState[RightPanel].FileList = std::move(list);
    SetPanelSort(RightPanel, smDate);
    EXPECT_EQ(PanelState[RightPanel].FileList->At(0), only);
    EXPECT_TRUE(Checked(224));
    EXPECT_TRUE(Checked(230));
}

TEST_F(PanelSort, ASearchResultKeepsItsTitleAndIsMarkedResorted)
{
    PanelState[LeftPanel].ResultListMark = 2;
    SetPathLabel(LeftPanel, "Search result: *.txt");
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
    root->Items(0)->Items(0)->Checked = true;   // 121: by name
    PanelState[LeftPanel].ViewMode = vmTree;
    SetPanelSort(LeftPanel, smSize);
    EXPECT_EQ(PanelState[LeftPanel].SortColumn, smName);
    EXPECT_TRUE(Checked(121)) << "the marks stay";
    for (int command : {122, 123, 124, 125, 130})
        EXPECT_FALSE(Checked(command)) << command;
}

}  // namespace
