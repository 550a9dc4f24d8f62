/*
 * Carries out the commands for the command interpreter, the settings editor, the home page, the
 * help and the system information. InstallProgramCommands registers one row per command, and
 * RunProgramCommand, the handler they share, fetches the main form's window and calls the function
 * that does the work. The two functions that call WinExec hand its answer to ReportExecError,
 * while the help functions do nothing without an Application. No state is kept between calls.
 */
#include "mainwin/progcmds.h"

#include <string>

#include "foundation/commands.h"
#include "foundation/fileio.h"
#include "foundation/fileio_shell.h"
#include "foundation/general.h"
#include "foundation/generalmisc.h"
#include "foundation/mainform.h"
#include "foundation/openurl.h"
#include "foundation/panelaccess.h"
#include "foundation/settings.h"
#include "foundation/startup.h"
#include "config/usercmd.h"
#include "mainwin/dispatch.h"
#include "mainwin/sysinfodlg.h"
#include "platform/win16/shell.h"
#include "platform/win16/sysinfo.h"
#include "platform/vcl/forms.h"
#include "platform/win16/user.h"
#include "platform/win16/winhelp.h"

const char* const kHomePageUrl = "https://korvane.org/";

namespace {

constexpr UINT kErrorModeQuiet = 0x8001;

}  // namespace

void RunDosCommand(HWND window)
{
    // The old error mode comes back before ReportExecError runs, so the quiet mode spans only the
    // directory change and the start.
    const UINT oldMode = SetErrorMode(kErrorModeQuiet);
    // The started program inherits the current directory, so this has to come before WinExec.
    FsChDirPath(GetPanelDir(ActivePanel));
    const char* comspec = GetEnvironmentVar("COMSPEC");
    const int result = static_cast<int>(WinExec(comspec && *comspec ? comspec : "COMMAND.COM", SW_SHOWNORMAL));
    SetErrorMode(oldMode);
    ReportExecError(window, result);
}

void EditSettingsFilesCommand(HWND window)
{
    // WinExec answers above 31 for success, so 33 stands for success when the main settings file
    // is skipped below.
    int mainResult = 33;
    for (const char* file : {static_cast<const char*>(FtpSettingsFilePath), static_cast<const char*>(SettingsFilePath)}) {
        std::string path = file;
        // A bare file name is taken in the Windows directory, so x.ini becomes C:\WINDOWS\x.ini; a
        // name with a backslash is used as it is.
        if (path.find('\\') == std::string::npos) {
            char windows[MAX_PATH] = "";
            GetWindowsDirectory(windows, sizeof windows);
            path = PathWithBackslash(windows) + path;
        }
        if (FsPathKind(path.c_str()) != 1)
            continue;
        // The path stays one argument, blanks and all.
        const std::string line = "notepad.exe " + CommandLineArgument(path);
        const int result = static_cast<int>(WinExec(line.c_str(), SW_SHOWNORMAL));
        // Compares addresses, not text: only the start for SettingsFilePath reaches the report
        // below.
        if (file == SettingsFilePath)
            mainResult = result;
    }
    ReportExecError(window, mainResult);
}

void VisitHomePageCommand(HWND window)
{
    OpenUrl(window, kHomePageUrl, SW_SHOWNORMAL);
}

// The help file's contents (Help > Index, F1).
void HelpIndexCommand()
{
    if (Application != nullptr)
        Application->HelpCommand(HELP_CONTENTS, 0);
}

// The help file's topic on the keys (Help > Keyboard).
void HelpKeyboardCommand()
{
    if (Application != nullptr)
        Application->HelpContext(kKeyboardHelpContext);
}

// ---- the rows ----

namespace {

void RunProgramCommand(TKORVANE&, WORD command, LONG)
{
    const HWND w = MainFormHandle();
    switch (command) {
    case CmSystemInformation: return ShowSystemInfo(w);
    case CmRunDos: return RunDosCommand(w);
    case CmEditSettingsFiles: return EditSettingsFilesCommand(w);
    case CmVisitHomePage: return VisitHomePageCommand(w);
    case CmHelpIndex: return HelpIndexCommand();
    case CmHelpKeyboard: return HelpKeyboardCommand();
    }
}

}  // namespace

void InstallProgramCommands()
{
    RegisterCommandRows({
        {CmSystemInformation, CmSystemInformation, &RunProgramCommand},
        {CmRunDos, CmRunDos, &RunProgramCommand},
        {CmEditSettingsFiles, CmEditSettingsFiles, &RunProgramCommand},
        {CmVisitHomePage, CmVisitHomePage, &RunProgramCommand},
        {CmHelpIndex, CmHelpIndex, &RunProgramCommand},
        {CmHelpKeyboard, CmHelpKeyboard, &RunProgramCommand},
    });
}
