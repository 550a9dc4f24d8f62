#include "panels/copyloop.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <strings.h>

#include "foundation/entrynames.h"
#include "foundation/filelist.h"
#include "foundation/generalmisc.h"
#include "foundation/guardedtarget.h"
#include "foundation/langunit.h"
#include "foundation/masks.h"
#include "foundation/startconfig.h"
#include "panels/copyfile.h"
#include "panels/copytree.h"
#include "panels/fileopservices.h"
#include "panels/movebatch.h"
#include "panels/moverename.h"
#include "panels/overwrite.h"
#include "panels/overwriteask.h"
#include "panels/shortcuts.h"
#include "platform/host/hostcopy.h"
#include "platform/host/hostdelete.h"
#include "platform/host/hostpath.h"
#include "platform/win16/codepage.h"

namespace {

bool IsDirectoryEntry(const tfileitem* entry) { return (entry->Attr & 0x10) != 0; }

std::string Formatted(int number, const std::string& value)
{
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, LangStr(number), value.c_str());
    return buffer;
}

void Warn(EngineRun& run, const std::string& text)
{
    run.Report({text, {}, NoticeIcon::Warning, true});
}

char DriveLetterOf(const std::string& path)
{
    if (path.size() >= 2 && path[1] == ':')
        return static_cast<char>(path[0] >= 'a' && path[0] <= 'z' ? path[0] - 32 : path[0]);
    return 0;
}

