#include "panels/deletecmd.h"

#include "foundation/filelist.h"
#include "panels/deletefiles.h"
#include "foundation/generalmisc.h"
#include "platform/win16/kernelsvc.h"

namespace {

bool IsDirectoryEntry(const tfileitem* entry) { return (entry->Attr & 0x10) != 0; }

// Deletes one selected directory: what became of it.
DeleteResult DeleteOneDirectory(EngineRun& run, const std::string& path, bool recycle, DWORD& counter, DWORD total)
{
    if (RemoveEmptyDirectory(path.c_str()))
        return DeleteResult::Deleted;
    switch (run.DeleteDirectory(path)) {
    case ProtectedAnswer::Yes:
    case ProtectedAnswer::All: break;
    case ProtectedAnswer::Skip: return DeleteResult::Skipped;
    case ProtectedAnswer::Cancel: return DeleteResult::Cancelled;
    }
    SetMouseCursor(IDC_WAIT);
    return DeleteDirectoryTree(run, path.c_str(), recycle, counter, total) == DeleteResult::Deleted
               ? DeleteResult::Deleted
               : DeleteResult::Cancelled;
}

}  // namespace

bool RunDeleteLoop(EngineRun& run, const std::string& base, const std::vector<LoopEntry>& entries, bool recycle,
                   DWORD total, EntryReport& report)
{
    DWORD counter = 0;
    for (const LoopEntry& at : entries) {
        report.Starting(at.index);
        const std::string path = base + at.entry->Name;
        DeleteResult result;
        if (!IsDirectoryEntry(at.entry)) {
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
