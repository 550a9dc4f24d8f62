// The operations of a connection panel that move no file contents: make a folder (F7), delete
// (F8), rename (F6 and in place), change permissions (502), and the command line while the panel
// is remote. Each works on the slot whose digit begins the panel's path, re-reads the panel after
// success and re-checks the connection after a failure.
#pragma once

#include <string>

#include "foundation/panelstate.h"
#include "foundation/enginequestions.h"
#include "platform/win16/wintypes.h"
#include "remote/ftptransfer.h"

class TProtoFtp;

// The server's folder shown, one above it or its root: a name that leaves its folder ("." "..",
// "/"), or an absolute path that is the current folder or holds it. Never deleted, renamed or
// changed; the notice tells the user so.
[[nodiscard]] bool IsGuardedRemoteName(TProtoFtp& t, const std::string& name);
[[nodiscard]] Notice GuardedRemoteNotice(const std::string& name);

bool MakeRemoteDir(HWND owner, int slot, std::string& name, bool showError);
bool MakeRemoteDirCommand(HWND owner, PanelSide side);
bool DeleteRemoteFiles(HWND owner, int slot, const TRemoteEntries& entries, bool noConfirmation);
void DeleteRemoteCommand(HWND owner, PanelSide side);
bool RenameRemoteFile(HWND owner, int slot, const std::string& oldName, const std::string& newNameOrMask, bool showError);
bool RenameRemoteFiles(HWND owner, int slot, const TRemoteEntries& entries);
bool RenameRemoteInPanel(HWND owner, PanelSide side, const std::string& oldName, const std::string& newName);
void RenameRemoteCommand(HWND owner, PanelSide side);
bool ChmodRemoteFiles(HWND owner, int slot, const TRemoteEntries& entries);
void ChmodRemoteCommand(HWND owner, PanelSide side);
void SendFtpCommand(HWND owner, int slot, const std::string* command, bool showLog);
void RunFtpCommandLine(HWND owner, const std::string& text, PanelSide side);
