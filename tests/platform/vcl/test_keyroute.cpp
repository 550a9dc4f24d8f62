// Keys and clicks as a desktop delivers them: real Qt events sent to the form's window, which Qt
// routes to the focus widget. Tab and Shift+Tab walk the controls that take the tab in tab order;
// a key the focused control took still gives its character; a list box keeps the selection style
// the program set.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <map>
#include <string>
#include <vector>

#include "foundation/filelistbox.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/listbox.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win16/keystate.h"
#include "vcl_app.h"

namespace {

class KeyRoute : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureVclApplication();
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 400, 300);
    }
    void TearDown() override { delete form; }

    // Shows the form, makes it the active window and focuses `c`.
    void ShowWithFocus(TWinControl* c)
    {
        form->Show();
        form->Widget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
        c->SetFocus();
        ASSERT_TRUE(QTest::qWaitFor([c] { return c->Focused(); }));
    }
    QWindow* Window() const { return form->Widget()->windowHandle(); }
    void Press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(Window(), key, mods);
    }
    // One typed character: its key with its text, as a keyboard gives it.
    void Type(char c) { QTest::keyClick(Window(), c); }
    // A click at a point of a control, through the window.
    void Click(TControl* c, QPoint at)
    {
        QTest::mouseClick(Window(), Qt::LeftButton, Qt::NoModifier, c->Widget()->mapTo(form->Widget(), at));
    }
    TCustomListBox* List(TWinControl* parent, int left, int rows)
    {
        auto* list = new TListBox(form);
        list->SetParent(parent);
        list->SetBounds(left, 0, 80, 10 * rows + 4);
        list->SetItemHeight(10);
        for (int i = 0; i < rows; ++i)
            list->AddItem("item" + std::to_string(i));
        return list;
    }
    TWinControl* FocusedControl() const
    {
        for (TWinControl* c : made)
            if (c->Focused())
                return c;
        return nullptr;
    }

    TForm* form = nullptr;
    std::vector<TWinControl*> made;
};

