// Moving files to another file system in batches. A move's source may go only once its copy is on
// the disk; flushing each copy on its own costs a disk flush per file. Here each copy is made and
// put under its name, and its source is queued; the batch then flushes the target file systems
// once and only after that deletes the queued sources and removes the emptied source folders, in
// the order they were queued. A flush that fails deletes no source.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "foundation/enginequestions.h"
#include "panels/deletefiles.h"
#include "platform/win16/wintypes.h"

class MoveBatch {
public:
    explicit MoveBatch(EngineRun& run) : run_(run) {}
    MoveBatch(const MoveBatch&) = delete;
    MoveBatch& operator=(const MoveBatch&) = delete;
    // A batch that was not flushed leaves every queued source where it is.
    ~MoveBatch();

    // Makes an open target folder known before the first copy into it (a flush reports the write
    // errors since the folder was opened): true when its copies may wait for the batch's flush,
    // false when its file system must flush each copy itself. shownPath: its Windows path.
    bool WatchTarget(int folderFd, const std::string& shownPath);

    // Holds an open source folder (duplicated) for the deletion of its queued files: its slot.
    // hostDir is its host path, shownDir its Windows path. Released once no more files of it come.
    int HoldSourceFolder(int folderFd, const std::string& hostDir, const std::string& shownDir);
    void ReleaseSourceFolder(int slot);

    // The source of a copy now under its name: the file hostName of a held folder (windowsName is
    // how the questions name it, listed what the folder's listing read of it), or a file by its
    // Windows path.
    void QueueHeld(int slot, const std::string& hostName, const std::string& windowsName, const ListedEntry& listed);
    void QueuePath(const std::string& path);
    // A source folder that the move emptied; parentLength: where its parent's path ends in path.
    // quiet: when it stays, nothing is said (files were left in it, or a filter chose them).
    void QueueFolder(const std::string& path, size_t parentLength, const std::string& shownName, bool quiet);
    // The same for the folder hostName of the held folder parentFd (host path parentHost): it is
    // removed through that folder (held until then), never found again by its path.
    void QueueHeldFolder(int parentFd, const std::string& parentHost, const std::string& hostName,
                         const std::string& path, size_t parentLength, const std::string& shownName, bool quiet);

    // The flush when the batch has grown to its limits; false when the operation ends.
    [[nodiscard]] bool FlushIfFull();
    // Flushes the target file systems, then deletes the queued sources: false when the operation
    // ends (a Cancel or Abort in a question, the user's stop, Cancel after a failed flush).
    [[nodiscard]] bool Flush();
    // A queued source stayed (skipped, or its flush failed).
    bool LeftBehind() const { return leftBehind_; }

private:
    struct Target {
        int fd = -1;
        unsigned long long device = 0;
        bool whole = false;
        std::string shown;
    };
    struct Folder {
        int fd = -1;
        std::string hostDir;
        std::string shownDir;
        bool released = false;
    };
    enum class What : BYTE { HeldFile, PathFile, EmptiedFolder, EmptiedHeldFolder };
    struct Queued {
        What what = What::PathFile;
        bool quiet = false;
        int slot = -1;
        size_t parentLength = 0;
        std::string name;      // HeldFile: the Windows name; else the Windows path
        std::string hostName;   // HeldFile, EmptiedHeldFolder: the host name
        std::string shownName;  // EmptiedFolder, EmptiedHeldFolder: the name shown
        ListedEntry listed;    // HeldFile
    };

    // One queued entry done: false when the operation ends.
    bool Settle(const Queued& q);
    // The flush and the deletions of Flush, before the queue is emptied.
    bool FlushQueue();
    void CloseReleasedFolders();

    EngineRun& run_;
    std::vector<Target> targets_;
    std::vector<Folder> folders_;
    std::vector<Queued> queue_;
    size_t openFolders_ = 0;
    bool leftBehind_ = false;
};

// Removes a source folder that a move emptied (clearing its attributes for a second try): false
// when the operation ends (Cancel where its staying is reported). quiet as for QueueFolder.
[[nodiscard]] bool RemoveMovedFolder(EngineRun& run, const std::string& path, size_t parentLength,
                                     const std::string& shownName, bool quiet);
// The same for the folder hostName of the open folder parentFd (path: its Windows path): removed
// through that folder only when an empty folder stands at that name.
[[nodiscard]] bool RemoveHeldMovedFolder(EngineRun& run, int parentFd, const std::string& hostName,
                                         const std::string& path, size_t parentLength, const std::string& shownName,
                                         bool quiet);
