#include "panels/deletefiles.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "foundation/fileio.h"
#include "foundation/generalmisc.h"
#include "foundation/guardedtarget.h"
#include "foundation/langunit.h"
#include "foundation/startup.h"
#include "foundation/treequeue.h"
#include "panels/fileopservices.h"
#include "panels/overwrite.h"
#include "platform/host/heldlookahead.h"
#include "platform/host/heldremovals.h"
#include "platform/host/hostcopy.h"
#include "platform/host/hostdelete.h"
#include "platform/host/hosterror.h"
#include "platform/host/hostfolder.h"
#include "platform/host/hostnames.h"
#include "platform/host/hostpath.h"
#include "platform/host/trash.h"

namespace {

DeleteResult DeleteResultOf(int code)
{
    return code == 0 ? DeleteResult::Deleted : code == 1 ? DeleteResult::Skipped
                      : code == -1 ? DeleteResult::Cancelled : DeleteResult::Aborted;
}

std::string WithoutTrailingSlash(LPCSTR path)
{
    std::string p(path);
    if (p.size() > 3 && p.back() == '\\')
        p.pop_back();
    return p;
}

void UpperCase(std::string& text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
}

// The names a folder's entries show, in the listing's order. Outside long-name mode a name shows
// as its alias in upper case; the aliases come from the listing itself, made once for the folder.
std::vector<std::string> ShownNames(const kvhost::FolderLook& entries)
{
    std::vector<std::string> names;
    names.reserve(entries.Size());
    for (size_t i = 0; i < entries.Size(); ++i)
        names.push_back(kvhost::WindowsNameOf(entries.Name(i)));
    if (LongNameMode)
        return names;
    const std::vector<std::string_view> windowsNames(names.begin(), names.end());
    const kvhost::AliasTable table = kvhost::MakeFolderAliases(windowsNames, kvhost::FolderAliasLimits());
    std::vector<std::string> shown;
    shown.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        std::string alias = kvhost::AliasText(table.codes[i]);
        shown.push_back(alias.empty() ? names[i] : std::move(alias));
        UpperCase(shown.back());
    }
    return shown;
}

// How the file of one delete is reached: by its Windows path (an entry the user selected), or by
// its name in a folder held open (an entry inside a tree, whose folders the tree's owner may swap
// for links while it is deleted: the name is then looked up in the folder that was opened, never
// along a path).
class FileAccess {
public:
    virtual ~FileAccess() = default;
    virtual bool Identify(kvhost::EntryIdentity& id) = 0;
    // The DOS attributes; readable false when they could not be read.
    virtual WORD Attributes(bool& readable) = 0;
    // 0 or the error.
    virtual WORD SetAttributes(WORD attributes) = 0;
    virtual WORD Delete(bool recycle) = 0;
    // Opens the file for reading once and closes it: 0 when that works.
    virtual WORD Probe() = 0;
};

class PathAccess final : public FileAccess {
public:
    explicit PathAccess(LPCSTR path) : path_(path) {}
    bool Identify(kvhost::EntryIdentity& id) override { return kvhost::IdentifyEntry(path_, id); }
    WORD Attributes(bool& readable) override
    {
        LastFileError = 0;
        const WORD attr = FsGetAttr(path_);
        readable = LastFileError == 0;
        return attr;
    }
    WORD SetAttributes(WORD attributes) override
    {
        LastFileError = 0;
        FsSetAttr(path_, attributes);
        return LastFileError;
    }
    WORD Delete(bool recycle) override
    {
        LastFileError = 0;
        FsDeleteFile(path_, recycle);
        return LastFileError;
    }
    WORD Probe() override
    {
        LastFileError = 0;
        const FsHandle h = FsOpen(path_, fmOpenRead | fmShareDenyNone);
        const WORD error = LastFileError;
        if (error == 0)
            FsClose(h);
        return error;
    }

private:
    LPCSTR path_;
};

