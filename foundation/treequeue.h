// The directory tree's change queue: directories that the program made or removed, to be merged
// into the per-drive tree files.
//
// The directory tree unit (panels/treefile) takes them in ApplyTreeChanges.
#pragma once

#include <string>
#include <vector>

#include "platform/win16/wintypes.h"

// Records a directory that was just created (a full path).
void TreeDirAdded(LPCSTR path);
// The directories recorded since the last call, oldest first; the queue is emptied.
std::vector<std::string> TakeTreeDirsAdded();
// Records a directory that was just removed (a full path).
void TreeDirRemoved(LPCSTR path);
// The removed directories recorded since the last call, oldest first; the queue is emptied.
std::vector<std::string> TakeTreeDirsRemoved();
