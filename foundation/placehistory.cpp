// The places a panel's directory history records, and the last local drive paths.
#include "foundation/placehistory.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "foundation/fileio.h"
#include "foundation/general.h"
#include "foundation/mainprocs.h"
#include "foundation/panelaccess.h"
#include "foundation/registrations.h"
#include "foundation/startup.h"
#include "platform/host/globalreset.h"
#include "platform/win16/messages.h"

namespace {

// Records visited places per side and remembers the last drive path a panel can fall back to. A
// path is first turned into one uniform history text, and comparing these texts is what keeps a
// place from being stored twice in a row. In the history, position is one past the current place,
// so 0 means none. The fallback path is kept apart from the history and is limited to paths that
// begin with a drive letter and a colon.
bool IsDriveLetterPath(const char* p)
{
    return p != nullptr && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':';
}

// The WM_REREADPANELS bit of a side.
WPARAM RereadBit(PanelSide side) { return (side & 1) == LeftPanel ? 1 : 2; }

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

std::string DirHistoryText(PanelSide, const char* path, int archivePathLen)
{
    if (path == nullptr)
        return {};
    // Connection paths leave here, so the separator, archive and case steps below never touch
    // them.
    if (IsConnectionPath(path)) {
        if (ConnectionServices().connectionHistoryText)
            return ConnectionServices().connectionHistoryText(path);
        return path;
    }
    // Cut to 258 characters so that the text with an added backslash is at most 259.
    std::string text(path, std::min<size_t>(std::strlen(path), 258));
    const bool noSeparator = IsTripleBackslashPath(text.c_str()) || StrLCompNoCase(text.c_str(), "ftp://", 6) == 0;
    if (!noSeparator && (text.empty() || text.back() != '\\'))
        text += '\\';
    // The slash marks where the archive's name ends: c:\a.zip\sub with length 8 becomes
    // c:\a.zip/sub\.
    if (archivePathLen > 0 && static_cast<size_t>(archivePathLen) < text.size())
        text[static_cast<size_t>(archivePathLen)] = '/';
    if (!LongNameMode)
        for (char& c : text)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

void AddToDirHistory(PanelSide side, const char* path, int archivePathLen)
{
    TDirHistory& h = DirHistory[side & 1];
    const std::string text = DirHistoryText(side, path, archivePathLen);
    if (h.position > 0 && h.entries[static_cast<size_t>(h.position - 1)] == text)
        return;
    // With all 50 slots used the oldest text rotates to the end and is cleared, and position drops
    // to 49, the slot filled next.
    if (h.position > 0 && h.position == kDirHistorySlots) {
        std::rotate(h.entries.begin(), h.entries.begin() + 1, h.entries.end());
        h.entries.back().clear();
        h.position = kDirHistorySlots - 1;
    }
    std::string& slot = h.entries[static_cast<size_t>(h.position)];
    if (!slot.empty()) {
        // Going on to the place already stored next only advances position, so the later places
        // stay available.
        if (slot == text) {
            ++h.position;
            return;
        }
        slot.clear();
    }
    slot = text;
    ++h.position;
    ClearDirHistory(side & 1, h.position);
    h.count = h.position;
}

void RememberLocalPath(PanelSide side)
{
    const char* dir = GetPanelDir(side);
    if (IsDriveLetterPath(dir)) {
        std::strncpy(LastLocalPath[side & 1], dir, MAX_PATH - 1);
        LastLocalPath[side & 1][MAX_PATH - 1] = '\0';
    }
}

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
    // The path must be set before this message, because SendMessage returns only after the window
    // has handled it.
    SendMessage(window, WM_REREADPANELS, RereadBit(side), 0);
}
