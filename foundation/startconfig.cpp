/*
 * Loads the settings into globals that the rest of the program reads directly, and writes the
 * panels' state back to the settings file. ReadStartValues fills most globals from the main
 * settings file and two of them from the connections' own file; ApplyStartValues runs later,
 * because it counts the drive lists' items and works on the menu through the hooks of
 * MainFormPort. The settings paths and Windows version flags must be set before the first read,
 * since they decide which file is opened and how two of the values come out. SavePanelSettings
 * takes its data from PanelState and the panels' directories; of the globals here it writes only
 * PanelsVertical.
 */
#include "foundation/startconfig.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "foundation/datetime.h"
#include "foundation/fileio.h"
#include "foundation/filelist.h"
#include "foundation/filelistbox.h"
#include "foundation/mainport.h"
#include "foundation/mainprocs.h"
#include "foundation/masks.h"
#include "foundation/menuwalk.h"
#include "foundation/general.h"
#include "foundation/panelaccess.h"
#include "foundation/startup.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win16/codepage.h"
#include "platform/win16/profile.h"

// These initial values are repeated in ResetStartConfig, so a changed default has to be changed in
// both places.
bool ShowCentury = true;
BYTE Tips = 3;
bool InplaceRename = true;
BYTE InplaceRenamePath = 1;
bool AlwaysToRoot = false;
bool LongInStatus = false;
bool CmdUpDown = false;
bool ZipMagic = true;
bool UseFindForTime = false;
bool OldStyleTree = false;
bool oldcopy = false;
bool oldstyledir = false;
bool BrushForCursor = false;
std::int16_t SizeStyle = 0;
std::int16_t SizeFooter = 1;
bool longnamestodos = false;
bool ColorFiltersOff = false;
bool spacemovesdown = false;
bool autotreechange = false;
bool nodelete = false;
bool OpenPartial = false;
WORD SetArchiveBitOnRename = 0x20;
bool VersionInOverwrite = true;
bool RenameSelOnlyName = false;
std::int16_t BriefViewWidthLimit = 0;
bool QuickSearchExactMatch = false;
bool AppendWarning = true;
bool ActiveRight = false;
bool Resample = true;
bool ExpertMode = false;
bool DirsInFooter = true;
std::string NoRereadDrives;
std::string CDDrives;
bool SingleClickStart = false;
bool HistoryAppend = true;
bool ReverseHistory = false;
bool DeviceChange = true;
bool DirBrackets = true;
bool PanelsVertical = false;
char FtpTransferMode = 'I';
bool WarnWrongMode = true;
bool SortDirsByName = true;
bool Netwarebugfix = false;
BYTE AltSearch = 0;
bool MarkDirectories = false;
bool CountMarked = true;
BYTE CountSpace = 1;
bool UseTrash = true;
std::string ViewerProgram = "none";
std::string EditorProgram = "notepad.exe";
WORD Viewertype = 1;
bool ZIPlikeDirectory = true;
bool UseRightButton = true;
BYTE ShowHiddenSystem = 0x21;
std::int16_t Showicons = 2;
BYTE ShowEXEandLNKicons = 2;
std::string AllowedDrives;

int DriveComboCount[2] = {0, 0};

