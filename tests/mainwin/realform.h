// The main form as a user meets it. The program's units start and its main form is made the way
// `make run` makes them (offscreen, with the start parameters a user would give), and the tests
// send real key and mouse events with QTest to the form's top-level window, which Qt routes to the
// focus widget as a desktop does. What a test checks is what the user would see: the files on disk
// and what the panels show.
//
// The program's dialogs are modal loops of their own: a test queues the keys that answer the next
// dialog (AnswerNextDialog) before it presses the key that opens it; a watcher types them into the
// dialog's window as soon as it is up.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QMenu>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/programmain.h"
#include "foundation/cmdlist.h"
#include "foundation/fsworld.h"
#include "mainwin/ftpbar.h"
#include "foundation/mainform.h"
#include "foundation/mainprocs.h"
#include "foundation/panelaccess.h"
#include "foundation/panelstate.h"
#include "foundation/programstart.h"
#include "foundation/progress.h"
#include "foundation/runtime.h"
#include "foundation/tovinform.h"
#include "mainwin/mainwin.h"
#include "platform/host/hostpath.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/vcl_app.h"
#include "platform/win16/messages.h"
#include "platform/win16/module.h"
#include "platform/win16/screensize.h"
#include "platform/win16/user.h"
#include "toolrun.h"
#include "viewer/listunit.h"

namespace realform {

// One key of a typed sequence: a key with its modifiers, or a text typed character by character.
struct Stroke {
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    std::string text;
    std::string button;  // a click on the dialog's button of this caption (without its "&")
    std::function<void(QWidget* dialog)> action;  // a look at (or a step in) the dialog as it is up
    Stroke(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) : key(k), modifiers(m) {}
    Stroke(const char* typed) : text(typed) {}
    static Stroke Click(const char* caption)
    {
        Stroke s(Qt::Key_unknown);
        s.button = caption;
        return s;
    }
    static Stroke Do(std::function<void(QWidget* dialog)> step)
    {
        Stroke s(Qt::Key_unknown);
        s.action = std::move(step);
        return s;
    }
};

// A mouse click on the button of a dialog that carries this caption; false when there is none.
inline bool ClickButton(QWidget* dialog, const std::string& caption)
{
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
        if (b->isVisible() && b->text().remove('&').toStdString() == caption) {
            // A check box or radio button takes the click on its mark, at its left end.
            const bool marked = b->inherits("QCheckBox") || b->inherits("QRadioButton");
            QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier,
                              marked ? QPoint(6, b->height() / 2) : QPoint());
            return true;
        }
    }
    ADD_FAILURE() << "no button " << caption;
    return false;
}

// A control of an open dialog of the program, found by its name; nullptr when there is none.
template <class Control>
Control* ControlOf(QWidget* dialog, const char* name)
{
    for (int i = 0; i < Screen->FormCount(); ++i)
        if (Screen->Forms(i)->Widget() == dialog)
            return dynamic_cast<Control*>(Screen->Forms(i)->FindComponent(name));
    return nullptr;
}

// The top-level window of a widget, made real (shown windows have one).
inline QWindow* WindowOf(QWidget* widget)
{
    QWidget* top = widget->window();
    return top->windowHandle();
}

inline void SendStroke(QWindow* window, const Stroke& stroke)
{
    if (!stroke.text.empty()) {
        for (QChar c : QString::fromStdString(stroke.text))
            QTest::keyClick(window, c.toLatin1() != 0 ? c.toLatin1() : ' ');
        return;
    }
    QTest::keyClick(window, stroke.key, stroke.modifiers);
}

