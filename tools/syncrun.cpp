#include "tools/syncrun.h"

#include <fcntl.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>

#include "archive/arccmds.h"
#include "archive/arclist.h"
#include "archive/arctype.h"
#include "archive/packdrivers.h"
#include "archive/packset.h"
#include "archive/unpacksel.h"
#include "archive/unpackdispatch.h"
#include "foundation/checksum.h"
#include "foundation/datetime.h"
#include "foundation/fileio.h"
#include "foundation/general.h"
#include "foundation/guardedtarget.h"
#include "foundation/langunit.h"
#include "foundation/treequeue.h"
#include "panels/copyfile.h"
#include "panels/deletefiles.h"
#include "panels/fileopservices.h"
#include "panels/overwrite.h"
#include "platform/host/hostcopy.h"
#include "platform/host/hostdelete.h"
#include "platform/host/hostfolder.h"
#include "platform/host/hostnames.h"
#include "platform/host/hostpath.h"
#include "remote/syncslots.h"
#include "tools/syncheld.h"

namespace {

constexpr WORD kTextLeftToRight = 1324;
constexpr WORD kTextRightToLeft = 1325;
constexpr WORD kTextLeftInvalid = 1322;
constexpr WORD kTextRightInvalid = 1323;
constexpr WORD kTextZipToZip = 1326;
constexpr WORD kTextSynchronize = 1327;
constexpr WORD kTextNotSupported = 1348;
constexpr WORD kTextNoRemoteDir = 1226;
constexpr WORD kTextTransferFailed = 1202;
constexpr WORD kTextLeftPrefix = 1331;
constexpr WORD kTextRightPrefix = 1332;
constexpr WORD kTextDeleteCount = 8;
constexpr WORD kTextDeleteCaption = 666;

std::string WithSeparator(std::string path)
{
    if (!path.empty() && path.back() != '\\')
        path += '\\';
    return path;
}

void Tell(EngineRun& run, WORD text, const std::string& caption, NoticeIcon icon = NoticeIcon::Warning)
{
    Notice n;
    n.text = LangStr(text);
    n.caption = caption;
    n.icon = icon;
    run.Report(n);
}

bool LessNoCase(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; }

}  // namespace

std::vector<SideFile> BuildSideFileList(const SyncState& state, const std::vector<int>& shown, int code,
                                        bool selectionMode, bool remoteTarget, bool archiveSource)
{
    std::vector<SideFile> files;
    if (!state.Entries)
        return files;
    for (int index : shown) {
        if (index < 0 || index >= state.Entries->Count())
            continue;
        const tCompareFileItem* e = CompareEntryAt(*state.Entries, index);
        if (e->Presence == psHeader)
            continue;
        const bool taken = selectionMode ? (e->Presence & (code & 3)) != 0 : e->Action == code;
        if (!taken)
            continue;
        const std::string& rightName = e->RightName.empty() ? e->Name : e->RightName;
        SideFile f;
        if (code == kSideLeft) {
            f.source = e->Name;
            f.target = rightName;
            f.size = e->Size();
            f.time = e->Time;
            f.readOrder = e->ReadOrder;
            f.attr = e->Attr;
        } else {
            f.source = rightName;
            f.target = e->Name;
            const bool pair = e->Presence == psBoth;
            f.size = pair ? (std::uint64_t(e->RightSizeHigh) << 32 | e->RightSizeLow) : e->Size();
            f.time = pair ? e->RightTime : e->Time;
            f.readOrder = pair ? e->RightReadOrder : e->ReadOrder;
            f.attr = static_cast<BYTE>(pair ? e->RightAttr : e->Attr);
        }
        files.push_back(std::move(f));
    }
    if (archiveSource && !remoteTarget)
        std::stable_sort(files.begin(), files.end(), [](const SideFile& a, const SideFile& b) { return a.readOrder < b.readOrder; });
    else
        std::stable_sort(files.begin(), files.end(), [](const SideFile& a, const SideFile& b) { return LessNoCase(a.source, b.source); });
    return files;
}

std::string TargetLabelOf(const std::string& root)
{
    std::size_t prefix = 0;
    const WORD type = FindArchiveInPath(root, prefix);
    if (type == 0)
        return root;
    return std::string(PackerTypeName(static_cast<PackerTypeCode>(type))) + ":" + root;
}

