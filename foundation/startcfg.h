// The start-up configuration: the settings the program keeps in memory for the whole run, read
// when the main form is first shown and again after the options dialog, and the panels' paths and
// view settings ([left], [right]) that are written back when the program closes.
#pragma once

#include <functional>
#include <string>

#include "foundation/settings.h"
#include "platform/win16/wintypes.h"

class TMenuItem;

// ---- the values kept for the run ([Configuration] unless named) ----
extern bool ShowCentury;
extern BYTE Tips;                   // tooltip mode of the button bar; bit 2 the drive bar's hints
extern bool InplaceRename;
extern BYTE InplaceRenamePath;      // 0 never, 1 slow second click, 2 click changes to a component
extern bool LongInStatus;
extern bool CmdUpDown;
extern bool ZipMagic;
extern bool OldCopy;
extern WORD SizeStyle;
extern WORD SizeFooter;
extern bool ColorFiltersOff;        // set when ColorFilters is 0
extern bool SpaceMovesDown;
extern bool nodelete;               // [Packer] nodelete: keep the output of a failed member
extern bool OpenPartial;            // [Packer] OpenPartial: list a ZIP without its directory end
extern WORD SetArchiveBitOnRename;  // 0x20 or 0
extern bool VersionInOverwrite;
extern bool RenameSelOnlyName;
extern bool QuickSearchExactMatch;
extern bool AppendWarning;
extern bool ActiveRight;
extern bool Resample;
extern bool ExpertMode;             // [Packer] ExpertMode
extern bool SingleClickStart;
extern bool HistoryAppend;
extern bool ReverseHistory;
extern bool DeviceChange;
extern bool PanelsVertical;
extern char FtpTransferMode;        // the connections' default transfer mode: 'I', 'A' or 'X'
extern bool WarnWrongMode;
extern bool SortDirsByName;
extern BYTE AltSearch;
extern bool UseTrash;
extern std::string ViewerProgram;   // "none" when empty
extern std::string EditorProgram;
extern WORD ViewerType;
extern bool UseRightButton;

// What the configuration needs of the main form; the form fills it at creation.
struct TStartConfigServices {
    TMenuItem* menu = nullptr;                 // the main menu's root
    ComboItems* commandHistory = nullptr;      // the command line's items
    // Fills the side's drive list (the panels' drive list; nothing by default).
    std::function<void(int side)> fillDriveCombo;
    // The side's drive list's item count.
    std::function<int(int side)> driveComboCount;
    // The side's column header: selected section and arrow direction (+1 / -1).
    std::function<void(int side, int section, int arrow)> setHeaderSort;
    // The Start menu (built-in: its two Change items).
    std::function<void()> buildStartMenu;
    // Takes the items of functions this edition does not have out of the menu.
    std::function<void(TMenuItem* menu)> removeUnavailableMenuItems;
    // Whether a connection slot ("0:" to "9:") path is given (connections are not built).
    std::function<bool(const char* path)> isConnectionPath;
};
TStartConfigServices& StartConfigServices();
void ResetStartConfigServices();

// Drive combo item counts remembered by LoadConfiguration.
extern int DriveComboCount[2];

void LoadConfiguration();
void LoadPanelSettings(int side);
bool SavePanelSettings(bool force);
// The section of a side: "left" for 1, "right" for 0.
const char* PanelSettingsSection(int side);
// The programs filter of "show" = 2.
constexpr const char* kProgramsFilter = "*.EXE;*.COM;*.BAT;*.PIF";

// Puts every value above back to its default (tests).
void ResetStartConfigDefaults();
