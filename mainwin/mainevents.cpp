// TKORVANE: the messages of the system and of other programs: activation and the re-read on
// return, change-directory requests (WM_COPYDATA "CD"), device changes, fonts, colours, menus and
// language changed by the options, the menu bar's check marks.
#include <algorithm>
#include <cstring>
#include <strings.h>

#include "foundation/datetime.h"
#include "foundation/drivebar.h"
#include "foundation/mainprocs.h"
#include "foundation/fileio.h"
#include "mainwin/ftpbar.h"
#include "foundation/langunit.h"
#include "foundation/layoutcfg.h"
#include "mainwin/maintimer.h"
#include "foundation/menuwalk.h"
#include "foundation/msgstrings.h"
#include "foundation/panelaccess.h"
#include "foundation/progress.h"
#include "foundation/selection.h"
#include "foundation/startconfig.h"
#include "foundation/startup.h"
#include "foundation/timefuncs.h"
#include "mainwin/keytable.h"
#include "mainwin/mainmsgs.h"
#include "mainwin/mainwin.h"
#include "mainwin/quickview.h"
#include "panels/fileicons.h"
#include "panels/paneldraw.h"
#include "panels/panelread.h"
#include "panels/panelstatus.h"
#include "panels/quicksearch.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "platform/win16/ticks.h"
#include "platform/win16/timers.h"
#include "platform/win16/user.h"
#include "remote/ftpconnect.h"
#include "remote/ftpsession.h"

namespace {

// Answers the messages that reach the main form from the system, other programs and the options.
// WMActivateApp marks a re-read as due and WMActivate carries it out by posting a message, so the
// reading starts after the activation has been handled. A change-directory request is split into
// two paths by WMCopyData, kept in changeDirPaths_ and carried out by WMChangeDirs. The handlers
// for changed fonts, colours, menus and language rebuild what depends on them and then refresh the
// window. Side 1 is left and side 0 right throughout.
constexpr DWORD kChangeDirData = 0x4443;   // "CD"
// The most bytes kept of each path in a request.
constexpr size_t kChangeDirRoom = 511;

// No dialog of the program is open: the form is its own last active popup.
bool NoDialogOpen(HWND form) { return GetLastActivePopup(form) == form || GetLastActivePopup(form) == 0; }

}  // namespace

void TKORVANE::CloseDropDowns()
{
    // A dropped drive list is closed alone, and the focus goes back to the active file list; the
    // command line's list is looked at only when neither was open.
    for (TMyComboBox* drives : {LeftDrives, RightDrives})
        if (drives->DroppedDown()) {
            drives->SetDroppedDown(false);
            ListOf(ActivePanel)->SetFocus();
            return;
        }
    if (CmdLine->DroppedDown())
        CmdLine->SetDroppedDown(false);
}

// Restored while a tool or an operation runs, the main window gives the front back to its window
// (opened again when it was minimised) and stays disabled under it.
void TKORVANE::BringBackOperationWindow()
{
    const HWND operation = CurrentOperationWindow();
    if (operation == 0)
        return;
    // SW_SHOW would leave a minimised window an icon, so that case needs SW_RESTORE.
    ShowWindow(operation, IsIconic(operation) ? SW_RESTORE : SW_SHOW);
    EnableWindow(Handle(), FALSE);
    BringWindowToTop(operation);
    ::SetFocus(operation);
}

