// The modal base form and the choice box: exactly the owner is disabled and enabled again, the
// close box means Cancel, a refusing close query keeps the dialog, and the choice box's rows,
// sizes and answers.
#include <gtest/gtest.h>

#include <QTimer>
#include <QWidget>

#include "fontsets.h"
#include "foundation/extmsg.h"
#include "foundation/tovinform.h"
#include "platform/vcl/vcl_app.h"
#include "platform/win16/keystate.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/user.h"
#include "texts_world.h"

namespace {

class Modal : public TextsWorld {
protected:
    // The application object has to exist before a test creates its first form.
    void SetUp() override
    {
        TextsWorld::SetUp();
        EnsureVclApplication();
    }
    void TearDown() override
    {
        // The hook is global and the tests install lambdas that refer to their own local
        // variables. Left in place, it would be called by a later dialog after those variables are
        // gone.
        SetModalShowHook(nullptr);
        TextsWorld::TearDown();
    }
};

TEST_F(Modal, DisablesExactlyItsOwnerWhileUp)
{
    TForm owner(nullptr);
    TForm bystander(nullptr);
    owner.Show();
    bystander.Show();
    tTovinForm dlg(nullptr);
    bool ownerWasDisabled = false, bystanderEnabled = false;
    // ShowModalFor does not return until the dialog ends, so the test queues its actions
    // beforehand. The timer fires once the dialog's own event loop runs, which is when the owner's
    // state can be seen. It also has to end the dialog, or the test would hang.
    QTimer::singleShot(0, [&] {
        ownerWasDisabled = !IsWindowEnabled(owner.Handle());
        bystanderEnabled = IsWindowEnabled(bystander.Handle());
        SendMessage(dlg.Handle(), WM_CLOSE, 0, 0);   // the close box means Cancel
    });
    EXPECT_EQ(ShowModalFor(owner.Handle(), &dlg), mrCancel);
    EXPECT_TRUE(ownerWasDisabled);
    EXPECT_TRUE(bystanderEnabled);
    EXPECT_TRUE(IsWindowEnabled(owner.Handle()));
    EXPECT_EQ(dlg.InModal, 1) << "stays set after the loop";
}

TEST_F(Modal, WithoutOwnerHandleItsOwnerControlIsDisabled)
{
    TForm owner(nullptr);
    owner.Show();
    // The owner is given to the constructor, and the handle passed below is 0, so the form to
    // disable must be found through the dialog.
    tTovinForm dlg(&owner);
    bool disabled = false;
    QTimer::singleShot(0, [&] {
        disabled = !IsWindowEnabled(owner.Handle());
        // A non-zero result is what ends the modal loop.
        dlg.ModalResult = mrOk;
    });
    EXPECT_EQ(ShowModalFor(0, &dlg), mrOk);
    EXPECT_TRUE(disabled);
    EXPECT_TRUE(IsWindowEnabled(owner.Handle()));
}

TEST_F(Modal, AnOwnerThatWasAlreadyDisabledStaysDisabled)
{
    TForm owner(nullptr);
    owner.Show();
    // Disabled before the dialog comes up. The dialog may enable again just what it disabled
    // itself; otherwise closing it would unlock a window that something else had locked.
    EnableWindow(owner.Handle(), FALSE);
    tTovinForm dlg(nullptr);
    QTimer::singleShot(0, [&] { dlg.ModalResult = mrOk; });
    ShowModalFor(owner.Handle(), &dlg);
    EXPECT_FALSE(IsWindowEnabled(owner.Handle()));
}

TEST_F(Modal, RefusingCloseQueryKeepsTheLoopRunning)
{
    tTovinForm dlg(nullptr);
    int asked = 0;
    dlg.OnCloseQuery = [&](TObject*, bool& can) {
        // Refuses the first time and agrees the second. After a refusal another OK is queued,
        // since the result has been set back and nothing else would end the loop.
        can = ++asked > 1;
        if (!can)
            QTimer::singleShot(0, [&] { dlg.ModalResult = mrOk; });
    };
    // Asks the query directly, without a loop. The count is then set back, so that the 2 expected
    // at the end covers the modal run alone.
    dlg.ModalResult = mrOk;
    dlg.ModalCloseQuery();
    EXPECT_EQ(dlg.ModalResult, 0) << "a refusal sets the result back";
    asked = 0;
    QTimer::singleShot(0, [&] { dlg.ModalResult = mrOk; });
    EXPECT_EQ(ShowModalFor(0, &dlg), mrOk);
    EXPECT_EQ(asked, 2) << "the first OK was refused and the dialog kept running";
}

TEST_F(Modal, ChoiceBoxRowsFromTabs)
{
    TExtMsgForm form(nullptr);
    // A semicolon separates buttons and a tab begins a new row, and n1 to n3 are the buttons in
    // each row. The button list runs on across rows, so index 3 is the first button of row 2.
    const auto l = extmsg::ComputeLayout(
        form, "Target exists", "&Overwrite;Overwrite &all;&Skip\t&Cancel;Overwrite all ol&der;S&kip all", "");
    EXPECT_EQ(l.n1, 3);
    EXPECT_EQ(l.n2, 3);
    EXPECT_EQ(l.n3, 0);
    EXPECT_EQ(l.gap, 4);
    EXPECT_EQ(l.margin, 10);
    ASSERT_EQ(l.buttons.size(), 6u);
    EXPECT_EQ(l.buttons[3].left, l.buttons[0].left) << "row 2 under row 1";
    EXPECT_LT(l.buttons[0].top, l.buttons[3].top);
    const auto two = extmsg::ComputeLayout(form, "x", "&Yes;&No", "");
    EXPECT_EQ(two.gap, 10);
    EXPECT_EQ(two.margin, 30);
    TCanvas measure;
    // Measures with the font of the form's own text field, so that the expected height follows
    // whatever font the machine supplies.
    measure.Font = form.TextField->Font();
    const int h = measure.TextHeight("A l");
    const auto wide = extmsg::ComputeLayout(form, std::string(80, 'W'), "&Yes;&No", "");
    EXPECT_EQ(wide.clientHeight, 3 * h + 23 + 20) << "one wide line reserves three line heights";
}

struct Answer {
    const char* buttons;
    int press;      // button index to click, -1 = Esc
    // For a click it is 101 plus the button's index, counted through all rows: index 4 gives 105,
    // index 2 gives 103. Esc gives 2, the value of Cancel, even when no button has that name.
    WORD result;
};

TEST_F(Modal, ChoiceBoxAnswers)
{
    const Answer rows[] = {
        {"&Overwrite;Overwrite &all;&Skip\t&Cancel;Overwrite all ol&der;S&kip all", 4, 105},
        {"&Yes;&No;&Maybe", 2, 103},
        {"&Yes;&No", -1, 2},
    };
    for (const Answer& row : rows) {
        SCOPED_TRACE(row.buttons);
        // ExtMessageBoxNoHelp creates the form itself and returns when it is closed, so the hook
        // is the test's way to reach it. It must be installed before the call.
        SetModalShowHook([&](tTovinForm& form) {
            auto& f = dynamic_cast<TExtMsgForm&>(form);
            // The click waits for the event loop, as the hook runs while the dialog is still being
            // shown. Capturing f by reference refers to the form itself, which is still there
            // after the hook returns.
            QTimer::singleShot(0, [&f, &row] {
                if (row.press < 0) {
                    WORD key = VK_ESCAPE;
                    f.FormKeyDown(&f, key, 0);
                } else {
                    f.B[row.press]->Click();
                }
            });
        });
        EXPECT_EQ(ExtMessageBoxNoHelp(0, "Question?", "Korvane", row.buttons, 0), row.result);
    }
}

// A choice box with a short question and a long caption is as wide as a message box with that
// caption, so that the desktop's title bar shows the caption whole; its buttons stay centred.
TEST_F(Modal, ChoiceBoxIsAsWideAsItsCaptionAsks)
{
    // Much longer than the question, so that the caption and not the text decides the width.
    const std::string caption = "Copying to the server: the target already has a file of that name";
    int width = 0, before = 0, after = 0;
    SetModalShowHook([&](tTovinForm& form) {
        auto& f = dynamic_cast<TExtMsgForm&>(form);
        QTimer::singleShot(0, [&f, &width, &before, &after] {
            width = f.ClientWidth();
            before = f.B[0]->Left();
            // The free space right of the last button, to compare with the space left of the
            // first.
            after = f.ClientWidth() - (f.B[1]->Left() + f.B[1]->Width());
            WORD key = VK_ESCAPE;
            f.FormKeyDown(&f, key, 0);
        });
    });
    EXPECT_EQ(ExtMessageBoxNoHelp(0, "Overwrite?", caption.c_str(), "&Yes;&No", 0), 2);
    EXPECT_GE(width, kvwin::MessageBoxCaptionWidth(caption));
    // One pixel of difference is allowed, since an odd amount of free space cannot be split
    // evenly.
    EXPECT_NEAR(before, after, 1) << "the buttons are centred in the box";
}

TEST(ChoiceBoxFontSets, TheChoiceBoxFitsItsCaptionUnderTheDesktopsFonts)
{
    // Runs the test above again under another font set, picked by its name; the pattern has to be
    // changed along with that name.
    kvtest::ExpectPassesUnderFontSet("desktop", "Modal.ChoiceBoxIsAsWide*");
}

TEST_F(Modal, ChoiceBoxRendersAtItsSize)
{
    TExtMsgForm form(nullptr);
    // The form is drawn into a picture without being shown, so these are the sizes it has before a
    // question or buttons are laid out.
    const QPixmap shot = form.Widget()->grab();
    EXPECT_EQ(shot.width(), 427);
    EXPECT_EQ(shot.height(), 135);
}

}  // namespace
