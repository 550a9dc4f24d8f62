// The synchronize tool's transfer run and row actions: the entries chosen in the window copied
// left to right and right to left (between folders, into and out of archives, to and from a
// connection through its seam), deletions on the right, empty folders removed.
//
// A file on the right is replaced only by a complete copy (the copy and packing engines write a
// new file and put it in place in one step), and the right side's deletions come after the
// copies and only when no direction stopped: a renamed file's only copy on the right is never
// deleted before its new copy exists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/enginequestions.h"
#include "tools/synccompare.h"

// One file of a side as a direction or a deletion takes it: its name on the source side and on
// the target side (they differ only in letter case), with the source's details.
struct SideFile {
    std::string source;
    std::string target;
    std::uint64_t size = 0;
    DWORD time = 0;
    std::int64_t readOrder = 0;
    BYTE attr = 0;
    BYTE marks = 0;
};

// Side codes of BuildSideFileList.
constexpr int kSideLeft = 1, kSideRight = 2, kSideDeleteRight = 4;

// The files of the shown entries (entry indices) whose Action equals code; in selection mode every
// one whose Presence has the code's bit. Sorted by path for a remote target, by read order for an
// archive source, else by name.
std::vector<SideFile> BuildSideFileList(const SyncState& state, const std::vector<int>& shown, int code,
                                        bool selectionMode, bool remoteTarget, bool archiveSource);

// The target label of a root: "zip:" and the path for a ZIP archive, the path for the others.
std::string TargetLabelOf(const std::string& root);

// What the start dialog settled.
struct SyncChoices {
    bool toRight = false, toLeft = false, deleteRight = false, deleteEmptyDirs = false;
    bool confirm = true;
    bool recycle = false;
    std::string rightTarget, leftTarget;  // target labels
    char transferMode = 'X';
    bool lowerCase = false;
};

// How a direction ended.
enum class DirectionEnd { Nothing, Done, Stopped };

// Copies one direction (1 left to right, 2 right to left) of the shown entries to target.
DirectionEnd CopyDirection(SyncState& state, EngineRun& run, HWND window, int direction, const std::string& sourceRoot,
                           const std::string& targetLabel, const std::vector<int>& shown, const SyncChoices& choices);
// The local copy: each file from source root to target root, missing folders made on the way.
DirectionEnd CopyLocalEntries(EngineRun& run, const std::vector<SideFile>& files, const std::string& sourceRoot,
                              const std::string& targetRoot);
// Unpacks members of an archive root into a folder.
DirectionEnd UnpackEntries(EngineRun& run, const std::vector<SideFile>& files, const std::string& archiveRoot,
                           const std::string& targetRoot, BYTE questionFlags);
// Through the connection seam: downloads into a folder, uploads from one (each missing remote
// folder made in turn; the file's date sent once per file by MDTM until the server says it cannot
// take it; a failed file asks whether to go on).
DirectionEnd DownloadEntries(EngineRun& run, const std::vector<SideFile>& files, const std::string& remoteRoot,
                             const std::string& targetRoot, char mode);
DirectionEnd UploadEntries(SyncState& state, EngineRun& run, const std::vector<SideFile>& files,
                           const std::string& sourceRoot, const std::string& remoteRoot, char mode, bool lowerCase);
// Deletes files of one side; false when the user or an error stopped it.
bool DeleteSideEntries(EngineRun& run, bool leftSide, const SyncState& state, const std::vector<SideFile>& files,
                       bool recycle);
// Removes every folder below the right root whose tree holds no file; a link counts as a file and
// nothing is removed through one.
void DeleteEmptyDirectories(SyncState& state, const std::string& rightRoot);

// A remote root's connection before a run: a keep-alive "PWD", and after a reconnection its
// folder entered again. False when the connection is lost for good; true for other roots.
bool RefreshRemoteRoot(EngineRun& run, const std::string& root);

// "LEFT: " or "RIGHT: " and "Do you really want to delete the n selected files/directories?".
Notice DeleteQuestion(bool leftSide, int count);

// The whole run of the chosen directions and deletions; the deletions come last and only when
// every chosen direction ran to its end.
void RunSyncTransfer(SyncState& state, EngineRun& run, HWND window, const std::vector<int>& shown,
                     const SyncChoices& choices);
