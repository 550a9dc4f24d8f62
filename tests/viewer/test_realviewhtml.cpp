// An HTML page in the file viewer as a user meets it: F3 on the page in a panel shows its text
// with the links, the mouse resting on a link shows its target, the context menu copies the link's
// address or all of them, and a click follows a link to an anchor or to another local page.
#include "tests/viewer/viewerform.h"

#include <QLineEdit>
#include <QToolTip>

#include <algorithm>
#include <cmath>

#include "foundation/panelaccess.h"
#include "mainwin/quickview.h"

namespace {

using realform::Stroke;

class RealViewHtml : public RealViewerForm {};

const char* const kPage =
    "<html><head><title>T</title></head><body>"
    "<a href=\"http://example.com/a%20b.html\">Web</a> and <a href=\"#end\">down</a> and "
    "<a href=\"other.htm#part\">Other</a>"
    "<p>" "filler<br>filler<br>filler<br>filler<br>filler<br>filler<br>filler<br>filler<br>filler<br>"
    "filler<br>filler<br>filler<br>filler<br>filler<br>filler<br>filler<br>filler<br>filler<br>"
    "filler<br>filler<br>filler<br>filler<br>filler<br>filler<br>filler<br>filler<br>filler<br>"
    "filler<br>filler<br>filler<br>filler<br>filler<br>filler<br>filler<br>filler<br>filler<br>"
    "<a name=\"end\">The end</a></body></html>";

TEST_F(RealViewHtml, F3ShowsThePagesTextWithItsLinks)
{
    Write("left/page.htm", kPage);
    Start();
    TLister* v = ViewWithF3("page.htm");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->file.mode, kvviewer::kModeHtml);
    EXPECT_EQ(v->paintedLines[0], "{Web} and {down} and {Other}");
    for (const std::string& line : v->paintedLines)
        EXPECT_EQ(line.find('<'), std::string::npos) << line;
    EXPECT_EQ(v->file.links.targets,
              (std::vector<std::string>{"http://example.com/a%20b.html", "#end", "other.htm#part"}));
    // The links are drawn in the link colour (a dark blue), the text around them is not.
    const QImage picture = v->Widget()->grab().toImage();
    const auto blueIn = [&](int fromColumn, int toColumn) {
        const int right = static_cast<int>(ColumnX(v, 0, toColumn));
        for (int x = static_cast<int>(std::ceil(ColumnX(v, 0, fromColumn))); x < right; ++x)
            for (int y = 0; y < v->layout.lineHeight; ++y) {
                const QColor c = picture.pixelColor(x, y);
                if (c.blue() > c.red() + 60 && c.blue() > c.green() + 60)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(blueIn(0, 5)) << "{Web}";
    EXPECT_FALSE(blueIn(5, 10)) << " and ";
    // The page's text is a temporary file of its own, gone with the window.
    const std::string text = v->file.htmlTextFile;
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(FsPathKind(text.c_str()), 1);
    PressInFocusWindow(Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([] { return ViewerWindowList.empty() || ListerOfWindow(ViewerWindowList.back()) == nullptr; }));
    EXPECT_EQ(FsPathKind(text.c_str()), 0);
}

// The quick view shows a page as text too; its text file goes when the cursor leaves the page.
TEST_F(RealViewHtml, TheQuickViewShowsThePagesTextAndDropsItWhenTheCursorMoves)
{
    Write("left/page.htm", kPage);
    Write("left/zz.txt", "plain\r\n");
    Start();
    CursorTo("page.htm");
    Press(Qt::Key_Q, Qt::ControlModifier);
    TLister* pane = ListerOfWindow(QuickViewWindow());
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(WaitFor([pane] { return !pane->paintedLines.empty() && pane->paintedLines[0].rfind("{Web}", 0) == 0; }))
        << (pane->paintedLines.empty() ? "" : pane->paintedLines[0]);
    const std::string text = pane->file.htmlTextFile;
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(FsPathKind(text.c_str()), 1);
    CursorTo("zz.txt");
    ASSERT_TRUE(WaitFor([pane] { return !pane->paintedLines.empty() && pane->paintedLines[0] == "plain"; }));
    EXPECT_EQ(FsPathKind(text.c_str()), 0);
    Press(Qt::Key_Q, Qt::ControlModifier);
}

TEST_F(RealViewHtml, TheMouseRestingOnALinkShowsItsTargetAndTheHand)
{
    Write("left/page.htm", kPage);
    Start();
    TLister* v = ViewWithF3("page.htm");
    ASSERT_NE(v, nullptr);
    QWindow* window = realform::WindowOf(v->Widget());
    // The mouse comes from below onto the link (a move to where it was already is no move).
    QTest::mouseMove(window, CharPoint(v, 3, 2));
    QTest::mouseMove(window, CharPoint(v, 0, 2));  // on "Web"
    ASSERT_TRUE(WaitFor([v] { return !v->linkTip.empty(); }));
    EXPECT_EQ(v->linkTip, "http://example.com/a b.html");
    EXPECT_EQ(QToolTip::text().toStdString(), "http://example.com/a b.html");
    EXPECT_EQ(v->Widget()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(window, CharPoint(v, 0, 7));  // on " and "
    ASSERT_TRUE(WaitFor([v] { return v->linkTip.empty(); }));
    EXPECT_EQ(v->Widget()->cursor().shape(), Qt::IBeamCursor);
    QTest::mouseMove(window, CharPoint(v, 0, 12));  // on "down": a link inside the page
    Settle();
    EXPECT_EQ(v->Widget()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(RealViewHtml, TheContextMenuCopiesALinksAddressOrAllOfThem)
{
    Write("left/page.htm", kPage);
    Start();
    TLister* v = ViewWithF3("page.htm");
    ASSERT_NE(v, nullptr);
    const std::vector<std::string> onLink = ContextMenuChoose(v, CharPoint(v, 0, 2), "Copy URL");
    EXPECT_EQ(onLink, (std::vector<std::string>{"Copy URL", "Copy all URLs", "Download target as..."}));
    EXPECT_EQ(Clipboard(), "http://example.com/a%20b.html");
    const std::vector<std::string> onText = ContextMenuChoose(v, CharPoint(v, 0, 7), "Copy all URLs");
    EXPECT_EQ(onText, (std::vector<std::string>{"Copy all URLs"}));
    EXPECT_EQ(Clipboard(), "http://example.com/a%20b.html\r\n#end\r\nother.htm#part\r\n");
}

// "Download target as..." hands an HTTP link's target to the connections for the active panel:
// their quick-connect box comes up with the address (cancelled here, nothing is fetched).
TEST_F(RealViewHtml, DownloadTargetHandsTheAddressToTheActivePanel)
{
    Write("left/page.htm", kPage);
    Start();
    TLister* v = ViewWithF3("page.htm");
    ASSERT_NE(v, nullptr);
    std::vector<std::string> offered;
    AnswerNextDialog({realform::Stroke::Do([&offered](QWidget* dialog) {
                          for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
                              offered.push_back(edit->text().toStdString());
                      }),
                      realform::Stroke(Qt::Key_Escape)});
    ContextMenuChoose(v, CharPoint(v, 0, 2), "Download target as...");
    ASSERT_TRUE(WaitFor([this] { return UnusedAnswers() == 0; })) << "the connections asked for the address";
    EXPECT_NE(std::find(offered.begin(), offered.end(), "http://example.com/a%20b.html"), offered.end())
        << ::testing::PrintToString(offered);
    EXPECT_FALSE(PanelIsRemote(ActivePanel)) << "cancelled, nothing connects";
    // A link inside the page offers no download.
    const std::vector<std::string> inside = ContextMenuChoose(v, CharPoint(v, 0, 12), "Download target as...");
    EXPECT_EQ(inside, (std::vector<std::string>{"Copy URL", "Copy all URLs"}));
    EXPECT_EQ(answeredTitles.size(), 1u);
}

TEST_F(RealViewHtml, AClickFollowsALinkToAnAnchorAndToAnotherPage)
{
    Write("left/page.htm", kPage);
    std::string other = "<html><body>top of other<br>";
    for (int i = 0; i < 60; ++i)
        other += "row " + std::to_string(i) + "<br>";
    other += "<a name=\"part\">the part</a><br>after</body></html>";
    Write("left/other.htm", other);
    Start();
    TLister* v = ViewWithF3("page.htm");
    ASSERT_NE(v, nullptr);
    QWindow* window = realform::WindowOf(v->Widget());
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, CharPoint(v, 0, 12));  // "down"
    ASSERT_TRUE(WaitFor([v] { return v->top > 0; }));
    const auto shows = [v](const std::string& text) {
        return WaitFor([v, text] {
            for (const std::string& line : v->paintedLines)
                if (line.find(text) != std::string::npos)
                    return true;
            return false;
        });
    };
    EXPECT_TRUE(shows("The end"));

    PressInFocusWindow(Qt::Key_Home);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, CharPoint(v, 0, 23));  // "Other"
    ASSERT_TRUE(WaitFor([v] { return v->list.currentName.find("other.htm") != std::string::npos; }))
        << v->list.currentName;
    EXPECT_GT(v->top, 0) << "at the anchor";
    EXPECT_TRUE(shows("the part"));
    for (const std::string& line : v->paintedLines)
        EXPECT_EQ(line.find("top of other"), std::string::npos) << "scrolled to the anchor";
    PressInFocusWindow(Qt::Key_Backspace);
    ASSERT_TRUE(WaitFor([v] { return v->list.currentName.find("page.htm") != std::string::npos; }))
        << v->list.currentName;
    EXPECT_TRUE(shows("{Web}"));
}

TEST_F(RealViewHtml, ALinkToAMissingPageSaysSo)
{
    Write("left/page.htm", "<body><a href=\"gone.htm\">Gone</a></body>");
    Start();
    TLister* v = ViewWithF3("page.htm");
    ASSERT_NE(v, nullptr);
    const std::string shown = v->list.currentName;
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    QTest::mouseClick(realform::WindowOf(v->Widget()), Qt::LeftButton, Qt::NoModifier, CharPoint(v, 0, 2));
    ASSERT_TRUE(WaitFor([this] { return UnusedAnswers() == 0; }));
    ASSERT_EQ(answeredTexts.size(), 1u);
    EXPECT_NE(answeredTexts[0].find("gone.htm"), std::string::npos) << answeredTexts[0];
    EXPECT_EQ(answeredTexts[0].find("File not found"), 0u) << answeredTexts[0];
    EXPECT_EQ(v->list.currentName, shown);
}

}  // namespace
