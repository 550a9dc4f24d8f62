// Typed paths and parent paths: a path typed into the command line or the path bar, taken from a
// history or built by a command becomes a full path; the parent-directory actions cut a path to
// its parent. Both work in place.
#pragma once

#include "foundation/panelstate.h"

// Rewrites path in place (at most room characters) into a full path. currentPath is the panel's
// current path; side tells which panel's other panel may lend its directory for a bare drive.
// False (path unchanged, a beep) when the full path would not fit its room: a path is never cut
// to another folder's path.
bool ExpandPanelPath(char* path, const char* currentPath, int room, PanelSide side);
// Cuts a path in place to its parent directory; a root stays as it is.
void CutToParentDir(char* path);
