// F3 and F4 on the active panel: the road into the internal viewer, an outside viewer program or
// the editor. Files that are not plain local files are first brought into the program's temporary
// folder (members of an archive unpacked, a connection's file downloaded); copies handed to a
// program are watched and deleted once it has ended.
#pragma once

#include <string>
#include <vector>

#include "platform/win16/wintypes.h"

class TKORVANE;

// What the internal viewer is given: a folder and the names in it. A temporary folder's listed
// files (and the folder) belong to the viewer, which deletes them when it drops the list.
struct ViewerFileList {
    std::string directory;  // with its trailing '\'
    bool temporary = false;
    std::vector<std::string> names;
    bool ignoreStartSettings = false;  // no picture or sound unless asked for (1006, Shift+Alt)
    // The one text the viewer's entry takes: a TAB first for a temporary folder, then the first
    // file's full path, then the further names of the same folder, each after a TAB.
    std::string Text() const;
};

// F3 (internalOnly: command 1006, the cursor entry in the internal viewer, its picture and sound
// start settings ignored). modifiers: kKeyCtrl | kKeyAlt | kKeyShift held.
void ViewFiles(HWND main, bool internalOnly, WORD modifiers);
// F4; with Shift a new file, its name asked.
void EditFile(HWND main, WORD modifiers);

// The first top-level window whose class is className and whose title begins with titlePrefix
// (both without regard to case; nullptr matches any; a prefix ending in ".EXE" is compared
// without those four letters); 0 when none.
HWND FindWindowByClassTitle(const char* className, const char* titlePrefix);
// Waits (up to 30 s, messages pumped) for the shell's quick viewer window showing fileName and
// places it as the viewer's own window is placed; its handle, or 0.
HWND PlaceExternalViewer(const std::string& fileName);

// The F3 and F4 buttons (and keys) with the modifier keys of the click.
void idbListClick(TKORVANE& form, WORD modifiers);
void idbEditClick(TKORVANE& form, WORD modifiers);

// Registers rows 903, 904 and 1006 and the drop actions of the two buttons.
void InstallViewLauncher();
