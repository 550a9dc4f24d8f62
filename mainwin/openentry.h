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

// What opening an entry needs of units built elsewhere.
struct TOpenEntryServices {
    // The archive commands (filled by mainwin/cmd_archive) unpack an entry of an archive panel to
    // the temporary folder and run it there, or show its packed-file information (Alt+Enter);
    // empty, the entry answers "Function not implemented!".
    std::function<void(PanelSide side, bool infoOnly, bool shift)> RunArchiveEntry;
    // FIXME: the remote connections change a connection panel's directory; until they exist a
    // connection panel's directory cannot change (a beep).
    std::function<bool(PanelSide side, const char* name)> ChangeRemoteDirInPanel;
    // The in-panel tree view (filled by the tree unit's installer): whether a double click hit a
    // row's expander (1 expand, 2 collapse, 0 none), and the other side's tree following a
    // directory change.
    std::function<int(PanelSide side, int row)> TreeExpanderHit;
    std::function<void(const char* dir, PanelSide treeSide)> ShowPathInTreeView;
};
TOpenEntryServices& OpenEntryServices();
void ResetOpenEntry();
