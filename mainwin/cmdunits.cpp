// Every unit's command rows and services, installed once when the main form is made. Each unit
// that carries out commands adds its one installer call here.
#include "mainwin/cmdunits.h"

#include "mainwin/archivecmds.h"
#include "mainwin/cmdline.h"
#include "mainwin/dispatch.h"
#include "mainwin/filecmds.h"
#include "mainwin/listmouse.h"
#include "mainwin/panelcmds.h"
#include "mainwin/panelevents.h"
#include "mainwin/findcmds.h"
#include "mainwin/packcmds.h"
#include "mainwin/printcmds.h"
#include "mainwin/progcmds.h"
#include "mainwin/quickview.h"
#include "mainwin/shellcmds.h"
#include "mainwin/treecmds.h"

std::function<void()> LaterCommandUnits;

bool InstallCommandUnits()
{
    // A main form made again (tests) registers every row again.
    ResetCommandRows();
    InstallDispatcherCommands();
    InstallTreeCommands();
    InstallFileOperationCommands();
    InstallPanelCommands();
    InstallShellCommands();
    InstallProgramCommands();
    InstallPackCommands();
    InstallFindCommands();
    InstallPrintListCommands();
    InstallArchiveCommands();
    InstallPanelCommandUnit();
    InstallListMouse();
    InstallCommandLine();
    InstallQuickViewCommands();
    if (LaterCommandUnits)
        LaterCommandUnits();
    return DoubledCommandNumbers().empty();
}
