// The state of one setup run and the setup program's texts.
//
// The setup program speaks German, French or English: the language number chosen from the setup
// information file selects the text of every message (2 German, 3 French, any other English).
// Its texts are built in; it reads no language file of the file manager.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win16/wintypes.h"

// The result of installing one entry or one archive.
enum InstallResult : std::int16_t {
    InstallDone = 0,
    InstallHandled = 1,       // a failure of an "S" or "W" entry, already reported
    InstallSameFile = -1,     // source and destination are the same file
    InstallReadError = -2,    // the source cannot be read (also a refused source name)
    InstallWriteError = -3,   // the destination cannot be written (also a refused destination)
    InstallCancelled = -4,
    InstallDiskFull = -5,
};

// Where an installed file goes.
enum class InstallKind : char { Target = 'T', Windows = 'W', System = 'S' };

struct SetupRunState {
    WORD languageNumber = 1;
    char languageCode = 0;        // 0: the language has none
    WORD versionMask = 0;         // bit 0: 16-bit files, bit 1: 32-bit files
    std::string languageFile;     // empty: every language file
    std::string infPath;          // the setup information file
    std::string sourceFolder;     // ends with '\'
    std::string targetFolder;     // the folder the user chose
    // The folder the run writes the target's files into: the staging folder beside the target
    // (ends with '\'). Files of the target land only below it.
    std::string installRoot;
    std::string programName, copyright, caption;
    std::string oldShell = "progman.exe";
    bool shellReleased = false;
    bool restart = false;
    DWORD done = 0, total = 0;
    std::int16_t lastResult = 0;
    std::string errorFile;        // the file named by "Error writing %s!"
    // The language sections, "?" replaced by the language code once it is chosen.
    std::string installSection = "install?", groupSection = "Group?", iniSection = "ini?";
    // The earlier target from Ini of Destination: file, section, key (all three, or none).
    std::string destIniFile, destIniSection, destIniKey;
    HWND setupWindow = 0;
    bool longNames = true;
    bool newShell = true;
};

SetupRunState& SetupRun();

// The setup program's texts.
enum class SetupText {
    DirectoryExists, BackupData, InstallingFile, ErrorReading, ErrorWriting, Aborted, DiskFull,
    CreateGroupQuestion, CreatingGroup, NotSuccessful, RestartQuestion, Successful,
    CouldNotInstallWindows, CouldNotInstallSystem, AlreadyRunning, CouldNotClose, AllLanguages,
    TargetPrompt, BrowseTitle, ProgmanNoAnswer, ProgmanCaption, CouldNotCreateGroup, GroupCaption,
    VersionLabel, VersionNote, TargetNotPrivate,
};

// The text in the run's language; %s (when given) is replaced by arg.
std::string SetupString(SetupText text, const std::string& arg = "");

// A message box of the setup program, owned by owner (0: the setup window); the answer.
int SetupMessage(HWND owner, const std::string& text, const std::string& caption, UINT type);
