// Copying one file: the only place where file data is moved. An existing target is replaced only
// when its replacement is complete: the data goes to a new hidden file beside the target, which
// is flushed, closed and then renamed over the target (or, for a new target, renamed to a name
// that must still be free). A new target in a folder the copy holds open (a tree's, or a single
// file's) is written as a file without a name, which gets its name (only while it is free) once
// complete. A move by copy deletes its source only after that.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/enginequestions.h"
#include "foundation/startconfig.h"
#include "foundation/transferrate.h"
#include "panels/copyahead.h"
#include "platform/host/hostcopy.h"
#include "platform/host/hostfolder.h"
#include "platform/win16/wintypes.h"

// Check the free space before each file (set by the copy driver for each operation).
extern BYTE CheckFreeSpacePerFile;
// Bit n: drive letter A+n keeps a file time set on an open handle (bit 26: UNC targets).
extern DWORD TimeKeepingDrives;
// [Configuration] UseFindForTime: the source's size and time are taken at once (the values a search
// gives), from the file the copy has open.

// The caller fields of a SpeedMeter that the copy engine reads and writes.
enum SpeedField {
    sfPrefix = 0,        // const char* of the speed line's prefix (0 = no speed line)
    sfTotalAtFileEnd,    // the running total at the end of the current file (0 = not kept)
    sfOperationTotal,    // bytes of the whole operation (0 = unknown)
    sfPreviousEstimate,  // the previous remaining-time estimate
    sfLastLineTime,      // time of the last speed line
    sfByteLimit,         // bytes per second (0 = none)
    sfLastWait,          // low 32 bits: time of the last wait; high 32 bits: wait carried over
    sfLastWaitBytes,     // overall bytes at the last wait
};

// What became of one file. Skipped and every result after it leave the file where it was; from
// Refused on the operation ends.
enum class [[nodiscard]] CopyResult : BYTE {
    Copied,        // copied (a move: its source deleted as well)
    Skipped,
    Refused,       // stopped by a question: a copy onto itself, Cancel on a protected target
    Stopped,       // Abort, Cancel, No; a move whose copy did not complete
    WriteAborted,  // Abort in the write-error question
    UserAbort,     // the user's stop, or Cancel after a read or write error
};
[[nodiscard]] constexpr bool EndsOperation(CopyResult r) { return r >= CopyResult::Refused; }

class MoveBatch;

// Copies source to target (260 bytes, may be changed by the questions), asking through the run.
// The source's folder and the target's are opened once, as they stand: the source is looked at
// and opened there (a link copied as a link, never followed), and the copy made, named and given
// its attributes there; a move deletes the source from its folder.
[[nodiscard]] CopyResult CopyOneFile(EngineRun& run, LPCSTR source, char* target, int kind, bool preallocate,
                                     bool insideTree, SpeedMeter* stats);

// What a folder listing has already read of a source entry: its kind (a link not followed) and its
// attributes, so that its copy need not look them up again by path. With the folders of a tree
// level held open, the entry is opened, and its copy made, named and placed, relative to them by
// its host name (the same in both folders), without looking up a path for each file.
struct ListedSource {
    kvhost::EntryKind kind = kvhost::EntryKind::None;
    WORD attributes = 0;
    int sourceDir = -1;  // -1: not held open
    int targetDir = -1;  // swept of what killed copies left (SweepLeftCopiesAt) when it was opened
    std::string hostName;
    const std::string* targetHostDir = nullptr;
    // The target folder was made by this copy, so no target of this name can be there but one
    // made since by someone else, which the final rename never replaces.
    bool targetFolderNew = false;
    // A move whose source waits for the batch's flush: the batch and the source folder's slot.
    MoveBatch* batch = nullptr;
    int batchFolder = -1;
    // The listing read no status of the entry, a regular file by its kind: the file's status is
    // read once, when it is open. Its attributes then still lack read-only and the compressed
    // and encrypted states, and its size is told to sizeKnown before its data is copied.
    bool statusUnread = false;
    std::function<void(std::int64_t)> sizeKnown;
    // A close in the target folder reports no failed write (kvhost::ClosesQuietly).
    bool targetClosesQuietly = false;
    // The source's host name when it differs from the target's (a name of other letter case on
    // the other side, or the copy's 8.3 name); empty: hostName.
    std::string sourceHostName;
    // The held source folder's host path (a move's source is deleted through that folder).
    const std::string* sourceHostDir = nullptr;

    // The source's name in its listed folder.
    [[nodiscard]] const std::string& SourceName() const { return sourceHostName.empty() ? hostName : sourceHostName; }
};
// CopyOneFile for an entry of a listing just read (always inside a tree).
[[nodiscard]] CopyResult CopyListedFile(EngineRun& run, LPCSTR source, char* target, int kind, SpeedMeter* stats,
                                        const ListedSource& listed);

// The names of a held target folder, read from it when first asked: the host name that a Windows
// name stands for there is found as a path's look-up finds it (exactly, without case, by its 8.3
// alias); a name not there is the host's form of the name. A folder the copy has just made holds
// only what the copy put there, so it is not read.
class TargetNames {
public:
    TargetNames(int dirFd, const std::string& hostDir, bool folderNew)
        : dirFd_(dirFd), hostDir_(hostDir), folderNew_(folderNew)
    {
    }
    std::string HostNameFor(const std::string& windowsName);

private:
    int dirFd_;
    const std::string& hostDir_;
    bool folderNew_;
    std::optional<std::vector<kvhost::FolderEntry>> entries_;
};

// Whether the drive of a path is known to keep a file time set on an open handle.
[[nodiscard]] bool DriveKeepsTimes(LPCSTR path);

// A copy (kind 1) of a listed file that a worker made ahead (panels/copyahead.h): named in the
// held target folder and given its attributes; a copy the worker could not make, or one whose name
// was taken meanwhile, is made here as CopyListedFile makes it.
[[nodiscard]] CopyResult PlaceAheadCopy(EngineRun& run, LPCSTR source, char* target, SpeedMeter* stats,
                                        const ListedSource& listed, AheadCopy& copy);

// A move by copy (kind 3) whose source is queued in the batch instead of deleted at once: the
// copy is not flushed on its own, the batch flushes it with the others before the source goes.
[[nodiscard]] CopyResult MoveOneFileInBatch(EngineRun& run, LPCSTR source, char* target, SpeedMeter* stats,
                                            MoveBatch& batch);

// Outside long-name mode: extension cut to 3, base to 8, blanks removed.
void MakeName83(char* path);
// The speed line; true when the progress reports an abort.
bool UpdateCopySpeedText(EngineProgress& progress, std::int64_t done, std::int64_t size, SpeedMeter* stats);
