// The driver loop of the delete command: every selected file and directory tree of a panel
// deleted (to the trash or for real) with the questions going through the operation's run. What
// the panel shows of it is left to the caller, which hears of each entry through an EntryReport.
#pragma once

#include <string>
#include <vector>

#include "foundation/enginequestions.h"
#include "panels/copyloop.h"
#include "platform/win16/wintypes.h"

// Deletes the entries of the folder base (ends in "\") in order; total: the files counted for
// the percent bar (0: none shown). False when the run ended early.
[[nodiscard]] bool RunDeleteLoop(EngineRun& run, const std::string& base, const std::vector<LoopEntry>& entries,
                                 bool recycle, DWORD total, EntryReport& report);
