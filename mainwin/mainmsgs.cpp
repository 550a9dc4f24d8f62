// TKORVANE: the re-reading of the panels, the messages the form answers itself and the road of
// every command to the dispatcher.
#include <algorithm>

#include "foundation/drivebar.h"
#include "mainwin/ftpbar.h"
#include "foundation/datetime.h"
#include "foundation/layoutcfg.h"
#include "mainwin/maintimer.h"
#include "config/usercmd.h"
#include "foundation/menuwalk.h"
#include "foundation/panelaccess.h"
#include "foundation/progress.h"
#include "foundation/startconfig.h"
#include "foundation/startup.h"
#include "mainwin/ctxmenu.h"
#include "mainwin/mainmsgs.h"
#include "mainwin/hotlist.h"
#include "mainwin/maintimers.h"
#include "mainwin/mainwin.h"
#include "mainwin/quickview.h"
#include "panels/fileicons.h"
#include "panels/dropactions.h"
#include "panels/drivelist.h"
#include "panels/paneldraw.h"
#include "panels/panelread.h"
#include "panels/panelstatus.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/ticks.h"
#include "platform/win16/timers.h"
#include "platform/win16/keystate.h"
#include "platform/win16/sysinfo.h"
#include "platform/win16/user.h"
#include "remote/remotepanel.h"
#include "remote/ftpsession.h"

// Receives the main window's messages in WndProc and passes them to the handlers, with commands
// going on to ExecuteCommand. The flags of RereadPanels choose the work: 1 and 2 read the left and
// right panel, 4 and 0x10 rebuild the drive bars, and 8 first drops the cached listings of remote
// panels. A call that comes while the form closes or a re-read is running is dropped, not queued.
// Command ids from popup menus are sorted out in HandleCommandMessage before the default handling
// sees them.
void TKORVANE::RereadPanels(WPARAM flags, LPARAM)
{
    if (ClosingStarted || rereadInProgress_)
        return;
    // With bit 8 the whole call is dropped during a running operation, including the panels its
    // other bits ask for.
    if ((flags & 8) != 0 && ProgressActive)
        return;
    // Bit 8: the remote panels' cached listings are outdated (a connection may have changed them).
    if ((flags & 8) != 0)
        for (PanelSide side : {::LeftPanel, ::RightPanel})
            if (PanelIsRemote(side))
                InvalidatePanelDirCache(side);
    // From here to the reset at the end there must be no early return, or all later re-reads would
    // be refused.
    rereadInProgress_ = true;
    if (W_InPlaceEdit->Visible())
        W_InPlaceEdit->Hide();
    FollowMovedEntriesInResults();
    for (PanelSide side : {::LeftPanel, ::RightPanel}) {
        if ((flags & (side == ::LeftPanel ? 1 : 2)) == 0)
            continue;
        // A search result has no folder to read again: its rows stay (a delete has taken its
        // files' rows out already, a move or rename has given them their new names).
        if (PanelState[side].ResultListMark != 0) {
            UpdatePanelStatus(side);
            continue;
        }
        const tfilecollection* list = PanelFileList(side);
        // The path is copied before the panel is filled again, so the text stays valid while the
        // list changes.
        const std::string path = GetPanelFullPath(side);
        ShowPathInPanel(side, path.c_str(), list != nullptr ? list->ArchiveKind : 0,
                        list != nullptr ? list->ArchivePathLen : 0, true);
        UpdatePanelStatus(side);
        // A tree on the other side gets its drive information line updated as well.
        if (PanelState[OtherSide(side)].ViewMode == vmTree)
            UpdateDriveInfoLine(OtherSide(side));
    }
    if ((flags & (4 | 0x10)) != 0)
        RebuildDriveBars(flags);
    UpdateQuickView();
    rereadInProgress_ = false;
    // A re-read still waiting for the window's activation is settled by this one, whichever flags
    // it had.
    ActivationRereadPending = 0;
}

void TKORVANE::RebuildDriveBars(WPARAM flags)
{
    if (driveBars_[0] != nullptr) {
        const int before0 = driveBars_[0]->Height();
        const int before1 = driveBars_[1] != nullptr ? driveBars_[1]->Height() : 0;
        // Two bars share the width when the panels are side by side: 500 each in a window of 1000.
        // One above the other, each gets the full width.
        const bool two = driveBars_[1] != nullptr && !VerticalArrangement;
        for (TDrivePanel* bar : driveBars_) {
            if (bar == nullptr)
                continue;
            bar->BuildButtons(!LayoutFlags.DriveCombo, (flags & 0x10) != 0);
            bar->HideDriveHints();
            bar->ArrangeButtons(two ? ClientWidth() / 2 : ClientWidth());
        }
        const int after1 = driveBars_[1] != nullptr ? driveBars_[1]->Height() : 0;
        // The controls are arranged again just when a bar's height has changed, so an ordinary
        // rebuild does not move the layout.
        if (before0 != driveBars_[0]->Height() || before1 != after1) {
            ArrangeControls();
            FormResize();
        }
    }
    // Also reached without drive bars: the connection toolbar goes when no slot is open.
    if (OpenSlotMask() == 0)
        RemoveFtpToolbar();
}

