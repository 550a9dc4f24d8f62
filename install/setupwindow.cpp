/*
 * Runs the setup program's window and the questions asked before anything is installed.
 * InstallerMain prepares the platform and enters RunSetupWindow, whose message loop drives the
 * rest: creating the window posts WM_SETUPREAD, which asks for language, version and target, and
 * an accepted target posts WM_SETUPSTART, which runs the installation. The dialog procedures leave
 * their answers in the shared SetupRunState, while WindowState holds what only this window needs.
 * A refusal at any question posts a close, and destroying the window ends the loop with the stored
 * exit code.
 */
#include "install/setupwindow.h"

#include <QApplication>
#include <QFileDialog>
#include <QFont>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include "foundation/fileio.h"
#include "foundation/general.h"
#include "foundation/startup.h"
#include "foundation/thunks.h"
#include "install/progman.h"
#include "install/setupdialogs.h"
#include "install/setupinfo.h"
#include "install/setuprun.h"
#include "install/setupstate.h"
#include "platform/host/globalreset.h"
#include "platform/host/hostpath.h"
#include "platform/win16/dialogs.h"
#include "platform/win16/messages.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "platform/win16/sysinfo.h"
#include "platform/win16/user.h"

// ---- Types --------------------------------------------------------------------------------

namespace {

constexpr const char* kClassName = "ttinstallclass";

// Values that belong to the window and not to the run. The exit code stays 0 unless the language
// dialog is confirmed without a selection, and WM_DESTROY hands it to the loop.
struct WindowState {
    std::string programPath;
    FolderBrowser browser;
    int exitCode = 0;
    // Taken from Dir itself and not from an earlier target, so browsing proposes the product's own
    // folder name even if the user once installed elsewhere. For "c:\install" it is "install".
    std::string folderName;  // the last component of Dir of Destination
};

WindowState& Window()
{
    static WindowState state;
    return state;
}

// Clears the program path and a test's folder browser too, so both have to be set again after a
// reset.
void ResetWindow() { Window() = WindowState(); }
const kvhost::GlobalReset kReset(kvhost::ResetStage::Subsystem, &ResetWindow);

// The window's face: the dark blue background with the name and the footer.
class SetupBackground : public QWidget {
public:
    SetupBackground() { setWindowTitle(QStringLiteral("install")); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 128));
        const QScreen* s = screen();
        PaintSetupBackground(p, rect(), s != nullptr ? s->geometry().width() : width());
    }
};

// ---- File-local helpers -------------------------------------------------------------------

void CloseSetup() { PostMessage(SetupRun().setupWindow, WM_SYSCOMMAND, SC_CLOSE, 0); }

// Copies at most 259 characters plus the terminating zero. The target field's limit of 258 fits
// within that.
std::string DialogText(HWND dialog, int id)
{
    char buffer[260] = "";
    GetDlgItemText(dialog, id, buffer, sizeof buffer);
    return buffer;
}

