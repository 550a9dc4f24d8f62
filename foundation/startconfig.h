// The start-up configuration: the settings the program keeps in memory for the whole run, read
// when the main form is first shown and again after the options dialog, and the panels' paths and
// view settings ([left], [right]) that are written back when the program closes. Each global holds
// the value of a program that has read no settings file until LoadConfiguration runs. A few values
// read here live with the unit that uses them: Small83Names (masks), SortUpper (file list),
// OneHourDif and ShowAmPm (dates); the panels' own records are in panelstate.h.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/settings.h"
#include "platform/win16/wintypes.h"

// ---- the values kept for the run ([Configuration] unless named) ----
extern bool ShowCentury;            // 1: four-digit years
extern BYTE Tips;                   // tooltip mode of the button bar; bit 2 the drive bar's hints
extern bool InplaceRename;
extern BYTE InplaceRenamePath;      // 0 never, 1 slow second click, 2 click changes to a component
extern bool AlwaysToRoot;           // 0: "X:" alone goes to the drive's current directory
extern bool LongInStatus;
extern bool CmdUpDown;
extern bool ZipMagic;               // 1: only a file (not a folder) named like an archive opens
extern bool UseFindForTime;
extern bool OldStyleTree;
extern bool oldcopy;
extern bool oldstyledir;
extern bool BrushForCursor;
extern std::int16_t SizeStyle;      // 0: bytes (panel rows)
extern std::int16_t SizeFooter;     // 1: kilobytes (status and info lines)
extern bool longnamestodos;
extern bool ColorFiltersOff;        // set when ColorFilters is 0
extern bool spacemovesdown;
extern bool autotreechange;
extern bool nodelete;               // [Packer] nodelete: keep the output of a failed member
extern bool OpenPartial;            // [Packer] OpenPartial: list a ZIP without its directory end
extern WORD SetArchiveBitOnRename;  // 0x20 or 0
extern bool VersionInOverwrite;
extern bool RenameSelOnlyName;
extern std::int16_t BriefViewWidthLimit;  // 0 = none
extern bool QuickSearchExactMatch;
extern bool AppendWarning;
extern bool ActiveRight;
extern bool Resample;
extern bool ExpertMode;             // [Packer] ExpertMode
extern bool DirsInFooter;
extern std::string NoRereadDrives;  // noreread, at most 31 letters, upper-cased
extern std::string CDDrives;        // driveisCD, at most 26 letters, upper-cased
extern bool SingleClickStart;
extern bool HistoryAppend;
extern bool ReverseHistory;
extern bool DeviceChange;
extern bool DirBrackets;
extern bool PanelsVertical;
extern char FtpTransferMode;        // the connections' default transfer mode: 'I', 'A' or 'X'
extern bool WarnWrongMode;
extern bool SortDirsByName;
extern bool Netwarebugfix;          // set when the key is not 1
extern BYTE AltSearch;
extern bool MarkDirectories;
extern bool CountMarked;
extern BYTE CountSpace;
extern bool UseTrash;
extern std::string ViewerProgram;   // "none" when empty
extern std::string EditorProgram;
extern WORD Viewertype;
extern bool ZIPlikeDirectory;       // [Packer] ZIPlikeDirectory
extern bool UseRightButton;
extern BYTE ShowHiddenSystem;       // attribute mask of listed entries: 0x21, or 0x27 with the key 1
extern std::int16_t Showicons;      // 2
extern BYTE ShowEXEandLNKicons;     // 2
// [Configuration] Allowed, upper-cased; empty = all. Read by the main form when it is created.
extern std::string AllowedDrives;

// Drive combo item counts remembered by LoadConfiguration.
extern int DriveComboCount[2];

// The start's configuration in two halves around the sides' own settings (panels/panelsettings):
// the values, the command line's history, the programs and viewers; then the drive lists' item
// counts, the start menu, the menu items and the icon settings.
void ReadStartValues();
void ApplyStartValues();
// One value of the settings file.
int ReadSettingInt(const char* section, const char* key, int defaultValue);
std::string ReadSettingText(const char* section, const char* key, const char* defaultValue, int room);
bool SavePanelSettings(bool force);
// The section of a side: "left" for 1, "right" for 0.
const char* PanelSettingsSection(int side);
// The programs filter of "show" = 2.
constexpr const char* kProgramsFilter = "*.EXE;*.COM;*.BAT;*.PIF";

// Puts every value above back to its default (tests).
void ResetStartConfig();
