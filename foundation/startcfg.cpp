/*
 * Fills the program's global settings from the ini files at start, brings both panels to their
 * stored filter, sorting, view and folder, and writes the panel part back on saving.
 * LoadConfiguration is the entry: it reads the plain values first, because the later check of each
 * panel's path relies on them, then loads the left and the right panel and finally adjusts the
 * menu. Whatever belongs to the window is reached through a shared set of hooks, and a hook that
 * is not set is skipped or replaced by a simple default. Side 1 is the left panel and side 0 the
 * right one, in the arrays as well as in the calls.
 */
#include "foundation/startcfg.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "foundation/datetime.h"
#include "foundation/fileio.h"
#include "foundation/filelist.h"
#include "foundation/mainprocs.h"
#include "foundation/masks.h"
#include "foundation/menuwalk.h"
#include "foundation/panelcfg_pending.h"
#include "foundation/startup.h"
#include "platform/win16/profile.h"

// These starting values are repeated in ResetStartConfigDefaults; a change here must be made there
// too. The default for a key that is absent from the ini file is a third place, in the read
// functions below.
bool ShowCentury = true;
BYTE Tips = 3;
bool InplaceRename = true;
BYTE InplaceRenamePath = 1;
bool LongInStatus = false;
bool CmdUpDown = false;
bool ZipMagic = true;
bool OldCopy = false;
WORD SizeStyle = 0;
WORD SizeFooter = 1;
bool ColorFiltersOff = false;
bool SpaceMovesDown = false;
bool nodelete = false;
bool OpenPartial = false;
// Holds the attribute bit itself, 0x20 or 0, not a yes or no.
WORD SetArchiveBitOnRename = 0x20;
bool VersionInOverwrite = true;
bool RenameSelOnlyName = false;
bool QuickSearchExactMatch = false;
bool AppendWarning = true;
bool ActiveRight = false;
bool Resample = true;
bool ExpertMode = false;
bool SingleClickStart = false;
bool HistoryAppend = true;
bool ReverseHistory = false;
bool DeviceChange = true;
bool PanelsVertical = false;
// One of 'I', 'A' and 'X'; the reader ignores other letters.
char FtpTransferMode = 'I';
bool WarnWrongMode = true;
bool SortDirsByName = true;
BYTE AltSearch = 0;
bool UseTrash = true;
std::string ViewerProgram = "none";
std::string EditorProgram = "notepad.exe";
WORD ViewerType = 1;
bool UseRightButton = true;

// Indexed by side and filled after both panels are loaded; stays 0 when no counting hook is set.
int DriveComboCount[2] = {0, 0};

