// The viewer hit-tests, highlights and pages with the metrics of the font it draws with, under any
// font: its word selection, a link under the mouse and a page down are checked against the font
// the pane drew with (ViewerUnderTheFonts), and the table runs those checks again in a program of
// its own under each font set of the test world (tests/fontworld.cpp), whose fixed families
// resolve to faces of different metrics.
#include "tests/viewer/viewerform.h"

#include <QFontInfo>
#include <QFontMetricsF>

#include <cmath>
#include <regex>
#include <set>

#include "platform/win16/gdi.h"
#include "toolrun.h"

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

}  // namespace
