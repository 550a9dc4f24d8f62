// The check-box dialog and the missing-drive dialog driven without a user: states and texts
// handed back per button, F2, the checksum-name mode, the shrinking for hidden parts, the drive
// list and its choice, over-long text refused, and each form rendered at its size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <filesystem>

#include "foundation/mainport.h"
#include "panels/panelservices.h"
#include "fsworld.h"
#include "foundation/inputdlg2.h"
#include "foundation/startconfig.h"
#include "dialog_driver.h"
#include "foundation/langunit.h"
#include "foundation/settings.h"
#include "platform/vcl/vcl_app.h"
#include "platform/win16/keystate.h"
#include "platform/win16/profile.h"
#include "platform/win16/user.h"

namespace {

// Each test runs a modal call that returns only once its form closes, so the user's actions are
// handed to WhenShown first. Such an action must end by closing the form, or the call would never
// come back.
class CheckAndDrive : public ::testing::Test {
protected:
    void SetUp() override
    {
        world.Build(fstest::kLong, "A=/tmp\n");   // drives A:, C: and D:
        EnsureVclApplication();
        // A global that DriveListHasTheDrivesThereAreInOrder changes; it is emptied before and
        // after each test so that no drive list leaks into the next one.
        AllowedDrives.clear();
    }
    void TearDown() override
    {
        AllowedDrives.clear();
        // The modal hook and the main form port outlive a single test, so both are put back here.
        SetModalShowHook(nullptr);
        ResetMainFormPort();
    }
    // Callers name the form type themselves, because it cannot be deduced from a lambda passed as
    // a std::function.
    template <class Form>
    static void WhenShown(std::function<void(Form&)> action) { dialogtest::WhenShown<Form>(action); }
    static void PressKey(TWinControl* c, int qtKey) { dialogtest::PressKey(c, qtKey); }
    fstest::World world;
};

// ---- the check boxes ----

TEST_F(CheckAndDrive, StatesComeBackWhateverTheButtonTextOnlyOnOk)
{
    // The numbers and the text are what the caller's variables must hold after the call, not what
    // the form shows.
    struct Row {
        const char* name;
        std::function<void(TCheckEditBox&)> act;
        WORD result;
        int check1, check2, check3;
        const char* text;
    };
    // Each row starts from the states 1, 0, 0 and the text "old". OK ticks box 2, giving 1, 1, 0
    // and the new text. Cancel unticks box 1: the result is 2 and "old" stays, yet the state 0
    // comes back. Esc does the same with box 3 ticked, giving 1, 0, 1.
    const Row rows[] = {
        {"OK", [](TCheckEditBox& d) { d.CheckBox2->SetChecked(true); d.Edit1->SetText("new"); d.BtnOK->Click(); },
         1, 1, 1, 0, "new"},
        {"Cancel", [](TCheckEditBox& d) { d.CheckBox1->SetChecked(false); d.Edit1->SetText("lost"); d.BtnCancel->Click(); },
         2, 0, 0, 0, "old"},
        {"Esc", [](TCheckEditBox& d) { d.CheckBox3->SetChecked(true); PressKey(d.Edit1, Qt::Key_Escape); },
         2, 1, 0, 1, "old"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        WhenShown<TCheckEditBox>(r.act);
        // Declared inside the loop because the call writes into them; a row must not start from
        // the states left by the one before.
        int c1 = 1, c2 = 0, c3 = 0;
        std::string text = "old";
        // 259 limits the length of the text, and false leaves the tree button out.
        EXPECT_EQ(ShowCheckEditBox3(0, "Info", "Caption", "One", "Two", "Three", c1, c2, c3, &text, 259, false),
                  r.result);
        EXPECT_EQ(c1, r.check1);
        EXPECT_EQ(c2, r.check2);
        EXPECT_EQ(c3, r.check3);
        EXPECT_EQ(text, r.text);
    }
}

// The two-box form shows the first two boxes only and gives both states back.
TEST_F(CheckAndDrive, TwoBoxFormHidesTheThirdBox)
{
    // Starts as true, so the test also fails if the action never runs.
    bool thirdShown = true;
    WhenShown<TCheckEditBox>([&](TCheckEditBox& d) {
        thirdShown = d.CheckBox3->Visible();
        d.CheckBox1->SetChecked(false);
        d.CheckBox2->SetChecked(true);
        d.BtnOK->Click();
    });
    // The opposite of what is expected below, so both states have to be written back for the test
    // to pass.
    int c1 = 1, c2 = 0;
    std::string text = "old";
    EXPECT_EQ(ShowCheckEditBox2(0, "Info", "Caption", "One", "Two", c1, c2, &text, 259, false), 1);
    EXPECT_FALSE(thirdShown);
    EXPECT_EQ(c1, 0);
    EXPECT_EQ(c2, 1);
}

TEST_F(CheckAndDrive, F2ClosesATransferQuestionInTheBackground)
{
    struct Row { int text; int check1; WORD result; };
    // With the captions 1189 and 1185, F2 alone ends the dialog with result 1 and sets the first
    // state to 2, a value beside the usual 0 and 1. With any other caption F2 does nothing: Cancel
    // then gives result 2 and the state stays 1.
    const Row rows[] = {{1189, 2, 1}, {1185, 2, 1}, {0, 1, 2}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        WhenShown<TCheckEditBox>([](TCheckEditBox& d) {
            WORD key = VK_F2;
            d.FormKeyDown(&d, key, 0);
            // F2 left the dialog open, so it is cancelled here; otherwise the modal call would not
            // end.
            if (d.ModalResult == 0)
                d.BtnCancel->Click();
        });
        int c1 = 1;
        std::string text = "ftp.txt";
        // The caption is all that differs between the rows, so it alone decides whether F2 is
        // accepted.
        const char* caption = r.text != 0 ? LangStr(static_cast<WORD>(r.text)) : "Something else";
        const std::string kept = caption;
        EXPECT_EQ(ShowCheckEditBox1(0, "Upload?", "ftp", kept.c_str(), c1, &text, 259, false), r.result);
        EXPECT_EQ(c1, r.check1);
    }
}

TEST_F(CheckAndDrive, ChecksumNameMode)
{
    WhenShown<TCheckEditBox>([](TCheckEditBox& d) {
        // "One file per folder" puts a star in place of the file name; folder and extension stay.
        d.CheckBox1->SetChecked(true);
        EXPECT_EQ(d.Edit1->Text(), "c:\\sums\\*.sfv");
        // The second box changes only the extension, so the star from the first box is kept.
        d.CheckBox2->SetChecked(true);
        EXPECT_EQ(d.Edit1->Text(), "c:\\sums\\*.md5");
        // The name "files" comes back although the line held only a star. It is the name passed to
        // ShowCheckEditBoxEx below, and the extension chosen in the meantime is kept.
        d.CheckBox1->SetChecked(false);
        EXPECT_EQ(d.Edit1->Text(), "c:\\sums\\files.md5");
        d.BtnOK->Click();
    });
    int c1 = 0, c2 = 0;
    std::string text = "c:\\sums\\files.sfv";
    EXPECT_EQ(ShowCheckEditBoxEx(0, "Create checksums", "Korvane", "One file per folder", "MD5", c1, c2, &text, 259,
                                 true, "files", 0),
              1);
    EXPECT_EQ(text, "c:\\sums\\files.md5");
    EXPECT_EQ(c1, 0);
    EXPECT_EQ(c2, 1);
}

// F10 opens the panels' directory tree (their registration, made at the program's start) in the
// list's folder; the list file's name comes back behind the folder chosen there.
TEST_F(CheckAndDrive, ChecksumTreeKeepsTheFileName)
{
    // Both folders must exist on disk: world.home is what the dialogs see as c:\, so these are
    // c:\sums and c:\other.
    std::filesystem::create_directories(world.home + "/sums");
    std::filesystem::create_directories(world.home + "/other");
    InstallPanelServices();
    std::string started;
    // Two actions are nested here. The first sends F10 to the edit line, which opens the tree; the
    // second answers the tree before that key handler returns. The OK click therefore already
    // finds the new folder in the line.
    dialogtest::WhenShownWithTree<TCheckEditBox>(
        [](TCheckEditBox& d) {
            WORD f10 = VK_F10;
            d.Edit1KeyDown(d.Edit1, f10, 0);
            d.BtnOK->Click();
        },
        [&started](TCHANGETREEDLG& tree, const std::string& start) {
            started = start;
            dialogtest::AnswerTree(tree, "other");
        });
    int c1 = 0, c2 = 0;
    std::string text = "c:\\sums\\files.sfv";
    ShowCheckEditBoxEx(0, "i", "c", "one", "two", c1, c2, &text, 259, true, "files", 0);
    EXPECT_EQ(started, "c:\\sums\\files.sfv") << "the tree finds the folder of the whole line";
    EXPECT_EQ(text, "c:\\other\\files.sfv");
}

TEST_F(CheckAndDrive, HiddenPartsShrinkTheDialog)
{
    // The flags say which parts are asked for; the numbers are the expected client height and the
    // left edges of the two buttons.
    struct Row { const char* name; bool second, third, tree; int height, okLeft, cancelLeft; };
    // Each hidden box takes 13 pixels away: 125, then 112, then 99. The OK button moves up by the
    // same amount, from 100 to 87 and 74. Without the tree button the other two are centred around
    // 168: OK, 90 wide, starts at 76 and Cancel at 170, with 4 pixels between them.
    const Row rows[] = {
        {"all", true, true, true, 125, 54, 242},
        {"no third", true, false, true, 112, 54, 242},
        {"one box, no tree", false, false, false, 99, 168 - 2 - 90, 168 + 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        WhenShown<TCheckEditBox>([r](TCheckEditBox& d) {
            EXPECT_EQ(d.ClientHeight(), r.height);
            EXPECT_EQ(d.BtnOK->Top(), 100 - (125 - r.height));
            EXPECT_EQ(d.BtnOK->Left(), r.okLeft);
            EXPECT_EQ(d.BtnCancel->Left(), r.cancelLeft);
            EXPECT_EQ(d.BtnTree->Visible(), r.tree);
            d.BtnCancel->Click();
        });
        int c1 = 0, c2 = 0, c3 = 0;
        // An empty text still asks for the edit line; only a null pointer, as in the last call of
        // this test, takes it away.
        std::string text;
        // A null caption hides its box. The state pointers are passed all the same.
        ShowCheckEditBox(0, "Info", "Caption", "One", r.second ? "Two" : nullptr, r.third ? "Three" : nullptr, c1,
                         &c2, &c3, &text, 259, r.tree, nullptr, 0);
    }
    // Without an edit line the boxes move up under the text.
    WhenShown<TCheckEditBox>([](TCheckEditBox& d) {
        EXPECT_FALSE(d.Edit1->Visible());
        EXPECT_EQ(d.CheckBox1->Top(), d.InfoText->Top() + d.InfoText->Height() + 5);
        // 100 is the OK button's top in the full form and 26 the height lost with two hidden
        // boxes, so the button ends up 26 pixels below the box.
        EXPECT_EQ(d.BtnOK->Top(), d.CheckBox1->Top() + 100 - 48 - 26);
        d.BtnOK->Click();
    });
    int c1 = 0;
    EXPECT_EQ(ShowCheckEditBox1(0, "Only a box", "Caption", "One", c1, nullptr, 0, false), 1);
}

TEST_F(CheckAndDrive, OverLongEditTextIsRefused)
{
    WhenShown<TCheckEditBox>([](TCheckEditBox& d) {
        // Thirty characters against the limit of 20 given in the call below.
        d.Edit1->SetText(std::string(30, 'p'));
        d.BtnOK->Click();
        // Run by hand while the action still has control, so that the refusal can be seen and a
        // second try made in the same dialog.
        d.ModalCloseQuery();
        EXPECT_EQ(d.ModalResult, 0) << "OK refused";
        d.Edit1->SetText("fits");
        d.BtnOK->Click();
    });
    int c1 = 0;
    std::string text = "old";
    EXPECT_EQ(ShowCheckEditBox1(0, "i", "c", "one", c1, &text, 20, false), 1);
    EXPECT_EQ(text, "fits");
}

// ---- the missing drive ----

TEST_F(CheckAndDrive, DriveListHasTheDrivesThereAreInOrder)
{
    // The world has A:, C: and D: (and the host's own drives, kept out by the allowed list).
    AllowedDrives = "ABCD";   // [Configuration] Allowed as read at start
    // Never shown: the list is filled by direct calls, which allows several allowed lists on one
    // form.
    TDRIVEDLG d(nullptr);
    d.FillDrives('c');
    // Stops the test on a wrong count, because the entries are then read by index. B: is allowed
    // too but does not exist, so three remain.
    ASSERT_EQ(d.id_drivedlgchoose->ItemCount(), 3);
    EXPECT_EQ(d.id_drivedlgchoose->Item(0), "[-a-]");
    EXPECT_EQ(d.id_drivedlgchoose->Item(1), "[-c-]");
    EXPECT_EQ(d.id_drivedlgchoose->Item(2), "[-d-]");
    EXPECT_EQ(d.id_drivedlgchoose->Text(), "[-c-]") << "the drive given is selected";
    AllowedDrives = "CD";
    // A second call replaces the entries: two are left, not three plus two.
    d.FillDrives('c');
    EXPECT_EQ(d.id_drivedlgchoose->ItemCount(), 2) << "only allowed drives";
}

TEST_F(CheckAndDrive, ChoosingADriveClosesWithItsLetter)
{
    struct Row {
        const char* name;
        std::function<void(TDRIVEDLG&)> act;
        WORD result;
        char drive;
    };
    // The dialog starts on c. Index 2 in the list a, c, d is d, and choosing it closes the dialog
    // at once. Enter accepts the selected c, so only the result tells it from Cancel and Esc,
    // which leave the letter as it was.
    const Row rows[] = {
        {"choice", [](TDRIVEDLG& d) { dialogtest::ChooseItem(d.id_drivedlgchoose, 2); }, 1, 'd'},
        {"Enter", [](TDRIVEDLG& d) { WORD k = VK_RETURN; d.id_drivedlgchooseKeyDown(&d, k, 0); }, 1, 'c'},
        {"Cancel", [](TDRIVEDLG& d) { d.Cancel->Click(); }, 2, 'c'},
        {"Esc", [](TDRIVEDLG& d) { PressKey(d.Ok, Qt::Key_Escape); }, 2, 'c'},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        WhenShown<TDRIVEDLG>(r.act);
        char drive = 'c';
        EXPECT_EQ(ShowDriveNotFoundDialog(drive), r.result);
        EXPECT_EQ(drive, r.drive);
    }
}

TEST_F(CheckAndDrive, ArrowKeysOnlyMoveThroughTheDrives)
{
    WhenShown<TDRIVEDLG>([](TDRIVEDLG& d) {
        // Sent to the Qt widget and not to the form's handler, so the list really moves its
        // selection, from c to d.
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(d.id_drivedlgchoose->Widget(), &down);
        EXPECT_EQ(d.id_drivedlgchoose->Text(), "[-d-]");
        EXPECT_EQ(d.ModalResult, 0) << "a key held down does not choose";
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(d.id_drivedlgchoose->Widget(), &up);
        d.Cancel->Click();
    });
    char drive = 'c';
    EXPECT_EQ(ShowDriveNotFoundDialog(drive), 2);
    // The list stood on d when Cancel was clicked, but the caller's letter is not touched.
    EXPECT_EQ(drive, 'c');
}

TEST_F(CheckAndDrive, FirstTickRestoresAMinimizedMainWindow)
{
    TForm main(nullptr);
    // The dialog finds the window to restore through this pointer.
    Application->MainForm = &main;
    main.Show();
    main.SetWindowState(TWindowState::wsMinimized);
    bool restored = false, disabledAgain = false, timerStopped = false;
    WhenShown<TDRIVEDLG>([&](TDRIVEDLG& d) {
        EXPECT_TRUE(d.TimerRunning);
        // Without this the check for a restored window could pass with nothing done.
        EXPECT_TRUE(IsIconic(main.Handle()));
        // The tick is delivered by hand, so the test does not depend on real time. One tick is
        // enough: the timer stops with it.
        d.Perform(WM_TIMER, 1, 0);
        timerStopped = !d.TimerRunning;
        restored = !IsIconic(main.Handle());
        disabledAgain = !IsWindowEnabled(main.Handle());
        d.Cancel->Click();
    });
    char drive = 'c';
    ShowDriveNotFoundDialog(drive);
    // Cleared before the form on the stack goes away, or the application would keep a dangling
    // pointer.
    Application->MainForm = nullptr;
    EXPECT_TRUE(timerStopped);
    EXPECT_TRUE(restored);
    EXPECT_TRUE(disabledAgain) << "the main window stays disabled while the question is up";
    EXPECT_TRUE(IsWindowEnabled(main.Handle())) << "and is enabled again afterwards";
}

TEST_F(CheckAndDrive, FormsRenderAtTheirSizes)
{
    TCheckEditBox check(nullptr);
    TDRIVEDLG drive(nullptr);
    EXPECT_EQ(drive.Caption(), "ERROR!");
    // The check-box form is built directly, with no part hidden, so its height is the 125 of the
    // "all" row above.
    struct Row { TForm* form; int w, h; } rows[] = {{&check, 337, 125}, {&drive, 235, 98}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.w);
        // grab() draws a widget into a pixmap even if it was never shown.
        const QPixmap shot = r.form->Widget()->grab();
        EXPECT_EQ(shot.width(), r.w);
        EXPECT_EQ(shot.height(), r.h);
    }
}

}  // namespace
