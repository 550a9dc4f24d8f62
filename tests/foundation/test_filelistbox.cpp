// The file list box, the column header and the in-place edit.
#include <gtest/gtest.h>

#include <QWidget>

#include "foundation/filelistbox.h"
#include "platform/vcl/vcl_app.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/keystate.h"

namespace {

// Drives three controls with window messages sent through Perform and checks the handler calls and
// state that result. Each test builds its own form and parents the control to it before sending
// input, so no control state passes between tests. SetUp makes sure the VCL application exists
// before a form is built. Handlers are lambdas that capture locals by reference, so a test can
// count calls or change an answer between two messages.
class FileListBox : public ::testing::Test {
protected:
    void SetUp() override { EnsureVclApplication(); }
};

TEST_F(FileListBox, CharactersReachOnlyOnKeyPress1AndEnterDoesNothing)
{
    TForm form(nullptr);
    auto* list = new TMyListBox(&form);
    list->SetParent(&form);
    list->SetBounds(0, 0, 100, 100);
    list->Perform(LB_SETCOUNT, 5, 0);
    // Puts the caret on a known row, so the last check would notice if Enter moved it.
    list->Perform(LB_SETCARETINDEX, 2, 0);
    std::u32string typed;
    list->OnKeyPress1 = [&](TObject*, char32_t& ch) { typed += ch; };
    list->Perform(WM_CHAR, 'a', 0);
    EXPECT_EQ(typed, U"a");
    int keyDowns = 0;
    list->OnKeyDown = [&](TObject*, WORD&, TShiftState) { ++keyDowns; };
    list->Perform(WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(keyDowns, 1) << "Enter is passed on";
    EXPECT_EQ(list->ItemIndex(), 2) << "and nothing more happens";
}

TEST_F(FileListBox, LeftButtonHandlerCanTakeTheClick)
{
    TForm form(nullptr);
    auto* list = new TMyListBox(&form);
    list->SetParent(&form);
    list->SetBounds(0, 0, 100, 100);
    list->SetItemHeight(10);
    list->Perform(LB_SETCOUNT, 5, 0);
    // Zeroing Msg tells the list the press is already dealt with, so no row gets selected.
    list->OnLButtonDown = [](TObject*, TMessage& m) { m.Msg = 0; };
    list->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakePointParam(5, 25));
    EXPECT_EQ(list->SelCount(), 0);
    int changes = 0;
    list->OnChange = [&](TObject*) { ++changes; };
    list->OnLButtonDown = nullptr;
    // With rows 10 high, y = 25 falls in row 25 / 10 = 2.
    list->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakePointParam(5, 25));
    EXPECT_TRUE(list->Selected(2));
    EXPECT_EQ(changes, 1);
    int resets = 0;
    list->OnHScroll = [&](TObject*, TMessage& m) { resets += m.Msg == WM_HSCROLL; };
    list->Perform(LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(resets, 1);
}

TEST_F(FileListBox, HeaderClickNearAnEdgeIsNoClick)
{
    TForm form(nullptr);
    auto* h = new THeaderClick(&form);
    h->SetParent(&form);
    h->SetBounds(0, 0, 300, 18);
    h->AddSection("Name", 100);
    h->AddSection("Size", 100);
    h->AddSection("Date", 100);
    std::vector<int> clicks;
    h->OnSectionClick = [&](TObject*, int s) { clicks.push_back(s); };
    h->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakePointParam(150, 5));
    h->Perform(WM_LBUTTONUP, 0, MakePointParam(150, 5));
    // The first edge is at 100, so x = 103 grabs it; moving to 130 adds 27 and gives 127.
    h->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakePointParam(103, 5));
    h->Perform(WM_MOUSEMOVE, MK_LBUTTON, MakePointParam(130, 5));
    EXPECT_EQ(h->SectionWidth(0), 127);
    h->Perform(WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(h->SectionWidth(0), 100) << "Esc restores every width";
    // Only the press and release at 150, inside section 1 (100 to 199), counts; the drag adds
    // nothing.
    EXPECT_EQ(clicks, std::vector<int>{1});
    h->SetSelectedHeader(-1);
    const QPixmap shot = h->Widget()->grab();
    EXPECT_EQ(shot.width(), 300);
}

TEST_F(FileListBox, InEditF6AndReasons)
{
    TForm form(nullptr);
    auto* e = new TInEdit(&form);
    e->SetParent(&form);
    EXPECT_FALSE(e->Visible());
    e->SetText("readme.txt");
    e->Show();
    e->Perform(WM_KEYDOWN, VK_F6, 0);
    EXPECT_EQ(e->SelLength(), 10);
    e->Perform(WM_KEYDOWN, VK_F6, 0);
    EXPECT_EQ(e->SelStart(), 0);
    EXPECT_EQ(e->SelLength(), 6) << "the name before the last dot";
    std::vector<TGoingOffReason> reasons;
    bool allow = false;
    e->OnGoingOff = [&](TObject*, TGoingOffReason r, const std::string&, bool, bool& a) {
        reasons.push_back(r);
        a = allow;
    };
    e->Perform(WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_TRUE(e->Visible()) << "a refusing handler keeps the edit";
    allow = true;
    // Left ends the edit only from the start of the text, so the caret goes there first.
    e->SetSelStart(0);
    e->Perform(WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_FALSE(e->Visible());
    // The refused Enter is in the list too, since the handler records the reason before it
    // answers.
    EXPECT_EQ(reasons, (std::vector<TGoingOffReason>{TGoingOffReason::Enter, TGoingOffReason::LeftAtStart}));
}

}  // namespace
