#include "mainwin/maintimers.h"

#include <cctype>
#include <string>

#include "foundation/fileio.h"
#include "foundation/mainport.h"
#include "mainwin/maintimer.h"
#include "foundation/panelaccess.h"
#include "foundation/programend.h"
#include "foundation/progress.h"
#include "foundation/startup.h"
#include "mainwin/ctxmenu.h"
#include "mainwin/hotlist.h"
#include "mainwin/listmouse.h"
#include "mainwin/mainwin.h"
#include "mainwin/quickview.h"
#include "mainwin/treecmds.h"
#include "panels/drivelist.h"
#include "platform/win16/messages.h"
#include "platform/win16/sysinfo.h"
#include "platform/win16/timers.h"
#include "remote/ftpcmds.h"

namespace {

constexpr UINT kReread = WM_USER + 3;    // WM_REREADPANELS
constexpr UINT kExecCommand = WM_USER + 51;

// The form's bookkeeping of a timer (it keeps ids below 16).
void SetRunning(UINT id, bool running)
{
    if (Korvane != nullptr && id < 16)
        Korvane->SetTimerRunning(static_cast<int>(id), running);
}

void StopTimer(HWND window, UINT id)
{
    KillTimer(window, id);
    SetRunning(id, false);
}

// Timer 4 runs once: the tip opens beside the drive list that is still dropped down.
void DriveTipTimer(HWND window)
{
    StopTimer(window, 4);
    DriveTipTick();
}

// Timer 7: the drives are checked again after a network connection or a device change.
void RecheckDrives(HWND window)
{
    StopTimer(window, 7);
    WPARAM flags = 0;
    if (DeviceChangeMark == 0xFF) {
        flags = 4;
        for (PanelSide side : {LeftPanel, RightPanel})
            if (!PanelIsRemote(side) && PanelState[side].ViewMode != vmTree)
                flags |= side == LeftPanel ? 1 : 2;
    } else if (DeviceChangeMark != 0) {
        flags = 4;
        for (PanelSide side : {LeftPanel, RightPanel}) {
            const std::string dir = GetPanelDir(side);
            if (!dir.empty() && std::toupper(static_cast<unsigned char>(dir[0])) == DeviceChangeMark)
                flags |= side == LeftPanel ? 1 : 2;
        }
    }
    // The active panel switches to a new network drive only after the network connect dialog
    // reported one; on this host shares are mounted by the desktop and that dialog never connects
    // a drive, so a new drive only refills the drive box.
    FillDriveCombo(ActivePanel);
    DeviceChangeMark = 0;
    for (PanelSide side : {LeftPanel, RightPanel}) {
        if (PanelState[side].ViewMode == vmTree || (flags & (side == LeftPanel ? 1 : 2)) == 0)
            continue;
        std::string root = GetPanelDir(side);
        if (root.size() > 3)
            root.resize(3);
        const UINT old = SetErrorMode(0x8001);
        FsChDir(root.c_str());
        const bool failed = LastFileError != 0;
        SetErrorMode(old);
        if (failed) {
            SetPanelPath(side, DefaultDriveRoot);
            PanelState[side].ListingCheckValue = -1;
        }
    }
    for (PanelSide side : {LeftPanel, RightPanel})
        if (PanelState[side].ViewMode == vmTree)
            PostMessage(window, kExecCommand, side == LeftPanel ? 103 : 203, 0);
    if (!ProgressActive && flags != 0)
        PostMessage(window, kReread, flags, 0);
}

// Timer 12: the connections' keep-alive; without connections the timer stops.
void KeepAlive(HWND window) { KeepAliveTimerTick(window); }

}  // namespace

void HandleMainTimer(HWND window, UINT id)
{
    switch (id) {
    case 2:
        if (Korvane != nullptr)
            DelayedRenameTimer(*Korvane);
        break;
    case 3:
        if (Korvane != nullptr)
            RightButtonHoldMenu(*Korvane);
        break;
    case 4: DriveTipTimer(window); break;
    case 6: QuickViewTimer(window); break;
    case 7: RecheckDrives(window); break;
    case 10: PathBarHoldTimer(window); break;
    case 12: KeepAlive(window); break;
    case 13: CheckEndedPrograms(window); break;
    // Nothing of the program starts timer 100 (the drag's hold); one that runs stops.
    case 100: StopTimer(window, id); break;
    default: CheckWatchedFiles(window, id); break;
    }
}
