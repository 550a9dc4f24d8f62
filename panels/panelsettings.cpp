/*
 * Restores both panels from their configuration sections at start. LoadConfiguration reads the
 * start values, sets up the left side and then the right, and applies the start values last.
 * Filter, view and sort go into PanelState and are mirrored in menu and header. The stored path
 * then passes through CheckedPanelPath, which may replace it and also change the view mode, so the
 * view must be read before the path and its menu item set after it.
 */
#include "panels/panelsettings.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "foundation/fileio.h"
#include "foundation/filelist.h"
#include "foundation/filelistbox.h"
#include "foundation/general.h"
#include "foundation/mainport.h"
#include "foundation/mainprocs.h"
#include "foundation/menuwalk.h"
#include "foundation/panelaccess.h"
#include "foundation/placehistory.h"
#include "foundation/startconfig.h"
#include "foundation/startup.h"
#include "panels/drivelist.h"
#include "platform/vcl/stdctrls.h"

namespace {

// The panel's start path after the checks of steps 4 to 7; the history keeps a path that is
// replaced.
std::string CheckedPanelPath(int side, std::string path)
{
    TPanelState& panel = PanelState[side];
    bool historyAdded = false;
    // Tree view starts at the drive root: "c:\work\docs" is cut to "c:\".
    if (panel.ViewMode == vmTree && path.size() >= 3 && path[1] == ':')
        path = path.substr(0, 3);
    // The fallback applies just when the default root itself may be reread; otherwise swapping the
    // paths would gain nothing.
    if (AutoRereadAllowed(DefaultDriveRoot) && !AutoRereadAllowed(path.c_str())) {
        if (!IsConnectionPath(path.c_str())) {
            AddToDirHistory(static_cast<PanelSide>(side), path.c_str(), 0);
            historyAdded = true;
        }
        path = DefaultDriveRoot;
    }
    if (PanelStartPath[side][0] != '\0') {
        // When the stored path went into the history above, the default root that took its place
        // isn't added as well.
        if (!historyAdded && !IsConnectionPath(path.c_str()))
            AddToDirHistory(static_cast<PanelSide>(side), path.c_str(), 0);
        path = PanelStartPath[side];
        if (path.size() >= 2 && path[1] == ':') {
            char longName[260];
            if (FsLongPathName(path.c_str(), longName) != nullptr && longName[0] != '\0')
                path = longName;
        }
        // The start path isn't cut to its root, so tree view gives way to the full view.
        if (panel.ViewMode == vmTree)
            panel.ViewMode = vmFull;
    }
    if (path.rfind("ftp://", 0) == 0 || path.rfind("port://", 0) == 0)
        return path;
    // Just the drive number is passed on, counted from A = 1, so "c:\work" tests drive 3 and not
    // the folder.
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
        char dir[260];
        const BYTE drive = static_cast<BYTE>(std::toupper(static_cast<unsigned char>(path[0])) - 'A' + 1);
        FsGetDir(dir, drive, sizeof dir);
        if (LastFileError != 0)
            path = DefaultDriveRoot;
    } else if (path.rfind("\\\\", 0) == 0 && !IsTripleBackslashPath(path.c_str())) {
        SearchRecord rec;
        const std::string mask = path + (path.back() == '\\' ? "*.*" : "\\*.*");
        FsFindFirst(mask.c_str(), 0x3F, rec);
        // Copied before FsFindClose, so that closing can't change the result.
        const WORD error = LastFileError;
        FsFindClose(rec);
        // 2 (file not found) and 18 (no more files) mean that the place answered but nothing
        // matched, so the path stays.
        if (error != 0 && error != 2 && error != 18)
            path = DefaultDriveRoot;
    }
    return path;
}

}  // namespace

void LoadPanelSettings(int side)
{
    side &= 1;
    const char* section = PanelSettingsSection(side);
    const bool right = side == 0;
    const TMainFormPort& port = MainFormPort();
    TMenuItem* menu = port.menu;
    TPanelState& panel = PanelState[side];

    // 1. The user mask, also the caption of the side's item 113.
    panel.UserFilter = ReadSettingText(section, "userspec", "*.*", 259);
    if (menu != nullptr)
        SetMenuCaptionByTag(menu, right ? 213 : 113, panel.UserFilter.c_str());

    // 2. The filter.
    switch (ReadSettingInt(section, "show", 1)) {
    case 1:
        panel.FilterText = "*.*";
        panel.FilterKind = fkAllFiles;
        if (menu != nullptr)
            CheckMenuRadio(menu, 111, 113, 112, right);
        break;
    case 2:
        panel.FilterText = kProgramsFilter;
        panel.FilterKind = fkPrograms;
        if (menu != nullptr)
            CheckMenuRadio(menu, 111, 113, 111, right);
        break;
    case 3:
        panel.FilterText = panel.UserFilter;
        panel.FilterKind = fkUser;
        if (menu != nullptr)
            CheckMenuRadio(menu, 111, 113, 113, right);
        break;
    default:
        // Another stored value leaves the filter text, kind and menu as they were.
        break;
    }

    // 3. View, sort column and order.
    panel.ViewMode = static_cast<BYTE>(ReadSettingInt(section, "ShowAllDetails", 1));
    const int sort = ReadSettingInt(section, "sortorder", 0);
    // SortColumn has 16 bits; clamping keeps a large stored number from wrapping to a different
    // column.
    panel.SortColumn = static_cast<std::int16_t>(std::clamp(sort, -32768, 32767));
    if (menu != nullptr)
        CheckMenuRadio(menu, 121, 125, 121 + sort, right);
    panel.Descending = ReadSettingInt(section, "negative Sortorder", 0) != 0 ? 1 : 0;
    if (menu != nullptr)
        CheckMenuCommands(menu, 130, 130, panel.Descending ? 130 : 0, 0, right);
    // The header is set for columns 0 to 3; sort 4 has just its menu item, 125.
    if (THeaderClick* header = panel.Controls.Header; header != nullptr && sort >= 0 && sort < 4) {
        header->SetSelectedHeader(sort);
        header->SetArrow(panel.Descending ? -1 : 1);
    }

    // 4.-7. The path, checked.
    const std::string stored = ReadSettingText(section, "path", DefaultDriveRoot, 259);
    const std::string path = CheckedPanelPath(side, stored);

    // 8. The drive list and the path.
    FillDriveCombo(static_cast<PanelSide>(side));
    SetPanelPath(static_cast<PanelSide>(side), path.c_str());

    // 9. The view mode and its menu item.
    const int viewItem = panel.ViewMode <= vmTree ? 101 + panel.ViewMode : 0;
    if (panel.ViewMode == vmBrief && port.switchToBriefView)
        port.switchToBriefView(static_cast<PanelSide>(side));
    if (menu != nullptr && viewItem != 0)
        CheckMenuRadio(menu, 101, 103, viewItem, right);
}

void LoadConfiguration()
{
    ReadStartValues();
    LoadPanelSettings(1);
    LoadPanelSettings(0);
    ApplyStartValues();
}