namespace {

constexpr const char* kConfig = "Configuration";

// Shared by all functions here; callers fill it through StartConfigServices before they load.
TStartConfigServices services;

int ReadInt(const char* section, const char* key, int defaultValue, const char* file = nullptr)
{
    // A null file means the main settings file; the transfer settings pass their own.
    return ReadIniLong(section, key, defaultValue, file != nullptr ? file : SettingsFilePath);
}

// Any value but 0 counts as true, so "2" switches a flag on. Keys that are compared with 1
// elsewhere treat "2" differently.
bool Flag(const char* key, int defaultValue) { return ReadInt(kConfig, key, defaultValue) != 0; }

std::string ReadText(const char* section, const char* key, const char* defaultValue, int room,
                     const char* file = nullptr)
{
    // room counts characters without the terminator, hence the extra byte here and in the call.
    std::string buffer(static_cast<size_t>(room) + 1, '\0');
    GetPrivateProfileString(section, key, defaultValue, buffer.data(), room + 1,
                            file != nullptr ? file : SettingsFilePath);
    // Drops the unused zeros, so that empty() and size() speak of the text and not of the buffer.
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

std::string Upper(std::string s)
{
    // The cast to unsigned char is needed because toupper is undefined for the negative values
    // that accented letters can have in a char.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

void CopyTo(char* out, size_t room, const std::string& text)
{
    // strncpy writes no terminator when the text fills the space, so the last byte is set by hand.
    // room must be at least 1; longer text is cut.
    std::strncpy(out, text.c_str(), room - 1);
    out[room - 1] = '\0';
}

bool IsConnectionPath(const char* path)
{
    if (services.isConnectionPath)
        return services.isConnectionPath(path);
    // Without a hook a digit and a colon mark a connection: "0:\pub" is one, "C:\" is not. An
    // empty path fails the first test, so the second character is never read.
    return path[0] >= '0' && path[0] <= '9' && path[1] == ':';
}

// The network root ("\\") may never be re-read on its own.
bool IsNetworkRoot(const char* path) { return std::strcmp(path, "\\\\") == 0; }

bool MayRereadPath(const char* path)
{
    if (IsConnectionPath(path) || IsNetworkRoot(path))
        return false;
    // A drive is barred when its letter is in NoRereadDrives: with "AB", "b:\x" is refused. The
    // list was stored in upper case, so only the path's letter is folded. The test for an empty
    // path matters, as strchr would find the terminator.
    if (path[0] != '\0' && path[1] == ':')
        return std::strchr(NoRereadDrives, std::toupper(static_cast<unsigned char>(path[0]))) ==
               nullptr;
    return true;
}

// Puts a place into the side's directory history, newest last.
void AddToDirHistory(int side, const char* path)
{
    TDirHistory& h = DirHistory[side & 1];
    // When the history is full, the oldest entry is rotated to the end and then overwritten, so
    // the others keep their order.
    if (h.position >= kDirHistorySlots) {
        std::rotate(h.entries.begin(), h.entries.begin() + 1, h.entries.end());
        h.position = kDirHistorySlots - 1;
    }
    h.entries[static_cast<size_t>(h.position)] = path;
    ++h.position;
    // Adding a place cuts off whatever lay after the position: with position 3 and count 5, both
    // become 4.
    h.count = h.position;
}

void ReadConfigurationValues()
{
    ShowCentury = Flag("ShowCentury", 1);
    Tips = static_cast<BYTE>(ReadInt(kConfig, "Tips", 3));
    // The default depends on the system, so IsWinNT must be set before this runs.
    Small83Names = Flag("Small83Names", IsWinNT ? 0 : 1);
    InplaceRename = Flag("InplaceRename", 1);
    // InplaceRename has to be read first, since it supplies the default here.
    InplaceRenamePath = static_cast<BYTE>(ReadInt(kConfig, "InplaceRenamePath", InplaceRename ? 1 : 0));
    AlwaysToRoot = Flag("AlwaysToRoot", 0);
    LongInStatus = Flag("LongInStatus", 0);
    CmdUpDown = Flag("CmdUpDown", 0);
    ZipMagic = Flag("ZipMagic", 1);
    UseFindForTime = Flag("UseFindForTime", 0);
    OldStyleTree = Flag("OldStyleTree", 0);
    SortUpper = static_cast<BYTE>(ReadInt(kConfig, "SortUpper", 0));
    OldCopy = Flag("oldcopy", 0);
    OldStyleDir = Flag("oldstyledir", 0);
    BrushForCursor = Flag("BrushForCursor", 0);
    SizeStyle = static_cast<WORD>(ReadInt(kConfig, "SizeStyle", 0));
    SizeFooter = static_cast<WORD>(ReadInt(kConfig, "SizeFooter", 1));
    LongNamesToDos = Flag("longnamestodos", 0);
    // The key says whether the filters are on, the variable whether they are off, so the value is
    // turned round.
    ColorFiltersOff = ReadInt(kConfig, "ColorFilters", 1) == 0;
    SpaceMovesDown = Flag("spacemovesdown", 0);
    AutoTreeChange = Flag("autotreechange", 0);
    OneHourDif = Flag("1hourdif", 0);
    nodelete = ReadInt("Packer", "nodelete", 0) != 0;
    OpenPartial = ReadInt("Packer", "OpenPartial", 0) != 0;
    SetArchiveBitOnRename = Flag("SetArchiveBitOnRename", 1) ? 0x20 : 0;
    VersionInOverwrite = Flag("VersionInOverwrite", 1);
    RenameSelOnlyName = Flag("RenameSelOnlyName", 0);
    BriefViewWidthLimit = static_cast<WORD>(ReadInt(kConfig, "BriefViewWidthLimit", 0));
    QuickSearchExactMatch = Flag("QuickSearchExactMatch", 0);
    AppendWarning = Flag("AppendWarning", 1);
    ActiveRight = Flag("ActiveRight", 0);
    Resample = Flag("Resample", 1);
    ExpertMode = ReadInt("Packer", "ExpertMode", 0) != 0;
    ShowAmPm = Flag("ShowAMPM", 0);
    DirsInFooter = Flag("DirsInFooter", 1);
    // Stored in upper case because MayRereadPath looks for an upper-case letter.
    CopyTo(NoRereadDrives, sizeof NoRereadDrives, Upper(ReadText(kConfig, "noreread", "", 31)));
    CopyTo(DrivesAreCD, sizeof DrivesAreCD, Upper(ReadText(kConfig, "driveisCD", "", 26)));
    SingleClickStart = Flag("SingleClickStart", 0);
    HistoryAppend = Flag("HistoryAppend", 1);
    ReverseHistory = Flag("ReverseHistory", 0);
    DeviceChange = Flag("DeviceChange", 1);
    DirBrackets = Flag("DirBrackets", 1);
    PanelsVertical = Flag("PanelsVertical", 0);
    // Only the first letter counts: "ascii" gives 'A'. With an empty or unknown text the mode
    // keeps the value it had before the call.
    const std::string mode = Upper(ReadText("General", "transfermode", "", 511, FtpSettingsFilePath));
    if (!mode.empty() && (mode[0] == 'I' || mode[0] == 'A' || mode[0] == 'X'))
        FtpTransferMode = mode[0];
    WarnWrongMode = ReadInt("General", "WarnWrongMode", 1, FtpSettingsFilePath) != 0;
    SortDirsByName = Flag("SortDirsByName", 1);
    // On unless the key is exactly 1.
    NetwareBugFix = ReadInt(kConfig, "Netwarebugfix", 0) != 1;
    AltSearch = static_cast<BYTE>(ReadInt(kConfig, "AltSearch", 0));
    MarkDirectories = Flag("MarkDirectories", 0);
    CountMarked = Flag("CountMarked", 1);
    const int countSpace = ReadInt(kConfig, "CountSpace", 2);
    // 0 is off and 2, the default, follows CountMarked, which must therefore be read before; any
    // other number is on.
    CountSpace = countSpace == 0 ? 0 : countSpace == 2 ? (CountMarked ? 1 : 0) : 1;
    // The setting alone is not enough: before Windows 95 the result is false even with UseTrash=1.
    UseTrash = Flag("UseTrash", 1) && IsWin95OrLater;
}

void ReadProgramsAndViews()
{
    ViewerProgram = ReadText(kConfig, "Viewer", "none", 511);
    if (ViewerProgram.empty())
        ViewerProgram = "none";
    // An absent key gives "notepad.exe", whereas a key that is present but empty gives "none".
    EditorProgram = ReadText(kConfig, "Editor", "notepad.exe", 511);
    if (EditorProgram.empty())
        EditorProgram = "none";
    ViewerType = static_cast<WORD>(ReadInt(kConfig, "Viewertype", 1));
    ZipLikeDirectory = ReadInt("Packer", "ZIPlikeDirectory", 1) == 1;
    UseRightButton = ReadInt(kConfig, "UseRightButton", 1) == 1;
    // The two masks differ by 0x06, the hidden and system attribute bits.
    ListAttributeMask = ReadInt(kConfig, "ShowHiddenSystem", 0) == 1 ? 0x27 : 0x21;
}

// The panel's start path after the checks of steps 4 to 7; the history keeps a path that is
// replaced.
std::string CheckedPanelPath(int side, std::string path)
{
    const char* section = PanelSettingsSection(side);
    (void)section;
    bool historyAdded = false;
    if (PanelViewMode[side] == 2 && path.size() >= 3 && path[1] == ':')
        path = path.substr(0, 3);
    // A path that may not be re-read is given up only if the default root may be; otherwise the
    // swap would gain nothing. Connection paths are replaced without a history entry.
    if (MayRereadPath(DefaultDriveRoot) && !MayRereadPath(path.c_str())) {
        if (!IsConnectionPath(path.c_str())) {
            AddToDirHistory(side, path.c_str());
            historyAdded = true;
        }
        path = DefaultDriveRoot;
    }
    // A start path set for this side outranks the stored one. The flag keeps a path that was
    // already put into the history above from being entered twice.
    if (PanelStartPath[side][0] != '\0') {
        if (!historyAdded && !IsConnectionPath(path.c_str()))
            AddToDirHistory(side, path.c_str());
        path = PanelStartPath[side];
        if (path.size() >= 2 && path[1] == ':') {
            char longName[260];
            // The short form stays when no long name is found.
            if (FsLongPathName(path.c_str(), longName) != nullptr && longName[0] != '\0')
                path = longName;
        }
        // LoadPanelSettings sets the view's menu item only after this call, so the change from 2
        // to 1 shows there.
        if (PanelViewMode[side] == 2)
            PanelViewMode[side] = 1;
    }
    // Returned unchecked, as the drive and share tests below do not apply to these addresses.
    if (path.rfind("ftp://", 0) == 0 || path.rfind("port://", 0) == 0)
        return path;
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
        char dir[260];
        // Drives are numbered from A = 1, so "c:" gives 3. Only the drive is probed here: a folder
        // that no longer exists on a working drive passes.
        const BYTE drive = static_cast<BYTE>(std::toupper(static_cast<unsigned char>(path[0])) - 'A' + 1);
        FsGetDir(dir, drive, sizeof dir);
        if (LastFileError != 0)
            path = DefaultDriveRoot;
    } else if (path.rfind("\\\\", 0) == 0 && !IsNetworkRoot(path.c_str())) {
        SearchRecord rec;
        // Avoids a doubled backslash: "\\srv\pub" and "\\srv\pub\" both give "\\srv\pub\*.*".
        const std::string mask = path + (path.back() == '\\' ? "*.*" : "\\*.*");
        FsFindFirst(mask.c_str(), 0x3F, rec);
        // Saved before the close, so that the close cannot change the error that is tested.
        const WORD error = LastFileError;
        FsFindClose(rec);
        // 2 (file not found) and 18 (no more files) mean that the share answered but nothing
        // matched; such a path is kept.
        if (error != 0 && error != 2 && error != 18)
            path = DefaultDriveRoot;
    }
    return path;
}

}  // namespace

TStartConfigServices& StartConfigServices() { return services; }

// Clears every hook and pointer at once; references obtained from StartConfigServices stay valid,
// since the object itself remains.
void ResetStartConfigServices() { services = TStartConfigServices(); }

const char* PanelSettingsSection(int side) { return side == 1 ? "left" : "right"; }

// The order of the steps matters: filter 3 copies the user mask read in step 1, and the path check
// both reads and may change the view mode from step 3. Without a menu the values are still loaded,
// only the check marks are left out.
void LoadPanelSettings(int side)
{
    side &= 1;
    const char* section = PanelSettingsSection(side);
    const bool right = side == 0;
    TMenuItem* menu = services.menu;

    // 1. The user mask, also the caption of the side's item 113.
    CopyTo(PanelUserFilter[side], MAX_PATH, ReadText(section, "userspec", "*.*", 259));
    // The right panel's menu numbers lie 100 above the left one's.
    if (menu != nullptr)
        SetMenuCaptionByTag(menu, right ? 213 : 113, PanelUserFilter[side]);

    // 2. The filter.
    switch (ReadInt(section, "show", 1)) {
    case 1:
        CopyTo(PanelFilterText[side], MAX_PATH, "*.*");
        PanelFilterKind[side] = 1;
        if (menu != nullptr)
            CheckMenuRadio(menu, 111, 113, 112, right);
        break;
    case 2:
        // The stored number and the kind differ: 1, 2 and 3 in the file become kinds 1, 0 and 2.
        // SavePanelSettings maps them back, so both must change together.
        CopyTo(PanelFilterText[side], MAX_PATH, kProgramsFilter);
        PanelFilterKind[side] = 0;
        if (menu != nullptr)
            CheckMenuRadio(menu, 111, 113, 111, right);
        break;
    case 3:
        CopyTo(PanelFilterText[side], MAX_PATH, PanelUserFilter[side]);
        PanelFilterKind[side] = 2;
        if (menu != nullptr)
            CheckMenuRadio(menu, 111, 113, 113, right);
        break;
    // An unknown number leaves the filter, its kind and the menu as they were.
    default:
        break;
    }

    // 3. View, sort column and order.
    PanelViewMode[side] = static_cast<BYTE>(ReadInt(section, "ShowAllDetails", 1));
    const int sort = ReadInt(section, "sortorder", 0);
    PanelSortColumn[side] = static_cast<WORD>(std::clamp(sort, 0, 0xFFFF));
    // The items follow the column number: column 2 checks item 123.
    if (menu != nullptr)
        CheckMenuRadio(menu, 121, 125, 121 + sort, right);
    PanelDescending[side] = ReadInt(section, "negative Sortorder", 0) != 0 ? 1 : 0;
    if (menu != nullptr)
        CheckMenuCommands(menu, 130, 130, PanelDescending[side] ? 130 : 0, 0, right);
    // Only columns 0 to 3 are passed to the header; the direction is -1 for descending and 1 for
    // ascending.
    if (services.setHeaderSort && sort >= 0 && sort < 4)
        services.setHeaderSort(side, sort, PanelDescending[side] ? -1 : 1);

    // 4.-7. The path, checked.
    const std::string stored = ReadText(section, "path", DefaultDriveRoot, 259);
    // Needs PanelViewMode and NoRereadDrives to be loaded already.
    const std::string path = CheckedPanelPath(side, stored);

    // 8. The drive list and the path.
    if (services.fillDriveCombo)
        services.fillDriveCombo(side);
    SetPanelPath(side, path.c_str());

    // 9. The view mode's menu item.
    if (menu == nullptr)
        return;
    switch (PanelViewMode[side]) {
    case 0: CheckMenuRadio(menu, 101, 103, 101, right); break;
    case 1: CheckMenuRadio(menu, 101, 103, 102, right); break;
    case 2: CheckMenuRadio(menu, 101, 103, 103, right); break;
    default: break;
    }
}

void LoadConfiguration()
{
    // Must come first: the panels' path checks use the drive list read here.
    ReadConfigurationValues();
    if (services.commandHistory != nullptr)
        LoadHistory(*services.commandHistory, "Command line history", nullptr);
    ReadProgramsAndViews();
    LoadPanelSettings(1);
    LoadPanelSettings(0);
    // Counted only now, because each LoadPanelSettings call may have refilled its side's drive
    // list.
    for (int side = 0; side < 2; ++side)
        DriveComboCount[side] = services.driveComboCount ? services.driveComboCount(side) : 0;
    if (services.buildStartMenu)
        services.buildStartMenu();
    // Runs after the start menu hook, so the menu it works on includes what that hook added.
    if (services.removeUnavailableMenuItems && services.menu != nullptr)
        services.removeUnavailableMenuItems(services.menu);
    if (services.menu != nullptr)
        EnableConnectionMenuItems(services.menu, false);
    ShowIcons = static_cast<WORD>(ReadInt(kConfig, "Showicons", 2));
    ShowExeAndLnkIcons = static_cast<BYTE>(ReadInt(kConfig, "ShowEXEandLNKicons", 2));
}

// Paths and panel layout have separate switches, Savepath and Savepanels, both on by default;
// force overrides both. False comes back when the layout is not to be saved, even if the paths
// were written, or when the last write fails.
bool SavePanelSettings(bool force)
{
    if (force || ReadInt(kConfig, "Savepath", 1) != 0) {
        for (int side : {1, 0}) {
            std::string dir = GetPanelDir(side);
            // An empty folder is saved as the default root, so the next start finds a usable path.
            if (dir.empty())
                dir = DefaultDriveRoot;
            WriteIniString(PanelSettingsSection(side), "path", dir.c_str());
        }
    }
    if (!force && ReadInt(kConfig, "Savepanels", 1) == 0)
        return false;
    for (int side : {0, 1}) {
        const char* section = PanelSettingsSection(side);
        // A panel showing a search result saves the view it will return to, not the temporary one.
        const BYTE view = PanelShowsSearchResult[side] ? PanelRestoreViewMode[side] : PanelViewMode[side];
        WriteIniInt(view, "ShowAllDetails", section);
        WriteIniInt(PanelFilterKind[side] == 0 ? 2 : PanelFilterKind[side] == 2 ? 3 : 1, "show", section);
        // Columns from 100 up are not kept: a null value deletes the key, and the next load falls
        // back to column 0.
        if (PanelSortColumn[side] < 100)
            WriteIniInt(PanelSortColumn[side], "sortorder", section);
        else
            WritePrivateProfileString(section, "sortorder", nullptr, SettingsFilePath);
        WriteIniInt(PanelDescending[side], "negative Sortorder", section);
    }
    return WriteIniInt(PanelsVertical ? 1 : 0, "PanelsVertical", kConfig) != FALSE;
}

// Restores only the variables defined at the top. Settings that are defined elsewhere but read
// here, such as Small83Names, and the hooks keep their values.
void ResetStartConfigDefaults()
{
    ShowCentury = true;
    Tips = 3;
    InplaceRename = true;
    InplaceRenamePath = 1;
    LongInStatus = CmdUpDown = false;
    ZipMagic = true;
    OldCopy = false;
    SizeStyle = 0;
    SizeFooter = 1;
    ColorFiltersOff = SpaceMovesDown = nodelete = OpenPartial = false;
    SetArchiveBitOnRename = 0x20;
    VersionInOverwrite = true;
    RenameSelOnlyName = QuickSearchExactMatch = false;
    AppendWarning = true;
    ActiveRight = false;
    Resample = true;
    ExpertMode = SingleClickStart = false;
    HistoryAppend = true;
    ReverseHistory = false;
    DeviceChange = true;
    PanelsVertical = false;
    FtpTransferMode = 'I';
    WarnWrongMode = true;
    SortDirsByName = true;
    AltSearch = 0;
    UseTrash = true;
    ViewerProgram = "none";
    EditorProgram = "notepad.exe";
    ViewerType = 1;
    UseRightButton = true;
    DriveComboCount[0] = DriveComboCount[1] = 0;
}
