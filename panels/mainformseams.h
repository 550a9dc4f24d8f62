// What the panels' drag-and-drop units call in the subsystems above them: the button bar and
// its editor, the viewer and editor buttons' actions, and the remote connections' transfers, each
// filled at start by its subsystem. What the
// panels need of the main form itself goes through the main-form port (foundation/mainport.h).
#pragma once

#include <functional>
#include <map>
#include <vector>
#include <string>

#include "foundation/panelstate.h"
#include "platform/win16/wintypes.h"

struct TPanelFormServices {
    // The button bar (TButtonBar.DropTargetAt / DropOnButton / AddButtonFromPanel) of the
    // configuration subsystem; empty, the bar takes nothing.
    std::function<int(POINT screen)> ButtonBarDropTargetAt;
    std::function<void(POINT screen)> ButtonBarDropOnButton;
    std::function<void(POINT screen)> ButtonBarAddButtonFromPanel;
    std::function<void()> ButtonBarClearHighlight;
    // Whether the button bar is locked against changes (RestrictInterface bit 4).
    std::function<bool()> ButtonBarLocked;
};
TPanelFormServices& PanelFormServices();

// The remote connections' transfers that a drop starts.
struct TDropEngines {
    // The remote connections' transfers; the remote unit fills them when the program starts
    // (empty: a drop to or from a connection panel does nothing).
    std::function<void(const std::string& target)> DownloadCommand;
    std::function<void(const std::string& target)> UploadCommand;
    std::function<void()> ServerToServerCopyCommand;
    std::function<void()> UploadFromArchiveCommand;
    std::function<void()> DeleteRemoteCommand;
    // The URL of a connection panel's folder (never with its password); filled by the remote unit
    // with the transfers.
    std::function<std::string(PanelSide side)> BuildFtpUrl;
    // Files another program dropped on a connection panel, by their folders: uploaded there.
    std::function<void(PanelSide target, const std::map<std::string, std::vector<std::string>>& byFolder)>
        UploadDroppedFiles;
};
TDropEngines& DropEngines();

// Empties both tables (tests).
void ResetPanelFormServices();
