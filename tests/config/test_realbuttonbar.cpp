// The button bar in the real main form: shown from the bar file, a click runs its entry, a press
// on one button and a release on another runs nothing, a sub-bar loads in its place, a user
// command gets its arguments whole, and the bar wraps into a second row in a narrow window.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "config/buttonbar.h"
#include "config/buttonbardlg.h"
#include "foundation/mainport.h"
#include "foundation/startconfig.h"
#include "mainwin/dispatch.h"
#include "mainwin/listmouse.h"
#include "panels/dragdrop.h"
#include "config/barfile.h"
#include "foundation/cmdlist.h"
#include "foundation/fileio.h"
#include "platform/win16/sysinfo.h"
#include "foundation/commandentry.h"
#include "mainwin/realform.h"
#include "platform/vcl/forms.h"
#include "platform/win16/commdlg.h"
#include "foundation/fileio.h"
#include "platform/win16/profile.h"
#include "platform/win16/shellicon.h"
#include "platform/win16/ticks.h"
#include "remote/ftpsession.h"
#include "remote/recording_transport.h"
#include "foundation/registrations.h"
#include "foundation/smallctl.h"
#include "platform/vcl/bridge.h"

namespace fs = std::filesystem;
using realform::Stroke;

namespace {

// Icons of the bar: none needed; a missing icon file leaves the button's face.
const char* const kBar =
    "[Buttonbar]\r\nButtoncount=6\r\n"
    "button1=x.ico\r\ncmd1=cm_SelectAll\r\n"
    "button2=x.ico\r\ncmd2=cm_UnselectAll\r\n"
    "button3=\r\n"
    "button4=x.ico\r\ncmd4=C:\\prog\\sub.bar\r\n"
    "button5=x.ico\r\ncmd5=C:\\prog\\recorder\r\nparam5=-v %N\r\npath5=C:\\out\r\n"
    "button6=x.ico\r\ncmd6=cm_SelectAll\r\n";

class RealButtonBar : public RealFormTest {
protected:
    void SetUp() override
    {
        RealFormTest::SetUp();
        fs::create_directories(world.home + "/prog");
        fs::create_directories(world.home + "/out");
        fs::copy_file(std::string(KV_PROGRAM_DIR) + "/korvane.inc", world.home + "/prog/korvane.inc");
        fs::copy_file(KV_ARGV_RECORDER, world.home + "/prog/recorder");
        WriteHost("prog/default.bar", kBar);
        WriteHost("prog/sub.bar", "[Buttonbar]\r\nButtoncount=2\r\nbutton1=x.ico\r\ncmd1=C:\\prog\\default.bar\r\n"
                                  "button2=x.ico\r\ncmd2=cm_SelectAll\r\n");
        kvfoundation::OverrideProgramFileName("C:\\prog\\korvane");
        // The clipboard is the desktop's: another test's bar entry may still be on it.
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override
    {
        RealFormTest::TearDown();
        kvfoundation::OverrideProgramFileName(std::nullopt);
    }
    void WriteHost(const std::string& rel, const std::string& text)
    {
        std::ofstream(world.home + "/" + rel, std::ios::binary) << text;
    }
    TButtonBar* Bar() const { return dynamic_cast<TButtonBar*>(Korvane->ButtonBar()); }
    // Whether the picture the bar shows after a change is the bar its file now draws: the file
    // loaded again without the cache gives the full drawing.
    bool PictureIsTheFullDrawing() const
    {
        const QImage shown = Bar()->Picture();
        const std::string file = Bar()->BarFile();
        Bar()->LoadBar(file.c_str(), true);
        return shown == Bar()->Picture();
    }
    // The text of the tooltip on the screen (empty when none shows).
    static std::string ShownTip()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            const auto* bridge = dynamic_cast<vcl::BridgeBase*>(window);
            const auto* tip = bridge != nullptr ? dynamic_cast<TToolTip*>(bridge->control) : nullptr;
            if (tip != nullptr && window->isVisible())
                return tip->Caption();
        }
        return {};
    }
    // The middle of entry k (from 1) in the bar's first row.
    QPoint ButtonPoint(int k) const
    {
        auto width = [this](int i) { return Bar()->CommandNumber(i) != 0 ? Bar()->ButtonSize() : Bar()->SeparatorWidth(); };
        int x = 0;
        for (int i = 1; i < k; ++i)
            x += width(i);
        return QPoint(x + width(k) / 2, Bar()->ButtonSize() / 2);
    }
    void ClickBar(QPoint at)
    {
        QTest::mouseClick(Bar()->Widget(), Qt::LeftButton, Qt::NoModifier, at);
        Settle();
    }
    // Right-clicks a point of the bar and chooses the item of this caption in its menu with the
    // mouse, as a user does; the captions the menu offered are kept.
    void ChooseOnBar(QPoint at, const std::string& caption)
    {
        menuCaptions.clear();
        QTimer::singleShot(0, [this, caption] { ChooseInOpenMenu(caption, 0); });
        QTest::mousePress(Bar()->Widget(), Qt::RightButton, Qt::NoModifier, at);
        QTest::mouseRelease(Bar()->Widget(), Qt::RightButton, Qt::NoModifier, at);
        Settle();
    }
    void ChooseInOpenMenu(const std::string& caption, int tries)
    {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            if (tries < 400)
                QTimer::singleShot(5, [this, caption, tries] { ChooseInOpenMenu(caption, tries + 1); });
            return;
        }
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions()) {
            const std::string text = a->text().remove('&').toStdString();
            menuCaptions.push_back(a->isSeparator() ? "-" : (a->isEnabled() ? text : "(" + text + ")"));
            if (text == caption && chosen == nullptr)
                chosen = a;
        }
        if (chosen != nullptr)
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(chosen).center());
        else
            QTest::keyClick(menu, Qt::Key_Escape);
    }
    std::string Cmd(int k) const { return ReadEntryValue(BarNow().c_str(), "Buttonbar", EntryKey::Cmd, k); }
    int Count() const { return GetPrivateProfileInt("Buttonbar", "Buttoncount", 0, BarNow().c_str()); }
    // A changed bar is the user's: its copy in the Windows directory; the shipped one until then.
    static std::string UserBar()
    {
        char windows[MAX_PATH] = {};
        GetWindowsDirectory(windows, sizeof windows);
        return std::string(windows) + "\\default.bar";
    }
    static std::string BarNow()
    {
        const std::string own = UserBar();
        return FsPathKind(own.c_str()) == 1 ? own : "C:\\prog\\default.bar";
    }
    static std::string HostOfUserBar() { return kvhost::HostPathOf(UserBar()).value_or(""); }
    static std::string UserFolderHost() { return fs::path(HostOfUserBar()).parent_path().string(); }

    // Drags the entry under the active panel's cursor onto a point of the bar with the left
    // button, as a user does: a press on its row held past the drag delay, a move of a row away,
    // then a move over the bar and the release there, which the drag's own loop takes in.
    void DragCursorEntryToBar(QPoint at)
    {
        const PanelSide side = ActiveSide();
        QWidget* list = ListWidget(side);
        const int row = GetCursorIndex(side);
        RECT r{};
        PanelListItemRect(side, row, r);
        const QPoint from = RowPoint(side, row);
        const QPoint away = from + QPoint(0, r.bottom - r.top);
        QTest::mousePress(list, Qt::LeftButton, Qt::NoModifier, from);
        ListMouse.pressTime = GetTickCount() - 1000;
        ReleaseOnBarOnceDragging(at, 0);
        QCursor::setPos(list->mapToGlobal(away));
        QTest::mouseMove(list, away);
        Settle();
        EXPECT_EQ(DragActive, 0) << "the drag ended";
    }
    void ReleaseOnBarOnceDragging(QPoint at, int tries)
    {
        QTimer::singleShot(tries == 0 ? 0 : 5, [this, at, tries] {
            if (DragActive == 0) {
                if (tries < 400)
                    ReleaseOnBarOnceDragging(at, tries + 1);
                return;
            }
            QWidget* bar = Bar()->Widget();
            QCursor::setPos(bar->mapToGlobal(at));
            QTest::mouseMove(bar, at);
            QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, at);
        });
    }
    // A point on the bar's free end, right of its last entry.
    QPoint FreeEnd() const { return QPoint(Bar()->BarWidth() + Bar()->ButtonSize() / 2, Bar()->ButtonSize() / 2); }
    std::vector<std::string> menuCaptions;

    // Waits until the recorder wrote its arguments (it writes them once and ends).
    std::vector<std::string> RecordedArgs()
    {
        const std::string file = world.home + "/out/argv.txt";
        for (int i = 0; i < 4000 && !fs::exists(file); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::ifstream in(file);
        std::vector<std::string> args;
        for (std::string line; std::getline(in, line);)
            args.push_back(line);
        return args;
    }
};

