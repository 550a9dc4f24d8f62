// The command dispatcher: every command number the main window knows, from the menus, the keys,
// the buttons, the Start menu and other windows, and the handler that carries it out.
#pragma once

#include <functional>
#include <vector>

#include "platform/win16/wintypes.h"

class TKORVANE;

using TCommandHandler = void (*)(TKORVANE& form, WORD command, LONG extra);

// One row of the table: the numbers first..last go to run. notBuilt marks a row whose owner is
// not in this program yet (it answers "Function not implemented!").
struct TCommandRow {
    WORD first;
    WORD last;
    TCommandHandler run;
    bool notBuilt;
};

const std::vector<TCommandRow>& CommandTable();
// Rows a unit carries out itself, registered at start; they go before the built-in table's rows
// of the same numbers (the last registered first). Reset empties them (tests).
void RegisterCommandRows(const std::vector<TCommandRow>& rows);
void ResetCommandRows();
// The row of a number; nullptr for a number no row holds (also answered "Function not
// implemented!").
const TCommandRow* FindCommandRow(WORD command);
// Sees every command before the table does; a true answer takes the command (a recording in tests).
extern std::function<bool(WORD command, LONG extra)> CommandObserver;

// The one answer of a command whose owner is missing.
void NotBuiltCommand(TKORVANE& form, WORD command, LONG extra);
