// Change events through real Qt events: a combo box reports the user's choice and typing, never
// what the program sets (no CBN_SELCHANGE for CB_SETCURSEL, no CBN_EDITCHANGE for WM_SETTEXT);
// the other stand-ins keep the class library's rules (an edit reports every change of its text,
// a check box and a radio group click when the program checks them, a list box reports only the user's selection).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "platform/vcl/extctrls.h"
#include "platform/vcl/listbox.h"
#include "platform/vcl/stdctrls.h"
#include "vcl_app.h"

namespace {

class ChangeEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureVclApplication();
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 300, 200);
    }
    template <class T>
    T* Make(int top)
    {
        auto* c = new T(form.get());
        c->SetParent(form.get());
        c->SetBounds(10, top, 120, 24);
        return c;
    }
    void ShowAndFocus(TWinControl* c)
    {
        form->Show();
        form->Widget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget(), 5000));
        c->SetFocus();
        QApplication::processEvents();
    }
    QWindow* Window() const { return form->Widget()->windowHandle(); }
    std::unique_ptr<TForm> form;
};

TEST_F(ChangeEvents, AComboBoxReportsTheUsersChoiceButNotTheProgramsOwn)
{
    for (const TComboBoxStyle style : {TComboBoxStyle::csDropDownList, TComboBoxStyle::csDropDown}) {
        SCOPED_TRACE(style == TComboBoxStyle::csDropDown ? "drop-down" : "drop-down list");
        SetUp();
        auto* box = Make<TComboBox>(10);
        box->SetStyle(style);
        int changes = 0;
        box->OnChange = [&](TObject*) { ++changes; };
        for (const char* t : {"[-a-]", "[-c-]", "[-d-]"})
            box->AddItem(t);
        box->SetItemIndex(1);
        box->SetText("[-d-]");
        box->InsertItem(0, "[-0-]");
        box->DeleteItem(0);
        box->Perform(CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("[-a-]"));
        box->ClearItems();
        for (const char* t : {"[-a-]", "[-c-]", "[-d-]"})
            box->AddItem(t);
        box->SetItemIndex(0);
        EXPECT_EQ(changes, 0) << "the program's own changes report nothing";
        ShowAndFocus(box);
        QTest::keyClick(Window(), Qt::Key_Down);
        QApplication::processEvents();
        EXPECT_EQ(changes, 1) << "the user's Down in the closed box chooses the next entry";
        EXPECT_EQ(box->ItemIndex(), 1);
        // The list opened and the chosen entry chosen again: nothing changed.
        box->SetDroppedDown(true);
        ASSERT_TRUE(box->DroppedDown());
        QTest::keyClick(Window(), Qt::Key_Return);  // to the open list, as the desktop routes it
        QApplication::processEvents();
        EXPECT_FALSE(box->DroppedDown());
        EXPECT_EQ(changes, 1) << "the same entry again reports nothing";
        box->SetItemIndex(1);
        if (style == TComboBoxStyle::csDropDown) {
            QTest::keyClick(Window(), Qt::Key_X);
            EXPECT_EQ(changes, 2) << "typing in the edit part";
            EXPECT_EQ(box->Text(), "[-c-]x") << "and nothing is completed from the list";
        }
    }
}

TEST_F(ChangeEvents, AComboBoxEditPartCompletesNothingFromTheList)
{
    auto* box = Make<TComboBox>(10);
    box->AddItem("cd z:\\usr\\share");
    box->SetText("");
    ShowAndFocus(box);
    QTest::keyClicks(box->Combo()->lineEdit(), "cd z:\\usr");
    EXPECT_EQ(box->Text(), "cd z:\\usr");
}

// The class library's rules for the twins, which the program relies on.
TEST_F(ChangeEvents, TheOtherControlsKeepTheClassLibrarysRules)
{
    auto* edit = Make<TEdit>(10);
    int editChanges = 0;
    edit->OnChange = [&](TObject*) { ++editChanges; };
    edit->SetText("typed by the program");
    EXPECT_EQ(editChanges, 1) << "an edit reports a change of its text by the program (EN_CHANGE)";

    auto* check = Make<TCheckBox>(40);
    int clicks = 0;
    check->OnClick = [&](TObject*) { ++clicks; };
    check->SetChecked(true);
    EXPECT_EQ(clicks, 1) << "a check box clicks when the program checks it";
    check->SetChecked(true);
    EXPECT_EQ(clicks, 1) << "but not when nothing changes";

    auto* group = Make<TRadioGroup>(100);
    group->SetHeight(60);
    int groupClicks = 0;
    group->OnClick = [&](TObject*) { ++groupClicks; };
    for (const char* t : {"a", "b"})
        group->AddItem(t);
    group->SetItemIndex(1);
    group->SetItemIndex(1);
    EXPECT_EQ(groupClicks, 1) << "a radio group clicks when its checked item changes, not again for the same";

    auto* list = Make<TListBox>(70);
    list->SetHeight(80);
    int listClicks = 0;
    list->OnClick = [&](TObject*) { ++listClicks; };
    for (const char* t : {"a", "b", "c"})
        list->AddItem(t);
    list->SetItemIndex(1);
    EXPECT_EQ(listClicks, 0) << "a list box reports no selection the program makes";
    ShowAndFocus(list);
    QTest::keyClick(Window(), Qt::Key_Down);
    EXPECT_EQ(listClicks, 1) << "but the user's";
}

}  // namespace
