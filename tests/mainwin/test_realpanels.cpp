// The panels as a user meets them, with real keys and the mouse: the label above a panel names
// the folder it lists, the command line's cd goes where it says, the drive lists and drive
// buttons change the drive of their own panel, the path bars show the folder and which panel is
// active, header clicks sort, Shift+F6 renames in place and the tree dialog takes its keys.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QStyleOption>
#include <QStyleOptionComboBox>

#include <strings.h>

#include "foundation/drivebar.h"
#include "foundation/filelistbox.h"
#include "foundation/progress.h"
#include "foundation/smallctl.h"
#include "panels/panelsort.h"
#include "panels/treedlg.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win16/profile.h"
#include "fontsets.h"
#include "realform.h"
#include "textink.h"

namespace {

using realform::Stroke;

bool SameText(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

class PanelsAsShown : public RealFormTest {
protected:
    // Drive Z: is the host's root folder, as the default drive table has it.
    void WithRootDrive()
    {
        world.Build(fstest::kLong, "Z=/\n");
        std::filesystem::create_directories(world.home + "/left");
        std::filesystem::create_directories(world.home + "/right");
    }
    // A [Layout] switch in the settings file, before the program starts.
    void Layout(const char* key, const char* value)
    {
        std::ofstream(world.root + "/config/korvane/KALDRITH.INI", std::ios::app)
            << "[Layout]\n" << key << "=" << value << "\n";
    }

    // A left click in the middle of a control (or at a point of it), through the form's window as
    // the desktop delivers it.
    void ClickOn(QWidget* widget, QPoint at = QPoint(-1, -1))
    {
        if (at.x() < 0)
            at = widget->rect().center();
        QWidget* top = widget->window();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, widget->mapTo(top, at));
        Settle();
    }
    // Types a command into the command line (clicked first, as a user would) and runs it with Enter.
    void RunCommandLine(const char* text)
    {
        TKORVANE& form = *Korvane;
        ClickOn(form.CmdLine->Combo()->lineEdit());
        Type(text);
        Press(Qt::Key_Return);
    }
    static std::string PathLabel(PanelSide side)
    {
        char label[600];
        GetPathLabel(side, label, sizeof label);
        return label;
    }
    // The label above the panel begins with the folder that the panel lists.
    static void ExpectLabelNamesFolder(PanelSide side)
    {
        const std::string path = PanelPath(side), label = PathLabel(side);
        EXPECT_TRUE(label.size() >= path.size() && SameText(label.substr(0, path.size()), path))
            << "label " << label << " for " << path;
    }
};

// ---- item: the label and the folder never disagree ----

TEST_F(PanelsAsShown, CdToAnotherDriveAndBackListsTheFolderTheLabelNames)
{
    WithRootDrive();
    Write("left/onlyleft.txt");
    Write("right/onlyright.txt");
    Start();
    RunCommandLine("cd z:\\usr\\share");
    EXPECT_TRUE(SameText(PanelPath(LeftPanel), "z:\\usr\\share")) << PanelPath(LeftPanel);
    RunCommandLine("cd c:\\left");
    EXPECT_TRUE(SameText(PanelPath(LeftPanel), "c:\\left")) << PanelPath(LeftPanel);
    ExpectLabelNamesFolder(LeftPanel);
    EXPECT_NE(RowOf(LeftPanel, "onlyleft.txt"), -1) << "the panel lists c:\\left";
    EXPECT_EQ(RowOf(LeftPanel, "onlyright.txt"), -1) << "not c:\\right";
    EXPECT_TRUE(SameText(PanelPath(RightPanel), "c:\\right"));
}

TEST_F(PanelsAsShown, CdGoesWhereItSaysWithDrivePathsAndHostPaths)
{
    WithRootDrive();
    Start();
    struct Case {
        const char* typed;
        const char* lands;
    };
    const Case cases[] = {
        {"cd z:\\usr\\share", "z:\\usr\\share"},
        {"cd z:\\usr", "z:\\usr"},
        {"cd c:\\left", "c:\\left"},
        {"cd /usr", "z:\\usr"},
        {"cd /usr/share", "z:\\usr\\share"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        RunCommandLine(c.typed);
        EXPECT_TRUE(SameText(PanelPath(LeftPanel), c.lands)) << PanelPath(LeftPanel);
        ExpectLabelNamesFolder(LeftPanel);
    }
}

TEST_F(PanelsAsShown, F5CopiesFromTheFolderTheLabelNamesAfterACd)
{
    WithRootDrive();
    Write("left/l.txt", "from left");
    Write("right/r.txt", "in right");
    Start();
    RunCommandLine("cd z:\\usr\\share");
    RunCommandLine("cd c:\\left");
    ASSERT_TRUE(SameText(PanelPath(LeftPanel), "c:\\left"));
    CursorTo("l.txt");
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    Press(Qt::Key_F5);
    EXPECT_EQ(UnusedAnswers(), 0u) << "the copy dialog opened";
    EXPECT_EQ(Read("right/l.txt"), "from left");
    EXPECT_EQ(Read("right/r.txt"), "in right");
    EXPECT_NE(RowOf(RightPanel, "l.txt"), -1) << "the target panel shows the copy";
}

// ---- item: the drive lists ----

// The drive list's entry of a letter ("[-d-]").
int DriveRow(TComboBox* combo, char letter)
{
    for (int i = 0; i < combo->ItemCount(); ++i)
        if (combo->Item(i).size() >= 3 && combo->Item(i)[2] == letter)
            return i;
    return -1;
}

TEST_F(PanelsAsShown, AltF1AndAltF2OpenTheirPanelsDriveListAndKeysChangeOnlyThatPanel)
{
    struct Case {
        Qt::Key key;
        PanelSide side;
    };
    for (const Case c : {Case{Qt::Key_F1, LeftPanel}, Case{Qt::Key_F2, RightPanel}}) {
        SCOPED_TRACE(c.side == LeftPanel ? "Alt+F1" : "Alt+F2");
        TearDown();
        SetUp();
        TKORVANE& form = Start();
        const PanelSide other = OtherSide(c.side);
        Press(c.key, Qt::AltModifier);
        TMyComboBox* drives = form.DrivesOf(c.side);
        ASSERT_TRUE(drives->DroppedDown()) << "the drive list is open";
        EXPECT_TRUE(SameText(PanelPath(c.side), c.side == LeftPanel ? "c:\\left" : "c:\\right"))
            << "opening the list changes nothing";
        EXPECT_TRUE(SameText(PanelPath(other), other == LeftPanel ? "c:\\left" : "c:\\right"));
        // From [-c-] one down is [-d-].
        ASSERT_EQ(DriveRow(drives, 'd'), DriveRow(drives, 'c') + 1);
        Press(Qt::Key_Down);
        Press(Qt::Key_Return);
        EXPECT_FALSE(drives->DroppedDown());
        EXPECT_TRUE(SameText(PanelPath(c.side), "d:\\")) << PanelPath(c.side);
        ExpectLabelNamesFolder(c.side);
        EXPECT_TRUE(SameText(PanelPath(other), other == LeftPanel ? "c:\\left" : "c:\\right"))
            << "the other panel stays";
    }
}

TEST_F(PanelsAsShown, AClickOnTheDriveBoxOpensItsListAndAChoiceChangesThatPanel)
{
    TKORVANE& form = Start();
    TMyComboBox* drives = form.DrivesOf(RightPanel);
    ClickOn(drives->Widget());
    ASSERT_TRUE(drives->DroppedDown()) << "the drive list is open";
    EXPECT_TRUE(SameText(PanelPath(LeftPanel), "c:\\left"));
    EXPECT_TRUE(SameText(PanelPath(RightPanel), "c:\\right"));
    // From [-c-] one down is [-d-]; Enter takes it.
    ASSERT_EQ(DriveRow(drives, 'd'), DriveRow(drives, 'c') + 1);
    Press(Qt::Key_Down);
    Press(Qt::Key_Return);
    EXPECT_FALSE(drives->DroppedDown());
    EXPECT_TRUE(SameText(PanelPath(RightPanel), "d:\\")) << PanelPath(RightPanel);
    EXPECT_TRUE(SameText(PanelPath(LeftPanel), "c:\\left")) << "the other panel stays";
}

// ---- item: path bars and the drive box ----

// How many pixels of a colour a widget shows.
int PixelsOf(QWidget* widget, TColor color)
{
    const QImage image = widget->grab().toImage();
    const TColor rgb = ColorToRGB(color);  // 0x00BBGGRR
    const QRgb want = qRgb(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (want & 0xFFFFFF))
                ++n;
    return n;
}

TEST_F(PanelsAsShown, PathBarsShowTheFolderAndWhichPanelIsActive)
{
    Write("right/r.txt");
    TKORVANE& form = Start();
    // The system colours of the active and inactive caption and the caption's text.
    const TColor active = clSystem | 2, inactive = clSystem | 3, text = clSystem | 9;
    ASSERT_NE(ColorToRGB(active), ColorToRGB(inactive)) << "the two colours differ on this desktop";
    for (const PanelSide side : {LeftPanel, RightPanel}) {
        QWidget* bar = form.PathOf(side)->Widget();
        EXPECT_TRUE(bar->isVisible());
        EXPECT_GE(bar->height(), QFontMetrics(bar->font()).height()) << "the text fits the bar";
        ExpectLabelNamesFolder(side);
    }
    auto expectActive = [&](PanelSide side) {
        QWidget* on = form.PathOf(side)->Widget();
        QWidget* off = form.PathOf(OtherSide(side))->Widget();
        const int area = on->width() * on->height();
        EXPECT_GT(PixelsOf(on, active), area / 2) << "the active panel's bar has the active colour";
        EXPECT_GT(PixelsOf(on, text), 0) << "and shows its text";
        EXPECT_GT(PixelsOf(off, inactive), area / 2) << "the other bar has the inactive colour";
    };
    ASSERT_EQ(ActiveSide(), LeftPanel);
    expectActive(LeftPanel);
    ClickRow(RightPanel, 0);
    ASSERT_EQ(ActiveSide(), RightPanel);
    expectActive(RightPanel);
}

TEST_F(PanelsAsShown, TheDriveBoxShowsItsWholeText)
{
    TKORVANE& form = Start();
    for (const PanelSide side : {LeftPanel, RightPanel}) {
        QComboBox* box = form.DrivesOf(side)->Combo();
        ASSERT_EQ(box->currentText().toStdString(), "[-c-]");
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = box->isEditable();
        option.currentText = box->currentText();
        const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        // The style draws the text one pixel in from each side of its field.
        EXPECT_GE(field.width() - 2, QFontMetrics(box->font()).horizontalAdvance("[-w-]")) << "[-w-] fits";
    }
}

using kvtest::InkRows;
using kvtest::WholeTextRows;

// Run under each font set by the table below: the desktop's hinting draws the underscore of the
// default font below the font's descent.
class UnderscoresUnderTheFonts : public PanelsAsShown {};

TEST_F(UnderscoresUnderTheFonts, TheUnderscoreOfANameShowsInThePathBarThePromptAndTheStatusLine)
{
    std::filesystem::create_directories(world.home + "/left/_kv");
    Write("left/_kv/a_b.txt");
    TKORVANE& form = Start();
    CursorTo("_kv");
    Press(Qt::Key_Return);
    ASSERT_TRUE(SameText(PanelPath(LeftPanel), "c:\\left\\_kv")) << PanelPath(LeftPanel);
    for (TControl* control : std::initializer_list<TControl*>{form.PathOf(LeftPanel), form.CurDir}) {
        SCOPED_TRACE(control->Name + ": " + control->Caption());
        ASSERT_NE(control->Caption().find("_kv"), std::string::npos);
        EXPECT_EQ(InkRows(control->Widget()->grab().toImage()), WholeTextRows(control->Font(), control->Caption()))
            << "every row of the text shows, the underscore's too";
    }
    // In the brief view the status line shows the name under the cursor at its left end.
    Press(Qt::Key_F1, Qt::ControlModifier);
    CursorTo("a_b.txt");
    TControl* status = form.SizeOf(LeftPanel);
    const QImage shown = status->Widget()->grab().toImage();
    const int nameWidth = QFontMetrics(status->Font().ToQFont()).horizontalAdvance("a_b") + 6;
    EXPECT_EQ(InkRows(shown.copy(0, 0, nameWidth, shown.height())), WholeTextRows(status->Font(), "a_b"))
        << "the status line shows the name's underscore";
}

TEST(UnderscoreFontSets, TheUnderscoreShowsUnderEachFontSet)
{
    for (const char* set : {"pinned", "desktop"})
        kvtest::ExpectPassesUnderFontSet(set, "UnderscoresUnderTheFonts.*");
}

// The small button of a panel with that caption ("*" the hotlist, "v" the history).
TControl* PanelButton(TKORVANE& form, PanelSide side, const char* caption)
{
    TMyPanel* panel = form.PanelOf(side);
    for (int i = 0; i < panel->ControlCount(); ++i)
        if (panel->Controls(i)->Caption() == caption)
            return panel->Controls(i);
    return nullptr;
}

TEST_F(PanelsAsShown, TheHistoryAndHotlistButtonsStayBesideThePathBarInEveryView)
{
    Layout("HistoryHotlistButtons", "1");
    TKORVANE& form = Start();
    TControl* hot = PanelButton(form, LeftPanel, "*");
    TControl* history = PanelButton(form, LeftPanel, "v");
    ASSERT_NE(hot, nullptr);
    ASSERT_NE(history, nullptr);
    auto place = [](TControl* c) { return std::vector<int>{c->Left(), c->Top(), c->Width(), c->Height()}; };
    const std::vector<int> hotPlace = place(hot), historyPlace = place(history);
    TControl* path = form.PathOf(LeftPanel);
    EXPECT_EQ(hot->Top(), path->Top());
    EXPECT_GE(hot->Left(), path->Left() + path->Width()) << "right of the path bar";
    EXPECT_GE(history->Left(), hot->Left() + hot->Width()) << "the history button right of the hotlist button";
    for (const Qt::Key view : {Qt::Key_F2, Qt::Key_F1, Qt::Key_F2}) {
        SCOPED_TRACE(view == Qt::Key_F2 ? "full view" : "brief view");
        Press(view, Qt::ControlModifier);
        EXPECT_EQ(place(hot), hotPlace);
        EXPECT_EQ(place(history), historyPlace);
        EXPECT_TRUE(hot->Widget()->isVisible());
        EXPECT_TRUE(history->Widget()->isVisible());
    }
}

// ---- item: header clicks, drive buttons, rename in place, the tree dialog ----

TEST_F(PanelsAsShown, AClickOnAColumnHeaderSortsByItAndAgainReverses)
{
    Write("left/b_small.txt", "1");
    Write("left/a_big.txt", std::string(5000, 'x'));
    Write("left/c_mid.txt", std::string(300, 'x'));
    TKORVANE& form = Start();
    Press(Qt::Key_F2, Qt::ControlModifier);  // full view, where the header has the size column
    THeaderClick* header = form.HeaderOf(LeftPanel);
    ASSERT_TRUE(header->Widget()->isVisible());
    auto sectionPoint = [&](int section) {
        int left = 0;
        for (int i = 0; i < section; ++i)
            left += header->SectionWidth(i);
        return QPoint(left + header->SectionWidth(section) / 2, header->Height() / 2);
    };
    auto files = [&] {
        std::vector<std::string> names;
        for (const std::string& n : Names(LeftPanel))
            if (n.find(".txt") != std::string::npos)
                names.push_back(n);
        return names;
    };
    ClickOn(header->Widget(), sectionPoint(2));
    EXPECT_EQ(PanelState[LeftPanel].SortColumn, 2);
    EXPECT_EQ(files(), (std::vector<std::string>{"a_big.txt", "c_mid.txt", "b_small.txt"}));
    ClickOn(header->Widget(), sectionPoint(2));
    EXPECT_EQ(files(), (std::vector<std::string>{"b_small.txt", "c_mid.txt", "a_big.txt"}));
    ClickOn(header->Widget(), sectionPoint(0));
    EXPECT_EQ(PanelState[LeftPanel].SortColumn, 0);
    EXPECT_EQ(files(), (std::vector<std::string>{"a_big.txt", "b_small.txt", "c_mid.txt"}));
}

TEST_F(PanelsAsShown, ADriveButtonChangesTheActivePanelsDrive)
{
    Layout("DriveBar1", "1");
    TKORVANE& form = Start();
    TDrivePanel* bar = form.DriveBar(0);
    ASSERT_NE(bar, nullptr) << "the drive button bar is on";
    ClickRow(RightPanel, 0);
    ASSERT_EQ(ActiveSide(), RightPanel);
    TMySpeedButton* d = bar->DriveButtons['D' - 'A'];
    ASSERT_NE(d, nullptr);
    ClickOn(d->Widget());
    EXPECT_TRUE(SameText(PanelPath(RightPanel), "d:\\")) << PanelPath(RightPanel);
    EXPECT_TRUE(SameText(PanelPath(LeftPanel), "c:\\left"));
    EXPECT_EQ(bar->ActiveDrive(), 'D');
}

TEST_F(PanelsAsShown, ShiftF6RenamesTheFileUnderTheCursorInPlace)
{
    Write("left/old.txt", "content");
    TKORVANE& form = Start();
    CursorTo("old.txt");
    Press(Qt::Key_F6, Qt::ShiftModifier);
    ASSERT_TRUE(form.W_InPlaceEdit->Widget()->isVisible()) << "the editor opened";
    EXPECT_TRUE(form.W_InPlaceEdit->Focused()) << "and keeps the focus";
    Press(Qt::Key_A, Qt::ControlModifier);
    Type("new.txt");
    Press(Qt::Key_Return);
    EXPECT_FALSE(form.W_InPlaceEdit->Widget()->isVisible());
    EXPECT_FALSE(Exists("left/old.txt"));
    EXPECT_EQ(Read("left/new.txt"), "content");
    EXPECT_NE(RowOf(LeftPanel, "new.txt"), -1) << "the panel shows the new name";
}

// Opens the tree dialog (Alt+F10) and, once it lists the tree (it reads or scans it after it
// shows), answers it with the strokes; a guard closes it should the strokes not, so that a
// failure ends the test instead of leaving the dialog open.
class TreeDialog : public PanelsAsShown {
protected:
    // Closes every dialog still up after 5 s, so that a failure ends the test instead of leaving
    // the dialog open.
    static void StartGuard(QTimer& guard)
    {
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            for (int i = Screen->FormCount() - 1; i >= 0; --i)
                if (TForm* f = Screen->Forms(i); f != Korvane && f->Widget()->isVisible())
                    f->ModalResult = mrCancel;
        });
        guard.start(5000);
    }
    void OpenAnswered(std::vector<Stroke> strokes, std::function<void(TCHANGETREEDLG&)> look = {})
    {
        bool answered = false;
        QTimer watcher;
        watcher.setInterval(5);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            for (int i = Screen->FormCount() - 1; i >= 0 && !answered; --i) {
                auto* tree = dynamic_cast<TCHANGETREEDLG*>(Screen->Forms(i));
                if (tree == nullptr || !tree->Widget()->isVisible() || tree->TreeListbox->Count() == 0)
                    continue;
                answered = true;
                if (look)
                    look(*tree);
                for (const Stroke& s : strokes)
                    realform::SendStroke(realform::WindowOf(tree->Widget()), s);
            }
        });
        watcher.start();
        QTimer guard;
        StartGuard(guard);
        Press(Qt::Key_F10, Qt::AltModifier);
        EXPECT_TRUE(answered) << "the tree dialog opened and listed the tree";
        EXPECT_TRUE(guard.isActive()) << "the keys closed the dialog, not the guard";
    }
};

