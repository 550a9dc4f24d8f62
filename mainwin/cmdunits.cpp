// Every unit's command rows and services, installed once when the main form is made. Each unit
// that carries out commands adds its one installer call here.
#include "mainwin/cmdunits.h"

#include "mainwin/cmd_archive.h"
#include "mainwin/cmd_fileops.h"
#include "mainwin/cmd_tree.h"
#include "mainwin/cmdline.h"
#include "mainwin/dispatch.h"
#include "mainwin/listmouse.h"
#include "mainwin/panelcmds.h"
#include "mainwin/panelevents.h"
#include "mainwin/syscmds.h"

std::function<void()> LaterCommandUnits;

bool InstallCommandUnits()
{
    // A main form made again (tests) registers every row again.
    ResetCommandRows();
    InstallDispatcherCommands();
    InstallTreeCommands();
    InstallPanelCommands();
    InstallSystemCommands();
    InstallArchiveCommands();
    InstallPanelCommandUnit();
    InstallListMouse();
    InstallCommandLine();
    if (LaterCommandUnits)
        LaterCommandUnits();
    return DoubledCommandNumbers().empty();
}
