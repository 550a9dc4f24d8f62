// The full view's columns at the list fonts the options allow, with the 12-hour time: after a
// start with a stored list font (a restart) and after a font change in the running program, the
// widest text of every column fits between its stops and the row's end, measured with the font
// the rows are drawn with.
#include <gtest/gtest.h>

#include <QFontMetrics>

#include "foundation/datetime.h"
#include "foundation/filelistbox.h"
#include "foundation/generalmisc.h"
#include "foundation/smallsvc.h"
#include "foundation/startconfig.h"
#include "foundation/mainmsgs.h"
#include "foundation/panelaccess.h"
#include "foundation/panelstate.h"
#include "panels/paneldraw.h"
#include "platform/win16/profile.h"
#include "realform.h"

namespace {

struct ListFont {
    const char* face;  // empty: the program's default list font
    int points;
};

class PanelColumns : public RealFormTest, public ::testing::WithParamInterface<std::pair<ListFont, ListFont>> {
protected:
    static std::string Section()
    {
        char s[64];
        GetScreenSizeSection(s);
        return s;
    }
    static void StoreListFont(const ListFont& f)
    {
        if (f.face[0] == '\0')
            return;
        const std::string s = Section();
        WritePrivateProfileString(s.c_str(), "FontName", f.face, SettingsFilePath);
        WritePrivateProfileString(s.c_str(), "FontSize", std::to_string(f.points).c_str(), SettingsFilePath);
        WritePrivateProfileString(s.c_str(), "FontWeight", "400", SettingsFilePath);
    }
    // Files of a long size, a folder and an afternoon time (the 12-hour form's widest).
    void WriteFiles()
    {
        Write("left/a.txt", "x");
        Write("left/big.dat", "x");
        std::filesystem::resize_file(world.home + "/left/big.dat", 9876543);
        std::filesystem::create_directories(world.home + "/left/sub");
        RunToolIn("left", "touch -d '2026-12-28 13:51' a.txt big.dat sub");
    }
    // Every row of the left panel: its texts fit their columns in the font the rows are drawn with.
    static void ExpectEveryColumnHoldsItsText()
    {
        const TPanelMetrics& m = PanelMetrics;
        const QFontMetrics fm(m.Font.ToQFont());
        const auto width = [&fm](const std::string& text) { return fm.horizontalAdvance(QString::fromStdString(text)); };
        const int average = std::max(1, width("x"));
        const int row = PanelState[LeftPanel].Controls.List->ClientWidth();
        const tfilecollection* list = PanelFileList(LeftPanel);
        ASSERT_NE(list, nullptr);
        ASSERT_GE(list->Count(), 4);
        for (int i = 0; i < list->Count(); ++i) {
            const tfileitem& e = *list->At(i);
            SCOPED_TRACE(e.Name);
            const bool dir = e.IsDirectory();
            char size[64] = "";
            FormatFileSize(e.SizeLow, e.SizeHigh, size, SizeStyle);
            const int sizeLeft = dir ? m.SizeEdge - 7 * average : m.SizeEdge - width(size);
            const std::string name = std::string(e.Name) == ".." ? "[..]" : dir ? "[sub]" : "a";
            EXPECT_LE(m.PictureSize + 2 + width(name), sizeLeft) << "the name ends before the size";
            if (m.ExtColumn >= 0)
                EXPECT_LE(m.ExtColumn + width("txt"), sizeLeft) << "the extension ends before the size";
            if (e.Time == 0xFFFFFFFEu)
                continue;
            char d[32], t[32];
            FormatDosDate(e.Time, d, ShowCentury);
            FormatDosTime(e.Time, t, false);
            const std::string date = std::string(d) + " " + t;
            EXPECT_LT(m.SizeEdge, m.DateColumn) << "the size ends before the date";
            EXPECT_LT(m.DateColumn + width(date), m.AttrColumn) << date << " ends before the attributes";
            EXPECT_LE(m.AttrColumn + width(FormatAttributes(e, false, false)), row) << "the attributes end in the row";
        }
    }
};

TEST_P(PanelColumns, EveryColumnHoldsItsWidestTextAfterARestartAndAFontChange)
{
    const auto [stored, changed] = GetParam();
    // A screen and a window wide enough for every column at the largest font of the table.
    kvwin::SetScreenSizeForTests(1366, 768);
    WritePrivateProfileString("Configuration", "ShowAMPM", "1", SettingsFilePath);
    StoreListFont(stored);
    WriteFiles();
    Start();
    Korvane->SetWidth(1300);
    Settle();
    ASSERT_TRUE(ShowAmPm);
    ASSERT_EQ(PanelState[LeftPanel].ViewMode, vmFull);
    {
        SCOPED_TRACE("started with the stored font");
        ExpectEveryColumnHoldsItsText();
    }
    StoreListFont(changed);
    PostMessage(Korvane->Handle(), WM_FONTSCHANGED, 0, 0);
    Settle();
    SCOPED_TRACE("after the font change");
    ExpectEveryColumnHoldsItsText();
}

INSTANTIATE_TEST_SUITE_P(ListFonts, PanelColumns,
                         ::testing::Values(std::make_pair(ListFont{"", 8}, ListFont{"DejaVu Sans Mono", 12}),
                                           std::make_pair(ListFont{"DejaVu Sans Mono", 12}, ListFont{"DejaVu Sans Mono", 8}),
                                           std::make_pair(ListFont{"DejaVu Sans Mono", 16}, ListFont{"DejaVu Serif", 10})));

}  // namespace
