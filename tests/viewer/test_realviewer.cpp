// The file viewer as a user meets it: the quick view over a panel (Ctrl+Q, the Show menu, user
// keys for 104/204), CM_LIST from the Start menu, and inside a viewer window the keys and the
// mouse: next and previous file, select all and copy, find and find next, End, a drag below the
// window.
#include "viewer/viewerform.h"

#include <QMenu>
#include <QScrollBar>

#include <fstream>

#include "foundation/fileio.h"
#include "mainwin/ftpbar.h"
#include "mainwin/quickview.h"
#include "platform/win16/clipboard.h"
#include "platform/win16/globalmem.h"
#include "platform/win16/profile.h"
#include "foundation/settings.h"
#include "viewer/listunit.h"
#include "app/programmain.h"

namespace {

using realform::Stroke;

class RealViewer : public RealViewerForm {
protected:
    static TLister* QuickPane() { return ListerOfWindow(QuickViewWindow()); }
    // The viewer window the user has in front, and its pane drawn.
    static TLister* FrontViewer()
    {
        TLister* v = ViewerWindowList.empty() ? nullptr : ListerOfWindow(ViewerWindowList.back());
        if (v != nullptr)
            WaitFor([v] { return !v->paintedLines.empty(); });
        return v;
    }
    HWND Open(const std::string& directory, const std::string& files)
    {
        const HWND h = OpenViewer(Korvane->Handle(), directory, files, false);
        ViewerWindowList.push_back(h);
        WaitFor([] { return QGuiApplication::focusWindow() != MainWindow0(); });
        return h;
    }
    static QWindow* MainWindow0() { return realform::WindowOf(Korvane->Widget()); }
    // "Show" and "Start" share the letter S: their menus are reached from Help (Alt+H) with Left,
    // `steps` menus to the left; then the item is chosen with Down and Enter.
    void ChooseLeftOfHelp(int steps, const std::string& item)
    {
        Press(Qt::Key_H, Qt::AltModifier);
        for (int i = 0; i < steps; ++i) {
            auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(open, nullptr);
            QTest::keyClick(open, Qt::Key_Left);
        }
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        auto shown = [menu] { return menu->activeAction() ? menu->activeAction()->text().remove('&').toStdString() : ""; };
        for (int i = 0; i < 60 && shown() != item; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        ASSERT_EQ(shown(), item);
        QTest::keyClick(menu, Qt::Key_Return);
        Settle();
    }
    static std::string Lines(int count, const char* word)
    {
        std::string s;
        for (int i = 0; i < count; ++i)
            s += std::string(word) + " " + std::to_string(i) + "\r\n";
        return s;
    }
};

TEST_F(RealViewer, CtrlQShowsTheCursorFilesFirstScreenAndADirectorysCounts)
{
    Write("left/a.txt", "first line\r\nsecond line\r\n");
    Write("left/sub/x.bin", std::string(100, 'x'));
    Write("left/sub/y.bin", std::string(257, 'y'));
    Start();
    CursorTo("a.txt");
    Press(Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(QuickViewOpen());
    TLister* pane = QuickPane();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(WaitFor([pane] { return pane->paintedLines.size() >= 2; }));
    EXPECT_EQ(pane->paintedLines[0], "first line");
    EXPECT_EQ(pane->paintedLines[1], "second line");

    CursorTo("sub");
    ASSERT_TRUE(WaitFor([pane] {
        return !pane->paintedLines.empty() && pane->paintedLines[0].find("sub") != std::string::npos;
    }));
    std::string shown;
    for (const std::string& line : pane->paintedLines)
        shown += line + "\n";
    EXPECT_NE(shown.find("357"), std::string::npos) << shown;  // 100 + 257 bytes
    Press(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(QuickViewOpen());
}

// F3 on a file another program holds open: the box says so in the language file's words, titled
// with the file's name; the main window owns it, no empty viewer window stands behind it, and the
// viewer window closes.
TEST_F(RealViewer, F3OnAFileHeldElsewhereSaysSoOverTheMainWindow)
{
    Write("left/held.txt", "held");
    Write("lang/kldm_deu.lng", "0=Kein Zugriff auf %s!\r\n");
    WritePrivateProfileString("Configuration", "LanguageIni", "C:\\lang\\kldm_deu.lng", SettingsFilePath);
    Start();
    const FsHandle held = FsOpen("C:\\left\\held.txt", fmOpenReadWrite | fmShareExclusive);
    ASSERT_EQ(LastFileError, 0);
    auto viewerWindows = [] {
        std::vector<QWidget*> shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle().startsWith("Lister"))
                shown.push_back(w);
        return shown;
    };
    QWidget* boxOwner = nullptr;
    std::vector<QRect> viewersAtTheBox;
    AnswerNextDialog({Stroke::Do([&](QWidget* box) {
                          boxOwner = box->parentWidget() != nullptr ? box->parentWidget()->window() : nullptr;
                          for (QWidget* w : viewerWindows())
                              viewersAtTheBox.push_back(w->frameGeometry());
                      }),
                      Stroke(Qt::Key_Return)});
    CursorTo("held.txt");
    Press(Qt::Key_F3);
    EXPECT_TRUE(WaitFor([this] { return UnusedAnswers() == 0 && !answeredTexts.empty(); }));
    EXPECT_TRUE(WaitFor([&] { return viewerWindows().empty(); })) << "the viewer window closes";
    FsClose(held);
    EXPECT_EQ(answeredTexts, std::vector<std::string>{"c:\\left\\held.txt: Kein Zugriff auf c:\\left\\held.txt!"});
    EXPECT_EQ(boxOwner, Korvane->Widget());
    for (const QRect& frame : viewersAtTheBox)
        EXPECT_TRUE(frame.right() < 0 && frame.bottom() < 0)
            << "off the screen while the box is up: " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
            << frame.height();
}

// In the quick view N and P move the panel's cursor, and the pane follows it.
TEST_F(RealViewer, NAndPInTheQuickViewStepThePanelsCursor)
{
    Write("left/a.txt", "text of a\r\nx\r\n");
    Write("left/b.txt", "text of b\r\ny\r\n");
    Start();
    CursorTo("a.txt");
    Press(Qt::Key_Q, Qt::ControlModifier);
    TLister* pane = QuickPane();
    ASSERT_NE(pane, nullptr);
    Press(Qt::Key_Tab);
    ASSERT_TRUE(WaitFor([pane] { return pane->Focused(); })) << "Tab gives the pane the focus";
    const auto first = [pane] { return pane->paintedLines.empty() ? std::string() : pane->paintedLines[0]; };
    PressInFocusWindow(Qt::Key_N);
    EXPECT_TRUE(WaitFor([&] { return first() == "text of b"; })) << first();
    PressInFocusWindow(Qt::Key_P);
    EXPECT_TRUE(WaitFor([&] { return first() == "text of a"; })) << first();
    EXPECT_TRUE(pane->Focused()) << "the keys stay with the pane";
}

TEST_F(RealViewer, TheShowMenusQuickViewPanelTogglesIt)
{
    Write("left/a.txt", "alpha\r\nbeta\r\n");
    Start();
    CursorTo("a.txt");
    ChooseLeftOfHelp(3, "Quick View Panel");
    ASSERT_TRUE(QuickViewOpen());
    EXPECT_TRUE(QuickViewCovers(RightPanel));
    ChooseLeftOfHelp(3, "Quick View Panel");
    EXPECT_FALSE(QuickViewOpen());
}

TEST_F(RealViewer, UserKeysFor104And204OpenItInThatPanel)
{
    Write("left/a.txt", "from the left\r\nx\r\n");
    Write("right/b.txt", "from the right\r\ny\r\n");
    WritePrivateProfileString("Shortcuts", "C+F11", "104", SettingsFilePath);
    WritePrivateProfileString("Shortcuts", "C+F12", "204", SettingsFilePath);
    Start();
    struct Case {
        Qt::Key key;
        PanelSide covered;
        const char* firstLine;
    };
    for (const Case& c : {Case{Qt::Key_F11, LeftPanel, "from the right"}, Case{Qt::Key_F12, RightPanel, "from the left"}}) {
        SCOPED_TRACE(c.firstLine);
        ClickRow(OtherSide(c.covered), RowOf(OtherSide(c.covered), c.covered == LeftPanel ? "b.txt" : "a.txt"));
        Press(c.key, Qt::ControlModifier);
        ASSERT_TRUE(QuickViewOpen());
        EXPECT_TRUE(QuickViewCovers(c.covered));
        TLister* pane = QuickPane();
        ASSERT_NE(pane, nullptr);
        ASSERT_TRUE(WaitFor([pane] { return !pane->paintedLines.empty(); }));
        EXPECT_EQ(pane->paintedLines[0], c.firstLine);
        Press(Qt::Key_Q, Qt::ControlModifier);
        ASSERT_FALSE(QuickViewOpen());
    }
}

TEST_F(RealViewer, CmListFromTheStartMenuOpensTheViewer)
{
    Write("left/a.txt", "listed text\r\nmore\r\n");
    WritePrivateProfileString("user", "menu1", "View it", SettingsFilePath);
    WritePrivateProfileString("user", "cmd1", "CM_LIST c:\\left\\a.txt", SettingsFilePath);
    Start();
    ChooseLeftOfHelp(1, "View it");
    TLister* v = FrontViewer();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->paintedLines[0], "listed text");
    EXPECT_EQ(v->Form()->Caption(), "Lister - [c:\\left\\a.txt]");
}

TEST_F(RealViewer, NextPreviousAndBackspaceCycleTheList)
{
    for (const char* n : {"a", "b", "c"})
        Write(std::string("left/") + n, std::string("file ") + n + "\r\nend\r\n");
    Start();
    Open("c:\\left\\", "a\tb\tc");
    TLister* v = FrontViewer();
    ASSERT_NE(v, nullptr);
    auto shown = [v] {
        Settle();
        return v->list.currentName;
    };
    EXPECT_EQ(shown(), "a");
    std::vector<std::string> seen;
    for (Qt::Key k : {Qt::Key_N, Qt::Key_N, Qt::Key_N, Qt::Key_P, Qt::Key_Backspace, Qt::Key_Backspace}) {
        Key(k);
        seen.push_back(shown());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"b", "c", "a", "c", "b", "a"}));
    ASSERT_TRUE(WaitFor([v] { return !v->paintedLines.empty() && v->paintedLines[0] == "file a"; }));
}

