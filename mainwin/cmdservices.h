// The commands whose work is done by units built on other branches: one entry per operation.
// An empty entry shows "Function not implemented!" (the dispatcher's not-built answer), so that a
// key or menu item of a missing unit is never silent.
#pragma once

#include "foundation/panelstate.h"
#include "platform/win16/wintypes.h"

struct TCommandServices {
    // ---- file operations ----
    // Filled by the file operations' front ends (InstallFileOperationCommands, mainwin/cmd_fileops).
    // kind 1 copy, 3 move or rename, 4 shortcuts; firstFlag: copy 3100 (to the other session) or
    // the rename flag of 1002 (rename the selection); the front end reads Shift/Ctrl/Alt itself.
    void (*CopyMoveCommand)(PanelSide source, int kind, bool firstFlag) = nullptr;
    // variant: the variant of 908 (for example past the recycle bin).
    void (*DeleteFiles)(PanelSide side, bool variant) = nullptr;
    void (*MakeDirectory)(PanelSide side) = nullptr;
    void (*ChangeAttributes)(PanelSide side) = nullptr;
    void (*CalcOccupiedSpace)(PanelSide side) = nullptr;

    // ---- directory tree, quick search, comparison, drive tip ----
    // Filled by the tree unit's installer (InstallTreeCommands, mainwin/cmd_tree).
    // Writes the queued directory-tree changes to the tree files; runs after every command.
    void (*ApplyTreeChanges)() = nullptr;
    void (*CompareDirectories)(bool secondMode) = nullptr;
    void (*MarkNewerHideSame)() = nullptr;
    // Opens the quick-search popup on the side (firstKey 0: without a first letter) unless it is
    // open or blocked; sends a character to it when open (true when it took the character).
    void (*ShowQuickSearch)(PanelSide side, WORD firstKey) = nullptr;
    bool (*QuickSearchOpen)() = nullptr;
    bool (*SendQuickSearchChar)(char character) = nullptr;
    // The tree view's entry under the cursor: expand; collapse (false when nothing collapsed).
    void (*ExpandTreeEntry)(PanelSide side) = nullptr;
    bool (*CollapseTreeEntry)(PanelSide side) = nullptr;
    // Timer 4: the drive tip.
    void (*DriveTipTimer)() = nullptr;

    // ---- file icons ----
    // Filled with the file icons' FreeFileIcons (InstallCommandUnits): new fonts or colours make
    // the row pictures again. (The drag loop's timer 100 belongs to the drag itself, panels/dragdrop.)
    void (*FreePanelPictures)() = nullptr;

    // ---- packing ----
    // Filled by the archive commands' front ends (InstallArchiveCommands, mainwin/cmd_archive).
    // Command 508 on a local panel: pack the selection (ctrlFlag: Ctrl held; allFlag: Ctrl, Shift
    // and Alt held).
    void (*PackFiles)(PanelSide side, bool ctrlFlag, bool allFlag) = nullptr;
    // A user command's ZIPFROMLIST: packs the names listed in listFile into archive; true when done.
    bool (*PackFromList)(const char* archive, const char* listFile) = nullptr;
};

TCommandServices& CommandServices();
void ResetCommandServices();
