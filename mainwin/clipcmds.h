// Names and paths to the clipboard or a text file: the selected entries' names (alone, with the
// panel path, or with the network name of a mapped drive) and a panel's path.
#pragma once

#include <string>
#include <vector>

#include "foundation/panelstate.h"
#include "platform/win16/wintypes.h"

// A local path on a mapped network drive as its network name ("\\server\share\..."); other paths
// unchanged.
std::string ToNetworkPath(const std::string& path);
// The text of the names of the selected entries (the cursor entry when none is) in a mode: 0 the
// name alone, 1 with the panel path, 2 with the network name. Empty when there is nothing to name.
// hostPaths gets the host paths of the entries of a local panel.
std::string SelectedNamesText(PanelSide side, int mode, bool wholeNames, std::vector<std::string>* hostPaths);
// Commands 2017, 2018, 2021 (no file) and 2031 (file): negative when nothing was named.
int CopyNamesToClipboard(HWND owner, PanelSide side, int mode, const char* listFile);
// Commands 2029 (the active side) and 2030 (the other side).
void CopyPathToClipboardCommand(PanelSide side);

void InstallClipboardCommands();
