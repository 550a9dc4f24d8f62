// What the session layer needs of the connection settings file's dialogs: stored sessions, the
// quick-connect dialog's proxy choice, server types, permissions and the copy-to-server box. Each
// entry is one seam; an empty entry gives the plain form named with it.
#pragma once

#include <functional>
#include <string>

#include "platform/win16/wintypes.h"

// A stored session as the connection settings file gives it.
struct TStoredSession {
    std::string host, user, password, directory, localDirectory, initCommands, serverType, keepAlive;
    int proxy = 0;
    bool passive = false;
};

struct TConnectDialogs {
    // The quick-connect dialog (URL, anonymous, proxy set); without it an input line "URL:" asks
    // for the address, anonymous on and no proxy.
    std::function<bool(HWND owner, std::string& url, bool& anonymous, int& proxy)> ShowQuickConnectDialog;
    // The stored-connections dialog and the session reader; without them no stored session can
    // be chosen.
    std::function<bool(HWND owner, std::string& sessionName)> ShowConnectDialog;
    std::function<bool(const std::string& sessionName, TStoredSession& session)> ReadStoredSession;
    // Saving a quick connection as a session; without it closing one asks nothing.
    std::function<int(HWND owner, int slot, const std::string& name)> SaveSlotAsSession;
    // The server-type dialog for a connection that asks for its type; without it the type goes
    // back to automatic.
    std::function<void(HWND owner, int slot)> ShowServerTypeDialog;
    // The permission dialog (mode in, chosen mode and the undecided bits out); without it an input
    // line asks for the octal mode, every bit decided.
    std::function<bool(HWND owner, int& mode, int& keepMask)> ShowChmodDialog;
    // The copy-to-server box (the target and the stored session it goes to, both in and out);
    // without it an input line asks for the target on the source's own server.
    std::function<bool(HWND owner, std::string& sessionName, std::string& target)> ShowCopyToServerDialog;
};
TConnectDialogs& ConnectDialogs();
void ResetConnectDialogs();