TEST_F(TreeDialog, EnterTakesTheFolderUnderTheCursor)
{
    Write("left/alpha/deep/x.txt");
    Write("left/beta/y.txt");
    Start();
    // The dialog opens on c:\left; one down is its first folder.
    OpenAnswered({Stroke(Qt::Key_Down), Stroke(Qt::Key_Return)});
    EXPECT_TRUE(SameText(PanelPath(LeftPanel), "c:\\left\\alpha")) << PanelPath(LeftPanel);
}

// The tree file of a drive whose root the user may not write (on Linux a drive's root is "/" or
// the home folder, neither the program's to fill) lands in the program's cache, one file per
// drive, and nothing is written into the root.
TEST_F(TreeDialog, TheTreeFileOfADriveLiesInTheProgramsCacheNotInItsRoot)
{
    world.Build(fstest::kLong, "P={root}/locked\n");
    std::filesystem::create_directories(world.home + "/left");
    std::filesystem::create_directories(world.home + "/right");
    std::filesystem::create_directories(world.root + "/locked/sub/deep");
    std::filesystem::permissions(world.root + "/locked", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    Start({"L=p:\\", "R=c:\\right"});
    OpenAnswered({Stroke(Qt::Key_Escape)});
    std::filesystem::permissions(world.root + "/locked", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    EXPECT_FALSE(std::filesystem::exists(world.root + "/locked/treeinfo.kd")) << "nothing in the drive's root";
    EXPECT_EQ(Read(".cache/korvane/treeinfo_P.kd"), "[sub]\r\n[sub\\deep]\r\n");
}

// Esc while the first read of a drive's tree runs stops the read and does not close the dialog;
// the next Esc does (the panel stays where it was). What the stopped read found is shown but not
// kept as the drive's tree file: the next Alt+F10 reads the drive again.
TEST_F(TreeDialog, AnEscThatStopsTheReadLeavesTheNextEscToCloseTheDialog)
{
    for (int i = 0; i < 300; ++i)
        std::filesystem::create_directories(Host("left/d" + std::to_string(i) + "/sub"));
    Start();
    bool stopSent = false, closeSent = false, closedByIt = false;
    QTimer watcher;
    watcher.setInterval(1);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        for (int i = Screen->FormCount() - 1; i >= 0; --i) {
            auto* tree = dynamic_cast<TCHANGETREEDLG*>(Screen->Forms(i));
            if (tree == nullptr || !tree->Widget()->isVisible())
                continue;
            if (!stopSent && !tree->Tree) {
                // The read runs (the dialog is up, its tree not yet there): Esc where the focus is.
                stopSent = true;
                QWindow* focus = QGuiApplication::focusWindow();
                realform::SendStroke(focus != nullptr ? focus : realform::WindowOf(tree->Widget()), Stroke(Qt::Key_Escape));
            } else if (stopSent && !closeSent && tree->Tree) {
                closeSent = true;
                realform::SendStroke(realform::WindowOf(tree->Widget()), Stroke(Qt::Key_Escape));
                closedByIt = tree->ModalResult != 0;
                if (!closedByIt)
                    tree->ModalResult = mrCancel;
            }
        }
    });
    watcher.start();
    QTimer guard;
    StartGuard(guard);
    Press(Qt::Key_F10, Qt::AltModifier);
    watcher.stop();
    ASSERT_TRUE(stopSent) << "an Esc reached the read";
    EXPECT_TRUE(closeSent) << "the dialog was still up after the Esc that stopped the read";
    EXPECT_TRUE(closedByIt) << "the next Esc closed the dialog";
    EXPECT_TRUE(guard.isActive()) << "the keys closed the dialog, not the guard";
    EXPECT_TRUE(SameText(PanelPath(LeftPanel), "c:\\left")) << PanelPath(LeftPanel);
    EXPECT_FALSE(Exists(".cache/korvane/treeinfo_C.kd")) << "the stopped read was kept as the tree file";
}

