// The units that carry out commands for the main window register their rows and services here,
// once, when the main form is made.
#pragma once

#include <functional>

// Registers every unit's rows, then runs LaterCommandUnits; false when a command number got two
// rows (DoubledCommandNumbers names them).
bool InstallCommandUnits();

// The one place where units of later subsystems (viewer, tools, remote connections,
// configuration, help, printing) register their command rows: run by InstallCommandUnits after
// the units above, each time a main form is made. Such a unit takes its numbers' rows out of the
// dispatcher's not-built list when it registers them.
extern std::function<void()> LaterCommandUnits;
