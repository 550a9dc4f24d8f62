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
// the removal of a directory), negative to stop. The walk holds each folder open and deletes
// by name within it, so a folder swapped for a link meanwhile is removed as that link; a FIFO
// or device is never opened.
int DeleteDirectoryTree(HWND progress, LPCSTR path, bool recycle, DWORD& counter, DWORD total, DWORD& flags);
