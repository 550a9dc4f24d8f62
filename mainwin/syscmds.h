// What the system command units share: the small questions about the active panel they all ask.
#pragma once

#include <string>

#include "foundation/filelist.h"
#include "foundation/panelstate.h"
#include "platform/win16/wintypes.h"

class TKORVANE;

// ---- shared by the command units ----

// The entry under the side's cursor, or nullptr.
tfileitem* CursorEntryOf(PanelSide side);
bool ShowsTree(PanelSide side);
// A beep and a message box with the program's title.
void BeepAndTell(HWND window, UINT icon, const char* text);