TEST_F(RealButtonBar, AClickRunsItsCommandAndAPressReleasedElsewhereRunsNothing)
{
    Write("left/a.txt");
    Write("left/b.txt");
    Start();
    ASSERT_NE(Bar(), nullptr) << "the bar of the bar file is shown";
    EXPECT_EQ(Bar()->Count(), 6);
    EXPECT_EQ(Bar()->Height(), Bar()->ButtonSize());
    ASSERT_TRUE(Bar()->Widget()->isVisible());

    QTest::mousePress(Bar()->Widget(), Qt::LeftButton, Qt::NoModifier, ButtonPoint(1));
    QTest::mouseRelease(Bar()->Widget(), Qt::LeftButton, Qt::NoModifier, ButtonPoint(2));
    Settle();
    EXPECT_TRUE(SelectedNames(LeftPanel).empty()) << "released on another button";

    ClickBar(ButtonPoint(1));
    EXPECT_EQ(SelectedNames(LeftPanel), (std::vector<std::string>{"a.txt", "b.txt"}));
    ClickBar(ButtonPoint(3));
    EXPECT_EQ(SelectedNames(LeftPanel).size(), 2u) << "a separator runs nothing";
    ClickBar(ButtonPoint(2));
    EXPECT_TRUE(SelectedNames(LeftPanel).empty());
}

TEST_F(RealButtonBar, ASubBarLoadsInPlaceAndLeadsBack)
{
    Start();
    ASSERT_NE(Bar(), nullptr);
    ClickBar(ButtonPoint(4));
    EXPECT_EQ(Bar()->BarFile(), "C:\\prog\\sub.bar");
    EXPECT_EQ(Bar()->Count(), 2);
    ClickBar(ButtonPoint(1));
    EXPECT_EQ(Bar()->BarFile(), "C:\\prog\\default.bar");
    EXPECT_EQ(Bar()->Count(), 6);
}

TEST_F(RealButtonBar, AUserCommandGetsItsArgumentsWholeWithoutAShell)
{
    const std::string hostile = "$(touch pwned) a;b`c`&'d'.txt";
    Write("left/" + hostile);
    Start();
    ASSERT_NE(Bar(), nullptr);
    CursorTo(hostile);
    ClickBar(ButtonPoint(5));
    EXPECT_EQ(RecordedArgs(), (std::vector<std::string>{"-v", hostile}));
    EXPECT_FALSE(fs::exists(world.home + "/out/pwned"));
    EXPECT_FALSE(fs::exists(world.home + "/left/pwned"));
}

// What a button's program made shows in the panel once the program ends, without F2.
TEST_F(RealButtonBar, WhatAButtonsProgramMadeShowsWhenItEnds)
{
    Start({"L=c:\\out", "R=c:\\right"});
    ASSERT_NE(Bar(), nullptr);
    ClickBar(ButtonPoint(5));
    EXPECT_FALSE(RecordedArgs().empty()) << "the program ran";
    EXPECT_TRUE(QTest::qWaitFor([] {
        kvwin::ProcessMessages();
        return RowOf(LeftPanel, "argv.txt") != -1;
    }, 10000)) << "the panel lists the file the program wrote";
}

