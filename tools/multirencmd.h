// The multi-rename tool's command (Files > Multi-Rename Tool, Ctrl+M): its row in the main
// window's command table.
#pragma once

#include "platform/win16/wintypes.h"

class TKORVANE;

// The command: an archive panel beeps; otherwise the active panel's selection (or the entry under
// the cursor) goes to the tool, and both panels are read again afterwards.
void MultiRenameCommand(TKORVANE& form, WORD command, LONG extra);
// Registers the row; run through the main window's hook for the units of later subsystems.
void InstallMultiRenameCommands();
