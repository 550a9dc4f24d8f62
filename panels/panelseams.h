// What the panels call in the subsystems not built yet: the remote connections' slots and the file
// tools' saved searches and colour filters. Each entry is one seam; an empty entry gives the answer
// of a program without that subsystem.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/panelstate.h"
#include "platform/vcl/graphics.h"


// The criteria of a saved search (">" filters): the file tools' TMatchFile as the panels use it.
class TPanelCriteria {
public:
    virtual ~TPanelCriteria() = default;
    virtual bool Matches(const char* dir, const char* name, DWORD time, std::uint64_t size, BYTE attr,
                         bool compressed, bool encrypted, bool& abort) = 0;
    virtual bool MatchesDirectory(const char* name) = 0;
};

struct TPanelServices {
    // FIXME: the remote connections list a connection drive ("0:".."9:") and call ShowPanelList
    // themselves; until they exist no slot is connected and the side returns to its last local path.
    std::function<bool(HWND window, const char* path, const char* filter, PanelSide side, bool keep)>
        LoadRemotePanel;
    // FIXME: the file tools' saved searches (TMatchFile.LoadSearch); until then none is found and
    // a ">" filter is used as a mask list.
    std::function<std::unique_ptr<TPanelCriteria>(const char* name)> LoadSavedSearch;
    // FIXME: the colour filters of the file tools; until then no filter matches (-2).
    std::function<std::int32_t(const char* path, const tfileitem& entry)> GetColorFilterColor;
    // FIXME: whether the colour filters have date limits (then cached colours are refreshed).
    std::function<bool()> RefreshColorFilterDates;
    // FIXME: the scheme ("ftp://", "port://") and host of a connection slot.
    std::function<std::string(int slot)> GetSlotUrlScheme;
    std::function<std::string(int slot)> GetSlotHostName;
    // FIXME: whether the connection of a side is busy, and marking its cached listing old.
    std::function<bool(PanelSide side)> IsPanelBusy;
    std::function<void(PanelSide side)> InvalidatePanelDirCache;
};
TPanelServices& PanelServices();
void ResetPanelServices();
