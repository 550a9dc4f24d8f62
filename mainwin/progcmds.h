// The commands that start another program: the command interpreter, the editor on the settings
// files, the browser on the home page or an address, the help file's viewer, and the system
// information.
#pragma once

#include "platform/win16/wintypes.h"

void RunDosCommand(HWND window);
void EditSettingsFilesCommand(HWND window);
void VisitHomePageCommand(HWND window);
void HelpIndexCommand();
void HelpKeyboardCommand();

// The help topic on the keys.
constexpr LONG kKeyboardHelpContext = 420;

// The home page the Help menu opens.
extern const char* const kHomePageUrl;

// Registers the program commands' rows with the dispatcher.
void InstallProgramCommands();
