// Copying and moving one directory with everything below it. Links inside are copied or moved as
// links, never followed; a directory whose device and inode are already on the walk's path is
// never entered again.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/enginequestions.h"
#include "foundation/startconfig.h"
#include "panels/copyfile.h"
#include "panels/panelcriteria.h"
#include "foundation/transferrate.h"
#include "platform/win16/wintypes.h"

class MoveBatch;

// Copied when the operation may go on (files may have been skipped), else Refused: stop.
// sourceName and targetName are single path components below sourceDir and targetDir; the
// questions go through the run. A move (kind 3) queues its sources and emptied folders in batch,
// or, without one, in a batch of its own that it flushes at its end.
[[nodiscard]] CopyResult CopyDirectoryTree(EngineRun& run, LPCSTR sourceDir, LPCSTR targetDir, LPCSTR sourceName,
                                           LPCSTR targetName, LPCSTR filterText, int kind, bool severalFiles,
                                           std::int64_t& runningTotal, bool preallocate, SpeedMeter* stats,
                                           MoveBatch* batch = nullptr);