class HeldAccess final : public FileAccess {
public:
    // listed: what the folder's listing read of the entry, which stands for the first look at it
    // (a tree's files are then deleted without a second look each); later looks ask again.
    HeldAccess(int dirFd, const std::string& hostDir, const std::string& name, const ListedEntry* listed = nullptr)
        : dirFd_(dirFd), hostDir_(hostDir), name_(name), listed_(listed)
    {
    }
    bool Identify(kvhost::EntryIdentity& id) override
    {
        if (listed_ == nullptr || identified_)
            return kvhost::IdentifyEntryAt(dirFd_, name_.c_str(), id);
        identified_ = true;
        id = {};
        id.kind = listed_->kind;
        return true;
    }
    WORD Attributes(bool& readable) override
    {
        DWORD attr = 0;
        if (listed_ != nullptr && !attributesRead_) {
            attributesRead_ = true;
            readable = true;
            attr = listed_->attributes;
        } else {
            readable = kvhost::HeldAttributes(dirFd_, hostDir_, name_, attr);
        }
        return readable ? static_cast<WORD>(attr & 0xFFFF) : WORD(0);
    }
    WORD SetAttributes(WORD attributes) override { return kvhost::SetHeldAttributes(dirFd_, name_, attributes); }
    WORD Delete(bool recycle) override
    {
        if (!recycle)
            return kvhost::RemoveHeldEntry(dirFd_, name_, false);
        // As a delete by path: without the recycle bin the file stays.
        if (!FsRecycleBinAvailable())
            return 5;
        return kvhost::MoveToTrashAt(dirFd_, name_, hostDir_ + "/" + name_);
    }
    WORD Probe() override { return kvhost::ProbeHeldFile(dirFd_, name_); }

private:
    int dirFd_;
    const std::string& hostDir_;
    const std::string& name_;
    const ListedEntry* listed_;
    bool identified_ = false;
    bool attributesRead_ = false;
};

// Whether a file's attributes can change what its delete does: a question about a read-only,
// hidden or system file may still come, or the file goes to the trash, which keeps what the delete
// leaves of them. Removing a name never depends on them otherwise.
bool AttributesMatter(const EngineRun& run, bool recycle)
{
    return recycle || !run.ProtectedConfirmed(true, true, true);
}

void RestoreAttributes(FileAccess& file, WORD attr, bool changed)
{
    if (changed) {
        const WORD saved = LastFileError;
        file.SetAttributes(attr);
        LastFileError = saved;
    }
}

// The progress line of one file's delete: deleting (its text) and the file's path.
void ShowDeleting(EngineRun& run, LPCSTR deleting, LPCSTR path)
{
    // One line kept for the thread's files: a tree's delete shows one per file.
    thread_local std::string line;
    line.assign("\r");
    line += deleting;
    char shortened[600];
    shortened[0] = '\0';
    ShortenPath(shortened, path);
    line += shortened;
    run.Progress().ShowText(line);
}

