// The list box's selection, caret, anchor, top index, column-major layout and sideways scrolling,
// driven by messages and user actions as the panels and the tools drive them.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>
#include <QWidget>

#include <string>
#include <vector>

#include "fontsets.h"
#include "platform/vcl/listbox.h"
#include "platform/win16/keystate.h"
#include "textink.h"
#include "vcl_app.h"

namespace {

// A panel-like list: owner-drawn rows without strings, extended selection.
ListBoxState PanelList(int count, bool multiColumn = false)
{
    ListBoxState s;
    s.style = LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_OWNERDRAWFIXED | (multiColumn ? LBS_MULTICOLUMN : 0);
    s.multipleSel = true;
    s.itemHeight = 10;
    s.clientHeight = 45;   // four full rows, a fifth cut
    s.clientWidth = 200;
    s.columnWidth = 60;    // three full columns, a fourth cut
    s.Message(LB_SETCOUNT, static_cast<WPARAM>(count), 0);
    return s;
}

std::string Selection(const ListBoxState& s)
{
    std::string out;
    for (int i = 0; i < s.Count(); ++i)
        out += s.Selected(i) ? '*' : '.';
    return out;
}

enum class Op { Click, ShiftClick, CtrlClick, Key, ShiftKey, CtrlKey, SetSel, SelRange, SelRangeEx, Caret, Anchor, Top };

struct Step {
    Op op;
    int a;
    int b;
    const char* selection;
    int caret;
    int anchor;
    int top;
    const char* note;
};

void Apply(ListBoxState& s, const Step& st)
{
    switch (st.op) {
    case Op::Click: s.Click(st.a, 0); break;
    case Op::ShiftClick: s.Click(st.a, ssShift); break;
    case Op::CtrlClick: s.Click(st.a, ssCtrl); break;
    case Op::Key: s.Key(static_cast<WORD>(st.a), 0); break;
    case Op::ShiftKey: s.Key(static_cast<WORD>(st.a), ssShift); break;
    case Op::CtrlKey: s.Key(static_cast<WORD>(st.a), ssCtrl); break;
    case Op::SetSel: s.Message(LB_SETSEL, static_cast<WPARAM>(st.b), st.a); break;
    case Op::SelRange: s.Message(LB_SELITEMRANGE, 1, MAKELONG(static_cast<WORD>(st.a), static_cast<WORD>(st.b))); break;
    case Op::SelRangeEx: s.Message(LB_SELITEMRANGEEX, static_cast<WPARAM>(st.a), st.b); break;
    case Op::Caret: s.Message(LB_SETCARETINDEX, static_cast<WPARAM>(st.a), 0); break;
    case Op::Anchor: s.Message(LB_SETANCHORINDEX, static_cast<WPARAM>(st.a), 0); break;
    case Op::Top: s.Message(LB_SETTOPINDEX, static_cast<WPARAM>(st.a), 0); break;
    }
}

void RunSteps(ListBoxState s, const std::vector<Step>& steps)
{
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& st = steps[i];
        SCOPED_TRACE(testing::Message() << "step " << i << ": " << st.note);
        Apply(s, st);
        EXPECT_EQ(Selection(s), st.selection);
        EXPECT_EQ(s.Caret(), st.caret);
        EXPECT_EQ(s.Anchor(), st.anchor);
        EXPECT_EQ(s.Top(), st.top);
    }
}

TEST(ListBoxState, ExtendedSelectionOneColumn)
{
    RunSteps(PanelList(10), {
        {Op::Click, 2, 0, "..*.......", 2, 2, 0, "click selects one item, anchor and caret on it"},
        {Op::ShiftClick, 5, 0, "..****....", 5, 2, 2, "shift-click selects from the anchor; the caret scrolls into view"},
        {Op::CtrlClick, 3, 0, "..*.**....", 3, 3, 2, "ctrl-click toggles and moves the anchor"},
        {Op::CtrlKey, VK_DOWN, 0, "..*.**....", 4, 3, 2, "ctrl+down moves the caret alone"},
        {Op::ShiftKey, VK_DOWN, 0, "...***....", 5, 3, 2, "shift+down selects anchor..caret only"},
        {Op::Key, VK_END, 0, ".........*", 9, 9, 6, "end selects the last item and scrolls a full last page"},
        {Op::Key, VK_PRIOR, 0, "......*...", 6, 6, 6, "page up moves by the rows in view less one"},
        {Op::SetSel, -1, 1, "**********", 6, 6, 6, "LB_SETSEL -1 selects all, caret and anchor stay"},
        {Op::SetSel, 4, 0, "****.*****", 6, 6, 6, "LB_SETSEL on one item"},
        {Op::Caret, 0, 0, "****.*****", 0, 6, 0, "LB_SETCARETINDEX scrolls the caret into view, selection stays"},
        {Op::Anchor, 8, 0, "****.*****", 0, 8, 0, "LB_SETANCHORINDEX"},
        {Op::SelRangeEx, 9, 7, "****.**...", 0, 8, 0, "LB_SELITEMRANGEEX with first > last deselects"},
        {Op::SelRange, 8, 7, "****.****.", 0, 8, 0, "LB_SELITEMRANGE takes either order"},
        {Op::Top, 9, 0, "****.****.", 0, 8, 6, "the top index stops where the last page is full"},
    });
}

