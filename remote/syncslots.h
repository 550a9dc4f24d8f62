// The file tools' view of the connection slots ("0:" to "9:"). For the synchronize tool: listing,
// entering folders, whole-file transfers without questions of their own, deleting and the Cancel
// of a run; for Multi-Rename: a folder's names and a rename on the server. Each works on a slot
// number. These are engine steps: what they ask or report goes through the run they are handed,
// never to a box of their own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win16/wintypes.h"

class EngineProgress;
class EngineRun;

// One entry of a connection slot's listing, as the synchronize tool reads it.
struct RemoteEntry {
    std::string name;
    std::uint64_t size = 0;
    DWORD time = 0;
    BYTE attr = 0;
    BYTE extraFlags = 0;  // 0x10 a link, 0x20 a date without a time of day
};

[[nodiscard]] std::string SyncSlotDir(int slot);
bool SyncChangeSlotDir(int slot, const std::string& dir);
// The slot's current folder listed as the server sends it: 0 read, 1 aborted, 2 the connection
// was lost.
[[nodiscard]] int SyncReadSlotDir(int slot, const std::string& mask, std::vector<RemoteEntry>& entries);
// The slot's connection made sure of through the run's question: 1 reconnected, 0 still
// connected, negative: lost for good (or the user declined).
[[nodiscard]] int SyncReconnectSlot(EngineRun& run, int slot);
[[nodiscard]] bool SyncSlotAborted(int slot);
// True when the whole file arrived; it replaces the local file in one step and takes the given
// date. No question is asked: the caller settled the overwrite. localRoot: the local tree's root
// (the folder the user chose); below it the local file is reached through folders opened without
// following a link, and missing ones are made so. The run's progress shows the transfer.
bool SyncDownloadFile(EngineRun& run, int slot, const std::string& remote, const std::string& local,
                      const std::string& localRoot, std::uint64_t size, DWORD time, char mode);
// 0 skipped, 1 uploaded, 2 under a new name, -1 failed, -2 the local file not opened (also a
// local file below localRoot that a link stands on the way to).
int SyncUploadFile(EngineRun& run, int slot, const std::string& local, const std::string& localRoot,
                   const std::string& remote, char mode);
// A raw command ("MDTM ..."); true when the server took it.
bool SyncSlotCommand(int slot, const std::string& command);
[[nodiscard]] bool SyncSlotCanUseMdtm(int slot);
bool SyncMakeSlotDir(int slot, const std::string& dir);
// The names (relative to the slot's current folder) deleted; a name that stands for the folder
// shown or one above it, or one the server refuses, is reported through the run and ends the
// deletion. True when any name was taken on.
bool SyncDeleteSlotFiles(EngineRun& run, int slot, const std::vector<std::string>& names);
[[nodiscard]] bool SyncIsLptSlot(int slot);
// Multi-Rename: the names of the slot's current folder (false when it could not be listed); one
// name renamed on the server (false when the slot is not connected or the server refused).
bool ListSlotNames(int slot, std::vector<std::string>& names);
bool RenameOnSlot(int slot, const std::string& oldName, const std::string& newName);
// While the holder lives, progress is where the slot's transfers show and its Cancel aborts the
// slot's connection at once.
[[nodiscard]] std::shared_ptr<void> SyncCancelThrough(int slot, EngineProgress& progress);
