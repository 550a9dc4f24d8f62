// Renames that never replace: Windows' MoveFile fails when the target exists.
#pragma once

#include <string>

#include "platform/wintypes.h"

namespace kvhost {

// Renames within one file system; 0, or 183 when the target exists, 17 across file systems,
// else the Windows error of the host failure.
WORD RenameNoReplace(const std::string& from, const std::string& to);
// The same with both names relative to the open folder dirFd (or AT_FDCWD).
WORD RenameNoReplaceAt(int dirFd, const char* from, const char* to);
// The same from the open folder fromDir to the open folder toDir.
WORD RenameNoReplaceBetween(int fromDir, const char* from, int toDir, const char* to);

}  // namespace kvhost
