// The panel lists' mouse helpers: clicks, ranges, the start of a drag and the scrolling of a
// selection drag.
#include <gtest/gtest.h>

#include <QCursor>

#include "foundation/panelmouse.h"
#include "panelworld.h"
#include "platform/win16/ticks.h"

namespace {

// Gives the left panel 60 entries, f0 to f59, in a form that is shown, and offers helpers that
// play the mouse. Keys, cursor and PanelMouse are shared by the whole process, so a test states
// the keys it holds and the teardown releases them.
class PanelMouseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        world.Build();
        // Unsorted, so that row i is the entry fi; by name, f10 would come before f2.
        auto list = std::make_unique<tfilecollection>(10, 10, smUnsorted, false, true, 0, 0);
        list->CollectionUnbounded();
        for (int i = 0; i < 60; ++i)
            (void)list->Insert(new tfileitem(("f" + std::to_string(i)).c_str(), nullptr, 1, 0, 0, i + 1, 0, 0, 0));
        PanelState[LeftPanel].FileList = std::move(list);
        // The list window keeps a row count of its own, which must agree with the 60 entries of
        // the file list.
        world.list[LeftPanel]->Perform(LB_SETCOUNT, 60, 0);
        world.form->Show();
    }
    void TearDown() override
    {
        for (int key : {VK_LBUTTON, VK_RBUTTON, VK_CONTROL, VK_SHIFT})
            kvwin::SetKeyDown(key, false);
    }
    // A point three pixels inside the row's upper left corner. It depends on how far the list is
    // scrolled, so the row should be in view.
    POINT PointOf(int index)
    {
        RECT r;
        PanelListItemRect(LeftPanel, index, r);
        return POINT{r.left + 3, r.top + 3};
    }
    // Plays only the release. The pending flag stands for the press that came before, and handling
    // the release has to clear it.
    void Click(int index)
    {
        bool pending = true;
        PanelListLButtonUp(LeftPanel, pending, PointOf(index));
        EXPECT_FALSE(pending);
    }
    // The helpers under test read the cursor themselves, in screen coordinates, so a point in the
    // list is converted and the cursor really moved.
    void MouseAt(POINT client)
    {
        const POINT s = world.list[LeftPanel]->ClientToScreen(client);
        QCursor::setPos(s.x, s.y);
    }
    paneltest::World world;
};

TEST_F(PanelMouseTest, AClickSelectsOnlyThatEntryCtrlDeselectsIt)
{
    for (int i : {1, 2, 3})
        PanelListSelect(LeftPanel, true, i);
    Click(2);
    EXPECT_EQ(PanelListSelCount(LeftPanel), 1);
    EXPECT_TRUE(PanelListIsSelected(LeftPanel, 2));
    kvwin::SetKeyDown(VK_CONTROL, true);
    // With Ctrl held the click toggles: row 2 is selected from the click before, so it ends up
    // deselected and LastSelect records that.
    Click(2);
    EXPECT_EQ(PanelListSelCount(LeftPanel), 0);
    EXPECT_FALSE(PanelMouse.LastSelect);
    EXPECT_FALSE(PanelMouse.MousePressed);
}

TEST_F(PanelMouseTest, ShiftClickSelectsTheRangeFromTheAnchor)
{
    // The plain click sets the anchor at row 2; the Shift click then takes rows 2 to 6, five in
    // all.
    Click(2);
    kvwin::SetKeyDown(VK_SHIFT, true);
    Click(6);
    EXPECT_EQ(PanelListSelCount(LeftPanel), 5);
    for (int i = 2; i <= 6; ++i)
        EXPECT_TRUE(PanelListIsSelected(LeftPanel, i));
}

// Without a main form no drag loop runs here; the form's own loop, started by the list's mouse,
// is tested with the real form.
TEST_F(PanelMouseTest, ADragStartsOnlyAfter125Milliseconds)
{
    const POINT down = PointOf(3);
    RECT r;
    PanelListItemRect(LeftPanel, 0, r);
    // The mouse has to move more than half a row's height: half + 1 starts the drag, exactly half
    // does not.
    const int half = (r.bottom - r.top) / 2;
    kvwin::SetKeyDown(VK_LBUTTON, true);
    MouseAt(POINT{down.x, down.y + half + 1});
    bool pending = true;
    // Far enough, but only 100 ms after the press. The pending click must survive, as it can still
    // become a plain click or a later drag.
    EXPECT_FALSE(DetectPanelDragStart(LeftPanel, pending, down, GetTickCount() - 100));
    EXPECT_TRUE(pending);
    EXPECT_TRUE(DetectPanelDragStart(LeftPanel, pending, down, GetTickCount() - 150));
    EXPECT_FALSE(pending);
    EXPECT_EQ(PanelListSelCount(LeftPanel), 0) << "the entry taken for the drag is given back";
    MouseAt(POINT{down.x, down.y + half});
    // The drag that started has used up the flag, so it is set again for the next attempt.
    pending = true;
    EXPECT_FALSE(DetectPanelDragStart(LeftPanel, pending, down, GetTickCount() - 150)) << "not moved far enough";
    kvwin::SetKeyDown(VK_LBUTTON, false);
    // Set by hand to play a press whose release was never seen; the call has to drop it when no
    // button is down.
    PanelMouse.MousePressed = true;
    EXPECT_FALSE(DetectPanelDragStart(LeftPanel, pending, down, GetTickCount() - 150));
    EXPECT_FALSE(PanelMouse.MousePressed) << "no button held";
}

TEST_F(PanelMouseTest, DraggingBelowTheListScrollsByLinesNearAndByPagesFar)
{
    RECT client;
    GetClientRect(PanelState[LeftPanel].ListWindow, &client);
    RECT row;
    PanelListItemRect(LeftPanel, 0, row);
    const int h = row.bottom - row.top;
    kvwin::SetKeyDown(VK_RBUTTON, true);
    // The state a press on row 0 would have left: the selection runs from this anchor, and
    // dragging selects rather than deselects.
    PanelMouse.DragAnchor = 0;
    PanelMouse.DragSelects = true;
    PanelListSetCaret(LeftPanel, 0);
    // Half a row below the list counts as near and scrolls by one line; three rows below, further
    // down, counts as far and scrolls by a page.
    MouseAt(POINT{10, client.bottom + h / 2});
    PanelListDragScroll(LeftPanel);
    EXPECT_EQ(PanelListTopIndex(LeftPanel), 1) << "one line";
    EXPECT_GT(PanelListSelCount(LeftPanel), 5) << "the selection follows";
    // Read again here so that the page is measured from where the first scroll ended.
    const int top = PanelListTopIndex(LeftPanel);
    MouseAt(POINT{10, client.bottom + 3 * h});
    PanelListDragScroll(LeftPanel);
    EXPECT_EQ(PanelListTopIndex(LeftPanel), top + paneltest::World::kRows) << "one page";
}

}  // namespace