// One file with all its questions, reached through `file`; path is what the questions show and
// deleting the progress line's text before it.
int DeleteFileThrough(EngineRun& run, LPCSTR path, FileAccess& file, bool recycle, bool quiet, LPCSTR deleting)
{
    ShowDeleting(run, deleting, path);
    ProcessPendingMessagesSometimes();
    if (run.Cancelled()) {
        run.Report(StandardNotice::UserAbort);
        return -1;
    }
    // Nothing to ask about and nothing to keep: the name is removed at once (a link as itself, a
    // folder never), with no look at the file and no change to it. Only when that fails is it
    // looked at as below, which then asks about the error.
    if (!AttributesMatter(run, recycle) && file.Delete(false) == 0)
        return 0;
    // A link is deleted as itself, without questions about its target's attributes, which are
    // never touched.
    {
        kvhost::EntryIdentity id;
        if (file.Identify(id) && id.kind == kvhost::EntryKind::Link) {
            for (;;) {
                LastFileError = file.Delete(recycle);
                if (LastFileError == 0)
                    return 0;
                const ErrorAnswer answer =
                    run.Error({FileProblem::CannotDelete, path, ErrorChoices::SkipRetrySkipAllAbort});
                if (answer == ErrorAnswer::Retry)
                    continue;
                return answer == ErrorAnswer::Skip ? 1 : -1;
            }
        }
    }
    bool readable = false;
    const WORD attr = file.Attributes(readable);
    WORD clear = 0;
    if (run.ProtectedConfirmed(true, false, true))
        clear |= faReadOnly;
    if (run.ProtectedConfirmed(false, true, true))
        clear |= faHidden | faSysFile;
    bool changed = false;
    if (readable && (attr & clear) != 0) {
        file.SetAttributes(static_cast<WORD>(attr & ~clear));
        changed = true;
    }
    const WORD now = readable ? WORD(attr & ~clear) : attr;
    bool locked = false;
    if (readable && (now & (faReadOnly | faHidden | faSysFile)) == 0) {
        LastFileError = file.Delete(recycle);
        if (LastFileError == 0)
            return 0;
        locked = IsWinNT && LastFileError == 32;
    } else {
        LastFileError = readable ? 0 : 2;
    }
    if (!locked) {
        kvhost::EntryIdentity id;
        while (!file.Identify(id)) {
            if (quiet)
                return 1;
            const ErrorAnswer answer = run.Error({FileProblem::NotFound, path, ErrorChoices::SkipRetryAbort});
            if (answer == ErrorAnswer::Skip)
                return 1;
            if (answer != ErrorAnswer::Retry)
                return -2;
        }
        // Never blocking: a FIFO or device is not opened as a file.
        LastFileError = file.Probe();
    }
    if (locked || (LastFileError != 0 && (now & (faReadOnly | faHidden | faSysFile)) == 0)) {
        const ErrorAnswer answer = run.Error({FileProblem::AccessDenied, path, ErrorChoices::SkipRetrySkipAllAbort});
        if (answer == ErrorAnswer::Skip) {
            RestoreAttributes(file, attr, changed);
            return 1;
        }
        if (answer != ErrorAnswer::Retry) {
            RestoreAttributes(file, attr, changed);
            return -2;
        }
    }
    const bool hidSys = (now & (faHidden | faSysFile)) != 0;
    const bool readOnly = (now & faReadOnly) != 0;
    if (hidSys || readOnly) {
        const ProtectedAnswer answer = run.Protected(path, readOnly, hidSys, true);
        if (answer == ProtectedAnswer::Skip) {
            RestoreAttributes(file, attr, changed);
            return 1;
        }
        if (answer == ProtectedAnswer::Cancel) {
            RestoreAttributes(file, attr, changed);
            return -1;
        }
    }
    for (;;) {
        // Attributes are changed on the entry itself; a link is never followed to its target.
        kvhost::EntryIdentity id;
        const bool link = file.Identify(id) && id.kind == kvhost::EntryKind::Link;
        if (!link) {
            file.SetAttributes(faArchive);
            changed = true;
        }
        LastFileError = file.Delete(recycle);
        if (LastFileError == 0)
            return 0;
        const FileProblem problem = (IsWinNT && LastFileError == 32) ? FileProblem::AccessDenied : FileProblem::CannotDelete;
        const ErrorAnswer answer = run.Error({problem, path, ErrorChoices::SkipRetrySkipAllAbort});
        if (answer == ErrorAnswer::Retry)
            continue;
        RestoreAttributes(file, attr, changed);
        return answer == ErrorAnswer::Skip ? 1 : -1;
    }
}

}  // namespace

DeleteResult DeleteOneFile(EngineRun& run, LPCSTR path, bool recycle, bool quiet)
{
    // A path that ends in "." or ".." or names a root is a folder, never a file of the user's.
    std::string shown;
    if (IsGuardedPath(path, shown, false)) {
        run.Report(GuardedFolderNotice(shown));
        return DeleteResult::Cancelled;
    }
    PathAccess file(path);
    return DeleteResultOf(DeleteFileThrough(run, path, file, recycle, quiet, LangStr(666)));
}