namespace {

// A link met where Compare listed a folder, or what no longer is a file: asked about as a file
// that cannot be reached (Skip goes on with the next one).
bool SkipUnreachable(EngineRun& run, const std::string& path)
{
    return run.Error({FileProblem::AccessDenied, path, ErrorChoices::SkipRetryAbort}) == ErrorAnswer::Skip;
}

// The target's folder, opened through the target tree; missing folders are made by path first,
// so that the tree hears of each, and then opened without following a link like the rest.
WORD OpenTargetEntry(const std::string& targetRoot, const SideFile& f, const std::string& targetPath,
                     HeldSideEntry& out)
{
    WORD error = OpenSideEntry(targetRoot, f.target, false, out);
    if (error == 3) {
        CreatePathDirs(targetPath.substr(0, targetPath.find_last_of('\\') + 1).c_str());
        error = OpenSideEntry(targetRoot, f.target, false, out);
    }
    return error;
}

// One file from the source tree into the target tree, both reached through their held folders.
CopyResult CopyHeldEntry(EngineRun& run, const SideFile& f, const std::string& sourceRoot, const std::string& source,
                         const std::string& targetRoot, char* target)
{
    HeldSideEntry from, to;
    if (OpenSideEntry(sourceRoot, f.source, false, from) != 0 || !SideEntryIsFile(from) ||
        OpenTargetEntry(targetRoot, f, target, to) != 0)
        return SkipUnreachable(run, from.folder.IsOpen() && SideEntryIsFile(from) ? target : source)
                   ? CopyResult::Skipped
                   : CopyResult::Stopped;
    kvhost::EntryIdentity id;
    DWORD attributes = 0;
    if (!kvhost::IdentifyEntryAt(from.folder.Fd(), from.hostName.c_str(), id) ||
        !kvhost::HeldAttributes(from.folder.Fd(), from.hostDir, from.hostName, attributes))
        return SkipUnreachable(run, source) ? CopyResult::Skipped : CopyResult::Stopped;
    ListedSource listed;
    listed.kind = id.kind;
    listed.attributes = static_cast<WORD>(attributes & 0xFFFF);
    listed.sourceDir = from.folder.Fd();
    listed.targetDir = to.folder.Fd();
    listed.hostName = to.hostName;
    listed.sourceHostName = from.hostName;
    listed.targetHostDir = &to.hostDir;
    listed.targetClosesQuietly = kvhost::ClosesQuietly(to.folder.Fd());
    kvhost::SweepLeftCopiesAt(to.folder.Fd());
    return CopyListedFile(run, source.c_str(), target, fokCopy, nullptr, listed);
}

}  // namespace

DirectionEnd CopyLocalEntries(EngineRun& run, const std::vector<SideFile>& files, const std::string& sourceRoot,
                              const std::string& targetRoot)
{
    std::int64_t done = 0;
    for (const SideFile& f : files) {
        const std::string source = WithSeparator(sourceRoot) + f.source;
        char target[MAX_PATH] = {};
        const std::string targetPath = WithSeparator(targetRoot) + f.target;
        if (targetPath.size() >= sizeof target)
            return DirectionEnd::Stopped;
        std::strcpy(target, targetPath.c_str());
        run.Progress().ShowFileBytes(done, static_cast<std::int64_t>(f.size));
        run.Progress().ShowNames(source, targetPath);
        // Both trees are walked through held folders: a folder swapped for a link since Compare
        // is refused, never followed out of its tree.
        if (EndsOperation(CopyHeldEntry(run, f, sourceRoot, source, targetRoot, target)))
            return DirectionEnd::Stopped;
        done += static_cast<std::int64_t>(f.size);
    }
    return DirectionEnd::Done;
}

