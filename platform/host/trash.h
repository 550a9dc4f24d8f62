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

// The user's trash folder on the volume mounted at topdir: $topdir/.Trash/$uid when .Trash is a
// real folder with the sticky bit, else $topdir/.Trash-$uid; made when missing (mode 700), and
// taken only when it, its files and its info folder are real folders of the user's that no one
// else may change. Empty when neither is such a folder: the item then goes to the home trash.
std::string VolumeTrashDir(const std::string& topdir);
// The home trash folder ($XDG_DATA_HOME/Trash).
std::string HomeTrashDir();

}  // namespace kvhost