// Typing in the tree finds the folder by its first letters; Enter takes it.
TEST_F(TreeDialog, TypingFindsAFolderAndEnterTakesIt)
{
    Write("left/alpha/deep/x.txt");
    Write("left/beta/y.txt");
    Write("left/gamma/z.txt");
    Start();
    OpenAnswered({"gam", Stroke(Qt::Key_Return)});
    EXPECT_TRUE(SameText(PanelPath(LeftPanel), "c:\\left\\gamma")) << PanelPath(LeftPanel);
}

// The box that asks before a folder with files is deleted shows its buttons' Alt letters
// (underlined) and answers them: Alt+A deletes this folder and every later one without asking.
TEST_F(PanelsAsShown, TheNotEmptyFolderBoxShowsAndAnswersItsAltLetters)
{
    Write("left/full/x.txt");
    Write("left/more/y.txt");
    Start();
    CursorTo("full");
    Press(Qt::Key_Insert);
    Press(Qt::Key_Insert);
    ASSERT_EQ(SelectedNames(LeftPanel).size(), 2u);
    std::vector<std::string> letters;
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    AnswerNextDialog({Stroke::Do([&letters](QWidget* box) {
                          for (QAbstractButton* b : box->findChildren<QAbstractButton*>()) {
                              QStyleOptionButton option;
                              option.initFrom(b);
                              if (b->isVisible() && b->style()->styleHint(QStyle::SH_UnderlineShortcut, &option, b) != 0)
                                  letters.push_back(b->text().toStdString());
                          }
                      }),
                      Stroke(Qt::Key_A, Qt::AltModifier)});
    Press(Qt::Key_F8);
    EXPECT_EQ(UnusedAnswers(), 0u) << "one question for both folders";
    EXPECT_EQ(letters, (std::vector<std::string>{"&Delete", "&All", "&Skip", "&Cancel"}));
    EXPECT_FALSE(Exists("left/full"));
    EXPECT_FALSE(Exists("left/more"));
}

