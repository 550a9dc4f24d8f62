// The main form as the rest of the program sees it: its window handle, behind one accessor, and
// the hook that creates it. The program start (app/) sets the hook; the units below the main
// window never include it, they ask for the handle.
#pragma once

#include "platform/win16/wintypes.h"

// The main form's window (0 before it exists and after it is gone).
HWND MainFormHandle();
void SetMainFormHandle(HWND window);

// The main form's activation. Set, the panels are read again when the main window is next
// activated (a change their listings may not show yet).
extern BYTE RereadOnActivate;
// Set from the program's activation until the panels are read again: a press on a panel list
// then takes no mouse capture.
extern BYTE ActivationRereadPending;
// Set while a tool's modal dialog runs: the main window then neither closes nor reads its panels
// again on activation.
extern BYTE ToolDialogActive;

// Creates the main form, shows it as FirstShowState says, sets its handle and answers it.
using MainFormFactory = HWND (*)();
void SetMainFormFactory(MainFormFactory factory);

// The main form through the factory; 0 when no factory is set.
HWND CreateMainForm();
