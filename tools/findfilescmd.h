// Find Files as the panels reach it: the criteria and colour filters the panels ask for and the
// selection dialog, filled into their seams at the program's start.
#pragma once

// Fills the seams; run through the main window's hook for the units of later subsystems.
void InstallFindFilesCommands();
