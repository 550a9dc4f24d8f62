// The small dialogs of printing, answered by keys and mouse: the margins and header dialog in
// millimetres, inches and a locale with a decimal comma, Cancel writing nothing; the margin
// guides of the preview dragged with the mouse; "Print configuration"; the font spec's tables.
#include "printworld.h"

#include <QFontDialog>
#include <QTest>
#include <QTimer>

#include "foundation/dialog_driver.h"
#include "foundation/settings.h"
#include "platform/win16/profile.h"
#include "viewer/listerfont.h"
#include "viewer/margindl.h"
#include "viewer/printcnf.h"
#include "viewer/printit.h"

namespace {

using printtest::AddOffsetPrinter;
using printtest::PrintWorld;

// Opens the printing dialogs with a callback waiting for them, works their edits, buttons and
// preview with keys and mouse, and compares the settings file with what was entered. Measures are
// stored in tenths of a millimetre whatever unit a dialog shows, so tests that type margins first
// fix the unit and decimal sign. Values needed from a form are copied out inside the callback,
// while the form still exists. The last test needs no dialog and checks how font specs are parsed
// and written.
class PrintDialogs : public PrintWorld {
protected:
    static void SetLocale(bool inches, const char* decimal)
    {
        // The value 1 of iMeasure selects inches and 0 the metric system.
        WriteProfileString("intl", "iMeasure", inches ? "1" : "0");
        WriteProfileString("intl", "sDecimal", decimal);
        // The separator is read again after the new one is written; in the other order the dialogs
        // would go on with the one read earlier.
        ReadDecimalSeparator();
    }
    static int Stored(const char* section, const char* key)
    {
        // The default of -1 lies outside the stored range of 0 to 32767, so it marks a missing
        // key. The function returns an unsigned number, and the cast turns it back into -1.
        return static_cast<int>(GetPrivateProfileInt(section, key, -1, SettingsFilePath));
    }
    static void Type(TEdit* edit, const std::string& text)
    {
        QWidget* w = edit->Widget();
        w->setFocus();
        // The old text is selected first, so that typing replaces it instead of adding to it.
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w, QString::fromStdString(text));
    }
};

