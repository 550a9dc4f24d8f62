// The main-window procedures unit: its start (empties its tables and finishes a clean-up that an
// earlier run asked for) and its exit routine.
#pragma once

#include <string>

// The unit's initialisation (the last of the program start).
void InitMainWindowProcs();
// Deletes the folder that [Configuration] WipeDir names, when it is a "$kd" folder directly in
// the program's temporary folder, and removes the key.
void WipeOldTempDir();
void DoneMainWindowProcs();

// The temporary folder a WipeDir folder must lie in (a Windows path without trailing "\"):
// %TEMP%, else %TMP%.
std::string WipeDirParent();