DeleteResult DeleteFileInFolder(EngineRun& run, int dirFd, const std::string& hostDir, const std::string& hostName,
                                LPCSTR path, bool recycle, bool quiet, const ListedEntry* listed)
{
    HeldAccess file(dirFd, hostDir, hostName, listed);
    return DeleteResultOf(DeleteFileThrough(run, path, file, recycle, quiet, LangStr(666)));
}

bool RemoveEmptyDirectory(LPCSTR pathIn)
{
    std::string shown;
    if (IsGuardedPath(pathIn, shown, false)) {
        LastFileError = 5;
        return false;
    }
    const std::string path = WithoutTrailingSlash(pathIn);
    // The folder is opened once and checked by its handle; it is removed by its name in the
    // parent that was held for the check. A link at its name is no folder to remove here.
    LastFileError = RemoveCheckedEmptyFolder(path);
    if (LastFileError != 0)
        return false;
    TreeDirRemoved(path.c_str());
    return true;
}

namespace {

// The threads that remove a tree's files the delete found nothing to ask about, folder by folder.
constexpr unsigned kRemovalThreads = 3;

// What every step of one tree's delete shares.
struct TreeDelete {
    EngineRun& run;
    bool recycle;
    DWORD& counter;
    DWORD total;
    std::string deleting;  // the progress line's text, looked up once for the tree
    kvhost::LookAhead ahead;  // looks at the entries of the held folders ahead of their delete
    DriveRoots roots;
    dev_t device = 0;  // the file system of the tree's top folder
    // Removes the names handed over on threads of their own; last, so that it ends first.
    kvhost::HeldRemovals crew{kRemovalThreads};
};

int DeleteHeldFolder(TreeDelete& tree, int parentFd, const std::string& parentHost, const std::string& name,
                     const std::string& path);

// One more file of the tree done, for the percent bar.
void CountOne(TreeDelete& tree)
{
    ++tree.counter;
    if (tree.total != 0)
        tree.run.Progress().ShowPercent(static_cast<int>(std::uint64_t(tree.counter) * 100 / tree.total), false);
}

// Removes the emptied folder `name` of the open folder parentFd, asking when it stays.
int RemoveEmptied(TreeDelete& tree, int parentFd, const std::string& name, const std::string& path)
{
    LastFileError = kvhost::RemoveHeldEntry(parentFd, name, true);
    if (LastFileError != 0) {
        const ErrorAnswer answer = tree.run.Error({FileProblem::DirectoryNotDeleted, path, ErrorChoices::SkipCancel});
        LastFileError = 0;
        return answer == ErrorAnswer::Skip ? 0 : -1;
    }
    TreeDirRemoved(path.c_str());
    return 0;
}

// What the crew did with one batch, gone through as the delete would have: a name that stayed is
// deleted here with its questions (a fresh look at it first), the folder it emptied is removed or
// asked about, a removed folder is told to the tree.
int SettleBatch(TreeDelete& tree, kvhost::RemovalBatch& batch)
{
    for (const size_t i : batch.stayed) {
        HeldAccess file(batch.folder.Fd(), batch.hostDir, batch.names[i]);
        const int result =
            DeleteFileThrough(tree.run, batch.shown[i].c_str(), file, tree.recycle, false, tree.deleting.c_str());
        if (result < 0) {
            LastFileError = 0;
            return result;
        }
    }
    if (batch.folderRemoved) {
        TreeDirRemoved(batch.shownFolder.c_str());
        return 0;
    }
    return batch.parent.IsOpen() ? RemoveEmptied(tree, batch.parent.Fd(), batch.name, batch.shownFolder) : 0;
}

// Waits for the crew before the delete asks anything or removes a folder itself, and goes through
// its batches in the order handed, so that every question comes in the walk's order and none waits
// while something is removed. ask false (the delete ends): nothing is asked, only the removed
// folders are told to the tree.
int Settle(TreeDelete& tree, bool ask = true)
{
    int result = 0;
    for (const std::unique_ptr<kvhost::RemovalBatch>& batch : tree.crew.Finish()) {
        if (ask && result >= 0)
            result = SettleBatch(tree, *batch);
        else if (batch->folderRemoved)
            TreeDirRemoved(batch->shownFolder.c_str());
    }
    return result;
}

// Hands the names gathered for a folder over to the crew.
void HandBatch(TreeDelete& tree, std::unique_ptr<kvhost::RemovalBatch>& batch)
{
    if (batch)
        tree.crew.Hand(std::move(batch));
}

// Whether an entry goes to the crew: a file whose look found nothing to ask about (or no look is
// needed), whose delete is then only the removal of its name, as DeleteFileThrough makes it.
bool GoesToTheCrew(const TreeDelete& tree, const kvhost::HeldEntry& e)
{
    if (tree.recycle || e.kind != kvhost::EntryKind::File)
        return false;
    return !tree.ahead.Looks() || (e.attributes & (faReadOnly | faHidden | faSysFile)) == 0;
}

// A batch for the folder's names; false when the folder's descriptor cannot be duplicated (the
// delete then removes its names itself).
bool HaveBatch(std::unique_ptr<kvhost::RemovalBatch>& batch, const kvhost::FolderHandle& folder,
               const std::string& hostDir)
{
    if (batch)
        return true;
    kvhost::FolderHandle own(::fcntl(folder.Fd(), F_DUPFD_CLOEXEC, 0));
    if (!own.IsOpen())
        return false;
    batch = std::make_unique<kvhost::RemovalBatch>();
    batch->folder = std::move(own);
    batch->hostDir = hostDir;
    return true;
}

// One file for the crew: shown and counted as the delete shows and counts a file, its name added
// to the folder's batch. A batch that went wrong before is gone through first.
int HandFile(TreeDelete& tree, std::unique_ptr<kvhost::RemovalBatch>& batch, const std::string& name,
             const std::string& path)
{
    ShowDeleting(tree.run, tree.deleting.c_str(), path.c_str());
    ProcessPendingMessagesSometimes();
    if (tree.run.Cancelled()) {
        tree.crew.Abandon();
        (void)Settle(tree, false);
        tree.run.Report(StandardNotice::UserAbort);
        return -1;
    }
    batch->names.push_back(name);
    batch->shown.push_back(path);
    CountOne(tree);
    if (!tree.crew.Troubled())
        return 0;
    HandBatch(tree, batch);
    return Settle(tree);
}

// One entry that is no folder: deleted with its questions, counted for the percent bar.
int DeleteHeldFile(TreeDelete& tree, int dirFd, const std::string& hostDir, const std::string& name,
                   const std::string& path, const ListedEntry* listed = nullptr)
{
    if (const int settled = Settle(tree); settled < 0)
        return settled;
    HeldAccess file(dirFd, hostDir, name, listed);
    const int result = DeleteFileThrough(tree.run, path.c_str(), file, tree.recycle, false, tree.deleting.c_str());
    CountOne(tree);
    if (result < 0) {
        LastFileError = 0;
        return result;
    }
    return 0;
}

// Deletes everything in an open folder (st its status, read through its handle), bottom-up; the
// folder itself is left to the caller. A path longer than 256 characters is not listed, as the
// system's search could not reach it. The files with nothing to ask about go to the crew in
// batches; rest: the last batch when every entry went so, for the caller to add the folder's own
// removal to (else everything is handed over or done).
int DeleteHeldContents(TreeDelete& tree, const kvhost::FolderHandle& folder, const struct stat& st,
                       const std::string& hostDir, const std::string& dir,
                       std::unique_ptr<kvhost::RemovalBatch>& rest)
{
    if (dir.size() > 256)
        return 0;
    WORD error = 0;
    const std::shared_ptr<kvhost::FolderLook> entries = tree.ahead.List(folder, hostDir, st, error);
    const std::vector<std::string> shown = ShownNames(*entries);
    std::string path;
    std::unique_ptr<kvhost::RemovalBatch> batch;
    bool allHanded = true;
    for (size_t i = 0; i < entries->Size(); ++i) {
        const kvhost::HeldEntry& e = entries->At(i);
        if (e.kind == kvhost::EntryKind::None)
            continue;  // gone since it was listed
        path.assign(dir);
        path += shown[i];
        int result = 0;
        if (GoesToTheCrew(tree, e) && HaveBatch(batch, folder, hostDir)) {
            result = HandFile(tree, batch, e.hostName, path);
        } else {
            // What comes before the entry is handed over first.
            allHanded = false;
            HandBatch(tree, batch);
            if (e.kind == kvhost::EntryKind::Directory) {
                result = DeleteHeldFolder(tree, folder.Fd(), hostDir, e.hostName, path);
            } else {
                // Without looks the listing told only the kind: the file is looked at when needed.
                const ListedEntry listed{e.kind, e.attributes};
                result = DeleteHeldFile(tree, folder.Fd(), hostDir, e.hostName, path,
                                        tree.ahead.Looks() ? &listed : nullptr);
            }
        }
        if (result < 0)
            return result;
    }
    if (allHanded)
        rest = std::move(batch);
    else
        HandBatch(tree, batch);
    return 0;
}

// Empties an open folder of the tree and removes it by its name in the held folder above it.
// A folder on another file system (one mounted inside the tree) is neither entered nor removed,
// as `rm -r --one-file-system` leaves it; a drive's root ends the delete. A folder whose every
// entry went to the crew goes with its last batch; any other is removed once the crew is done.
int EmptyAndRemoveHeld(TreeDelete& tree, int parentFd, const std::string& parentHost, const std::string& name,
                       const std::string& path, const kvhost::FolderHandle& folder)
{
    struct stat st {};
    if (::fstat(folder.Fd(), &st) != 0)
        return 0;  // nothing is known of it: it stays
    if (tree.roots.Holds(st) || st.st_dev != tree.device) {
        if (const int settled = Settle(tree); settled < 0)
            return settled;
    }
    if (tree.roots.Holds(st)) {
        tree.run.Report(GuardedFolderNotice(path));
        return -1;
    }
    if (st.st_dev != tree.device) {
        const ErrorAnswer answer = tree.run.Error({FileProblem::DirectoryNotDeleted, path, ErrorChoices::SkipCancel});
        LastFileError = 0;
        return answer == ErrorAnswer::Skip ? 0 : -1;
    }
    const std::string hostDir = parentHost == "/" ? "/" + name : parentHost + "/" + name;
    std::unique_ptr<kvhost::RemovalBatch> rest;
    const int result = DeleteHeldContents(tree, folder, st, hostDir, path + "\\", rest);
    if (result < 0)
        return result;
    if (rest) {
        rest->parent = kvhost::FolderHandle(::fcntl(parentFd, F_DUPFD_CLOEXEC, 0));
        rest->name = name;
        rest->shownFolder = path;
        const bool withFolder = rest->parent.IsOpen();
        tree.crew.Hand(std::move(rest));
        if (withFolder)
            return 0;
    }
    if (const int settled = Settle(tree); settled < 0)
        return settled;
    return RemoveEmptied(tree, parentFd, name, path);
}

// A folder of the tree, reached from the open folder above it: opened without following a link,
// emptied and removed. One that was swapped for a link (or a file) since it was listed is deleted
// as what it is now, and nothing it points to is touched.
int DeleteHeldFolder(TreeDelete& tree, int parentFd, const std::string& parentHost, const std::string& name,
                     const std::string& path)
{
    kvhost::FolderHandle folder;
    const WORD opened = kvhost::OpenFolderNoFollow(parentFd, name, folder);
    if (opened == kvhost::kErrLinkInTheWay || opened == kvhost::kErrDirectoryInvalid)
        return DeleteHeldFile(tree, parentFd, parentHost, name, path);
    if (opened == 2)
        return 0;  // gone since it was listed
    if (opened != 0) {
        // It cannot be opened, so it cannot be emptied: its removal says whether it stays.
        if (const int settled = Settle(tree); settled < 0)
            return settled;
        return RemoveEmptied(tree, parentFd, name, path);
    }
    return EmptyAndRemoveHeld(tree, parentFd, parentHost, name, path, folder);
}

// The whole walk from the tree's folder, and the crew's last batches gone through.
int DeleteHeldTree(TreeDelete& tree, const kvhost::HeldFolder& held, const std::string& dir)
{
    const int result = EmptyAndRemoveHeld(tree, held.parent.Fd(), held.parentHost, held.name, dir, held.folder);
    if (result < 0) {
        (void)Settle(tree, false);
        return result;
    }
    return Settle(tree);
}

// Deletes the tree of the held folder top (dir its Windows path) as DeleteDirectoryTree does.
DeleteResult DeleteGuardedTree(EngineRun& run, const GuardedFolder& top, const std::string& dir, bool recycle,
                               DWORD& counter, DWORD total);

}  // namespace