TEST(ListBoxState, BriefViewIsColumnMajor)
{
    // Four rows per column, three columns in view: items 0-3 in column 0, 4-7 in column 1, ...
    ListBoxState s = PanelList(30, true);
    EXPECT_EQ(s.RowsPerColumn(), 4);
    struct Row { int index; RECT r; } rows[] = {
        {0, {0, 0, 60, 10}}, {3, {0, 30, 60, 40}}, {4, {60, 0, 120, 10}}, {9, {120, 10, 180, 20}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.index);
        RECT r{};
        ASSERT_EQ(s.Message(LB_GETITEMRECT, static_cast<WPARAM>(row.index), reinterpret_cast<LPARAM>(&r)), 1);
        EXPECT_EQ(r.left, row.r.left);
        EXPECT_EQ(r.top, row.r.top);
        EXPECT_EQ(r.right, row.r.right);
        EXPECT_EQ(r.bottom, row.r.bottom);
    }
    EXPECT_EQ(s.ItemAt(65, 25), 6);
    RunSteps(s, {
        {Op::Click, 1, 0, ".*............................", 1, 1, 0, "click in the first column"},
        {Op::Key, VK_RIGHT, 0, ".....*........................", 5, 5, 0, "right moves one column (4 items)"},
        {Op::Key, VK_RIGHT, 0, ".........*....................", 9, 9, 0, "the third column is still in view"},
        {Op::Key, VK_RIGHT, 0, ".............*................", 13, 13, 4, "the fourth column scrolls by one column"},
        {Op::ShiftKey, VK_LEFT, 0, ".........*****................", 9, 13, 4, "shift+left selects back to the anchor"},
        {Op::Top, 10, 0, ".........*****................", 9, 13, 8, "the top index is rounded to a column start"},
        {Op::Top, 29, 0, ".........*****................", 9, 13, 20, "and stops where the last columns fill the view"},
    });
}

