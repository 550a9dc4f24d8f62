// Making a name that the file system already gives as another entry's 8.3 alias: the entry goes
// aside while the new one is made, then comes back and takes a new alias of its own.
#pragma once

#include <functional>

#include "platform/win16/wintypes.h"

// When name (a path, its folder up to the last "\") is only another entry's short alias, that
// entry is renamed to a temporary name, make runs, and the entry gets its long name back. make
// and undo report through LastFileError; undo takes back what make did when the entry cannot
// go back. True when make was done this way; false (nothing changed) otherwise.
bool MakeAroundShortAlias(LPCSTR name, const std::function<void()>& make, const std::function<void()>& undo);