// Ends with IDOK, IDCANCEL or 3, the last meaning that OK was pressed with nothing selected.
// ChooseLanguage tells the three apart, since only 3 changes the exit code.
BOOL LanguageDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        const int count = std::atoi(ReadSetupString("Languages", "Count", "1").c_str());
        for (int i = 1; i <= count; ++i) {
            const std::string entry = ReadSetupString("Languages", std::to_string(i), "", 520);
            if (!entry.empty())
                SendDlgItemMessage(hwnd, IdLanguageList, LB_ADDSTRING, 0, LPARAM(TokenList(entry, ',')[0].c_str()));
        }
        // Languages count from 1 and list rows from 0, so Default=2 selects row 1.
        const int chosen = std::atoi(ReadSetupString("Languages", "Default", "1").c_str());
        SendDlgItemMessage(hwnd, IdLanguageList, LB_SETCURSEL, WPARAM(chosen - 1), 0);
        return TRUE;
    }
    if (message != WM_COMMAND)
        return FALSE;
    if (wParam == IDOK) {
        const LRESULT selected = SendDlgItemMessage(hwnd, IdLanguageList, LB_GETCURSEL, 0, 0);
        if (selected == LB_ERR) {
            MessageBeep(0);
            EndDialog(hwnd, 3);
        } else {
            // The row becomes the language number, which is also the key in the Languages section.
            // The rows therefore have to match the numbered entries without a gap.
            SetupRun().languageNumber = WORD(selected + 1);
            EndDialog(hwnd, IDOK);
        }
        return TRUE;
    }
    if (wParam == IDCANCEL) {
        EndDialog(hwnd, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

// Turns the two check boxes into the version mask: only the 32-bit box gives 2, both give 1 | 2 =
// 3. The mask is written on OK alone, so Cancel leaves it unchanged.
BOOL VersionDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        CheckDlgButton(hwnd, SetupRun().longNames ? IdVersion32 : IdVersion16, BST_CHECKED);
        // In any other language the labels keep the wording the dialog was created with.
        if (SetupRun().languageNumber == 2 || SetupRun().languageNumber == 3) {
            SetDlgItemText(hwnd, IdVersionLabel, SetupString(SetupText::VersionLabel).c_str());
            SetDlgItemText(hwnd, IdVersionNote, SetupString(SetupText::VersionNote).c_str());
        }
        return TRUE;
    }
    if (message == WM_COMMAND && wParam == IDOK) {
        SetupRun().versionMask = WORD((IsDlgButtonChecked(hwnd, IdVersion16) == BST_CHECKED ? 1 : 0) |
                                      (IsDlgButtonChecked(hwnd, IdVersion32) == BST_CHECKED ? 2 : 0));
        EndDialog(hwnd, IDOK);
        return TRUE;
    }
    if (message == WM_COMMAND && wParam == IDCANCEL) {
        EndDialog(hwnd, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

// The target as typed: a Linux path ("/..." or "~/...") is the folder it names, on the drive that
// holds it; a Windows path is taken as it is.
std::string TypedTarget(const std::string& typed)
{
    return kvhost::WindowsPathOfTyped(typed).value_or(typed);
}

// Shows the target in the host's form and converts it back with TypedTarget on leaving, so the run
// state holds the Windows form whenever the typed path can be converted.
BOOL TargetDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        // BrowseForTargetFolder returns at once without the new shell, so the button would do
        // nothing.
        if (!SetupRun().newShell)
            ShowWindow(GetDlgItem(hwnd, IdInputBrowse), SW_HIDE);
        SendMessage(hwnd, WM_SETTEXT, 0, LPARAM(SetupRun().caption.c_str()));
        SetDlgItemText(hwnd, IdInputPrompt, SetupString(SetupText::TargetPrompt).c_str());
        SetDlgItemText(hwnd, IdInputEdit, kvhost::ShownHostPath(SetupRun().targetFolder).c_str());
        SendDlgItemMessage(hwnd, IdInputEdit, EM_LIMITTEXT, 258, 0);
        return TRUE;
    }
    if (message != WM_COMMAND)
        return FALSE;
    if (wParam == IDOK || wParam == IDCANCEL) {
        // Stored on Cancel as well, which has no lasting effect: ReadSetupInformation closes the
        // setup on any answer but IDOK, before the target is written back or the run started.
        SetupRun().targetFolder = TypedTarget(DialogText(hwnd, IdInputEdit));
        EndDialog(hwnd, int(wParam));
        return TRUE;
    }
    if (wParam == IdInputBrowse) {
        BrowseForTargetFolder(hwnd);
        return TRUE;
    }
    return FALSE;
}

// Gives no value when the user cancels. A start folder without a host path becomes an empty
// string, leaving the choice of start folder to Qt.
std::optional<std::string> HostFolderDialog(const std::string& title, const std::string& start)
{
    const std::string hostStart = kvhost::HostPathOf(start).value_or(std::string());
    const QString chosen = QFileDialog::getExistingDirectory(kvwin::WidgetOf(SetupRun().setupWindow),
                                                             QString::fromStdString(title),
                                                             QString::fromStdString(hostStart));
    if (chosen.isEmpty())
        return std::nullopt;
    return kvhost::WindowsPathOf(chosen.toStdString());
}

// The earlier target from Ini of Destination, when it names one; remembers where to write back.
void ReadEarlierTarget()
{
    SetupRunState& run = SetupRun();
    const std::vector<std::string> f = TokenList(ReadSetupString("Destination", "Ini", ""), ',');
    // All three fields are needed, so the run state gets either a complete place to write back to
    // or none. "app.ini,Setup,Path" would read key Path in section Setup of app.ini.
    if (f.size() < 3 || f[0].empty() || f[1].empty() || f[2].empty())
        return;
    run.destIniFile = f[0];
    run.destIniSection = f[1];
    run.destIniKey = f[2];
    // The place is remembered as it was written in the information file, and the check is repeated
    // in WriteBackTarget. An empty answer means the file may not be used, and the target stays at
    // Dir.
    const std::string file = AllowedIniFile(f[0]);
    if (file.empty())
        return;
    char earlier[260] = "";
    // A missing key and an empty value both arrive as "", and the default target set by the caller
    // is then kept.
    GetPrivateProfileString(f[1].c_str(), f[2].c_str(), "", earlier, sizeof earlier, file.c_str());
    if (earlier[0] != 0)
        run.targetFolder = earlier;
}

// Stores the accepted target under the key that ReadEarlierTarget looks up, so the next setup
// proposes it. Testing the key alone is enough because the three parts are set together.
void WriteBackTarget()
{
    const SetupRunState& run = SetupRun();
    if (run.destIniKey.empty())
        return;
    const std::string file = AllowedIniFile(run.destIniFile);
    if (!file.empty())
        WritePrivateProfileString(run.destIniSection.c_str(), run.destIniKey.c_str(), run.targetFolder.c_str(),
                                  file.c_str());
}

}  // namespace

