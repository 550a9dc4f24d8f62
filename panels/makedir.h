// Making a directory whose name is only another entry's 8.3 alias.
#pragma once

#include "platform/win16/wintypes.h"

// FIXME: MakeDirectory itself (the F7 command) reads the active panel's path and view, which come
// with the panels; until then only this helper of it is here.
//
// name is relative to the current directory. True when the directory was made this way.
bool MkDirAroundShortAlias(LPCSTR name);