TEST_F(RealViewer, SelectAllAndCopyGiveTheFilesBytes)
{
    const std::string text = "line one\r\nline two\r\nlast";
    const std::string dos = "Gr\x81\xE1" "e aus \x84gypten\r\nzweite \x94 Zeile\r\n";
    Write("left/t.txt", text);
    Write("left/dos.txt", dos);
    Start();
    struct Case {
        const char* name;
        std::string bytes;
        UINT format;
    };
    // A DOS text is shown with the ASCII font and copied as OEM text.
    for (const Case& c : {Case{"t.txt", text, CF_TEXT}, Case{"dos.txt", dos, CF_OEMTEXT}}) {
        SCOPED_TRACE(c.name);
        Open("c:\\left", c.name);
        ASSERT_NE(FrontViewer(), nullptr);
        Key(Qt::Key_A, Qt::ControlModifier);
        Key(Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(Clipboard(c.format), c.bytes);
        Key(Qt::Key_Escape);
    }
}

TEST_F(RealViewer, CopyCutsAt65300BytesAndSaysSo)
{
    std::string big;
    for (int i = 0; big.size() < 65400; ++i)
        big += "row " + std::to_string(i) + "\r\n";
    big.resize(65400);  // more than 65300, less than 65534: the copy is cut all the same
    Write("left/big.txt", big);
    Start();
    Open("c:\\left", "big.txt");
    ASSERT_NE(FrontViewer(), nullptr);
    Key(Qt::Key_A, Qt::ControlModifier);
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(UnusedAnswers(), 0u) << "the warning came";
    const std::string copied = Clipboard(CF_TEXT);
    EXPECT_EQ(copied.size(), 65300u);
    EXPECT_EQ(copied, big.substr(0, 65300));
}

TEST_F(RealViewer, F7FindsAndF3AndShiftF3GoOnAndBack)
{
    std::string text;
    std::vector<std::int64_t> hits;
    for (int i = 0; i < 3000; ++i) {
        if (i % 700 == 5) {
            hits.push_back(static_cast<std::int64_t>(text.size()) + 4);
            text += "xx  needle here\r\n";
        } else {
            text += "plain line " + std::to_string(i) + "\r\n";
        }
    }
    Write("left/hay.txt", text);
    Start();
    Open("c:\\left", "hay.txt");
    TLister* v = FrontViewer();
    ASSERT_NE(v, nullptr);
    AnswerNextDialog({Stroke("needle"), Stroke(Qt::Key_Return)});
    Key(Qt::Key_F7);
    EXPECT_EQ(UnusedAnswers(), 0u) << "the find dialog opened";
    std::vector<std::int64_t> found{v->search.foundPos};
    for (size_t i = 1; i < hits.size(); ++i) {
        Key(Qt::Key_F3);
        found.push_back(v->search.foundPos);
    }
    EXPECT_EQ(found, hits);
    Key(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(v->search.foundPos, hits[hits.size() - 2]);
    EXPECT_LE(v->top, v->search.foundPos);
    EXPECT_FALSE(v->paintedLines.empty());
}

// F3 in the panel opens the viewer in front: its window is the active one and its pane has the
// keyboard, so the F7 that follows searches the file instead of making a folder in the panel. The
// desktop may tell the program that it is active again (its focus moving between the program's
// windows) before it tells of the viewer's activation: the main window does not take it back.
TEST_F(RealViewer, F3OpensTheViewerInFrontAndTheNextKeysGoToIt)
{
    Write("left/a.txt", "first line\r\nxx target here\r\n");
    Start();
    CursorTo("a.txt");
    QTest::keyClick(MainWindow(), Qt::Key_F3);
    ASSERT_TRUE(Application->OnActivate);
    Application->OnActivate(Application);
    Settle();
    TLister* v = FrontViewer();
    ASSERT_NE(v, nullptr);
    QWidget* viewer = v->Widget()->window();
    EXPECT_TRUE(WaitFor([viewer] { return QApplication::activeWindow() == viewer; })) << "the viewer is the active window";
    EXPECT_EQ(QApplication::focusWidget(), v->Widget()) << "its pane has the keyboard";
    // The desktop still reports the main window active while the program has given the activation
    // to the viewer; then it tells the program that it is active: the main window leaves it.
    QWidget* main = Korvane->Widget()->window();
    main->activateWindow();
    ASSERT_TRUE(WaitFor([main] { return QApplication::activeWindow() == main; }));
    const HWND viewerHandle = ViewerWindowList.back();
    kvwin::SetActiveHandle(viewerHandle);
    Application->OnActivate(Application);
    EXPECT_EQ(kvwin::LastActivatedHandle(), viewerHandle) << "the main window took the activation back";
    viewer->activateWindow();
    ASSERT_TRUE(WaitFor([viewer] { return QApplication::activeWindow() == viewer; }));
    AnswerNextDialog({Stroke("target"), Stroke(Qt::Key_Return)});
    Key(Qt::Key_F7);
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(v->search.foundPos, 15) << "the viewer found the text";
    EXPECT_FALSE(Exists("left/target")) << "no folder was made in the panel";
}

TEST_F(RealViewer, EndShowsTheEndOfAFilePastFourGiB)
{
    const std::string path = world.home + "/left/huge.log";
    {
        std::ofstream out(path, std::ios::binary);
        out << "start of the log\r\n";
    }
    std::filesystem::resize_file(path, 5LL << 30);
    {
        std::ofstream out(path, std::ios::binary | std::ios::app);
        for (int i = 0; i < 40; ++i)
            out << "tail line " << i << "\r\n";
    }
    Start();
    Open("c:\\left", "huge.log");
    TLister* v = FrontViewer();
    ASSERT_NE(v, nullptr);
    Key(Qt::Key_End);
    ASSERT_TRUE(WaitFor([v] {
        return !v->paintedLines.empty() && v->paintedLines.back().find("tail line 39") != std::string::npos;
    })) << (v->paintedLines.empty() ? "" : v->paintedLines.back());
    EXPECT_GT(v->top, 4LL << 30);
    EXPECT_EQ(v->top, v->maxTop);
    Key(Qt::Key_Home);
    EXPECT_EQ(v->top, 0);
}

TEST_F(RealViewer, ADragBelowTheWindowScrollsToTheEnd)
{
    Write("left/long.txt", Lines(400, "row"));
    Start();
    Open("c:\\left", "long.txt");
    TLister* v = FrontViewer();
    ASSERT_NE(v, nullptr);
    ASSERT_GT(v->maxTop, 0);
    QWidget* w = v->Widget();
    QWindow* window = realform::WindowOf(w);
    const QPoint inside = w->mapTo(w->window(), QPoint(20, 5));
    const QPoint below = w->mapTo(w->window(), QPoint(20, w->height() + 10));
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, inside);
    QTest::mouseMove(window, below);
    EXPECT_TRUE(WaitFor([v] { return v->top == v->maxTop; })) << v->top << " of " << v->maxTop;
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, below);
    Settle();
    EXPECT_LT(v->selStart, 5) << "from the point pressed";
    EXPECT_GT(v->selEnd, v->maxTop) << "to the last page";
}

