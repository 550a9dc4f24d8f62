// The recycle bin is the freedesktop trash: a file goes to the trash folder of its volume with a
// .trashinfo record, so the desktop's own tools see it and can restore it.
#pragma once

#include <string>

#include "platform/wintypes.h"

namespace kvhost {

// Moves a file or folder into the trash. Returns 0, or the Windows error when it could not be
// trashed; the item is then left where it was (it is never deleted instead).
WORD MoveToTrash(const std::string& hostPath);
// The same for the entry `name` of the open folder dirFd, moved from there (never through a link
// on its way); hostPath is its full path, for the record and its volume.
WORD MoveToTrashAt(int dirFd, const std::string& name, const std::string& hostPath);

// The home trash folder ($XDG_DATA_HOME/Trash).
std::string HomeTrashDir();

}  // namespace kvhost
