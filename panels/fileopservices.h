// Small services of every file operation: keeping the window alive inside long loops, the From/To
// line of the progress window, whether a drive is remote, and a path helper.
#pragma once

#include "foundation/panelstate.h"
#include "platform/win16/wintypes.h"

// The application processes its pending window messages, three times in a row.
void ProcessPendingMessages();
// The same at most every 20 ms: the per-file and per-block calls of long operations, whose
// windows stay just as responsive without the cost on every small file.
void ProcessPendingMessagesSometimes();
// "c:\dir\file.txt" -> "dir\file.txt": a leading "X:" and the character after it go, then a
// leading "\".
void StripDriveFromPath(LPSTR path);
// True when DOS reports the drive as remote, or when the question fails.
bool IsDriveRemote(char letter);

// ---- the selection an operation works on ----


// The number of selected entries of the side; when none, the entry under the cursor is selected
// and remembered (result 1). -1 when nothing can be selected: an empty list, or only the ".."
// entry under the cursor ("No files selected!").
int SelectCursorEntryIfNone(HWND owner, PanelSide side, tfilecollection* list);
// The same without the box and without refreshing the status line.
int SelectCursorEntryIfNoneQuiet(PanelSide side, tfilecollection* list);
// Deselects the entry SelectCursorEntryIfNone selected itself, if any.
void UndoCursorEntrySelection(PanelSide side);

// Writes the queued directory-tree changes to the tree files after an operation.
void ApplyQueuedTreeChanges();