// A click on a bar button leaves the keys with the panel: after the dialog the button opened, a
// key moves the panel's cursor.
TEST_F(RealButtonBar, KeysReachThePanelAfterAButtonsDialog)
{
    std::string bar = kBar;
    bar.replace(bar.find("cmd6=cm_SelectAll"), 17, "cmd6=cm_MakeDirectory");
    WriteHost("prog/default.bar", bar);
    Write("left/a.txt");
    Write("left/b.txt");
    Start();
    ASSERT_NE(Bar(), nullptr);
    CursorTo("a.txt");
    AnswerNextDialog({Stroke(Qt::Key_Escape)});
    ClickBar(ButtonPoint(6));
    EXPECT_EQ(UnusedAnswers(), 0u) << "the button opened its dialog";
    Press(Qt::Key_Down);
    EXPECT_EQ(GetCursorIndex(LeftPanel), RowOf(LeftPanel, "b.txt")) << "Down moved the panel's cursor";
    EXPECT_EQ(QApplication::focusWidget(), ListWidget(LeftPanel));
}

TEST_F(RealButtonBar, ANarrowWindowWrapsTheBarIntoTwoRows)
{
    Start();
    ASSERT_NE(Bar(), nullptr);
    const int S = Bar()->ButtonSize();
    const int sep = Bar()->SeparatorWidth();
    // Entries: 1 and 2 at 0 and S, the separator at 2S, buttons 4, 5, 6 after it.
    const int x4 = 2 * S + sep, x5 = x4 + S, x6 = x5 + S;
    // Four buttons and the separator fit; button 5 reaches past the edge and wraps.
    const int width = x5 + S / 2;
    Korvane->SetClientWidth(width);
    Korvane->FormResize();
    Settle();
    EXPECT_EQ(Bar()->Width(), width);
    EXPECT_EQ(Bar()->Height(), 2 * S);
    Bar()->Widget()->repaint();
    EXPECT_EQ(Bar()->WrapPosition(), x5);
    struct Row { int x, y, hit, left; };
    const Row rows[] = {
        {1, 1, 1, 0},
        {S + 1, S, 2, S},
        {2 * S + 1, 2, -3, -2 * S},                 // the separator
        {x4 + 1, 3, 4, x4},
        {x5 + 1, 3, -5, -x5},                       // row 1 behind the wrap: moved to row 2
        {1, S + 2, 5, x5},                          // row 2 begins with button 5
        {S + 1, S + 2, 6, x6},
        {2 * S + 1, S + 2, -7, -(x6 + S)},          // the free end
        {-1, 2, -10000, -10000},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.x << "," << r.y);
        EXPECT_EQ(Bar()->HitTest(r.x, r.y), r.hit);
        EXPECT_EQ(Bar()->ItemLeft(r.x, r.y), r.left);
    }
    // A click on the second row runs button 6 there.
    Write("left/c.txt");
    Press(Qt::Key_F2);
    ASSERT_EQ(Names(LeftPanel).size(), 2u) << "the panel shows c.txt";
    ClickBar(QPoint(S + S / 2, S + S / 2));
    EXPECT_EQ(SelectedNames(LeftPanel), (std::vector<std::string>{"c.txt"}));
    // Wide enough again: one row.
    Korvane->SetClientWidth(x6 + S + 8);
    Korvane->FormResize();
    Settle();
    EXPECT_EQ(Bar()->Height(), S);
}

TEST_F(RealButtonBar, CopyCutPasteAndDeleteThroughTheContextMenu)
{
    Start();
    ASSERT_NE(Bar(), nullptr);
    const int S = Bar()->ButtonSize();
    // On a button: its tooltip item, Change, Delete, Cut, Copy; on the free end only Change.
    ChooseOnBar(ButtonPoint(5), "Copy");
    EXPECT_EQ(menuCaptions, (std::vector<std::string>{"C:\\prog\\recorder", "-", "Change...", "Delete",
                                                      "cd C:\\out", "-", "Cut", "Copy"}));
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              "KORVANE#BAR#DATA\r\nC:\\prog\\recorder\r\n-v %N\r\nx.ico\r\n\r\nC:\\out\r\n\r\n-1\r\n");
    // Pasted on the left half of button 1: a new first entry; the pasted entry runs nothing yet.
    ChooseOnBar(QPoint(2, S / 2), "Paste");
    EXPECT_EQ(menuCaptions.back(), "Paste");
    ASSERT_EQ(Bar()->Count(), 7);
    EXPECT_EQ(Cmd(1), "C:\\prog\\recorder");
    EXPECT_EQ(Cmd(2), "cm_SelectAll");
    EXPECT_EQ(Bar()->CommandNumber(1), -1);
    EXPECT_FALSE(fs::exists(world.home + "/out/argv.txt"));
    EXPECT_TRUE(PictureIsTheFullDrawing()) << "the patched picture is the full drawing";
    // Cut of the separator (now entry 4) and paste behind the last entry: a separator at the end.
    ChooseOnBar(ButtonPoint(4), "Cut");
    ASSERT_EQ(Bar()->Count(), 6);
    EXPECT_TRUE(PictureIsTheFullDrawing());
    const int end = Bar()->BarWidth() - 2;
    ChooseOnBar(QPoint(end, S / 2), "Paste");
    EXPECT_EQ(menuCaptions, (std::vector<std::string>{"Change...", "-", "Paste"}));
    ASSERT_EQ(Bar()->Count(), 7);
    EXPECT_EQ(Bar()->CommandNumber(7), 0);
    EXPECT_TRUE(PictureIsTheFullDrawing());
    // Delete asks first; No keeps the entry, Yes removes it.
    AnswerNextDialog({Qt::Key_N});
    ChooseOnBar(ButtonPoint(2), "Delete");
    EXPECT_EQ(Bar()->Count(), 7);
    AnswerNextDialog({Qt::Key_Y});
    ChooseOnBar(ButtonPoint(2), "Delete");
    EXPECT_EQ(Bar()->Count(), 6);
    EXPECT_EQ(Cmd(2), "cm_UnselectAll");
    EXPECT_EQ(answeredTexts.back(), "Delete:: Delete: Select All?");
    EXPECT_TRUE(PictureIsTheFullDrawing());
    // The file holds every change, and a new start shows the same bar (from its cache).
    EXPECT_EQ(GetPrivateProfileInt("Buttonbar", "Buttoncount", 0, BarNow().c_str()), 6u);
}

