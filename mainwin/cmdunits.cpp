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

void InstallCommandUnits()
{
    ResetCommandRows();
    // Rows registered later win for the same number: the panel commands' own view rows (103, 203,
    // 303) go over the tree unit's.
    InstallTreeCommands();
    InstallFileOperationCommands();
    InstallPanelCommands();
    InstallSystemCommands();
    InstallArchiveCommands();
    InstallPanelCommandUnit();
    InstallListMouse();
    InstallCommandLine();
}
