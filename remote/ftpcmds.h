// The connection commands of the main window (rows 550 to 556 and 2300), the panel-side slot
// queries, the show-hidden switch for every connection, the keep-alive timer of idle FTP
// connections and the parallel-cable dialog; and the installer that fills every seam the panels
// and the foundation have for the connections.
#pragma once

#include <string>

#include "foundation/panelstate.h"
#include "platform/win16/wintypes.h"

// The main window's keep-alive timer.
constexpr UINT KeepAliveTimerId = 12;
constexpr UINT KeepAliveTimerPeriod = 5000;

[[nodiscard]] bool IsPanelBusy(PanelSide side);
// The side shows a connection drive and that slot is connected.
[[nodiscard]] bool IsPanelConnected(PanelSide side);
void AbortPanelTransfer(PanelSide side);
void ApplyShowHiddenFiles(HWND owner, bool flag);
void StartKeepAliveTimer(HWND owner);
void KeepAliveTimerTick(HWND owner);

bool CableLinkCommand(HWND owner, PanelSide side);
// The disconnect button (command 552): closes the active panel's connection, else the other
// panel's, else all of them.
void DisconnectPanels(HWND window);

// An open connection to the same host and user that the other side does not show reused, else
// the URL (with its proxy prefix) opened in the side, with the connection toolbar.
void OpenConnectionPlace(HWND window, PanelSide side, const std::string& url);
// A stored connection opened in a side (with the connection toolbar); false when it did not open.
bool OpenStoredConnection(HWND window, PanelSide side, const std::string& sessionName);
// A changed copy of a remote file (sourcePath "d:/dir/name") uploaded back to its folder on the
// active panel's connection to the same host, when the user says so; false when nothing was
// uploaded.
bool UploadChangedCopy(HWND window, const std::string& connection, const std::string& sourcePath,
                       const std::string& copy, const std::string& remoteName);

// Registers rows 550 to 556 and 2300 (the later command units, when the main form is made).
void InstallRemoteCommands();
// Registers what the panels and the foundation ask of the connections (once, at the program's
// start).
void InstallRemoteSeams();