DirectionEnd UnpackEntries(EngineRun& run, const std::vector<SideFile>& files, const std::string& archiveRoot,
                           const std::string& targetRoot, BYTE questionFlags)
{
    std::size_t prefix = 0;
    const auto type = static_cast<PackerTypeCode>(FindArchiveInPath(archiveRoot, prefix));
    if (type == 0)
        return DirectionEnd::Stopped;
    const std::string archive = archiveRoot.substr(0, prefix);
    const std::string inner = prefix + 1 < archiveRoot.size() ? WithSeparator(archiveRoot.substr(prefix + 1)) : "";
    FsHandle kept = FsNoHandle;
    DirectionEnd end = DirectionEnd::Done;
    for (const SideFile& f : files) {
        // The member is found by its header; it lands under the target side's own name.
        ArchiveMemberInfo member;
        member.Name = inner + f.target;
        member.HeaderOffset = static_cast<std::uint64_t>(f.readOrder);
        member.Size = f.size;
        member.DateTime = f.time;
        member.Attr = f.attr;
        const std::string target = WithSeparator(targetRoot) + f.target;
        CreatePathDirs(target.c_str());
        run.Progress().ShowNames(archive + "\\" + inner + f.source, target);
        if (ExtractArchiveMember(type, archive, targetRoot, member, true, questionFlags, run, 0, inner.size(), false,
                                 kept) != 0) {
            end = DirectionEnd::Stopped;
            break;
        }
    }
    DoneUnpackArchive(type, kept);
    return end;
}

namespace {

// An existing local target is replaced only after the run's overwrite answer allows it.
enum class TargetAnswer { Write, Skip, Stop };
TargetAnswer AskLocalTarget(EngineRun& run, const std::string& remote, const std::string& local, const SideFile& f)
{
    const FsHandle h = FsOpen(local.c_str(), fmOpenRead);
    if (LastFileError != 0)
        return TargetAnswer::Write;
    OverwriteQuestion q;
    q.target = local;
    q.source = remote;
    q.existingSize = static_cast<std::uint64_t>(std::max<std::int64_t>(FsFileSize64(h), 0));
    q.existingTime = FsGetFileTime(h);
    FsClose(h);
    q.newSize = f.size;
    q.newTime = f.time;
    switch (run.Overwrite(q)) {
    case OverwriteAnswer::Overwrite:
    case OverwriteAnswer::OverwriteAll:
        return TargetAnswer::Write;
    case OverwriteAnswer::OverwriteAllOlder:
        return NewIsNewer(q) ? TargetAnswer::Write : TargetAnswer::Skip;
    case OverwriteAnswer::Skip:
    case OverwriteAnswer::SkipAll:
        return TargetAnswer::Skip;
    default:
        return TargetAnswer::Stop;
    }
}

// The run's progress shows the slot's transfers and its Cancel aborts the connection.
std::shared_ptr<void> CancelThrough(EngineRun& run, int slot)
{
    return SyncCancelThrough(slot, run.Progress());
}

}  // namespace

DirectionEnd DownloadEntries(EngineRun& run, const std::vector<SideFile>& files, const std::string& remoteRoot,
                             const std::string& targetRoot, char mode)
{
    if (remoteRoot.empty() || remoteRoot[0] < '0' || remoteRoot[0] > '9')
        return DirectionEnd::Stopped;
    const int slot = remoteRoot[0] - '0';
    const std::shared_ptr<void> cancel = CancelThrough(run, slot);
    std::int64_t done = 0;
    for (const SideFile& f : files) {
        std::string remote = f.source;
        std::replace(remote.begin(), remote.end(), '\\', '/');
        const std::string local = WithSeparator(targetRoot) + f.target;
        run.Progress().ShowFileBytes(done, static_cast<std::int64_t>(f.size));
        done += static_cast<std::int64_t>(f.size);
        const TargetAnswer answer = AskLocalTarget(run, remote, local, f);
        if (answer == TargetAnswer::Stop)
            return DirectionEnd::Stopped;
        if (answer == TargetAnswer::Skip)
            continue;
        // The download makes the missing folders below the root itself, each through the one
        // above it, and refuses a folder that became a link.
        run.Progress().ShowNames(remote, local);
        if (!SyncDownloadFile(run, slot, remote, local, targetRoot, f.size, f.time, mode)) {
            run.Report(Notice{});
            return DirectionEnd::Stopped;
        }
        if (run.Cancelled() || SyncSlotAborted(slot))
            return DirectionEnd::Stopped;
    }
    return DirectionEnd::Done;
}

