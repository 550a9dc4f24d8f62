// The viewer hit-tests, highlights and pages with the metrics of the font it draws with, under any
// font: its word selection, a link under the mouse and a page down are checked against the font
// the pane drew with (ViewerUnderTheFonts), and the table runs those checks again in a program of
// its own under each font set of the test world (tests/fontworld.cpp), whose fixed families
// resolve to faces of different metrics. Hex rows drawn with a proportional face (tests/testfont.h)
// keep their columns, and a click there names the byte under it (ViewerHexRows).
#include "tests/viewer/viewerform.h"

#include <QFontInfo>
#include <QFontMetricsF>

#include <cmath>
#include <regex>
#include <set>

#include "foundation/settings.h"
#include "platform/win16/gdi.h"
#include "platform/win16/profile.h"
#include "testfont.h"
#include "textink.h"
#include "toolrun.h"
#include "viewer/viewlayout.h"

namespace {

// The font the pane draws its lines with, as Qt draws it on the screen: the pane's font at its
// height in pixels (the stock height when it names none).
QFont DrawnFont(TLister* v)
{
    LOGFONT lf{};
    GetObject(v->DrawFont(), sizeof lf, &lf);
    const int height = lf.lfHeight != 0 ? std::abs(static_cast<int>(lf.lfHeight))
                                        : MulDiv(16, GetDeviceCaps(v->Canvas().Handle(), LOGPIXELSY), 96);
    return kvgdi::QtFontOfLogFont(lf, std::max(1, height));
}

const char* const kLinkPage =
    "<html><head><title>T</title></head><body>"
    "<a href=\"http://example.com/a.html\">Web</a> and <a href=\"#end\">down</a> and more"
    "<a name=\"end\"></a></body></html>";

class ViewerUnderTheFonts : public RealViewerForm {};

TEST_F(ViewerUnderTheFonts, WordsLinksAndPagesFollowTheFontDrawnWith)
{
    Write("left/t.txt", "abc foo_9x, q\r\n" + Lines(200, "line"));
    Write("left/page.htm", kLinkPage);
    Start();
    TLister* v = ViewWithF3("t.txt");
    ASSERT_NE(v, nullptr);
    const QFont font = DrawnFont(v);
    // The family the set resolved, for the table below.
    std::cout << "drawn with: " << QFontInfo(font).family().toStdString() << "\n";
    // A double-click in the middle of "foo_9x" selects it.
    QWindow* window = realform::WindowOf(v->Widget());
    const QPoint at = CharPoint(v, 0, 6);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, at);
    Settle();
    EXPECT_EQ(v->selStart, 4);
    EXPECT_EQ(v->selEnd, 10);
    // A page down moves by as many lines as the pane holds in the font's line height.
    const QFontMetricsF fm(font);
    const int lineHeight = static_cast<int>(std::lround(fm.ascent()) + std::lround(fm.descent()) +
                                            std::lround(std::max(0.0, fm.leading())));
    EXPECT_EQ(v->layout.lineHeight, lineHeight);
    const int page = v->Widget()->height() / lineHeight;
    Key(Qt::Key_Escape);
    v = ViewWithF3("t.txt");
    ASSERT_NE(v, nullptr);
    Key(Qt::Key_PageDown);
    Settle();
    ASSERT_TRUE(WaitFor([v] { return !v->paintedLines.empty() && v->paintedLines[0] != "abc foo_9x, q"; }));
    EXPECT_EQ(v->paintedLines[0], "line " + std::to_string(page - 1));
    Key(Qt::Key_Escape);
    // The link under the mouse is the one drawn there: "down", not "Web" or the text between.
    v = ViewWithF3("page.htm");
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->paintedLines[0].rfind("{Web} and {down}", 0), 0u) << v->paintedLines[0];
    ContextMenuChoose(v, CharPoint(v, 0, 12), "Copy URL");
    EXPECT_EQ(Clipboard(), "#end");
    ContextMenuChoose(v, CharPoint(v, 0, 3), "Copy URL");
    EXPECT_EQ(Clipboard(), "http://example.com/a.html");
    EXPECT_EQ(ContextMenuChoose(v, CharPoint(v, 0, 7), "Copy URL"), (std::vector<std::string>{"Copy all URLs"}))
        << "no link between the links";
}

