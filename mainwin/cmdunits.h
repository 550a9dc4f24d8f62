// The units that carry out commands for the main window register their rows and services here,
// once, when the main form is made.
#pragma once

void InstallCommandUnits();
