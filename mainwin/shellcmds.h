// The shell's commands on the entry under the cursor or the active folder: Properties (Alt+Enter)
// and the context menu's Properties, printing a file by its association, associating an
// extension, the network connections and sharing a directory.
#pragma once

#include "platform/win16/wintypes.h"

void PropertiesCommand(HWND window);
void ItemPropertiesCommand(HWND window);
void PrintFileCommand(HWND window);
void AssociateCommand(HWND window);
WORD ShareDirCommand(HWND window, bool share);

// Registers the shell commands' rows with the dispatcher.
void InstallShellCommands();
