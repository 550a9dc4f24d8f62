// The drive list of each panel ("[-c-]" entries for drives and connection slots), the drive
// switch, and putting a panel's cursor on an entry named by a path.
#pragma once

#include <string>

#include "foundation/panelstate.h"

// "[-c-]" with c the drive letter or slot digit in lower case.
std::string DriveEntryText(char drive);
void FillDriveCombo(PanelSide side);
void SwitchPanelDrive(PanelSide side);
// Puts the cursor on the entry that path names (the part after its last separator, or, with
// nameOffset > 0, everything after the archive file's name and its separator).
void FocusNameInPanel(PanelSide side, const char* path, bool flag, int nameOffset);
// The firmware's answer for the first floppy drive (INT 13h function 08h reports a drive type).
bool FirmwareReportsFloppyA();