// The digit keys switch the display mode, W the Wrap of a long line.
TEST_F(RealViewer, DigitKeysSwitchTheModeAndWWrapsALongLine)
{
    Write("left/m.txt", "AB" + std::string(300, 'x') + "\r\nshort\r\n");
    Start();
    Open("c:\\left", "m.txt");
    TLister* v = FrontViewer();
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->file.mode, kvviewer::kModeText);
    EXPECT_EQ(v->paintedLines[0].size(), 81u) << "wrapped at the text width";
    Key(Qt::Key_W);
    ASSERT_TRUE(WaitFor([v] { return !v->paintedLines.empty() && v->paintedLines[0].size() == 256u; }));
    EXPECT_EQ(v->paintedLines[1].size(), 46u);
    Key(Qt::Key_3);
    EXPECT_EQ(v->file.mode, kvviewer::kModeHex);
    ASSERT_TRUE(WaitFor([v] { return !v->paintedLines.empty() && v->paintedLines[0].rfind("00000000: 41 42 78", 0) == 0; }))
        << (v->paintedLines.empty() ? "" : v->paintedLines[0]);
    Key(Qt::Key_1);
    EXPECT_EQ(v->file.mode, kvviewer::kModeText);
    ASSERT_TRUE(WaitFor([v] { return !v->paintedLines.empty() && v->paintedLines[0].rfind("ABxx", 0) == 0; }));
}