// ---- the command line's programs ----

// A terminal that draws nothing: platform.ini names a script that runs "-e program args" with
// no keyboard and keeps what the program writes in a file of the world.
class CommandLinePrograms : public PanelsAsShown {
protected:
    void SetUp() override
    {
        PanelsAsShown::SetUp();
        shown = world.root + "/terminal.txt";
        const std::string terminal = world.root + "/terminal";
        std::ofstream(terminal) << "#!/bin/sh\n[ \"$1\" = -e ] && shift\n\"$@\" </dev/null >>'" << shown << "' 2>&1\n";
        std::filesystem::permissions(terminal, std::filesystem::perms::owner_all);
        std::ofstream(world.root + "/config/korvane/platform.ini", std::ios::app) << "\n[Programs]\nterminal=" << terminal << "\n";
    }
    // What the terminal showed, once it shows the text (or after a generous wait).
    std::string TerminalShows(const std::string& text)
    {
        std::string seen;
        (void)QTest::qWaitFor([&] {
            std::ifstream in(shown);
            seen.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            return seen.find(text) != std::string::npos;
        }, 10000);
        return seen;
    }
    // Whether the panel comes to list the name while the program's run ends (the form's timers
    // and messages run meanwhile).
    static bool PanelComesToList(PanelSide side, const std::string& name)
    {
        return QTest::qWaitFor([&] {
            kvwin::ProcessMessages();
            return RowOf(side, name) != -1;
        }, 10000);
    }
    std::string shown;
};

