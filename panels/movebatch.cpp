#include "panels/movebatch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "foundation/fileio.h"
#include "foundation/treequeue.h"
#include "panels/deletefiles.h"
#include "panels/fileopservices.h"
#include "panels/overwrite.h"
#include "platform/host/hostcopy.h"
#include "platform/host/hostdelete.h"

// ---- constants ----

namespace {

// A batch holds at most this many sources (about 80 bytes each) and open source folders before
// it flushes; a flush costs one commit of the file system's journal.
constexpr size_t kMaxQueued = 20000;
constexpr size_t kMaxOpenFolders = 256;

}  // namespace

// ---- the batch ----

MoveBatch::~MoveBatch()
{
    for (const Target& t : targets_)
        if (t.fd >= 0)
            ::close(t.fd);
    for (const Folder& f : folders_)
        if (f.fd >= 0)
            ::close(f.fd);
}

bool MoveBatch::WatchTarget(int folderFd, const std::string& shownPath)
{
    struct stat st {};
    if (folderFd < 0 || ::fstat(folderFd, &st) != 0)
        return false;
    for (const Target& t : targets_)
        if (t.device == st.st_dev)
            return t.whole;
    Target t;
    t.device = st.st_dev;
    t.whole = kvhost::FlushesWholeFileSystem(folderFd);
    // The duplicate shares the open folder's record of write errors, taken before any copy.
    t.fd = t.whole ? ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0) : -1;
    t.whole = t.fd >= 0;
    t.shown = shownPath;
    targets_.push_back(std::move(t));
    return targets_.back().whole;
}

int MoveBatch::HoldSourceFolder(int folderFd, const std::string& hostDir, const std::string& shownDir)
{
    const int fd = folderFd >= 0 ? ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0) : -1;
    if (fd < 0)
        return -1;
    folders_.push_back(Folder{fd, hostDir, shownDir, false});
    ++openFolders_;
    return static_cast<int>(folders_.size() - 1);
}

void MoveBatch::ReleaseSourceFolder(int slot)
{
    if (slot >= 0 && static_cast<size_t>(slot) < folders_.size())
        folders_[static_cast<size_t>(slot)].released = true;
}

void MoveBatch::QueueHeld(int slot, const std::string& hostName, const std::string& windowsName,
                          const ListedEntry& listed)
{
    Queued q;
    q.listed = listed;
    q.what = What::HeldFile;
    q.slot = slot;
    q.name = windowsName;
    q.hostName = hostName;
    queue_.push_back(std::move(q));
}

void MoveBatch::QueuePath(const std::string& path)
{
    Queued q;
    q.what = What::PathFile;
    q.name = path;
    queue_.push_back(std::move(q));
}

void MoveBatch::QueueFolder(const std::string& path, size_t parentLength, const std::string& shownName, bool quiet)
{
    Queued q;
    q.what = What::EmptiedFolder;
    q.name = path;
    q.parentLength = parentLength;
    q.shownName = shownName;
    q.quiet = quiet;
    queue_.push_back(std::move(q));
}

void MoveBatch::QueueHeldFolder(int parentFd, const std::string& parentHost, const std::string& hostName,
                                const std::string& path, size_t parentLength, const std::string& shownName, bool quiet)
{
    const int slot = HoldSourceFolder(parentFd, parentHost, path.substr(0, parentLength));
    if (slot < 0) {
        // No handle to spare: the folder stays, as one that could not be removed.
        leftBehind_ = true;
        return;
    }
    ReleaseSourceFolder(slot);
    QueueFolder(path, parentLength, shownName, quiet);
    queue_.back().what = What::EmptiedHeldFolder;
    queue_.back().slot = slot;
    queue_.back().hostName = hostName;
}

bool MoveBatch::FlushIfFull()
{
    if (queue_.size() < kMaxQueued && openFolders_ < kMaxOpenFolders)
        return true;
    return Flush();
}