namespace {

// Marks of an uploaded file.
constexpr BYTE kMarkHandled = 0x80, kMarkFailed = 0x20;

// The files [from, to) were uploaded into the slot's current folder: each handled one takes the
// date the server lists for it (a failed one only when that is later), so the next comparison
// finds the pair equal.
void SetLocalDatesFromServer(const SyncState& state, int slot, const std::vector<SideFile>& files,
                             const std::vector<BYTE>& marks, std::size_t from, std::size_t to,
                             const std::vector<std::string>& remoteNames, const std::string& sourceRoot)
{
    bool any = false;
    for (std::size_t i = from; i < to; ++i)
        any = any || (marks[i] & kMarkHandled) != 0;
    if (!any)
        return;
    std::vector<RemoteEntry> listed;
    if (SyncReadSlotDir(slot, "*.*", listed) != 0)
        return;
    for (std::size_t i = from; i < to; ++i) {
        if ((marks[i] & kMarkHandled) == 0)
            continue;
        const std::string& name = remoteNames[i];
        auto found = std::find_if(listed.begin(), listed.end(), [&name](const RemoteEntry& e) { return e.name == name; });
        if (found == listed.end())
            found = std::find_if(listed.begin(), listed.end(),
                                 [&name](const RemoteEntry& e) { return strcasecmp(e.name.c_str(), name.c_str()) == 0; });
        if (found == listed.end() || (found->attr & faDirectory) != 0)
            continue;
        DWORD time = found->time;
        if (time == 0 || time == 0xFFFFFFFF)
            continue;
        AddHoursToDosDateTime(time, state.TimeOffsetHours);
        // Through the folders of the local tree: one swapped for a link since Compare is refused.
        SetSideFileDate(sourceRoot, files[i].source, time, (marks[i] & kMarkFailed) != 0);
    }
}

// What the upload does with a file the remote folder already lists.
enum class RemoteAnswer { Upload, Skip, Stop };

// A name the folder lists (exactly, else ignoring case, whose spelling the upload then keeps) is
// replaced only after the run's overwrite answer allows it, as a local copy would be.
RemoteAnswer AskRemoteTarget(const SyncState& state, EngineRun& run, const std::vector<RemoteEntry>& listed,
                             const std::string& local, const std::string& shownDir, const SideFile& f,
                             std::string& name)
{
    auto found = std::find_if(listed.begin(), listed.end(), [&name](const RemoteEntry& e) { return e.name == name; });
    if (found == listed.end())
        found = std::find_if(listed.begin(), listed.end(),
                             [&name](const RemoteEntry& e) { return strcasecmp(e.name.c_str(), name.c_str()) == 0; });
    if (found == listed.end())
        return RemoteAnswer::Upload;
    name = found->name;
    OverwriteQuestion q;
    q.target = shownDir + name;
    q.source = local;
    q.existingSize = found->size;
    // The listed date on the local clock, as the comparison saw it.
    q.existingTime = found->time;
    if (q.existingTime != 0 && q.existingTime != 0xFFFFFFFF)
        AddHoursToDosDateTime(q.existingTime, state.TimeOffsetHours);
    q.newSize = f.size;
    q.newTime = f.time;
    switch (run.Overwrite(q)) {
    case OverwriteAnswer::Overwrite: return RemoteAnswer::Upload;
    case OverwriteAnswer::Skip: return RemoteAnswer::Skip;
    default: return RemoteAnswer::Stop;
    }
}

}  // namespace