// ---- Public functions ---------------------------------------------------------------------

void SetSetupProgramPath(const std::string& windowsPath) { Window().programPath = windowsPath; }
void SetFolderBrowserForTests(FolderBrowser browser) { Window().browser = std::move(browser); }

// The QApplication comes first because Qt allows no widget before it, and it lives until the
// message loop has returned.
int InstallerMain(int argc, char** argv)
{
    QApplication app(argc, argv);
    InitCall32();
    BindWin32Functions();
    InitWindowsVersionFlags();
    FsSetLongNameMode(true);
    SetupRunState& run = SetupRun();
    // Both flags are fixed here and read later by the dialogs: longNames decides which version box
    // starts checked, newShell whether browsing is offered.
    run.longNames = LongNameMode != 0;
    run.newShell = WindowsVersionNumber >= 0x035A;
    char module[MAX_PATH] = "";
    GetModuleFileName(0, module, sizeof module);
    SetSetupProgramPath(module);
    return RunSetupWindow();
}

// Returns 255 if the window class cannot be registered, otherwise the exit code given to
// PostQuitMessage.
int RunSetupWindow()
{
    RegisterSetupDialogs();
    WNDCLASS wc;
    wc.lpfnWndProc = &SetupWindowProc;
    wc.lpszClassName = kClassName;
    if (RegisterClass(&wc) == 0) {
        MessageBox(0, "Cannot Create!", "install", MB_ICONSTOP | MB_OK);
        return 255;
    }
    Window().exitCode = 0;
    auto* face = new SetupBackground();
    // WM_CREATE arrives during this call, but it only posts WM_SETUPREAD. The questions thus wait
    // for the loop below, when the face is attached and the window shown.
    const HWND hwnd = CreateWindow(kClassName, "install", WS_OVERLAPPEDWINDOW, 0, 0, 400, 200, 0, 0, 0, nullptr);
    kvwin::AttachWidget(hwnd, face);
    SetWindowText(hwnd, "install");
    ShowWindow(hwnd, SW_SHOWMAXIMIZED);
    MSG msg;
    // GetMessage gives 0 for WM_QUIT and a negative value for an error; both end the loop.
    while (GetMessage(&msg, 0, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    // Frees the class name so that a later call in the same process can register it again.
    UnregisterClass(kClassName, 0);
    // This function owns the face and deletes it only after the loop, since painting may need it
    // until the window is gone.
    delete face;
    return kvwin::QuitExitCode();
}

// Reading and installing each start from a posted message of their own, so neither runs inside
// window creation or inside the other.
LRESULT SetupWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        SetupRun().setupWindow = hwnd;
        PostMessage(hwnd, WM_SETUPREAD, 0, 0);
        return 0;
    case WM_SETUPREAD:
        ReadSetupInformation();
        return 0;
    case WM_SETUPSTART:
        RunInstallation();
        return 0;
    case WM_DESTROY:
        TerminateProgmanDde();
        // From here on SetupMessage must not use the destroyed window as owner.
        SetupRun().setupWindow = 0;
        PostQuitMessage(Window().exitCode);
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

// Asks the questions in a fixed order: the language comes first because it selects the texts of
// the later dialogs. Each refusal leaves through CloseSetup, so WM_SETUPSTART is posted only after
// all answers are in.
void ReadSetupInformation()
{
    SetupRunState& run = SetupRun();
    const HWND hwnd = run.setupWindow;
    TerminateProgmanDde();
    const bool found = ReadSetupBasics(Window().programPath);
    SetWindowText(hwnd, run.caption.c_str());
    if (QWidget* w = kvwin::WidgetOf(hwnd))
        w->update();
    if (!found) {
        // The text is in two languages because none has been chosen yet.
        SetupMessage(0,
                     "The setup information file was not found!\nInstallation aborted!\n\n"
                     "Die Setup-Informationsdatei wurde nicht gefunden!\nInstallation abgebrochen!",
                     run.caption, MB_ICONEXCLAMATION | MB_OK);
        // The close is only posted, so this function returns before the window is destroyed.
        CloseSetup();
        return;
    }
    ShowWindow(hwnd, SW_SHOWMAXIMIZED);
    if (!ChooseLanguage() || !ChooseVersion()) {
        CloseSetup();
        return;
    }
    const std::string dir = ReadSetupString("Destination", "Dir", "c:\\install");
    // Without a backslash rfind gives npos, and npos + 1 wraps to 0, so the whole string is the
    // name.
    Window().folderName = dir.substr(dir.rfind('\\') + 1);
    run.targetFolder = dir;
    // Must follow the assignment of Dir, which an earlier target overrides.
    ReadEarlierTarget();
    if (DialogBoxParam(0, "MyInputDialog", hwnd, &TargetDialogProc, 0) != IDOK) {
        CloseSetup();
        return;
    }
    // Posting only queues the start, so the target is still written back before RunInstallation
    // begins.
    PostMessage(hwnd, WM_SETUPSTART, 0, 0);
    WriteBackTarget();
}

// With fewer than two languages the default is taken without asking. Returns false when the setup
// should close, with exit code 1 if nothing was selected and 0 after a cancel.
bool ChooseLanguage()
{
    SetupRunState& run = SetupRun();
    const int count = std::atoi(ReadSetupString("Languages", "Count", "1").c_str());
    if (count < 2) {
        run.languageNumber = WORD(std::atoi(ReadSetupString("Languages", "Default", "1").c_str()));
    } else {
        const int r = DialogBoxParam(0, "LANGUAGEDIALOG", run.setupWindow, &LanguageDialogProc, 0);
        if (r == 3) {
            Window().exitCode = 1;
            return false;
        }
        if (r != IDOK)
            return false;
    }
    const std::string entry = ReadSetupString("Languages", std::to_string(run.languageNumber), "", 520);
    const std::vector<std::string> f = TokenList(entry, ',');
    // The second field's first character is the code: "Deutsch,D" gives 'D', and an entry without
    // a second field gives 0.
    const char code = f.size() > 1 && !f[1].empty() ? f[1][0] : 0;
    SetLanguageSections(code);
    // Yes leaves languageFile empty, which stands for every language file. Any other answer looks
    // up the one file under the code, or under "0" if the language has none. With a single
    // language the question is skipped.
    if (count > 1 && SetupMessage(0, SetupString(SetupText::AllLanguages), "Install", MB_YESNO | MB_ICONQUESTION) != IDYES)
        run.languageFile = ReadSetupString("LangName", code != 0 ? std::string(1, code) : "0", "");
    return true;
}

bool ChooseVersion()
{
    SetupRunState& run = SetupRun();
    const int vernum = std::atoi(ReadSetupString("VersionCheck", "Vernum", "0").c_str());
    // Only 4 asks the user; any other number is itself the mask, so 3 selects both versions.
    if (vernum != 4) {
        run.versionMask = WORD(vernum);
        return true;
    }
    return DialogBoxParam(0, "VERSIONDIALOG", run.setupWindow, &VersionDialogProc, 0) == IDOK;
}

// Works on the dialog's edit field alone; the run's target changes only when the dialog is closed.
void BrowseForTargetFolder(HWND dialog)
{
    if (!SetupRun().newShell)
        return;
    const std::string& name = Window().folderName;
    const std::string title = SetupString(SetupText::BrowseTitle, name);
    const std::string start = TypedTarget(DialogText(dialog, IdInputEdit));
    const std::optional<std::string> chosen =
        Window().browser ? Window().browser(title, start) : HostFolderDialog(title, start);
    if (!chosen || chosen->empty())
        return;
    std::string path = *chosen;
    std::string last = path.substr(path.rfind('\\') + 1);
    auto upper = [](std::string s) {
        for (char& c : s)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        return s;
    };
    // Only the beginning of the last component is compared, ignoring case. With the name "app",
    // "c:\tools" becomes "c:\tools\app", while "c:\APP2" stays as chosen. A drive root "c:\"
    // already ends with a backslash and becomes "c:\app".
    if (upper(last.substr(0, name.size())) != upper(name)) {
        if (path.back() != '\\')
            path += '\\';
        path += name;
    }
    SetDlgItemText(dialog, IdInputEdit, kvhost::ShownHostPath(path).c_str());
}

// Pixel heights of the title and the footer. Both 600 and 900 belong to the middle step: 599 gives
// 60 and 20, 900 gives 80 and 25, 901 gives 100 and 30.
std::pair<int, int> SetupFontHeights(int screenWidth)
{
    if (screenWidth < 600)
        return {60, 20};
    if (screenWidth <= 900)
        return {80, 25};
    return {100, 30};
}

// Draws each text twice, black first and white over it, so the black one remains as a shadow; the
// reverse order would cover the white text.
void PaintSetupBackground(QPainter& painter, const QRect& client, int screenWidth)
{
    const auto [large, small] = SetupFontHeights(screenWidth);
    QFont big(QStringLiteral("Arial"));
    big.setBold(true);
    big.setPixelSize(large);
    QFont footer(big);
    footer.setPixelSize(small);
    const QRect r = client.adjusted(15, 15, -10, -10);
    const QString name = QString::fromStdString(SetupRun().programName);
    const QString copyright = QString::fromStdString(SetupRun().copyright);
    painter.setFont(big);
    painter.setPen(Qt::black);
    painter.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, name);
    painter.setPen(Qt::white);
    // The white title lies 5 pixels up and to the left of its shadow.
    painter.drawText(r.translated(-5, -5), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, name);
    painter.setFont(footer);
    painter.setPen(Qt::black);
    painter.drawText(r.adjusted(3, 0, 0, 0), Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, copyright);
    painter.setPen(Qt::white);
    // Bottom alignment makes the raised lower edge lift the white line by 3 pixels, while the
    // shadow was moved 3 to the right.
    painter.drawText(r.adjusted(0, 0, 0, -3), Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, copyright);
}
