// The setup window and its dialogs driven as a user drives them: real key and mouse events on the
// language list, the version boxes, the target edit and its "..." button, and Esc on the progress
// dialog; then the disk shows what the choices installed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>

#include "install/setupprogress.h"
#include "install/setupwindow.h"
#include "platform/vcl/forms.h"
#include "platform/win16/user.h"
#include "platform/vcl/vcl_app.h"
#include "runworld.h"

namespace {

using setuptest::ReadAll;

// Runs act on the first visible top-level widget that holds a child of type T, once one is up
// (polled while the dialogs' loops run).
template <class T>
void WhenShownWith(std::function<void(QWidget*, T*)> act)
{
    // The timer has no parent and polls until a match turns up, so a dialog that never appears
    // leaves it running. It fires inside whatever event loop is active, which is how a handler
    // gets to act while RunSetupWindow is still blocking the test.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            if (T* child = w->findChild<T*>()) {
                // Stopped before act runs, because act may enter another event loop, where a live
                // timer would fire again and act twice. deleteLater keeps the timer, and the
                // closure holding act, alive until control is back in the loop that called this
                // handler.
                timer->stop();
                timer->deleteLater();
                act(w, child);
                return;
            }
        }
    });
    timer->start();
}

QPushButton* Button(QWidget* dialog, const QString& text)
{
    // The whole caption must match, including the '&' that marks a shortcut letter, so the cancel
    // button is found as "&Cancel" and not as "Cancel".
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Fixture with a small program package in the setup folder. Each test writes its own kvsetup.inf,
// queues handlers with WhenShownWith and then calls RunSetupWindow, which returns when the dialogs
// are done; the checks after it read the disk and the recorded boxes.
class SetupWindow : public setuptest::RunWorld {
public:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is created.
        EnsureVclApplication();
        RunWorld::SetUp();
        // This is a reference to the shared run state, so a test can still change a field before
        // it starts the window, as the sixteen-bit test does with longNames.
        SetupRunState& run = SetupRun();
        run.newShell = true;
        run.longNames = true;
        SetSetupProgramPath("C:\\setup\\kvsetup");
        Write("pack/korvane", "program");
        Write("pack/lang/kv_d.lng", "deutsch");
        Write("pack/lang/kv_f.lng", "francais");
        // Zip runs inside pack, so the archive holds "korvane" and "lang/kv_d.lng" without a
        // "pack/" in front, and the files land directly in the target folder.
        ASSERT_EQ(Zip("pack", "-r ../setup/korvane.zip ."), 0);
    }
    void TearDown() override
    {
        // The browser a test installs holds references to that test's local strings, so it must be
        // removed before later code can call it.
        SetFolderBrowserForTests(nullptr);
        RunWorld::TearDown();
    }
    // Two tests edit this text by searching for "Default=1" and "Count=2". Keep both spellings: if
    // one is missing, find returns npos and replace throws. The Ini line names the file, section
    // and key from which an earlier target is read and to which the chosen one is written.
    static constexpr const char* kInf =
        "[Installation]\nProgram=Korvane\nCopyright=(c) Korvane\n"
        "[Languages]\nCount=2\nDefault=1\n1=English,e\n2=Deutsch,d\n"
        "[LangName]\nlangdir=lang\nd=kv_d\ne=kv_e\n[VersionCheck]\nVernum=4\n"
        "[Destination]\nDir=C:\\.local\\share\\korvane\nIni=korvane.ini,Setup,Target\n"
        "[install]\n1=korvane.zip,Z\n";
};

