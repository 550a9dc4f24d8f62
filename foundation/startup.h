// The start-up settings unit: on which Windows the program runs, the primary mouse button, the
// drive root that stands in for "c:\", where the settings files and the help file are, and what
// the command line asks for. Its globals are read-only for the rest of the program.
#pragma once

#include "foundation/settings.h"
#include "platform/win16/wintypes.h"

// Per-side values are indexed by the panel side: 1 = left, 0 = right.
constexpr int kLeftSide = 1;
constexpr int kRightSide = 0;

extern WORD PrimaryButtonKey;
extern WORD SecondaryButtonKey;
// Reads which mouse button is the primary one (the buttons may be swapped).
void ReadMouseButtons();
extern char DefaultDriveRoot[4];
extern BYTE IsWinNT;
extern BYTE IsOS2;
extern BYTE IsWin95OrLater;
extern BYTE IsWin95Family;
extern WORD WindowsVersionNumber;  // major * 256 + minor
extern const char* FloppyCaption35;
extern const char* FloppyCaption525;
// SettingsFilePath lives with the settings helpers (foundation/settings.h).
extern char FtpSettingsFilePath[MAX_PATH];
extern char HelpFilePath[MAX_PATH];
extern char PanelStartPath[2][512];
extern char LastLocalPath[2][MAX_PATH];
extern char LastSelectionMask[MAX_PATH];
extern char FindFilesText[MAX_PATH];
extern std::int16_t StartupDelaySeconds;

// The unit's initialisation (unit 4 of the program start); insideLibrary stops it after the
// version flags, as in the codec library that carries the same unit.
void InitStartupEnvironment(bool insideLibrary = false);
// Steps of the initialisation: the version flags (IsWinNT, IsOS2, WindowsVersionNumber,
// IsWin95OrLater, IsWin95Family) from the system's version and flags.
void InitWindowsVersionFlags();
void LocateSettingsFiles();
// The same for a given module file name (a Windows path).
void LocateSettingsFilesOf(const char* moduleFileName);
void ParseCommandLine();
// Parses one command-line text (what ParseCommandLine builds from the parameters).
void ParseCommandLineText(const char* text);
void ResolveProgramDirPath(char* path, const char* moduleFileName);
void InitDefaultDriveRoot();
void ChooseFloppyCaptions();
void FreeStartupBuffers();