// Text 112 for a directory whose target lies inside itself; decided by device and inode of the
// source folder and the target's folders, each opened once (the target's parents through ".."), so
// that no other spelling of the same folder slips through.
bool TargetInsideSource(const std::string& source, const std::string& targetDir)
{
    const kvhost::ResolvedPath from = kvhost::ResolveWindowsPath(source);
    kvhost::HeldFolder held;
    if (from.error != 0 || !from.exists || kvhost::HoldFolder(from.host, held) != 0)
        return false;
    std::string folder = targetDir;
    if (folder.size() > 3 && folder.back() == '\\')
        folder.pop_back();
    const kvhost::ResolvedPath to = kvhost::ResolveWindowsPath(folder);
    if (to.error != 0 || !to.exists)
        return false;
    const kvhost::FolderHandle target(::open(to.host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const kvhost::EntryIdentity identity{kvhost::EntryKind::Directory, held.st.st_dev, held.st.st_ino, 0};
    return target.IsOpen() && kvhost::HeldFolderIsWithin(target.Fd(), identity);
}

void ShowIntoItself(EngineRun& run, int kind, const std::string& source, const std::string& target)
{
    std::string text = Formatted(112, source);
    char shortTarget[600] = {0};
    ShortenPath(shortTarget, target.c_str());
    text += shortTarget;
    text += "]\r";
    text += LangStr(kind == fokCopy ? 113 : kind == fokShortcut ? 195 : 114);
    Warn(run, text);
}

// Whether a move of this entry is first tried as one rename.
bool TryRename(const CopyLoop& loop)
{
    if (loop.kind != fokMove)
        return false;
    if (Netwarebugfix)
        return true;
    const char sourceLetter = DriveLetterOf(loop.sourceDir);
    // Drive letters stand for folders here, so two letters may share one file system: the rename
    // is tried across letters too, and a rename that cannot be done ("not same device") falls
    // back to copy and delete.
    if (sourceLetter != 0 && IsDriveRemote(sourceLetter))
        return false;
    return !(sourceLetter == DriveLetterOf(loop.targetDir) && !loop.sameLocalDrive);
}

enum class EntryOutcome { Done, LeftSelected, Ends };

// A move's batch of sources that wait for one flush of the target (none for a copy, or where the
// target's file system flushes each file itself).
struct LoopBatch {
    explicit LoopBatch(EngineRun& run) : batch(run) {}
    MoveBatch batch;
    bool filesWait = false;  // single files wait for the flush too, not only trees
};

// The target folder opened before the first copy, so that the flush sees every write error since.
void WatchLoopTarget(const CopyLoop& loop, LoopBatch& lb)
{
    const kvhost::ResolvedPath r = kvhost::ResolveWindowsPath(loop.targetDir);
    if (r.error != 0 || !r.exists)
        return;
    const int fd = ::open(r.host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    lb.filesWait = LongNameMode != 0 && lb.batch.WatchTarget(fd, loop.targetDir);
    ::close(fd);
}

EntryOutcome ProcessEntry(EngineRun& run, CopyLoop& loop, const LoopEntry& at, EntryReport& report, LoopBatch* lb)
{
    const tfileitem* entry = at.entry;
    const bool isDir = IsDirectoryEntry(entry);
    report.Starting(at.index);

    // A search result's entry lies in its own folder, which takes the place of the list's.
    std::string sourceDir = loop.sourceDir;
    std::string sourceName = entry->Name;
    if (IsFullEntryName(sourceName)) {
        sourceName = EntryOwnName(entry->Name);
        sourceDir = entry->Name.substr(0, entry->Name.size() - sourceName.size());
    }
    std::string newName = NewNameOf(loop.mask, sourceName, isDir);
    if (loop.renameEach && !run.NewName({sourceName, newName}, newName))
        return EntryOutcome::Ends;
    std::string source = EntryFullName(sourceDir, sourceName);
    std::string target = loop.targetDir + newName;
    if (LongNameMode == 0) {
        source = kvwin::UpperText(source);
        target = kvwin::UpperText(target);
    }
    if (source.size() > 259 || target.size() > 259) {
        // No path is cut to fit: the entry is reported and left selected.
        Warn(run, Formatted(69, target));
        return EntryOutcome::LeftSelected;
    }
    char targetBuffer[260] = {0};
    std::snprintf(targetBuffer, sizeof targetBuffer, "%s", target.c_str());

    if (TryRename(loop) && !(isDir && !loop.filter.empty())) {
        // A search result's entry is renamed through its folder held from the drive's root.
        const RenameResult result = IsFullEntryName(entry->Name)
                                        ? MoveRenameFedEntry(run, source.c_str(), targetBuffer, loop.sourceDir)
                                        : MoveRenameOneFile(run, source.c_str(), targetBuffer);
        if (result == RenameResult::Cancelled)
            return EntryOutcome::Ends;
        if (result == RenameResult::LeftInPlace)
            return EntryOutcome::LeftSelected;
        if (result == RenameResult::Renamed || result == RenameResult::Skipped) {
            report.Renamed(at.index, source, targetBuffer, isDir);
            if (!isDir)
                loop.runningTotal += static_cast<std::int64_t>(entry->Size());
            report.Done(at.index, result == RenameResult::Renamed);
            return EntryOutcome::Done;
        }
    }
    if (run.Cancelled())
        return EntryOutcome::Ends;

    if (isDir) {
        if (TargetInsideSource(source, loop.targetDir)) {
            ShowIntoItself(run, loop.kind, source, targetBuffer);
            return EntryOutcome::Ends;
        }
        report.Renamed(at.index, source, targetBuffer, isDir);
        if (loop.kind == fokShortcut) {
            const ShortcutResult result = MakeShortcutOne(run, source.c_str(), targetBuffer);
            if (result == ShortcutResult::Skipped)
                return EntryOutcome::LeftSelected;
            if (result != ShortcutResult::Made)
                return EntryOutcome::Ends;
        } else {
            const std::string targetName = std::string(targetBuffer).substr(loop.targetDir.size());
            const CopyResult result =
                CopyDirectoryTree(run, sourceDir.c_str(), loop.targetDir.c_str(), sourceName.c_str(),
                                  targetName.c_str(), loop.filter.c_str(), loop.kind, loop.severalFiles,
                                  loop.runningTotal, false, loop.stats, lb != nullptr ? &lb->batch : nullptr);
            if (EndsOperation(result))
                return EntryOutcome::Ends;
        }
    } else if (loop.kind == fokShortcut) {
        const ShortcutResult result = MakeShortcutOne(run, source.c_str(), targetBuffer);
        if (result == ShortcutResult::Skipped)
            return EntryOutcome::LeftSelected;
        if (result != ShortcutResult::Made)
            return EntryOutcome::Ends;
    } else {
        const auto size = static_cast<std::int64_t>(entry->Size());
        if (loop.twoBars)
            run.Progress().ShowFileBytes(loop.runningTotal, size);
        loop.runningTotal += size;
        const CopyResult result = lb != nullptr && lb->filesWait
                                      ? MoveOneFileInBatch(run, source.c_str(), targetBuffer, loop.stats, lb->batch)
                                      : CopyOneFile(run, source.c_str(), targetBuffer, loop.kind, false, false, loop.stats);
        if (EndsOperation(result))
            return EntryOutcome::Ends;
        if (result == CopyResult::Skipped)
            return EntryOutcome::LeftSelected;
        report.Renamed(at.index, source, targetBuffer, isDir);
    }
    // A move by copying: the entry now lives at the target (a rename noted its move itself).
    if (loop.kind == fokMove)
        NoteEntryMoved(source, targetBuffer);
    report.Done(at.index, loop.kind == fokMove);
    return EntryOutcome::Done;
}

// Looked at before anything is written: a move never takes a drive's root or the folder itself
// ("." or the tree view's root entry), and no folder is copied or moved into itself or one of its
// subfolders. The first refusal is told and ends the operation.
bool EntriesMayGo(EngineRun& run, const CopyLoop& loop, const std::vector<LoopEntry>& entries)
{
    for (const LoopEntry& at : entries) {
        const bool isDir = IsDirectoryEntry(at.entry);
        std::string shown;
        if (loop.kind == fokMove && IsGuardedEntry(loop.sourceDir, at.entry->Name, shown, isDir)) {
            run.Report(GuardedFolderNotice(shown));
            return false;
        }
        if (isDir && loop.kind != fokShortcut && TargetInsideSource(loop.sourceDir + at.entry->Name, loop.targetDir)) {
            ShowIntoItself(run, loop.kind, ShownPathOf(loop.sourceDir, at.entry->Name),
                           ShownPathOf(loop.targetDir, NewNameOf(loop.mask, at.entry->Name, true)));
            return false;
        }
    }
    return true;
}

}  // namespace

std::string NewNameOf(const std::string& mask, const std::string& name, bool isDirectory)
{
    // A Linux name keeps its trailing dots and blanks: the Windows rule that drops them is not
    // applied to a name taken as it is (the mask "*.*", or the name itself in another case).
    if (LongNameMode != 0 && (mask == "*.*" || mask == "*"))
        return name;
    if (LongNameMode != 0 && strcasecmp(mask.c_str(), name.c_str()) == 0)
        return mask;
    std::string result;
    if (strcasecmp(mask.c_str(), name.c_str()) == 0) {
        result = mask;
    } else {
        char buffer[260] = {0};
        std::snprintf(buffer, sizeof buffer, "%s", mask.c_str());
        FsApplyNameMask(buffer, name.c_str());
        result = buffer;
    }
    if (result.size() >= 4 && result.compare(result.size() - 4, 4, ".   ") == 0)
        result.erase(result.size() - (isDirectory ? 4 : 3));
    while (!result.empty() && result.back() == ' ')
        result.pop_back();
    if (LongNameMode == 0)
        result.erase(std::remove(result.begin(), result.end(), ' '), result.end());
    return result;
}

bool RunCopyLoop(EngineRun& run, CopyLoop& loop, const std::vector<LoopEntry>& entries, EntryReport& report)
{
    if (!EntriesMayGo(run, loop, entries))
        return false;
    std::optional<LoopBatch> lb;
    if (loop.kind == fokMove) {
        lb.emplace(run);
        WatchLoopTarget(loop, *lb);
    }
    LoopBatch* const batch = lb ? &*lb : nullptr;
    bool completed = true;
    for (const LoopEntry& at : entries) {
        if (ProcessEntry(run, loop, at, report, batch) == EntryOutcome::Ends || run.Cancelled() ||
            (batch != nullptr && !batch->batch.FlushIfFull())) {
            completed = false;
            break;
        }
    }
    // The copies made so far are flushed and their sources deleted, also after a question ended
    // the operation; the user's stop leaves them (see MoveBatch::Flush).
    if (batch != nullptr && !batch->batch.Flush())
        completed = false;
    return completed;
}
