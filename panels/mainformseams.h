// What the panels' drag-and-drop units call in the subsystems not built yet: the button bar and
// its editor, the viewer and editor buttons' actions, and the remote connections' transfers. Each
// entry is one seam; an empty entry gives the answer of a program without that subsystem. What the
// panels need of the main form itself goes through the main-form port (foundation/mainport.h).
#pragma once

#include <functional>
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
    // FIXME: the viewer (F3) and the editor (F4) take the dropped entries; until the viewer
    // subsystem exists a drop on their buttons does nothing.
    std::function<void()> ViewButtonAction;
    std::function<void()> EditButtonAction;
};
TPanelFormServices& PanelFormServices();

// The remote connections' transfers that a drop starts.
struct TDropEngines {
    // FIXME: the remote connections' transfers; until they exist a drop to or from a connection
    // panel does nothing.
    std::function<void(const std::string& target)> DownloadCommand;
    std::function<void(const std::string& target)> UploadCommand;
    std::function<void()> ServerToServerCopyCommand;
    std::function<void()> UploadFromArchiveCommand;
    std::function<void()> DeleteRemoteCommand;
    // FIXME: the remote connections' URL of a connection panel (BuildFtpUrl, no password).
    std::function<std::string(PanelSide side)> BuildFtpUrl;
};
TDropEngines& DropEngines();

// Empties both tables (tests).
void ResetPanelFormServices();