DeleteResult DeleteDirectoryTree(EngineRun& run, LPCSTR path, bool recycle, DWORD& counter, DWORD total)
{
    // A folder named by "." or ".." (the folder shown, or one above it) is never deleted, whoever
    // asks; a drive's root neither, which is checked on the folder as it is opened below.
    std::string shown;
    if (IsGuardedPath(path, shown, false)) {
        run.Report(GuardedFolderNotice(shown));
        return DeleteResult::Cancelled;
    }
    const std::string dir = WithoutTrailingSlash(path);
    if (dir.size() >= 2 && dir[1] == ':') {
        FsChDir((dir.substr(0, 2) + "\\").c_str());
        LastFileError = 0;
    }
    // The folder that holds the tree is the one the user chose and is opened as it stands; the
    // tree's folder is opened from it once, checked by that handle against the drive roots and
    // deleted through it; from there on every folder is opened from the one above it.
    return DeleteGuardedTree(run, HoldGuardedFolder(dir), dir, recycle, counter, total);
}

DeleteResult DeleteDirectoryTreeIn(EngineRun& run, int parentFd, const std::string& parentHost,
                                   const std::string& hostName, LPCSTR path, bool recycle, DWORD& counter, DWORD total)
{
    return DeleteGuardedTree(run, HoldGuardedFolderIn(parentFd, parentHost, hostName), WithoutTrailingSlash(path),
                             recycle, counter, total);
}

