// Copying remote files from one FTP server to another (or to another folder of the same server)
// without passing the data through this machine: between the two panels when both show
// connections, or from a remote panel to a server named by a stored session.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/panelstate.h"
#include "platform/win16/wintypes.h"
#include "remote/ftptransfer.h"

class TProtoFtp;

// The FTP transport's direct transfers between two servers: 0 done, 3 or 5 failed, 6 aborted,
// anything else not supported. passiveTarget: the target server is the passive one.
struct TFxpSeams {
    // Filled by the FTP client's unit; while empty no pair of transports can copy directly (a
    // beep, nothing copied).
    std::function<int(TProtoFtp& source, TProtoFtp& target, const std::string& name, const std::string& newName,
                      std::uint32_t size, char mode, bool passiveTarget)>
        FxpCopyFile;
    std::function<int(TProtoFtp& source, TProtoFtp& target, const std::string& name, const std::string& newName,
                      char mode, WORD& autoFlags, bool passiveTarget)>
        FxpCopyTree;
};
TFxpSeams& FxpSeams();

void ServerToServerCopyCommand(HWND owner, PanelSide side);
void RemoteCopyCommand(HWND owner, PanelSide side);
bool CopyBetweenSlots(HWND owner, int source, int target, const TRemoteEntries& entries, char mode, PanelSide side);
bool CopyServerToServer(HWND owner, TProtoFtp& source, TProtoFtp& target, const TRemoteEntries& entries,
                        const std::string& targetText, char mode, PanelSide side, bool connectedForCopy);
bool SplitRemoteTarget(TProtoFtp& target, std::string& text, std::string& mask, int count);
