// The installer of the directory tree, quick search, compare and drive tip commands, and what
// the dispatcher, the keys and the timers call of them.
#pragma once

#include "foundation/panelstate.h"
#include "platform/win16/wintypes.h"

void InstallTreeCommands();

// Compare directories (secondMode: command 536) and mark newer, hide same (534).
void CompareFromPanels(bool secondMode);
void MarkNewerFromPanels();
// Opens the quick-search popup on the side (firstKey 0: without a first letter); when it is open
// the key goes to it instead.
void OpenQuickSearch(PanelSide side, WORD firstKey);
bool QuickSearchIsOpen();
// A character for the open popup; false when none is open.
bool SendCharToQuickSearch(char character);
// Timer 4: the tip beside a dropped-down drive list, gone when no list is dropped down.
void DriveTipTick();
