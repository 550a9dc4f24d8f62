#include "app/programmain.h"

#include <QApplication>

#include <array>
#include <string>
#include <vector>

#include "archive/arctemp.h"
#include "archive/zipwriter.h"
#include "config/confall.h"
#include "config/configservices.h"
#include "foundation/checksum.h"
#include "foundation/general.h"
#include "foundation/langunit.h"
#include "foundation/mainform.h"
#include "foundation/mainmsgs.h"
#include "foundation/mainprocs.h"
#include "foundation/msgstrings.h"
#include "foundation/programstart.h"
#include "foundation/runtime.h"
#include "foundation/startup.h"
#include "foundation/thunks.h"
#include "mainwin/cmdunits.h"
#include "mainwin/mainwin.h"
#include "panels/fileicons.h"
#include "remote/ftpproto.h"
#include "remote/ftpsession.h"
#include "remote/tovinftp.h"
#include "remote/httpget.h"
#include "tools/checksumcmds.h"
#include "tools/cmpmain.h"
#include "tools/filetoolcmds.h"
#include "tools/findfilescmd.h"
#include "platform/vcl/forms.h"
#include "platform/win16/ipc.h"
#include "platform/win16/keystate.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/user.h"
#include "tools/multirencmd.h"
#include "remote/ftpcmds.h"
#include "viewer/listunit.h"
#include "viewer/viewerinstall.h"
#include "viewer/viewlaunch.h"

namespace {

void InitStartupUnit()
{
    InitStartupEnvironment();
}


// The program's units, in the order their initialisation runs. A unit that needs a start-up
// call gets its line here, in its place of the order, and nowhere else.
//
// The tree-file change queues need no call (they start empty), nor does the ARJ/LZH binding (it
// starts with its first-use stubs).
constexpr std::array kUnits{
    ProgramUnit{"general helpers", &InitGeneralHelpers},
    ProgramUnit{"32-bit calls", &InitCall32},
    ProgramUnit{"32-bit functions of the file layer", &BindWin32Functions},
    ProgramUnit{"start-up environment", &InitStartupUnit},
    ProgramUnit{"class library keyboard state", &kvwin::InstallKeyStateFilter},
    ProgramUnit{"language file", &InitLanguageUnit},
    ProgramUnit{"message texts", &InitMessageStrings},
    ProgramUnit{"checksums", &InitChecksumUnit},
    ProgramUnit{"remote transfer base", &InitFtpProtoUnit},
    ProgramUnit{"connection sessions", &InitFtpSessionUnit},
    ProgramUnit{"FTP transport", &InitTovinFtpUnit},
    ProgramUnit{"ZIP writer", &InitZipWriter},
    ProgramUnit{"file icons", &InitFileIconUnit},
    ProgramUnit{"archive temporary folders", &InstallArchiveTempHooks},
    ProgramUnit{"main window procedures", &InitMainWindowProcs},
    ProgramUnit{"connection panels and commands", &InstallRemoteSeams},
    ProgramUnit{"later command units", &InstallLaterCommandUnits},
    ProgramUnit{"viewer window", &InitListUnit},
    ProgramUnit{"configuration", &InstallConfigurationServices},
};

// WM_ACTIVATEINSTANCE is answered by the main form's application message filter (mainwin/mainkeys),
// not by this window.
LRESULT ApplicationWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

// The later subsystems' command rows join the main window's table when its form is made.
void InstallLaterCommandUnits()
{
    LaterCommandUnits = [] {
        InstallFileToolCommands();
        InstallChecksumCommands();
        InstallMultiRenameCommands();
        InstallFindFilesCommands();
        InstallSyncCommands();
        InstallOptionsCommands();
        InstallRemoteCommands();
        InstallViewLauncher();
        InstallViewerWindow();
    };
}

std::span<const ProgramUnit> ProgramUnits()
{
    return kUnits;
}

void InitProgramUnits()
{
    for (const ProgramUnit& unit : ProgramUnits())
        unit.init();
}

// The program's name goes to its message boxes only. It is not made the application's display
// name: the desktop would then append it to every window title ("Split — Korvane"), and task bars,
// window lists and scripts that look for a window by its caption would see another title than
// the one the program set.
void SetProgramTitle()
{
    kvwin::SetApplicationTitle(kApplicationTitle);
}

std::unique_ptr<QApplication> StartApplication(int& argc, char** argv)
{
    auto app = std::make_unique<QApplication>(argc, argv);
    Application->Initialize(argc, argv);
    return app;
}

int MainProgram(int argc, char** argv)
{
    std::vector<std::string> parameters;
    for (int i = 1; i < argc; ++i)
        parameters.emplace_back(argv[i]);
    SetProgramParameters(parameters);
    // The run time and the class library come first: the application object and its hidden
    // window, reachable by other copies.
    const std::unique_ptr<QApplication> app = StartApplication(argc, argv);
    ApplicationWindow =
        kvwin::CreateHandle(kApplicationClass, kApplicationWindowTitle, &ApplicationWindowProc);
    // The one message of the program's own that travels between copies; its parameters are
    // numbers. Both the copy that sends it and the copy that receives it declare it here.
    kvwin::ipc::AllowBetweenCopies(WM_ACTIVATEINSTANCE);
    kvwin::ListenForOtherCopies();
    InitProgramUnits();
    SetMainFormFactory(&CreateKorvaneMainForm);

    if (!CheckSingleInstance()) {
        WaitStartupDelay();
        IsShell = IsWindowsShell() ? 1 : 0;
        if (IsShell && FindOtherCopyWindow(kApplicationClass, kApplicationWindowTitle) == 0)
            RunStartupPrograms();
        SetProgramTitle();
        CreateMainForm();
        QApplication::exec();
    }
    RunExitProcs();
    DestroyWindow(ApplicationWindow);
    kvwin::StopListening();
    return 0;  // the program always ends with exit code 0
}