TEST(ListBoxState, InsertAndDeleteKeepCaretOnItsItem)
{
    ListBoxState s;
    s.style = LBS_HASSTRINGS | LBS_EXTENDEDSEL;
    s.multipleSel = true;
    for (const char* t : {"a", "b", "c"})
        s.Message(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    s.Click(2, 0);
    s.Message(LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("z"));
    EXPECT_EQ(s.Caret(), 3);
    EXPECT_EQ(Selection(s), "...*");
    s.Message(LB_DELETESTRING, 3, 0);
    EXPECT_EQ(s.Caret(), 2);
    EXPECT_EQ(s.Message(LB_GETCURSEL, 0, 0), 2) << "a several-selection list answers the caret";
    EXPECT_EQ(s.Message(LB_SETCURSEL, 1, 0), LB_ERR);
    s.Message(LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(s.Count(), 0);
    EXPECT_EQ(s.Message(LB_GETCARETINDEX, 0, 0), 0);
}

TEST(ListBoxState, ItemFromPointReportsOutside)
{
    ListBoxState s = PanelList(2);
    const LRESULT inside = s.Message(LB_ITEMFROMPOINT, 0, MAKELONG(5, 15));
    EXPECT_EQ(LOWORD(static_cast<DWORD>(inside)), 1);
    EXPECT_EQ(HIWORD(static_cast<DWORD>(inside)), 0);
    const LRESULT below = s.Message(LB_ITEMFROMPOINT, 0, MAKELONG(5, 35));
    EXPECT_EQ(LOWORD(static_cast<DWORD>(below)), 1) << "the nearest item";
    EXPECT_EQ(HIWORD(static_cast<DWORD>(below)), 1) << "but not on it";
}

// LB_SETHORIZONTALEXTENT and WM_HSCROLL on a one-column list with WS_HSCROLL, 200 pixels wide,
// a line of scrolling 6 pixels (its font's average character), a page two thirds of the width.
TEST(ListBoxState, HorizontalExtentScrollsTheRowsSideways)
{
    ListBoxState s = PanelList(10);
    s.style |= WS_HSCROLL;
    s.charWidth = 6;
    constexpr UINT kScroll = 0;   // a WM_HSCROLL step: the SB_ code in a, the thumb's place in b
    struct Row {
        UINT msg;
        int a;
        int b;
        int extent;   // LB_GETHORIZONTALEXTENT afterwards
        int pos;      // how far the rows are scrolled left
        int right;    // ItemRect's right edge (its left edge is -pos)
        const char* note;
    } rows[] = {
        {LB_SETHORIZONTALEXTENT, 500, 0, 500, 0, 500, "the extent is kept; the rows are as wide as it"},
        {kScroll, SB_LINEDOWN, 0, 500, 6, 494, "a line is an average character"},
        {kScroll, SB_PAGEDOWN, 0, 500, 138, 362, "a page is two thirds of the width"},
        {kScroll, SB_THUMBPOSITION, 250, 500, 250, 250, "the thumb's place in pixels"},
        {kScroll, SB_BOTTOM, 0, 500, 300, 200, "the end: the extent's right edge at the client's"},
        {kScroll, SB_LINEDOWN, 0, 500, 300, 200, "and no farther"},
        {kScroll, SB_THUMBTRACK, 999, 500, 300, 200, "a thumb beyond the end stops at it"},
        {LB_SETHORIZONTALEXTENT, 350, 0, 350, 150, 200, "a narrower extent scrolls the rows back"},
        {kScroll, SB_LINEUP, 0, 350, 144, 206, "a line back"},
        {kScroll, SB_PAGEUP, 0, 350, 12, 338, "a page back"},
        {kScroll, SB_PAGEUP, 0, 350, 0, 350, "and no farther than the start"},
        {kScroll, SB_THUMBPOSITION, 100, 350, 100, 250, "the thumb again"},
        {kScroll, SB_TOP, 0, 350, 0, 350, "the start"},
        {kScroll, SB_ENDSCROLL, 0, 350, 0, 350, "the end of a drag moves nothing"},
        {LB_SETHORIZONTALEXTENT, 150, 0, 150, 0, 200, "an extent the client area holds: no scrolling"},
        {kScroll, SB_BOTTOM, 0, 150, 0, 200, "nothing to scroll to"},
        {LB_SETHORIZONTALEXTENT, -5, 0, 0, 0, 200, "a negative extent is none"},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(testing::Message() << "row " << i << ": " << r.note);
        if (r.msg == kScroll)
            s.ScrollSideways(static_cast<WPARAM>(r.a), r.b);
        else
            EXPECT_EQ(s.Message(r.msg, static_cast<WPARAM>(r.a), 0), 0);
        EXPECT_EQ(s.Message(LB_GETHORIZONTALEXTENT, 0, 0), r.extent);
        EXPECT_EQ(s.HorizontalPos(), r.pos);
        RECT rect{};
        ASSERT_EQ(s.Message(LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&rect)), 1);
        EXPECT_EQ(rect.left, -r.pos);
        EXPECT_EQ(rect.right, r.right);
        EXPECT_EQ(rect.top, 10) << "sideways scrolling leaves the rows' tops";
        EXPECT_EQ(s.Top(), 0);
    }
}

// The same extent in the list's other kinds: without WS_HSCROLL it is kept but nothing scrolls;
// a multi-column list scrolls sideways by its columns and ignores it.
TEST(ListBoxState, HorizontalExtentWithoutTheStyleOrWithColumns)
{
    struct Case {
        bool multiColumn;
        DWORD hscroll;
        int extent;   // LB_GETHORIZONTALEXTENT after setting 500
        int left;     // item 0's edges after SB_BOTTOM
        int right;
        const char* note;
    } cases[] = {
        {false, WS_HSCROLL, 500, -300, 200, "one column with WS_HSCROLL scrolls to the extent's end"},
        {false, 0, 500, 0, 200, "without WS_HSCROLL the extent is kept, the rows stay"},
        {true, WS_HSCROLL, 0, 0, 60, "a multi-column list keeps no extent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        ListBoxState s = PanelList(10, c.multiColumn);
        s.style |= c.hscroll;
        s.Message(LB_SETHORIZONTALEXTENT, 500, 0);
        EXPECT_EQ(s.Message(LB_GETHORIZONTALEXTENT, 0, 0), c.extent);
        s.ScrollSideways(SB_BOTTOM, 0);
        RECT rect{};
        s.Message(LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&rect));
        EXPECT_EQ(rect.left, c.left);
        EXPECT_EQ(rect.right, c.right);
    }
}

// An owner-drawn list of extended selection on a form, rows 10 pixels high, 50 pixels inside its
// border (five rows in view).
TListBox* OwnerDrawnList(TForm& form)
{
    form.SetClientWidth(200);
    form.SetClientHeight(100);
    auto* list = new TListBox(&form);
    list->SetParent(&form);
    list->SetListStyle(LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_OWNERDRAWFIXED);
    list->Style = TListBoxStyle::lbOwnerDrawFixed;
    list->SetBounds(0, 0, 150, 54);
    list->SetItemHeight(10);
    return list;
}

// A list that draws its own strings makes each row as high as a line of its font: the next row's
// background leaves the underscore of a name whole, also where the desktop's hinting draws it
// below the font's descent (the test below runs this one again under that font set).
TEST(ListBoxRows, EachRowShowsTheUnderscoreOfItsText)
{
    EnsureVclApplication();
    TForm form(nullptr);
    auto* list = new TListBox(&form);
    list->SetParent(&form);
    list->SetBounds(0, 0, 150, 100);
    // 10 pixels: a size whose underscore the desktop's hinting draws below the font's descent.
    TFont font;
    font.Height = -10;
    list->SetFont(font);
    list->AddItem("a_b");
    list->AddItem("a_b");
    const QImage shown = kvtest::ShownOnWhite(*list->Widget());
    const int inside = list->ClientRect().right;
    const int border = (list->Width() - inside) / 2;
    // The two rows and the border's inner line around them (left out as the image's edge; the
    // image has a pixel of margin).
    const QImage rows = shown.copy(border, border, inside + 2, 2 * list->ItemHeight() + 2);
    EXPECT_EQ(kvtest::InkRows(rows), 2 * kvtest::WholeTextRows(list->Font(), "a_b"))
        << "the second row covers no row of the first";
}

TEST(ListBoxRows, TheRowsShowTheUnderscoreUnderTheDesktopsHinting)
{
    kvtest::ExpectPassesUnderFontSet("desktop", "ListBoxRows.EachRow*");
}

// The control: messages through its window handle, redraw switched off and on, owner drawing.
TEST(ListBoxControl, MessagesThroughTheHandleAndOwnerDrawing)
{
    EnsureVclApplication();
    TForm form(nullptr);
    TListBox* const list = OwnerDrawnList(form);
    std::vector<int> drawn;
    list->OnDrawItem = [&](TWinControl*, int index, TRect, TOwnerDrawState) { drawn.push_back(index); };
    const HWND h = list->Handle();
    SendMessage(h, WM_SETREDRAW, 0, 0);
    for (int i = 0; i < 20; ++i)
        SendMessage(h, LB_ADDSTRING, 0, i + 100);
    EXPECT_FALSE(list->RedrawOn());
    SendMessage(h, WM_SETREDRAW, 1, 0);
    EXPECT_EQ(SendMessage(h, LB_GETCOUNT, 0, 0), 20);
    EXPECT_EQ(SendMessage(h, LB_GETITEMDATA, 3, 0), 103);
    form.Show();
    Application->ProcessMessages();
    list->Widget()->repaint();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.front(), 0);
    EXPECT_LE(drawn.back(), 5) << "only the rows in view are drawn";
    SendMessage(h, LB_SETTOPINDEX, 7, 0);
    EXPECT_EQ(list->TopIndex(), 7);
}

