// The archive commands' rows and services, installed with the other command units.
#pragma once

#include "foundation/panelstate.h"

void InstallArchiveCommands();

// An entry of an archive panel opened: unpacked to the temporary folder and run there, or its
// packed-file information shown (infoOnly, Alt+Enter).
void RunArchiveEntry(PanelSide side, bool infoOnly, bool shift);

// A user command's ZIPFROMLIST: packs the names listed in listFile into archive; true when done.
bool PackFromList(const char* archive, const char* listFile);
