// The registrations of the subsystems above the foundation: what the foundation, the archive units
// and the panels ask of the archive units, the panels, the connections, the file tools, the button
// bar, the viewer and the configuration. A unit below a subsystem only calls its entries; a unit
// on the same floor or above calls the subsystem's functions directly instead (the main window's
// features, the user commands and the watched copies among them, do).
//
// Each subsystem fills its own table, once, where its comment below says: at the program's start
// (a unit of app/programmain.cpp's order), or when a main form is made (its command rows'
// installers, run by the main form's command table, or the main form itself). Nothing fills a
// table "only if still empty".
//
// Each entry is a port entry (foundation/portentry.h), so that the engine check follows a call
// of it to what the subsystem put in. The test world empties every table before each test; an
// empty entry does nothing (or answers "no"): a program without the subsystem has no connection
// open, no saved search, no button bar and no viewer.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/filelist.h"
#include "foundation/panelstate.h"
#include "foundation/portentry.h"
#include "platform/win16/wintypes.h"

class TPanelCriteria;
class tTovinForm;

// The archive units (archive/); filled at the program's start (InstallArchiveTempHooks). The
// foundation's start removes an old temporary tree through the archive's clean-up (links removed,
// never followed; only inside the program's temporary folder); empty, the tree goes without
// following links either.
struct TArchiveServices {
    TPortEntry<struct RemoveTempTreeEntry, bool(const std::string& windowsPath)> removeTempTree;
};

// The panels (panels/), for the foundation's selection and mouse work,
// the archive commands, and the directory tree of the dialogs' edit lines; filled by the main form
// when it is made (InstallPanelServices).
struct TPanelServices {
    // A side's status line shows its selection anew.
    TPortEntry<struct UpdatePanelStatusEntry, void(PanelSide side)> updatePanelStatus;
    // The panels' selection as the archive commands take it: the number of selected entries (the
    // cursor entry selected when none; -1 when nothing can be), and that cursor entry's selection
    // taken back. Empty: nothing is selected.
    TPortEntry<struct SelectCursorEntryIfNoneEntry, int(HWND window, PanelSide side)> selectCursorEntryIfNone;
    TPortEntry<struct UndoCursorEntrySelectionEntry, void(PanelSide side)> undoCursorEntrySelection;
    // A plain copy (kind 1) or move (3) of the active panel's count selected entries to target,
    // with freshly loaded overwrite confirmations (the pack dialog chose no packer); word is handed
    // on to the copy engine.
    TPortEntry<struct CopyMoveSelectionEntry,
               void(int count, int kind, const std::string& target, HWND window, int word)>
        copyMoveSelection;
    // The tree files take the changes queued by a pack.
    TPortEntry<struct ApplyTreeChangesEntry, void()> applyTreeChanges;
    // The directory tree dialog for an edit line of the foundation's and the archive's dialogs:
    // text in (start) and out (choice); false when cancelled, and always while empty.
    TPortEntry<struct ChooseDirectoryEntry, bool(HWND owner, std::string& text, int room, HWND edit)>
        chooseDirectory;
};