void TKORVANE::WMActivate(WPARAM state)
{
    // The low word is nonzero for activation by click or otherwise; the high word only tells
    // whether the window is minimised.
    const bool active = LOWORD(static_cast<DWORD>(state)) != 0;
    if (active && !ProgressActive && !ToolDialogActive) {
        const HWND popup = GetLastActivePopup(Handle());
        // An enabled popup with a caption gets the activation instead. Returning here leaves
        // RereadOnActivate set, so the re-read is still due later.
        if (popup != 0 && popup != Handle() && IsWindowEnabled(popup) && GetWindowTextLength(popup) > 0) {
            PostMessage(Handle(), WM_ACTIVATEPOPUP, popup, 0);
            return;
        }
    }
    if (!Shown())
        return;
    if (active) {
        LastActivationTime = GetTickCount();
        if (!IsIconic(Handle()) && !PanelReadBusy) {
            // The side the quick view covers is not re-read, and the quick view keeps the focus.
            if (RereadOnActivate && !ProgressActive && !ToolDialogActive) {
                WPARAM bits = 0;
                // Inside the class the plain name LeftPanel is the panel control; the leading ::
                // picks the side constant.
                for (PanelSide side : {::LeftPanel, ::RightPanel}) {
                    const TPanelState& p = PanelState[side];
                    const tfilecollection* list = p.FileList.get();
                    // Result lists, lists whose names carry paths and places where automatic
                    // reading is not allowed keep their contents.
                    if (p.ResultListMark != 0 || !AutoRereadAllowed(p.Path.c_str()) ||
                        (list != nullptr && list->NamesHavePaths) || QuickViewCovers(side))
                        continue;
                    // Left is bit 1 and right is bit 2, so both panels give 3, the form
                    // RereadPanels takes.
                    bits |= side == ::LeftPanel ? 1 : 2;
                    // Saved now, before the posted re-read runs.
                    if (PanelListSelCount(side) > 0)
                        SaveSelection(side);
                }
                if (bits != 0)
                    PostMessage(Handle(), WM_REREADPANELS, bits, 0);
                // Cleared so that further activations inside the program only set the focus, until
                // WMActivateApp sets it again.
                RereadOnActivate = 0;
                if (!QuickViewOpen())
                    ListOf(ActivePanel)->SetFocus();
            } else if (RereadOnActivate && restoreFocus_ != 0) {
                ::SetFocus(restoreFocus_);
                restoreFocus_ = 0;
                BringBackOperationWindow();
                // The panels have not been read on this path, so the re-read is kept due for an
                // activation with no operation running.
                RereadOnActivate = 1;
            } else if (!QuickViewOpen()) {
                ListOf(ActivePanel)->SetFocus();
            }
        }
    } else {
        // The in-place editor does not outlive the loss of activation; it is hidden.
        if (W_InPlaceEdit->Visible())
            W_InPlaceEdit->Hide();
        // A divider drag in progress ends where the mouse is.
        if (Dragging()) {
            POINT screen{};
            GetCursorPos(&screen);
            const TPoint at = SplitPanel->ScreenToClient(TPoint{screen.x, screen.y});
            SplitPanelMouseUp(TMouseButton::mbLeft, 0, at.x, at.y);
        }
    }
    ActivationRereadPending = 0;
}

void TKORVANE::WMActivateApp(bool active)
{
    // With a dialog open neither mark is set, and the quick search is left alone.
    if (Shown() && NoDialogOpen(Handle())) {
        if (active) {
            RereadOnActivate = 1;
            ActivationRereadPending = 1;
        }
        if (!active)
            CloseQuickSearch();
    }
}

LRESULT TKORVANE::WMCopyData(const COPYDATASTRUCT* data)
{
    // Outside input: read only within cbData; the channel lets only this user's programs send.
    if (data == nullptr || data->dwData != kChangeDirData || data->lpData == nullptr || data->cbData == 0)
        return 0;
    const char* bytes = static_cast<const char*>(data->lpData);
    const size_t size = data->cbData;
    const size_t nul = std::find(bytes, bytes + size, '\0') - bytes;   // the text ends at NUL or cbData
    const std::string text(bytes, nul);
    // The text is the left path, a carriage return and the right path. Without the return the
    // request is refused with 0; an empty path leaves its panel alone.
    const size_t cr = text.find('\r');
    if (cr == std::string::npos)
        return 0;
    std::string left = text.substr(0, cr).substr(0, kChangeDirRoom);
    std::string right = text.substr(cr + 1).substr(0, kChangeDirRoom);
    // An S behind the NUL makes the first path the active panel's: with the right panel active the
    // two change places, with the left one they already fit.
    for (size_t i = nul + 1; i < size; ++i)
        if ((bytes[i] == 'S' || bytes[i] == 's') && ActivePanel == ::RightPanel)
            std::swap(left, right);
    changeDirPaths_[1] = left;
    changeDirPaths_[0] = right;
    // Posted, because the sender waits until this handler returns and should not wait for the
    // panels to be read.
    PostMessage(Handle(), WM_CHANGEDIRS, 0, 0);
    return 1;
}

