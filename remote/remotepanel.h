// A panel on a connection drive: its path is the slot digit, ":" and the remote directory
// ("3:/pub"). Reading it changes the remote directory, lists it through the slot's transport,
// filters the entries by the panel's mask and hands the list to the panel layer. Both panels on
// one slot get a second connection to the same host; a lost connection is offered a reconnect.
#pragma once

#include <memory>
#include <string>

#include "foundation/filelist.h"
#include "foundation/panelstate.h"
#include "platform/win16/wintypes.h"

// ReadRemoteDir's results.
enum : WORD { RemoteDirListed = 0, RemoteDirAborted = 1, RemoteDirNotConnected = 2 };

// The slot a side shows, -1 for a local side.
[[nodiscard]] int PanelSlot(PanelSide side);

bool LoadRemotePanel(HWND owner, std::string& path, const char* mask, PanelSide side, bool keepSelection);
WORD ReadRemoteDir(HWND owner, HWND progress, int slot, const char* mask, std::unique_ptr<tfilecollection>& list,
                   int sortMode, bool descending, bool dirsByName, bool& unrecognised, PanelSide side);
// The current folder of a connected slot listed without a question: the server type as it is set
// (ReadRemoteDir, for a panel, first asks for a type that is to be defined, and asks about a
// listing it did not recognise).
WORD ListRemoteRecords(HWND owner, int slot, const char* mask, std::unique_ptr<tfilecollection>& list, int sortMode,
                       bool descending, bool dirsByName, bool& unrecognised);
bool ChangeSlotDir(int slot, const std::string& dir);
bool ChangeRemoteDirInPanel(const char* dir, PanelSide side);
void InvalidatePanelDirCache(PanelSide side);
std::string GetPanelListingFile(PanelSide side);
void ResetPanelServerType(HWND owner, PanelSide side);

// The side's path becomes the slot's current remote directory, and the side is re-read.
void RereadAtSlotDir(PanelSide side, int slot);
// Posts WM_REREADPANELS for a side (wParam 1 left, 2 right) to the main window.
void PostRereadSide(PanelSide side);

// The ask-server-type flag (true at start and after every URL connect); the flag that a listing
// is being read (no second one starts through message dispatch); the test world's reset.
extern bool AskServerType;
void ResetRemotePanelState();
