// Copying between a local panel and a connection drive in both directions, resuming one
// interrupted download, and the single-file transfers the viewer, the editor and the directory
// tools use. The transports move the bytes; this unit decides what goes where and what happens
// on each result (2 ok, 5 failed and may be retried, 6 aborted, 7 no resume).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/panelstate.h"
#include "platform/win16/wintypes.h"

// One entry of a panel as a transfer takes it: a copy, so that a re-read meanwhile changes nothing.
struct TRemoteEntry {
    std::string name;
    std::uint64_t size = 0;
    DWORD time = 0;
    BYTE attr = 0;
    BYTE flags = 0;  // 0x10 a symbolic link, 0x20 no time of day
    WORD mode = 0;
    [[nodiscard]] bool IsDirectory() const { return (attr & 0x10) != 0; }
};
using TRemoteEntries = std::vector<TRemoteEntry>;

// The selected entries of a side (the entry under the cursor when none is selected; never "..").
[[nodiscard]] TRemoteEntries PanelSelection(PanelSide side);
// Every entry of a side (an upload's overwrite checks).
[[nodiscard]] TRemoteEntries CopyPanelFileList(PanelSide side);

void DownloadCommand(HWND owner, PanelSide side, const std::string* target);
bool DownloadFiles(HWND owner, const std::string& targetDir, const TRemoteEntries& entries, char mode, int slot);
bool PrepareDownloadTarget(HWND owner, std::string& target, std::string& mask, int count, const std::string& fallback);
void UploadCommand(HWND owner, PanelSide side);
bool UploadFiles(HWND owner, const TRemoteEntries& entries, TRemoteEntries& targetEntries, const std::string& sourceDir,
                 char mode, int slot);
bool UploadFileList(HWND owner, const TRemoteEntries& entries, TRemoteEntries& targetEntries,
                    const std::string& sourceDir, const std::string& mask, int slot, char mode, WORD& autoFlags,
                    WORD options);
void ResumeDownloadCommand(HWND owner);
bool ResumeDownload(HWND owner, const TRemoteEntries& entries, const std::string& targetDir, int slot, char mode);
void UploadFromArchiveCommand(HWND owner);
// Files another program dropped on a connection panel, by their local folders.
void UploadDroppedFiles(HWND owner, PanelSide target, const std::map<std::string, std::vector<std::string>>& byFolder);

// Single files (view, edit, synchronise): true only when the whole file arrived; a partial never
// counts and never takes the place of a good local file.
bool FetchRemoteFile(int slot, const std::string& remote, const std::string& local, std::uint64_t size, char mode);
bool FetchPanelRemoteFile(HWND owner, PanelSide side, const std::string& remote, const std::string& local,
                          std::uint64_t size);
// 1 uploaded under its name, 2 under a name chosen in the question, 0 declined, -1 failed, -2
// the local file cannot be read.
int UploadOneFile(HWND owner, int slot, const std::string& local, const std::string& remote,
                  const TRemoteEntries* targetEntries, char mode);
// One local file into the remote folder the side shows (remote: its name there, nullptr: the local
// name), checked against the side's entries for an existing target; on success the side is read
// again, on failure a lost connection refreshes the panels. True when it was uploaded.
bool UploadFileToPanel(HWND owner, PanelSide side, const std::string& local, const std::string* remote);