namespace {

DeleteResult DeleteGuardedTree(EngineRun& run, const GuardedFolder& top, const std::string& dir, bool recycle,
                               DWORD& counter, DWORD total)
{
    if (top.root) {
        run.Report(GuardedFolderNotice(dir));
        return DeleteResult::Cancelled;
    }
    const kvhost::HeldFolder& held = top.held;
    // The entries are looked at ahead only when their attributes can matter.
    const bool looks = AttributesMatter(run, recycle);
    TreeDelete tree{run, recycle, counter, total, LangStr(666), kvhost::LookAhead(looks), {}, held.st.st_dev};
    if (top.error == 0)
        return DeleteResultOf(DeleteHeldTree(tree, held, dir));
    if (held.parent.IsOpen() && (top.error == kvhost::kErrLinkInTheWay || top.error == kvhost::kErrDirectoryInvalid))
        return DeleteResultOf(DeleteHeldFile(tree, held.parent.Fd(), held.parentHost, held.name, dir));
    const ErrorAnswer answer = run.Error({FileProblem::DirectoryNotDeleted, dir, ErrorChoices::SkipCancel});
    LastFileError = 0;
    return answer == ErrorAnswer::Skip ? DeleteResult::Deleted : DeleteResult::Cancelled;
}

}  // namespace
