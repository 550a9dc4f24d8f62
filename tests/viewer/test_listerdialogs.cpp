// "Configure Lister" and the viewer's find dialog answered by keys and mouse: the numbers typed
// are held within their ranges, the start radios make the Startup key, untouched font buttons
// delete their keys, the find text joins its history, and Cancel writes nothing.
#include "printworld.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "foundation/dialog_driver.h"
#include "platform/win16/profile.h"
#include "viewer/lstcnf.h"
#include "viewer/srchtxt.h"

namespace {

using printtest::PrintWorld;

// Answers modal dialogs while the call that opened them is still running. A test seeds keys in the
// settings file, hands WhenShown a callback that types and clicks in the form, and then calls the
// Show function, which returns after the callback has closed the form with Return or Escape. The
// keys read back afterwards tell what was stored. The callback has to be registered before the
// Show call, because that call does not return while the form is open.
class ListerDialogs : public PrintWorld {
protected:
    static std::string Lister(const char* key)
    {
        char text[260] = "";
        GetPrivateProfileString("Lister", key, "<none>", text, sizeof text, SettingsFilePath);
        return text;
    }
    static void Type(TWinControl* control, const std::string& text)
    {
        // An editable combo box takes its text in an inner line edit, so focus and keys must go
        // there; a plain edit is used as it is.
        QWidget* w = control->Widget();
        if (auto* combo = qobject_cast<QComboBox*>(w); combo != nullptr && combo->lineEdit() != nullptr)
            w = combo->lineEdit();
        w->setFocus();
        // Ctrl+A selects the old text, so the first character typed replaces it. Without this the
        // new digits would be mixed with the number the dialog already shows.
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w, QString::fromStdString(text));
    }
    // A click on the button (radio, check box) of a form that carries this caption without "&".
    static void Click(TForm& form, const std::string& caption)
    {
        // The first match in child order is clicked and the search ends, so with a caption that
        // two groups share, the later button is out of reach here.
        for (QAbstractButton* b : form.Widget()->findChildren<QAbstractButton*>())
            if (b->text().remove('&').toStdString() == caption) {
                // The click lands 6 pixels from the left edge, on the indicator. A check box or
                // radio button in Qt does not react to a click right of its text, so the middle of
                // a wide one could miss.
                QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(6, b->height() / 2));
                return;
            }
        ADD_FAILURE() << "no button " << caption;
    }
};

TEST_F(ListerDialogs, TypedNumbersAreHeldWithinTheirRanges)
{
    // Numbers out of range go to the nearest end: 300 becomes 256, -5 becomes 0, 1 becomes 2 and
    // 600 becomes 512. Text that is no number gives the default of its field, 81, 75 or 3, and not
    // the value stored before: "x" follows a stored 256 and still gives 75.
    struct Case {
        const char* textWidth;
        const char* binWidth;
        const char* goBack;
        const char* storedText;
        const char* storedBin;
        const char* storedGoBack;
    } cases[] = {
        {"letters", "300", "-5", "81", "256", "0"},
        {"1", "x", "257", "2", "75", "256"},
        {"600", "1", "y", "512", "2", "3"},
    };
    for (const Case& c : cases) {
        dialogtest::WhenShown<TLISTCONF>([&](TLISTCONF& d) {
            Type(d.id_TextWidth, c.textWidth);
            Type(d.id_BinaryWidth, c.binWidth);
            Type(d.id_SearchFromTop, c.goBack);
            // Return in an edit accepts the form, which makes the Show call return true.
            QTest::keyClick(d.id_SearchFromTop->Widget(), Qt::Key_Return);
        });
        EXPECT_TRUE(ShowListerConfigDialog(0));
        EXPECT_EQ(Lister("textwidth"), c.storedText);
        EXPECT_EQ(Lister("binwidth"), c.storedBin);
        EXPECT_EQ(Lister("SearchGoBack"), c.storedGoBack);
    }
}

