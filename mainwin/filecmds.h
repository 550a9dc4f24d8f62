// The file operations' commands: copy and move (F5, F6), make directory (F7), delete (F8) and the
// occupied space.
#pragma once

#include <string>

#include "foundation/panelstate.h"

// Puts in the dialogs that answer every file operation's questions (once, as the form is made).
void InstallFileOperationCommands();

// F5, F6, Ctrl+F5 shortcuts of the local engines from a side: kind 1 copy, 3 move or rename, 4
// shortcuts; target is the proposed target folder (the other panel's folder, or its tree view's
// cursor folder); firstFlag (Shift+F5, Shift+F6 on a selection, the rename of a selection) asks only
// for a new name in the same folder.
void CopyMoveFromPanel(PanelSide source, int kind, bool firstFlag, const std::string& target);
// F8 on a local panel; fromMouse: files dropped on a delete button (908 with extra not 0).
void DeleteFromPanel(PanelSide side, bool fromMouse);
// F7: the names typed (several split at "|") are made in the active folder, or as folder entries
// in the ZIP archive the active panel shows; other archives cannot take one.
void MakeDirectoryFromPanel();
void OccupiedSpaceOfPanel();
void AttributesOfPanel(PanelSide side);
