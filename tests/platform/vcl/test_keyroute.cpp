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
    // The panel (and the list in it) comes first in tab order: it is made first.
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetBounds(0, 100, 400, 100);
    TCustomListBox* a = List(form, 0, 3);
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

// An edit that wants the tab sees Tab and Shift+Tab in its key events and keeps the focus even
// when no event swallows them: neither the form nor the edit's widget moves the focus, and a
// one-line edit types no tab, its caret and selection stay.
TEST_F(KeyRoute, AnEditThatWantsTheTabKeepsItsFocusTextAndSelection)
{
    struct TabEdit : TEdit {
        using TEdit::TEdit;
        void WndProc(TMessage& m) override
        {
            TEdit::WndProc(m);
            if (m.Msg == WM_GETDLGCODE)
                m.Result |= DLGC_WANTTAB;
        }
    };
    auto* keeper = new TabEdit(form);
    keeper->SetParent(form);
    keeper->SetBounds(0, 0, 80, 20);
    auto* other = new TEdit(form);
    other->SetParent(form);
    other->SetBounds(100, 0, 80, 20);
    made = {keeper, other};
    int tabs = 0;
    keeper->OnKeyDown = [&](TObject*, WORD& key, TShiftState) { tabs += key == VK_TAB; };
    keeper->SetText("abc");
    ShowWithFocus(keeper);
    keeper->SetSelStart(1);
    keeper->SetSelLength(1);
    Press(Qt::Key_Tab);
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(FocusedControl(), keeper);
    EXPECT_EQ(tabs, 2);
    EXPECT_EQ(keeper->Text(), "abc");
    EXPECT_EQ(keeper->SelStart(), 1);
    EXPECT_EQ(keeper->SelLength(), 1);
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

// A dialog of a target folder, a size box that holds a size from its list, and a third field:
// the Split dialog's shape.
struct SizeDialog {
    TEdit* folder;
    TLabel* sizeLabel;
    TComboBox* size;
    TLabel* otherLabel;
    TEdit* other;
};

SizeDialog MakeSizeDialog(TForm* form)
{
    SizeDialog d{};
    d.folder = new TEdit(form);
    d.folder->SetParent(form);
    d.folder->SetBounds(8, 8, 200, 21);
    d.folder->SetText("c:\\sp");
    d.sizeLabel = new TLabel(form);
    d.sizeLabel->SetParent(form);
    d.sizeLabel->SetBounds(8, 40, 100, 16);
    d.sizeLabel->SetCaption("&Bytes per file:");
    d.size = new TComboBox(form);
    d.size->SetParent(form);
    d.size->SetBounds(112, 36, 200, 21);
    d.size->AddItem("1.44 MB (3.5\")");
    d.size->SetItemIndex(0);
    d.otherLabel = new TLabel(form);
    d.otherLabel->SetParent(form);
    d.otherLabel->SetBounds(8, 100, 100, 16);
    d.otherLabel->SetCaption("&Note:");
    d.other = new TEdit(form);
    d.other->SetParent(form);
    d.other->SetBounds(112, 64, 200, 21);
    d.other->SetText("old note");
    return d;
}

// Tab and Shift+Tab into an edit or the edit part of a combo box select its whole text, so that
// what the user types replaces it; Tab from the combo box's edit part goes on in the form's tab
// order.
TEST_F(KeyRoute, TabIntoAnEditOrAComboBoxSelectsItsTextSoTypingReplacesIt)
{
    const SizeDialog d = MakeSizeDialog(form);
    made = {d.folder, d.size, d.other};
    ShowWithFocus(d.folder);
    Press(Qt::Key_Tab);
    ASSERT_EQ(FocusedControl(), d.size);
    for (char c : std::string("100K"))
        Type(c);
    EXPECT_EQ(d.size->Text(), "100K");
    Press(Qt::Key_Tab);
    ASSERT_EQ(FocusedControl(), d.other) << "Tab from the combo box's edit part";
    for (char c : std::string("new"))
        Type(c);
    EXPECT_EQ(d.other->Text(), "new");
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(FocusedControl(), d.folder);
    Type('x');
    EXPECT_EQ(d.folder->Text(), "x");
}

// Alt and a label's accelerator letter focus the control the label names: its FocusControl when
// the form gives one, else the next control after it; the text there is selected as by Tab.
TEST_F(KeyRoute, ALabelsAcceleratorFocusesTheControlItNames)
{
    const SizeDialog d = MakeSizeDialog(form);
    made = {d.folder, d.size, d.other};
    d.otherLabel->FocusControl = d.other;
    ShowWithFocus(d.folder);
    Press(Qt::Key_B, Qt::AltModifier);
    ASSERT_EQ(FocusedControl(), d.size) << "the control after the label";
    for (char c : std::string("100K"))
        Type(c);
    EXPECT_EQ(d.size->Text(), "100K");
    EXPECT_EQ(d.folder->Text(), "c:\\sp") << "nothing typed into the folder";
    Press(Qt::Key_N, Qt::AltModifier);
    ASSERT_EQ(FocusedControl(), d.other) << "the label's FocusControl";
    Type('z');
    EXPECT_EQ(d.other->Text(), "z");
    Press(Qt::Key_Q, Qt::AltModifier);
    EXPECT_EQ(FocusedControl(), d.other) << "a letter no label has moves nothing";
}

}  // namespace