TEST_F(SetupWindow, KeysAndClicksChooseLanguageVersionAndTarget)
{
    WriteInf(kInf);
    Write(".config/korvane/korvane.ini", "[Setup]\nTarget=C:\\earlier\\korvane\n");
    answers["alle anderen Sprachen"] = IDNO;  // asked in the chosen language
    std::string browseTitle, browseStart;
    // Stands in for the folder dialog and answers at once. It keeps the title and start folder it
    // was given, so they can be checked after the window has closed.
    SetFolderBrowserForTests([&](const std::string& title, const std::string& start) -> std::optional<std::string> {
        browseTitle = title;
        browseStart = start;
        return std::string("C:\\apps");
    });
    // The handlers are nested in the order of the dialogs: each one answers its dialog and queues
    // the next, so a later step cannot act on an earlier dialog.
    WhenShownWith<QListWidget>([this](QWidget*, QListWidget* list) {
        EXPECT_EQ(list->count(), 2);
        // The list starts on entry 1 (Default=1), so one step down selects Deutsch, which is
        // recorded as languageNumber 2.
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        WhenShownWith<QCheckBox>([this](QWidget* dialog, QCheckBox*) {
            const auto boxes = dialog->findChildren<QCheckBox*>();
            ASSERT_EQ(boxes.size(), 2);
            EXPECT_FALSE(boxes[0]->isChecked());
            EXPECT_TRUE(boxes[1]->isChecked()) << "long names tick the 32-bit box";
            // Clicks 8 pixels from the left edge, on the tick mark. The middle of a wide check box
            // can lie outside the part that reacts to clicks.
            QTest::mouseClick(boxes[0], Qt::LeftButton, {}, QPoint(8, boxes[0]->height() / 2));
            QTest::keyClick(dialog, Qt::Key_Return);
            WhenShownWith<QLineEdit>([this](QWidget* dialog, QLineEdit* edit) {
                EXPECT_EQ(edit->text().toStdString(), H("earlier/korvane")) << "the earlier target is proposed";
                // The click returns after the browser has answered, so the new text can be checked
                // on the next line. The answer C:\apps is the parent folder, and korvane is
                // appended to it.
                QTest::mouseClick(Button(dialog, "..."), Qt::LeftButton);
                EXPECT_EQ(edit->text().toStdString(), H("apps/korvane"));
                // Back into the edit, where Enter presses the default button.
                QTest::mouseClick(edit, Qt::LeftButton);
                QTest::keyClick(edit, Qt::Key_Return);
            });
        });
    });
    EXPECT_EQ(RunSetupWindow(), 0);
    EXPECT_EQ(SetupRun().languageNumber, 2);
    // Both boxes are ticked, the first by the click and the second from the start, which gives 1 +
    // 2 = 3.
    EXPECT_EQ(SetupRun().versionMask, 3);
    EXPECT_EQ(browseTitle, "Bitte wählen Sie das Verzeichnis, in dem das Verzeichnis korvane angelegt werden soll:");
    EXPECT_EQ(browseStart, "C:\\earlier\\korvane");
    EXPECT_EQ(ReadAll(H("apps/korvane/korvane")), "program");
    EXPECT_EQ(ReadAll(H("apps/korvane/lang/kv_d.lng")), "deutsch");
    EXPECT_FALSE(std::filesystem::exists(H("apps/korvane/lang/kv_f.lng"))) << "only the chosen language";
    EXPECT_TRUE(Shown("Installation erfolgreich!"));
    // Drops the cached profile so that the next read shows what was really written to korvane.ini.
    kvprofile::ResetProfileCache();
    char target[260] = "";
    GetPrivateProfileString("Setup", "Target", "", target, sizeof target, "korvane.ini");
    EXPECT_EQ(std::string(target), "C:\\apps\\korvane") << "the chosen folder is written back";
}

