// Renaming a file or directory, or moving it within one file system, with one rename. When the
// target exists and the user chose Overwrite, one replacing rename takes its place: the target is
// never deleted first.
#pragma once

#include <string>

#include "foundation/enginequestions.h"
#include "foundation/startconfig.h"
#include "platform/win16/wintypes.h"

// [Configuration] SetArchiveBitOnRename (default 1).

enum class [[nodiscard]] RenameResult : BYTE {
    Renamed,
    CopyInstead,  // could not rename: copy and delete instead
    Skipped,
    NameRefused,  // the name was refused (also: copy and delete)
    Cancelled,
    LeftInPlace,  // a folder on the way is a link now: nothing renamed, nor to be copied instead
};

// Renames source to target (260 bytes, changed by the Rename answer), asking through the run.
[[nodiscard]] RenameResult MoveRenameOneFile(EngineRun& run, LPCSTR source, char* target);

// A source entry a walk holds: its host name in the open folder parentFd (the walk's; parentHost
// its host path), and the target folder the walk holds for it with the entry's host name there
// (targetDir -1: the target is found by its path).
struct HeldSourceEntry {
    int parentFd = -1;
    const std::string& parentHost;
    const std::string& hostName;
    int targetDir = -1;
    const std::string* targetName = nullptr;
};
// The same for such an entry (source its Windows path, for the questions and the tree file): it is
// found in its held folder, never by its path again.
[[nodiscard]] RenameResult MoveRenameHeldFile(EngineRun& run, LPCSTR source, char* target, const HeldSourceEntry& in);
// The same for an entry named by its full path (a search result's row): found in its folder held
// from the folder the user chose (trusted) or its drive's root without following a link
// (HoldFolderOfEntryAsking). A folder on the way
// that is a link now, or gone, is asked about and nothing is renamed: LeftInPlace on Skip,
// Cancelled on Abort.
[[nodiscard]] RenameResult MoveRenameFedEntry(EngineRun& run, LPCSTR source, char* target, const std::string& trusted);
