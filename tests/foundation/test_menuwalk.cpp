// Menu walks by Tag and the copy dialog's overwrite-mode popup.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "foundation/menuwalk.h"
#include "foundation/startup.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/placement.h"
#include "platform/vcl/vcl_app.h"

namespace {

// Builds a new menu for each test. The functions under test have to find an item by its Tag
// through the submenus, while the tests reach it directly through the map. The three kinds of
// submenu heads all carry Tag 0, so the map's entry 0 is merely the last one added.
class MenuWalk : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureVclApplication();
        menu = std::make_unique<TMainMenu>(nullptr);
        // Left panel 101-130, right panel 201-230, inside submenus.
        for (int base : {100, 200}) {
            auto* sub = Add(menu->Items(), 0, base == 100 ? "Left" : "Right");
            auto* sort = Add(sub, 0, "Sort");
            // Base 100 gives the tags 121 to 125 and base 200 gives 221 to 225, so the same
            // command sits exactly 100 higher on the right side.
            for (int t = 121; t <= 125; ++t)
                Add(sort, base + t - 100, "s");
            Add(sub, base + 30, "Reversed");
        }
        Add(menu->Items(), 552, "FTP Disconnect");
        Add(menu->Items(), 4, "x");
        kvwin::SetTrackPopupHook(nullptr);
    }
    // The hooks set by the tests refer to local variables of the test, so none may stay in place
    // after it.
    void TearDown() override { kvwin::SetTrackPopupHook(nullptr); }
    TMenuItem* Add(TMenuItem* parent, int tag, const char* caption)
    {
        // The item gets the menu as its owner, which by the VCL's rule frees it; the plain
        // pointers in the map are therefore not deleted here.
        auto* item = new TMenuItem(menu.get());
        item->Tag = tag;
        item->Caption = caption;
        parent->Add(item);
        items[tag] = item;
        return item;
    }
    std::unique_ptr<TMainMenu> menu;
    std::map<int, TMenuItem*> items;
};

TEST_F(MenuWalk, CheckMenuRadioOnTheRightSide)
{
    for (int t : {121, 122, 124, 125, 221, 222, 224, 225})
        items[t]->Checked = true;
    // The range and the chosen item are given in the left panel's numbers, and the last argument
    // moves them to the right side: 121 to 125 with 123 becomes 221 to 225 with 223.
    CheckMenuRadio(menu->Items(), 121, 125, 123, true);
    EXPECT_TRUE(items[223]->Checked);
    for (int t : {221, 222, 224, 225})
        EXPECT_FALSE(items[t]->Checked) << t;
    for (int t : {121, 122, 124, 125})
        EXPECT_TRUE(items[t]->Checked) << t;   // the left panel's items are left alone
    EXPECT_FALSE(items[123]->Checked);
}

TEST_F(MenuWalk, CaptionsAvailabilityAndRemoval)
{
    items[230]->Checked = true;
    SetMenuCaptionByTag(menu->Items(), 230, "Backwards");
    EXPECT_TRUE(items[230]->Checked);
    // Eight bytes hold seven characters and the terminator, which is why "Backwards" comes back as
    // "Backwar".
    char caption[8];
    ASSERT_TRUE(GetMenuCaptionByTag(menu->Items(), 230, caption, sizeof caption));
    EXPECT_STREQ(caption, "Backwar");   // cut to the room
    EXPECT_FALSE(GetMenuCaptionByTag(menu->Items(), 999, caption, sizeof caption));
    // Only the item that needs a connection is greyed; the ordinary item 4 shows that the walk
    // does not disable whatever it meets.
    EnableConnectionMenuItems(menu->Items(), false);
    EXPECT_FALSE(items[552]->Enabled);
    EXPECT_TRUE(items[4]->Enabled);
    RemoveMenuItemByTag(menu->Items(), 222);
    bool found = false;
    // Items(1) is the right panel's submenu and its Items(0) the Sort submenu, which began with
    // five entries. The menu itself is searched, because the map keeps its entry for 222 whatever
    // happens to the menu.
    const TMenuItem* sort = menu->Items()->Items(1)->Items(0);
    for (int i = 0; i < sort->Count(); ++i)
        found = found || sort->Items(i)->Tag == 222;
    EXPECT_FALSE(found);
    EXPECT_EQ(sort->Count(), 4);
}

TEST_F(MenuWalk, CopyModeMenuAnswers)
{
    struct Row { DWORD flags; UINT chosen; DWORD expected; const char* note; };
    // Flags before the popup, the id picked, and the flags afterwards. A mode replaces the earlier
    // one, so 0x0104 with 512 loses both old bits and gives 0x0200. Item 32 is no mode but a
    // switch for four bits at once, 0x63 being 0x40, 0x20, 0x02 and 0x01.
    const Row rows[] = {
        {0x0004, 8, 0x0008, "skip all after overwrite all leaves only the skip bit"},
        {0x0010, 2, 0x0000, "ask user clears the mode bits"},
        {0x8004, 16, 0x0010, "a choice clears the closed-menu mark"},
        {0x0004, 0, 0x8004, "Escape sets the mark and changes nothing else"},
        {0x0000, 32, 0x0063, "item 32 sets the protected bits"},
        {0x0063, 32, 0x0000, "item 32 again restores the word"},
        {0x0104, 512, 0x0200, "auto-rename target files"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        // The hook answers in the user's place. It refers to the current row, so it is set anew in
        // each round before the menu is opened.
        kvwin::SetTrackPopupHook([&](const std::vector<kvwin::TrackItem>&) { return r.chosen; });
        EXPECT_EQ(ShowCopyModeMenu(r.flags, 0, 0, 0, false), r.expected);
    }
}

TEST_F(MenuWalk, CopyModeMenuChecksTheCurrentMode)
{
    std::vector<kvwin::TrackItem> shown;
    // Copies the items before answering, since they are looked at only after the popup has
    // returned. The answer 0 is the same as closing the menu without a choice.
    kvwin::SetTrackPopupHook([&](const std::vector<kvwin::TrackItem>& items) {
        shown = items;
        return 0u;
    });
    // An id that is not in the menu counts as unchecked.
    auto checked = [&](UINT id) {
        for (const auto& i : shown)
            if (i.id == id)
                return i.checked;
        return false;
    };
    ShowCopyModeMenu(0, 0, 0, 0, false);
    EXPECT_TRUE(checked(2));                  // no mode: "Ask user"
    ASSERT_EQ(shown.size(), IsWin95OrLater ? 8u : 6u);
    ShowCopyModeMenu(0, 0, 0, 0, true);
    // The flags are still 0, so it is the last argument alone that takes the check from "Ask
    // user".
    EXPECT_FALSE(checked(2));
    // The mode and the protected bits are marked independently: 0x08 checks item 8 while 0x63
    // checks item 32.
    ShowCopyModeMenu(0x63 | 0x08, 0, 0, 0, false);
    EXPECT_TRUE(checked(8));
    EXPECT_TRUE(checked(32));
}

}  // namespace
