// The full view's columns at the list fonts the options allow, with the 12-hour time: after a
// start with a stored list font (a restart) and after a font change in the running program, the
// widest text of every column fits between its stops and the row's end, measured with the font
// the rows are drawn with.
#include <gtest/gtest.h>

#include <QFontMetrics>

#include "config/confall.h"
#include "foundation/datetime.h"
#include "foundation/filelistbox.h"
#include "foundation/generalmisc.h"
#include "foundation/smallsvc.h"
#include "foundation/startconfig.h"
#include "foundation/mainmsgs.h"
#include "foundation/panelaccess.h"
#include "foundation/panelstate.h"
#include "panels/paneldraw.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win16/profile.h"
#include "realform.h"

namespace {

struct ListFont {
    const char* face;  // empty: the program's default list font
    int points;
};

class Columns : public RealFormTest {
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
    // rowEnd: the attributes end within the row too (a window wide enough for every column).
    static void ExpectEveryColumnHoldsItsText(bool rowEnd = true)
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
            if (rowEnd)
                EXPECT_LE(m.AttrColumn + width(FormatAttributes(e, false, false)), row) << "the attributes end in the row";
        }
    }
    // The headers' columns start where the rows' do: the header is laid out from the stops the rows
    // are drawn with.
    static void ExpectHeadersFollowTheRows()
    {
        const TPanelMetrics& m = PanelMetrics;
        for (PanelSide side : {LeftPanel, RightPanel}) {
            SCOPED_TRACE(side == LeftPanel ? "left header" : "right header");
            const THeaderClick* h = PanelState[side].Controls.Header;
            ASSERT_NE(h, nullptr);
            ASSERT_GE(h->SectionCount(), 4);
            const auto edge = [h](int n) {
                int x = 0;
                for (int i = 0; i < n; ++i)
                    x += h->SectionWidth(i);
                return x;
            };
            if (m.ExtColumn >= 0)
                EXPECT_EQ(edge(1), m.ExtColumn + 2) << "the extension";
            EXPECT_EQ(edge(3), m.DateColumn) << "the date";
            EXPECT_EQ(edge(4), m.AttrColumn) << "the attributes";
        }
    }
    // The stops the Tabstops page of the options shows (quarter characters): size, date/time, attributes
    // and the aligned extension.
    std::vector<int> TabstopsPageStops()
    {
        std::vector<int> stops;
        std::vector<realform::Stroke> strokes(static_cast<size_t>(PageTabstops), realform::Stroke(Qt::Key_Tab, Qt::ControlModifier));
        strokes.push_back(realform::Stroke::Do([&stops](QWidget* dialog) {
            for (const char* name : {"id_tabSize", "id_TabDate", "id_TabAttr", "id_tabExt"}) {
                const auto* edit = realform::ControlOf<TEdit>(dialog, name);
                stops.push_back(edit != nullptr ? std::atoi(edit->Text().c_str()) : -9999);
            }
        }));
        strokes.push_back(realform::Stroke(Qt::Key_Escape));
        AnswerNextDialog(strokes);
        ChooseMenuItem('O', "Options...");
        return stops;
    }
};

class PanelColumns : public Columns, public ::testing::WithParamInterface<std::pair<ListFont, ListFont>> {};

// At the window's first size, before any resize, right after a start with a stored list font.
TEST_P(PanelColumns, TheHeadersStartWhereTheRowsDoAfterARestart)
{
    kvwin::SetScreenSizeForTests(1366, 768);
    WritePrivateProfileString("Configuration", "ShowAMPM", "1", SettingsFilePath);
    StoreListFont(GetParam().first);
    WriteFiles();
    Start();
    Settle();
    ASSERT_EQ(PanelState[LeftPanel].ViewMode, vmFull);
    ASSERT_TRUE(ShowAmPm);
    ExpectHeadersFollowTheRows();
    ExpectEveryColumnHoldsItsText(false);
    StoreListFont(GetParam().second);
    PostMessage(Korvane->Handle(), WM_FONTSCHANGED, 0, 0);
    Settle();
    SCOPED_TRACE("after the font change");
    ExpectHeadersFollowTheRows();
}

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

