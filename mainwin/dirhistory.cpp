// The directory history commands of the main window: back, forward, a slot of the history, and
// a remembered place opened again.
#include "mainwin/dirhistory.h"

#include <algorithm>
#include <cstring>

#include "foundation/general.h"
#include "foundation/mainprocs.h"
#include "foundation/panelaccess.h"
#include "foundation/startconfig.h"
#include "panels/panelread.h"
#include "panels/treeview.h"
#include "platform/win16/messages.h"
#include "remote/ftpcmds.h"

namespace {

// The side the history commands work on: the active one, or the other one while the active side
// shows the tree of the other's drive.
PanelSide HistorySide()
{
    const PanelSide other = OtherSide(ActivePanel);
    if (PanelState[ActivePanel].ViewMode == vmTree && PanelState[other].ViewMode != vmTree)
        return other;
    return ActivePanel;
}

// Goes to slot index with the position set to positionBefore first. When the panel did not
// arrive anywhere (its path is unchanged and nothing was added), the position goes back to
// what it was: the current place is still the one shown.
void GoToSlot(HWND window, PanelSide side, int index, std::int16_t positionBefore)
{
    TDirHistory& h = DirHistory[side & 1];
    const std::int16_t oldPosition = h.position;
    const std::string oldPath = PanelState[side & 1].Path;
    const std::string text = h.entries[static_cast<size_t>(index)];
    h.position = positionBefore;
    GoToHistoryPath(window, side, text.c_str());
    if (h.position == positionBefore && PanelState[side & 1].Path == oldPath && !IsConnectionPath(oldPath.c_str()))
        h.position = oldPosition;
}

}  // namespace

void DirHistoryBack(HWND window)
{
    const PanelSide side = HistorySide();
    const TDirHistory& h = DirHistory[side & 1];
    if (h.position <= 1)
        return;
    // On arrival the slot after the target already holds the place, so AddToDirHistory only
    // moves the position on: the net effect is one step back.
    const auto target = static_cast<std::int16_t>(h.position - 2);
    GoToSlot(window, side, target, target);
}

void DirHistoryForward(HWND window)
{
    const PanelSide side = HistorySide();
    const TDirHistory& h = DirHistory[side & 1];
    if (h.position >= h.count)
        return;
    GoToSlot(window, side, h.position, static_cast<std::int16_t>(h.position + 1));
}

void GoToDirHistory(HWND window, PanelSide side, int index)
{
    const TDirHistory& h = DirHistory[side & 1];
    if (index < 0 || index >= h.count)
        return;
    if (HistoryAppend) {
        const std::string text = h.entries[static_cast<size_t>(index)];
        GoToHistoryPath(window, side, text.c_str());
        return;
    }
    GoToSlot(window, side, index, static_cast<std::int16_t>(index + 1));
}

void GoToHistoryPath(HWND window, PanelSide side, const char* text)
{
    if (text == nullptr)
        return;
    side &= 1;
    const char* rest = text;
    if (rest[0] == ' ') {
        const char* blank = std::strchr(rest + 1, ' ');
        if (blank == nullptr)
            return;
        rest = blank + 1;
    }
    if (StrLCompNoCase(rest, "ftp://", 6) == 0 || StrLCompNoCase(rest, "port://", 7) == 0) {
        OpenConnectionPlace(window, side, text);
        return;
    }
    std::string path(text, std::min<size_t>(std::strlen(text), 511));
    int archivePathLen = 0;
    if (!IsTripleBackslashPath(path.c_str())) {
        const size_t slash = path.rfind('/');
        if (slash != std::string::npos) {
            archivePathLen = static_cast<int>(slash);
            path[slash] = '\\';
        }
    }
    TPanelState& p = PanelState[side];
    if (p.ResultListMark != 0 && p.RestoreViewMode == vmBrief)
        SendMessage(window, WM_EXECCOMMAND, side == LeftPanel ? 101 : 201, 0);
    ShowPathInPanel(side, path.c_str(), 0, archivePathLen, false);
    const PanelSide other = OtherSide(side);
    if (PanelState[other].ViewMode == vmTree)
        ShowPathInTreeView(path.c_str(), other);
}
