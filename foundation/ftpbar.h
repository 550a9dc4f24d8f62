// The connection toolbar under the drive bars while a remote connection is open, the connection
// log file a click on its log list writes, and the checks and saving when the main window is
// about to close.
#pragma once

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

// These procedures reach the main form, the connections and the viewer through the main-form port
// (foundation/mainport.h).

// Windows of viewers opened by ShowFtpLog (WM_RELEASEHWNDITEM removes them).
extern std::vector<HWND> ViewerWindowList;

int CreateFtpToolbar();
int RemoveFtpToolbar();
void ShowFtpLog(HWND window, const std::vector<std::string>& lines);
// The name ShowFtpLog writes: "kdftplog.txt" in the folder, or ".000" to ".999" when taken.
std::string FtpLogFileName(const std::string& folder);
bool CanCloseAndSave();
void FreeMainWindowLists();