// A text program typed on the command line writes into a terminal window, which stays open for
// the user to read it; one that fails is held open with its exit status.
TEST_F(CommandLinePrograms, ATextProgramWritesIntoATerminalWindowThatStaysOpen)
{
    Write("left/say", "#!/bin/sh\necho \"said: $1\"\nexit \"$2\"\n");
    std::filesystem::permissions(world.home + "/left/say", std::filesystem::perms::owner_all);
    Start();
    RunCommandLine("say hello 0");
    const std::string first = TerminalShows("Press Enter");
    EXPECT_NE(first.find("said: hello"), std::string::npos) << first;
    EXPECT_EQ(first.find("exit status"), std::string::npos) << first;
    RunCommandLine("say again 3");
    const std::string second = TerminalShows("exit status 3");
    EXPECT_NE(second.find("said: again"), std::string::npos) << second;
}

// A file made by a program started from the command line shows in the panel once it ends,
// without F2.
TEST_F(CommandLinePrograms, AFileAProgramMadeShowsWhenItEnds)
{
    Write("left/mk", "#!/bin/sh\n: > \"$1\"\n");
    std::filesystem::permissions(world.home + "/left/mk", std::filesystem::perms::owner_all);
    Start();
    RunCommandLine("mk made.txt");
    EXPECT_TRUE(PanelComesToList(LeftPanel, "made.txt"));
    EXPECT_TRUE(Exists("left/made.txt"));
}

