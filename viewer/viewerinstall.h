// The viewer's and the list print's entries, given to the units below that call them.
#pragma once

#include "foundation/viewerfiles.h"
#include "platform/win16/wintypes.h"

// Fills the viewer window's seams: the quick view's pane, the viewer of the system commands, of
// CM_LIST and of the connection log, the running search, the directory tree dialog's print, and
// the quick-view command rows.
void InstallViewerWindow();
// The options dialog changed the viewer's colours: reads them again and shows them in the open
// viewer windows.
void ReloadViewerColors();
// Opens a viewer window on a list of files and keeps it in ViewerWindowList; its window, 0 when
// none opened. The one way into the viewer window: the viewer's registered openViewer is this too.
HWND OpenViewerOnList(HWND owner, const ViewerFileList& files);
