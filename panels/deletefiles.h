// Deleting files and directory trees with their questions. A link is deleted as the link; a walk
// never reaches through it.
#pragma once

#include <cstdint>

#include "platform/win16/wintypes.h"

// 0 deleted, 1 skipped, -1 cancelled, -2 aborted in an error box.
int DeleteOneFile(HWND progress, LPCSTR path, bool recycle, bool quiet, DWORD& flags);
// Removes an empty directory (clearing its attributes for a second try); true when it is gone.
bool RemoveEmptyDirectory(LPCSTR path);
// Deletes a directory with everything below it, bottom-up: 0 done (also when the user skipped
// the removal of a directory), negative to stop.
int DeleteDirectoryTree(HWND progress, LPCSTR path, bool recycle, DWORD& counter, DWORD total, DWORD& flags);
