// Every unit's command rows and services, installed once when the main form is made. Each unit
// that carries out commands adds its one installer call here.
#include "mainwin/cmdunits.h"

#include "mainwin/cmd_tree.h"
#include "mainwin/dispatch.h"

void InstallCommandUnits()
{
    ResetCommandRows();
    InstallTreeCommands();
}