// The letters the Options menu shows for the fonts pick them in a viewer window.
TEST_F(RealViewer, TheFontLettersPickTheFontInAViewerWindow)
{
    Write("left/f.txt", "font\r\n");
    Start();
    Open("c:\\left", "f.txt");
    TLister* v = FrontViewer();
    ASSERT_NE(v, nullptr);
    struct Case {
        Qt::Key key;
        int kind;
        const char* item;
    };
    for (const Case& c : {Case{Qt::Key_S, kvviewer::kFontAscii, "OptionsASCII"},
                          Case{Qt::Key_V, kvviewer::kFontVariable, "OptionsVariable"},
                          Case{Qt::Key_A, kvviewer::kFontAnsi, "OptionsANSI"}}) {
        SCOPED_TRACE(c.item);
        Key(c.key);
        EXPECT_EQ(v->file.fontKind, c.kind);
        EXPECT_TRUE(v->Form()->Item(c.item)->Checked);
    }
}

// The window's scroll bar moves the view, shows where it is (0..1000) and hides when all fits.
TEST_F(RealViewer, TheScrollBarMovesTheViewAndFollowsIt)
{
    Write("left/long.txt", Lines(400, "row"));
    Write("left/short.txt", Lines(3, "row"));
    Start();
    Open("c:\\left", "long.txt\tshort.txt");
    TLister* v = FrontViewer();
    ASSERT_NE(v, nullptr);
    auto* bar = v->Widget()->findChild<QScrollBar*>("kv_vscroll");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    // A click on the bar's arrows, through the window as the desktop delivers it.
    QWindow* window = realform::WindowOf(v->Widget());
    const auto click = [&](QPoint inBar) {
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, bar->mapTo(bar->window(), inBar));
        Settle();
    };
    click(QPoint(bar->width() / 2, bar->height() - 3));
    const std::int64_t down = v->top;
    EXPECT_GT(down, 0) << "the arrow at the bottom";
    EXPECT_EQ(v->paintedLines.empty() ? "" : v->paintedLines[0], "row 1") << "one line";
    click(QPoint(bar->width() / 2, 3));
    EXPECT_EQ(v->top, 0) << "the arrow at the top";
    Key(Qt::Key_End);
    EXPECT_EQ(bar->value(), 1000);
    Key(Qt::Key_Home);
    EXPECT_EQ(bar->value(), 0);
    Key(Qt::Key_N);
    EXPECT_EQ(v->list.currentName, "short.txt");
    EXPECT_FALSE(bar->isVisible());
}