DirectionEnd UploadEntries(SyncState& state, EngineRun& run, const std::vector<SideFile>& files,
                           const std::string& sourceRoot, const std::string& remoteRoot, char mode, bool lowerCase)
{
    if (remoteRoot.empty() || remoteRoot[0] < '0' || remoteRoot[0] > '9')
        return DirectionEnd::Stopped;
    const int slot = remoteRoot[0] - '0';
    const std::shared_ptr<void> cancel = CancelThrough(run, slot);
    std::string root = SyncSlotDir(slot);
    if (root.empty() || root.back() != '/')
        root += '/';
    bool mdtm = true;
    std::string currentDir;
    std::vector<BYTE> marks(files.size(), 0);
    std::vector<std::string> names(files.size());
    std::size_t rangeStart = 0, i = 0;
    // The current remote folder's names, for the overwrite questions.
    std::vector<RemoteEntry> listed;
    auto readListing = [&] {
        listed.clear();
        (void)SyncReadSlotDir(slot, "*.*", listed);
    };
    readListing();
    auto setDates = [&](std::size_t to) {
        if (!state.IgnoreDates)
            SetLocalDatesFromServer(state, slot, files, marks, rangeStart, to, names, sourceRoot);
        rangeStart = to;
    };
    DirectionEnd end = DirectionEnd::Done;
    std::int64_t done = 0;
    for (; i < files.size(); ++i) {
        const SideFile& f = files[i];
        std::string remote = f.target;
        std::replace(remote.begin(), remote.end(), '\\', '/');
        if (lowerCase)
            for (char& c : remote)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::size_t cut = remote.find_last_of('/');
        const std::string dir = cut == std::string::npos ? "" : remote.substr(0, cut);
        std::string name = cut == std::string::npos ? remote : remote.substr(cut + 1);
        if (dir != currentDir) {
            setDates(i);
            if (!SyncChangeSlotDir(slot, root + dir)) {
                // Each missing folder is made and entered in turn.
                std::string failed;
                if (!SyncChangeSlotDir(slot, root))
                    failed = root;
                for (std::size_t at = 0; failed.empty() && at <= dir.size();) {
                    const std::size_t stop = std::min(dir.find('/', at), dir.size());
                    const std::string part = dir.substr(at, stop - at);
                    if (!part.empty() && !SyncChangeSlotDir(slot, part) &&
                        (!SyncMakeSlotDir(slot, part) || !SyncChangeSlotDir(slot, part)))
                        failed = part;
                    at = stop + 1;
                }
                if (!failed.empty()) {
                    Notice n;
                    n.text = LangStr(kTextNoRemoteDir);
                    n.caption = failed;
                    run.Report(n);
                    end = DirectionEnd::Stopped;
                    break;
                }
            }
            currentDir = dir;
            readListing();
        }
        const std::string local = WithSeparator(sourceRoot) + f.source;
        run.Progress().ShowFileBytes(done, static_cast<std::int64_t>(f.size));
        done += static_cast<std::int64_t>(f.size);
        const std::string shownDir = root + (dir.empty() ? "" : dir + "/");
        const RemoteAnswer answer = AskRemoteTarget(state, run, listed, local, shownDir, f, name);
        names[i] = name;
        if (answer == RemoteAnswer::Stop) {
            end = DirectionEnd::Stopped;
            break;
        }
        if (answer == RemoteAnswer::Skip)
            continue;
        run.Progress().ShowNames(local, shownDir + name);
        const int result = SyncUploadFile(run, slot, local, sourceRoot, name, mode);
        if (result == 1) {
            marks[i] = kMarkHandled;
            if (mdtm) {
                DWORD time = f.time;
                AddHoursToDosDateTime(time, -state.TimeOffsetHours);
                char stamp[32] = {};
                FormatDateTimeStamp(time, stamp);
                // A server that cannot set dates is asked once per run.
                if (!SyncSlotCommand(slot, std::string("MDTM ") + stamp + " " + name) && !SyncSlotCanUseMdtm(slot))
                    mdtm = false;
            }
        } else if (result == -1) {
            marks[i] = kMarkHandled | kMarkFailed;
            Notice q;
            q.text = LangStr(kTextTransferFailed);
            q.caption = local;
            q.icon = NoticeIcon::Question;
            if (!run.YesNo(q)) {
                ++i;
                end = DirectionEnd::Stopped;
                break;
            }
        }
        if (run.Cancelled() || state.Aborted || SyncSlotAborted(slot)) {
            ++i;
            end = DirectionEnd::Stopped;
            break;
        }
    }
    setDates(std::min(i, files.size()));
    SyncChangeSlotDir(slot, root);
    return end;
}

namespace {

DirectionEnd PackIntoZip(EngineRun& run, HWND window, const std::vector<SideFile>& files, const std::string& sourceRoot,
                         const std::string& target, bool confirm)
{
    std::size_t prefix = 0;
    const WORD type = FindArchiveInPath(target, prefix);
    if (type != PackerZip)
        return DirectionEnd::Stopped;
    std::vector<PackListEntry> list;
    for (const SideFile& f : files) {
        PackListEntry e;
        e.Name = f.source;
        e.Size = f.size;
        e.Time = f.time;
        e.Attr = f.attr;
        list.push_back(std::move(e));
    }
    PackDriverArgs a;
    a.Mode = PackModeAdd;
    a.SourceFolder = sourceRoot;
    a.Archive = target.substr(0, prefix);
    a.InnerFolder = prefix + 1 < target.size() ? target.substr(prefix + 1) : "";
    a.WithPaths = true;
    a.Recurse = true;
    a.Window = window;
    a.List = &list;
    a.OpenOption = confirm ? 0 : 1;
    a.Progress = &run.Progress();
    return PackZipInternal(a) == 0 ? DirectionEnd::Done : DirectionEnd::Stopped;
}

// The other archive types go through the packing dispatcher, as the panels' pack command does:
// the built-in TAR writer, or the outside packer of the type.
DirectionEnd PackIntoArchive(HWND window, const std::vector<SideFile>& files, const std::string& sourceRoot,
                             const std::string& target, PackerTypeCode type, std::size_t prefix)
{
    std::vector<PackListEntry> list;
    for (const SideFile& f : files) {
        PackListEntry e;
        e.Name = f.source;
        e.Size = f.size;
        e.Time = f.time;
        e.Attr = f.attr;
        list.push_back(std::move(e));
    }
    std::string archive = target.substr(0, prefix);
    if (prefix + 1 < target.size())
        archive += "/" + target.substr(prefix + 1);
    return PackFiles(PackModeAdd, type, archive, true, false, window, list, sourceRoot, false, false, "") == 0
               ? DirectionEnd::Done
               : DirectionEnd::Stopped;
}

}  // namespace

