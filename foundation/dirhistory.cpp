// The directory history and the last local paths.
#include "foundation/dirhistory.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "foundation/fileio.h"
#include "foundation/general.h"
#include "foundation/mainport.h"
#include "foundation/registrations.h"
#include "foundation/mainprocs.h"
#include "foundation/panelaccess.h"
#include "foundation/startconfig.h"
#include "foundation/startup.h"
#include "platform/host/globalreset.h"
#include "platform/win16/messages.h"
#include "platform/win16/msgbox.h"

// ---- helpers ----

namespace {

// Null and empty texts give false; the letter test fails on a terminator, so p[1] is not read past
// it.
bool IsDriveLetterPath(const char* p)
{
    return p != nullptr && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':';
}

// The WM_REREADPANELS bit of a side.
WPARAM RereadBit(PanelSide side) { return (side & 1) == LeftPanel ? 1 : 2; }

// The side the history commands work on: the active one, or the other one while the active side
// shows the tree of the other's drive.
PanelSide HistorySide()
{
    // When both sides show a tree, the active side is used.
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
    // A copy is needed because arriving can run AddToDirHistory, which may shift or clear the
    // slots while the text is still in use.
    const std::string text = h.entries[static_cast<size_t>(index)];
    h.position = positionBefore;
    GoToHistoryPath(window, side, text.c_str());
    // An old place on a connection is left out of this test, so there the new position stays even
    // if the path did not change.
    if (h.position == positionBefore && PanelState[side & 1].Path == oldPath && !IsConnectionPath(oldPath.c_str()))
        h.position = oldPosition;
}

void ResetDirHistoryUnit()
{
    for (int side = 0; side < 2; ++side) {
        ClearDirHistory(side, 0);
        DirHistory[side].position = 0;
        DirHistory[side].count = 0;
    }
}

const kvhost::GlobalReset kReset(kvhost::ResetStage::Foundation, &ResetDirHistoryUnit);

}  // namespace

// ---- public ----

std::string DirHistoryText(PanelSide, const char* path, int archivePathLen)
{
    if (path == nullptr)
        return {};
    if (IsConnectionPath(path)) {
        if (ConnectionServices().connectionHistoryText)
            return ConnectionServices().connectionHistoryText(path);
        return path;
    }
    // The cut leaves room for the backslash, so a local text has at most 259 bytes.
    std::string text(path, std::min<size_t>(std::strlen(path), 258));
    const bool noSeparator = IsTripleBackslashPath(text.c_str()) || StrLCompNoCase(text.c_str(), "ftp://", 6) == 0;
    if (!noSeparator && (text.empty() || text.back() != '\\'))
        text += '\\';
    if (archivePathLen > 0 && static_cast<size_t>(archivePathLen) < text.size())
        text[static_cast<size_t>(archivePathLen)] = '/';
    // AddToDirHistory compares texts exactly, so one case keeps the same directory from counting
    // as two places.
    if (!LongNameMode)
        for (char& c : text)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// position counts the slots up to and including the current place, so the current entry is at
// position - 1 and the next one at position. count is the end of what DirHistoryForward can reach.
void AddToDirHistory(PanelSide side, const char* path, int archivePathLen)
{
    TDirHistory& h = DirHistory[side & 1];
    const std::string text = DirHistoryText(side, path, archivePathLen);
    if (h.position > 0 && h.entries[static_cast<size_t>(h.position - 1)] == text)
        return;
    // When all slots are used, the oldest entry moves to the end and is emptied, which leaves the
    // last slot free for the new place.
    if (h.position > 0 && h.position == kDirHistorySlots) {
        std::rotate(h.entries.begin(), h.entries.begin() + 1, h.entries.end());
        h.entries.back().clear();
        h.position = kDirHistorySlots - 1;
    }
    std::string& slot = h.entries[static_cast<size_t>(h.position)];
    if (!slot.empty()) {
        // The next slot already holds this place, so only the position moves and the entries after
        // it stay reachable.
        if (slot == text) {
            ++h.position;
            return;
        }
        slot.clear();
    }
    slot = text;
    ++h.position;
    // A new place ends the old way forward: with A, B, C and position 2, adding D replaces C and
    // sets position and count to 3.
    ClearDirHistory(side & 1, h.position);
    h.count = h.position;
}

// A path without a drive letter leaves the last remembered one in place, so RestoreLocalPath can
// still return to it.
void RememberLocalPath(PanelSide side)
{
    const char* dir = GetPanelDir(side);
    if (IsDriveLetterPath(dir)) {
        std::strncpy(LastLocalPath[side & 1], dir, MAX_PATH - 1);
        LastLocalPath[side & 1][MAX_PATH - 1] = '\0';
    }
}

// buffer must hold MAX_PATH bytes even for a short path, because strncpy fills the rest with
// zeros. Before any path is remembered, DefaultDriveRoot is given.
void GetLastLocalPath(PanelSide side, char* buffer)
{
    const char* p = LastLocalPath[side & 1][0] != '\0' ? LastLocalPath[side & 1] : DefaultDriveRoot;
    std::strncpy(buffer, p, MAX_PATH - 1);
    buffer[MAX_PATH - 1] = '\0';
}

void RestoreLocalPath(HWND window, PanelSide side)
{
    char local[MAX_PATH];
    GetLastLocalPath(side, local);
    SetPanelPath(side, local);
    // The path must be set first, since this message makes the side read its directory again.
    SendMessage(window, WM_REREADPANELS, RereadBit(side), 0);
}

void DirHistoryBack(HWND window)
{
    const PanelSide side = HistorySide();
    const TDirHistory& h = DirHistory[side & 1];
    // At position 1 the oldest entry is already current, and at 0 there is none.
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
    // With position already past the target, AddToDirHistory finds the place as the current entry
    // and changes nothing.
    GoToSlot(window, side, h.position, static_cast<std::int16_t>(h.position + 1));
}

void GoToDirHistory(HWND window, PanelSide side, int index)
{
    const TDirHistory& h = DirHistory[side & 1];
    if (index < 0 || index >= h.count)
        return;
    // In this mode the place is visited like a new one: the position stays, so the entry is added
    // after the current place. Otherwise the position moves to the chosen slot and the later
    // entries stay available to DirHistoryForward.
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
    // A leading blank means that a name comes before the address, up to the next blank. Only the
    // scheme test uses rest; openConnectionPlace gets the whole text with the name.
    if (rest[0] == ' ') {
        const char* blank = std::strchr(rest + 1, ' ');
        if (blank == nullptr)
            return;
        rest = blank + 1;
    }
    if (StrLCompNoCase(rest, "ftp://", 6) == 0 || StrLCompNoCase(rest, "port://", 7) == 0) {
        if (ConnectionServices().openConnectionPlace)
            ConnectionServices().openConnectionPlace(window, side, text);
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
    // SendMessage returns only after the command is handled, so this is finished before the panel
    // gets its new path.
    if (p.ResultListMark != 0 && p.RestoreViewMode == vmBrief)
        SendMessage(window, WM_EXECCOMMAND, side == LeftPanel ? 101 : 201, 0);
    if (PanelServices().showPathInPanel)
        PanelServices().showPathInPanel(side, path.c_str(), archivePathLen);
    // A tree on the other side follows the new path, matching HistorySide, which lets a tree panel
    // steer its neighbour.
    const PanelSide other = OtherSide(side);
    if (PanelState[other].ViewMode == vmTree && PanelServices().showPathInTreeView)
        PanelServices().showPathInTreeView(path.c_str(), other);
}