// The table: the checks above in a program of their own under each font set; the sets give the
// pane faces of their own.
TEST(ViewerFontSets, TheViewerMeasuresWithTheFontItDrawsWithUnderEachSet)
{
    const char* const sets[] = {"pinned", "second"};
    std::set<std::string> faces;
    for (const char* set : sets) {
        SCOPED_TRACE(set);
        int status = -1;
        const std::string out = kvtest::ToolOutput(std::string("KV_TEST_FONT_SET=") + set +
                                                       " /proc/" + std::to_string(getpid()) +
                                                       "/exe --gtest_filter='ViewerUnderTheFonts.*' 2>&1",
                                                   &status);
        EXPECT_EQ(status, 0) << out;
        std::smatch face;
        ASSERT_TRUE(std::regex_search(out, face, std::regex("drawn with: ([^\n]+)"))) << out;
        faces.insert(face[1]);
    }
    EXPECT_EQ(faces.size(), 2u) << "each set draws with a face of its own";
}

// ---- hex rows with a proportional face ----

// The font kind a case shows the hex rows with, its key in [Lister] and the key that picks it.
struct HexFontCase {
    const char* name;
    const char* setting;
    Qt::Key key;
    bool pieces;  // the row goes in pieces (the variable font), else in one piece
};

class ViewerHexRows : public RealViewerForm, public ::testing::WithParamInterface<HexFontCase> {};

// Width of a run of cells as the test face is designed, independent of the program's measuring.
int DesignedWidth(std::u32string_view cells)
{
    int width = 0;
    for (char32_t c : cells)
        width += kvtest::TestFontAdvance(static_cast<char>(c));
    return width;
}

// Where the glyphs of a row's cells start, from the row's left edge: by the pieces of the variable
// font, else the row in one piece. Blanks have no ink and are left out. textX is where the
// character column starts.
std::vector<int> GlyphStarts(const std::u32string& row, bool pieces, int& textX)
{
    std::vector<kvviewer::CellPiece> parts = {{0, static_cast<int>(row.size()), 0}};
    textX = DesignedWidth(std::u32string_view(row).substr(0, 8 + kvviewer::kHexCharColumn));
    if (pieces)
        parts = kvviewer::HexRowPieces(8, DesignedWidth, textX);
    std::vector<int> starts;
    for (const kvviewer::CellPiece& p : parts)
        for (int k = p.first; k < p.first + p.count; ++k)
            if (row[static_cast<size_t>(k)] != U' ')
                starts.push_back(p.x + DesignedWidth(std::u32string_view(row).substr(static_cast<size_t>(p.first),
                                                                                     static_cast<size_t>(k - p.first))));
    return starts;
}

// The pane's background: its colour in the middle, well below the two rows.
QRgb Background(const QImage& image)
{
    return image.pixel(image.width() / 2, image.height() / 2);
}

// The x of every column of an image band [top, bottom) where ink starts: a column with a pixel at
// least half way from the background to the farthest colour of the band, whose left neighbour has
// none.
std::vector<int> InkStarts(const QImage& image, int top, int bottom)
{
    const QRgb back = Background(image);
    int far = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.width(); ++x)
            far = std::max(far, kvtest::ColourDistance(image.pixel(x, y), back));
    std::vector<int> starts;
    bool before = false;
    for (int x = 0; x < image.width(); ++x) {
        bool ink = false;
        for (int y = top; y < bottom && !ink; ++y)
            ink = 2 * kvtest::ColourDistance(image.pixel(x, y), back) >= far;
        if (ink && !before)
            starts.push_back(x);
        before = ink;
    }
    return starts;
}