TEST_F(RealButtonBar, AReadOnlyBarFileChangesNothing)
{
    Start();
    ASSERT_NE(Bar(), nullptr);
    // The user's copy of the bar, where its changes go, with a folder where the writers' lock file
    // goes: no writer gets at the file, not even root.
    fs::copy_file(world.home + "/prog/default.bar", HostOfUserBar());
    const std::string before = [&] { std::ifstream in(HostOfUserBar()); return std::string(std::istreambuf_iterator<char>(in), {}); }();
    fs::create_directory(UserFolderHost() + "/.default.bar.lock");
    AnswerNextDialog({Qt::Key_Y});
    AnswerNextDialog({Qt::Key_Return});
    ChooseOnBar(ButtonPoint(1), "Delete");
    EXPECT_EQ(Bar()->Count(), 6);
    ASSERT_FALSE(answeredTexts.empty());
    EXPECT_EQ(answeredTexts.back(), "Write error!: File write error!\n" + UserBar());
    const std::string after = [&] { std::ifstream in(HostOfUserBar()); return std::string(std::istreambuf_iterator<char>(in), {}); }();
    EXPECT_EQ(after, before);
}

// The program's folder is not the user's to write: a change on the bar goes to the user's copy in
// the Windows directory ($XDG_CONFIG_HOME/korvane), made from the shipped bar, which stays as it
// was; the next start reads the user's copy.
TEST_F(RealButtonBar, AChangedBarIsTheUsersCopyAndTheShippedOneStays)
{
    Start();
    ASSERT_NE(Bar(), nullptr);
    EXPECT_EQ(Bar()->BarFile(), "C:\\prog\\default.bar") << "the shipped bar serves first";
    AnswerNextDialog({Qt::Key_Y});
    ChooseOnBar(ButtonPoint(1), "Delete");
    EXPECT_EQ(Bar()->Count(), 5);
    const auto text = [](const std::string& host) {
        std::ifstream in(host, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(text(world.home + "/prog/default.bar"), kBar) << "the shipped bar is unchanged";
    EXPECT_EQ(GetPrivateProfileInt("Buttonbar", "Buttoncount", 0, UserBar().c_str()), 5u);
    EXPECT_EQ(ReadEntryValue(UserBar().c_str(), "Buttonbar", EntryKey::Param, 4), "-v %N") << "the other entries came along";
    EXPECT_EQ(Bar()->BarFile(), UserBar());
    Restart();
    ASSERT_NE(Bar(), nullptr);
    EXPECT_EQ(Bar()->BarFile(), UserBar());
    EXPECT_EQ(Bar()->Count(), 5);
}

TEST_F(RealButtonBar, TheCachedPictureServesTheNextStart)
{
    Start();
    ASSERT_NE(Bar(), nullptr);
    EXPECT_FALSE(Bar()->PictureFromCache());
    const QImage drawn = Bar()->Picture();
    // The picture's cache is kept in the user's folder, not beside the shipped bar.
    EXPECT_TRUE(fs::exists(UserFolderHost() + "/default.br1"));
    EXPECT_FALSE(fs::exists(world.home + "/prog/default.br1"));
    Korvane->FreeButtonBar();
    Korvane->CreateButtonBar();
    ASSERT_NE(Bar(), nullptr);
    EXPECT_TRUE(Bar()->PictureFromCache());
    EXPECT_EQ(Bar()->Picture(), drawn);
    // A changed bar file draws anew.
    WritePrivateProfileString("Buttonbar", "cmd2", "cm_Copy", "C:\\prog\\default.bar");
    Korvane->FreeButtonBar();
    Korvane->CreateButtonBar();
    ASSERT_NE(Bar(), nullptr);
    EXPECT_FALSE(Bar()->PictureFromCache());
}

// Configuration > Button Bar, chosen with the keys: an entry added in the editor is on the bar
// after OK, and on the next start.
TEST_F(RealButtonBar, TheEditorFromTheMenuRebuildsTheBarAfterOk)
{
    Start();
    ASSERT_NE(Bar(), nullptr);
    AnswerNextDialog({realform::Stroke::Click("Add"), "cm_Copy", realform::Stroke::Click("OK")});
    Press(Qt::Key_O, Qt::AltModifier);
    PressInFocusWindow(Qt::Key_Down);
    PressInFocusWindow(Qt::Key_Return);
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(answeredTitles, (std::vector<std::string>{"Change button bar"}));
    ASSERT_NE(Bar(), nullptr);
    EXPECT_EQ(Bar()->Count(), 7);
    EXPECT_EQ(Cmd(2), "cm_Copy");
    EXPECT_EQ(Bar()->CommandNumber(2), 905);
    EXPECT_EQ(Cmd(3), "cm_UnselectAll");
    EXPECT_EQ(ReadEntryValue(BarNow().c_str(), "Buttonbar", EntryKey::Param, 6), "-v %N");
}

// The editor's ">>" opens another bar file: the file dialog starts in the folder of the bar being
// edited (C:\prog), not in the active panel's (C:\left), and the current folder is the panel's again
// after it.
TEST_F(RealButtonBar, TheEditorsOpenStartsInTheEditedBarsFolder)
{
    Start();
    ASSERT_NE(Bar(), nullptr);
    std::vector<std::string> startFolders;
    kvwin::SetFileDialogHook([&startFolders](const kvwin::FileDialogRequest& request) -> std::optional<std::string> {
        char current[MAX_PATH] = {};
        FsGetDir(current, 0, sizeof current);
        startFolders.push_back(request.initialDir.empty() ? std::string(current) : request.initialDir);
        return std::nullopt;
    });
    char before[MAX_PATH] = {};
    FsGetDir(before, 0, sizeof before);
    AnswerNextDialog({realform::Stroke::Click(">>"), realform::Stroke::Click("Cancel")});
    Press(Qt::Key_O, Qt::AltModifier);
    PressInFocusWindow(Qt::Key_Down);
    PressInFocusWindow(Qt::Key_Return);
    kvwin::SetFileDialogHook(nullptr);
    EXPECT_EQ(UnusedAnswers(), 0u);
    ASSERT_EQ(startFolders.size(), 1u);
    EXPECT_STRCASEEQ(startFolders[0].c_str(), "C:\\prog");
    char after[MAX_PATH] = {};
    FsGetDir(after, 0, sizeof after);
    EXPECT_STREQ(after, before);
}

// A command typed in the editor without an icon chosen is a button after OK, not a separator.
TEST_F(RealButtonBar, ATypedCommandWithoutAnIconStaysAButton)
{
    Start();
    ASSERT_NE(Bar(), nullptr);
    AnswerNextDialog({realform::Stroke::Click("Add"), "touch", realform::Stroke::Click("OK")});
    Press(Qt::Key_O, Qt::AltModifier);
    PressInFocusWindow(Qt::Key_Down);
    PressInFocusWindow(Qt::Key_Return);
    EXPECT_EQ(UnusedAnswers(), 0u);
    ASSERT_NE(Bar(), nullptr);
    EXPECT_EQ(Bar()->Count(), 7);
    EXPECT_EQ(Cmd(2), "touch");
    EXPECT_NE(ReadEntryValue(BarNow().c_str(), "Buttonbar", EntryKey::Button, 2), "");
    EXPECT_EQ(Bar()->CommandNumber(2), -1) << "a user command, not a separator";
    // Its face shows the default icon of a program, not the bare face.
    const QImage picture = Bar()->Picture();
    const QRgb face = picture.pixel(0, 0);
    const QPoint mid = ButtonPoint(2);
    int drawn = 0;
    for (int y = mid.y() - 8; y < mid.y() + 8; ++y)
        for (int x = mid.x() - 8; x < mid.x() + 8; ++x)
            drawn += picture.pixel(x, y) != face ? 1 : 0;
    EXPECT_GT(drawn, 10) << "the new button shows an icon";
}

// A bare program name on a button runs the program that the search path holds; a name that none
// holds is reported by its name.
TEST_F(RealButtonBar, ABareProgramNameRunsFromTheSearchPathOrIsNamedAsNotFound)
{
    WriteHost("prog/default.bar", "[Buttonbar]\r\nButtoncount=2\r\n"
                                  "button1=x.ico\r\ncmd1=touch\r\nparam1=made.txt\r\npath1=C:\\left\r\n"
                                  "button2=x.ico\r\ncmd2=no_such_program_kv\r\n");
    Start();
    ASSERT_NE(Bar(), nullptr);
    ClickBar(ButtonPoint(1));
    for (int i = 0; i < 400 && !Exists("left/made.txt"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(Exists("left/made.txt")) << "touch was found on the search path";
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    ClickBar(ButtonPoint(2));
    EXPECT_EQ(UnusedAnswers(), 0u) << "the not-found box";
    ASSERT_EQ(answeredTexts.size(), 1u);
    EXPECT_NE(answeredTexts[0].find("no_such_program_kv"), std::string::npos) << answeredTexts[0];
}

// In the editor an entry dragged with the mouse along the bar's list moves there; the others
// close up. The drag passes over the entry between them on its way.
TEST_F(RealButtonBar, AnEntryDraggedInTheEditorMovesThere)
{
    Start();
    ASSERT_NE(Bar(), nullptr);
    AnswerNextDialog({realform::Stroke::Do([](QWidget*) {
                          TBUTTONCHANGEDLG* d = nullptr;
                          for (int i = Screen->FormCount() - 1; i >= 0 && d == nullptr; --i)
                              d = dynamic_cast<TBUTTONCHANGEDLG*>(Screen->Forms(i));
                          ASSERT_NE(d, nullptr);
                          auto middle = [d](int i) {
                              const TRect r = d->id_btn_bar->ItemRect(i);
                              return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
                          };
                          QWidget* list = d->id_btn_bar->Widget();
                          QTest::mousePress(list, Qt::LeftButton, Qt::NoModifier, middle(0));
                          QTest::mouseMove(list, middle(1));
                          QTest::mouseMove(list, middle(3));
                          QTest::mouseRelease(list, Qt::LeftButton, Qt::NoModifier, middle(3));
                          // A move after the release takes nothing along.
                          QTest::mouseMove(list, middle(5));
                      }),
                      realform::Stroke::Click("OK")});
    Press(Qt::Key_O, Qt::AltModifier);
    PressInFocusWindow(Qt::Key_Down);
    PressInFocusWindow(Qt::Key_Return);
    EXPECT_EQ(UnusedAnswers(), 0u);
    ASSERT_NE(Bar(), nullptr);
    std::vector<std::string> cmds;
    for (int k = 1; k <= Count(); ++k)
        cmds.push_back(Cmd(k));
    EXPECT_EQ(cmds, (std::vector<std::string>{"cm_UnselectAll", "", "C:\\prog\\sub.bar", "cm_SelectAll",
                                              "C:\\prog\\recorder", "cm_SelectAll"}));
    EXPECT_EQ(ReadEntryValue(BarNow().c_str(), "Buttonbar", EntryKey::Param, 5), "-v %N") << "its keys went along";
}

// An entry dragged past the list's right edge and held there travels on, the list scrolling
// with it, until it is the last.
TEST_F(RealButtonBar, AnEntryHeldPastTheEditorsEdgeTravelsToTheEnd)
{
    std::string bar = "[Buttonbar]\r\nButtoncount=20\r\n";
    for (int k = 1; k <= 20; ++k)
        bar += "button" + std::to_string(k) + "=x.ico\r\ncmd" + std::to_string(k) + "=c" + std::to_string(k) + "\r\n";
    WriteHost("prog/default.bar", bar);
    Start();
    ASSERT_NE(Bar(), nullptr);
    AnswerNextDialog({realform::Stroke::Do([](QWidget*) {
                          TBUTTONCHANGEDLG* d = nullptr;
                          for (int i = Screen->FormCount() - 1; i >= 0 && d == nullptr; --i)
                              d = dynamic_cast<TBUTTONCHANGEDLG*>(Screen->Forms(i));
                          ASSERT_NE(d, nullptr);
                          QWidget* list = d->id_btn_bar->Widget();
                          const TRect r = d->id_btn_bar->ItemRect(0);
                          const QPoint from((r.left + r.right) / 2, (r.top + r.bottom) / 2);
                          const QPoint beyond(list->width() + 10, from.y());
                          QTest::mousePress(list, Qt::LeftButton, Qt::NoModifier, from);
                          QCursor::setPos(list->mapToGlobal(beyond));
                          QTest::mouseMove(list, beyond);
                          EXPECT_TRUE(QTest::qWaitFor([d] { return d->Model.entries.back().cmd == "c1"; }, 10000));
                          EXPECT_GT(d->id_btn_bar->TopIndex(), 0) << "the list scrolled";
                          QTest::mouseRelease(list, Qt::LeftButton, Qt::NoModifier, beyond);
                      }),
                      realform::Stroke::Click("OK")});
    Press(Qt::Key_O, Qt::AltModifier);
    PressInFocusWindow(Qt::Key_Down);
    PressInFocusWindow(Qt::Key_Return);
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(Cmd(20), "c1");
    EXPECT_EQ(Cmd(1), "c2");
    EXPECT_EQ(Cmd(19), "c20");
}

// The bar's context menu on its free end opens the same editor; Cancel changes nothing.
TEST_F(RealButtonBar, ChangeOnTheFreeEndOpensTheEditor)
{
    Start();
    ASSERT_NE(Bar(), nullptr);
    AnswerNextDialog({realform::Stroke::Click("Delete"), realform::Stroke::Click("OK")});
    ChooseOnBar(QPoint(Bar()->BarWidth() + 4, Bar()->ButtonSize() / 2), "Change...");
    Settle();
    EXPECT_EQ(UnusedAnswers(), 0u);
    ASSERT_NE(Bar(), nullptr);
    EXPECT_EQ(Bar()->Count(), 5) << "the first entry was deleted in the editor";
    EXPECT_EQ(Cmd(1), "cm_UnselectAll");
    AnswerNextDialog({realform::Stroke::Click("Delete"), realform::Stroke::Click("Cancel")});
    ChooseOnBar(QPoint(Bar()->BarWidth() + 4, Bar()->ButtonSize() / 2), "Change...");
    Settle();
    EXPECT_EQ(Bar()->Count(), 5);
}

// The single-button dialog's Help button, clicked with the mouse, asks for the help file (the
// program ships none, so a box names it) and leaves the dialog open until it is cancelled.
TEST_F(RealButtonBar, TheSingleButtonDialogsHelpButtonAsksForTheHelpFile)
{
    Start();
    ASSERT_NE(Bar(), nullptr);
    AnswerNextDialog({realform::Stroke::Click("Help"), realform::Stroke::Click("Cancel")});
    AnswerNextDialog({realform::Stroke(Qt::Key_Return)});
    ChooseOnBar(ButtonPoint(3), "Change...");
    EXPECT_EQ(UnusedAnswers(), 0u);
    ASSERT_EQ(answeredTitles.size(), 2u);
    EXPECT_EQ(answeredTitles.front(), "Change single button");
    EXPECT_NE(answeredTexts.back().find("Cannot find the help file"), std::string::npos) << answeredTexts.back();
    EXPECT_EQ(Bar()->Count(), 6) << "cancelled: nothing changed";
}

// Change... on a separator opens the single-button dialog; a command and an icon file make it a
// button, redrawn in place.
TEST_F(RealButtonBar, ChangeOnASeparatorMakesItAButton)
{
    Start();
    ASSERT_NE(Bar(), nullptr);
    std::vector<realform::Stroke> keys{"cm_Copy"};
    // Parameters, start path, tooltip, the two boxes, the icon file.
    for (int i = 0; i < 6; ++i)
        keys.emplace_back(Qt::Key_Tab);
    // The command came from the list, so the icon file became the icon library; replace it.
    keys.emplace_back(Qt::Key_A, Qt::ControlModifier);
    keys.emplace_back("x.ico");
    keys.push_back(realform::Stroke::Click("OK"));
    AnswerNextDialog(keys);
    ChooseOnBar(ButtonPoint(3), "Change...");
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(answeredTitles, (std::vector<std::string>{"Change single button"}));
    EXPECT_EQ(Cmd(3), "cm_Copy");
    EXPECT_EQ(ReadEntryValue(BarNow().c_str(), "Buttonbar", EntryKey::Button, 3), "x.ico");
    EXPECT_EQ(Bar()->CommandNumber(3), 905);
    EXPECT_EQ(Bar()->Count(), 6);
    EXPECT_TRUE(PictureIsTheFullDrawing()) << "the patched picture is the full drawing";
    EXPECT_EQ(ReadEntryValue(BarNow().c_str(), "Buttonbar", EntryKey::Param, 5), "-v %N") << "other entries kept";
}

// Tab walks the single-button dialog from Command to Parameters, Start path and Tooltip, and
// selects the text it reaches: what the user types there replaces it.
TEST_F(RealButtonBar, TabFromTheCommandReachesTheParameters)
{
    Start();
    ASSERT_NE(Bar(), nullptr);
    std::vector<std::string> focused;
    const auto note = realform::Stroke::Do([&focused](QWidget* dialog) {
        // The control whose window holds the keyboard focus (a combo box's is its edit part).
        std::string name = "(none)";
        for (int i = 0; i < Screen->FormCount(); ++i)
            if (Screen->Forms(i)->Widget() == dialog)
                for (int k = 0; k < Screen->Forms(i)->ComponentCount(); ++k)
                    if (auto* c = dynamic_cast<TWinControl*>(Screen->Forms(i)->Components(k)); c != nullptr && c->Focused())
                        name = c->Name;
        focused.push_back(name);
    });
    const realform::Stroke tab(Qt::Key_Tab);
    AnswerNextDialog({note, tab, note, tab, note, tab, note, "-q", realform::Stroke::Click("OK")});
    ChooseOnBar(ButtonPoint(5), "Change...");
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(focused, (std::vector<std::string>{"id_btn_command", "id_btn_param", "id_btn_startpath", "id_btn_ToolTip"}));
    EXPECT_EQ(ReadEntryValue(BarNow().c_str(), "Buttonbar", EntryKey::Menu, 5), "-q");
}

// In the bar editor too, Tab from a new entry's command goes to its parameters.
TEST_F(RealButtonBar, TabFromTheCommandReachesTheParametersInTheBarEditor)
{
    Start();
    ASSERT_NE(Bar(), nullptr);
    AnswerNextDialog({realform::Stroke::Click("Add"), "touch", Stroke(Qt::Key_Tab), "made.txt", realform::Stroke::Click("OK")});
    Press(Qt::Key_O, Qt::AltModifier);
    PressInFocusWindow(Qt::Key_Down);
    PressInFocusWindow(Qt::Key_Return);
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(Cmd(2), "touch");
    EXPECT_EQ(ReadEntryValue(BarNow().c_str(), "Buttonbar", EntryKey::Param, 2), "made.txt");
}

// The shipped default bar with the shipped icon library: every button shows an icon of its own.
TEST_F(RealButtonBar, TheDefaultBarShowsTheIconLibrarysIcons)
{
    fs::copy_file(std::string(KV_PROGRAM_DIR) + "/default.bar", world.home + "/prog/default.bar",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(std::string(KV_PROGRAM_DIR) + "/kdmicons.dll", world.home + "/prog/kdmicons.dll");
    EXPECT_EQ(ExtractIcon(0, "C:\\prog\\kdmicons.dll", 0xFFFFFFFFu), 16);
    Start();
    ASSERT_NE(Bar(), nullptr);
    const QImage picture = Bar()->Picture();
    const QRgb face = picture.pixel(0, 0);
    std::vector<QImage> cells;
    for (int k = 1; k <= Bar()->Count(); ++k) {
        const QPoint mid = ButtonPoint(k);
        if (Bar()->CommandNumber(k) == 0)
            continue;
        const QImage cell = picture.copy(mid.x() - 8, mid.y() - 8, 16, 16);
        int drawn = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                drawn += cell.pixel(x, y) != face ? 1 : 0;
        EXPECT_GT(drawn, 10) << "button " << k << " shows an icon";
        for (const QImage& other : cells)
            EXPECT_NE(cell, other) << "button " << k << " has an icon of its own";
        cells.push_back(cell);
    }
}

// The first item of a button's context menu is its tooltip text: its own text, else the caption
// of the menu item of its command or of that command's panel twin, else its command.
TEST_F(RealButtonBar, TooltipTextsComeFromTheMenu)
{
    WriteHost("prog/default.bar", "[Buttonbar]\r\nButtoncount=5\r\n"
                                  "button1=x.ico\r\ncmd1=cm_SelectAll\r\nmenu1=Mine\tAlt+X\r\n"
                                  "button2=x.ico\r\ncmd2=cm_SelectAll\r\n"
                                  "button3=x.ico\r\ncmd3=101\r\n"
                                  "button4=x.ico\r\ncmd4=269\r\n"
                                  "button5=x.ico\r\ncmd5=C:\\prog\\recorder\r\n");
    Start();
    ASSERT_NE(Bar(), nullptr);
    struct Row { int k; const char* first; };
    for (const Row& r : {Row{1, "Mine\tAlt+X"}, Row{2, "Select All"}, Row{3, "Brief"}, Row{5, "C:\\prog\\recorder"}}) {
        SCOPED_TRACE(r.k);
        ChooseOnBar(ButtonPoint(r.k), "none");
        ASSERT_FALSE(menuCaptions.empty());
        EXPECT_EQ(menuCaptions[0], r.first);
    }
    EXPECT_EQ(Bar()->ButtonHint(3, false), "&Brief") << "the menu caption with its letter, unless asked";
    EXPECT_EQ(Bar()->ButtonHint(3, true), "Brief");
    EXPECT_EQ(Bar()->ButtonHint(4, false), "269") << "no menu item for 269 nor for its twin 69";
}

// The mouse resting on a button shows its tooltip once the timer runs (the test runs it at
// once); with Tips 2 no tooltip appears, while the hover frame still moves.
TEST_F(RealButtonBar, TooltipsFollowTheMouseAndTheTipsSetting)
{
    WriteHost("prog/default.bar", "[Buttonbar]\r\nButtoncount=2\r\n"
                                  "button1=x.ico\r\ncmd1=cm_SelectAll\r\nmenu1=Everything\tAlt+X\r\n"
                                  "button2=x.ico\r\ncmd2=101\r\n");
    Start();
    ASSERT_NE(Bar(), nullptr);
    // Two moves: the pointer may rest where an earlier test left it, and then one move is none.
    QTest::mouseMove(Bar()->Widget(), ButtonPoint(1) + QPoint(1, 1));
    QTest::mouseMove(Bar()->Widget(), ButtonPoint(1));
    Settle();
    ASSERT_TRUE(QTest::qWaitFor([] { return ShownTip() == "Everything"; }, 5000)) << "cut at the TAB: " << ShownTip();
    QTest::mouseMove(Bar()->Widget(), ButtonPoint(2));
    Settle();
    EXPECT_EQ(ShownTip(), "") << "another button: the old tooltip goes";
    Bar()->TooltipTimer();
    EXPECT_EQ(ShownTip(), "Brief") << "the menu caption of the panel twin";
    // A press hides it.
    QTest::mousePress(Bar()->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(Bar()->BarWidth() + 5, 3));
    QTest::mouseRelease(Bar()->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(Bar()->BarWidth() + 5, 3));
    Settle();
    EXPECT_EQ(ShownTip(), "");
    Tips = 2;
    QTest::mouseMove(Bar()->Widget(), ButtonPoint(1) + QPoint(1, 1));
    QTest::mouseMove(Bar()->Widget(), ButtonPoint(1));
    Settle();
    Bar()->TooltipTimer();
    EXPECT_EQ(ShownTip(), "") << "Tips 2: no bar tooltips";
    Tips = 3;
}

// The custom-filter buttons' tooltips show the filter of the left, the right and the active panel.
TEST_F(RealButtonBar, CustomFilterButtonsShowTheirPanelsFilter)
{
    WriteHost("prog/default.bar", "[Buttonbar]\r\nButtoncount=3\r\n"
                                  "button1=x.ico\r\ncmd1=113\r\nbutton2=x.ico\r\ncmd2=213\r\nbutton3=x.ico\r\ncmd3=313\r\n");
    std::ofstream(world.root + "/config/korvane/KALDRITH.INI", std::ios::app)
        << "[left]\nuserspec=*.txt;*.doc\n[right]\nuserspec=*.cpp\n";
    Start();
    ASSERT_NE(Bar(), nullptr);
    auto tooltipOf = [this](int k) {
        QTest::mouseMove(Bar()->Widget(), FreeEnd());
        QTest::mouseMove(Bar()->Widget(), ButtonPoint(k));
        Settle();
        Bar()->TooltipTimer();
        return ShownTip();
    };
    ASSERT_EQ(ActiveSide(), LeftPanel);
    EXPECT_EQ(tooltipOf(1), "*.txt;*.doc");
    EXPECT_EQ(tooltipOf(2), "*.cpp");
    EXPECT_EQ(tooltipOf(3), "*.txt;*.doc");
    Press(Qt::Key_Tab);
    ASSERT_EQ(ActiveSide(), RightPanel);
    EXPECT_EQ(tooltipOf(3), "*.cpp") << "the active panel's";
}

// Files dropped on the bar (through the panels' drop service): on Delete the command comes with
// the drop flag, on a "cd " button the selection is copied into its folder after the copy dialog.
TEST_F(RealButtonBar, DropsOnDeleteAndOnAChangeDirButton)
{
    WriteHost("prog/default.bar", "[Buttonbar]\r\nButtoncount=2\r\n"
                                  "button1=x.ico\r\ncmd1=cm_Delete\r\n"
                                  "button2=x.ico\r\ncmd2=cd C:\\right\r\n");
    Write("left/a.txt", "dropped");
    Start();
    ASSERT_NE(Bar(), nullptr);
    CursorTo("a.txt");
    std::vector<std::pair<WORD, LONG>> commands;
    CommandObserver = [&commands](WORD command, LONG extra) {
        commands.emplace_back(command, extra);
        return command == 908;   // the delete itself is not wanted here
    };
    auto screen = [this](int k) {
        const TPoint p = Bar()->ClientToScreen(TPoint{ButtonPoint(k).x(), ButtonPoint(k).y()});
        return POINT{p.x, p.y};
    };
    ASSERT_TRUE(ButtonBarServices().dropTargetAt);
    EXPECT_EQ(ButtonBarServices().dropTargetAt(screen(1)), 1);
    ButtonBarServices().dropOnButton(screen(1));
    Settle();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back(), (std::pair<WORD, LONG>{908, 1}));
    AnswerNextDialog({Qt::Key_Return});
    EXPECT_EQ(ButtonBarServices().dropTargetAt(screen(2)), 1);
    ButtonBarServices().dropOnButton(screen(2));
    Settle();
    CommandObserver = nullptr;
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(Read("right/a.txt"), "dropped");
    EXPECT_EQ(Read("left/a.txt"), "dropped");
}

// An archive's entry dragged onto a "cd " button is unpacked into that folder after the unpack
// dialog; dragged onto the free end it adds no button.
TEST_F(RealButtonBar, AnArchiveEntryDraggedOnAChangeDirButtonIsUnpackedThere)
{
    WriteHost("prog/default.bar", "[Buttonbar]\r\nButtoncount=1\r\nbutton1=x.ico\r\ncmd1=cd C:\\out\r\n");
    Write("pack/one.txt", "packed one");
    Write("pack/two.txt", "packed two");
    RunToolIn("pack", "zip -q ../left/a.zip one.txt two.txt");
    Start();
    ASSERT_NE(Bar(), nullptr);
    CursorTo("a.zip");
    Press(Qt::Key_Return);
    ASSERT_TRUE(IsArchivePanel(LeftPanel));
    CursorTo("two.txt");
    AnswerNextDialog({Stroke(Qt::Key_Return)});   // the unpack dialog, with the button's folder
    DragCursorEntryToBar(ButtonPoint(1));
    EXPECT_EQ(UnusedAnswers(), 0u) << "the unpack asked";
    EXPECT_EQ(Read("out/two.txt"), "packed two");
    EXPECT_FALSE(Exists("out/one.txt")) << "only the dragged entry";

    DragCursorEntryToBar(FreeEnd());
    EXPECT_EQ(Count(), 1) << "an archive entry makes no button";
}

// The program's transports replaced by a recording server of a folder of the world once the
// program has wired its own.
class BarOverConnection : public RealButtonBar {
protected:
    void TearDown() override
    {
        for (int n = 0; n < SlotCount; ++n)
            FreeSlotConnection(n);
        RealButtonBar::TearDown();
    }
    void StartConnected(const std::string& url)
    {
        std::filesystem::create_directories(Host("served/pub"));
        Start();
        SetTransportFactory([this](TransportKind) {
            return std::unique_ptr<TProtoFtp>(std::make_unique<kvtest::RecordingTransport>(Host("served")));
        });
        AnswerNextDialog({url.c_str(), Stroke(Qt::Key_Return)});
        Press(Qt::Key_N, Qt::ControlModifier);
        ASSERT_EQ(UnusedAnswers(), 0u) << "the address was asked";
        ASSERT_TRUE(PanelIsRemote(LeftPanel));
    }
};

// A server's file dragged onto a "cd " button is downloaded into that folder; dragged onto the
// free end it becomes a "cd " button of its address, with no password and no anonymous user.
TEST_F(BarOverConnection, AServersFileDraggedOnTheBarIsFetchedOrBecomesAnAddressButton)
{
    WriteHost("prog/default.bar", "[Buttonbar]\r\nButtoncount=1\r\nbutton1=x.ico\r\ncmd1=cd C:\\out\r\n");
    Write("served/pub/far.txt", "from the server");
    StartConnected("ftp://me:s3cret@host/pub");
    ASSERT_NE(Bar(), nullptr);
    CursorTo("far.txt");
    AnswerNextDialog({Stroke(Qt::Key_Return)});   // "Download to:" the button's folder
    DragCursorEntryToBar(ButtonPoint(1));
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(Read("out/far.txt"), "from the server");

    DragCursorEntryToBar(FreeEnd());
    ASSERT_EQ(Count(), 2);
    EXPECT_EQ(Cmd(2), "cd ftp://me@host/pub/far.txt");
    EXPECT_EQ(ReadEntryValue(BarNow().c_str(), "Buttonbar", EntryKey::Button, 2), "C:\\prog\\korvane,1");
}

TEST_F(BarOverConnection, AnAnonymousUserIsLeftOutOfTheAddress)
{
    WriteHost("prog/default.bar", "[Buttonbar]\r\nButtoncount=1\r\nbutton1=x.ico\r\ncmd1=cd C:\\out\r\n");
    std::filesystem::create_directories(Host("served/pub/docs"));
    StartConnected("ftp://anonymous@host/pub");
    ASSERT_NE(Bar(), nullptr);
    CursorTo("docs");
    DragCursorEntryToBar(FreeEnd());
    ASSERT_EQ(Count(), 2);
    EXPECT_EQ(Cmd(2), "cd ftp://host/pub/docs");
}

}  // namespace
