// The driver loop of a local copy, move/rename or shortcut operation: every entry of the
// selection handed to the engine that copies, renames or links it, with the questions going
// through the operation's run. What the panel shows of it (the entry being worked on, the cursor
// following a renamed entry, the deselection of a done entry) is left to the caller, which hears
// of each entry through an EntryReport.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/enginequestions.h"
#include "foundation/transferrate.h"
#include "platform/win16/wintypes.h"

class tfileitem;

// One entry to work on: its row in the panel (-1: a dropped name) and the listing's entry.
struct LoopEntry {
    int index = -1;
    const tfileitem* entry = nullptr;
};

// What the loop needs of the operation.
struct CopyLoop {
    int kind = 1;           // 1 copy, 3 move/rename, 4 shortcuts
    std::string sourceDir;  // ends in "\"
    std::string targetDir;  // ends in "\"
    std::string mask;       // the target name mask ("*.*")
    std::string filter;
    bool sameLocalDrive = false;
    bool twoBars = false;
    bool severalFiles = false;
    bool renameEach = false;  // each entry's new name is asked
    std::int64_t runningTotal = 0;
    SpeedMeter* stats = nullptr;
};

// Runs the operation over the entries in order; false when it ended early (a question's Cancel
// or Abort, the user's stop).
[[nodiscard]] bool RunCopyLoop(EngineRun& run, CopyLoop& loop, const std::vector<LoopEntry>& entries,
                               EntryReport& report);

// The new name of an entry through the rename mask.
[[nodiscard]] std::string NewNameOf(const std::string& mask, const std::string& name, bool isDirectory);
