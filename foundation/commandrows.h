// The command table: one row per command number, registered by the unit that carries the command
// out (written with its Cm name from foundation/commands.h). The main window's dispatcher
// (mainwin/dispatch.h) looks the rows up; the units of every floor add their own.
//
// A number registered twice is refused and kept in DoubledCommandNumbers, which the program start
// reports.
#pragma once

#include <vector>

#include "platform/win16/wintypes.h"

// The main form, opaque here: a handler below the main window takes it only to hand it on and
// reaches the form's window through MainFormPortWindow (foundation/mainport.h).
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
// The row of a number; nullptr for a number no row holds.
const TCommandRow* FindCommandRow(WORD command);
// The extra value of a command sent by a mouse click with these modifiers held.
LONG ClickExtraOf(WORD command, WORD modifiers);
// The modifier keys held now (kKeyCtrl | kKeyAlt | kKeyShift), for a click being handled.
WORD HeldModifiers();
