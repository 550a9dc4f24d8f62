// The font dialog: the record's font comes up chosen, OK gives it back in Windows units with its
// point size and type, Escape leaves the record as it was, and the size limits hold.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDialog>
#include <QIntValidator>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "platform/win16/commdlg.h"

namespace {

// Each test queues an action with WhenDialogShown and then calls ChooseFont, whose modal loop runs
// that action against the open dialog; a test may install a hook instead, and no dialog is needed.
// One QApplication serves the whole suite.
class ChooseFontTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // QApplication keeps references to argc and argv, so both must live as long as it does.
        static int argc = 1;
        static char name[] = "choosefont_test";
        static char* argv[] = {name, nullptr};
        static QApplication* app = new QApplication(argc, argv);
        (void)app;
    }
    // A hook left in place would answer the next test's ChooseFont, and its queued action would
    // find no dialog.
    void TearDown() override { kvwin::SetFontDialogHook(nullptr); }

    // Runs the action on the font dialog once its modal loop is up.
    static void WhenDialogShown(std::function<void(QFontDialog&)> action)
    {
        // The timer fires on the first pass of an event loop, which is the one ChooseFont starts.
        // The action is copied because this function has returned by then.
        QTimer::singleShot(0, [action] {
            auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr) << "no font dialog came up";
            action(*dialog);
        });
    }

    static LOGFONT Courier(int height, int weight)
    {
        LOGFONT lf;
        lf.lfHeight = height;
        lf.lfWeight = weight;
        lf.lfCharSet = OEM_CHARSET;
        std::strcpy(lf.lfFaceName, "DejaVu Sans Mono");
        return lf;
    }
};

TEST_F(ChooseFontTest, EnterGivesTheRecordsFontBackInWindowsUnits)
{
    // A negative height is the character height in pixels: 16 * 72 / 96 gives the 12 points
    // expected below.
    LOGFONT lf = Courier(-16, FW_BOLD);
    CHOOSEFONT cf;
    cf.lStructSize = sizeof cf;
    cf.lpLogFont = &lf;
    cf.Flags = CF_SCREENFONTS | CF_FIXEDPITCHONLY | CF_INITTOLOGFONTSTRUCT;
    QString shownFamily;
    int shownPoints = 0;
    // What the dialog shows has to be read before Return closes it.
    WhenDialogShown([&](QFontDialog& d) {
        shownFamily = d.currentFont().family();
        shownPoints = d.currentFont().pointSize();
        QTest::keyClick(&d, Qt::Key_Return);
    });
    ASSERT_TRUE(ChooseFont(&cf));
    EXPECT_EQ(shownFamily, "DejaVu Sans Mono");
    EXPECT_EQ(shownPoints, 12) << "16 pixels at 96 per inch";
    EXPECT_STREQ(lf.lfFaceName, "DejaVu Sans Mono");
    EXPECT_EQ(lf.lfHeight, -16);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfItalic, 0) << "the upright style is the one shown";
    EXPECT_EQ(lf.lfCharSet, OEM_CHARSET) << "the same face keeps its character set";
    EXPECT_EQ(lf.lfPitchAndFamily, FIXED_PITCH);
    // iPointSize counts tenths of a point, so 12 points read 120.
    EXPECT_EQ(cf.iPointSize, 120);
    EXPECT_EQ(cf.nFontType, SCREEN_FONTTYPE | BOLD_FONTTYPE);
}

TEST_F(ChooseFontTest, EscapeLeavesTheRecordUnchanged)
{
    LOGFONT lf = Courier(-13, FW_NORMAL);
    CHOOSEFONT cf;
    cf.lpLogFont = &lf;
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
    // -13 pixels come to 97.5 tenths of a point, so a surviving 77 shows that cancelling wrote
    // nothing.
    cf.iPointSize = 77;
    WhenDialogShown([](QFontDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); });
    EXPECT_FALSE(ChooseFont(&cf));
    EXPECT_EQ(lf.lfHeight, -13);
    EXPECT_EQ(cf.iPointSize, 77);
}

TEST_F(ChooseFontTest, SizeTypedBeyondTheLimitIsHeldWithinIt)
{
    LOGFONT lf = Courier(-16, FW_NORMAL);
    CHOOSEFONT cf;
    cf.lpLogFont = &lf;
    cf.Flags = CF_PRINTERFONTS | CF_INITTOLOGFONTSTRUCT | CF_LIMITSIZE;
    cf.nSizeMin = 5;
    cf.nSizeMax = 48;
    WhenDialogShown([](QFontDialog& d) {
        // The size edit is the one that takes numbers only.
        QLineEdit* size = nullptr;
        for (QLineEdit* e : d.findChildren<QLineEdit*>())
            if (qobject_cast<const QIntValidator*>(e->validator()) != nullptr)
                size = e;
        ASSERT_NE(size, nullptr);
        size->setFocus();
        // With the old size selected, the typed digits replace it instead of joining it.
        size->selectAll();
        QTest::keyClicks(size, "72");
        QTest::keyClick(size, Qt::Key_Return);
    });
    ASSERT_TRUE(ChooseFont(&cf));
    // 72 is held to nSizeMax: 48 points are 480 tenths, and 48 * 96 / 72 gives 64 pixels.
    EXPECT_EQ(cf.iPointSize, 480);
    EXPECT_EQ(lf.lfHeight, -64);
    EXPECT_EQ(cf.nFontType, PRINTER_FONTTYPE | REGULAR_FONTTYPE);
}

TEST_F(ChooseFontTest, HookAnswersInsteadOfTheDialog)
{
    LOGFONT lf;
    CHOOSEFONT cf;
    cf.lpLogFont = &lf;
    cf.Flags = CF_SCREENFONTS;
    kvwin::SetFontDialogHook([](const kvwin::FontDialogRequest& r) -> std::optional<LOGFONT> {
        EXPECT_EQ(r.initial.lfFaceName[0], '\0') << "without CF_INITTOLOGFONTSTRUCT no font is given";
        LOGFONT chosen;
        chosen.lfHeight = -20;
        chosen.lfItalic = 1;
        chosen.lfWeight = FW_NORMAL;
        std::strcpy(chosen.lfFaceName, "Arial");
        return chosen;
    });
    ASSERT_TRUE(ChooseFont(&cf));
    EXPECT_STREQ(lf.lfFaceName, "Arial");
    // 20 pixels * 72 / 96 is 15 points, worked out by ChooseFont since the hook sets only the
    // LOGFONT.
    EXPECT_EQ(cf.iPointSize, 150);
    EXPECT_EQ(cf.nFontType, SCREEN_FONTTYPE | ITALIC_FONTTYPE);
    // The hook is still installed here, so the refusal comes from the null record and not from a
    // cancelled dialog.
    EXPECT_FALSE(ChooseFont(nullptr));
}

}  // namespace
