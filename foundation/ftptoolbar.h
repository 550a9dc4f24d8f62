// The connection toolbar under the drive bars while a remote connection is open, and the list of
// the viewer windows the program opened (the main window releases them when it goes).
#pragma once

#include <vector>

#include "platform/win16/wintypes.h"

class TCustomListBox;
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

// Windows of viewers opened for the program (WM_RELEASEHWNDITEM removes them).
extern std::vector<HWND> ViewerWindowList;

// The toolbar is built and laid out through the main-form port (foundation/mainport.h): the
// form's relayout arranges it and hooks its controls to the form's handlers.
int CreateFtpToolbar();
int RemoveFtpToolbar();