// A draw handler may ask the box what it shows (top row, selection, count) while the box paints:
// asking changes nothing, so the box is not painted again (the compare window's result list asks
// the top row for every row it draws; each question used to ask for a new paint, without end).
TEST(ListBoxControl, QuestionsFromTheDrawHandlerCauseNoNewPaint)
{
    EnsureVclApplication();
    TForm form(nullptr);
    TListBox* const list = OwnerDrawnList(form);
    for (int i = 0; i < 20; ++i)
        list->AddItem("row");
    list->SetSelected(2, true);
    int draws = 0;
    list->OnDrawItem = [&](TWinControl*, int index, TRect, TOwnerDrawState) {
        ++draws;
        const HWND h = list->Handle();
        EXPECT_EQ(list->TopIndex(), 0);
        EXPECT_EQ(list->Count(), 20);
        EXPECT_EQ(list->SelCount(), 1);
        EXPECT_EQ(list->Selected(index), index == 2);
        EXPECT_GE(list->ItemIndex(), 0);
        EXPECT_EQ(SendMessage(h, LB_GETITEMHEIGHT, 0, 0), 10);
        EXPECT_NE(SendMessage(h, LB_GETITEMRECT, static_cast<WPARAM>(index), 0), LB_ERR);
        SendMessage(h, LB_GETANCHORINDEX, 0, 0);
        SendMessage(h, LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    };
    form.Show();
    Application->ProcessMessages();
    list->Widget()->repaint();
    ASSERT_GT(draws, 0);
    draws = 0;
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
    EXPECT_EQ(draws, 0) << "the questions asked for a new paint";
}

// The horizontal scroll bar shows when the extent is wider than the client area: a click on its
// arrow scrolls the drawn rows left by a line.
TEST(ListBoxControl, AWideExtentShowsTheHorizontalBarThatScrollsTheRows)
{
    EnsureVclApplication();
    TForm form(nullptr);
    TListBox* const list = OwnerDrawnList(form);
    list->SetListStyle(list->ListStyle() | WS_HSCROLL);
    for (int i = 0; i < 20; ++i)
        list->AddItem("row");
    std::vector<int> lefts;
    list->OnDrawItem = [&](TWinControl*, int, TRect rect, TOwnerDrawState) { lefts.push_back(rect.left); };
    QScrollBar* bar = nullptr;
    for (QScrollBar* b : list->Widget()->findChildren<QScrollBar*>())
        if (b->orientation() == Qt::Horizontal)
            bar = b;
    ASSERT_NE(bar, nullptr);
    form.Show();
    Application->ProcessMessages();
    const int inside = list->ClientRect().right;
    const HWND h = list->Handle();
    SendMessage(h, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(inside), 0);
    EXPECT_FALSE(bar->isVisibleTo(list->Widget())) << "an extent the client area holds needs no bar";
    SendMessage(h, LB_SETHORIZONTALEXTENT, 400, 0);
    ASSERT_TRUE(bar->isVisibleTo(list->Widget()));
    EXPECT_EQ(SendMessage(h, LB_GETHORIZONTALEXTENT, 0, 0), 400);
    EXPECT_EQ(list->ClientRect().bottom, 50 - bar->height()) << "the bar takes its height from the rows";
    EXPECT_EQ(list->ClientRect().right, inside) << "and the vertical bar its width";
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() - 3, bar->height() / 2));
    Application->ProcessMessages();
    EXPECT_EQ(list->State().HorizontalPos(), list->State().charWidth) << "the right arrow scrolls a line";
    lefts.clear();
    list->Widget()->repaint();
    ASSERT_FALSE(lefts.empty());
    for (int left : lefts)
        EXPECT_EQ(left, -list->State().charWidth) << "every drawn row moved left";
    SendMessage(h, LB_SETHORIZONTALEXTENT, 0, 0);
    EXPECT_FALSE(bar->isVisibleTo(list->Widget()));
    EXPECT_EQ(list->State().HorizontalPos(), 0) << "no extent, no scrolling";
}

