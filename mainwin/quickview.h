// The quick view: a viewer pane over the other panel that shows the entry under the cursor of
// its side: a file as itself, a directory by the viewer's directory display, an archive by its
// best description member, and a member of an archive panel by an unpacked temporary copy.
#pragma once

#include <functional>
#include <string>

#include "foundation/panelstate.h"
#include "platform/win16/wintypes.h"

class TKORVANE;
struct ArchiveSearchRecord;

// The viewer calls the quick view makes; the viewer pane is an object of the file viewer, which
// sits above the main window and fills these at start (viewer/viewerinstall). Left empty, the
// quick view cannot be created and the commands that open it (104, 204, 304, Ctrl+Q) do nothing.
struct TQuickViewer {
    // The pane inside parent for a folder and a TAB-separated file list (a folder text starting
    // with TAB marks the files as temporary copies); nullptr when it cannot be made.
    std::function<void*(HWND parent, const std::string& folder, const std::string& files)> CreateQuickView;
    // Shows another file; an unchanged folder and file are kept.
    std::function<void(void* viewer, const std::string& folder, const std::string& name)> ShowQuickFile;
    // Drops the shown file (and deletes the temporary copies of its list).
    std::function<void(void* viewer)> CloseQuickFile;
    std::function<void(void* viewer)> FocusQuickView;
    // The outside picture viewer that converted the shown picture; empty when none did.
    std::function<std::string(void* viewer)> ImageViewerName;
    // Whether the pane shows its file, and whether it holds the keyboard focus.
    std::function<bool(void* viewer)> ShowsFile;
    std::function<bool(void* viewer)> HasFocus;
    // Shows the pane (in front, enabled) or hides it; closes it for good.
    std::function<void(void* viewer, bool visible)> SetVisible;
    // Places the pane (main form's client coordinates).
    std::function<void(void* viewer, const RECT& bounds)> SetBounds;
    std::function<void(void* viewer)> Close;
    // The pane's window, which keeps its keys and takes the focus from Tab (0: none).
    std::function<HWND(void* viewer)> Window;
};
TQuickViewer& QuickViewer();

// The description member of an archive listing: the best rank of members below 32768 bytes
// (1 file_id.diz, the last one; 2 "read*" that is no .com; 3 .nfo; 4 .txt; 5 .doc; the first of
// each of 2 to 5). True when one was found; name, size and header offset describe it.
struct TDescriptionMember {
    std::string name;
    std::uint64_t size = 0;
    std::uint64_t headerOffset = 0;
};
int DescriptionRank(const std::string& memberName, std::uint64_t size);
bool FindDescriptionMember(const char* archive, TDescriptionMember& best);

// Shows the cursor entry of the quick-view side (callers ignore the answer).
WORD UpdateQuickView();
// Opens the quick view for a side (it covers the other one); closes it.
void OpenQuickView(TKORVANE& form, PanelSide side);
void CloseQuickView();
bool QuickViewOpen();
// The open pane's window; 0 when the quick view is closed or its pane has no window.
HWND QuickViewWindow();
// Whether the open quick view covers that side.
bool QuickViewCovers(PanelSide side);
PanelSide QuickViewSide();
// Gives the open quick view the keyboard focus and shows the path bar of the side it covers as
// the active one; false (nothing done) when no quick view covers that side.
bool FocusQuickViewOver(TKORVANE& form, PanelSide covered);
// The full name last shown (empty when none).
const std::string& QuickViewShownName();
// Timer 6: the quick view follows the cursor once the arrow keys rest.
void QuickViewTimer(HWND window);

// The layout's part: hides the covered side's list, header and status line and places the pane
// over them (nothing while the quick view is closed).
void PlaceQuickViewPane(TKORVANE& form);

// Fills the quick view's seams of the panels and the main form (when empty).
void ResetQuickView();
