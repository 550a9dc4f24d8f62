// The command dispatcher: every command number the main window knows, from the menus, the keys,
// the buttons, the Start menu and other windows, and the handler that carries it out.
//
// Each number has exactly one row, registered by the unit that carries the command out (written
// with its Cm name from foundation/commands.h). A number registered twice is refused and kept in
// DoubledCommandNumbers, which the program start reports.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "platform/win16/wintypes.h"

class TKORVANE;

using TCommandHandler = void (*)(TKORVANE& form, WORD command, LONG extra);
// The extra value a command takes from the modifier keys (kKeyCtrl | kKeyAlt | kKeyShift of
// foundation/userkeys.h) held at the mouse click that sent it; keys name their extra themselves.
using TClickExtra = LONG (*)(WORD modifiers);

// One row of the table: the numbers first..last go to run. clickExtra: see TClickExtra.
struct TCommandRow {
    WORD first;
    WORD last;
    TCommandHandler run;
    TClickExtra clickExtra = nullptr;
};

// Adds a unit's rows. A row whose numbers already have a row is refused: the answer is false and
// the numbers are kept in DoubledCommandNumbers.
bool RegisterCommandRows(const std::vector<TCommandRow>& rows);
// Empties the table (before the units register again when a main form is made; tests).
void ResetCommandRows();
const std::vector<WORD>& DoubledCommandNumbers();
// Every registered row.
const std::vector<TCommandRow>& CommandRows();
// The row of a number; nullptr for a number no row holds (answered by UnknownCommand).
const TCommandRow* FindCommandRow(WORD command);
// The extra value of a command sent by a mouse click with these modifiers held.
LONG ClickExtraOf(WORD command, WORD modifiers);
// The modifier keys held now (kKeyCtrl | kKeyAlt | kKeyShift), for a click being handled.
WORD HeldModifiers();
// Sees every command before the table does; a true answer takes the command (a recording in tests).
extern std::function<bool(WORD command, LONG extra)> CommandObserver;

// The rows of the dispatcher itself: the form's own commands.
void InstallDispatcherCommands();

// The one answer to a number that no row holds ("Function not implemented!").
void UnknownCommand(TKORVANE& form, WORD command, LONG extra);