// The hotlist (Ctrl+D) opens on its first entry: Enter at once goes there.
TEST_F(PanelsAsShown, TheHotlistOpensOnItsFirstEntryAndEnterTakesIt)
{
    std::filesystem::create_directories(world.home + "/alpha");
    std::ofstream(world.root + "/config/korvane/KALDRITH.INI", std::ios::app)
        << "[DirMenu]\nmenu1=Alpha\ncmd1=cd c:\\alpha\nmenu2=Right\ncmd2=cd c:\\right\n";
    Start();
    std::string highlighted = "(no menu)";
    auto enter = std::make_shared<std::function<void(int)>>();
    *enter = [&highlighted, enter](int triesLeft) {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            if (triesLeft > 0)
                QTimer::singleShot(20, [enter, triesLeft] { (*enter)(triesLeft - 1); });
            return;
        }
        highlighted = menu->activeAction() != nullptr ? menu->activeAction()->text().remove('&').toStdString() : "";
        QTest::keyClick(menu, Qt::Key_Return);
        if (QApplication::activePopupWidget() == menu)
            QTest::keyClick(menu, Qt::Key_Escape);
    };
    QTimer::singleShot(0, [enter] { (*enter)(100); });
    Press(Qt::Key_D, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(highlighted, "Alpha");
    EXPECT_TRUE(SameText(PanelPath(LeftPanel), "c:\\alpha")) << PanelPath(LeftPanel);
}

