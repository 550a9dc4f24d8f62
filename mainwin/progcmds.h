// The commands that start another program: the command interpreter, the editor on the settings
// files, the browser on the home page or an address, the help file's viewer, and the system
// information.
#pragma once

#include <string>

#include "platform/win16/wintypes.h"

void RunDosCommand(HWND window);
void EditSettingsFilesCommand(HWND window);
void VisitHomePageCommand(HWND window);
void HelpIndexCommand();
void HelpKeyboardCommand();
bool OpenUrl(HWND window, const char* url, int show);
LONG ReadHkcrValueAt(const char* subKey, char* out);
// The browser command line of a registered command: cut at "%1" (with its quotes), then a blank
// and the address as one argument.
std::string BrowserCommandLine(const std::string& registered, const std::string& url);

// The help topic on the keys.
constexpr LONG kKeyboardHelpContext = 420;

// The home page the Help menu opens.
extern const char* const kHomePageUrl;

// Registers the program commands' rows with the dispatcher.
void InstallProgramCommands();
