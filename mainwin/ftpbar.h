// The connection log file a click on the connection toolbar's log list writes, and the checks and
// saving when the main window is about to close. The toolbar itself is built below the main window
// (foundation/ftptoolbar.h), where the connections build it.
#pragma once

#include <string>
#include <vector>

#include "foundation/ftptoolbar.h"
#include "platform/win16/wintypes.h"

void ShowFtpLog(HWND window, const std::vector<std::string>& lines);
// The name ShowFtpLog writes: "kdftplog.txt" in the folder, or ".000" to ".999" when taken.
std::string FtpLogFileName(const std::string& folder);
bool CanCloseAndSave();
void FreeMainWindowLists();
