// The viewer's and the list print's entries, given to the units below that call them.
#pragma once

#include "foundation/viewerfiles.h"
#include "platform/win16/wintypes.h"

// Fills the viewer's registration: the directory tree dialog's print.
void InstallViewerWindow();
// The options dialog changed the viewer's colours: reads them again and shows them in the open
// viewer windows.
void ReloadViewerColors();
// Opens a viewer window on a list of files and keeps it in ViewerWindowList; its window, 0 when
// none opened. The one way into the viewer window from the units above it (the user commands'
// CM_LIST, the connection log).
HWND OpenViewerOnList(HWND owner, const ViewerFileList& files);
