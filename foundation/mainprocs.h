// The main-window procedures unit: its start (empties its tables and finishes a clean-up that an
// earlier run asked for) and its exit routine.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win16/wintypes.h"

// ---- the unit's tables (indexed by the panel side: 1 = left, 0 = right) ----

// The places a panel has shown: 50 slots, each a history text or empty; position is the number
// of the slot after the current place (0 = empty history), count the valid slots from slot 0.
constexpr int kDirHistorySlots = 50;
struct TDirHistory {
    std::array<std::string, kDirHistorySlots> entries;
    std::int16_t position = 0;
    std::int16_t count = 0;
};
extern TDirHistory DirHistory[2];

// Empties the slots of a side from `from` up to the last one.
void ClearDirHistory(int side, int from);
// The text of a slot; nil when the index is negative or not below the count.
const char* GetDirHistoryEntry(int side, int index);
// The current slot (position - 1; -1 when the history is empty).
std::int16_t GetDirHistoryPos(int side);

// A panel's saved selection: names, each followed by a zero byte, and one more zero byte at the
// end; size in bytes (0 = nothing saved).
struct TSavedSelection {
    std::vector<char> block;
    DWORD size = 0;
};
extern TSavedSelection SavedSelection[2];

// Frees a side's saved selection when one is kept, and sets its size to 0.
void FreeSavedSelection(int side);

// ---- start and exit ----

// The unit's initialisation (the last of the program start).
void InitMainWindowProcs();
// Deletes the folder that [Configuration] WipeDir names, when it is a "$kd" folder directly in
// the temporary folder or a numbered "_kv" folder (an unpack-everything folder whose program was
// still running) directly in the program's temporary folder, and removes the key.
void WipeOldTempDir();
void DoneMainWindowProcs();
// The tables of other units that the exit routine empties (the user key table); each unit adds
// its own when it is linked into the program.
using ExitTableClearer = void (*)();
void AddExitTableClearer(ExitTableClearer clear);

// The program's temporary folder (Windows form, no trailing "\"); empty when there is none.
std::string ProgramTempFolder();
// The program's temporary folder with a trailing '\' (Windows form, never '/'); empty when none.
std::string GetTempDir();
// The archive commands' temporary folder, TEMP\_kv, without making it.
std::string ArchiveTempDirName();
// The temporary folder a WipeDir folder must lie in (a Windows path without trailing "\"):
// %TEMP%, else %TMP%.
std::string WipeDirParent();