void TKORVANE::WMChangeDirs()
{
    // A request that meets an open dialog is dropped, not postponed: the paths are cleared below
    // in either case.
    if (NoDialogOpen(Handle())) {
        for (PanelSide side : {::LeftPanel, ::RightPanel}) {
            std::string path = changeDirPaths_[side];
            if (path.empty())
                continue;
            // The tree view gives way to the full view so that the requested folder's files are
            // listed.
            if (PanelState[side].ViewMode == vmTree)
                PanelState[side].ViewMode = vmFull;
            if (strncasecmp(path.c_str(), "ftp://", 6) == 0) {
                if (OpenUrlInPanel(Handle(), path, side))
                    CreateFtpToolbar();
                continue;
            }
            // Only paths with a drive letter are turned into long names; when the conversion fails
            // the path stays as it was sent.
            if (path.size() >= 2 && path[1] == ':') {
                char longName[260];
                if (FsLongPathName(path.c_str(), longName) != nullptr && longName[0] != '\0')
                    path = longName;
            }
            // The list may still show an archive; its archive state is cleared before the new path
            // is set, so the path is not read as one inside the archive.
            if (tfilecollection* list = PanelState[side].FileList.get()) {
                list->ArchiveKind = 0;
                list->ArchivePathLen = 0;
            }
            SetPanelPathRaw(side, path.c_str());
            CheckWatchedFiles(Handle(), 1);
            RereadPanels(side == ::LeftPanel ? 1 : 2, 0);
        }
    }
    changeDirPaths_[0].clear();
    changeDirPaths_[1].clear();
}

void TKORVANE::WMDeviceChange()
{
    ForgetExtractedTimeDrives();
    MSG queued;
    // One waiting re-read is enough for a burst of device messages. PM_NOREMOVE only looks and
    // leaves the queued message in place.
    if (!recheckPending_ && !PeekMessage(&queued, Handle(), WM_REREADPANELS, WM_REREADPANELS, PM_NOREMOVE))
        PostMessage(Handle(), WM_REREADPANELS, 4, 0);
    if (DeviceChange && !recheckPending_) {
        DeviceChangeMark = 0xFF;
        SetTimerRunning(7, SetTimer(Handle(), 7, 2000, nullptr) != 0);
        // Follows whether the timer really started, so a failed SetTimer does not block the next
        // attempt.
        recheckPending_ = TimerRunning(7);
    }
}

void TKORVANE::WMFontsChanged()
{
    // The fonts come first, since the drive buttons, list styles and arrangement below are rebuilt
    // with them.
    ApplyFonts();
    for (TDrivePanel* bar : {DriveBar(0), DriveBar(1)})
        if (bar != nullptr)
            bar->BuildButtons(!LayoutFlags.DriveCombo, false);
    FreeFileIcons();
    for (PanelSide side : {::LeftPanel, ::RightPanel})
        SetPanelListStyle(side, PanelState[side].ViewMode == vmBrief);
    ArrangeControls();
    LeftList->Invalidate();
    RightList->Invalidate();
    FormResize();
    ArrangeFtpToolbar();
    ActivatePanel(ActivePanel);
}

void TKORVANE::WMColorsChanged()
{
    // The options may have moved the columns: the panels take them from here.
    PublishPanelMetrics();
    ApplyColors(true);
    FreeFileIcons();
    for (PanelSide side : {::LeftPanel, ::RightPanel})
        LayoutPanelHeader(side);
    if (ColumnWidthsChanged)
        SaveColumnWidths(Width());
    LeftList->Invalidate();
    RightList->Invalidate();
    Invalidate();
}

