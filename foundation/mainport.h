// The main-form port: the one way the units below the main window reach the main form and the
// subsystems above it. The foundation's units (the start-up configuration, the connection toolbar
// and the closing checks, the user commands, the watched temporary copies, the directory history,
// the panels' mouse and selection work), the panels' drag and drop and reads, the archive
// commands' front ends, and the command rows and windows of the tools, the connections, the
// viewer and the configuration call these entries; the main form's unit sets every entry once
// when it makes the form (TKORVANE::WireMainFormPort), and takes them back when the form goes.
// The test world empties the port before each test; a test that needs one entry sets that entry
// itself.
//
// An empty entry does nothing (or answers "no"): a program without a main form has no menu to
// check, no panels to refresh and no copies to repack.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/filelist.h"
#include "foundation/panelstate.h"
#include "foundation/portentry.h"
#include "foundation/viewerfiles.h"
#include "platform/win16/wintypes.h"

class ComboItems;
class EngineProgress;
class TMenuItem;
class TPanelCriteria;
class TWinControl;
class tTovinForm;
struct TFtpToolbar;

// Where a point of the main window lies, as the main form's controls see it (screen co-ordinates
// in, answers from the form's own controls).
enum class TMainFormSpot {
    Nothing,        // no control of the form that takes files
    DeleteButton,   // F8
    ViewButton,     // F3
    EditButton,     // F4
    CommandLine,
    ButtonBar,
    DriveBar,       // a drive button bar; the letter comes with it
    DriveCombo,     // a closed drive drop-down list; the side comes with it
};

struct TMainFormHit {
    TMainFormSpot Spot = TMainFormSpot::Nothing;
    char DriveLetter = 0;      // DriveBar: the drive under the point
    PanelSide Side = 0;        // DriveCombo: its side
};

// One entry of a connection slot's listing, as the synchronize tool reads it.
struct RemoteEntry {
    std::string name;
    std::uint64_t size = 0;
    DWORD time = 0;
    BYTE attr = 0;
    BYTE extraFlags = 0;  // 0x10 a link, 0x20 a date without a time of day
};

// What the synchronize tool needs of a connection slot ("0:" to "9:"), part of the main-form
// port: the connection sessions fill it once at the program's start (remote/syncslots); without
// them no slot is connected and a remote side is not read.
struct TSyncSlotPort {
    bool (*Connected)(int slot) = nullptr;
    std::string (*HostName)(int slot) = nullptr;
    std::string (*CurrentDir)(int slot) = nullptr;
    bool (*ChangeDir)(int slot, const std::string& dir) = nullptr;
    // 0 read, 1 aborted, 2 the connection was lost.
    int (*ReadDir)(int slot, const std::string& mask, std::vector<RemoteEntry>& entries) = nullptr;
    // 1 reconnected, 0 still connected, negative: lost for good.
    int (*Reconnect)(int slot) = nullptr;
    bool (*Aborted)(int slot) = nullptr;
    // Transfers: true when the whole file arrived; it replaces the local file in one step and
    // takes the given date. No question is asked: the caller settled the overwrite. localRoot:
    // the local tree's root (the folder the user chose); below it the local file is reached
    // through folders opened without following a link, and missing ones are made so.
    bool (*Download)(int slot, const std::string& remote, const std::string& local, const std::string& localRoot,
                     std::uint64_t size, DWORD time, char mode) = nullptr;
    // 0 skipped, 1 uploaded, 2 under a new name, -1 failed, -2 the local file not opened (also a
    // local file below localRoot that a link stands on the way to).
    int (*Upload)(int slot, const std::string& local, const std::string& localRoot, const std::string& remote,
                  char mode) = nullptr;
    // A raw command ("MDTM ..."); true when the server took it.
    bool (*RawCommand)(int slot, const std::string& command) = nullptr;
    bool (*CanUseMdtm)(int slot) = nullptr;
    bool (*MakeDir)(int slot, const std::string& dir) = nullptr;
    bool (*DeleteFiles)(int slot, const std::vector<std::string>& names) = nullptr;
    bool (*IsLptSlot)(int slot) = nullptr;
    // While the holder lives, progress is where the slot's transfers show and its Cancel aborts
    // the slot's connection at once.
    std::shared_ptr<void> (*CancelThrough)(int slot, EngineProgress& progress) = nullptr;
};