void TKORVANE::HandleCommandMessage(TMessage& m)
{
    const UINT id = LOWORD(static_cast<DWORD>(m.WParam));
    // The mark is used up by the first command after a popup menu. Id 0 means nothing to run;
    // other ids are tried as a directory menu choice, then as a context menu application, and are
    // posted as ordinary commands last.
    if (PopupMenuActive) {
        PopupMenuActive = 0;
        if (id == 0)
            return;
        if (RunDirMenuChoice(Handle(), id))
            return;
        // An application of the entry context menu.
        if (id >= kFirstVerbItem && id <= kLastVerbItem) {
            AddDirectoryShellVerbs(Handle(), false, static_cast<int>(id - kFirstVerbItem), nullptr);
            return;
        }
        PostMessage(Handle(), WM_EXECCOMMAND, id, 0);
        return;
    }
    // Seven ids stand for 200 to 800 thousandths in steps of 100, so the first id plus 3 sets 500.
    // They count just within 200 ms of the ratio menu's time; otherwise the same numbers go to the
    // default handling.
    if (id >= kSplitRatioFirstId && id <= kSplitRatioFirstId + 6 && SplitRatioMenuTime != -1 &&
        std::abs(static_cast<LONG>(GetTickCount()) - SplitRatioMenuTime) <= 200) {
        SetDivider(200 + 100 * static_cast<int>(id - kSplitRatioFirstId));
        return;
    }
    // The default handling runs first, so the status line below is made from the state after the
    // change.
    TForm::WndProc(m);
    // A selection change or focus of a list updates that side's status line.
    const WORD code = HIWORD(static_cast<DWORD>(m.WParam));
    const HWND from = static_cast<HWND>(m.LParam);
    if (!ClosingStarted && (code == 1 || code == 4) && from != 0)
        for (PanelSide side : {::LeftPanel, ::RightPanel})
            if (from == ListOf(side)->Handle())
                UpdatePanelStatus(side);
}

void TKORVANE::DrawItemMessage(TMessage& m)
{
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(m.LParam);
    if (item == nullptr)
        return;
    // The button bar is an owner-drawn button: its drawing goes back to it.
    if (item->CtlType == ODT_BUTTON) {
        // HandleAllocated is asked before Handle, which would otherwise create the window just to
        // compare it.
        if (buttonBar_ != nullptr && buttonBar_->HandleAllocated() && item->hwndItem == buttonBar_->Handle())
            m.Result = buttonBar_->Perform(CN_DRAWITEM, m.WParam, m.LParam);
        return;
    }
    DrawPanelItem(item->hwndItem, *item, false);
    m.Result = TRUE;
}

