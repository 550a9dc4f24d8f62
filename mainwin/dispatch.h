// The command dispatcher: every command number the main window knows, from the menus, the keys,
// the buttons, the Start menu and other windows, and the handler that carries it out.
//
// Each number has exactly one row of the command table (foundation/commandrows.h); a number no
// row holds is answered by UnknownCommand.
#pragma once

#include <functional>

#include "foundation/commandrows.h"
#include "platform/win16/wintypes.h"

// Sees every command before the table does; a true answer takes the command (a recording in tests).
extern std::function<bool(WORD command, LONG extra)> CommandObserver;

// The rows of the dispatcher itself: the form's own commands.
void InstallDispatcherCommands();

// The one answer to a number that no row holds ("Function not implemented!").
void UnknownCommand(TKORVANE& form, WORD command, LONG extra);
