/*
 * Answers small questions about a panel side and shows messages for the command units.
 */
#include "mainwin/syscmds.h"

#include "foundation/mainform.h"
#include "foundation/panelaccess.h"
#include "foundation/programstart.h"
#include "mainwin/dispatch.h"
#include "mainwin/mainwin.h"
#include "platform/win16/msgbox.h"

tfileitem* CursorEntryOf(PanelSide side)
{
    tfilecollection* list = PanelFileList(side);
    const int index = GetCursorIndex(side);
    // The pointer is the list's own entry, not a copy; an index outside the list, as with an empty
    // one, gives nullptr.
    return list != nullptr && index >= 0 && index < list->Count() ? list->At(index) : nullptr;
}

bool ShowsTree(PanelSide side)
{
    return PanelState[side].ViewMode == vmTree;
}

void BeepAndTell(HWND window, UINT icon, const char* text)
{
    MessageBeep(icon);
    MessageBox(window, text, kApplicationTitle, icon);
}
