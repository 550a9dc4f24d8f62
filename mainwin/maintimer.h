// The main window's checks of the watched temporary copies: timer 1 checks the copies handed to
// other programs (foundation/watchlist.h) and deletes each when its program has ended, after
// offering a changed copy for repacking into its archive or upload to its connection. The main
// window's other timers are its own (mainwin/maintimers.h).
#pragma once

#include "foundation/filelist.h"
#include "foundation/watchlist.h"
#include "platform/win16/wintypes.h"

void CheckWatchedFiles(HWND window, UINT id);
// The program ends: each copy of an archive that a panel shows and that changed is offered for
// packing back into the archive it came from, as leaving it offers it (window: the boxes' owner);
// then the copies are deleted with their emptied folders, except one whose packing back failed,
// and no longer watched.
void RemovePanelArchiveCopies(HWND window);
bool CheckChangedTempFile(tdeleteitem& entry, HWND window);
