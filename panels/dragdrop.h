// Dragging the selected entries of a panel: the program's own modal drag loop (it holds the
// mouse while the cursor is over the program), the drop-target highlights, auto-scrolling, the
// drive lists opened by a drag, and the hand-over to the desktop (a text/uri-list) when the
// cursor leaves the program. Drops inside the program are carried out by the drop actions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/panelstate.h"
#include "platform/win16/dropfiles.h"

// Drop answers of the loop.
constexpr DWORD DO_DROPFILE = 0x454C4946;
constexpr DWORD DO_PRINTFILE = 0x544E5250;
// Object kinds of a drag.
constexpr WORD DOF_EXECUTABLE = 0x8001;
constexpr WORD DOF_DOCUMENT = 0x8002;
constexpr WORD DOF_DIRECTORY = 0x8003;
constexpr WORD DOF_MULTIPLE = 0x8004;
// The timer of the main window that keeps the capture while a drag runs.
constexpr UINT DragTimerId = 100;

// The drag state.
extern BYTE DragActive;
extern BYTE DropTargetSide;          // 0 none, 1 right panel, 2 left panel
extern std::int32_t DropTargetIndex; // -1 none
extern BYTE DroppedDownDriveCombo;   // 0 none, 1 left, 2 right
extern std::int32_t SavedDriveComboIndex;
extern char DropDriveLetter;
extern std::int32_t DragTempSelection;
extern std::int32_t AutoScrollStart; // -1 none
extern POINT LastDragPoint;          // screen point of the last drag input
extern bool LastDragRightButton;     // the right button was down at the drop

void InitDragDrop();
void DoneDragDrop();
// Runs a drag of the active panel's selection; true when it ended with a drop inside the
// program (DropFilesOnWindow then carries it out).
bool DragSelectedFiles(HWND mainWindow);
// The modal loop: the drop answer (0 when cancelled or handed to another program).
DWORD BeginDragFiles(HWND ownWindowsOnly, HWND mainWindow, WORD kind, const std::vector<std::string>& names,
                     HCURSOR moveCursor);
// Whether the point (screen) inside the main window takes the dragged entries.
bool DragOverMainWindow(POINT screen);
bool DragOverDriveCombo(POINT screen);
void DropFilesOnWindow(HWND mainWindow, int visibleRows);
void ClearDropHighlight();
// Whether a side's list window holds the screen point (client: the point in the list).
bool PanelListUnderPoint(PanelSide side, POINT screen, POINT& client);
// Closes a drive list the drag opened (restoring its selection before the drag when asked).
void CloseDragDriveCombo(bool restoreSelection);
// The full Windows names of the dragged entries (the active panel's directory + each name).
std::vector<std::string> DraggedNames(PanelSide side);
// The drag-and-drop loop from a panel list (the selection, or the cursor entry the caller
// selected for the drag) to the spot the mouse is released on; true when it ended with a drop
// that was carried out.
bool RunPanelDragLoop(PanelSide side);