namespace {

constexpr const char* kConfig = "Configuration";

// The item count of the side's drive list (after the panels filled it); 0 without one.
int DriveComboItems(int side)
{
    const TComboBox* combo = PanelState[side].Controls.DriveCombo;
    return combo != nullptr ? combo->ItemCount() : 0;
}


// The path is looked up at each call, not stored, so a settings file chosen at start-up by the
// command line or the program directory is the one read here.
int ReadInt(const char* section, const char* key, int defaultValue, const char* file = nullptr)
{
    return ReadIniLong(section, key, defaultValue, file != nullptr ? file : SettingsFilePath);
}

// Any nonzero number counts as on, so 2 or -1 also gives true; the settings compared with 1
// further down are stricter.
bool Flag(const char* key, int defaultValue) { return ReadInt(kConfig, key, defaultValue) != 0; }

// Returns at most room characters; a longer value is cut. The default is used when the key is
// missing, while a key that is present but blank gives an empty text.
std::string ReadText(const char* section, const char* key, const char* defaultValue, int room,
                     const char* file = nullptr)
{
    // One byte more than room, because the size passed to the profile call includes the
    // terminating zero.
    std::string buffer(static_cast<size_t>(room) + 1, '\0');
    GetPrivateProfileString(section, key, defaultValue, buffer.data(), room + 1,
                            file != nullptr ? file : SettingsFilePath);
    // Drops the unused zero bytes behind the text; otherwise empty() and comparisons would see the
    // full buffer length.
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

// The order matters in places: InplaceRename and CountMarked are read before the values that
// derive from them.
void ReadConfigurationValues()
{
    ShowCentury = Flag("ShowCentury", 1);
    Tips = static_cast<BYTE>(ReadInt(kConfig, "Tips", 3));
    // Without the key the default follows the system: off on NT, on elsewhere.
    Small83Names = Flag("Small83Names", IsWinNT ? 0 : 1);
    InplaceRename = Flag("InplaceRename", 1);
    // Without its own key this follows the switch just read: InplaceRename=0 gives 0, otherwise 1.
    // An explicit number is taken even when InplaceRename is off.
    InplaceRenamePath = static_cast<BYTE>(ReadInt(kConfig, "InplaceRenamePath", InplaceRename ? 1 : 0));
    AlwaysToRoot = Flag("AlwaysToRoot", 0);
    LongInStatus = Flag("LongInStatus", 0);
    CmdUpDown = Flag("CmdUpDown", 0);
    ZipMagic = Flag("ZipMagic", 1);
    UseFindForTime = Flag("UseFindForTime", 0);
    OldStyleTree = Flag("OldStyleTree", 0);
    SortUpper = static_cast<BYTE>(ReadInt(kConfig, "SortUpper", 0));
    oldcopy = Flag("oldcopy", 0);
    oldstyledir = Flag("oldstyledir", 0);
    BrushForCursor = Flag("BrushForCursor", 0);
    SizeStyle = static_cast<std::int16_t>(ReadInt(kConfig, "SizeStyle", 0));
    SizeFooter = static_cast<std::int16_t>(ReadInt(kConfig, "SizeFooter", 1));
    longnamestodos = Flag("longnamestodos", 0);
    // The key is stored inverted: ColorFilters=0 sets the flag, and a missing key leaves it clear.
    ColorFiltersOff = ReadInt(kConfig, "ColorFilters", 1) == 0;
    spacemovesdown = Flag("spacemovesdown", 0);
    autotreechange = Flag("autotreechange", 0);
    OneHourDif = Flag("1hourdif", 0);
    nodelete = ReadInt("Packer", "nodelete", 0) != 0;
    OpenPartial = ReadInt("Packer", "OpenPartial", 0) != 0;
    // Held as the archive attribute bit rather than as a bool, so it can be merged into a file's
    // attributes directly.
    SetArchiveBitOnRename = Flag("SetArchiveBitOnRename", 1) ? 0x20 : 0;
    VersionInOverwrite = Flag("VersionInOverwrite", 1);
    RenameSelOnlyName = Flag("RenameSelOnlyName", 0);
    BriefViewWidthLimit = static_cast<std::int16_t>(ReadInt(kConfig, "BriefViewWidthLimit", 0));
    QuickSearchExactMatch = Flag("QuickSearchExactMatch", 0);
    AppendWarning = Flag("AppendWarning", 1);
    ActiveRight = Flag("ActiveRight", 0);
    Resample = Flag("Resample", 1);
    ExpertMode = ReadInt("Packer", "ExpertMode", 0) != 0;
    ShowAmPm = Flag("ShowAMPM", 0);
    DirsInFooter = Flag("DirsInFooter", 1);
    NoRereadDrives = kvwin::UpperText(ReadText(kConfig, "noreread", "", 31));
    CDDrives = kvwin::UpperText(ReadText(kConfig, "driveisCD", "", 26));
    SingleClickStart = Flag("SingleClickStart", 0);
    HistoryAppend = Flag("HistoryAppend", 1);
    ReverseHistory = Flag("ReverseHistory", 0);
    DeviceChange = Flag("DeviceChange", 1);
    DirBrackets = Flag("DirBrackets", 1);
    PanelsVertical = Flag("PanelsVertical", 0);
    // Only the first letter counts, in either case: "ascii" gives 'A'. With a missing, blank or
    // other value the mode keeps what it had before, which is 'I' in a fresh process.
    const std::string mode = kvwin::UpperText(ReadText("General", "transfermode", "", 511, FtpSettingsFilePath));
    if (!mode.empty() && (mode[0] == 'I' || mode[0] == 'A' || mode[0] == 'X'))
        FtpTransferMode = mode[0];
    WarnWrongMode = ReadInt("General", "WarnWrongMode", 1, FtpSettingsFilePath) != 0;
    SortDirsByName = Flag("SortDirsByName", 1);
    Netwarebugfix = ReadInt(kConfig, "Netwarebugfix", 0) != 1;
    AltSearch = static_cast<BYTE>(ReadInt(kConfig, "AltSearch", 0));
    MarkDirectories = Flag("MarkDirectories", 0);
    CountMarked = Flag("CountMarked", 1);
    // The missing key reads as 2, meaning "follow CountMarked": with CountMarked=0 the result is
    // 0, otherwise 1. An explicit 0 gives 0 and any other number, such as 1 or 5, gives 1.
    const int countSpace = ReadInt(kConfig, "CountSpace", 2);
    CountSpace = countSpace == 0 ? 0 : countSpace == 2 ? (CountMarked ? 1 : 0) : 1;
    // The key alone is not enough: before Windows 95 this stays false even with UseTrash=1.
    UseTrash = Flag("UseTrash", 1) && IsWin95OrLater;
}

void ReadProgramsAndViews()
{
    ViewerProgram = ReadText(kConfig, "Viewer", "none", 511);
    // Catches a key that is present but blank, for which the profile call does not supply the
    // default.
    if (ViewerProgram.empty())
        ViewerProgram = "none";
    EditorProgram = ReadText(kConfig, "Editor", "notepad.exe", 511);
    // A missing key gives notepad.exe, but a blank one means no editor and becomes "none".
    if (EditorProgram.empty())
        EditorProgram = "none";
    Viewertype = static_cast<WORD>(ReadInt(kConfig, "Viewertype", 1));
    ZIPlikeDirectory = ReadInt("Packer", "ZIPlikeDirectory", 1) == 1;
    UseRightButton = ReadInt(kConfig, "UseRightButton", 1) == 1;
    // 0x27 is 0x21 plus the hidden (0x02) and system (0x04) attribute bits. Only the exact value 1
    // adds them.
    ShowHiddenSystem = ReadInt(kConfig, "ShowHiddenSystem", 0) == 1 ? 0x27 : 0x21;
}

}  // namespace

// Every number other than 1 gives "right", so there is no error result for a bad side.
const char* PanelSettingsSection(int side) { return side == 1 ? "left" : "right"; }

// May run again during the session; apart from the transfer mode, each value is then replaced by
// the file's setting or its default.
void ReadStartValues()
{
    ReadConfigurationValues();
    const TMainFormPort& port = MainFormPort();
    if (port.commandHistory != nullptr)
        LoadHistory(*port.commandHistory, "Command line history", nullptr);
    ReadProgramsAndViews();
}

// Call it after the drive lists are filled, or the counts remembered here are those of empty
// lists. Each hook and the menu may be absent and is then skipped.
void ApplyStartValues()
{
    const TMainFormPort& port = MainFormPort();
    for (int side = 0; side < 2; ++side)
        DriveComboCount[side] = DriveComboItems(side);
    if (port.buildStartMenu)
        port.buildStartMenu();
    if (port.removeUnavailableMenuItems && port.menu != nullptr)
        port.removeUnavailableMenuItems(port.menu);
    if (port.menu != nullptr)
        EnableConnectionMenuItems(port.menu, false);
    Showicons = static_cast<std::int16_t>(ReadInt(kConfig, "Showicons", 2));
    ShowEXEandLNKicons = static_cast<BYTE>(ReadInt(kConfig, "ShowEXEandLNKicons", 2));
}

// Gives other units the file-local reader, always on the main settings file.
int ReadSettingInt(const char* section, const char* key, int defaultValue)
{
    return ReadInt(section, key, defaultValue);
}

std::string ReadSettingText(const char* section, const char* key, const char* defaultValue, int room)
{
    return ReadText(section, key, defaultValue, room);
}

// With force, everything is written whatever the Savepath and Savepanels keys say. Without it,
// each key governs its own part and a missing key means save. The result is false when the view
// part is skipped; otherwise it reflects only the final write, not the earlier ones.
bool SavePanelSettings(bool force)
{
    if (force || ReadInt(kConfig, "Savepath", 1) != 0) {
        for (int side : {1, 0}) {
            std::string dir = GetPanelDir(static_cast<PanelSide>(side));
            // A panel without a directory stores the default drive's root, so the next start does
            // not find an empty path.
            if (dir.empty())
                dir = DefaultDriveRoot;
            WriteIniString(PanelSettingsSection(side), "path", dir.c_str());
        }
    }
    if (!force && ReadInt(kConfig, "Savepanels", 1) == 0)
        return false;
    for (int side : {0, 1}) {
        const char* section = PanelSettingsSection(side);
        const TPanelState& panel = PanelState[side];
        // While the panel's result-list mark is set, its current view mode is temporary, so the
        // mode to be restored is stored instead.
        const BYTE view = panel.ResultListMark != 0 ? panel.RestoreViewMode : panel.ViewMode;
        WriteIniInt(view, "ShowAllDetails", section);
        // Stored as 2 for the programs filter, 3 for a user filter and 1 for everything else.
        WriteIniInt(panel.FilterKind == fkPrograms ? 2 : panel.FilterKind == fkUser ? 3 : 1, "show", section);
        // Columns from 100 up are not stored. Passing a null value deletes the key, so an older
        // sort order is not picked up at the next start.
        if (panel.SortColumn < 100)
            WriteIniInt(panel.SortColumn, "sortorder", section);
        else
            WritePrivateProfileString(section, "sortorder", nullptr, SettingsFilePath);
        WriteIniInt(panel.Descending, "negative Sortorder", section);
    }
    return WriteIniInt(PanelsVertical ? 1 : 0, "PanelsVertical", kConfig) != FALSE;
}

// Covers only the globals defined here; Small83Names, SortUpper, OneHourDif and ShowAmPm, which
// ReadConfigurationValues also sets, keep their values.
void ResetStartConfig()
{
    ShowCentury = true;
    Tips = 3;
    InplaceRename = true;
    InplaceRenamePath = 1;
    AlwaysToRoot = LongInStatus = CmdUpDown = false;
    ZipMagic = true;
    UseFindForTime = OldStyleTree = oldcopy = oldstyledir = BrushForCursor = false;
    SizeStyle = 0;
    SizeFooter = 1;
    longnamestodos = ColorFiltersOff = spacemovesdown = autotreechange = nodelete = OpenPartial = false;
    SetArchiveBitOnRename = 0x20;
    VersionInOverwrite = true;
    RenameSelOnlyName = false;
    BriefViewWidthLimit = 0;
    QuickSearchExactMatch = false;
    AppendWarning = true;
    ActiveRight = false;
    Resample = true;
    ExpertMode = false;
    DirsInFooter = true;
    NoRereadDrives.clear();
    CDDrives.clear();
    SingleClickStart = false;
    HistoryAppend = true;
    ReverseHistory = false;
    DeviceChange = true;
    DirBrackets = true;
    PanelsVertical = false;
    FtpTransferMode = 'I';
    WarnWrongMode = true;
    SortDirsByName = true;
    Netwarebugfix = false;
    AltSearch = 0;
    MarkDirectories = false;
    CountMarked = true;
    CountSpace = 1;
    UseTrash = true;
    ViewerProgram = "none";
    EditorProgram = "notepad.exe";
    Viewertype = 1;
    ZIPlikeDirectory = true;
    UseRightButton = true;
    ShowHiddenSystem = 0x21;
    Showicons = 2;
    ShowEXEandLNKicons = 2;
    AllowedDrives.clear();
    DriveComboCount[0] = DriveComboCount[1] = 0;
}