struct TMainFormPort {
    // ---- the form ----
    TWinControl* form = nullptr;              // the main form; its window is form->Handle()
    TMenuItem* menu = nullptr;                // the main menu's root
    ComboItems* commandHistory = nullptr;     // the command line's items
    // Sets the command line's text (cut to its room) with the caret at its end.
    TPortEntry<struct SetCommandLineTextEntry, void(const std::string& text)> setCommandLineText;
    // Lays the form out again (history buttons, the connection toolbar, resize).
    TPortEntry<struct RelayoutEntry, void()> relayout;
    // Hooks the connection toolbar's controls to the form's handlers.
    TPortEntry<struct ConnectToolbarEntry, void(TFtpToolbar& bar)> connectToolbar;
    // The connection toolbar's Disconnect button as a click on it does (the connections closed, the
    // toolbar taken away).
    TPortEntry<struct DisconnectEntry, void()> disconnect;
    // The form's bookkeeping of its running timers (ids below 16).
    TPortEntry<struct TimerRunningEntry, bool(int id)> timerRunning;
    TPortEntry<struct TimerStateEntry, void(UINT id, bool running)> timerState;
    // Work that forbids closing: a file operation or a tool dialog.
    TPortEntry<struct FileWorkRunningEntry, bool()> fileWorkRunning;
    // The button bar the form shows; nullptr when it shows none.
    TPortEntry<struct ButtonBarEntry, TWinControl*()> buttonBar;
    // The Start menu (built-in: its two Change items), and taking the items of functions this
    // edition does not have out of the menu.
    TPortEntry<struct BuildStartMenuEntry, void()> buildStartMenu;
    TPortEntry<struct RemoveUnavailableMenuItemsEntry, void(TMenuItem* menu)>
        removeUnavailableMenuItems;

    // ---- the panels ----
    TPortEntry<struct UpdatePanelStatusEntry, void(PanelSide side)> updatePanelStatus;
    // The drag-and-drop loop from a panel list; true when it ended with a drop that was carried out.
    TPortEntry<struct RunDragLoopEntry, bool(PanelSide side)> runDragLoop;
    // Reads path into a side with the side's filter.
    TPortEntry<struct ReadPanelEntry, void(PanelSide side, const char* path)> readPanel;
    // Fills the side's drive list.
    TPortEntry<struct FillDriveComboEntry, void(PanelSide side)> fillDriveCombo;
    // Switches the side's list to the brief view.
    TPortEntry<struct SwitchToBriefViewEntry, void(PanelSide side)> switchToBriefView;
    // Shows a path in a side (archivePathLen: the archive file's name length, 0 = none).
    TPortEntry<struct ShowPathInPanelEntry,
               void(PanelSide side, const char* path, int archivePathLen)>
        showPathInPanel;
    // Moves the tree of a side in tree view to a directory.
    TPortEntry<struct ShowPathInTreeViewEntry, void(const char* dir, PanelSide treeSide)>
        showPathInTreeView;
    // Opens the entry under a side's cursor as Enter does (a drop that opens it).
    TPortEntry<struct OpenCursorEntryEntry, void(PanelSide side)> openCursorEntry;
    // Which of the form's controls lies under a screen point (the panel lists are found by their
    // windows).
    TPortEntry<struct ControlAtEntry, TMainFormHit(POINT screen)> controlAt;
    // Whether the quick view covers a side (its list then takes no drop).
    TPortEntry<struct QuickViewCoversEntry, bool(PanelSide side)> quickViewCovers;

