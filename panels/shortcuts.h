// One shell shortcut (a .desktop file here) for a selected file or directory.
#pragma once

#include "foundation/enginequestions.h"
#include "platform/win16/wintypes.h"

enum class [[nodiscard]] ShortcutResult : BYTE {
    Made,
    Skipped,
    Failed,     // the shortcut could not be made
    NoLibrary,  // no shortcut library
    Cancelled,
};

// linkFile (260 bytes) may be changed by the Rename answer; the questions go through the run.
[[nodiscard]] ShortcutResult MakeShortcutOne(EngineRun& run, LPCSTR target, char* linkFile);