// A double click selects the row under the mouse (as the button's down does) before the list
// tells of it: the handler acts on the row the user double-clicked, not on the one selected before.
TEST(ListBoxControl, DoubleClickSelectsTheRowBeforeItsHandlerRuns)
{
    EnsureVclApplication();
    struct Case {
        bool multiSelect;
        const char* note;
    };
    for (const Case& c : {Case{false, "single selection"}, Case{true, "extended selection"}}) {
        TForm form(nullptr);
        form.SetClientWidth(200);
        form.SetClientHeight(100);
        auto* list = new TListBox(&form);
        list->SetParent(&form);
        list->SetMultiSelect(c.multiSelect);
        list->SetBounds(0, 0, 150, 54);
        list->SetItemHeight(10);
        for (const char* name : {"alpha", "beta", "gamma"})
            list->AddItem(name);
        list->SetItemIndex(0);
        int seen = -1;
        list->OnDblClick = [&](TObject*) { seen = list->ItemIndex(); };
        form.Show();
        Application->ProcessMessages();
        const TRect row = list->ItemRect(2);
        const QPoint at((row.left + row.right) / 2 + 2, (row.top + row.bottom) / 2 + 2);  // inside the border
        QTest::mouseDClick(list->Widget(), Qt::LeftButton, Qt::NoModifier, at);
        EXPECT_EQ(seen, 2) << c.note;
        EXPECT_TRUE(list->Selected(2)) << c.note;
    }
}

}  // namespace
