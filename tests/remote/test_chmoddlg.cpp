// The permission box, driven by keys as a user presses them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <string>

#include "foundation/dialog_driver.h"
#include "platform/vcl/vcl_app.h"
#include "remote/chmoddlg.h"
#include "tests/testworld.h"

namespace {

// Runs the real dialog through ShowChmodDialog while a callback registered with WhenShown plays
// the user: it types octal digits, presses Space on a bit's box, then clicks OK or Cancel. The
// callback has to be registered before the call, because the call comes back only once the
// callback has closed the form. What was chosen returns through the two reference arguments, mode
// and keep.
class ChmodDialog : public kvtest::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        EnsureVclApplication();
    }
};

void TypeInto(TWinControl* c, const std::string& text)
{
    QTest::keyClicks(c->Widget(), QString::fromStdString(text));
}

void Press(TWinControl* c, Qt::Key key) { QTest::keyClick(c->Widget(), key); }

struct ChmodCase {
    const char* what;
    int startMode;
    const char* typed;      // into the octal edit, after clearing it; "" leaves it
    // Box 8 is the bit 0400: Space on it takes 0644 to 0244.
    int spaceOnBox;         // a bit whose box gets Space, -1 none
    const char* editAfter;  // the edit's text at OK
    int setMask;
    // The bits still gray at OK. A click on box 0 settles that bit alone, so 0777 less 1 leaves
    // 0776.
    int keepMask;
};

TEST_F(ChmodDialog, BoxesAndOctalDigitsFollowEachOther)
{
    const ChmodCase cases[] = {
        {"one file of 644, a click shows its digits", 0644, "", 8, "244", 0244, 0},
        {"755 typed sets the boxes", 0644, "755", -1, "755", 0755, 0},
        {"two digits change nothing", 0644, "75", -1, "75", 0644, 0},
        {"a digit above 7 changes nothing", 0600, "789", -1, "789", 0600, 0},
        {"several files: all gray, a click leaves others gray", -1, "", 0, "---", 0, 0776},
        {"several files: 640 typed decides every bit", -1, "640", -1, "640", 0640, 0},
    };
    for (const ChmodCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string editAtOk;
        dialogtest::WhenShown<TChmodForm>([&](TChmodForm& f) {
            if (*c.typed != '\0') {
                f.ChmodEdit->SetFocus();
                f.ChmodEdit->SetText("");
                TypeInto(f.ChmodEdit, c.typed);
            }
            if (c.spaceOnBox >= 0) {
                f.Bits[c.spaceOnBox]->SetFocus();
                Press(f.Bits[c.spaceOnBox], Qt::Key_Space);
            }
            // Read before OK closes the form; f is not used after the click.
            editAtOk = f.ChmodEdit->Text();
            f.Ok->Click();
        });
        int mode = c.startMode;
        // No case expects -5, so a dialog that leaves keep unset fails the check.
        int keep = -5;
        ASSERT_EQ(ShowChmodDialog(0, mode, keep), 1);
        EXPECT_EQ(editAtOk, c.editAfter);
        EXPECT_EQ(mode, c.setMask);
        EXPECT_EQ(keep, c.keepMask);
    }
}

TEST_F(ChmodDialog, CancelKeepsTheModeAsGiven)
{
    dialogtest::WhenShown<TChmodForm>([](TChmodForm& f) {
        TypeInto(f.ChmodEdit, "777");
        f.Cancel->Click();
    });
    int mode = 0644, keep = 0;
    EXPECT_EQ(ShowChmodDialog(0, mode, keep), 2);
    // The typed 777 reaches the edit but must not reach the caller's mode.
    EXPECT_EQ(mode, 0644);
}

}  // namespace