DirectionEnd CopyDirection(SyncState& state, EngineRun& run, HWND window, int direction, const std::string& sourceRoot,
                           const std::string& targetLabel, const std::vector<int>& shown, const SyncChoices& choices)
{
    state.TimeOffsetHours = std::atoi(state.DeltaText.c_str());
    run.Progress().ShowAction(LangStr(direction == 1 ? kTextLeftToRight : kTextRightToLeft));
    const SideKind source = KindOfSide(sourceRoot);
    const PackerTypeCode prefixType = ParsePackerPrefix(targetLabel);
    const std::string target = prefixType != 0 ? targetLabel.substr(targetLabel.find(':') + 1) : targetLabel;
    const bool remoteTarget = IsConnectionDrive(target.c_str());
    const std::vector<SideFile> files =
        BuildSideFileList(state, shown, direction, false, remoteTarget, source == SideKind::Archive);
    if (files.empty())
        return DirectionEnd::Nothing;
    // Transfers to and from a connection go through the main-form port's sync slots, which the connection sessions
    // fill at the program's start.
    if (source == SideKind::Remote && !remoteTarget)
        return DownloadEntries(run, files, sourceRoot, target, choices.transferMode);
    if (remoteTarget && source == SideKind::Local)
        return UploadEntries(state, run, files, sourceRoot, target, choices.transferMode, choices.lowerCase);
    if (source == SideKind::Remote || remoteTarget) {
        Tell(run, kTextNotSupported, target, NoticeIcon::Error);
        return DirectionEnd::Stopped;
    }
    if (prefixType != 0) {
        if (source != SideKind::Local) {
            Tell(run, source == SideKind::Archive ? kTextZipToZip : (direction == 1 ? kTextLeftInvalid : kTextRightInvalid),
                 LangStr(kTextSynchronize));
            return DirectionEnd::Stopped;
        }
        std::size_t prefix = 0;
        const auto type = static_cast<PackerTypeCode>(FindArchiveInPath(target, prefix));
        if (type == PackerZip)
            return PackIntoZip(run, window, files, sourceRoot, target, choices.confirm);
        if (type != 0)
            return PackIntoArchive(window, files, sourceRoot, target, type, prefix);
        Tell(run, kTextNotSupported, target, NoticeIcon::Error);
        return DirectionEnd::Stopped;
    }
    if (source == SideKind::Archive)
        return UnpackEntries(run, files, sourceRoot, target, choices.confirm ? 0 : 7);
    if (source == SideKind::Local && KindOfSide(target) != SideKind::Archive)
        return CopyLocalEntries(run, files, sourceRoot, target);
    Tell(run, kTextNotSupported, target, NoticeIcon::Error);
    return DirectionEnd::Stopped;
}