// The title a desktop shows for a window: Qt's platform windows add the application's display
// name, when the program named one, to every title that does not already end with it.
std::string DesktopTitle(const QWidget* widget)
{
    const QString title = widget->window()->windowTitle();
    const QString name = QGuiApplication::applicationDisplayName();
    const bool named = name != QCoreApplication::applicationName();
    return (named && !title.endsWith(name) ? title + QString::fromUtf8(" \u2014 ") + name : title).toStdString();
}

// The caption of the program's form that this top-level widget shows; empty when none.
std::string FormCaption(const QWidget* widget)
{
    for (int i = 0; i < Screen->FormCount(); ++i)
        if (Screen->Forms(i)->Widget() == widget->window())
            return Screen->Forms(i)->Caption();
    return {};
}

// Task bars, window lists and scripts find a window by its caption: the main form, a viewer and a
// dialog carry exactly the title the program gave them, with the program's own start-up naming.
TEST_F(RealViewer, WindowsCarryExactlyTheTitlesTheProgramSets)
{
    SetProgramTitle();
    Write("left/page.txt", "text\r\n");
    Start();
    const std::string mainCaption = Korvane->Caption();
    ASSERT_FALSE(mainCaption.empty());
    EXPECT_EQ(DesktopTitle(Korvane->Widget()), mainCaption);

    std::string dialogCaption = "(none)", dialogShown;
    AnswerNextDialog({Stroke::Do([&](QWidget* dialog) {
                          dialogCaption = FormCaption(dialog);
                          dialogShown = DesktopTitle(dialog);
                      }),
                      Stroke(Qt::Key_Escape)});
    Press(Qt::Key_F7);
    EXPECT_EQ(UnusedAnswers(), 0u) << "F7 opens the new-folder dialog";
    EXPECT_FALSE(dialogCaption.empty());
    EXPECT_EQ(dialogShown, dialogCaption);

    TLister* v = ViewWithF3("page.txt");
    ASSERT_NE(v, nullptr);
    const std::string viewerCaption = FormCaption(v->Widget());
    EXPECT_NE(viewerCaption.find("page.txt"), std::string::npos) << viewerCaption;
    EXPECT_EQ(DesktopTitle(v->Widget()), viewerCaption);
}

}  // namespace