    // ---- the archive commands ----
    // Repacks a changed copy of an archive member into its archive; the answer is whether the
    // copy may be deleted. Empty, a changed copy is kept when the user answers Yes.
    TPortEntry<struct RepackEntry, bool(tdeleteitem& entry, const char* archive)> repack;
    // ZIPFROMLIST: packs the files listed in listFile into archive; true when done.
    TPortEntry<struct PackFromListEntry, bool(const char* archive, const char* listFile)>
        packFromList;
    // The panels' selection as the archive commands take it: the number of selected entries (the
    // cursor entry selected when none; -1 when nothing can be), and that cursor entry's selection
    // taken back. Empty: nothing is selected.
    TPortEntry<struct SelectCursorEntryIfNoneEntry, int(HWND window, PanelSide side)>
        selectCursorEntryIfNone;
    TPortEntry<struct UndoCursorEntrySelectionEntry, void(PanelSide side)> undoCursorEntrySelection;
    // A plain copy (kind 1) or move (3) of the active panel's count selected entries to target,
    // with freshly loaded overwrite confirmations (the pack dialog chose no packer); word is handed
    // on to the copy engine.
    TPortEntry<struct CopyMoveSelectionEntry,
               void(int count, int kind, const std::string& target, HWND window, int word)>
        copyMoveSelection;
    // After a pack that asked for it: every entry of the active panel deselected (its status
    // line updated); the tree files take the changes queued by the pack.
    TPortEntry<struct DeselectActivePanelEntry, void()> deselectActivePanel;
    TPortEntry<struct ApplyTreeChangesEntry, void()> applyTreeChanges;

