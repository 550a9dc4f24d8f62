// The road of a local copy, move/rename or shortcut operation from the command to the last file:
// the target is asked for, resolved and checked, the selection counted, and every selected entry
// handed to the engine that copies, renames or links it. Nothing here moves data itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/panelstate.h"
#include "platform/win16/wintypes.h"

class tfilecollection;

// Set while the copy target dialog is open (the main window's message handling reads it).
extern BYTE CopyDialogOpen;

// The command: something selected, a target proposed and asked for, then CopyMoveFiles. kind 1
// copy, 3 move/rename, 4 shortcuts; smallDialog asks only for a new name in the same folder.
void CopyMoveCommand(int kind, const std::string& proposedTarget, HWND main, tfilecollection* list,
                     BYTE viewActive, BYTE viewOther, int visibleRows, bool fromMouse, bool smallDialog);

// Names dropped from another program: plain names inside folder (ending in "\"), which is the
// operation's source in place of the active panel's path.
struct TDroppedNames {
    std::string folder;
    std::vector<std::string> names;
};

// Resolves the typed target, checks it, counts, and runs the operation over the selection of the
// active panel, or over the dropped names when dropped is given. target: at most 259 characters.
void CopyMoveFiles(int selectedCount, int kind, std::string& target, const std::string& filter, HWND main,
                   tfilecollection* list, BYTE viewActive, BYTE viewOther, int visibleRows, bool renameEach,
                   DWORD options, DWORD flags, const TDroppedNames* dropped = nullptr);

// Files dropped on a panel from another program are copied (kind 1) or moved (kind 3) from
// sourceDir into target (a folder ending in "\") with the overwrite questions of a panel copy;
// the panels are re-read after. Names that are not plain names in sourceDir are left out.
void CopyDroppedFiles(int kind, const std::string& sourceDir, const std::vector<std::string>& names,
                      const std::string& target, HWND main);

// The typed target made absolute against the panel path: a relative one goes after it, one that
// starts with a single "\" gets the panel's drive.
std::string ResolveCopyTarget(const std::string& target, const std::string& panelPath, tfilecollection* list,
                              PanelSide side, int selectedCount);

// The bytes of the selected files that pass the filter and of everything below the selected
// directories; false when Esc stopped a walk. files counts files, a directory one more.
bool PrecountSelection(PanelSide side, tfilecollection* list, const std::string& filter, std::int64_t& total,
                       DWORD& files);

// The cursor's place after an entry was renamed or copied: one selected entry that stays in its
// folder puts the cursor on its new name at the next re-read; else the cursor goes one down.
void FollowRenamedEntry(int& cursorIndex, int selectedCount, BYTE viewMode, const std::string& source,
                        const std::string& target, bool isDirectory);

// Closes the operation: tree files, cursor, main window, progress window; an early end re-reads
// both panels and undoes the cursor-entry selection.
void FinishCopyMove(HWND main, HWND& progress, int kind, int cursorIndex, bool endedEarly);
