// Opening a connection in a free slot and showing it in a panel (from a URL, the quick-connect
// dialog, a stored session, or as a copy of another slot's connection), and closing connections.
#pragma once

#include <string>

#include "foundation/panelstate.h"
#include "platform/win16/wintypes.h"

// The process-wide show-hidden-files flag every new connection gets (command 553 toggles it).
extern bool ShowHiddenFiles;

bool FtpConnectCommand(HWND owner, bool fromStoredSession);
bool OpenUrlInPanel(HWND owner, const std::string& url, PanelSide side);
bool OpenSessionInPanel(HWND owner, const std::string& sessionName, PanelSide side);
bool OpenConnectionInPanel(HWND owner, bool fromStoredSession, const std::string* url,
                           const std::string* sessionName, PanelSide side);
bool QuickConnect(HWND owner, int slot, const std::string* url, std::string& focusName, bool showHidden);
bool ConnectUrl(HWND owner, int slot, const std::string& url, bool allowAnonymous, int proxy,
                std::string& focusName, bool showHidden);
bool ConnectStoredSession(HWND owner, int slot, std::string& sessionName, bool showHidden);
class TProtoFtp;
void LoadFirewallSettings(int proxy, TProtoFtp& transport);
[[nodiscard]] bool IsHttpProxyMethod(int proxy);
bool ConnectSlotLike(HWND owner, int from, int to, bool showLog);
int ReconnectIfLost(HWND owner, int slot);
int ReuseConnectionForUrl(HWND owner, const std::string& url, PanelSide side);
bool DisconnectSlot(HWND owner, int slot);
bool CloseConnection(HWND owner, int slot);
bool ClosePanelConnection(HWND owner, PanelSide side);
bool CloseAllConnections(HWND owner);
[[nodiscard]] int FindFreeSlot();
void RefreshIfDisconnected(HWND owner, int slot);

// The URL as a slot's display name: a password between the scheme's ':' and the last '@' left out.
[[nodiscard]] std::string UrlDisplayName(const std::string& url);
// The remembered form of a connection path ("3:/pub"): the slot's URL, without its password.
[[nodiscard]] std::string ConnectionUrlOfPath(const std::string& path);
// The directory history's text of a connection path: its URL ending in "/", after a blank, the
// proxy set's number and a blank when the slot connects through one, so that going back there
// connects through the same proxy.
[[nodiscard]] std::string ConnectionHistoryTextOfPath(const std::string& path);

void ResetConnectState();
