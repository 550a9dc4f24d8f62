// The synchronize window's tables: which rows the Show buttons let through, the cycles of a click
// on the symbol, the context menu's actions on the selected rows, and the start dialog's edge cases.
#include "tools/cmpmain.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <map>

#include "mainwin/realform.h"
#include "scripted_answers.h"
#include "tools/syncdlg.h"

namespace {

using realform::Stroke;

// The initial state of one entry. Fill copies the four bytes into a tCompareFileItem unchanged, so
// a test can set up any combination, even one a real compare would not give.
struct Row {
    const char* name;
    BYTE presence, newer, action, detail;
};

// Drives the window without running a compare: Fill puts the entries in by hand and the test then
// calls the form's own methods. The form is null until Fill has run, so every test that uses it
// begins with Fill.
class CmpFormTest : public RealFormTest {
protected:
    // Rows go in at the end, so the position in the braces is the index Entry takes. The result
    // list stays unfilled until FillResultList runs. A failed ASSERT leaves only this function,
    // not the test that called it.
    void Fill(std::initializer_list<Row> rows)
    {
        form = std::make_unique<TCmpForm>(nullptr);
        form->FinishCreate();
        form->Sync.Entries = std::make_unique<tfilecollection>(50, 100, smPath, false, true, 0, 0);
        for (const Row& r : rows) {
            auto* e = new tCompareFileItem(r.name, nullptr, 1, 0, 0, 0, 0, 0, 0);
            e->Presence = r.presence;
            e->Newer = r.newer;
            e->Action = r.action;
            e->Detail = r.detail;
            ASSERT_TRUE(form->Sync.Entries->CollectionAtInsert(form->Sync.Entries->Count(), e));
        }
    }
    // Bit i of the mask presses button b[i]: 50 is 2 + 16 + 32, which presses EQShown, DupShown
    // and SingShown. The buttons are set before FillResultList, which decides by them which
    // entries get a row.
    std::vector<std::string> Shown(int downMask)
    {
        // The order must match the bit values of the enum in TheShowButtonsLetRowsThrough.
        TSpeedButton* b[6] = {form->LRShown, form->EQShown, form->NOTEQSHOWN, form->RLShown, form->DupShown, form->SingShown};
        for (int i = 0; i < 6; ++i)
            b[i]->SetDown((downMask & (1 << i)) != 0);
        form->FillResultList();
        std::vector<std::string> names;
        // A row number is not an entry number once rows are filtered out. With mask 50 in the test
        // below, row 0 is entry 2, same.txt, so each name is looked up through RowToEntry.
        for (int row = 0; row < form->ResultBox->Count(); ++row)
            names.push_back(form->Sync.Entries->At(form->RowToEntry(row))->Name);
        return names;
    }
    // Takes the index in Sync.Entries, not the row in the list. Deleting rows shifts the entries,
    // so an index has to be read afresh afterwards.
    tCompareFileItem& Entry(int i) { return *CompareEntryAt(*form->Sync.Entries, i); }
    std::unique_ptr<TCmpForm> form;
};

TEST_F(CmpFormTest, TheShowButtonsLetRowsThrough)
{
    Fill({{"left.txt", psLeft, nwLeft, acToRight, 0},
          {"right.txt", psRight, nwRight, acToLeft, 0},
          {"same.txt", psBoth, nwSame, acNothing, dtIdentical},
          {"unsure.txt", psBoth, nwSame, acNothing, dtSameDateSize},
          {"other.txt", psBoth, nwSame, acNothing, dtContentsDiffer},
          {"sub\\", psHeader, 0, 0, 0},
          {"sub\\newer.txt", psBoth, nwLeft, acToRight, 0}});
    enum { LR = 1, EQ = 2, NEQ = 4, RL = 8, DUP = 16, SING = 32 };
    struct Case {
        int down;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {LR | EQ | NEQ | RL | DUP | SING,
         {"left.txt", "right.txt", "same.txt", "unsure.txt", "other.txt", "sub\\", "sub\\newer.txt"}},
        {EQ | DUP | SING, {"same.txt", "unsure.txt"}},
        {NEQ | DUP, {"unsure.txt", "other.txt"}},
        {LR | DUP | SING, {"left.txt", "sub\\", "sub\\newer.txt"}},
        {LR | SING, {"left.txt"}},
        {RL | DUP | SING, {"right.txt"}},
        {0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Shown(c.down), c.names) << c.down;
}

// The rows paint themselves, 17 pixels high; below the last row the shown list paints the window
// colour, whatever colour the list itself has.
TEST_F(CmpFormTest, BelowTheLastRowTheShownListPaintsTheWindowColour)
{
    Fill({{"left.txt", psLeft, nwLeft, acToRight, 0}, {"same.txt", psBoth, nwSame, acNothing, dtIdentical}});
    form->FillResultList();
    form->SetBounds(0, 0, 700, 300);
    // The qualified call runs the base class's Show itself, past any Show that TCmpForm may have.
    form->TForm::Show();
    // Yellow differs from the window colour, so blank space painted in the list's own colour would
    // fail the two pixel checks.
    form->ResultBox->SetColor(clYellow);
    EXPECT_EQ(form->ResultBox->ItemHeight(), 17);
    EXPECT_TRUE(form->ResultBox->MultiSelect());
    const std::string window = vcl::QtColor(clWindow).name().toStdString();
    const QImage shot = form->ResultBox->Widget()->grab().toImage();
    const TRect last = form->ResultBox->ItemRect(form->ResultBox->Count() - 1);
    // ItemRect counts from the list's client area and the grabbed image from the widget's corner,
    // so the frame is added; 3 more pixels step clear of the row's edge. With two rows of 17
    // pixels starting at 0, the bottom is 34 and the sample is taken at 39.
    const int frame = 2, below = last.bottom + frame + 3;
    // Without blank space under the rows the samples would hit a row or the frame and prove
    // nothing.
    ASSERT_LT(below, shot.height() - frame) << "fewer rows than fit";
    EXPECT_EQ(QColor(shot.pixel(shot.width() / 2, below)).name().toStdString(), window);
    EXPECT_EQ(QColor(shot.pixel(shot.width() / 2, shot.height() - frame - 1)).name().toStdString(), window);
}

// The relative luminance of a pixel, and the contrast of two (1 to 21).
double Luminance(QColor c)
{
    // Undoes the sRGB curve for a channel between 0 and 1; very dark values lie on its straight
    // part. The weights in the next line add up to 1, so white has luminance 1 and black 0.
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
double Contrast(QColor a, QColor b)
{
    // The brighter colour goes on top, so the order of the arguments does not matter. The 0.05
    // keeps black from dividing by zero: white on black gives 1.05 / 0.05 = 21.
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A selected row stays readable on the desktop's selection colour, dark or bright: its text
// stands out from the selection by a contrast of 4.5 or more.
TEST_F(CmpFormTest, ASelectedRowIsReadableOnTheDesktopsSelectionColour)
{
    Fill({{"newer-left.txt", psBoth, nwLeft, acToRight, 0},
          {"newer-right.txt", psBoth, nwRight, acToLeft, 0},
          {"different.txt", psBoth, nwSame, acNothing, dtContentsDiffer},
          {"same.txt", psBoth, nwSame, acNothing, dtIdentical}});
    form->FillResultList();
    form->SetBounds(0, 0, 700, 300);
    form->TForm::Show();
    // The palette belongs to the whole application, so it is kept here and put back at the end for
    // the tests that follow.
    const QPalette before = QApplication::palette();
    // No single text colour suits all three: white has a contrast of about 16 on the dark blue but
    // only about 1.3 on the pale one, so the row must choose its text colour by the background.
    for (const QColor selection : {QColor(0, 0, 128), QColor(0x35, 0x84, 0xe4), QColor(0xcc, 0xe8, 0xff)}) {
        QPalette p = before;
        p.setColor(QPalette::Highlight, selection);
        QApplication::setPalette(p);
        for (int row = 0; row < form->ResultBox->Count(); ++row) {
            SCOPED_TRACE(selection.name().toStdString() + " row " + std::to_string(row));
            // The list allows several selected rows, so the row of the previous pass has to be
            // deselected explicitly.
            for (int k = 0; k < form->ResultBox->Count(); ++k)
                form->ResultBox->SetSelected(k, k == row);
            const std::string window = vcl::QtColor(clWindow).name().toStdString();
    const QImage shot = form->ResultBox->Widget()->grab().toImage();
            const TRect r = form->ResultBox->ItemRect(row);
            // The name column of the row (the widget's points are 2 pixels of frame off the list's
            // client points): its most common colour is the background, the pixel that stands out
            // most is the text's.
            std::map<QRgb, int> counts;
            const int frame = 2;
            // The insets keep the row's borders and the next column out of the count, since their
            // colours could pass for text.
            for (int y = r.top + frame + 1; y < r.bottom + frame - 1; ++y)
                for (int x = r.left + frame + 2; x < r.left + frame + form->ColumnStops[0] - 4 && x < shot.width(); ++x)
                    ++counts[shot.pixel(x, y)];
            ASSERT_FALSE(counts.empty());
            const QRgb back = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
            EXPECT_EQ(QColor(back), selection) << "the selection colour fills the row";
            // 1 is the contrast of a colour with itself, the result if no text was drawn. Smoothed
            // glyph edges lie between text and background, so only the strongest colour counts.
            double best = 1;
            for (const auto& [rgb, n] : counts)
                best = std::max(best, Contrast(QColor(rgb), QColor(back)));
            EXPECT_GE(best, 4.5);
        }
    }
    QApplication::setPalette(before);
}

TEST_F(CmpFormTest, AClickOnTheSymbolCyclesTheAction)
{
    // The starting actions matter, because each first click is expected to move on from them:
    // right.txt leaves acDeleteRight for acNothing.
    Fill({{"right.txt", psRight, nwRight, acDeleteRight, 0},
          {"pair.txt", psBoth, nwSame, acNothing, dtContentsDiffer},
          {"newer.txt", psBoth, nwLeft, acToRight, 0}});
    form->Sync.Asymmetric = true;
    struct Case {
        int entry;
        std::vector<BYTE> cycle;
    };
    // Each list holds the actions after successive clicks and runs until one repeats, which shows
    // that the cycle closes. The left-newer pair alternates between acNothing and acToRight only.
    const Case cases[] = {
        {0, {acNothing, acToLeft, acDeleteRight, acNothing}},
        {1, {acToRight, acToLeft, acNothing, acToRight}},
        {2, {acNothing, acToRight, acNothing}},
    };
    for (const Case& c : cases)
        for (BYTE next : c.cycle) {
            form->CycleAction(c.entry);
            EXPECT_EQ(Entry(c.entry).Action, next) << c.entry;
        }
    // The clicks above left this entry at acNothing. acToLeft is not in its click cycle, so the
    // result can only come from the double click.
    form->DoubleClickSymbol(2);
    EXPECT_EQ(Entry(2).Action, acToLeft) << "a double click on a left-newer pair copies it to the left";
}

TEST_F(CmpFormTest, TheMenuActionsChangeTheSelectedRows)
{
    Fill({{"left.txt", psLeft, nwLeft, acNothing, 0},
          {"pair.txt", psBoth, nwRight, acToLeft, 0},
          {"same.txt", psBoth, nwSame, acNothing, dtIdentical}});
    // ChangeRowActions works on the selected rows, and there is nothing to select before the list
    // is filled.
    form->FillResultList();
    for (int row = 0; row < form->ResultBox->Count(); ++row)
        form->ResultBox->SetSelected(row, true);
    struct Case {
        int tag;
        std::vector<BYTE> actions;
    };
    // The cases run on the same entries without a reset, so their order counts. Tag 15 finds
    // pair.txt at acToLeft from tag 11 and turns it to acToRight, while left.txt, with no right
    // side to copy from, stays at acToRight. Tag 14 leaves left.txt at acNothing for the same
    // reason.
    const Case cases[] = {
        {11, {acToRight, acToLeft, acNothing}},
        {15, {acToRight, acToRight, acNothing}},
        {14, {acNothing, acToLeft, acToLeft}},
        {13, {acToRight, acToRight, acToRight}},
        {12, {acNothing, acNothing, acNothing}},
    };
    for (const Case& c : cases) {
        form->ChangeRowActions(c.tag);
        EXPECT_EQ((std::vector<BYTE>{Entry(0).Action, Entry(1).Action, Entry(2).Action}), c.actions) << c.tag;
    }
}

TEST_F(CmpFormTest, DeletingOnTheLeftTurnsPairsIntoRightSinglesAndDropsLeftSingles)
{
    Write("left/pair.txt", "left");
    Write("right/PAIR.txt", "right");
    Write("left/single.txt", "single");
    Write("left/kept.txt", "kept");
    Fill({{"kept.txt", psLeft, nwLeft, acToRight, 0},
          {"pair.txt", psBoth, nwLeft, acToRight, 0},
          {"single.txt", psLeft, nwLeft, acToRight, 0}});
    // The right file differs in case, so the test can tell which of the two names the entry
    // carries after the deletion.
    Entry(1).RightName = "PAIR.txt";
    form->Sync.LeftPath = "c:\\left";
    form->Sync.RightPath = "c:\\right";
    form->FillResultList();
    // kept.txt, row 0, stays unselected and must survive both on disk and in the list.
    form->ResultBox->SetSelected(1, true);
    form->ResultBox->SetSelected(2, true);
    kvtest::ScriptedAnswers answers;
    // A single yes is queued for two files, as the question covers the whole selection.
    answers.yesNo.push_back(true);
    form->Delete1Click(true, false);
    EXPECT_FALSE(Exists("left/pair.txt"));
    EXPECT_FALSE(Exists("left/single.txt"));
    EXPECT_TRUE(Exists("left/kept.txt"));
    ASSERT_EQ(form->Sync.Entries->Count(), 2);
    // With the left file gone, the entry takes over the right file's name in its own spelling and
    // RightName is emptied. Its old action, acToRight, would have no source any more, so it
    // becomes acToLeft.
    EXPECT_EQ(Entry(1).Name, "PAIR.txt");
    EXPECT_EQ(Entry(1).Presence, psRight);
    EXPECT_EQ(Entry(1).Action, acToLeft);
    EXPECT_TRUE(Entry(1).RightName.empty());
    EXPECT_EQ(answers.yesNoQuestions[0].text, "LEFT: Do you really want to delete the 2 selected files/directories?");
}

TEST_F(CmpFormTest, TheStartDialogWithOnlyDeletionsAndItsCancel)
{
    SyncStartValues values;
    values.deleteRight = true;
    values.rightTarget = "c:\\right";
    values.leftTarget = "c:\\left";
    // Starts at 1 because the cancelled dialog is expected to bring it back to 0, while the other
    // checked values must stay as they were.
    values.permissions = 1;
    const SyncStartValues before = values;
    bool checked = false;
    // The strokes are queued first, since the call that shows the dialog returns only once it is
    // closed.
    AnswerNextDialog({Stroke::Do([&checked](QWidget* dialog) {
                          int disabledChecks = 0, emptyEdits = 0;
                          for (QCheckBox* b : dialog->findChildren<QCheckBox*>())
                              disabledChecks += b->isVisible() && !b->isEnabled() ? 1 : 0;
                          for (QLineEdit* e : dialog->findChildren<QLineEdit*>())
                              emptyEdits += e->isVisible() && e->text().isEmpty() ? 1 : 0;
                          EXPECT_EQ(disabledChecks, 3) << "both copy rows and the empty-folder box";
                          // Both targets were passed in, yet their fields stay empty when there is
                          // nothing to copy.
                          EXPECT_EQ(emptyEdits, 2);
                          checked = true;
                      }),
                      Stroke(Qt::Key_Escape)});
    EXPECT_FALSE(ShowSynchronizeStartDialog(0, "to right", "to left", "delete", "Synchronize", "Confirm", values));
    // Without this, a dialog that never ran the stroke would skip the checks inside it and still
    // pass.
    EXPECT_TRUE(checked);
    EXPECT_EQ(values.permissions, 0);
    EXPECT_EQ(values.deleteRight, before.deleteRight);
    EXPECT_EQ(values.rightTarget, before.rightTarget);
    EXPECT_EQ(values.confirm, before.confirm);
}

}  // namespace