TEST_F(ListerDialogs, StartRadiosMakeTheStartupKey)
{
    struct Case {
        const char* display;
        const char* font;
        const char* stored;
    } cases[] = {{"Hex", "ASCII", "35"}, {"Autodetect", "Autodetect", "<none>"}, {"Text", "Autodetect", "1"}};
    // This value is what the first opening shows; the later ones start from the key that the case
    // before left behind.
    WritePrivateProfileString("Lister", "Startup", "18", SettingsFilePath);
    int shownDisplay = -1, shownFont = -1;
    for (const Case& c : cases) {
        dialogtest::WhenShown<TLISTCONF>([&](TLISTCONF& d) {
            // The indices are taken at the first opening alone, since afterwards the radios show
            // the previous case's choice instead of 18.
            if (shownDisplay < 0) {
                shownDisplay = d.id_DisplayAtStartup->ItemIndex();
                shownFont = d.id_FontAtStartup->ItemIndex();
            }
            // For "Autodetect" this reaches the display group's button. The font is then looked up
            // among the children of its own group, so the shared caption cannot hit the wrong one.
            Click(d, c.display);
            // The font group's items come after the display group's: its "Autodetect" is the last.
            for (QAbstractButton* b : d.id_FontAtStartup->Widget()->findChildren<QAbstractButton*>())
                if (b->text().remove('&').toStdString() == c.font)
                    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(6, b->height() / 2));
            QTest::keyClick(d.id_TextWidth->Widget(), Qt::Key_Return);
        });
        EXPECT_TRUE(ShowListerConfigDialog(0));
        EXPECT_EQ(Lister("Startup"), c.stored) << c.display << " " << c.font;
    }
    EXPECT_EQ(shownDisplay, 1) << "18: binary";
    EXPECT_EQ(shownFont, 0) << "18: ANSI";
}

TEST_F(ListerDialogs, UntouchedFontButtonDeletesItsKeyAndCancelWritesNothing)
{
    // Font2 has a spec and Font1 has none, so one opening shows both states of a font button and
    // its default box.
    WritePrivateProfileString("Lister", "Font2", "Terminal,-12,255", SettingsFilePath);
    std::string asciiCaption;
    bool ansiDefault = false;
    dialogtest::WhenShown<TLISTCONF>([&](TLISTCONF& d) {
        asciiCaption = d.id_AsciiButton->Caption();
        ansiDefault = d.id_AnsiDefault->Checked();
        // The box starts checked, so this click clears it. Together with the typed width it gives
        // Cancel two changes to discard.
        QTest::mouseClick(d.id_AnsiDefault->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(6, 8));
        Type(d.id_TextWidth, "100");
        QTest::keyClick(d.id_TextWidth->Widget(), Qt::Key_Escape);
    });
    EXPECT_FALSE(ShowListerConfigDialog(0));
    EXPECT_EQ(asciiCaption, "Terminal,-12,255");
    EXPECT_TRUE(ansiDefault) << "no Font1: its default box is checked";
    EXPECT_EQ(Lister("textwidth"), "<none>") << "Cancel writes nothing";
    // This time the form is accepted with the box cleared but no font chosen, so the button has no
    // spec to store.
    dialogtest::WhenShown<TLISTCONF>([&](TLISTCONF& d) {
        QTest::mouseClick(d.id_AnsiDefault->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(6, 8));
        EXPECT_FALSE(d.id_AnsiDefault->Checked());
        QTest::keyClick(d.id_TextWidth->Widget(), Qt::Key_Return);
    });
    // A null value deletes the key, so the form opens without a Font1.
    WritePrivateProfileString("Lister", "Font1", nullptr, SettingsFilePath);
    EXPECT_TRUE(ShowListerConfigDialog(0));
    EXPECT_EQ(Lister("Font1"), "<none>") << "a button showing \"...\" deletes its key";
    EXPECT_EQ(Lister("Font2"), "Terminal,-12,255");
}

