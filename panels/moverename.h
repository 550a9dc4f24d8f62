// Renaming a file or directory, or moving it within one file system, with one rename. When the
// target exists and the user chose Overwrite, one replacing rename takes its place: the target is
// never deleted first.
#pragma once

#include "foundation/startconfig.h"
#include "platform/win16/wintypes.h"

// [Configuration] SetArchiveBitOnRename (default 1).

// 0 renamed, 1 could not rename (copy and delete instead), 2 skipped, 3 the name was refused
// (also: copy and delete), -1 cancelled. target: 260 bytes, changed by the Rename answer.
int MoveRenameOneFile(HWND progress, LPCSTR source, char* target, DWORD& flags);
// A target that only collides with another entry's 8.3 alias: true when the rename was done.
bool RenameAroundShortAlias(LPCSTR source, LPCSTR target);