TEST_F(SetupWindow, EscOnTheLanguageDialogEndsWithoutChanges)
{
    WriteInf(kInf);
    WhenShownWith<QListWidget>([](QWidget* dialog, QListWidget*) { QTest::keyClick(dialog, Qt::Key_Escape); });
    EXPECT_EQ(RunSetupWindow(), 0);
    EXPECT_FALSE(std::filesystem::exists(Target()));
    // Cancelling here is silent: no message box, and the exit code is still 0.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SetupWindow, OneLanguageAsksOnlyForTheTypedTarget)
{
    // Without a second language and a [VersionCheck] section, the target dialog is the first to
    // appear. Another dialog in front of it would leave the handler waiting.
    WriteInf("[Installation]\nProgram=Korvane\n[Languages]\nCount=1\n[Destination]\nDir=C:\\.local\\share\\korvane\n"
             "[install]\n1=korvane.zip,Z\n");
    WhenShownWith<QLineEdit>([](QWidget* dialog, QLineEdit* edit) {
        EXPECT_TRUE(dialog->findChild<QListWidget*>() == nullptr);
        edit->selectAll();
        // A typed folder is taken as it stands, with its final backslash accepted: the program
        // file becomes typed/korvane, whereas a browsed folder gets a korvane folder of its own.
        QTest::keyClicks(edit, "C:\\typed\\");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    EXPECT_EQ(RunSetupWindow(), 0);
    EXPECT_EQ(ReadAll(H("typed/korvane")), "program");
    EXPECT_TRUE(Shown("Installation successful!"));
    EXPECT_FALSE(Shown("all other languages"));
}

// The target is shown as a Linux user reads it (the host path of the default folder), a typed
// host path is the folder it names, and the success box informs.
TEST_F(SetupWindow, TheTargetIsShownAndTypedAsAHostPath)
{
    WriteInf("[Installation]\nProgram=Korvane\n[Languages]\nCount=1\n[Destination]\nDir=C:\\.local\\share\\korvane\n"
             "[install]\n1=korvane.zip,Z\n");
    std::vector<UINT> icons;
    // This hook also fills boxes, as the checks below need, and keeps the icon bits of each type.
    // Yes/no questions get IDYES and other boxes IDOK.
    kvwin::SetMessageBoxHook([this, &icons](HWND, const std::string& text, const std::string&, UINT type) {
        boxes.push_back(text);
        icons.push_back(type & MB_ICONMASK);
        return (type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
    });
    std::string shown;
    const std::string typed = H("T/inst/kv");
    WhenShownWith<QLineEdit>([&shown, typed](QWidget*, QLineEdit* edit) {
        shown = edit->text().toStdString();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromStdString(typed));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    EXPECT_EQ(RunSetupWindow(), 0);
    EXPECT_EQ(shown, H(".local/share/korvane"));
    EXPECT_EQ(ReadAll(H("T/inst/kv/korvane")), "program");
    // substr(1) drops the leading '/', so this names the full typed path repeated under the home
    // folder, where it would land if it were read as a relative path.
    EXPECT_FALSE(std::filesystem::exists(H(typed.substr(1) + "/korvane"))) << "not below the home folder again";
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), "Installation successful!");
    EXPECT_EQ(icons.back(), static_cast<UINT>(MB_ICONINFORMATION));
}

TEST_F(SetupWindow, EscOrCancelOnTheProgressDialogKeepsTheOldInstallation)
{
    // 30 << 20 is 31,457,280 bytes. Stored with -0, they keep the archive equally large, so the
    // copy lasts long enough for the 5 ms polling to catch the progress dialog.
    Write("pack/big.bin", std::string(30 << 20, 'b'));
    ASSERT_EQ(Zip("pack", "-0 -r ../setup/korvane.zip ."), 0);
    WriteInf("[Installation]\nProgram=Korvane\n[Destination]\nDir=C:\\.local\\share\\korvane\n[install]\n1=korvane.zip,Z\n");
    using Stop = void (*)(QWidget*);
    // The lambdas capture nothing, which lets them convert to the plain function pointer Stop.
    const std::pair<const char*, Stop> ways[] = {
        {"Esc", [](QWidget* progress) { QTest::keyClick(progress, Qt::Key_Escape); }},
        {"Cancel button", [](QWidget* progress) { QTest::mouseClick(Button(progress, "&Cancel"), Qt::LeftButton); }},
    };
    for (const auto& [name, stop] : ways) {
        SCOPED_TRACE(name);
        // Written anew in each round, so the second way of stopping also starts from an old
        // installation.
        Write(".local/share/korvane/korvane", "old program");
        boxes.clear();
        WhenShownWith<QLineEdit>([stop](QWidget*, QLineEdit* edit) {
            // Queued before Enter is pressed, because that key press may itself start the
            // installation and not return until it is over.
            WhenShownWith<QProgressBar>([stop](QWidget* progress, QProgressBar*) { stop(progress); });
            QTest::keyClick(edit, Qt::Key_Return);
        });
        EXPECT_EQ(RunSetupWindow(), 0);
        EXPECT_TRUE(Shown("Installation aborted!"));
        EXPECT_TRUE(Shown("Installation NOT successful!"));
        EXPECT_EQ(ReadAll(Target("korvane")), "old program");
        EXPECT_FALSE(std::filesystem::exists(Target("big.bin")));
    }
}

// The progress dialog over the setup window: centred across it with its bottom edge at the
// window's middle, its full bars reading "100 %", and its minimise button minimising the setup
// window (enabled again) while the dialog stays.
TEST_F(SetupWindow, TheProgressDialogSitsAboveTheMiddleAndMinimisesTheSetupWindow)
{
    TForm owner(nullptr);
    owner.SetBounds(100, 80, 600, 500);
    owner.Show();
    QApplication::processEvents();
    const HWND progress = OpenProgressDialog(owner.Handle());
    ASSERT_NE(progress, 0u);
    QWidget* dialog = kvwin::WidgetOf(progress);
    ASSERT_NE(dialog, nullptr);
    QApplication::processEvents();
    const QRect o = owner.Widget()->window()->frameGeometry(), d = dialog->frameGeometry();
    // Compares doubled centres to avoid halves: left 100 and width 600 give 800 for a centre of
    // 400. The tolerance of 1 is therefore half a pixel, which an odd width difference needs.
    EXPECT_LE(std::abs(2 * d.left() + d.width() - 2 * o.left() - o.width()), 1) << "centred across the window";
    // Uses top plus height because QRect::bottom() is one less than that. A window at top 80 with
    // height 500 puts the edge at 330.
    EXPECT_EQ(d.top() + d.height(), o.top() + o.height() / 2) << "its bottom edge at the window's middle";

    SetupProgressSetTotal(1000);
    // The single part spans the whole total of 1000, so 100 percent of it fills the bar of the
    // part and the overall bar alike.
    SetupProgressBeginPart(0, 1000);
    SetupProgressSetPercent(100);
    const QList<QProgressBar*> bars = dialog->findChildren<QProgressBar*>();
    ASSERT_EQ(bars.size(), 2);
    for (QProgressBar* bar : bars)
        EXPECT_EQ(bar->text().toStdString(), "100 %");

    // The flag is added to the present state so that other state bits survive. The reaction
    // arrives as an event, hence the processEvents call before the checks.
    dialog->setWindowState(dialog->windowState() | Qt::WindowMinimized);
    QApplication::processEvents();
    EXPECT_TRUE(IsIconic(owner.Handle())) << "the setup window is minimised";
    EXPECT_TRUE(IsWindowEnabled(owner.Handle()));
    EXPECT_FALSE(dialog->isMinimized()) << "the dialog stays";
    // Closes the dialog while its owner still exists; owner is destroyed at the end of this scope.
    ProgressClose();
}

// No kvsetup.inf is written here, so no language can be chosen from it and the message is expected
// in English and German.
TEST_F(SetupWindow, MissingSetupInformationEndsTheProgram)
{
    EXPECT_EQ(RunSetupWindow(), 0);
    EXPECT_TRUE(Shown("The setup information file was not found!"));
    EXPECT_TRUE(Shown("Die Setup-Informationsdatei wurde nicht gefunden!"));
}

TEST_F(SetupWindow, LanguageConfirmedWithoutSelectionEndsWithCodeOne)
{
    std::string inf = kInf;
    // Default=0 matches no entry, so the list opens with nothing selected. Enter then ends with
    // code 1, unlike Esc, which ends with 0.
    inf.replace(inf.find("Default=1"), 9, "Default=0");
    WriteInf(inf);
    WhenShownWith<QListWidget>([](QWidget* dialog, QListWidget*) { QTest::keyClick(dialog, Qt::Key_Return); });
    EXPECT_EQ(RunSetupWindow(), 1);
    EXPECT_FALSE(std::filesystem::exists(Target()));
}

TEST_F(SetupWindow, VersionDialogTicksTheSixteenBitBoxWithoutLongNames)
{
    SetupRun().longNames = false;
    std::string inf = kInf;
    // With one language the list is skipped and the version dialog comes first.
    inf.replace(inf.find("Count=2"), 7, "Count=1");
    WriteInf(inf);
    WhenShownWith<QCheckBox>([](QWidget* dialog, QCheckBox*) {
        const auto boxes = dialog->findChildren<QCheckBox*>();
        ASSERT_EQ(boxes.size(), 2);
        EXPECT_TRUE(boxes[0]->isChecked());
        EXPECT_FALSE(boxes[1]->isChecked());
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(RunSetupWindow(), 0);
    EXPECT_FALSE(std::filesystem::exists(Target()));
}

TEST_F(SetupWindow, FontHeightsFollowTheScreenWidth)
{
    struct Case {
        int width, large, small;
    } cases[] = {{599, 60, 20}, {640, 80, 25}, {900, 80, 25}, {1280, 100, 30}};
    // The widths pin two steps: the sizes grow somewhere from 600 to 640 and again from 901 to
    // 1280, while 640 and 900 share one pair.
    for (const auto& c : cases)
        EXPECT_EQ(SetupFontHeights(c.width), std::make_pair(c.large, c.small)) << c.width;
}

}  // namespace