TEST_F(ListerDialogs, SpinStepsAndItsLowerEnd)
{
    // Text that is no number counts as 0, so a step up from "letters" gives 1. A step down from 0
    // stays at 0.
    struct Case {
        const char* text;
        bool up;
        const char* shown;
    } cases[] = {{"0", false, "0"}, {"letters", true, "1"}, {"5", true, "6"}, {"5", false, "4"}};
    for (const Case& c : cases)
        EXPECT_EQ(SpinText(c.text, c.up), c.shown) << c.text;
    std::string afterUp;
    dialogtest::WhenShown<TLISTCONF>([&](TLISTCONF& d) {
        Type(d.id_SearchFromTop, "7");
        QWidget* spin = d.id_SearchFromTopSpin->Widget();
        // Three pixels below the top edge is the upper half of the spin control, the step up: the
        // 7 typed before becomes 8.
        QTest::mouseClick(spin, Qt::LeftButton, Qt::NoModifier, QPoint(spin->width() / 2, 3));
        afterUp = d.id_SearchFromTop->Text();
        // Return goes to another edit than the one changed; the stepped value is stored all the
        // same.
        QTest::keyClick(d.id_TextWidth->Widget(), Qt::Key_Return);
    });
    EXPECT_TRUE(ShowListerConfigDialog(0));
    EXPECT_EQ(afterUp, "8");
    EXPECT_EQ(Lister("SearchGoBack"), "8");
}

TEST_F(ListerDialogs, FindTextJoinsItsHistoryAndCancelChangesNothing)
{
    WritePrivateProfileString("SearchText", "0", "older", SettingsFilePath);
    // Eight bytes hold seven characters and the terminating zero, so "a longer text" comes back as
    // "a longe".
    char text[8] = "start";
    // The flags start at values that make a change visible: whole is off and gets clicked,
    // caseSensitive is on and must survive untouched, regex is on and must come back off.
    bool whole = false, caseSensitive = true, backwards = false, hex = false, regex = true;
    std::string caption, shownText;
    dialogtest::WhenShown<TSEARCHTEXT>([&](TSEARCHTEXT& d) {
        caption = d.Caption();
        shownText = d.idSearchText->Text();
        Type(d.idSearchText, "a longer text");
        QTest::mouseClick(d.WholeWords->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(6, 8));
        QTest::keyClick(d.idSearchText->Widget(), Qt::Key_Return);
    });
    ASSERT_TRUE(ShowViewerFindDialog(nullptr, "Lister", text, sizeof text, whole, caseSensitive, backwards, hex,
                                     regex, true));
    EXPECT_EQ(caption, "Lister");
    EXPECT_EQ(shownText, "start");
    EXPECT_STREQ(text, "a longe") << "cut to the buffer";
    EXPECT_TRUE(whole);
    EXPECT_TRUE(caseSensitive);
    EXPECT_FALSE(regex) << "the dialog offers no regular expressions";
    char first[64] = "", second[64] = "";
    // The history keeps the full text, not the one cut to the caller's buffer, and the new entry
    // moves "older" from key 0 to key 1.
    GetPrivateProfileString("SearchText", "0", "", first, sizeof first, SettingsFilePath);
    GetPrivateProfileString("SearchText", "1", "", second, sizeof second, SettingsFilePath);
    EXPECT_STREQ(first, "a longer text");
    EXPECT_STREQ(second, "older");

    // Escape after typing must leave both the caller's buffer and the history as the first search
    // left them.
    dialogtest::WhenShown<TSEARCHTEXT>([&](TSEARCHTEXT& d) {
        Type(d.idSearchText, "other");
        QTest::keyClick(d.idSearchText->Widget(), Qt::Key_Escape);
    });
    EXPECT_FALSE(ShowViewerFindDialog(nullptr, "Lister", text, sizeof text, whole, caseSensitive, backwards, hex,
                                      regex, false));
    EXPECT_STREQ(text, "a longe");
    GetPrivateProfileString("SearchText", "0", "", first, sizeof first, SettingsFilePath);
    EXPECT_STREQ(first, "a longer text");
}

}  // namespace
