// TKORVANE: layout toggles, storing the window position, counting the visible rows, the button
// bar and the menu items of functions this edition does not have.
#include <algorithm>
#include <string>

#include "config/buttonbar.h"
#include "foundation/cmdlist.h"
#include "foundation/fileio.h"
#include "foundation/generalmisc.h"
#include "foundation/layoutcfg.h"
#include "foundation/panelaccess.h"
#include "foundation/menuwalk.h"
#include "foundation/settings.h"
#include "foundation/startup.h"
#include "mainwin/mainmsgs.h"
#include "mainwin/mainwin.h"
#include "panels/drivelist.h"
#include "panels/paneldraw.h"
#include "panels/panelread.h"
#include "panels/panelstatus.h"
#include "platform/vcl/placement.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/kernelsvc.h"
#include "platform/win16/profile.h"
#include "platform/win16/user.h"

// Flips the main window's layout flags, stores its placement and dividers, counts the list rows
// that fit, and builds or frees the button bar. A layout command finds its flag in a table; the
// flag is flipped, written to the settings and then announced with a sent message, so the new
// layout has been handled before the toggle returns. The button bar and its separator line belong
// together: CreateButtonBar makes them and FreeButtonBar removes both.
void TKORVANE::ToggleLayoutFlag(BYTE& flag, const char* key)
{
    flag = flag ? 0 : 1;
    WriteIniInt(flag, key, "Layout");
    SendMessage(Handle(), WM_LAYOUTCHANGED, 0, 0);
}

void TKORVANE::ToggleLayoutCommand(WORD command)
{
    TLayoutFlags& f = LayoutFlags;
    struct Row {
        WORD command;
        BYTE* flag;
        const char* key;
    };
    // Searched rather than indexed, since 2919 lies outside the run 2901 to 2911; a command not in
    // the table changes nothing.
    const Row rows[] = {
        {2901, &f.ButtonBar, "ButtonBar"},       {2902, &f.DriveBar1, "DriveBar1"},
        {2903, &f.DriveBar2, "DriveBar2"},       {2904, &f.DriveBarFlat, "DriveBarFlat"},
        {2905, &f.InterfaceFlat, "InterfaceFlat"}, {2906, &f.DriveCombo, "DriveCombo"},
        {2907, &f.CurDir, "CurDir"},             {2908, &f.TabHeader, "TabHeader"},
        {2909, &f.StatusBar, "StatusBar"},       {2910, &f.CmdLine, "CmdLine"},
        {2911, &f.KeyButtons, "KeyButtons"},     {2919, &f.HistoryHotlistButtons, "HistoryHotlistButtons"},
    };
    for (const Row& r : rows) {
        if (r.command != command)
            continue;
        ToggleLayoutFlag(*r.flag, r.key);
        // The info lines are refreshed after the toggle, when the new flag is already in force.
        if (command == 2906 || command == 2903 || command == 2902) {
            UpdateDriveInfoLine(OtherSide(ActivePanel));
            UpdateDriveInfoLine(ActivePanel);
        }
        return;
    }
}

void TKORVANE::StoreMainWindowPosition(bool quickViewOpen, bool quickViewLeft, LONG packed)
{
    char section[64];
    GetScreenSizeSection(section);
    WINDOWPLACEMENT p;
    if (!GetWindowPlacement(Handle(), &p))
        return;
    WriteIniString(section, "maximized", IsZoomed(Handle()) ? "1" : "0");
    // The normal rectangle is the restored one, so a maximised window still stores the size it
    // returns to.
    const RECT& r = p.rcNormalPosition;
    WriteIniInt(r.left, "x", section);
    WriteIniInt(r.top, "y", section);
    WriteIniInt(r.right - r.left, "dx", section);
    WriteIniInt(r.bottom - r.top, "dy", section);
    // The high word of packed is the divider in thousandths, held to 0..1000; the low word goes to
    // SaveColumnWidths.
    const int divider = std::clamp(static_cast<int>(HIWORD(static_cast<DWORD>(packed))), 0, 1000);
    // An open quick view has its own divider and leaves Divider as it was. On the right the
    // complement is kept: 300 is stored as 700.
    if (quickViewOpen)
        DividerQuickView = quickViewLeft ? divider : 1000 - divider;
    else
        Divider = divider;
    WriteIniInt(Divider, "Divider", section);
    WriteIniInt(DividerQuickView, "DividerQuickView", section);
    SaveColumnWidths(LOWORD(static_cast<DWORD>(packed)));
}

