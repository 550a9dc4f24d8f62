// The button bar's pictures, pixel for pixel, for each look (flat or raised, small or large icons,
// resampled or stretched): the strip, a button held down by the mouse and the hover frame, as
// the real window shows them. The reference pictures in tests/data/barpictures were taken from
// the bar's drawing before it went through the GDI bitmaps; run the test with
// KV_WRITE_BAR_PICTURES=1 to take them again.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "config/buttonbar.h"
#include "foundation/settings.h"
#include "foundation/startconfig.h"
#include "mainwin/realform.h"
#include "platform/win16/profile.h"

namespace fs = std::filesystem;

namespace {

// Icons of the shipped library, two separators in a row, and a button whose icon is missing.
const char* const kBar =
    "[Buttonbar]\r\nButtoncount=7\r\n"
    "button1=kdmicons.dll,0\r\ncmd1=cm_SelectAll\r\n"
    "button2=kdmicons.dll,5\r\ncmd2=cm_UnselectAll\r\n"
    "button3=\r\n"
    "button4=\r\n"
    "button5=kdmicons.dll,9\r\ncmd5=cm_SelectAll\r\n"
    "button6=\r\n"
    "button7=x.ico\r\ncmd7=cm_SelectAll\r\n";

struct Look {
    const char* name;
    bool flat, small;
    int height;
    bool resample;
};

const Look kLooks[] = {
    {"flat-small", true, true, 29, true},
    {"flat-large", true, false, 29, true},
    {"raised-large", false, false, 29, true},
    {"raised-small", false, true, 35, true},
    {"flat-stretched", true, false, 24, false},
    {"raised-stretched", false, false, 40, false},
};

class BarPictures : public RealFormTest, public ::testing::WithParamInterface<Look> {
protected:
    void SetUp() override
    {
        RealFormTest::SetUp();
        fs::create_directories(world.home + "/prog");
        fs::copy_file(std::string(KV_PROGRAM_DIR) + "/korvane.inc", world.home + "/prog/korvane.inc");
        fs::copy_file(std::string(KV_PROGRAM_DIR) + "/kdmicons.dll", world.home + "/prog/kdmicons.dll");
        std::ofstream(world.home + "/prog/default.bar", std::ios::binary) << kBar;
        kvfoundation::OverrideProgramFileName("C:\\prog\\korvane");
        const Look& look = GetParam();
        WritePrivateProfileString("Buttonbar", "Buttonheight", std::to_string(look.height).c_str(), SettingsFilePath);
        WritePrivateProfileString("Buttonbar", "FlatIcons", look.flat ? "1" : "0", SettingsFilePath);
        WritePrivateProfileString("Buttonbar", "SmallIcons", look.small ? "1" : "0", SettingsFilePath);
        WritePrivateProfileString("Configuration", "Resample", look.resample ? "1" : "0", SettingsFilePath);
    }
    TButtonBar* Bar() const { return dynamic_cast<TButtonBar*>(Korvane->ButtonBar()); }
    QPoint Middle(int k) const
    {
        int x = 0;
        for (int i = 1; i < k; ++i)
            x += Bar()->CommandNumber(i) != 0 ? Bar()->ButtonSize() : Bar()->SeparatorWidth();
        return QPoint(x + Bar()->ButtonSize() / 2, Bar()->ButtonSize() / 2);
    }
    QImage Shown() const { return Bar()->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // Compares with the reference picture of that name (or writes it when asked to).
    static void ExpectSameAs(const QImage& picture, const std::string& name)
    {
        const std::string file = std::string(KV_TEST_DATA) + "/barpictures/" + name + ".png";
        if (std::getenv("KV_WRITE_BAR_PICTURES") != nullptr) {
            fs::create_directories(fs::path(file).parent_path());
            ASSERT_TRUE(picture.save(QString::fromStdString(file)));
            return;
        }
        const QImage want = QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(want.isNull()) << file;
        ASSERT_EQ(picture.size(), want.size()) << name;
        int differ = 0;
        QPoint first(-1, -1);
        for (int y = 0; y < want.height(); ++y)
            for (int x = 0; x < want.width(); ++x)
                if (picture.pixel(x, y) != want.pixel(x, y) && differ++ == 0)
                    first = QPoint(x, y);
        EXPECT_EQ(differ, 0) << name << ": first at " << first.x() << "," << first.y();
    }
};

TEST_P(BarPictures, StripPressedButtonAndHoverFrameStayThePictureTheyWere)
{
    const Look& look = GetParam();
    Start();
    ASSERT_NE(Bar(), nullptr);
    ASSERT_EQ(Bar()->Count(), 7);
    ASSERT_FALSE(Bar()->PictureFromCache()) << "drawn, not read";
    ExpectSameAs(Bar()->Picture().convertToFormat(QImage::Format_RGB32), std::string(look.name) + "-strip");
    ExpectSameAs(Shown(), std::string(look.name) + "-shown");

    // Held down with the mouse: the button is drawn sunken where it stands.
    QWidget* bar = Bar()->Widget();
    // Over a separator first: the pointer may still stand where another test left it.
    QTest::mouseMove(bar, Middle(3));
    Settle();
    QTest::mouseMove(bar, Middle(2));
    Settle();
    ExpectSameAs(Shown(), std::string(look.name) + "-hover");
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, Middle(2));
    Settle();
    ExpectSameAs(Shown(), std::string(look.name) + "-pressed");
    // Released off the bar: nothing runs, the button stands up again.
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(Middle(2).x(), 3 * Bar()->ButtonSize()));
    Settle();

    // The same bar read from its cache when it is made again is the same picture.
    Korvane->FreeButtonBar();
    Korvane->CreateButtonBar();
    ASSERT_NE(Bar(), nullptr);
    EXPECT_TRUE(Bar()->PictureFromCache());
    ExpectSameAs(Bar()->Picture().convertToFormat(QImage::Format_RGB32), std::string(look.name) + "-strip");
}

INSTANTIATE_TEST_SUITE_P(Looks, BarPictures, ::testing::ValuesIn(kLooks),
                         [](const ::testing::TestParamInfo<Look>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

}  // namespace
