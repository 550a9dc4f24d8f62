// Find Files as the main window reaches it: the criteria and colour filters the panels ask for,
// and the dialog behind the search commands, filled into their seams at the program's start.
#pragma once

// Fills the seams; run through the main window's hook for the units of later subsystems.
void InstallFindFilesCommands();
