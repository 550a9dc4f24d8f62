// The archive commands' rows and services, installed with the other command units.
#pragma once

#include "foundation/panelstate.h"
#include "platform/win16/wintypes.h"

// The extra value of command 508 (CmPack): the pack dialog proposes no target (an archive panel:
// its own folder), and PackCommand's second flag (the selection is moved into the archive).
constexpr LONG kPackNoTarget = 1;
constexpr LONG kPackSecondFlag = 2;

void InstallArchiveCommands();

// An entry of an archive panel opened: a nested archive (by its extension, or any member with
// openAsArchive) shown in the panel from a watched copy, else unpacked to the temporary folder and
// run there, or its packed-file information shown (infoOnly, Alt+Enter).
void RunArchiveEntry(PanelSide side, bool openAsArchive, bool infoOnly, bool shift);

// After a pack that asks for it: every entry of the active panel deselected, its status updated.
void DeselectActivePanelAfterPack();
