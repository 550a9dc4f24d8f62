// F3 and F4 on the active panel: the road into the internal viewer, an outside viewer program or
// the editor. Files that are not plain local files are first brought into the program's temporary
// folder (members of an archive unpacked, a connection's file downloaded); copies handed to a
// program are watched and deleted once it has ended.
#pragma once

#include <string>
#include <vector>

#include "foundation/viewerfiles.h"
#include "platform/win16/wintypes.h"

// F3 (internalOnly: command 1006, the cursor entry in the internal viewer, its picture and sound
// start settings ignored). modifiers: kKeyCtrl | kKeyAlt | kKeyShift held.
void ViewFiles(HWND main, bool internalOnly, WORD modifiers);
// F4; with Shift a new file, its name asked.
void EditFile(HWND main, WORD modifiers);

// The first top-level window of this process, the one on top first, whose class is className and
// whose title begins with titlePrefix (both without regard to case; nullptr matches any; a prefix
// ending in ".EXE" is compared without those four letters); 0 when none.
HWND FindWindowByClassTitle(const char* className, const char* titlePrefix);
// Waits (up to 30 s of the millisecond clock, messages pumped) for the shell's Quick View window
// showing fileName and places it as the viewer's own window is placed ([Lister] Maximized, else
// x, y, dx, dy when all four are stored); its handle, or 0. A third call while two wait is refused
// and ends the two waits as well.
HWND PlaceExternalViewer(const std::string& fileName);

// The program part of an [Extensions] value: the text before " ^" (or before a leading "^").
std::string ExtensionsValueProgram(const std::string& value);

// Registers rows 903, 904 and 1006 (a drop on the F3 or F4 button runs its row too).
void InstallViewLauncher();
