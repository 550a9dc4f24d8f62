// The settings the program keeps in memory for the whole run ([Configuration] values read once at
// start and again after the options dialog). Each holds the value of a program that has read no
// settings file. FIXME: LoadConfiguration of the main form's start fills them from the settings
// file; until it is built these defaults hold (Small83Names lives with the masks).
#pragma once

#include <cstdint>
#include <string>

#include "platform/win16/wintypes.h"

extern bool ShowCentury;          // 1: four-digit years
extern bool AlwaysToRoot;         // 0: "X:" alone goes to the drive's current directory
extern bool LongInStatus;         // 0
extern bool ZipMagic;             // 1: only a file (not a folder) named like an archive opens
extern bool oldstyledir;          // 0
extern bool BrushForCursor;       // 0
extern std::int16_t SizeStyle;    // 0: bytes (panel rows)
extern std::int16_t SizeFooter;   // 1: kilobytes (status and info lines)
extern bool ColorFiltersOff;      // [Configuration] ColorFilters = 0
extern bool DirsInFooter;         // 1
extern bool SortDirsByName;       // 1
extern bool DirBrackets;          // 1
extern bool PanelsVertical;       // 0
extern bool UseRightButton;       // 1
extern std::int16_t BriefViewWidthLimit;  // 0 = none
extern BYTE ShowHiddenSystem;     // attribute mask of listed entries: 0x21, or 0x27 with the key 1
extern std::int16_t Showicons;    // 2
extern std::string AllowedDrives;     // [Configuration] Allowed, upper-cased; empty = all
extern std::string NoRereadDrives;    // [Configuration] noreread, at most 31 letters
extern std::string CDDrives;          // [Configuration] driveisCD, at most 26 letters

// Puts every value back to its default (tests).
void ResetStartConfig();
