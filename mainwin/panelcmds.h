// The commands that change what a panel shows without touching files: the other panel shows the
// active one's folder, the panels change places, an entry opens in the other panel, a folder
// chosen in the tree dialog, the branch view, the three file-type filters and the user filter,
// the sizes of all listed folders, the cursor on the first file and the volume label.
#pragma once

#include "foundation/panelstate.h"
#include "platform/win16/wintypes.h"

class TMenuItem;

// Command 532: the other panel shows the active panel's place (also inside an archive).
void TargetEqualsSourceCommand();
// Command 531: the panels exchange their places; false (a beep) when a path is empty or a
// panel shows the tree.
bool SwapPanelsCommand();
// Commands 2024 (source the right side) and 2025 (source the left side): the other side shows
// the source's folder, the folder or archive under its cursor, or a search result's file.
void OpenDirInPanelCommand(PanelSide source);
// Command 500: the active side changes to the folder chosen in the tree dialog.
void CdTreeCommand(HWND owner);
// Commands 2026, 2034 and 2035: all files below the side's folder in one list, and back.
void BranchViewCommand(HWND owner, PanelSide side);
// Commands 111-113 (left), 211-213 (right), 311-313 (active).
// menu: the main menu's items (nil: no check marks).
void ProgramsFilterCommand(HWND window, TMenuItem* menu, PanelSide side);
void AllFilesFilterCommand(HWND window, TMenuItem* menu, PanelSide side);
void CustomFilterAgainCommand(HWND window, TMenuItem* menu, PanelSide side);
// Commands 114, 214, 314: asks for the side's user filter and shows the side with it.
void AskCustomFilter(HWND window, TMenuItem* menu, PanelSide side);
// Command 2014: every listed folder of the active side gets the size of what it holds.
void CalcAllDirSizesCommand();
// Counts what lies below a side's directory entry (the listed entries in an archive or a search
// result, else the disk) and shows it as the entry's size; false when the user stopped the count
// (the entry then shows no size).
bool StoreDirectorySize(PanelSide side, int index);
// Command 2050: the cursor goes to the first entry that is not a folder.
void CursorToFirstFileCommand(PanelSide side);
// Command 505: the volume label dialog for the active side's drive.
void VolumeLabelCommand(HWND owner);

// Registers the rows of the panel commands, the hotlist and the directory history, and fills
// the history's hooks.
void InstallPanelCommandUnit();
