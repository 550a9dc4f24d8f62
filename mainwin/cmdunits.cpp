// Every unit's command rows and services, installed once when the main form is made. Each unit
// that carries out commands adds its one installer call here.
#include "mainwin/cmdunits.h"

#include "mainwin/cmd_fileops.h"
#include "mainwin/cmd_archive.h"
#include "mainwin/dispatch.h"
#include "mainwin/panelevents.h"
#include "mainwin/syscmds.h"

void InstallCommandUnits()
{
    ResetCommandRows();
    InstallFileOperationCommands();
    InstallPanelCommands();
    InstallSystemCommands();
    InstallArchiveCommands();
}