void TKORVANE::MeasureListRows()
{
    for (int side = 0; side < 2; ++side) {
        TMyListBox* list = ListOf(side);
        int rowHeight = 0;
        if (list->Count() > 0) {
            const TRect r = list->ItemRect(0);
            rowHeight = r.bottom - r.top;
        } else {
            // An empty list has no row to measure, so the system font's character height stands
            // in.
            rowHeight = HIWORD(GetDialogBaseUnits());
        }
        // Keeps the division below from dividing by zero.
        if (rowHeight == 0)
            rowHeight = 10;
        // A partly visible row is not counted: a height of 205 with rows of 16 gives 12.
        visibleRows_[side] = list->Height() / rowHeight;
        PanelState[side].VisibleRows = visibleRows_[side];
    }
}

int TKORVANE::CreateButtonBar()
{
    // An existing bar is kept as it is; to rebuild it, call FreeButtonBar first, as
    // ConfigureButtonBar does.
    if (buttonBar_ != nullptr)
        return 0;
    char barFile[260];
    GetButtonBarFileName(barFile, sizeof barFile);
    // Called only for its effect on LastFileError: without a readable bar file there is no bar.
    FsGetAttr(barFile);
    if (LastFileError != 0)
        return 0;
    if (GetPrivateProfileInt("Buttonbar", "Buttoncount", 0, barFile) == 0)
        return 0;
    const int height = GetPrivateProfileInt("Buttonbar", "Buttonheight", 29, SettingsFilePath);
    const bool flatIcons = GetPrivateProfileInt("Buttonbar", "FlatIcons", IsWin95OrLater ? 1 : 0, SettingsFilePath) != 0;
    // The default follows the height: with 29 small icons are on under Windows 95 or later, with
    // 31 they are off.
    const bool smallIcons = GetPrivateProfileInt("Buttonbar", "SmallIcons",
                                                 IsWin95OrLater && height <= 30 ? 1 : 0, SettingsFilePath) != 0;
    int top = ClientTop();
    if (flatIcons) {
        buttonBarLine_ = new TPanel(this);
        buttonBarLine_->SetParent(this);
        buttonBarLine_->BevelOuter = TPanelBevel::bvLowered;
        buttonBarLine_->SetBounds(0, top, ClientWidth(), 2);
        top += 2;
    }
    char cache[MAX_PATH];
    GetBarCacheName(barFile, cache);
    char commands[MAX_PATH];
    GetCommandListFileName(commands, sizeof commands);
    // A bar file whose buttons all fail to load makes no bar: the separator line goes too.
    auto* bar = new TButtonBar(*this, 0, top, ClientWidth(), height, cache, barFile, commands, flatIcons, smallIcons);
    if (bar->Count() == 0) {
        // The bar is not in buttonBar_ yet, so it is deleted here; FreeButtonBar then removes only
        // the line.
        delete bar;
        FreeButtonBar();
        return 0;
    }
    buttonBar_ = bar;
    return 0;
}

void TKORVANE::FreeButtonBar()
{
    // Deleting null does nothing, so this also serves when only the line exists. The nulls let
    // CreateButtonBar build again.
    delete buttonBar_;
    buttonBar_ = nullptr;
    delete buttonBarLine_;
    buttonBarLine_ = nullptr;
}

void TKORVANE::RemoveUnavailableMenuItems(TMenuItem* menu)
{
    for (int tag : {558, 559, 2204, 2121, 2700, 300, 3001, 270, 70, 170, 269, 69, 169})
        RemoveMenuItemByTag(menu, tag);
}