// Once a popup menu is up (it runs its own loop), its item is chosen with Down and Enter typed
// with the modifiers given held; an item the menu does not show closes it with Escape.
inline void ChooseWhenMenuIsUp(const std::string& item, Qt::KeyboardModifiers held = Qt::NoModifier, int tries = 50)
{
    auto choose = std::make_shared<std::function<void(int)>>();
    *choose = [item, held, choose](int triesLeft) {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            if (triesLeft > 0)
                QTimer::singleShot(20, [choose, triesLeft] { (*choose)(triesLeft - 1); });
            else
                ADD_FAILURE() << "no menu opened";
            return;
        }
        auto shown = [menu] {
            return menu->activeAction() ? menu->activeAction()->text().remove('&').section('\t', 0, 0).toStdString()
                                        : std::string();
        };
        for (int i = 0; i < 20 && shown() != item; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        EXPECT_EQ(shown(), item);
        if (shown() != item) {
            QTest::keyClick(menu, Qt::Key_Escape);
            return;
        }
        if ((held & Qt::ShiftModifier) != 0)
            QTest::keyPress(menu, Qt::Key_Shift);
        QTest::keyClick(menu, Qt::Key_Return, held);
    };
    QTimer::singleShot(0, [choose, tries] { (*choose)(tries); });
}

// Shift+F10 in the dialog's focused control, the context menu's item chosen with Down, and Enter
// typed with the modifiers given held (an item the menu does not show closes it with Escape).
inline Stroke FromContextMenu(const std::string& item, Qt::KeyboardModifiers held = Qt::NoModifier)
{
    return Stroke::Do([item, held](QWidget* dialog) {
        ChooseWhenMenuIsUp(item, held);
        SendStroke(WindowOf(dialog), Stroke(Qt::Key_F10, Qt::ShiftModifier));
    });
}

}  // namespace realform

class RealFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureVclApplication();
        ResetDesktop();
        world.Build(fstest::kLong);
        kvwin::SetScreenSizeForTests(1024, 768);
        // The codec libraries come from the program's folder, as the installed program's do.
        kvwin::SetLibraryFolderForTests(KV_PROGRAM_DIR);
        std::filesystem::create_directories(world.home + "/left");
        std::filesystem::create_directories(world.home + "/right");
    }

    void TearDown() override
    {
        watcher_.reset();
        progressWatcher_.reset();
        EndProgram();
        kvwin::SetScreenSizeForTests(0, 0);
        kvfoundation::OverrideProgramFileName(std::nullopt);
    }

    // The desktop outlives a test: each test starts with an empty clipboard and the mouse pointer
    // where the first test of the program found it, whichever test ran before.
    static void ResetDesktop()
    {
        static const QPoint firstPointer = QCursor::pos();
        QGuiApplication::clipboard()->clear();
        QCursor::setPos(firstPointer);
        QApplication::processEvents(QEventLoop::AllEvents);
    }

    // Starts the program as a user does with these parameters (by default the left panel in
    // C:\left and the right one in C:\right): its units, then its main form, shown and active,
    // with the focus where the program puts it.
    TKORVANE& Start(std::vector<std::string> parameters = {"L=c:\\left", "R=c:\\right"})
    {
        SetProgramParameters(parameters);
        InitProgramUnits();
        SetMainFormFactory(&CreateKorvaneMainForm);
        CreateMainForm();
        EXPECT_NE(Korvane, nullptr) << "the main form";
        QWidget* top = Korvane->Widget()->window();
        top->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(top, 5000)) << "the main form becomes active";
        Settle();
        return *Korvane;
    }

    // The program ends, its windows with it; what it saved stays for the next start.
    void EndProgram()
    {
        // The viewer windows a test opened go as at the program's end (with their temporary copies).
        CloseViewerWindows();
        ViewerWindowList.clear();
        TForm* form = Korvane;
        if (form != nullptr) {
            if (Application != nullptr)
                Application->MainForm = nullptr;
            delete form;
        }
        SetMainFormHandle(0);
        // The panels' state outlives the form: a listing that looks like the last test's (the
        // same names, sizes and times) would count as already shown in the new form's lists.
        ResetPanelState();
        Settle();
        kvwin::ResetMessageQueueForTests();
    }
    // The program ends and is started again, as a new process starts it (its first window comes
    // up as the settings say).
    TKORVANE& Restart()
    {
        EndProgram();
        FirstShowState = SW_SHOWNORMAL;
        return Start();
    }

    // Runs what the program has in hand: Qt's events and the posted messages, until both are
    // empty (a bounded number of rounds: a timer that re-arms itself does not keep a test here).
    static void Settle()
    {
        for (int i = 0; i < 20; ++i) {
            QApplication::processEvents(QEventLoop::AllEvents);
            kvwin::ProcessMessages();
        }
    }

    QWindow* MainWindow() const { return realform::WindowOf(Korvane->Widget()); }

    // Chooses an item of the main menu as a user does with the keyboard: Alt and the menu's
    // letter open it, Down moves to the item (its caption without "&" and without the key shown
    // after it), Enter chooses it. Dialogs it opens are answered by the queued answers.
    void ChooseMenuItem(char menuLetter, const std::string& item)
    {
        const int letter = std::toupper(static_cast<unsigned char>(menuLetter)) - 'A';
        Press(static_cast<Qt::Key>(Qt::Key_A + letter), Qt::AltModifier);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            // A menu bar that only took the focus opens its menu with Down.
            PressInFocusWindow(Qt::Key_Down);
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        }
        ASSERT_NE(menu, nullptr) << "Alt+" << menuLetter << " opened no menu";
        auto shown = [menu] {
            return menu->activeAction() ? menu->activeAction()->text().remove('&').section('\t', 0, 0).toStdString() : "";
        };
        for (int i = 0; i < 60 && shown() != item; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        ASSERT_EQ(shown(), item);
        QTest::keyClick(menu, Qt::Key_Return);
        Settle();
    }

    // Keys to the main form's window, as the desktop delivers them; the program's work runs after
    // each one.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        realform::SendStroke(MainWindow(), realform::Stroke(key, modifiers));
        Settle();
    }
    // A key to the window that has the keyboard focus now (a popup the program opened over the
    // form, such as the quick search), as the desktop delivers it.
    void PressInFocusWindow(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWindow* focus = QGuiApplication::focusWindow();
        realform::SendStroke(focus != nullptr ? focus : MainWindow(), realform::Stroke(key, modifiers));
        Settle();
    }
    void Type(const char* text)
    {
        realform::SendStroke(MainWindow(), realform::Stroke(text));
        Settle();
    }

    // Mouse on a row of a panel's list (its middle), through the list's window.
    QWidget* ListWidget(PanelSide side) const
    {
        TPanelControls& c = PanelState[side].Controls;
        return c.List != nullptr ? c.List->Widget() : nullptr;
    }
    QPoint RowPoint(PanelSide side, int index) const
    {
        RECT r{};
        PanelListItemRect(side, index, r);
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    void ClickRow(PanelSide side, int index, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(ListWidget(side), Qt::LeftButton, modifiers, RowPoint(side, index));
        Settle();
    }
    void DoubleClickRow(PanelSide side, int index)
    {
        const QPoint p = RowPoint(side, index);
        QTest::mousePress(ListWidget(side), Qt::LeftButton, Qt::NoModifier, p);
        QTest::mouseRelease(ListWidget(side), Qt::LeftButton, Qt::NoModifier, p);
        QTest::mouseDClick(ListWidget(side), Qt::LeftButton, Qt::NoModifier, p);
        Settle();
    }

    // The keys that answer the next dialog or message box the program opens; each queued answer
    // serves one dialog, in order.
    void AnswerNextDialog(std::vector<realform::Stroke> strokes)
    {
        answers_.push_back(std::move(strokes));
        if (!watcher_) {
            watcher_ = std::make_unique<QTimer>();
            watcher_->setInterval(5);
            QObject::connect(watcher_.get(), &QTimer::timeout, [this] { AnswerOpenDialog(); });
            watcher_->start();
        }
    }
    // How many queued answers were not used: a dialog that should have opened did not.
    size_t UnusedAnswers() const { return answers_.size(); }
    // Forgets the answers still queued (for dialogs that did not come), before the next step.
    void ForgetUnusedAnswers() { answers_.clear(); }
    // The texts of the message boxes that were answered (their caption and text), in order.
    std::vector<std::string> answeredTexts;
    // The captions of all answered dialogs and message boxes, in order.
    std::vector<std::string> answeredTitles;
    // Every answered dialog as it was up: its caption, its frame on the screen and its labels, each
    // with whether its whole text fits in the label's room.
    struct SeenLabel {
        std::string text;
        bool fits = true;
        std::string sizes;  // the room the text needs, and the room it has
    };
    struct SeenDialog {
        std::string title;
        QRect frame;
        std::vector<SeenLabel> labels;
    };
    std::vector<SeenDialog> seenDialogs;

    // What a panel shows: its folder and the names of its rows, in order.
    static std::string PanelPath(PanelSide side) { return PanelState[side].Path; }
    static std::vector<std::string> Names(PanelSide side)
    {
        std::vector<std::string> names;
        tfilecollection* list = PanelFileList(side);
        if (list == nullptr)
            return names;
        for (int i = 0; i < list->Count(); ++i)
            names.push_back(list->At(i)->Name);
        return names;
    }
    static int RowOf(PanelSide side, const std::string& name)
    {
        const std::vector<std::string> names = Names(side);
        const auto it = std::find(names.begin(), names.end(), name);
        return it == names.end() ? -1 : static_cast<int>(it - names.begin());
    }
    static std::vector<std::string> SelectedNames(PanelSide side)
    {
        std::vector<std::string> names;
        tfilecollection* list = PanelFileList(side);
        if (list == nullptr)
            return names;
        for (int i = 0; i < list->Count(); ++i)
            if (PanelEntrySelected(side, *list, i))
                names.push_back(list->At(i)->Name);
        return names;
    }
    // Moves the cursor of the active panel to a name with the cursor keys, as a user does.
    void CursorTo(const std::string& name)
    {
        const PanelSide side = ActiveSide();
        const int row = RowOf(side, name);
        ASSERT_GE(row, 0) << name << " is shown";
        Press(Qt::Key_Home);
        for (int i = 0; i < row; ++i)
            Press(Qt::Key_Down);
        ASSERT_EQ(GetCursorIndex(side), row);
    }
    static PanelSide ActiveSide() { return static_cast<PanelSide>(ActivePanel); }

    // The files below the program's folder for archive copies (host paths).
    static std::vector<std::string> TempCopies()
    {
        std::vector<std::string> files;
        const auto host = kvhost::HostPathOf(ArchiveTempDirName());
        std::error_code error;
        if (host)
            for (const auto& e : std::filesystem::recursive_directory_iterator(*host, error))
                if (!e.is_directory())
                    files.push_back(e.path().string());
        return files;
    }

    // Files in the world (host paths below the home folder, which is drive C:).
    void Write(const std::string& rel, const std::string& content = "x") { world.Write(rel, content); }
    bool Exists(const std::string& rel) const { return std::filesystem::exists(world.home + "/" + rel); }
    std::string Read(const std::string& rel) const
    {
        std::ifstream in(world.home + "/" + rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The command list file beside a program in C:\\prog (the one the build ships): the user's keys
    // and the boxes that list commands read it there.
    void ShipCommandList()
    {
        std::filesystem::create_directories(world.home + "/prog");
        std::filesystem::copy_file(std::string(KV_PROGRAM_DIR) + "/korvane.inc", world.home + "/prog/korvane.inc",
                                   std::filesystem::copy_options::overwrite_existing);
        kvfoundation::OverrideProgramFileName("C:\\prog\\korvane");
    }

    // The host path of a file of the world.
    std::string Host(const std::string& rel) const { return world.home + "/" + rel; }
    // An outside program (a packer, unzip) run in a folder of the world; what it printed. A
    // failing run fails the test.
    std::string RunToolIn(const std::string& folder, const std::string& command)
    {
        int status = 0;
        const std::string out = kvtest::ToolOutput("cd '" + Host(folder) + "' && " + command + " 2>&1", &status);
        EXPECT_EQ(status, 0) << command << ": " << out;
        return out;
    }

    fstest::World world;

private:
    // The dialog that waits for an answer now: a message box, or the newest of the program's
    // dialogs that runs its modal loop. Windows shown without one (the progress window, the log
    // windows) wait for nobody and are never answered.
    static QWidget* OpenDialog()
    {
        if (QWidget* modal = QApplication::activeModalWidget())
            return modal;
        for (int i = Screen->FormCount() - 1; i >= 0; --i) {
            TForm* f = Screen->Forms(i);
            if (WaitsForAnswer(f))
                return f->Widget();
        }
        return nullptr;
    }
    static bool WaitsForAnswer(TForm* form)
    {
        const auto* dialog = dynamic_cast<tTovinForm*>(form);
        return dialog != nullptr && dialog->InModal != 0 && form->Widget()->isVisible() &&
               form->Enabled();
    }
    void AnswerOpenDialog()
    {
        if (answers_.empty())
            return;
        // A dialog shown again is a new question; one still up was answered already, also when
        // a box it opened has just closed and it is the open dialog again.
        std::erase_if(answered_, [](const QPointer<QWidget>& d) { return d.isNull() || !d->isVisible(); });
        QWidget* dialog = OpenDialog();
        if (dialog == nullptr ||
            std::any_of(answered_.begin(), answered_.end(), [dialog](const QPointer<QWidget>& d) { return d.data() == dialog; }))
            return;
        answered_.emplace_back(dialog);
        answeredTitles.push_back(dialog->windowTitle().toStdString());
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
            answeredTexts.push_back(box->windowTitle().toStdString() + ": " + box->text().toStdString());
        Remember(dialog);
        const std::vector<realform::Stroke> strokes = std::move(answers_.front());
        answers_.pop_front();
        // The keys go to the dialog's window after the dialog has drawn and taken the focus.
        QPointer<QWidget> target(dialog);
        QTimer::singleShot(0, [this, target, strokes] {
            for (const realform::Stroke& s : strokes) {
                if (target.isNull() || !target->isVisible())
                    return;
                if (!s.button.empty()) {
                    realform::ClickButton(target, s.button);
                    continue;
                }
                if (s.action) {
                    s.action(target);
                    continue;
                }
                realform::SendStroke(realform::WindowOf(target), s);
            }
            (void)this;
        });
    }

    void Remember(QWidget* dialog)
    {
        SeenDialog seen;
        seen.title = dialog->windowTitle().toStdString();
        seen.frame = dialog->frameGeometry();
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            if (!label->isVisible() || label->text().isEmpty())
                continue;
            const QSize need = label->sizeHint();
            seen.labels.push_back({label->text().toStdString(),
                                   need.width() <= label->width() && need.height() <= label->height(),
                                   std::to_string(need.width()) + "x" + std::to_string(need.height()) + " in " +
                                       std::to_string(label->width()) + "x" + std::to_string(label->height())});
        }
        seenDialogs.push_back(std::move(seen));
    }

    std::deque<std::vector<realform::Stroke>> answers_;
    std::unique_ptr<QTimer> watcher_;
    std::vector<QPointer<QWidget>> answered_;

public:
    // What each progress window showed once it was up: its action line and its text line.
    struct SeenProgress {
        std::string action;
        std::string text;
    };
    std::vector<SeenProgress> seenProgress;
    // From now on what a progress window shows is noted in seenProgress as it changes; with escape
    // the user presses Escape in each window once it names what it works on (a long operation
    // pumps the messages that let this run).
    void WatchProgressWindows(bool escape)
    {
        progressWatcher_ = std::make_unique<QTimer>();
        progressWatcher_->setInterval(1);
        QObject::connect(progressWatcher_.get(), &QTimer::timeout, [this, escape] {
            TDLG2FILEACTIONMIN* w = CurrentProgressWindow;
            if (w == nullptr || !w->Widget()->isVisible())
                return;
            const SeenProgress now{w->Action->Caption(), w->TextField->Caption()};
            if (seenProgress.empty() || seenProgress.back().action != now.action || seenProgress.back().text != now.text)
                seenProgress.push_back(now);
            if (escape && !now.text.empty() && w->Widget() != escaped_.data()) {
                escaped_ = w->Widget();
                realform::SendStroke(realform::WindowOf(w->Widget()), realform::Stroke(Qt::Key_Escape));
            }
        });
        progressWatcher_->start();
    }

private:
    std::unique_ptr<QTimer> progressWatcher_;
    QPointer<QWidget> escaped_;
};