TEST_F(PrintDialogs, MarginsAreShownAndStoredInTheSystemsUnits)
{
    // The stored 200 is 20 mm, or 200 / 254 = 0.79 inch. Typed values go the other way: 12.5 mm is
    // 125 and 0.5 inch is 127. Typing the shown 0.79 again would be 200.66, yet 200 is kept, so
    // accepting the dialog does not shift the margin. 4000 mm would be 40000 and is held at 32767;
    // text that is no number gives 0.
    struct Case {
        bool inches;
        const char* decimal;
        std::string shown200;
        const char* typed;
        int stored;
    } cases[] = {
        {false, ".", "20.00", "12.5", 125},
        {true, ".", "0.79", "0.5", 127},
        {true, ".", "0.79", "0.79", 200},
        {false, ",", "20,00", "12,5", 125},
        {false, ".", "20.00", "letters", 0},
        // Beyond what the settings keep, and below 0: held within 0 to 32767.
        {false, ".", "20.00", "4000", 32767},
        {false, ".", "20.00", "-5", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SetLocale(c.inches, c.decimal);
        // The key is set again for each case, because accepting the dialog in the case before has
        // overwritten it.
        WritePrivateProfileString("PrintDir", "LeftMargin", "200", SettingsFilePath);
        std::string shown, unit;
        dialogtest::WhenShown<TMarginsDlg>([&](TMarginsDlg& d) {
            shown = d.LeftEdit->Text();
            unit = d.Units[0]->Caption();
            Type(d.LeftEdit, c.typed);
            QTest::keyClick(d.LeftEdit->Widget(), Qt::Key_Return);
        });
        EXPECT_TRUE(ShowMarginsDialog(0));
        EXPECT_EQ(shown, c.shown200);
        EXPECT_EQ(unit, c.inches ? "in" : "mm");
        EXPECT_EQ(Stored("PrintDir", "LeftMargin"), c.stored);
        // No line here writes HeaderMargin beforehand, so reading 50 instead of -1 shows that
        // accepting the dialog also stores the margins nobody touched, and that the unit does not
        // alter them.
        EXPECT_EQ(Stored("PrintDir", "HeaderMargin"), c.inches ? 50 : 50) << "the others keep their values";
    }
}

TEST_F(PrintDialogs, CancelWritesNoMargin)
{
    SetLocale(false, ".");
    WritePrivateProfileString("PrintDir", "TopMargin", "333", SettingsFilePath);
    // Both a number and the header text are changed, so Escape has two kinds of edits to drop.
    dialogtest::WhenShown<TMarginsDlg>([](TMarginsDlg& d) {
        Type(d.TopEdit, "99");
        Type(d.HeaderTextEdit, "changed");
        QTest::keyClick(d.TopEdit->Widget(), Qt::Key_Escape);
    });
    EXPECT_FALSE(ShowMarginsDialog(0));
    EXPECT_EQ(Stored("PrintDir", "TopMargin"), 333);
    // LeftMargin was not set before, so -1 means that Cancel did not even create the key with its
    // default.
    EXPECT_EQ(Stored("PrintDir", "LeftMargin"), -1) << "nothing else was written";
}

TEST_F(PrintDialogs, PrintConfigurationWritesFontsAndMargins)
{
    SetLocale(false, ".");
    // Font4 has a spec while Font5 has none, so the fixed font's button shows a caption and the
    // variable font's default box comes up checked.
    WritePrivateProfileString("Lister", "Font4", "Courier New,12", SettingsFilePath);
    std::string fixedCaption;
    bool variableDefault = false;
    dialogtest::WhenShown<TPrintConfDlg>([&](TPrintConfDlg& d) {
        fixedCaption = d.id_PrinterButton->Caption();
        variableDefault = d.id_PrinterVarDefault->Checked();
        // Checking the default box overrides the spec that the button still shows, and accepting
        // the form then deletes Font4.
        QTest::mouseClick(d.id_PrinterDefault->Widget(), Qt::LeftButton);
        Type(d.Margins[1], "7.5");
        QTest::keyClick(d.Margins[1]->Widget(), Qt::Key_Return);
    });
    EXPECT_TRUE(ShowPrintConfDialog(0));
    EXPECT_EQ(fixedCaption, "Courier New,12");
    EXPECT_TRUE(variableDefault) << "no Font5: the default box is checked";
    char font[100] = "";
    GetPrivateProfileString("Lister", "Font4", "<none>", font, sizeof font, SettingsFilePath);
    EXPECT_STREQ(font, "<none>") << "the default box deletes the key";
    // This dialog keeps its margins in the "Lister" section, apart from those under "PrintDir":
    // 7.5 mm becomes 75, and the untouched left margin is written as 200.
    EXPECT_EQ(Stored("Lister", "RightMargin"), 75);
    EXPECT_EQ(Stored("Lister", "LeftMargin"), 200);
}

TEST_F(PrintDialogs, FontButtonTakesTheFontChosenInTheFontDialog)
{
    SetLocale(false, ".");
    WritePrivateProfileString("Lister", "Font5", "DejaVu Sans Mono,12,b", SettingsFilePath);
    std::string caption;
    bool defaultBox = true;
    QString shownFamily;
    dialogtest::WhenShown<TPrintConfDlg>([&](TPrintConfDlg& d) {
        // The box is checked by hand because a stored Font5 is in use here; otherwise the check
        // that choosing a font clears it would prove nothing.
        d.id_PrinterVarDefault->SetChecked(true);
        // The font dialog comes up on the button's font; Enter takes it.
        QTimer::singleShot(0, [&] {
            // This runs inside the font dialog's own event loop, where that dialog is the active
            // modal widget. The timer has to be set before the click below, since the click does
            // not return until the font dialog is closed.
            auto* fonts = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(fonts, nullptr);
            shownFamily = fonts->currentFont().family();
            QTest::keyClick(fonts, Qt::Key_Return);
        });
        QTest::mouseClick(d.id_PrinterVarButton->Widget(), Qt::LeftButton);
        // By now the font dialog has been accepted, so the button and the box show the result of
        // the choice.
        caption = d.id_PrinterVarButton->Caption();
        defaultBox = d.id_PrinterVarDefault->Checked();
        QTest::keyClick(d.Margins[0]->Widget(), Qt::Key_Return);
    });
    EXPECT_TRUE(ShowPrintConfDialog(0));
    EXPECT_EQ(shownFamily, "DejaVu Sans Mono");
    EXPECT_EQ(caption, "DejaVu Sans Mono,12,b") << "points, bold";
    EXPECT_FALSE(defaultBox) << "a chosen font unchecks the default box";
    char font[100] = "";
    GetPrivateProfileString("Lister", "Font5", "", font, sizeof font, SettingsFilePath);
    EXPECT_STREQ(font, "DejaVu Sans Mono,12,b");
}

// Drags a guide of the preview from one point to another with the mouse.
void Drag(QWidget* page, QPoint from, QPoint to)
{
    // The points are in the widget's own pixels.
    QTest::mouseMove(page, from);
    QTest::mousePress(page, Qt::LeftButton, Qt::NoModifier, from);
    // The stop halfway gives the page a movement with the button held before the final position,
    // as a real drag does.
    QTest::mouseMove(page, (from + to) / 2);
    QTest::mouseMove(page, to);
    QTest::mouseRelease(page, Qt::LeftButton, Qt::NoModifier, to);
}

TEST_F(PrintDialogs, MarginGuidesDraggedPastTheLimitsStoreTheLimits)
{
    AddOffsetPrinter();
    auto list = NewList();
    for (int i = 0; i < 30; ++i)
        Add(*list, "f" + std::to_string(i));
    int lineHeight = 0, headerMargin = 0;
    dialogtest::WhenShown<TPrintDlg>([&](TPrintDlg& d) {
        // The printer is looked up by name, as its place in the list depends on the other
        // printers; -1 remains if it is missing and stops the callback at the assertion below.
        int offset = -1;
        for (int i = 0; i < d.PrinterBox->ItemCount(); ++i)
            if (d.PrinterBox->Item(i) == "Offset")
                offset = i;
        ASSERT_GE(offset, 0);
        dialogtest::ChooseItem(d.PrinterBox, offset);
        QWidget* page = d.page->Widget();
        // The scale is pixels per tenth of a millimetre of paper. On paper 2100 wide, a preview of
        // 420 pixels gives 0.2, and a left margin of 200 is found at pixel 40.
        const double sx = static_cast<double>(page->width()) / d.Layout.PaperWidth;
        const double sy = static_cast<double>(page->height()) / d.Layout.PaperHeight;
        // Adding 0.5 rounds to the nearest pixel, so that the hit test meets the guide.
        const int left = static_cast<int>(d.Layout.Effective.Left * sx + 0.5);
        const int firstLine = static_cast<int>(d.Layout.FirstLineTop * sy + 0.5);
        // The left guide to the paper's edge, past the printable area.
        ASSERT_EQ(d.HitTestGuide(left, page->height() / 2), 1);
        // Pixel 1 is closer to the paper's edge than the printer can print, so the margin stops at
        // the printing offset.
        Drag(page, QPoint(left, page->height() / 2), QPoint(1, page->height() / 2));
        // The first line's guide to the top, above the header.
        ASSERT_EQ(d.HitTestGuide(page->width() / 2, firstLine), 3);
        // The top margin stops where the header and one line still fit above the list, not at the
        // pixel where the mouse was released.
        Drag(page, QPoint(page->width() / 2, firstLine), QPoint(page->width() / 2, 2));
        // The layout belongs to the form, so the figures needed for the checks are taken before it
        // closes.
        lineHeight = d.Layout.LineHeight;
        headerMargin = d.Layout.Effective.Header;
        // The form is left with Escape, yet the dragged margins are expected in the settings:
        // storing them does not depend on accepting the dialog.
        QTest::keyClick(page, Qt::Key_Escape);
    });
    ShowPrintDirDialog(0, *list, "c:\\", kPrintBrief);
    EXPECT_EQ(Stored("PrintDir", "LeftMargin"), 50) << "the printing offset, not less";
    EXPECT_EQ(headerMargin, 127);
    EXPECT_EQ(Stored("PrintDir", "TopMargin"), headerMargin + lineHeight) << "the header and one line";
}

TEST_F(PrintDialogs, PreviewKeysScrollByLinesAndTurnSheets)
{
    auto list = NewList();
    for (int i = 0; i < 300; ++i)
        Add(*list, "f" + std::to_string(i));
    // Four positions are collected in order: after the click, after Down, after Up, and after the
    // turn to the next sheet.
    std::vector<int> tops;
    int sheetAfter = 0, sheets = 0;
    dialogtest::WhenShown<TPrintDlg>([&](TPrintDlg& d) {
        QWidget* page = d.page->Widget();
        QTest::mouseClick(page, Qt::LeftButton, Qt::NoModifier, QPoint(page->width() / 2, page->height() / 3));
        tops.push_back(d.page->Top());
        QTest::keyClick(page, Qt::Key_Down);
        tops.push_back(d.page->Top());
        QTest::keyClick(page, Qt::Key_Up);
        tops.push_back(d.page->Top());
        // Page Down scrolls to the sheet's end, then shows the next sheet from its top.
        for (int i = 0; i < 20 && d.ShownSheet() == 1; ++i)
            QTest::keyClick(page, Qt::Key_PageDown);
        // The loop stops after 20 presses, so a preview that did not turn the sheet would fail the
        // check of sheetAfter instead of hanging the test.
        sheetAfter = d.ShownSheet();
        sheets = d.Layout.Sheets;
        tops.push_back(d.page->Top());
        QTest::keyClick(page, Qt::Key_Escape);
    });
    ShowPrintDirDialog(0, *list, "c:\\", kPrintFull);
    // The size is checked first because the lines below index into the vector, which stays short
    // if the callback did not run.
    ASSERT_EQ(tops.size(), 4u);
    EXPECT_LT(tops[1], tops[0]) << "Down scrolls the sheet up by a line";
    EXPECT_EQ(tops[2], tops[0]);
    ASSERT_GE(sheets, 2);
    EXPECT_EQ(sheetAfter, 2);
    EXPECT_EQ(tops[3], 15) << "the next sheet is shown from its top";
}

TEST_F(PrintDialogs, FontSpecsReadAndWrittenByTheirTables)
{
    // A height that is no number gives 0 and clears the number flag, but the spec is still
    // accepted. The flags b and i may come in either order, and a number among them is the
    // character set.
    struct Read {
        const char* spec;
        const char* face;
        int height;
        bool number;
        int weight;
        BYTE italic, charSet;
    } reads[] = {
        {"Arial,12", "Arial", 12, true, FW_NORMAL, 0, DEFAULT_CHARSET},
        {"Arial,big", "Arial", 0, false, FW_NORMAL, 0, DEFAULT_CHARSET},
        {"Arial,10,i,b", "Arial", 10, true, FW_BOLD, 1, DEFAULT_CHARSET},
        // Only three flag tokens are read: the fourth (bold) is not.
        {"Arial,10,i,238,x,b", "Arial", 10, true, FW_NORMAL, 1, 238},
        {"Terminal,-12,255", "Terminal", -12, true, FW_NORMAL, 0, 255},
    };
    for (const Read& r : reads) {
        LOGFONT lf;
        bool number = false;
        ASSERT_TRUE(ParseListerFontSpec(r.spec, lf, number)) << r.spec;
        EXPECT_STREQ(lf.lfFaceName, r.face) << r.spec;
        EXPECT_EQ(lf.lfHeight, r.height) << r.spec;
        EXPECT_EQ(number, r.number) << r.spec;
        EXPECT_EQ(lf.lfWeight, r.weight) << r.spec;
        EXPECT_EQ(lf.lfItalic, r.italic) << r.spec;
        EXPECT_EQ(lf.lfCharSet, r.charSet) << r.spec;
    }
    // The flags are written as b, i, then the character set. Weight 600 counts as bold and 500
    // does not. The character sets 0, 1 and 255 are left out, while 2 and 238 are written.
    struct Written {
        int weight;
        BYTE italic, charSet;
        const char* spec;
    } writes[] = {
        {FW_BOLD, 1, 0, "Arial,12,b,i"}, {600, 0, 1, "Arial,12,b"}, {500, 0, 255, "Arial,12"},
        {FW_NORMAL, 0, 2, "Arial,12,2"}, {FW_NORMAL, 1, 238, "Arial,12,i,238"},
    };
    for (const Written& w : writes) {
        // The height is not set in the structure, because WrittenFontSpec takes the size as its
        // second argument.
        LOGFONT lf;
        std::strcpy(lf.lfFaceName, "Arial");
        lf.lfWeight = w.weight;
        lf.lfItalic = w.italic;
        lf.lfCharSet = w.charSet;
        EXPECT_EQ(WrittenFontSpec(lf, 12), w.spec);
    }
    HFONT oem = CreateListerFont(2, nullptr, false);
    EXPECT_EQ(oem, GetStockObject(OEM_FIXED_FONT)) << "no Font2: the OEM fixed stock font";
    // The handle is passed by reference and comes back as 0, for the stock font too.
    FreeListerFont(oem);
    EXPECT_EQ(oem, 0);
}

}  // namespace