// The connections (remote/): the drive bars, the drive list, the connection toolbar, the history
// text of a place, and the panels' reads, status line and drops reach the connection slots ("0:"
// to "9:") through them; filled at the program's start (InstallRemoteSeams).
struct TConnectionServices {
    // The slots in use (bit n = slot n); the name a slot shows on its drive button and in the
    // drive tip; its scheme ("ftp://", "port://") and host.
    TPortEntry<struct OpenSlotMaskEntry, WORD()> openSlotMask;
    TPortEntry<struct SlotDisplayNameEntry, std::string(int slot)> slotDisplayName;
    TPortEntry<struct SlotUrlSchemeEntry, std::string(int slot)> slotUrlScheme;
    TPortEntry<struct SlotHostNameEntry, std::string(int slot)> slotHostName;
    // The URL under which a connection drive path ("d:" and a remote path) is remembered; empty, a
    // connection path is remembered as it is.
    TPortEntry<struct ConnectionHistoryTextEntry, std::string(const char* path)> connectionHistoryText;
    // A connection drive listed in a side with the side's filter (the connections show the list
    // themselves); false when no slot is connected, and the side returns to its last local path.
    TPortEntry<struct LoadRemotePanelEntry, bool(HWND window, const char* path, PanelSide side, bool keep)>
        loadRemotePanel;
    // Whether the connection of a side is busy; its cached listing marked old; the URL of its
    // folder (never with its password).
    TPortEntry<struct PanelBusyEntry, bool(PanelSide side)> panelBusy;
    TPortEntry<struct InvalidatePanelDirCacheEntry, void(PanelSide side)> invalidatePanelDirCache;
    TPortEntry<struct ConnectionUrlEntry, std::string(PanelSide side)> connectionUrl;
    // The active connection panel's selection downloaded into a local folder a drop named; files
    // another program dropped on a connection panel, by their folders, uploaded there.
    TPortEntry<struct DownloadToEntry, void(const std::string& target)> downloadTo;
    TPortEntry<struct UploadDroppedFilesEntry,
               void(PanelSide target, const std::map<std::string, std::vector<std::string>>& byFolder)>
        uploadDroppedFiles;
};

// The file tools (tools/): the panels filter and colour their entries by the saved searches, and
// the input lines' "define selection" button opens the find-files dialog; filled when a main form
// is made (InstallFindFilesCommands).
struct TFilterServices {
    // The criteria of a filter text: a saved search (">name") or a mask list ("<masks"); empty,
    // none is made: a panel then takes a ">" filter as a mask list and a tree copy refuses it.
    TPortEntry<struct FilterCriteriaEntry, std::unique_ptr<TPanelCriteria>(const char* filterText)>
        filterCriteria;
    // The colour of an entry by the colour filters (-2 none matches, as when empty); whether the
    // filters have date limits (cached colours are then refreshed).
    TPortEntry<struct ColorFilterColorEntry, std::int32_t(const char* path, const tfileitem& entry)>
        colorFilterColor;
    TPortEntry<struct RefreshColorFilterDatesEntry, bool()> refreshColorFilterDates;
    // The find-files dialog in its "define selection" mode; true when a search was stored.
    TPortEntry<struct DefineSelectionDialogEntry, bool(tTovinForm* owner, const std::string& name)>
        defineSelectionDialog;
};

// The button bar (config/), by screen points, for the panels' drag and drop: the drop a point
// takes (0 none, 1 on a button, 2 a new button), a drop on a button, a button made from the active
// panel's entry, the drop highlight taken away; filled at the program's start
// (InstallConfigurationServices).
struct TButtonBarServices {
    TPortEntry<struct ButtonBarDropTargetAtEntry, int(POINT screen)> dropTargetAt;
    TPortEntry<struct ButtonBarDropOnButtonEntry, void(POINT screen)> dropOnButton;
    TPortEntry<struct ButtonBarAddButtonFromPanelEntry, void(POINT screen)> addButtonFromPanel;
    TPortEntry<struct ButtonBarClearHighlightEntry, void()> clearHighlight;
};

// The viewer (viewer/): the directory tree dialog prints; filled when a main form is made
// (InstallViewerWindow).
struct TViewerServices {
    // A directory tree printed (kind 2).
    TPortEntry<struct PrintTreeEntry,
               void(HWND owner, const tfilecollection& tree, const std::string& root, int kind)>
        printTree;
};

// The configuration (config/): the pack dialog's "Configure" opens the options dialog at a page
// (9 packers, 10 ZIP packer) for its own window, so that its OK re-reads no panel under the pack
// dialog; empty, the pack dialog asks the main window for the page's command instead. Filled when
// a main form is made (InstallOptionsCommands).
struct TConfigurationServices {
    TPortEntry<struct OpenOptionsPageEntry, void(HWND owner, int page)> openOptionsPage;
};

TArchiveServices& ArchiveServices();
TPanelServices& PanelServices();
TConnectionServices& ConnectionServices();
TFilterServices& FilterServices();
TButtonBarServices& ButtonBarServices();
TViewerServices& ViewerServices();
TConfigurationServices& ConfigurationServices();