// A user widens the window at 1366 x 768 and saves the position, then works on a 1024 x 600 screen and
// saves there, then comes back: at every start each column holds its text within the row, the
// Tabstops page shows no stop before the row's start, and the aligned extension stays aligned.
TEST_F(Columns, ARestartAfterARunAtAnotherScreenSizeShowsEveryColumnWhole)
{
    WriteFiles();
    kvwin::SetScreenSizeForTests(1366, 768);
    Start();
    Korvane->SetBounds(20, 10, 1300, 740);
    Settle();
    ChooseMenuItem('O', "Save Position");
    struct Run {
        int width, height;
    };
    for (const Run run : {Run{1024, 600}, Run{1366, 768}, Run{1024, 600}}) {
        SCOPED_TRACE(std::to_string(run.width) + "x" + std::to_string(run.height));
        kvwin::SetScreenSizeForTests(run.width, run.height);
        Restart();
        ASSERT_EQ(PanelState[LeftPanel].ViewMode, vmFull);
        ExpectEveryColumnHoldsItsText();
        EXPECT_GE(PanelMetrics.ExtColumn, 0) << "the extension keeps its column";
        for (int stop : TabstopsPageStops())
            EXPECT_GE(stop, 0) << "a stop on the Tabstops page";
        ChooseMenuItem('O', "Save Position");
    }
}

// The first start, with nothing stored: on a small screen the window fills the work area (its title
// bar on it), on a larger one it opens at its default size, centred; either way the name column takes the room the panel
// has, so that the attributes end at the row's end and the photos' names show whole.
TEST_F(Columns, AFirstStartGivesTheNameColumnTheRoomThePanelHas)
{
    struct Screen {
        int width, height;
        QRect window;
    };
    for (const Screen screen : {Screen{1024, 600, QRect(0, 0, 1024, 600)}, Screen{1366, 768, QRect(283, 84, 800, 600)}}) {
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
        world.Build(fstest::kLong);
        std::filesystem::create_directories(world.home + "/right");
        for (int i = 1001; i <= 1004; ++i)
            Write("left/IMG_" + std::to_string(i) + ".JPG", "photo");
        kvwin::SetScreenSizeForTests(screen.width, screen.height);
        Start();
        EXPECT_EQ(QSize(Korvane->Width(), Korvane->Height()), screen.window.size());
        // The frame drawn around the client area, its title bar above it, lies where the window was put.
        const QRect client = Korvane->Widget()->geometry();
        if (screen.window.topLeft() == QPoint(0, 0))
            EXPECT_EQ(client.topLeft(), QPoint(FormFrameX, FormCaptionY)) << "the title bar on the work area";
        else
            EXPECT_EQ(QPoint(Korvane->Left(), Korvane->Top()), screen.window.topLeft());
        const TPanelMetrics& m = PanelMetrics;
        const QFontMetrics fm(m.Font.ToQFont());
        const int row = PanelState[LeftPanel].Controls.List->ClientWidth();
        const int attributes = fm.horizontalAdvance("rahsec");
        EXPECT_GE(m.AttrColumn + attributes + 2 * fm.horizontalAdvance("x") + fm.horizontalAdvance("www"), row)
            << "the attributes end near the row's end";
        EXPECT_LE(m.AttrColumn + attributes, row);
        const int nameEnd = m.ExtColumn >= 0 ? m.ExtColumn : m.SizeEdge - fm.horizontalAdvance("99.999.999");
        EXPECT_LE(m.PictureSize + 2 + fm.horizontalAdvance(m.ExtColumn >= 0 ? "IMG_1001" : "IMG_1001.JPG"), nameEnd)
            << "the name shows whole";
        EndProgram();
    }
}

INSTANTIATE_TEST_SUITE_P(ListFonts, PanelColumns,
                         ::testing::Values(std::make_pair(ListFont{"", 8}, ListFont{"DejaVu Sans Mono", 12}),
                                           std::make_pair(ListFont{"DejaVu Sans Mono", 12}, ListFont{"DejaVu Sans Mono", 8}),
                                           std::make_pair(ListFont{"DejaVu Sans Mono", 16}, ListFont{"DejaVu Serif", 10})));

}  // namespace
