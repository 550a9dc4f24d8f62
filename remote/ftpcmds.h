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

// Registers rows 550 to 556 and 2300 (the later command units, when the main form is made).
void InstallRemoteCommands();
// Registers what the panels and the foundation ask of the connections (once, at the program's
// start).
void InstallRemoteSeams();
