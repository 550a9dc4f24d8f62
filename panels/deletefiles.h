// Deleting files and directory trees with their questions. A link is deleted as the link; a walk
// never reaches through it.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/enginequestions.h"
#include "platform/host/hostcopy.h"
#include "platform/win16/wintypes.h"

enum class [[nodiscard]] DeleteResult : BYTE {
    Deleted,    // (a tree: done, also when the user skipped the removal of a directory)
    Skipped,
    Cancelled,
    Aborted,    // Abort in an error question
};
[[nodiscard]] constexpr bool EndsOperation(DeleteResult r) { return r >= DeleteResult::Cancelled; }

// Deletes one file, asking through the run.
[[nodiscard]] DeleteResult DeleteOneFile(EngineRun& run, LPCSTR path, bool recycle, bool quiet);
// What a folder's listing read of an entry moments ago: it stands for the delete's first look at
// the entry (its kind, a link not followed, and its 32-bit attributes), so that no second look
// is taken; every later look asks the folder again.
struct ListedEntry {
    kvhost::EntryKind kind = kvhost::EntryKind::None;
    DWORD attributes = 0;
};

// The same for the file hostName of an open folder (hostDir its host path): it is reached by that
// name there, never along a path; path is what the questions show. listed: what its listing read.
[[nodiscard]] DeleteResult DeleteFileInFolder(EngineRun& run, int dirFd, const std::string& hostDir,
                                              const std::string& hostName, LPCSTR path, bool recycle, bool quiet,
                                              const ListedEntry* listed = nullptr);
// Removes an empty directory (clearing its attributes for a second try); true when it is gone.
bool RemoveEmptyDirectory(LPCSTR path);
// Deletes a directory with everything below it, bottom-up: Deleted or what ended it. The walk
// holds each folder open and deletes by name within it, so a folder swapped for a link
// meanwhile is removed as that link; a FIFO or device is never opened.
[[nodiscard]] DeleteResult DeleteDirectoryTree(EngineRun& run, LPCSTR path, bool recycle, DWORD& counter, DWORD total);
// The same for the folder hostName of an open folder (parentHost its host path): the tree's
// folder is opened from there, never along a path; path is what the questions show.
[[nodiscard]] DeleteResult DeleteDirectoryTreeIn(EngineRun& run, int parentFd, const std::string& parentHost,
                                                 const std::string& hostName, LPCSTR path, bool recycle,
                                                 DWORD& counter, DWORD total);
