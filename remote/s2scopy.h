// Copying remote files from one FTP server to another (or to another folder of the same server)
// without passing the data through this machine: between the two panels when both show
// connections, or from a remote panel to a server named by a stored session.
#pragma once

#include <string>

#include "foundation/panelstate.h"
#include "platform/win16/wintypes.h"
#include "remote/ftptransfer.h"

class TProtoFtp;

void ServerToServerCopyCommand(HWND owner, PanelSide side);
void RemoteCopyCommand(HWND owner, PanelSide side);
bool CopyBetweenSlots(HWND owner, int source, int target, const TRemoteEntries& entries, char mode, PanelSide side);
bool CopyServerToServer(HWND owner, TProtoFtp& source, TProtoFtp& target, const TRemoteEntries& entries,
                        const std::string& targetText, char mode, PanelSide side, bool connectedForCopy);
bool SplitRemoteTarget(TProtoFtp& target, std::string& text, std::string& mask, int count);
