// A viewer window's commands as a user reaches them: a search through a file of several MiB finds
// its last lines and Escape stops a long one; File > Open, "%", F2, the context menu and the boxes
// a file that cannot be opened brings.
#include "tests/viewer/viewerform.h"

#include <QScrollBar>

#include <filesystem>
#include <fstream>

#include "foundation/langunit.h"
#include "foundation/settings.h"
#include "platform/win16/profile.h"
#include "viewer/viewlayout.h"

namespace {

using kvviewer::PercentCaption;
using realform::Stroke;

class RealViewKeys : public RealViewerForm {};

TEST_F(RealViewKeys, F7FindsTheStringInTheLastBlockOfAFileOfSeveralMiB)
{
    std::string text = Lines(200000, "plain line");  // about 3.7 MiB
    const std::int64_t hit = static_cast<std::int64_t>(text.size()) + 3;
    text += "at needle end\r\n";
    Write("left/big.txt", text);
    Start();
    TLister* v = ViewWithF3("big.txt");
    ASSERT_NE(v, nullptr);
    AnswerNextDialog({Stroke("needle"), Stroke(Qt::Key_Return)});
    Key(Qt::Key_F7);
    EXPECT_EQ(UnusedAnswers(), 0u) << "the find dialog opened";
    ASSERT_EQ(v->search.foundPos, hit);
    ASSERT_TRUE(WaitFor([v] { return !v->paintedLines.empty() && v->paintedLines.back() == "at needle end"; }))
        << (v->paintedLines.empty() ? "" : v->paintedLines.back());
    EXPECT_EQ(kvviewer::RunningSearchCount, 0);
}

// The second F7 opens with the last search text selected: what the user types is the new search
// text, not one added to the old.
TEST_F(RealViewKeys, TheSecondF7SearchesForWhatIsTypedInstead)
{
    const std::string text = Lines(50, "plain line") + "first word\r\n" + Lines(50, "plain line") + "second word\r\n";
    Write("left/two.txt", text);
    Start();
    TLister* v = ViewWithF3("two.txt");
    ASSERT_NE(v, nullptr);
    AnswerNextDialog({Stroke("first"), Stroke(Qt::Key_Return)});
    Key(Qt::Key_F7);
    ASSERT_EQ(UnusedAnswers(), 0u) << "the find dialog opened";
    ASSERT_EQ(v->search.foundPos, static_cast<std::int64_t>(text.find("first")));
    AnswerNextDialog({Stroke("second"), Stroke(Qt::Key_Return)});
    AnswerNextDialog({Stroke(Qt::Key_Return)});   // a box that says the text was not found
    Key(Qt::Key_F7);
    ASSERT_EQ(UnusedAnswers(), 1u) << "the find dialog opened again, no box";
    ForgetUnusedAnswers();
    EXPECT_EQ(v->search.foundPos, static_cast<std::int64_t>(text.find("second")));
}

// A search through a long file (a sparse one of 16 GiB) stops at Escape and says so; the view stays.
TEST_F(RealViewKeys, EscapeAbortsARunningSearch)
{
    const std::string path = world.home + "/left/huge.dat";
    {
        std::ofstream out(path, std::ios::binary);
        out << "the start\r\n";
    }
    std::filesystem::resize_file(path, 16LL << 30);
    Start();
    TLister* v = ViewWithF3("huge.dat");
    ASSERT_NE(v, nullptr);
    // Escape goes to the window while the search runs, as soon as it does.
    bool sent = false;
    QTimer escape;
    escape.setInterval(5);
    QObject::connect(&escape, &QTimer::timeout, [&] {
        if (!v->file.searching || QGuiApplication::focusWindow() != realform::WindowOf(v->Widget()))
            return;
        escape.stop();
        sent = true;
        QTest::keyClick(realform::WindowOf(v->Widget()), Qt::Key_Escape);
    });
    escape.start();
    AnswerNextDialog({Stroke("needle"), Stroke(Qt::Key_Return)});
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    Key(Qt::Key_F7);
    ASSERT_TRUE(WaitFor([this] { return UnusedAnswers() == 0; }));
    EXPECT_TRUE(sent);
    ASSERT_EQ(answeredTexts.size(), 1u);
    EXPECT_EQ(answeredTexts[0], std::string(LangStr(30004)) + ": needle");
    EXPECT_EQ(kvviewer::RunningSearchCount, 0);
    EXPECT_EQ(v->top, 0);
    EXPECT_FALSE(ViewerWindowList.empty()) << "the window stays open";
}

TEST_F(RealViewKeys, FileOpenShowsTheChosenFile)
{
    Write("left/a.txt", "file a\r\n");
    Write("right/other.txt", "the other file\r\n");
    Start();
    TLister* v = ViewWithF3("a.txt");
    ASSERT_NE(v, nullptr);
    AnswerNextDialog({Stroke((world.home + "/right/other.txt").c_str()), Stroke(Qt::Key_Return)});
    Key(Qt::Key_F, Qt::AltModifier);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->activeAction() ? menu->activeAction()->text().toStdString() : "", "&Open...");
    QTest::keyClick(menu, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([v] { return !v->paintedLines.empty() && v->paintedLines[0] == "the other file"; }));
    EXPECT_EQ(v->Form()->Caption(), "Lister - [C:\\right\\other.txt]");
}

