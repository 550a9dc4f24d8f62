// Programs the user started from the command line or a button bar: when one ends, the panels are
// read again, so that what it made or removed shows at once (the program's own window closing
// gave the activation back, which re-read them). Timer 13 of the main window looks at the
// programs while any runs.
#pragma once

#include "platform/win16/wintypes.h"

// Watches a started program: process is a process handle or a task instance, as the start gave
// it; the caller keeps its own handle. Nothing for 0 or a program that cannot be found.
void RereadWhenProgramEnds(HANDLE process);
// Timer 13: the programs that have ended leave the list, and the local panels that show a folder
// are read again (not while a dialog holds the main window: then at the next look).
void CheckEndedPrograms(HWND window);
