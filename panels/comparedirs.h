// Compare directories: commands 533 and 536 select in each panel what is missing or newer than on
// the other side; command 534 removes identical pairs from both lists and selects the rest.
#pragma once

#include <cstdint>

#include "foundation/filelist.h"
#include "foundation/panelstate.h"
#include "platform/win16/wintypes.h"

// Whether two entries of the two sides carry the same name (extension and the part after the
// last "\", ignoring case).
bool CompareNamesMatch(const tfileitem& a, const tfileitem& b);
// -1 a older, 0 equal, 1 newer: the DOS times, 24:00:00 read as 00:00:00 of the same day.
int CompareEntryTimes(const tfileitem& a, const tfileitem& b);

// The entries of side that deserve copying to the other side: selected; their count.
int CompareSelectSide(PanelSide side, bool withDirectories);
int HideSameMarkSide(PanelSide side);

void CompareDirectories(HWND mainWindow, bool withDirectories);
void MarkNewerHideSame(HWND mainWindow, std::int32_t& leftCheck, std::int32_t& rightCheck);
