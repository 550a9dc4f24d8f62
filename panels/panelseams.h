// What the panels call in the subsystems above them: the remote connections' slots and the file
// tools' saved searches and colour filters. Each entry is one seam, filled at start by its
// subsystem (remote/ftpcmds, tools/findfilescmd); an empty entry gives the answer of a program
// without that subsystem.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/panelstate.h"
#include "panels/panelcriteria.h"
#include "platform/vcl/graphics.h"

struct TPanelServices {
    // The remote connections list a connection drive ("0:".."9:") and call ShowPanelList
    // themselves; left empty, no slot is connected and the side returns to its last local path.
    std::function<bool(HWND window, const char* path, const char* filter, PanelSide side, bool keep)>
        LoadRemotePanel;
    // The file tools' saved searches (filled by the find-files installer); while empty none is
    // found and a ">" filter is used as a mask list.
    std::function<std::unique_ptr<TPanelCriteria>(const char* name)> LoadSavedSearch;
    // The colour filters of the file tools; while empty no filter matches (-2).
    std::function<std::int32_t(const char* path, const tfileitem& entry)> GetColorFilterColor;
    // Whether the colour filters have date limits (then cached colours are refreshed).
    std::function<bool()> RefreshColorFilterDates;
    // The remote connections: the scheme ("ftp://", "port://") and host of a connection slot.
    std::function<std::string(int slot)> GetSlotUrlScheme;
    std::function<std::string(int slot)> GetSlotHostName;
    // The remote connections: whether the connection of a side is busy, and marking its cached
    // listing old.
    std::function<bool(PanelSide side)> IsPanelBusy;
    std::function<void(PanelSide side)> InvalidatePanelDirCache;
};
TPanelServices& PanelServices();
void ResetPanelServices();
