// Making or renaming to a name that the file system already gives as another entry's 8.3 alias:
// the entry goes aside while the new one is made, then comes back and takes a new alias of its
// own. Everything happens in the target's folder, opened once and held: the entry looked for, the
// entry moved aside and back, and the new entry made, all through that one handle.
#pragma once

#include <functional>
#include <string>

#include "platform/host/hostdelete.h"
#include "platform/win16/wintypes.h"

// Renames the entry oldName of the held folder dirFd to newName in the same folder (host names; a
// name that stands already is never replaced): the error word, also in LastFileError.
WORD RenameWithinDirectory(int dirFd, const std::string& oldName, const std::string& newName);

// When name (a path, its folder up to the last "\") is only another entry's short alias, that
// entry is renamed to a temporary name, make runs with the held folder and the host name the new
// entry takes there, and the entry gets its long name back. make and undo report through
// LastFileError; undo takes back what make did when the entry cannot go back. True when make was
// done this way; false (nothing changed) otherwise.
bool MakeAroundShortAlias(LPCSTR name, const std::function<void(int dirFd, const std::string& hostName)>& make,
                          const std::function<void(int dirFd, const std::string& hostName)>& undo);

// The rename of the held entry source to target (a path) that collided with another entry's
// short alias, done around that entry: true when the source has the target's name now.
bool RenameAroundShortAlias(const kvhost::HeldFolder& source, LPCSTR target);