void TKORVANE::WndProc(TMessage& m)
{
    // Most branches return without the default handling. Those that call TForm::WndProc do so
    // before or after their own work on purpose, so keep the order.
    switch (m.Msg) {
    case WM_REREADPANELS:
        RereadPanels(m.WParam, m.LParam);
        return;
    case WM_UPDATEDRIVEINFO: {
        // A side that shows a search result keeps its "Search result:" line, and with it the
        // mark that keeps its rows (a copy out of the rows, for one, changes no row).
        const PanelSide side = m.WParam == 1 ? ::LeftPanel : ::RightPanel;
        if (PanelState[side].ResultListMark == 0)
            UpdateDriveInfoLine(side);
        return;
    }
    case WM_RELEASEHWNDITEM: {
        auto& list = ViewerWindowList;
        // The viewer's handle leaves the list; a handle that is not in it changes nothing.
        list.erase(std::remove(list.begin(), list.end(), static_cast<HWND>(m.WParam)), list.end());
        return;
    }
    case WM_LAYOUTCHANGED:
        // Sizes are settled before the toolbar is arranged to the window's width. The re-read with
        // flag 4 then rebuilds the drive bars without reading the panels.
        ArrangeControls();
        FormResize();
        ArrangeFtpToolbar();
        for (TDrivePanel* bar : driveBars_)
            if (bar != nullptr)
                bar->SetFlatButtons(LayoutFlags.DriveBarFlat);
        RereadPanels(4, 0);
        ActivatePanel(ActivePanel);
        return;
    case WM_EXECCOMMAND:
        // Command 0 is ignored; the number is cut to 16 bits and LParam goes along as the
        // command's parameter.
        if (m.WParam != 0)
            ExecuteCommand(static_cast<WORD>(m.WParam), static_cast<LONG>(m.LParam));
        return;
    case WM_USER + 212:
        m.Result = 0;
        return;
    case WM_FTPLOGLINE:
        // LParam is used as a plain pointer, so the text has to stay valid until the message has
        // been handled.
        m.Result = WMFtpLogLine(m.WParam, reinterpret_cast<const char*>(m.LParam));
        return;
    case WM_COMMAND:
        HandleCommandMessage(m);
        return;
    case WM_DRAWITEM:
        DrawItemMessage(m);
        return;
    case WM_MEASUREITEM:
        if (auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam))
            CNMeasureItem(*item);
        m.Result = TRUE;
        return;
    case WM_TIMER:
        // Cleared before the timer's work, so a recheck asked for during that work is not lost.
        if (m.WParam == 7)
            recheckPending_ = false;
        HandleMainTimer(Handle(), static_cast<UINT>(m.WParam));
        return;
    case WM_ACTIVATEPOPUP: {
        const HWND popup = static_cast<HWND>(m.WParam);
        // The popup may be gone by the time the message arrives, and an active one is not
        // activated again.
        if (IsWindow(popup) && GetActiveWindow() != popup)
            SetActiveWindow(popup);
        return;
    }
    case WM_FONTSCHANGED:
        WMFontsChanged();
        return;
    case WM_COLORSCHANGED:
        WMColorsChanged();
        return;
    case WM_RELOADMENU:
        WMReloadMenu();
        return;
    case WM_LANGUAGECHANGED:
        WMLanguageChanged();
        return;
    case WM_CHANGEDIRS:
        WMChangeDirs();
        return;
    case WM_REREADKEEPSEL:
        WMRereadKeepSel(m.WParam, m.LParam);
        return;
    case WM_MOVE:
        // Open drop-downs are closed first, as they would not move with the window.
        CloseDropDowns();
        TForm::WndProc(m);
        return;
    case WM_ACTIVATE:
        TForm::WndProc(m);
        WMActivate(m.WParam);
        return;
    case WM_ACTIVATEAPP:
        TForm::WndProc(m);
        WMActivateApp(m.WParam != 0);
        // Both gaining and losing the activation end a divider drag, since the release of the
        // button may go to another window.
        dragging_ = false;
        return;
    case WM_QUERYOPEN:
        // When the minimized window is opened during an operation or a tool dialog, the active
        // list is noted for the focus and a re-read on activation is asked for.
        if (ProgressActive || ToolDialogActive) {
            restoreFocus_ = ListOf(ActivePanel)->Handle();
            RereadOnActivate = 1;
        }
        TForm::WndProc(m);
        return;
    case WM_SYSCOLORCHANGE:
        TForm::WndProc(m);
        // The cached icons go before the new colours are applied.
        FreeFileIcons();
        ApplyColors(true);
        return;
    case WM_WININICHANGE:
        // Reset before the lists are invalidated, so that they are painted with the new formats.
        ResetLocaleCache();
        LeftList->Invalidate();
        RightList->Invalidate();
        Invalidate();
        ReadMouseButtons();
        return;
    case WM_COPYDATA:
        m.Result = WMCopyData(reinterpret_cast<const COPYDATASTRUCT*>(m.LParam));
        return;
    case WM_INITMENUPOPUP:
        WMInitMenuPopup();
        return;
    case WM_MENUCHAR:
        // The high word 1 tells Windows to close the menu when a typed letter fits no item,
        // instead of beeping.
        m.Result = 0x10000;
        return;
    case WM_DEVICECHANGE:
        WMDeviceChange();
        m.Result = TRUE;
        return;
    case WM_QUERYENDSESSION:
        // The answer stays 0, which refuses the end of the session, unless CanCloseAndSave agrees.
        m.Result = 0;
        if (CanCloseAndSave()) {
            // The session ends without the close: the quick view's copies go now.
            if (QuickViewOpen())
                CloseQuickView();
            m.Result = 1;
        }
        return;
    case WM_DROPFILES:
        // Files dropped here by another program.
        DropFilesFromOtherProgram(Handle(), reinterpret_cast<HDROP>(m.WParam));
        m.Result = 0;
        return;
    default:
        TForm::WndProc(m);
        return;
    }
}