void TKORVANE::WMReloadMenu()
{
    // A freshly loaded menu carries none of the running state, so filter captions, check marks,
    // connection items and the start menu are all set again before the final Rebuild.
    LoadMenuFromFile();
    TMenuItem* menu = ActiveMenu()->Items();
    for (PanelSide side : {::LeftPanel, ::RightPanel}) {
        const TPanelState& p = PanelState[side];
        const bool right = side == ::RightPanel;
        SetMenuCaptionByTag(menu, right ? 213 : 113, p.UserFilter);
        // Only view modes up to vmTree have an item here; for a higher one the marks are left
        // alone.
        if (p.ViewMode <= vmTree)
            CheckMenuRadio(menu, 101, 103, 101 + p.ViewMode, right);
        CheckMenuRadio(menu, 111, 113, p.FilterKind == fkPrograms ? 111 : p.FilterKind == fkUser ? 113 : 112, right);
        // The item number is the base plus the column: SortColumn 2 marks item 123.
        CheckMenuRadio(menu, 121, 125, 121 + p.SortColumn, right);
        CheckMenuCommands(menu, 130, 130, p.Descending ? 130 : 0, 0, right);
    }
    EnableConnectionMenuItems(menu, OpenSlotMask() != 0);
    RebuildStartMenu();
    RemoveUnavailableMenuItems(menu);
    ActiveMenu()->Rebuild();
}

void TKORVANE::WMLanguageChanged()
{
    // The old file is released and the new one loaded before any text is fetched; the status
    // lines, key captions and headers below then read the new language.
    FreeLanguageFile();
    LoadLanguageFile();
    ReloadMessageStrings();
    for (PanelSide side : {::LeftPanel, ::RightPanel}) {
        UpdatePanelStatus(side);
        UpdateDriveInfoLine(side);
    }
    SetFunctionKeyCaptions();
    SetHeaderCaptions();
    // An open FTP toolbar is made again for its texts; none is created when there was none.
    if (FtpToolbar.bar != nullptr)
        CreateFtpToolbar();
}

void TKORVANE::WMInitMenuPopup()
{
    CloseDropDowns();
    ShowMenuKeys(ActiveMenu()->Items(), StartItem());
    TMenuItem* menu = MainMenu->Items();
    const TPanelState& p = PanelState[ActivePanel];
    // These items describe the active panel, which may have changed since the last opening, so
    // they are set each time a menu opens.
    SetMenuCaptionByTag(menu, 313, p.FilterText);
    CheckMenuRadio(menu, 311, 313, p.FilterKind == fkPrograms ? 311 : p.FilterKind == fkUser ? 313 : 312, false);
    if (p.ViewMode <= vmTree)
        CheckMenuRadio(menu, 301, 303, 301 + p.ViewMode, false);
    const tfilecollection* list = p.FileList.get();
    CheckMenuCommands(menu, 2026, 2026, list != nullptr && list->NamesHavePaths ? 2026 : 0, 0, false);
    CheckMenuRadio(menu, 321, 325, 321 + p.SortColumn, false);
    CheckMenuCommands(menu, 330, 330, p.Descending ? 330 : 0, 0, false);
}

void TKORVANE::WMRereadKeepSel(WPARAM sides, LPARAM drive)
{
    if (!NoDialogOpen(Handle()))
        return;
    // SavedSelection may hold a selection saved for someone else, such as WMActivate. Its contents
    // are set aside, the slots are used for saving before and restoring after this re-read, and
    // then they are given back.
    TSavedSelection kept[2] = {SavedSelection[0], SavedSelection[1]};
    for (PanelSide side : {::LeftPanel, ::RightPanel})
        if ((sides & (side == ::LeftPanel ? 1 : 2)) != 0)
            SaveSelection(side);
    RereadPanels(sides, drive);
    for (PanelSide side : {::LeftPanel, ::RightPanel})
        if ((sides & (side == ::LeftPanel ? 1 : 2)) != 0)
            RestoreSelection(side);
    SavedSelection[0] = kept[0];
    SavedSelection[1] = kept[1];
}