// Two hex rows drawn with the test face: every glyph lies where the font kind's layout puts it, a
// press on a character of the second row names its byte, a drag to another character selects the
// bytes between, and the selection is drawn over their characters.
TEST_P(ViewerHexRows, ColumnsClicksAndTheSelectionFollowTheDrawnRow)
{
    const HexFontCase& c = GetParam();
    const QString family = kvtest::ProportionalTestFamily();
    ASSERT_FALSE(family.isEmpty());
    const std::string spec = family.toStdString() + ",-" + std::to_string(kvtest::kTestFontPixels);
    WritePrivateProfileString("Lister", c.setting, spec.c_str(), SettingsFilePath);
    // Hex digits without "0" or "F" but in the offsets: narrower than the widest digits.
    Write("left/h.bin", "abcdeghijklmnqrsqrsabcdeghijklmn");
    Start();
    TLister* v = ViewWithF3("h.bin");
    ASSERT_NE(v, nullptr);
    Key(Qt::Key_3);
    Key(c.key);
    ASSERT_TRUE(WaitFor([v] { return v->paintedLines.size() == 2 && v->paintedLines[0].rfind("00000000: 61", 0) == 0; }));
    ASSERT_EQ(QFontInfo(DrawnFont(v)).family(), family) << "the pane draws with the test face";
    const int x0 = v->layout.charWidth;
    const int lineHeight = v->layout.lineHeight;

    // The glyphs' left edges, row by row.
    const QImage image = v->Widget()->grab().toImage();
    int textX = 0;
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        const std::u32string cells = QString::fromStdString(v->paintedLines[static_cast<size_t>(row)]).toStdU32String();
        std::vector<int> expected = GlyphStarts(cells, c.pieces, textX);
        for (int& x : expected)
            x += x0;
        ASSERT_LT(expected.back() + kvtest::kTestFontPixels, image.width()) << "the row fits the pane";
        EXPECT_EQ(InkStarts(image, row * lineHeight, (row + 1) * lineHeight), expected);
    }
    // The premise: a column counted in average character widths lies elsewhere.
    ASSERT_GT(std::abs(textX - (8 + kvviewer::kHexCharColumn) * v->layout.charWidth), 3 * v->layout.charWidth);

    // A press one pixel into character 5 of the second row, a drag one pixel into character 9.
    const std::u32string chars = U"qrsabcdeghijklmn";
    const auto charX = [&](int k) { return x0 + textX + DesignedWidth(std::u32string_view(chars).substr(0, static_cast<size_t>(k))); };
    const int y = lineHeight + lineHeight / 2;
    QWindow* window = realform::WindowOf(v->Widget());
    const QPoint from = v->Widget()->mapTo(v->Widget()->window(), QPoint(charX(5) + 1, y));
    const QPoint to = v->Widget()->mapTo(v->Widget()->window(), QPoint(charX(9) + 1, y));
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
    Settle();
    EXPECT_EQ(v->selStart, 16 + 5) << "the press names the byte under it";
    QTest::mouseMove(window, to);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to);
    Settle();
    EXPECT_EQ(v->selStart, 16 + 5);
    EXPECT_EQ(v->selEnd, 16 + 9);
    // Below the glyphs the selection's background lies under characters 5 to 8, and only there.
    const QImage selected = v->Widget()->grab().toImage();
    const QRgb back = Background(selected);
    const int below = 2 * lineHeight - 2;
    const QRgb mark = selected.pixel((charX(5) + charX(9)) / 2, below);
    EXPECT_NE(mark, back) << "the selection shows over its characters";
    for (int x = charX(5); x < charX(9); ++x)
        ASSERT_EQ(selected.pixel(x, below), mark) << x;
    EXPECT_EQ(selected.pixel(charX(5) - 1, below), back);
    EXPECT_EQ(selected.pixel(charX(9), below), back);
}

INSTANTIATE_TEST_SUITE_P(FontKinds, ViewerHexRows,
                         ::testing::Values(HexFontCase{"variable", "Font3", Qt::Key_V, true},
                                           HexFontCase{"ansi", "Font1", Qt::Key_A, false}),
                         [](const ::testing::TestParamInfo<HexFontCase>& info) { return std::string(info.param.name); });

}  // namespace
