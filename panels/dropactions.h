// What a drop does: each drop place, mouse button and modifier key becomes one operation of the
// copy/move engine, the delete engine, the archive commands, the remote transfers, the button
// bar or the command line. Drops from other programs arrive as WM_DROPFILES.
#pragma once

#include <string>
#include <vector>

#include "foundation/panelstate.h"
#include "platform/win16/dropfiles.h"

// The kind of a drop from the keys and buttons: 1 copy, 3 move (Alt, Shift or the right button),
// 4 shortcut (Ctrl+Shift; only on Windows 95 or later unless anyVersion).
int DropKind(bool rightButton, bool anyVersion);

void DropInsideMainWindow(HWND mainWindow, int visibleRows, POINT screen);
void DropOnDriveCombo(HWND mainWindow, int visibleRows);
void DropOnProgramManager(HWND mainWindow, int visibleRows);
void DropOnCommandLine();
void PrintFileByAssociation(HWND owner, const char* file);

// The main window's WM_DROPFILES: files dropped by another program on the window that received
// the message are copied (moved when the drop is a move) into the panel under the point, or into
// the directory or archive under it. The drop record is freed.
void DropFilesFromOtherProgram(HWND window, HDROP drop);
