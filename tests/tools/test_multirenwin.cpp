// The multi-rename window offscreen: its preview, sorting by the header, reordering by dragging,
// templates and the stored column edges.
#include "tools/multirenwin.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>

#include "foundation/langunit.h"
#include "foundation/settings.h"
#include "mainwin/mainform_world.h"
#include "platform/win16/keystate.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "platform/win16/user.h"

namespace {

// Each test builds a rename window over entries held in memory, acts on its controls and then
// reads back the order of Run.List, the preview strings or the geometry. Open fills the list and
// shows the form, and it has to come before Names or RowPoint, which both use the form. Tests
// either set a control and call its change handler themselves, or send Qt mouse and key events and
// call Settle before checking. Templates, mask history and column edges are tested through the
// settings file or the parse functions, and in the first two cases the stored values must be
// written before the form reads them.
class MultiRenameForm : public MainFormWorld {
protected:
    void SetUp() override
    {
        MainFormWorld::SetUp();
        // Answering each box with IDOK keeps a message from blocking the test, and the recorded
        // texts let a test assert that none appeared. The lambda captures the fixture, so TearDown
        // has to remove it.
        kvwin::SetMessageBoxHook([this](HWND, const std::string& text, const std::string&, UINT) {
            boxes.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The form goes first, while the world it was built in still exists. The modal hook is
        // cleared here too, because a failed ASSERT can leave a test before its own clearing line.
        form.reset();
        SetModalShowHook(nullptr);
        kvwin::SetMessageBoxHook(nullptr);
        MainFormWorld::TearDown();
    }
    // The form over six files f1..f6 (f3 the largest), shown.
    TMultiRename& Open()
    {
        form = std::make_unique<TMultiRename>(nullptr);
        form->FinishCreate();
        form->Run.Settings.Directory = "C:\\ren\\";
        // The sizes are all different and not in name order, so a sort by size gives exactly one
        // result: descending it is f3, f6, f5, f4, f2, f1.
        const DWORD sizes[] = {10, 20, 90, 40, 50, 60};
        for (int i = 0; i < 6; ++i) {
            const std::string name = "f" + std::to_string(i + 1);
            // These entries are made without creating any files. They are added before Show; a
            // test that adds more afterwards must call FillList itself.
            form->Run.List.push_back(std::make_unique<tfileitem>(name.c_str(), "", sizes[i], 0, 0, i, 0, 0, 0));
        }
        form->Show();
        Settle();
        return *form;
    }
    static void Settle()
    {
        // Handling one event can post another, so a single pass may not be enough. The fixed count
        // keeps the wait bounded.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& e : form->Run.List)
            names.push_back(e->Name);
        return names;
    }
    QPoint RowPoint(int row)
    {
        const TRect r = form->ResultBox->ItemRect(row);
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    std::unique_ptr<TMultiRename> form;
    std::vector<std::string> boxes;
};

TEST_F(MultiRenameForm, PreviewShowsTheNewNameOrError)
{
    TMultiRename& f = Open();
    // The counter follows the row: with start 1 and step 1, row 1 (the second entry, f2) gets 2.
    f.RenameBox->SetText("[N]_[C]");
    f.RenameBoxChange(nullptr);
    EXPECT_EQ(f.PreviewName(1), "f2_2");
    // A mask that cannot be resolved makes the preview return the error text in place of a name.
    f.RenameBox->SetText("[X]");
    f.RenameBoxChange(nullptr);
    EXPECT_EQ(f.PreviewName(1), LangStr(1402));
}

// The preview's rows paint themselves; below its last row the shown list paints the window
// colour, whatever colour the list itself has.
TEST_F(MultiRenameForm, BelowTheLastRowTheShownListPaintsTheWindowColour)
{
    TMultiRename& f = Open();
    // Yellow differs from the window colour, so a background painted in the list's own colour
    // would show up in the pixels.
    f.ResultBox->SetColor(clYellow);
    EXPECT_EQ(f.ResultBox->ItemHeight(), 17);
    const std::string window = vcl::QtColor(clWindow).name().toStdString();
    const QImage shot = f.ResultBox->Widget()->grab().toImage();
    const TRect last = f.ResultBox->ItemRect(f.ResultBox->Count() - 1);
    // ItemRect does not count the frame, hence the added 2; the other 3 pixels clear the row's
    // edge. Six rows of 17 starting at 0 end at 102, which puts the probe at 107.
    const int frame = 2, below = last.bottom + frame + 3;
    ASSERT_LT(below, shot.height() - frame) << "fewer rows than fit";
    EXPECT_EQ(QColor(shot.pixel(shot.width() / 2, below)).name().toStdString(), window);
    // The second probe sits just inside the bottom frame, to show that the fill reaches the end
    // and not merely the strip under the last row.
    EXPECT_EQ(QColor(shot.pixel(shot.width() / 2, shot.height() - frame - 1)).name().toStdString(), window);
}

TEST_F(MultiRenameForm, SizeClickedTwiceSortsDescendingThenAscendingAndNewNameBeeps)
{
    TMultiRename& f = Open();
    // The clicks are pixel positions in the header, so they depend on the default column edges:
    // 375 lies between the edges 345 and 405.
    const QPoint size(375, 8), newName(250, 8);
    QTest::mouseClick(f.HeaderClick1->Widget(), Qt::LeftButton, Qt::NoModifier, size);
    Settle();
    EXPECT_EQ(Names(), (std::vector<std::string>{"f3", "f6", "f5", "f4", "f2", "f1"}));
    QTest::mouseClick(f.HeaderClick1->Widget(), Qt::LeftButton, Qt::NoModifier, size);
    Settle();
    EXPECT_EQ(Names(), (std::vector<std::string>{"f1", "f2", "f4", "f5", "f6", "f3"}));
    const std::vector<std::string> before = Names();
    QTest::mouseClick(f.HeaderClick1->Widget(), Qt::LeftButton, Qt::NoModifier, newName);
    Settle();
    EXPECT_EQ(Names(), before);
    // The click on the new name column must leave the earlier sort in force, not just the order of
    // the entries.
    EXPECT_EQ(f.SortMode, smSize);
}

TEST_F(MultiRenameForm, FifthRowDraggedToTheTopGetsCounterOne)
{
    TMultiRename& f = Open();
    f.RenameBox->SetText("[N]_[C]");
    f.RenameBoxChange(nullptr);
    QWidget* list = f.ResultBox->Widget();
    // Rows count from 0, so row 4 is f5. The drag passes over row 2 before the top, and the
    // entries it passes must keep their order among themselves.
    QTest::mousePress(list, Qt::LeftButton, Qt::NoModifier, RowPoint(4));
    QTest::mouseMove(list, RowPoint(2));
    QTest::mouseMove(list, RowPoint(0));
    QTest::mouseRelease(list, Qt::LeftButton, Qt::NoModifier, RowPoint(0));
    Settle();
    EXPECT_EQ(Names(), (std::vector<std::string>{"f5", "f1", "f2", "f3", "f4", "f6"}));
    // The counter is taken from the new position, so f5 gets 1 once it is in row 0. A hand-made
    // order matches no column, hence no selected header.
    EXPECT_EQ(f.PreviewName(0), "f5_1");
    EXPECT_EQ(f.HeaderClick1->SelectedHeader(), 0xFFFF) << "no sort mark";
}

TEST_F(MultiRenameForm, PointerOnARowOffersItsWholeNames)
{
    TMultiRename& f = Open();
    f.RenameBox->SetText(std::string(80, 'n') + "[N]");
    f.RenameBoxChange(nullptr);
    // The pointer visits row 0 first, so the hint has to change with the row: the expected text
    // belongs to row 2, which is f3.
    QTest::mouseMove(f.ResultBox->Widget(), RowPoint(0) + QPoint(1, 1));
    QTest::mouseMove(f.ResultBox->Widget(), RowPoint(2));
    Settle();
    EXPECT_EQ(f.ResultBox->Widget()->toolTip().toStdString(), "f3 -> " + std::string(80, 'n') + "f3");
}

TEST_F(MultiRenameForm, F2OpensTheTemplateListAndF5LoadsTheLastResults)
{
    TMultiRename& f = Open();
    f.FillTemplates();
    // The key goes to the window and not to the combo box, so it is the form that has to react to
    // F2 and move the focus.
    QTest::keyClick(f.Widget()->windowHandle(), Qt::Key_F2);
    Settle();
    EXPECT_TRUE(f.LoadSaveCombo->DroppedDown());
    EXPECT_EQ(f.ActiveControl(), f.LoadSaveCombo);
    f.LoadSaveCombo->SetDroppedDown(false);
    // No rename has run here, so the result list and its flag are set by hand as F5 expects to
    // find them.
    f.Run.Renamed.push_back(std::make_unique<tfileitem>("g1", "", 1, 0, 0, 0, 0, 0, 0));
    f.Run.HasRenamed = true;
    f.RenameBox->SetFocus();
    QTest::keyClick(f.Widget()->windowHandle(), Qt::Key_F5);
    Settle();
    // F5 replaces the six entries with the stored result; it does not append to them.
    EXPECT_EQ(Names(), std::vector<std::string>{"g1"});
    EXPECT_EQ(f.ResultBox->Count(), 1);
    EXPECT_FALSE(f.NextStepBtn->Enabled());
}

TEST_F(MultiRenameForm, WiderWindowKeepsTheButtonsAndTheCounterAtTheRight)
{
    TMultiRename& f = Open();
    f.SetClientWidth(800);
    Settle();
    // At a client width of 800 the close button keeps 3 pixels to the right edge, the group box 1,
    // and the list is 8 narrower than the window.
    EXPECT_EQ(f.CloseBtn->Left() + f.CloseBtn->Width(), 797);
    EXPECT_EQ(f.ResultlistBtn->Left() + f.ResultlistBtn->Width(), f.CloseBtn->Left() - 3);
    EXPECT_EQ(f.GroupBox2->Left() + f.GroupBox2->Width(), 799);
    EXPECT_EQ(f.ResultBox->Width(), 792);
}

TEST_F(MultiRenameForm, DraggingBelowTheListScrollsAndMovesTheEntryDown)
{
    TMultiRename& f = Open();
    // Forty entries do not fit on one page, which the scroll check needs.
    for (int i = 7; i <= 40; ++i)
        f.Run.List.push_back(std::make_unique<tfileitem>(("f" + std::to_string(i)).c_str(), "", 1, 0, 0, i, 0, 0, 0));
    f.FillList();
    Settle();
    QWidget* list = f.ResultBox->Widget();
    const int below = f.ResultBox->ClientRect().bottom + 5;
    QTest::mousePress(list, Qt::LeftButton, Qt::NoModifier, RowPoint(0));
    // Each move has a new x (20, 21, 22) while y stays below the client area, which is what makes
    // the list scroll.
    for (int i = 0; i < 3; ++i)
        QTest::mouseMove(list, QPoint(20 + i, below));
    QTest::mouseRelease(list, Qt::LeftButton, Qt::NoModifier, QPoint(23, below));
    Settle();
    EXPECT_GT(f.ResultBox->TopIndex(), 0) << "the list scrolled";
    const int visible = f.ResultBox->State().VisibleRows();
    const auto names = Names();
    const long at = std::find(names.begin(), names.end(), "f1") - names.begin();
    const int top = f.ResultBox->TopIndex();
    // Indices count from 0, so with 15 visible rows, for example, index 15 is the first one beyond
    // the first page.
    EXPECT_GE(at, visible) << "the entry went past the first page";
    EXPECT_GE(at, top) << "and is in view";
    EXPECT_LT(at, top + visible);
}

TEST_F(MultiRenameForm, UpAndDownInTheClosedMaskBoxChangeNothing)
{
    // The entries must be stored before Open, since the box is filled while the form is created.
    // The count check proves there was something for the arrow keys to pick.
    WritePrivateProfileString("RenameTemplates", "0", "old[N]", SettingsFilePath);
    WritePrivateProfileString("RenameTemplates", "1", "older[N]", SettingsFilePath);
    TMultiRename& f = Open();
    ASSERT_EQ(f.RenameBox->ItemCount(), 2);
    f.RenameBox->SetFocus();
    Settle();
    QTest::keyClick(f.RenameBox->Widget(), Qt::Key_Down);
    Settle();
    EXPECT_EQ(f.RenameBox->Text(), "[N]");
    QTest::keyClick(f.RenameBox->Widget(), Qt::Key_Up);
    Settle();
    EXPECT_EQ(f.RenameBox->Text(), "[N]");
}

TEST_F(MultiRenameForm, MinimisedToolTakesTheMainWindowAlong)
{
    TKORVANE& main = Make();
    TMultiRename& f = Open();
    EnableWindow(main.Handle(), FALSE);  // as the modal tool has it
    f.SetWindowState(TWindowState::wsMinimized);
    Settle();
    EXPECT_TRUE(IsWindowEnabled(main.Handle()));
    EXPECT_TRUE(IsIconic(main.Handle()));
}

TEST_F(MultiRenameForm, ShiftDownMovesTheSelectedEntry)
{
    TMultiRename& f = Open();
    // The move acts on the selected entry, so the selection is set first; f1 then goes from index
    // 0 to 1.
    f.ResultBox->SetItemIndex(0);
    f.ResultBox->SetFocus();
    QTest::keyClick(f.ResultBox->Widget(), Qt::Key_Down, Qt::ShiftModifier);
    Settle();
    EXPECT_EQ(Names()[1], "f1");
}

TEST_F(MultiRenameForm, TemplateWithBracketsIsStoredUnderParentheses)
{
    RenameTemplate t{"x[N]", "[E]", "a", "", "2|5|1|3"};
    SaveRenameTemplate("a[1]", t);
    char value[64] = {};
    GetPrivateProfileString("rename", "a(1)_name", "", value, sizeof value, SettingsFilePath);
    EXPECT_STREQ(value, "x[N]");
    // The default "<absent>" tells a missing key from one stored with an empty value, which would
    // both read as "" otherwise.
    GetPrivateProfileString("rename", "a(1)_replace", "<absent>", value, sizeof value, SettingsFilePath);
    EXPECT_STREQ(value, "<absent>") << "an empty replace box stores no key";
    EXPECT_EQ(RenameTemplateNames(), std::vector<std::string>{"a(1)"});
}

TEST_F(MultiRenameForm, LoadedTemplateWithoutReplaceShowsClearAndSetsTheDefinition)
{
    // The last field holds case item, counter start, step and digits, separated by bars.
    SaveRenameTemplate("t", RenameTemplate{"y[C]", "txt", "a", "", "2|7|3|4"});
    TMultiRename& f = Open();
    f.FillTemplates();
    // Five fixed entries come first, the line of dashes at index 4 being the last of them, so the
    // first stored template has index 5.
    ASSERT_EQ(f.LoadSaveCombo->ItemCount(), 6);
    EXPECT_EQ(f.LoadSaveCombo->Item(4), "------------------------");
    f.LoadSaveCombo->SetItemIndex(5);
    f.LoadSaveComboChange(nullptr);
    EXPECT_EQ(f.CurrentTemplate, "t");
    // The hint text is only displayed; the setting stays empty, or the hint itself would be put
    // into file names.
    EXPECT_EQ(f.ReplaceWithEdit->Text(), LangStr(1403));
    EXPECT_EQ(f.Run.Settings.ReplaceWith, "");
    EXPECT_EQ(f.Run.Settings.Mask, "y[C].txt");
    EXPECT_EQ(f.Run.Settings.CaseMode, 2);
    EXPECT_EQ(f.Run.Settings.CounterStart, 7);
    EXPECT_EQ(f.Run.Settings.CounterStep, 3);
    EXPECT_EQ(f.Run.Settings.CounterDigits, 4);
    // Row 1 gives 7 + 1 * 3 = 10, padded to four digits as 0010, and case mode 2 makes the whole
    // name upper case.
    EXPECT_EQ(f.PreviewName(1), "Y0010.TXT");
}

TEST_F(MultiRenameForm, TemplateChosenWithTheKeysLoadsOnEnter)
{
    kvwin::InstallKeyStateFilter();
    int dialogs = 0;
    // Any modal dialog is cancelled at once and counted. The hook refers to a local variable, so
    // it is removed at the end of this test.
    SetModalShowHook([&dialogs](tTovinForm& dialog) {
        ++dialogs;
        dialog.ModalResult = mrCancel;
    });
    SaveRenameTemplate("t", RenameTemplate{"y[C]", "", "", "", "0|1|1|1"});
    TMultiRename& f = Open();
    f.FillTemplates();
    f.LoadSaveCombo->SetFocus();
    Settle();
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(f.LoadSaveCombo->Widget(), Qt::Key_Down);
    Settle();
    EXPECT_EQ(f.LoadSaveCombo->ItemIndex(), 5);
    EXPECT_EQ(f.CurrentTemplate, "") << "passing the entries with the keys runs none of them";
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(dialogs, 0) << "not even Save settings";
    QTest::keyClick(f.LoadSaveCombo->Widget(), Qt::Key_Return);
    Settle();
    EXPECT_EQ(f.CurrentTemplate, "t");
    EXPECT_EQ(f.Run.Settings.Mask, "y[C]");
    SetModalShowHook(nullptr);
}

TEST_F(MultiRenameForm, UnreadableDigitsFieldSelectsTheFirstItem)
{
    // A field that is no number, or is too large such as case 9 here, falls back to item 0. Start
    // and step fall back to "1" when they are missing.
    EXPECT_EQ(ParseRenameParams("1|1|1|x", 5, 10).DigitsItem, 0);
    EXPECT_EQ(ParseRenameParams("9|1|1|4", 5, 10).CaseItem, 0);
    const RenameParams p = ParseRenameParams("3", 5, 10);
    EXPECT_EQ(p.CaseItem, 3);
    EXPECT_EQ(p.Start, "1");
    EXPECT_EQ(p.Step, "1");
}

TEST_F(MultiRenameForm, ShortRenameTabsChangesOnlyTheFirstEdges)
{
    RenameEdges edges = kDefaultRenameEdges;
    // The unreadable part uses up no position, so 250 becomes the second edge, and the edges
    // without a value keep their defaults.
    ReadRenameTabs("200,x,250", edges);
    EXPECT_EQ(edges, (RenameEdges{200, 250, 345, 405, 525}));
    EXPECT_EQ(FormatRenameTabs(edges), "200,250,345,405,525");
}

TEST_F(MultiRenameForm, LetterStartIsPaddedToTheDigits)
{
    TMultiRename& f = Open();
    // Item 2 stands for three digits. In a letter counter "a" takes the part of zero, so "b" is
    // filled up to "aab".
    f.CounterWidthBox->SetItemIndex(2);
    f.CounterWidthBoxChange(nullptr);
    f.CounterStartAt->SetText("b");
    f.CounterStartAtChange(nullptr);
    EXPECT_EQ(f.Run.Settings.CounterLetters, "aab");
}

}  // namespace