bool MoveBatch::Settle(const Queued& q)
{
    if (q.what == What::EmptiedFolder)
        return RemoveMovedFolder(run_, q.name, q.parentLength, q.shownName, q.quiet || leftBehind_);
    if (q.what == What::EmptiedHeldFolder)
        return RemoveHeldMovedFolder(run_, folders_[static_cast<size_t>(q.slot)].fd, q.hostName, q.name,
                                     q.parentLength, q.shownName, q.quiet || leftBehind_);
    DeleteResult result = DeleteResult::Deleted;
    if (q.what == What::HeldFile) {
        const Folder& f = folders_[static_cast<size_t>(q.slot)];
        const std::string path = f.shownDir + "\\" + q.name;
        result = DeleteFileInFolder(run_, f.fd, f.hostDir, q.hostName, path.c_str(), false, false, &q.listed);
    } else {
        result = DeleteOneFile(run_, q.name.c_str(), false, false);
    }
    if (result != DeleteResult::Deleted)
        leftBehind_ = true;
    return !EndsOperation(result);
}

bool MoveBatch::Flush()
{
    const bool goOn = FlushQueue();
    queue_.clear();
    CloseReleasedFolders();
    return goOn;
}

bool MoveBatch::FlushQueue()
{
    if (queue_.empty())
        return true;
    // The user's stop leaves the rest where it is: every copy so far and its source.
    if (run_.Cancelled()) {
        leftBehind_ = true;
        return false;
    }
    // Only copies need the flush: emptied folders alone (a move by renames) go at once.
    const bool copies =
        std::any_of(queue_.begin(), queue_.end(),
                    [](const Queued& q) { return q.what == What::HeldFile || q.what == What::PathFile; });
    for (const Target& t : targets_) {
        if (!copies || !t.whole || kvhost::SyncFileSystem(t.fd) == 0)
            continue;
        // The copies may not be on the disk: every source of the batch stays.
        leftBehind_ = true;
        const ErrorAnswer answer = run_.Error({FileProblem::DiskFull, t.shown, ErrorChoices::SkipCancel});
        ProcessPendingMessages();
        return answer == ErrorAnswer::Skip;
    }
    for (const Queued& q : queue_)
        if (!Settle(q))
            return false;
    return true;
}

void MoveBatch::CloseReleasedFolders()
{
    for (Folder& f : folders_)
        if (f.released && f.fd >= 0) {
            ::close(f.fd);
            f.fd = -1;
            --openFolders_;
        }
    // The folders still held are those of the levels on the walk's path, which took their slots
    // before the ones below them: the closed ones after them are dropped.
    while (!folders_.empty() && folders_.back().fd < 0)
        folders_.pop_back();
}

// ---- removing emptied source folders ----

namespace {

// The current folder leaves a folder about to be removed for the one above it.
void LeaveFolder(const std::string& path, size_t parentLength)
{
    char current[260] = "";
    FsGetDir(current, 0, sizeof current);
    if (FsSamePath(current, path.c_str()))
        FsChDir(path.substr(0, parentLength).c_str());
    LastFileError = 0;
}

// After a removal's try (LastFileError): the tree file learns of a removed folder; one that
// stays is reported unless quiet. False when the operation ends.
bool SettleFolderRemoval(EngineRun& run, const std::string& path, const std::string& shownName, bool quiet)
{
    bool goOn = true;
    if (LastFileError == 0) {
        TreeDirRemoved(path.c_str());
    } else if (!quiet && run.OverwriteForAll() != OverwriteAnswer::SkipAll && !run.SkippingAllErrors()) {
        goOn = run.Error({FileProblem::DirectoryNotDeleted, shownName, ErrorChoices::OkCancel}) == ErrorAnswer::Skip;
    }
    LastFileError = 0;
    return goOn;
}

}  // namespace

bool RemoveMovedFolder(EngineRun& run, const std::string& path, size_t parentLength, const std::string& shownName,
                       bool quiet)
{
    LeaveFolder(path, parentLength);
    FsRmDir(path.c_str());
    if (LastFileError != 0) {
        LastFileError = 0;
        FsSetAttr(path.c_str(), 0);
        LastFileError = 0;
        FsRmDir(path.c_str());
    }
    return SettleFolderRemoval(run, path, shownName, quiet);
}

bool RemoveHeldMovedFolder(EngineRun& run, int parentFd, const std::string& hostName, const std::string& path,
                           size_t parentLength, const std::string& shownName, bool quiet)
{
    LeaveFolder(path, parentLength);
    // An empty folder's own attributes do not keep it: only its parent's permissions do.
    LastFileError = kvhost::RemoveHeldEmptyFolder(parentFd, hostName);
    return SettleFolderRemoval(run, path, shownName, quiet);
}
