// Renaming a file or directory, or moving it within one file system, with one rename. When the
// target exists and the user chose Overwrite, one replacing rename takes its place: the target is
// never deleted first.
#pragma once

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
};

// Renames source to target (260 bytes, changed by the Rename answer), asking through the run.
[[nodiscard]] RenameResult MoveRenameOneFile(EngineRun& run, LPCSTR source, char* target);
// A target that only collides with another entry's 8.3 alias: true when the rename was done.
bool RenameAroundShortAlias(LPCSTR source, LPCSTR target);

// FIXME: the directory tree file renames its lines of a moved directory; the tree unit sets this
// when it is built, until then moved directories are only renamed on disk.
using RenameInTreeFileFn = void (*)(LPCSTR oldPath, LPCSTR newPath);
void SetRenameInTreeFile(RenameInTreeFileFn fn);
