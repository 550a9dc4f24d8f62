// The folders a delete, a move or a rename never takes: a drive's root, and the folder a name is
// taken in or one above it (a name that is empty or has a part "." or "..", as the tree view's
// root entry ".\." has). Every engine that deletes, moves or renames an entry a user chose asks
// here before it touches anything, and the front ends ask first, so that the user hears at once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/enginequestions.h"
#include "foundation/panelstate.h"
#include "platform/win16/wintypes.h"

class tfilecollection;

// True when name, taken inside a folder, names that folder itself or one above it.
[[nodiscard]] bool NameLeavesItsFolder(std::string_view name);
// True when path (a Windows path) is a drive's root once "." and ".." are resolved, or the host
// folder that some drive has as its root.
[[nodiscard]] bool IsDriveRootFolder(const std::string& path);

// Whether the entry name of folder dir (ending in "\" or not) may be deleted, moved or renamed;
// when not, shown gets the folder it stands for as a panel shows it ("C:\", "C:\Docs").
// maybeFolder false (an entry listed as a file) spares the look at the disk: only a folder can
// be a drive's root.
[[nodiscard]] bool IsGuardedEntry(const std::string& dir, const std::string& name, std::string& shown,
                                  bool maybeFolder = true);
// The same for a whole Windows path: a drive's root, or a path whose last part is "." or "..".
[[nodiscard]] bool IsGuardedPath(const std::string& path, std::string& shown, bool maybeFolder = true);

// True when path (a Windows path, relative ones to the current folder) is folder itself or a
// folder above it: removing it would take folder with it.
[[nodiscard]] bool IsFolderOrAbove(const std::string& path, const std::string& folder);

// The full path of the entry name of folder dir as a panel shows it, dot parts resolved
// ("C:\" for "C:\" and ".\.").
[[nodiscard]] std::string ShownPathOf(const std::string& dir, const std::string& name);

// The message that names a folder that is never deleted, moved or renamed.
[[nodiscard]] Notice GuardedFolderNotice(const std::string& shown);

// The first selected entry (not the "..") of a panel's list that IsGuardedEntry refuses in dir;
// shown gets its folder. False when there is none.
[[nodiscard]] bool SelectionHoldsGuardedEntry(PanelSide side, const tfilecollection* list, const std::string& dir,
                                              std::string& shown);
// Front ends: when the selection holds such an entry, the user is told which folder (a box over
// owner) and true comes back; nothing has been touched then.
[[nodiscard]] bool RefuseGuardedSelection(HWND owner, PanelSide side, tfilecollection* list, const std::string& dir);
// The same box for one folder.
void ShowGuardedFolder(HWND owner, const std::string& shown);