namespace {

std::string LowerName(std::string name)
{
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// Each file member's header offset by its name (lower case, "\\" separated, no drive).
std::map<std::string, std::int64_t> MemberOffsets(const std::string& archive)
{
    std::map<std::string, std::int64_t> offsets;
    ArchiveSearchRecord rec;
    for (int r = ArchiveFindFirst(archive.c_str(), rec); r == ArcListOk; r = ArchiveFindNext(rec)) {
        std::string name = rec.Name;
        if ((rec.Attr & faDirectory) != 0 || rec.UnsafeName || name.empty())
            continue;
        if (name.size() > 2 && name[1] == ':')
            name.erase(0, 2);
        if (!name.empty() && name[0] == '\\')
            name.erase(0, 1);
        offsets.emplace(LowerName(name), static_cast<std::int64_t>(rec.HeaderOffset));
    }
    ArchiveFindClose(rec);
    return offsets;
}

}  // namespace

bool DeleteSideEntries(EngineRun& run, bool leftSide, const SyncState& state, const std::vector<SideFile>& files,
                       bool recycle)
{
    const std::string& root = leftSide ? state.LeftPath : state.RightPath;
    const SideKind kind = KindOfSide(root);
    // A name that stands for the compared folder or one above it (a listing's "." or "..", a
    // hostile peer's "x/..") is never deleted: the run stops before the first delete.
    for (const SideFile& f : files) {
        if (NameLeavesItsFolder(f.source)) {
            run.Report(GuardedFolderNotice(ShownPathOf(root, f.source)));
            return false;
        }
    }
    if (kind == SideKind::Remote) {
        // The names are relative to the remote root, which the slot enters first.
        const int slot = root[0] - '0';
        if (!SyncChangeSlotDir(slot, root.size() > 2 ? root.substr(2) : "/"))
            return false;
        std::vector<std::string> names;
        for (const SideFile& f : files) {
            std::string name = f.source;
            std::replace(name.begin(), name.end(), '\\', '/');
            names.push_back(std::move(name));
        }
        return SyncDeleteSlotFiles(run, slot, names);
    }
    if (kind == SideKind::Archive) {
        std::size_t prefix = 0;
        const WORD type = FindArchiveInPath(root, prefix);
        const std::string archive = root.substr(0, prefix);
        // The packers remove a member by where its header lies in the archive as it is now: a
        // copy into it earlier in the run moved them, so they are read again here.
        const std::map<std::string, std::int64_t> offsets = MemberOffsets(archive);
        std::vector<PackListEntry> list;
        const std::string inner = prefix + 1 < root.size() ? WithSeparator(root.substr(prefix + 1)) : "";
        for (const SideFile& f : files) {
            PackListEntry e;
            e.Name = inner + f.source;
            const auto found = offsets.find(LowerName(e.Name));
            if (found == offsets.end())
                continue;
            e.ReadOrder = found->second;
            list.push_back(std::move(e));
        }
        if (list.empty())
            return true;
        if (type != PackerZip) {
            // The other types: the archive commands' deletion (built-in TAR, else the outside
            // packer of the type).
            DeleteFromArchive(0, &list, archive);
            return true;
        }
        PackDriverArgs a;
        a.Mode = PackModeDelete;
        a.Archive = archive;
        a.List = &list;
        a.Progress = &run.Progress();
        return PackZipInternal(a) == 0;
    }
    int n = 0;
    for (const SideFile& f : files) {
        const std::string path = WithSeparator(root) + f.source;
        // Through the held folders of the tree, as a copy goes: a folder swapped for a link since
        // Compare is refused, and the file is removed by its name in its own folder.
        HeldSideEntry entry;
        if (OpenSideEntry(root, f.source, false, entry) != 0 || !SideEntryIsFile(entry)) {
            if (!SkipUnreachable(run, path))
                return false;
        } else if (EndsOperation(DeleteFileInFolder(run, entry.folder.Fd(), entry.hostDir, entry.hostName,
                                                    path.c_str(), recycle, false))) {
            return false;
        }
        ProcessPendingMessages();
        run.Progress().ShowPercent(static_cast<int>(++n * 100 / static_cast<int>(files.size())), false);
        if (run.StopRequested())
            return false;
    }
    return true;
}

namespace {

// The name a listing of the folder hostDir shows for its entry hostName: the long name, or the
// upper-case 8.3 alias outside long-name mode.
std::string ListedName(const std::string& hostDir, const std::string& hostName)
{
    std::string name = kvhost::WindowsNameOf(hostName);
    if (LongNameMode)
        return name;
    const std::string alias = kvhost::AliasOf(hostDir, hostName);
    if (!alias.empty())
        name = alias;
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return name;
}

// True when the open folder's tree holds a file (a link counts as one, and so does a folder that
// cannot be read); removes every empty folder below it, bottom-up, each one opened from the
// folder above without following a link and removed by its name there: a folder swapped for a
// link since Compare is a file here, and nothing outside the tree is reached.
bool HoldsFiles(SyncState& state, const kvhost::FolderHandle& folder, const std::string& hostDir,
                const std::string& path, int depth)
{
    WORD error = 0;
    std::vector<kvhost::HeldEntry> entries = kvhost::ListHeldNames(folder, error);
    if (error != 0)
        return true;
    bool files = false;
    std::vector<std::string> dirs;
    kvhost::XattrProbe probe;
    for (kvhost::HeldEntry& e : entries) {
        if (!kvhost::LookAtHeldEntry(folder.Fd(), hostDir, e, probe))
            continue;  // gone since it was listed
        if (e.kind == kvhost::EntryKind::Directory)
            dirs.push_back(e.hostName);
        else
            files = true;
        PollSyncEscape(state);
    }
    for (const std::string& d : dirs) {
        if (state.Aborted)
            return true;
        const std::string name = ListedName(hostDir, d);
        if (depth == 0 && !IsInSelection(state, name))
            continue;
        const std::string sub = WithSeparator(path) + name;
        kvhost::FolderHandle child;
        if (sub.size() >= 511 || kvhost::OpenFolderNoFollow(folder.Fd(), d, child) != 0 ||
            HoldsFiles(state, child, hostDir == "/" ? "/" + d : hostDir + "/" + d, sub, depth + 1))
            files = true;
        else if (kvhost::RemoveHeldEmptyFolder(folder.Fd(), d) != 0)
            files = true;
        else
            TreeDirRemoved(sub.c_str());
    }
    return files;
}

}  // namespace

void DeleteEmptyDirectories(SyncState& state, const std::string& rightRoot)
{
    state.Aborted = false;
    // The root is the folder the user chose, opened as it stands; everything below it is reached
    // through it.
    const kvhost::ResolvedPath r = kvhost::ResolveWindowsPath(rightRoot);
    if (r.error != 0 || !r.exists)
        return;
    const kvhost::FolderHandle folder(::open(r.host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.IsOpen())
        HoldsFiles(state, folder, r.host, rightRoot, 0);
}

bool RefreshRemoteRoot(EngineRun& run, const std::string& root)
{
    if (!IsConnectionDrive(root.c_str()))
        return true;
    const int slot = root[0] - '0';
    (void)SyncSlotCommand(slot, "PWD");
    const int r = SyncReconnectSlot(run, slot);
    if (r == 1)
        SyncChangeSlotDir(slot, root.size() > 2 ? root.substr(2) : "/");
    return r >= 0;
}

Notice DeleteQuestion(bool leftSide, int count)
{
    char text[300];
    std::snprintf(text, sizeof text, LangStr(kTextDeleteCount), count);
    Notice q;
    q.text = std::string(LangStr(leftSide ? kTextLeftPrefix : kTextRightPrefix)) + text;
    q.caption = LangStr(kTextDeleteCaption);
    q.icon = NoticeIcon::Question;
    q.beep = false;
    return q;
}

void RunSyncTransfer(SyncState& state, EngineRun& run, HWND window, const std::vector<int>& shown,
                     const SyncChoices& choices)
{
    const std::string leftRoot = state.LeftPath, rightRoot = state.RightPath;
    bool stopped = false;
    auto direction = [&](int which) {
        if (stopped)
            return;
        const bool chosen = which == 1 ? choices.toRight : choices.toLeft;
        if (!chosen)
            return;
        const DirectionEnd end = CopyDirection(state, run, window, which, which == 1 ? leftRoot : rightRoot,
                                               which == 1 ? choices.rightTarget : choices.leftTarget, shown, choices);
        if (end == DirectionEnd::Stopped)
            stopped = true;
    };
    // Unpacking out of a right archive comes before packing into it; every copy before any
    // deletion on the right.
    if (KindOfSide(rightRoot) == SideKind::Archive) {
        direction(2);
        direction(1);
    } else {
        direction(1);
        direction(2);
    }
    if (choices.deleteRight && !stopped) {
        const std::vector<SideFile> doomed = BuildSideFileList(state, shown, kSideDeleteRight, false, false, false);
        if (!doomed.empty() && run.YesNo(DeleteQuestion(false, static_cast<int>(doomed.size())))) {
            run.Progress().ShowPercent2(0);
            run.Progress().ShowTotal(0);
            (void)DeleteSideEntries(run, false, state, doomed, choices.recycle);
        }
    }
    if (choices.deleteEmptyDirs && !stopped)
        DeleteEmptyDirectories(state, rightRoot);
}
