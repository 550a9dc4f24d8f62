// The list-box hit test against a real list box of the class library.
#include "foundation/generalmisc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/vcl/forms.h"
#include "platform/vcl/listbox.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/vcl/vcl_app.h"

namespace {

// Packs the coordinates as a mouse message's lParam does: x in the low word, y in the high word.
LPARAM Point(int x, int y)
{
    return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y)));
}

} // namespace

TEST(GeneralMiscListBox, ItemFromPoint)
{
    EnsureVclApplication();
    TForm form(nullptr);
    form.SetClientWidth(200);
    form.SetClientHeight(100);
    auto* list = new TListBox(&form);
    list->SetParent(&form);
    list->SetBounds(0, 0, 150, 54);
    list->SetItemHeight(10);
    const HWND h = list->Handle();
    // Twenty rows of 10 pixels need 200, far more than the 54 of the box, so there is room to
    // scroll to item 7 below.
    for (int i = 0; i < 20; ++i) {
        const std::string text = "item " + std::to_string(i);
        SendMessage(h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    form.Show();
    Application->ProcessMessages();
    RECT first{}, third{};
    SendMessage(h, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    SendMessage(h, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&third));
    EXPECT_EQ(ListBoxItemFromPoint(h, Point(first.left + 1, first.top + 1)), 0);
    EXPECT_EQ(ListBoxItemFromPoint(h, Point(third.left + 5, third.top + 2)), 2);
    // The low word gives x = 5, the high word 0x8000 is y = -32768 when read as signed. Such a
    // point lies above every row, so the answer is -1.
    EXPECT_EQ(ListBoxItemFromPoint(h, static_cast<LPARAM>(static_cast<LONG>(0x80000005))), -1);
    // Once scrolled, the topmost row must yield the item's index, 7, and not its place on screen,
    // 0.
    SendMessage(h, LB_SETTOPINDEX, 7, 0);
    SendMessage(h, LB_GETITEMRECT, 7, reinterpret_cast<LPARAM>(&first));
    EXPECT_EQ(ListBoxItemFromPoint(h, Point(first.left + 1, first.top + 1)), 7);
    SendMessage(h, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(ListBoxItemFromPoint(h, Point(2, 2)), -1);
}
