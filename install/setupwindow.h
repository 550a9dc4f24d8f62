// The setup program's entry, its one main window and the three modal dialogs before the install
// run: the language, the 16-bit and/or 32-bit files, and the target folder (with a folder
// browser). The window covers the screen with a dark blue background that shows the program's
// name and a footer line; it owns every dialog and message box of the setup and receives the
// start message of the run.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/win16/wintypes.h"

class QPainter;
class QRect;

// The window's messages of its own: the run starts; the setup information is read.
constexpr UINT WM_SETUPSTART = 0x0400 + 1;
constexpr UINT WM_SETUPREAD = 0x0400 + 2;

// Program entry: the shared units, then the window; the exit code.
int InstallerMain(int argc, char** argv);
// Registers the class, creates and shows the window, runs the message loop; the WM_QUIT code.
int RunSetupWindow();
LRESULT SetupWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Reads the setup information and runs the dialogs; posts the start or the end.
void ReadSetupInformation();
bool ChooseLanguage();
bool ChooseVersion();
void BrowseForTargetFolder(HWND dialog);
// The name, with its shadow, and the footer line over the client rectangle.
void PaintSetupBackground(QPainter& painter, const QRect& client, int screenWidth);
// The two font heights for a screen width.
std::pair<int, int> SetupFontHeights(int screenWidth);

// The setup program's own file (a Windows path): where kvsetup.inf is looked for.
void SetSetupProgramPath(const std::string& windowsPath);

// The folder browser (a host folder dialog); tests answer it. The answer is a Windows path.
using FolderBrowser = std::function<std::optional<std::string>(const std::string& title, const std::string& start)>;
void SetFolderBrowserForTests(FolderBrowser browser);
