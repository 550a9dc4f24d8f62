#include "panels/moverename.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "foundation/entrynames.h"
#include "foundation/fileio.h"
#include "foundation/guardedtarget.h"
#include "foundation/langunit.h"
#include "panels/copyfile.h"
#include "panels/fileopservices.h"
#include "panels/overwrite.h"
#include "panels/overwriteask.h"
#include "panels/shortalias.h"
#include "panels/treefile.h"
#include "platform/host/hostattr.h"
#include "platform/host/hostcopy.h"
#include "platform/host/hosterror.h"
#include "platform/host/hostnames.h"
#include "platform/host/hostpath.h"
#include "platform/host/safeopen.h"

namespace {

std::string DirPart(const std::string& path)
{
    const size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The directory holds an entry with exactly this name (no case folding, no alias).
bool HasExactName(const std::string& path)
{
    const std::string name = PathNamePart(path);
    SearchRecord rec{};
    FsFindFirst((DirPart(path) + "\\*.*").c_str(), 0x37, rec);
    bool found = false;
    while (LastFileError == 0 && !found) {
        found = name == rec.Name;
        FsFindNext(rec);
    }
    FsFindClose(rec);
    LastFileError = 0;
    return found;
}

RenameResult ReportAbort(EngineRun& run)
{
    run.Report(StandardNotice::UserAbort);
    return RenameResult::Cancelled;
}

// The source's protection bits are lifted for the rename and put back on every way out that does
// not rename; a link's attributes are never touched (they would be its target's). The entry is
// opened once through its held parent (the entry checked, a link not followed), and its
// attributes are read, lifted, put back and given to the moved entry through that handle, so a
// name swapped meanwhile never brings another file under them.
class SourceAttributes {
public:
    SourceAttributes(const kvhost::HeldFolder& held, const kvhost::EntryIdentity& what) : hostName_(held.name)
    {
        isLink = what.kind == kvhost::EntryKind::Link;
        DWORD attributes = faArchive;
        readable = isLink || (entry_.Open(held.parent.Fd(), held.name.c_str(), static_cast<dev_t>(what.device),
                                          static_cast<ino_t>(what.inode)) &&
                              entry_.Read(attributes));
        attr = readable && !isLink ? static_cast<WORD>(attributes & 0xFFFF) : WORD(faArchive);
        if (!isLink && (attr & 0x07) != 0 && entry_.Set(hostName_, faArchive) == 0) {
            changed = true;
            LastFileError = 0;
        }
    }
    void Restore()
    {
        if (changed) {
            const WORD saved = LastFileError;
            (void)entry_.Set(hostName_, attr);
            LastFileError = saved;
        }
    }
    // The attributes of the entry moved to the name movedName.
    void SetMoved(const std::string& movedName, WORD attributes)
    {
        (void)entry_.Set(movedName, attributes);
        LastFileError = 0;
    }
    WORD attr = 0;
    bool readable = false;
    bool changed = false;
    bool isLink = false;

private:
    std::string hostName_;
    kvhost::EntryAttributes entry_;
};

// The target as it stands on the disk: with long names exactly the name given; with 8.3 names the
// entry the name stands for (without case, or by its alias) when there is one.
std::string TargetOnDisk(LPCSTR target)
{
    if (LongNameMode)
        return target;
    const kvhost::ResolvedPath r = kvhost::ResolveWindowsPath(target);
    return r.error == 0 && r.exists ? r.windows : std::string(target);
}

// The walk's held target folder for the entry, while the target keeps the name the walk gave it
// (given); nullptr: the target goes by its path.
const HeldSourceEntry* HeldTarget(const HeldSourceEntry* in, const std::string& given, LPCSTR target)
{
    return in != nullptr && in->targetDir >= 0 && in->targetName != nullptr && given == target ? in : nullptr;
}

// The entry at the target: in the held target folder, else at exactly the target's name.
bool IdentifyTarget(LPCSTR target, const HeldSourceEntry* into, kvhost::EntryIdentity& out)
{
    return into != nullptr ? kvhost::IdentifyEntryAt(into->targetDir, into->targetName->c_str(), out)
                           : kvhost::IdentifyExactEntry(TargetOnDisk(target), out);
}

// Renames the held entry to exactly the target's name: into the held target folder, else by path.
WORD RenameToExact(LPCSTR target, const kvhost::HeldFolder* held, const HeldSourceEntry* into, bool replace)
{
    if (into != nullptr)
        return kvhost::RenameBetween(held->parent.Fd(), held->name.c_str(), into->targetDir,
                                     into->targetName->c_str(), replace);
    return kvhost::RenameEntryToExactName(held->parent.Fd(), held->name, TargetOnDisk(target), replace);
}

// Rename; a rename that changes only the letter case counts only when the source entry itself now
// has that name (a twin of that name elsewhere in the folder does not count).
// before: the source as it was found (kind None when it was not).
WORD TryRename(LPCSTR source, LPCSTR target, const kvhost::HeldFolder* held, const HeldSourceEntry* into,
               const kvhost::EntryIdentity& before)
{
    const bool known = before.kind != kvhost::EntryKind::None;
    LastFileError = 0;
    // With long names the name exactly as given: a name that differs from another entry's only in
    // case is a name of its own here.
    WORD error = RenameToExact(target, held, into, false);
    if (error == 17)
        error = 1;  // another file system: the caller copies
    if (error != 0 && known && kvhost::SameNameNoCase(source, target)) {
        kvhost::EntryIdentity after;
        if (kvhost::IdentifyExactEntry(target, after) && after.device == before.device &&
            after.inode == before.inode && HasExactName(target))
            error = 0;
    }
    return error;
}

// A folder of the target's name is never replaced by a file: the user skips, stops, tries again
// or gives the file another name.
// Asks before a file in the way is replaced: the overwrite question (a new name typed there is
// asked about again while it is taken too), then the protected-file question for a read-only,
// hidden or system target. Gives the result to return when the user declines.
std::optional<RenameResult> AskBeforeReplacing(EngineRun& run, LPCSTR source, char* target)
{
    for (;;) {
        const OverwriteAnswer answer = AskOverwriteThrough(run, target, source, false, true, false);
        if (answer == OverwriteAnswer::Skip)
            return RenameResult::Skipped;
        if (answer == OverwriteAnswer::Rename && FsExists(target))
            continue;
        if (answer != OverwriteAnswer::Rename && answer != OverwriteAnswer::Overwrite)
            return RenameResult::Cancelled;
        break;
    }
    LastFileError = 0;
    const WORD targetAttr = FsGetAttr(target);
    LastFileError = 0;
    const bool ro = (targetAttr & faReadOnly) != 0;
    const bool hs = (targetAttr & (faHidden | faSysFile)) != 0;
    if (FsExists(target) && (ro || hs)) {
        const ProtectedAnswer answer = run.Protected(target, ro, hs, false);
        if (answer == ProtectedAnswer::Skip)
            return RenameResult::Skipped;
        if (answer == ProtectedAnswer::Cancel)
            return RenameResult::Cancelled;
    }
    return std::nullopt;
}

RenameResult MoveRename(EngineRun& run, LPCSTR source, char* target, const HeldSourceEntry* in);

RenameResult SettleFolderInTheWay(EngineRun& run, LPCSTR source, char* target, SourceAttributes& attrs,
                                  const HeldSourceEntry* in)
{
    attrs.Restore();
    switch (run.Error({FileProblem::AccessDenied, target, ErrorChoices::SkipRetryAbortRename})) {
    case ErrorAnswer::Skip: return RenameResult::Skipped;
    case ErrorAnswer::Retry: return MoveRename(run, source, target, in);
    case ErrorAnswer::Rename: {
        const std::string renamed = run.NewTargetName(target);
        if (renamed.empty())
            return RenameResult::Cancelled;
        std::snprintf(target, 260, "%s", renamed.c_str());
        return MoveRename(run, source, target, in);
    }
    default: return RenameResult::Cancelled;
    }
}

RenameResult MoveRename(EngineRun& run, LPCSTR source, char* target, const HeldSourceEntry* in)
{
    // A drive's root, or the folder named by "." or ".." (the one shown, or one above it), keeps
    // its place and its name, whoever asks.
    std::string shown;
    if (IsGuardedPath(source, shown)) {
        run.Report(GuardedFolderNotice(shown));
        return RenameResult::Cancelled;
    }
    if (!LongNameMode)
        MakeName83(target);
    const std::string givenTarget = target;
    run.Progress().ShowNames(source, target);
    ProcessPendingMessagesSometimes();
    if (run.Cancelled())
        return ReportAbort(run);

    char current[260] = "";
    FsGetDir(current, 0, sizeof current);
    LastFileError = 0;
    if (kvhost::SameNameNoCase(current, source) && source[1] == ':') {
        const char root[4] = {source[0], ':', '\\', 0};
        FsChDir(root);
        LastFileError = 0;
    }
    if (run.Cancelled())
        return ReportAbort(run);

    // The entry is found once: its folder is opened, the entry looked at in it (a folder opened
    // too and checked by that handle against the drive roots) and renamed through that held
    // parent, so a parent swapped after the check, or while the entry was looked at, cannot bring
    // a drive's root or anything outside the named folder under the rename.
    kvhost::EntryIdentity what;
    const GuardedFolder entry =
        in != nullptr ? HoldGuardedFolderIn(in->parentFd, in->parentHost, in->hostName) : HoldGuardedFolder(source);
    if (entry.root) {
        run.Report(GuardedFolderNotice(ShownPathOf(source, ".")));
        return RenameResult::Cancelled;
    }
    const bool isDirectory = entry.error == 0;
    if (!isDirectory && entry.error != kvhost::kErrLinkInTheWay && entry.error != kvhost::kErrDirectoryInvalid)
        return RenameResult::CopyInstead;  // gone, or its folder not to be opened: nothing is renamed
    if (!kvhost::IdentifyEntryAt(entry.held.parent.Fd(), entry.held.name.c_str(), what))
        return RenameResult::CopyInstead;
    const kvhost::HeldFolder* held = &entry.held;
    SourceAttributes attrs(entry.held, what);
    WORD error = TryRename(source, target, held, HeldTarget(in, givenTarget, target), what);
    if (error == 161 || error == 123) {
        attrs.Restore();
        return attrs.readable ? RenameResult::NameRefused : RenameResult::CopyInstead;
    }
    // A name that is only another entry's 8.3 alias: that entry steps aside for the rename.
    if (error != 0 && RenameAroundShortAlias(*held, target))
        error = 0;
    if (error != 0 && isDirectory) {
        attrs.Restore();
        return RenameResult::CopyInstead;
    }
    if (error != 0) {
        if (error != 183 && error != 19 && error != 5 && error != 3 && error != 80) {
            attrs.Restore();
            return RenameResult::CopyInstead;
        }
        kvhost::EntryIdentity existing;
        const bool exists = IdentifyTarget(target, HeldTarget(in, givenTarget, target), existing);
        if (!exists) {
            attrs.Restore();
            return RenameResult::CopyInstead;
        }
        if (existing.device == what.device && existing.inode == what.inode) {
            // The target is the source under another name (a link to its folder): replacing it
            // would delete the very file being moved.
            attrs.Restore();
            run.Report(StandardNotice::CopyOntoSelf);
            return RenameResult::Skipped;
        }
        if (existing.kind == kvhost::EntryKind::Directory)
            return SettleFolderInTheWay(run, source, target, attrs, in);
        if (const std::optional<RenameResult> refused = AskBeforeReplacing(run, source, target)) {
            attrs.Restore();
            return *refused;
        }
        // One rename replaces the target: it is never deleted before the source has its name.
        for (;;) {
            kvhost::EntryIdentity there;
            const HeldSourceEntry* into = HeldTarget(in, givenTarget, target);
            error = IdentifyTarget(target, into, there) ? RenameToExact(target, held, into, true)
                                                        : TryRename(source, target, held, into, what);
            if (error == 0)
                break;
            const ErrorAnswer answer = run.Error({FileProblem::CannotWrite, target, ErrorChoices::SkipRetryAbort});
            ProcessPendingMessages();
            if (answer == ErrorAnswer::Skip) {
                attrs.Restore();
                return RenameResult::Skipped;
            }
            if (answer != ErrorAnswer::Retry) {
                attrs.Restore();
                return RenameResult::Cancelled;
            }
        }
    }
    LastFileError = 0;
    // The moved entry keeps its attributes; a file gets the archive bit as well.
    if (!attrs.isLink) {
        WORD attr = attrs.attr;
        if (!isDirectory && SetArchiveBitOnRename)
            attr |= faArchive;
        const HeldSourceEntry* into = HeldTarget(in, givenTarget, target);
        if (attrs.changed || attr != attrs.attr)
            attrs.SetMoved(into != nullptr ? *into->targetName : PathNamePart(TargetOnDisk(target)), attr);
    }
    if (isDirectory)
        RenameInTreeFile(source, target);
    NoteEntryMoved(source, target);
    return RenameResult::Renamed;
}

}  // namespace

RenameResult MoveRenameOneFile(EngineRun& run, LPCSTR source, char* target)
{
    return MoveRename(run, source, target, nullptr);
}

RenameResult MoveRenameHeldFile(EngineRun& run, LPCSTR source, char* target, const HeldSourceEntry& in)
{
    return MoveRename(run, source, target, &in);
}

RenameResult MoveRenameFedEntry(EngineRun& run, LPCSTR source, char* target, const std::string& trusted)
{
    FolderOfEntry held;
    bool aborted = false;
    if (!HoldFolderOfEntryAsking(run, source, trusted, held, aborted))
        return aborted ? RenameResult::Cancelled : RenameResult::LeftInPlace;
    // A new name in the entry's own folder is given there, in the folder held, never along the
    // path again.
    const std::string from(source);
    const std::string to(target);
    const std::size_t fromCut = from.rfind('\\');
    const std::size_t toCut = to.rfind('\\');
    const bool sameFolder = fromCut != std::string::npos && toCut != std::string::npos &&
                            kvhost::SameNameNoCase(from.substr(0, fromCut), to.substr(0, toCut));
    const std::string targetName = kvhost::HostNameOf(PathNamePart(to));
    const HeldSourceEntry in{held.folder.Fd(), held.hostDir, held.hostName, sameFolder ? held.folder.Fd() : -1,
                             sameFolder ? &targetName : nullptr};
    return MoveRename(run, source, target, &in);
}
