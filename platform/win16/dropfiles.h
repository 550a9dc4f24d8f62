// SHELL's file drops from other programs (DragAcceptFiles, WM_DROPFILES, DragQueryFile,
// DragQueryPoint, DragFinish) and the hand-over of a drag that leaves the program.
//
// On Linux other programs drop files as a text/uri-list (file:// URLs, percent-encoded UTF-8,
// CR LF between lines, "#" comment lines). A window that accepts files turns such a drop into a
// posted WM_DROPFILES whose wParam is an HDROP: a record of the drop point, whether it lay in the
// client area, and the dropped names as Windows paths. Only local file URLs (no host or
// "localhost") that are absolute after decoding are taken; a drop that holds none is refused
// with a beep. Nothing dropped is ever run.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/win16/kernelsvc.h"
#include "platform/win16/wintypes.h"

class QDropEvent;
class QMimeData;
class QWidget;

using HDROP = WPARAM;

constexpr DWORD WS_EX_ACCEPTFILES = 0x00000010;

// ---- exported functions ----

// DragAcceptFiles: Windows sets or clears the window's WS_EX_ACCEPTFILES style; a drop of files
// then posts WM_DROPFILES to it. Here the window's widget takes text/uri-list drops.
void DragAcceptFiles(HWND hwnd, BOOL accept);

// DragQueryFile: index 0xFFFFFFFF answers the number of names; else the index-th name (a
// Windows path) is copied into the buffer (at most size - 1 bytes and a zero) and its length
// answered; a nil buffer answers the length alone. 0 for a handle that is no drop.
UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size);

// DragQueryPoint: the drop point in the window's client co-ordinates; TRUE when it lay in the
// client area.
BOOL DragQueryPoint(HDROP drop, POINT* point);

// DragFinish: frees the drop's record.
void DragFinish(HDROP drop);

namespace kvwin {

// The host paths a text/uri-list names, in order. Comment lines, blank lines and URLs that are
// not local files are left out; refused counts them.
std::vector<std::string> HostPathsOfUriList(const std::string& text, int* refused = nullptr);
// A text/uri-list of host paths: file:// URLs, percent-encoded UTF-8, each line ending in CR LF.
std::string UriListOfHostPaths(const std::vector<std::string>& hostPaths);

// Makes a drop record of Windows paths (as the platform does for a drop from another program).
HDROP MakeDrop(const std::vector<std::string>& windowsPaths, POINT point, bool nonClient, bool move);
// Whether the other program asked to move the dropped files (Shift, or its move action).
bool DropIsMove(HDROP drop);
// Turns a drop of mime data on a window into WM_DROPFILES: true when the drop was taken (at
// least one local file, every name a Windows path of a mapped drive).
bool DeliverUriListDrop(HWND hwnd, const QMimeData& data, POINT client, bool move);

// What a window that accepts files does with Qt's drop event (its event filter calls it).
void TakeDropEvent(QWidget* widget, QDropEvent& event);

// Hands a drag of Windows paths to the desktop (QDrag with a text/uri-list): the receiving
// program copies, moves or links. Blocks until the drop; true when some program took it. The
// answer never makes the caller delete anything.
bool StartUriListDrag(HWND source, const std::vector<std::string>& windowsPaths);
// For tests: replaces the QDrag hand-over (nil restores it).
void SetUriListDragHook(bool (*hook)(HWND, const std::string& uriList));

// A point of a window's client area on the screen, and back (the window's own point when it has
// no widget).
POINT ClientPointToScreen(HWND hwnd, POINT client);
POINT ScreenPointToClient(HWND hwnd, POINT screen);

// The drag cursors of the program: "MOVE", "ACCEPT", "NODROP" (cursor 1), "LINK" (cursor 2).
HCURSOR LoadDragCursor(const char* name);
// Shows a drag cursor (or any cursor of LoadCursor).
void ShowDragCursor(HCURSOR cursor);

// One input event of a modal drag loop that holds the mouse.
struct DragInput {
    enum Kind { None, MouseMove, LeftUp, RightDown, RightUp, KeyDown, KeyUp, Timer, Quit } kind = None;
    POINT screen{};   // the cursor on the screen
    int key = 0;      // the virtual key of a key event
};
// Waits for the next input while the drag holds the mouse (Qt's events handled meanwhile);
// timeoutMs < 0 waits without limit, a timeout gives a Timer input.
DragInput NextDragInput(int timeoutMs);
// Queues an input in front of the real ones (tests, and a WM_MOUSEMOVE the loop posts itself).
void PushDragInput(const DragInput& input);
void ClearDragInputs();

}  // namespace kvwin