// "%" asks for a percentage and shows that place at the window's bottom; a bad answer changes nothing.
TEST_F(RealViewKeys, PercentGoesToAPlaceInTheFile)
{
    Write("left/rows.txt", Lines(1000, "row"));
    Start();
    TLister* v = ViewWithF3("rows.txt");
    ASSERT_NE(v, nullptr);
    AnswerNextDialog({Stroke("abc"), Stroke(Qt::Key_Return)});
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Percent, Qt::ShiftModifier);
    ASSERT_TRUE(WaitFor([this] { return UnusedAnswers() == 0; }));
    Settle();
    EXPECT_EQ(v->top, 0);
    AnswerNextDialog({Stroke("50"), Stroke(Qt::Key_Return)});
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Percent, Qt::ShiftModifier);
    ASSERT_TRUE(WaitFor([v] { return v->top > 0 && !v->paintedLines.empty(); }));
    // The line holding the middle byte is the one below the window's last: the top lies the
    // window's height and two lines above the line after it.
    const std::string text = Lines(1000, "row");
    const int middle = static_cast<int>(std::count(text.begin(), text.begin() + text.size() / 2, '\n'));
    const int window = v->ClientHeight() / v->layout.lineHeight;
    EXPECT_EQ(v->paintedLines[0], "row " + std::to_string(middle + 1 - (window + 2)));
    EXPECT_NE(std::find(v->paintedLines.begin(), v->paintedLines.end(), "row " + std::to_string(middle)),
              v->paintedLines.end());
}

// The percent item at the menu bar's end: a key updates it when released; a click on the scroll
// bar's arrow (a line) after a moment (timer 1), not at once.
TEST_F(RealViewKeys, ThePercentItemFollowsKeysAtOnceAndMouseLinesAfterAMoment)
{
    Write("left/rows.txt", Lines(60, "row"));
    Start();
    TLister* v = ViewWithF3("rows.txt");
    ASSERT_NE(v, nullptr);
    TMenuItem* item = v->Form()->Item("MenuPercent");
    ASSERT_NE(item, nullptr);
    const auto shown = [item] { return item->Caption; };
    const std::string first = shown();
    Key(Qt::Key_Down);
    ASSERT_TRUE(WaitFor([v] { return v->top > 0; }));
    EXPECT_NE(shown(), first);
    EXPECT_EQ(shown(), PercentCaption(v->percent)) << "updated with the key's release";

    const std::string before = shown();
    auto* bar = v->Widget()->findChild<QScrollBar*>("kv_vscroll");
    ASSERT_NE(bar, nullptr);
    QTest::mouseClick(realform::WindowOf(v->Widget()), Qt::LeftButton, Qt::NoModifier,
                      bar->mapTo(bar->window(), QPoint(bar->width() / 2, bar->height() - 3)));
    Settle();
    ASSERT_NE(PercentCaption(v->percent), before) << "the line moved the bottom";
    EXPECT_EQ(shown(), before) << "not at once";
    EXPECT_TRUE(WaitFor([&] { return shown() == PercentCaption(v->percent); })) << shown();
}

// F2 takes the file's new size after it grew; End then shows the new last line.
TEST_F(RealViewKeys, F2ReadsAGrownFileAgain)
{
    Write("left/log.txt", Lines(5, "entry"));
    Start();
    TLister* v = ViewWithF3("log.txt");
    ASSERT_NE(v, nullptr);
    const std::string more = Lines(300, "later");
    {
        std::ofstream out(world.home + "/left/log.txt", std::ios::binary | std::ios::app);
        out << more;
    }
    Key(Qt::Key_F2);
    EXPECT_EQ(v->file.fileSize, static_cast<std::int64_t>(Lines(5, "entry").size() + more.size()));
    Key(Qt::Key_End);
    ASSERT_TRUE(WaitFor([v] {
        for (const std::string& line : v->paintedLines)
            if (line == "later 299")
                return true;
        return false;
    }));
}

// The context menu copies a selection; with nothing selected in a plain text it does not come.
TEST_F(RealViewKeys, TheContextMenuCopiesTheSelection)
{
    Write("left/t.txt", "one two\r\nthree\r\n");
    Start();
    TLister* v = ViewWithF3("t.txt");
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(ContextMenuChoose(v, CharPoint(v, 0, 1), "Copy as text").empty()) << "no menu without a selection";
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(ContextMenuChoose(v, CharPoint(v, 0, 1), "Copy as text"), (std::vector<std::string>{"Copy as text"}));
    EXPECT_EQ(Clipboard(), "one two\r\nthree\r\n");
}

