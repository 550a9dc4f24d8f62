// User commands: an entry of [user], [DirMenu] or a button bar (cmd%i, param%i, path%i, iconic%i)
// runs an internal command (CD, FTPOPEN, ZIPFROMLIST, CM_LIST) or starts a program with its
// parameters expanded from the two panels (%p, %P, %n, %N, ... and the list files %L, %l, %F,
// %f, %D, %d). Programs start without a shell: the expanded parameters become the program's
// arguments by the Windows command-line rules.
#pragma once

#include <functional>
#include <string>

#include "foundation/execreport.h"
#include "foundation/panelstate.h"
#include "platform/win16/wintypes.h"

// The panel state a parameter expansion reads (filled from the panels by UserCommandInputOf).
struct TUserCommandInput {
    std::string activeDirLong;     // with a trailing "\" (tree view: plus the directory under the cursor)
    std::string activeDirShort;    // 8.3 form, trailing "\"
    std::string otherDirLong;
    std::string otherDirShort;
    std::string fileLong;          // the file ("" when none; ".." counts as none)
    std::string fileShort;
    std::string targetLong;        // the other panel's entry under the cursor
    std::string targetShort;
    std::string listFile;          // the list file's name, when one was made
};

// Whether the placeholder letter is present in text: an odd number of "%" directly before it.
bool ContainsPlaceholder(const char* text, char placeholder);
// Expands the parameters (at most 259 characters) from left to right.
std::string ExpandUserParameters(const std::string& params, const TUserCommandInput& input);
// The list file's flags from the parameters: any list placeholder, short names, names without
// path, OEM characters.
struct TListFileFlags {
    bool wanted = false;
    bool shortNames = false;
    bool namesOnly = false;
    bool oem = false;
};
TListFileFlags ListFileFlagsOf(const char* params);

// The shell verb for files of an extension ("open" when nothing better is known); found tells
// whether the registration database or, failing it, the desktop's MIME associations know it.
std::string GetDefaultVerbForExt(const char* extension, bool* found = nullptr);
// The default verb of a class key's "shell" key: its default value when that verb's key exists,
// else "Open" when "open" exists, else its first sub-key; empty and found false when the class has
// no "shell" key or it names no verb.
std::string GetDefaultShellVerb(const char* classKey, bool* found = nullptr);
// Whether the desktop has an application for a file (its MIME type by name and contents), and for
// files of an extension (the MIME types of its name, without the dot).
bool DesktopKnowsFile(const char* windowsPath);
bool DesktopKnowsExtension(const char* extension);

// Shows a folder (or a folder and mask) in a side, as the internal "CD" does.
void ChangeSideToFolder(PanelSide side, const std::string& folder);

// Runs entry index of section of iniFile (the settings file when nullptr).
void StartUserCommand(HWND window, const char* iniFile, const char* section, int index, bool clickMode);
// A cm_ name or number posts WM_EXECCOMMAND to window (701-898 do nothing); anything else runs
// StartUserCommand.
void RunUserMenuEntry(HWND window, int index, bool clickMode, const char* iniFile = nullptr,
                      const char* section = "user");
