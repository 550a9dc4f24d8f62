// The connection toolbar under the drive bars while a remote connection is open, the connection
// log file a click on its log list writes, and the checks and saving when the main window is
// about to close.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win16/wintypes.h"

class TWinControl;
class TCustomListBox;
class TMyPanel;
class TLabel;
class TComboBox;
class TButton;
class TCustomPanel;

// The toolbar's controls; the log list belongs to the main form and is kept when the bar goes.
struct TFtpToolbar {
    TCustomPanel* bar = nullptr;
    TLabel* caption = nullptr;
    TLabel* modeLabel = nullptr;
    TComboBox* modeBox = nullptr;
    TButton* disconnect = nullptr;
    TCustomListBox* logList = nullptr;
};
extern TFtpToolbar FtpToolbar;

// What these procedures need of the main form and of units not in the foundation; the form fills
// it at creation.
struct TMainWindowServices {
    HWND mainWindow = 0;
    TWinControl* form = nullptr;
    // Connections (FIXME: filled by the connection sessions; without them none is open).
    std::function<bool()> anyConnectionOpen;
    // The connection layer's answer when the bar may not go (non-zero), 0 when it may.
    std::function<int()> connectionsStillOpen;
    // Work that forbids closing: a file operation or a file search, a search in a viewer.
    std::function<bool()> fileWorkRunning;
    std::function<bool()> viewerSearchRunning;
    // The main window's timers: running flags and killing.
    std::function<bool(int id)> timerRunning;
    std::function<void(int id)> killTimer;
    // Lays the form out again (history buttons, resize).
    std::function<void()> relayout;
    // Hooks the toolbar's controls to the form's handlers.
    std::function<void(TFtpToolbar& bar)> connectToolbar;
    // The command line's history is saved ([Command line history]).
    std::function<void()> saveCommandHistory;
    // The archive temporary folder ("_kv" in %TEMP%, no trailing backslash).
    std::function<std::string()> archiveTempDir;
    // Opens the viewer on a file it deletes itself; answers its window (FIXME: the viewer; 0).
    std::function<HWND(const std::string& file)> openViewerOnTempFile;
    // Tells the 32-bit Properties program to quit.
    std::function<void()> quitPropertiesHelper;
    // Frees the panels' file lists and filter objects (FIXME: filled by the panels).
    std::function<void()> freePanelLists;
};
TMainWindowServices& MainWindowServices();
void ResetMainWindowServices();

// Windows of viewers opened by ShowFtpLog (WM_RELEASEHWNDITEM removes them).
extern std::vector<HWND> ViewerWindowList;

int CreateFtpToolbar();
int RemoveFtpToolbar();
void ShowFtpLog(HWND window, const std::vector<std::string>& lines);
// The name ShowFtpLog writes: "kdftplog.txt" in the folder, or ".000" to ".999" when taken.
std::string FtpLogFileName(const std::string& folder);
bool CanCloseAndSave();
void FreeMainWindowLists();
// Disables or enables the connection items of the form's menu (set by the form).
extern std::function<void(bool enable)> EnableConnectionItems;