// A double-click selects the word under the mouse: letters, digits and "_" in a text, and in a
// UTF-16 file whole 2-byte units up to a blank, TAB or line end; on a blank nothing.
TEST_F(RealViewKeys, ADoubleClickSelectsTheWordUnderTheMouse)
{
    const std::u16string wide = u"Gr\u00fc\u00dfe Welt_1\r\nzwei\r\n";
    std::string utf16 = "\xFF\xFE";
    for (char16_t u : wide) {
        utf16 += char(u & 0xFF);
        utf16 += char(u >> 8);
    }
    Write("left/t.txt", "abc foo_9x, q\r\n");
    Write("left/u.txt", utf16);
    Start();
    struct Case {
        const char* file;
        int column;
        std::int64_t from, to;  // the selection; equal: none
        const char* copied;
    };
    const Case cases[] = {
        {"t.txt", 5, 4, 10, "foo_9x"}, {"t.txt", 0, 0, 3, "abc"}, {"t.txt", 3, 0, 0, ""},
        {"u.txt", 1, 2, 12, "Gr\xC3\xBC\xC3\x9F" "e"}, {"u.txt", 8, 14, 26, "Welt_1"}, {"u.txt", 5, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " column " + std::to_string(c.column));
        TLister* v = ViewWithF3(c.file);
        ASSERT_NE(v, nullptr);
        if (std::string(c.file) == "u.txt")
            ASSERT_EQ(v->file.mode, kvviewer::kModeUnicode);
        QWindow* window = realform::WindowOf(v->Widget());
        const QPoint at = CharPoint(v, 0, c.column);
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, at);
        Settle();
        EXPECT_EQ(v->selEnd - v->selStart, c.to - c.from);
        if (c.to > c.from) {
            EXPECT_EQ(v->selStart, c.from);
            Key(Qt::Key_C, Qt::ControlModifier);
            EXPECT_EQ(Clipboard(), c.copied) << "a UTF-16 word is copied as UTF-8";
        }
        Key(Qt::Key_Escape);
        ASSERT_TRUE(WaitFor([] { return QGuiApplication::focusWindow() == realform::WindowOf(Korvane->Widget()); }));
    }
    // The whole UTF-16 file copies as its UTF-8 text, without the mark.
    TLister* v = ViewWithF3("u.txt");
    ASSERT_NE(v, nullptr);
    Key(Qt::Key_A, Qt::ControlModifier);
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard(), "Gr\xC3\xBC\xC3\x9F" "e Welt_1\r\nzwei\r\n");
}

// The window opens where [Lister] x, y, dx and dy put it ("Save position" writes them); without
// dx and dy at its designed place.
TEST_F(RealViewKeys, TheWindowOpensAtTheStoredPosition)
{
    Write("left/t.txt", "text\r\n");
    Start();
    struct Case {
        const char *x, *y, *dx, *dy;
        int left, top, width, height;
    };
    const Case cases[] = {
        {"100", "50", "500", "300", 100, 50, 500, 300},
        {nullptr, nullptr, "420", "330", 40, 40, 420, 330},
        {"100", "50", "500", nullptr, 40, 40, 640, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dx) + "," + (c.dy ? c.dy : "-"));
        for (auto [key, value] : {std::pair{"x", c.x}, {"y", c.y}, {"dx", c.dx}, {"dy", c.dy}})
            WritePrivateProfileString("Lister", key, value, SettingsFilePath);
        TLister* v = ViewWithF3("t.txt");
        ASSERT_NE(v, nullptr);
        const TListerForm* form = v->Form();
        EXPECT_EQ(form->Left(), c.left);
        EXPECT_EQ(form->Top(), c.top);
        EXPECT_EQ(form->Width(), c.width);
        EXPECT_EQ(form->Height(), c.height);
        Key(Qt::Key_Escape);
        ASSERT_TRUE(WaitFor([] { return QGuiApplication::focusWindow() == realform::WindowOf(Korvane->Widget()); }));
    }
}

// A file gone since the panel listed it: the box names it and the window closes.
TEST_F(RealViewKeys, AFileThatCannotBeOpenedSaysSoAndTheWindowCloses)
{
    Write("left/gone.txt", "soon gone\r\n");
    Start();
    std::filesystem::remove(world.home + "/left/gone.txt");
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    CursorTo("gone.txt");
    Press(Qt::Key_F3);
    ASSERT_TRUE(WaitFor([this] { return UnusedAnswers() == 0; }));
    ASSERT_EQ(answeredTexts.size(), 1u);
    EXPECT_EQ(answeredTexts[0], std::string(LangStr(30002)) + ": c:\\left\\gone.txt");
    EXPECT_TRUE(WaitFor([] {
        return std::none_of(ViewerWindowList.begin(), ViewerWindowList.end(),
                            [](HWND h) { return ListerOfWindow(h) != nullptr; });
    })) << "the window closed";
}

}  // namespace
