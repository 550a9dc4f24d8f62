// Opening the entry under a panel's cursor: entering a directory or a folder inside an archive,
// opening an archive as a folder, running a program, opening a document with the desktop's
// association, posting the tool command of a few special file types, or offering the desktop's
// choice of application.
#pragma once

#include <functional>
#include <string>

#include "foundation/panelstate.h"
#include "platform/win16/wintypes.h"

// Enter, double click, commands 1001 and 2003, a drop that opens, Alt+Enter in an archive and the
// tree view's selection. packerType 0 = detect.
void ExecuteListEntry(PanelSide side, bool openAsArchive, bool fromMouse, bool infoOnly, WORD packerType);
// Command 2003: opens the active panel's entry under the cursor as an archive when it is one.
void OpenEntryUnderCursor();
// Sets or clears the being-opened mark (ExtFlags 0x40) of an entry and repaints its row.
void SetItemOpenMark(PanelSide side, int index, bool on);
// The desktop's choice of application for a file; true when it started.
bool ShowOpenWithDialog(const char* file);

// Synchronised browsing (command 2600): entering a directory in one panel enters the directory of
// the same name in the other.
extern bool SyncBrowsing;
void ResetOpenEntry();