// The class library's Tab: the next control that can take the focus and has TabStop, in tab
// order, depth first through the containers; Shift+Tab goes back; both wrap around.
TEST_F(KeyRoute, TabAndShiftTabWalkTheTabStopsInTabOrder)
{
    TCustomListBox* a = List(form, 0, 3);
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetBounds(0, 100, 400, 100);
    auto* skipped = new TEdit(form);
    skipped->SetParent(form);
    skipped->SetBounds(100, 0, 60, 20);
    skipped->TabStop = false;
    auto* hidden = new TEdit(form);
    hidden->SetParent(form);
    hidden->SetBounds(100, 30, 60, 20);
    hidden->Hide();
    TCustomListBox* inPanel = List(panel, 0, 3);
    auto* edit = new TEdit(form);
    edit->SetParent(form);
    edit->SetBounds(200, 0, 60, 20);
    made = {a, skipped, hidden, inPanel, edit};
    // The panel (and the list in it) first, as a form sets its tab order.
    panel->SetTabOrder(0);
    EXPECT_EQ(panel->TabOrder(), 0);
    EXPECT_EQ(a->TabOrder(), 1);
    ShowWithFocus(a);

    const std::vector<TWinControl*> forward = {edit, inPanel, a};
    for (TWinControl* expected : forward) {
        Press(Qt::Key_Tab);
        EXPECT_EQ(FocusedControl(), expected) << "Tab";
    }
    const std::vector<TWinControl*> back = {inPanel, edit, a};
    for (TWinControl* expected : back) {
        Press(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(FocusedControl(), expected) << "Shift+Tab";
    }
    Press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(FocusedControl(), a) << "Ctrl+Tab is no dialog key";
}

// A control that wants the tab (WM_GETDLGCODE with DLGC_WANTTAB) keeps it.
TEST_F(KeyRoute, AControlThatWantsTheTabKeepsIt)
{
    struct TabList : TListBox {
        using TListBox::TListBox;
        int tabs = 0;
        void WndProc(TMessage& m) override
        {
            if (m.Msg == WM_GETDLGCODE) {
                m.Result = DLGC_WANTTAB;
                return;
            }
            if (m.Msg == WM_KEYDOWN && m.WParam == VK_TAB)
                ++tabs;
            TListBox::WndProc(m);
        }
    };
    auto* keeper = new TabList(form);
    keeper->SetParent(form);
    keeper->SetBounds(0, 0, 80, 40);
    TCustomListBox* other = List(form, 100, 2);
    made = {keeper, other};
    ShowWithFocus(keeper);
    Press(Qt::Key_Tab);
    EXPECT_EQ(FocusedControl(), keeper);
    EXPECT_EQ(keeper->tabs, 1);
}

// The rename edit handles Tab itself, before the form could move the focus: it reports how the
// user left it.
TEST_F(KeyRoute, TheRenameEditTakesTabAsItsWayOut)
{
    TCustomListBox* list = List(form, 0, 3);
    auto* edit = new TInEdit(form);
    edit->SetParent(form);
    edit->SetBounds(100, 0, 80, 20);
    made = {list, edit};
    std::vector<TGoingOffReason> reasons;
    edit->OnGoingOff = [&](TObject*, TGoingOffReason reason, const std::string&, bool, bool& allow) {
        reasons.push_back(reason);
        allow = true;
    };
    edit->Show();
    ShowWithFocus(edit);
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_FALSE(reasons.empty());
    EXPECT_EQ(reasons.front(), TGoingOffReason::ShiftTab);
    EXPECT_FALSE(edit->Visible());
}

// Windows makes the character from the key before the control sees the key down: a list box that
// takes every key down still gets OnKeyPress. A key that an event swallowed gives none.
TEST_F(KeyRoute, AKeyTheListTookStillGivesItsCharacter)
{
    form->KeyPreview = true;
    TCustomListBox* list = List(form, 0, 3);
    made = {list};
    std::u32string typed;
    std::vector<WORD> downs;
    list->OnKeyPress = [&](TObject*, char32_t& ch) { typed += ch; };
    list->OnKeyDown = [&](TObject*, WORD& key, TShiftState) { downs.push_back(key); };
    form->OnKeyDown = [](TObject*, WORD& key, TShiftState) {
        if (key == 'X')
            key = 0;
    };
    ShowWithFocus(list);
    Type('a');
    Type('b');
    Type('x');
    EXPECT_EQ(typed, U"ab");
    EXPECT_EQ(downs, (std::vector<WORD>{'A', 'B'}));
}

// The file list: OnKeyPress (the form's typing into the command line) and then OnKeyPress1.
TEST_F(KeyRoute, TheFileListGivesTypedCharactersToOnKeyPressThenOnKeyPress1)
{
    auto* list = new TMyListBox(form);
    list->SetParent(form);
    list->SetBounds(0, 0, 100, 100);
    list->Perform(LB_SETCOUNT, 3, 0);
    made = {list};
    std::string seen;
    list->OnKeyPress = [&](TObject*, char32_t& ch) { seen += "press:" + std::string(1, static_cast<char>(ch)) + " "; };
    list->OnKeyPress1 = [&](TObject*, char32_t& ch) { seen += "press1:" + std::string(1, static_cast<char>(ch)); };
    ShowWithFocus(list);
    Type('q');
    EXPECT_EQ(seen, "press:q press1:q");
}

// The program's panel list is a multiple-selection list: the caret is no selected item, the keys
// move only the caret, Space and a click toggle the item, Shift changes nothing by itself.
TEST_F(KeyRoute, AMultipleSelectionListKeepsItsSelectionWhileTheCaretMoves)
{
    auto* list = new TMyListBox(form);
    list->SetParent(form);
    list->SetBounds(0, 0, 100, 104);
    list->SetItemHeight(10);
    list->SetMultiSelect(true);
    list->Perform(LB_SETCOUNT, 8, 0);
    made = {list};
    EXPECT_EQ(list->ListStyle() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL), LBS_MULTIPLESEL);
    ShowWithFocus(list);
    Press(Qt::Key_Down);
    EXPECT_EQ(list->ItemIndex(), 1);
    EXPECT_EQ(list->SelCount(), 0) << "the caret row is not selected";
    Press(Qt::Key_Space);
    EXPECT_TRUE(list->Selected(1));
    for (Qt::Key k : {Qt::Key_Down, Qt::Key_Down, Qt::Key_End, Qt::Key_Up, Qt::Key_Home})
        Press(k);
    Press(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(list->ItemIndex(), 1);
    EXPECT_EQ(list->SelCount(), 1) << "moving never clears or extends the selection";
    Press(Qt::Key_Space);
    EXPECT_EQ(list->SelCount(), 0) << "Space toggles";
    const TRect row3 = list->ItemRect(3);
    // Widget points are 2 pixels of border off the list's client points.
    Click(list, QPoint(row3.left + 2 + 5, row3.top + 2 + 5));
    Click(list, QPoint(row3.left + 2 + 5, row3.top + 2 + 25));
    EXPECT_TRUE(list->Selected(3));
    EXPECT_TRUE(list->Selected(5)) << "a click toggles without clearing";
    EXPECT_EQ(list->SelCount(), 2);
}

// The caret row is drawn with the focus mark and, until it is selected, without the selection.
TEST_F(KeyRoute, TheCaretRowIsDrawnFocusedNotSelected)
{
    auto* list = new TListBox(form);
    list->SetParent(form);
    list->SetBounds(0, 0, 100, 104);
    list->SetItemHeight(10);
    list->SetMultiSelect(true);
    list->SetExtendedSelect(false);
    list->Style = TListBoxStyle::lbOwnerDrawFixed;
    for (int i = 0; i < 5; ++i)
        list->AddItem("x" + std::to_string(i));
    made = {list};
    std::map<int, TOwnerDrawState> drawn;
    list->OnDrawItem = [&](TWinControl*, int index, TRect, TOwnerDrawState state) { drawn[index] = state; };
    ShowWithFocus(list);
    Press(Qt::Key_Down);
    list->Widget()->repaint();
    EXPECT_EQ(drawn[1] & (ODS_FOCUS | ODS_SELECTED), ODS_FOCUS);
    EXPECT_EQ(drawn[0] & ODS_SELECTED, 0u);
    Press(Qt::Key_Space);
    list->Widget()->repaint();
    EXPECT_EQ(drawn[1] & (ODS_FOCUS | ODS_SELECTED), ODS_FOCUS | ODS_SELECTED);
}

// An extended-selection list (the class library's default for MultiSelect) still works the
// Windows way: an arrow key selects the caret item alone.
TEST_F(KeyRoute, AnExtendedSelectionListSelectsWhereTheCaretGoes)
{
    auto* list = new TListBox(form);
    list->SetParent(form);
    list->SetBounds(0, 0, 100, 104);
    list->SetItemHeight(10);
    list->SetMultiSelect(true);
    for (int i = 0; i < 5; ++i)
        list->AddItem("x" + std::to_string(i));
    made = {list};
    EXPECT_TRUE(list->ExtendedSelect());
    EXPECT_EQ(list->ListStyle() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL), LBS_EXTENDEDSEL);
    ShowWithFocus(list);
    Press(Qt::Key_Down);
    Press(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(list->SelCount(), 2);
    list->SetExtendedSelect(false);
    EXPECT_EQ(list->ListStyle() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL), LBS_MULTIPLESEL);
    Press(Qt::Key_Down);
    EXPECT_EQ(list->SelCount(), 2);
}

}  // namespace