    // ---- the subsystems above the main window, filled at start ----
    // The connection sessions (remote/ftpcmds). Whether a connection is open; the connection layer's
    // answer when the toolbar may not go (non-zero), 0 when it may; the keep-alive of timer 12.
    TPortEntry<struct AnyConnectionOpenEntry, bool()> anyConnectionOpen;
    TPortEntry<struct ConnectionsStillOpenEntry, int()> connectionsStillOpen;
    TPortEntry<struct KeepAliveEntry, void(HWND window)> keepAlive;
    // The connection sessions. The connection slots in use (bit n = slot n) and the name a slot
    // shows on its drive button and in the drive tip; empty, no slot is open.
    TPortEntry<struct OpenSlotMaskEntry, WORD()> openSlotMask;
    TPortEntry<struct SlotDisplayNameEntry, std::string(int slot)> slotDisplayName;
    // The connection sessions. The URL under which a connection drive path ("d:" and a remote
    // path) is remembered; empty, a connection path is remembered as it is.
    TPortEntry<struct ConnectionHistoryTextEntry, std::string(const char* path)>
        connectionHistoryText;
    // The connection sessions reuse an open connection to the same host and user that the other
    // side does not show, else open the URL (with its proxy prefix) in the side and create the
    // connection toolbar; empty, a remembered URL opens nothing.
    TPortEntry<struct OpenConnectionPlaceEntry, void(HWND window, PanelSide side, const char* url)>
        openConnectionPlace;
    // The connection sessions: a stored connection opened in a side (FTPOPEN of a user command);
    // empty, none opens.
    TPortEntry<struct OpenStoredConnectionEntry,
               bool(HWND window, PanelSide side, const std::string& sessionName)>
        openStoredConnection;
    // The connection sessions: a changed copy of a remote file uploaded back to its folder on the
    // connection of that host (sourcePath "d:/dir/name"); false when nothing was uploaded.
    TPortEntry<struct UploadChangedCopyEntry,
               bool(HWND window, const std::string& connectionName, const std::string& sourcePath,
                    const std::string& copy, const std::string& remoteName)>
        uploadChangedCopy;
    // The connection sessions: Multi-Rename on a connection slot. The names of the slot's folder;
    // a rename on the server; a raw command ("PWD", which also tells whether the connection still
    // lives; a lost one is made anew through the run's questions). Empty, a slot lists nothing
    // and a remote run ends at once.
    TPortEntry<struct ListSlotNamesEntry, bool(int slot, std::vector<std::string>& names)>
        listSlotNames;
    TPortEntry<struct RenameOnSlotEntry,
               bool(int slot, const std::string& oldName, const std::string& newName)>
        renameOnSlot;
    TPortEntry<struct SendSlotCommandEntry, void(int slot, const std::string& command)>
        sendSlotCommand;
    // The connection sessions: the synchronize tool's connection slots.
    TSyncSlotPort syncSlots;
    // The connection sessions: a connection drive ("0:".."9:") listed in a side with the side's
    // filter (the sessions show the list themselves); false when no slot is connected, and the
    // side returns to its last local path.
    TPortEntry<struct LoadRemotePanelEntry,
               bool(HWND window, const char* path, PanelSide side, bool keep)>
        loadRemotePanel;
    // The connection sessions: the scheme ("ftp://", "port://") and the host of a slot; whether
    // the connection of a side is busy; its cached listing marked old.
    TPortEntry<struct SlotUrlSchemeEntry, std::string(int slot)> slotUrlScheme;
    TPortEntry<struct SlotHostNameEntry, std::string(int slot)> slotHostName;
    TPortEntry<struct PanelBusyEntry, bool(PanelSide side)> panelBusy;
    TPortEntry<struct InvalidatePanelDirCacheEntry, void(PanelSide side)> invalidatePanelDirCache;
    // The connection sessions: the URL of a connection panel's folder (never with its password).
    TPortEntry<struct ConnectionUrlEntry, std::string(PanelSide side)> connectionUrl;
    // The connection sessions: the active connection panel's selection downloaded into a local
    // folder a drop named (a folder of the other panel, a drive's root).
    TPortEntry<struct DownloadToEntry, void(const std::string& target)> downloadTo;
    // The connection sessions: files another program dropped on a connection panel, by their
    // folders, uploaded there.
    TPortEntry<struct UploadDroppedFilesEntry,
               void(PanelSide target,
                    const std::map<std::string, std::vector<std::string>>& byFolder)>
        uploadDroppedFiles;
    // The file tools (tools/findfilescmd). The criteria of a filter text: a saved search (">name")
    // or a mask list ("<masks"); empty, none is made: a panel then takes a ">" filter as a mask
    // list and a tree copy refuses it. The colour of an entry by the colour filters (-2 none
    // matches, as when empty); whether the filters have date limits (cached colours are then
    // refreshed). The find-files dialog in its "define selection" mode; true when a search was
    // stored (empty, the define button changes nothing).
    TPortEntry<struct FilterCriteriaEntry, std::unique_ptr<TPanelCriteria>(const char* filterText)>
        filterCriteria;
    TPortEntry<struct ColorFilterColorEntry, std::int32_t(const char* path, const tfileitem& entry)>
        colorFilterColor;
    TPortEntry<struct RefreshColorFilterDatesEntry, bool()> refreshColorFilterDates;
    TPortEntry<struct DefineSelectionDialogEntry, bool(tTovinForm* owner, const std::string& name)>
        defineSelectionDialog;
    // The button bar (config/configservices), by screen points: the drop a point takes (0 none,
    // 1 on a button, 2 a new button), a drop on a button, a button made from the active panel's
    // entry, the drop highlight taken away. Empty, the bar takes nothing.
    TPortEntry<struct ButtonBarDropTargetAtEntry, int(POINT screen)> buttonBarDropTargetAt;
    TPortEntry<struct ButtonBarDropOnButtonEntry, void(POINT screen)> buttonBarDropOnButton;
    TPortEntry<struct ButtonBarAddButtonFromPanelEntry, void(POINT screen)>
        buttonBarAddButtonFromPanel;
    TPortEntry<struct ButtonBarClearHighlightEntry, void()> buttonBarClearHighlight;
    // Printing (viewer/viewerinstall): a directory tree printed (kind 2); empty, nothing prints.
    TPortEntry<struct PrintTreeEntry,
               void(HWND owner, const tfilecollection& tree, const std::string& root, int kind)>
        printTree;
    // The panels' directory tree dialog for an edit line (the main form sets it): text in
    // (start) and out (choice); false when cancelled, and always while empty.
    TPortEntry<struct ChooseDirectoryEntry,
               bool(HWND owner, std::string& text, int room, HWND edit)>
        chooseDirectory;
    // The viewer (viewer/viewerinstall). Opens a viewer window on a list of files, keeps it in
    // ViewerWindowList and answers it (0: none); whether a search in a viewer runs.
    TPortEntry<struct OpenViewerEntry, HWND(HWND owner, const ViewerFileList& files)> openViewer;
    TPortEntry<struct ViewerSearchRunningEntry, bool()> viewerSearchRunning;
};

TMainFormPort& MainFormPort();
// Empties every entry (the form's end; the test world before each test).
void ResetMainFormPort();
// The main form's window, 0 when there is none.
HWND MainFormPortWindow();
