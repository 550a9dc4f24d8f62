// The delete command of a local panel: confirm, then delete the selected files (to the trash or
// for real) and directory trees with progress, and bring the panels up to date.
#pragma once

#include "foundation/panelstate.h"
#include "platform/win16/wintypes.h"

class tfilecollection;

// fromMouse: a drop on the delete button (its own confirmation setting; the right button, not
// Shift, turns the trash setting round).
void DeleteFiles(HWND main, tfilecollection* list, BYTE viewActive, BYTE viewOther, int visibleRows, bool fromMouse);
// Files below the selected directories plus the selected files, for the percent bar.
DWORD CountFilesToDelete(PanelSide side, tfilecollection* list);
// Closes a delete run; panels: the RereadFlags of the sides to re-read.
void FinishDelete(HWND main, HWND& progress, WPARAM panels, int cursorIndex);
// A search result drops the entries whose files are gone.
void DropDeletedResultEntries(int& cursorIndex);