// Types Esc into the busy window of a tree scan the moment it shows, pressed and released at once
// as a quick tap is, before the scan looks at the keys again.
class EscIntoBusyWindow : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Show && !typed && CurrentProgressWindow != nullptr &&
            watched == CurrentProgressWindow->Widget()) {
            typed = true;
            QTest::keyClick(CurrentProgressWindow->Widget(), Qt::Key_Escape);
        }
        return QObject::eventFilter(watched, e);
    }

public:
    bool typed = false;
};

// The first read of a drive's tree walks the whole drive; Esc stops it at once, and the Esc that
// stopped it leaves the dialog open on what was read (two more close it).
TEST_F(TreeDialog, EscStopsTheFirstReadAtOnce)
{
    for (int a = 0; a < 30; ++a)
        for (int b = 0; b < 30; ++b)
            std::filesystem::create_directories(world.home + "/left/d" + std::to_string(a) + "/e" + std::to_string(b));
    Start();
    EscIntoBusyWindow esc;
    qApp->installEventFilter(&esc);
    int listed = 0;
    OpenAnswered({Stroke(Qt::Key_Escape), Stroke(Qt::Key_Escape)},
                 [&](TCHANGETREEDLG& tree) { listed = tree.TreeListbox->Count(); });
    qApp->removeEventFilter(&esc);
    EXPECT_TRUE(esc.typed) << "the scan showed its busy window";
    EXPECT_GT(listed, 0);
    EXPECT_LT(listed, 200) << "the tree of 930 folders was read to its end";
}

}  // namespace
