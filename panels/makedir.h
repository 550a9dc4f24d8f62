// Making a directory whose name is only another entry's 8.3 alias.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win16/wintypes.h"

// Makes one directory (or a whole nested path) named by the user in the active panel's folder,
// queues it for the tree files, re-reads the panels and puts the cursor on it. The listing check
// value of a side in the tree view is set to 0 so that its tree is built anew.
void MakeDirectory(const std::string& name, HWND main, std::int32_t& leftCheck, std::int32_t& rightCheck);

// name is relative to the current directory. True when the directory was made this way.
bool MkDirAroundShortAlias(LPCSTR name);
