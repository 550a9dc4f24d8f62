/*
 * Pumps window messages during long operations, prepares paths and drive checks, and settles which
 * panel entries an operation works on. If nothing is selected, the cursor entry is selected and
 * its index remembered in one variable shared by both panels. UndoCursorEntrySelection must
 * therefore be called with the same side, before another selection call replaces that index.
 */
#include "panels/fileopservices.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/generalmisc.h"
#include "foundation/panelaccess.h"
#include "foundation/programstart.h"
#include "foundation/selection.h"
#include "panels/panelstatus.h"
#include "panels/treefile.h"
#include "platform/host/globalreset.h"
#include "platform/win16/msgbox.h"
#include "foundation/langunit.h"
#include "foundation/progress.h"
#include "platform/dos/dos.h"
#include "platform/win16/ticks.h"
#include "platform/vcl/forms.h"

void ProcessPendingMessages()
{
    if (Application == nullptr)
        return;
    for (int i = 0; i < 3; ++i)
        Application->ProcessMessages();
}

void ProcessPendingMessagesSometimes()
{
    static DWORD last = 0;
    // The unsigned difference survives the wrap of the tick counter: from 0xFFFFFFF0 to 5 is 21
    // ms.
    const DWORD now = GetTickCount();
    if (now - last < 20)
        return;
    last = now;
    ProcessPendingMessages();
}

void StripDriveFromPath(LPSTR path)
{
    if (path[0] != 0 && path[1] == ':') {
        const size_t n = std::strlen(path);
        // A bare "c:" has no third character, so the cut is limited to the length and leaves an
        // empty string; the + 1 moves the terminator along.
        const size_t cut = std::min<size_t>(3, n);
        std::memmove(path, path + cut, n - cut + 1);
    }
    if (path[0] == '\\')
        std::memmove(path, path + 1, std::strlen(path));
}

bool IsDriveRemote(char letter)
{
    if (letter >= 'a' && letter <= 'z')
        letter = static_cast<char>(letter - 32);
    // Anything but a drive letter counts as remote, the same answer as for a failed query.
    if (letter < 'A' || letter > 'Z')
        return true;
    WORD attributes = 0;
    if (DosIoctlIsRemote(static_cast<BYTE>(letter - 'A' + 1), attributes) != 0)
        return true;
    return (attributes & 0x1000) != 0;
}

// ---- the selection an operation works on ----

namespace {

// The entry that SelectCursorEntryIfNone selected itself (-1 none); one per program.
int rememberedCursorEntry = -1;

void ForgetCursorEntry() { rememberedCursorEntry = -1; }
const kvhost::GlobalReset kResetRemembered(kvhost::ResetStage::Subsystem, &ForgetCursorEntry);

int SelectCursorEntry(HWND owner, PanelSide side, tfilecollection* list, bool quiet)
{
    SaveSelection(side);
    rememberedCursorEntry = -1;
    const int count = PanelListCount(side);
    if (list == nullptr || list->Count() == 0)
        return -1;
    // The parent entry is deselected before counting, so it cannot become part of an operation.
    const bool firstIsParent = std::strcmp(list->At(0)->Name.c_str(), "..") == 0;
    if (firstIsParent && count > 0)
        PanelListSelect(side, false, 0);
    const int selected = PanelListSelCount(side);
    if (selected >= 1)
        return selected;
    const int caret = PanelListCaretIndex(side);
    if (count <= 0 || caret < 0 || caret >= count || (caret == 0 && firstIsParent)) {
        if (!quiet) {
            MessageBeep(MB_ICONASTERISK);
            MessageBox(owner, LangStr(51), kApplicationTitle, MB_ICONINFORMATION);
        }
        return -1;
    }
    PanelListSelect(side, true, caret);
    if (!quiet)
        UpdatePanelStatus(side);
    // Remembered only when the entry was selected here; a selection made by the user survives the
    // undo.
    rememberedCursorEntry = caret;
    return 1;
}

}  // namespace

int SelectCursorEntryIfNone(HWND owner, PanelSide side, tfilecollection* list)
{
    return SelectCursorEntry(owner, side, list, false);
}

int SelectCursorEntryIfNoneQuiet(PanelSide side, tfilecollection* list)
{
    return SelectCursorEntry(0, side, list, true);
}

void UndoCursorEntrySelection(PanelSide side)
{
    if (rememberedCursorEntry < 0)
        return;
    PanelListSelect(side, false, rememberedCursorEntry);
    UpdatePanelStatus(side);
    rememberedCursorEntry = -1;
}

// ---- the tree files ----

void ApplyQueuedTreeChanges() { ApplyTreeChanges(); }
