#include "panels/deletecmd.h"

#include <fcntl.h>

#include <functional>

#include "foundation/entrynames.h"
#include "foundation/filelist.h"
#include "foundation/fileio.h"
#include "panels/deletefiles.h"
#include "foundation/generalmisc.h"
#include "foundation/guardedtarget.h"
#include "foundation/treequeue.h"
#include "platform/host/hostnames.h"
#include "platform/host/hostpath.h"
#include "platform/host/safeopen.h"
#include "platform/win16/kernelsvc.h"

namespace {

bool IsDirectoryEntry(const tfileitem* entry) { return (entry->Attr & 0x10) != 0; }

// A selected directory that is not empty: asked about, then deleted with everything below it by
// deleteTree. What became of it.
DeleteResult DeleteNotEmptyDirectory(EngineRun& run, const std::string& path,
                                     const std::function<DeleteResult()>& deleteTree)
{
    switch (run.DeleteDirectory(path)) {
    case ProtectedAnswer::Yes:
    case ProtectedAnswer::All: break;
    case ProtectedAnswer::Skip: return DeleteResult::Skipped;
    case ProtectedAnswer::Cancel: return DeleteResult::Cancelled;
    }
    SetMouseCursor(IDC_WAIT);
    return deleteTree() == DeleteResult::Deleted ? DeleteResult::Deleted : DeleteResult::Cancelled;
}

// Deletes one selected directory: what became of it.
DeleteResult DeleteOneDirectory(EngineRun& run, const std::string& path, bool recycle, DWORD& counter, DWORD total)
{
    if (RemoveEmptyDirectory(path.c_str()))
        return DeleteResult::Deleted;
    return DeleteNotEmptyDirectory(
        run, path, [&] { return DeleteDirectoryTree(run, path.c_str(), recycle, counter, total); });
}

// The panel's folder, opened once: with long names each selected file is deleted by its name in
// it, and no path is looked up again for each file.
struct BaseFolder {
    kvhost::FolderHandle folder;
    std::string hostDir;

    explicit BaseFolder(const std::string& base)
    {
        if (!LongNameMode)
            return;
        const kvhost::ResolvedPath r = kvhost::ResolveWindowsPath(base);
        if (r.error != 0 || !r.exists)
            return;
        hostDir = r.host;
        if (hostDir.size() > 1 && hostDir.back() == '/')
            hostDir.pop_back();
        folder = kvhost::FolderHandle(::open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }

    // A plain name of the folder (a search result's entry may name a file below it: by path).
    bool Holds(const std::string& name) const
    {
        return folder.IsOpen() && !name.empty() && name.find_first_of("\\/") == std::string::npos;
    }
};

// Deletes a search result's row, which names its file by its full path: a file or a directory
// tree, through its folder held from the panel's folder (base, where the search started) or the
// drive's root without following a link on the way, so that a folder swapped for a link since
// the search listed it is reported and nothing it points to is touched.
DeleteResult DeleteFedRow(EngineRun& run, const std::string& base, const std::string& path, bool isDirectory,
                          bool recycle, DWORD& counter, DWORD total)
{
    FolderOfEntry held;
    bool aborted = false;
    if (!HoldFolderOfEntryAsking(run, path, base, held, aborted))
        return aborted ? DeleteResult::Aborted : DeleteResult::Skipped;
    if (!isDirectory)
        return DeleteFileInFolder(run, held.folder.Fd(), held.hostDir, held.hostName, path.c_str(), recycle, false);
    if (RemoveCheckedEmptyFolderIn(held.folder.Fd(), held.hostDir, held.hostName) == 0) {
        TreeDirRemoved(path.c_str());
        return DeleteResult::Deleted;
    }
    return DeleteNotEmptyDirectory(run, path, [&] {
        return DeleteDirectoryTreeIn(run, held.folder.Fd(), held.hostDir, held.hostName, path.c_str(), recycle,
                                     counter, total);
    });
}

}  // namespace

bool RunDeleteLoop(EngineRun& run, const std::string& base, const std::vector<LoopEntry>& entries, bool recycle,
                   DWORD total, EntryReport& report)
{
    // A drive's root or the folder itself ("." or the tree view's root entry) ends the run before
    // anything is deleted: it is never what the user meant to go.
    for (const LoopEntry& at : entries) {
        std::string shown;
        if (IsGuardedEntry(base, at.entry->Name, shown, IsDirectoryEntry(at.entry))) {
            run.Report(GuardedFolderNotice(shown));
            return false;
        }
    }
    DWORD counter = 0;
    const BaseFolder held(base);
    for (const LoopEntry& at : entries) {
        report.Starting(at.index);
        const std::string path = EntryFullName(base, at.entry->Name);
        DeleteResult result;
        if (IsFullEntryName(at.entry->Name) && IsDirectoryEntry(at.entry)) {
            result = DeleteFedRow(run, base, path, true, recycle, counter, total);
        } else if (!IsDirectoryEntry(at.entry)) {
            if (IsFullEntryName(at.entry->Name))
                result = DeleteFedRow(run, base, path, false, recycle, counter, total);
            else if (held.Holds(at.entry->Name))
                result = DeleteFileInFolder(run, held.folder.Fd(), held.hostDir, kvhost::HostNameOf(at.entry->Name),
                                            path.c_str(), recycle, false);
            else
                result = DeleteOneFile(run, path.c_str(), recycle, false);
            ++counter;
            if (total > 0)
                run.Progress().ShowPercent(static_cast<int>(static_cast<std::uint64_t>(counter) * 100 / total), false);
        } else {
            result = DeleteOneDirectory(run, path, recycle, counter, total);
        }
        if (EndsOperation(result))
            return false;
        report.Done(at.index, result == DeleteResult::Deleted);
    }
    return true;
}
