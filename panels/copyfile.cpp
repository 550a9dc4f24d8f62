#include "panels/copyfile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "foundation/fileio.h"
#include "foundation/sourceclash.h"
#include "foundation/generalmisc.h"
#include "foundation/langunit.h"
#include "foundation/panelaccess.h"
#include "foundation/treequeue.h"
#include "panels/deletefiles.h"
#include "panels/fileopservices.h"
#include "panels/movebatch.h"
#include "panels/overwrite.h"
#include "panels/overwriteask.h"
#include "panels/shortcuts.h"
#include "platform/host/hostattr.h"
#include "platform/host/hostcopy.h"
#include "platform/host/hostdelete.h"
#include "platform/host/hostdrive.h"
#include "platform/host/hosterror.h"
#include "platform/host/hostfile.h"
#include "platform/host/hostfolder.h"
#include "platform/host/hostnames.h"
#include "platform/host/hostpath.h"
#include "platform/host/safeopen.h"
#include "platform/win16/ticks.h"

BYTE CheckFreeSpacePerFile = 0;
DWORD TimeKeepingDrives = 0;

namespace {

// What a step of the copy gives: nothing to go on with the next step, else the file's result.
using Step = std::optional<CopyResult>;
constexpr Step kGoOn = std::nullopt;

// One step of the data between two looks at the window and the abort state.
constexpr std::int64_t kBlock = 32768;
constexpr std::int64_t kStep = std::int64_t(1) << 22;
constexpr DWORD kMessageEveryMs = 20;
constexpr DWORD kPercentEveryMs = 200;

void UpperCase(char* text)
{
    for (char* p = text; *p != 0; ++p)
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - 32);
}

std::string DirOf(const std::string& path)
{
    const size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// A CD-ROM by its drive type, or a letter the settings list as a CD drive.
bool IsCdDrive(LPCSTR path)
{
    return path[0] != 0 && path[1] == ':' && (FsPathDriveType(path) == 5 || IsCDDrive(path[0]));
}

int DriveBit(LPCSTR path)
{
    if (path[0] == '\\' && path[1] == '\\')
        return 26;
    char c = path[0];
    if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 32);
    return c < 'A' ? 0 : std::min(c - 'A', 25);
}

// The copy in progress: a new hidden file beside the target, the user's alone until it is
// complete; removed on every way out that does not rename it into place.
class TempTarget {
public:
    ~TempTarget() { Discard(); }

    // Creates the file (never an existing name) beside the target, in the open target folder
    // when the caller holds one. A new target in a held folder is written without any name and
    // named once complete (one step less than a hidden name and its rename, and a killed copy
    // leaves nothing); where the file system makes no such file, or an existing target is
    // replaced, the copy has a hidden name. False when none could be made.
    bool Create(const std::string& target, const ListedSource* inFolder, bool newName)
    {
        WORD error = 0;
        if (inFolder != nullptr && newName && (fd = kvhost::CreateUnnamedAt(inFolder->targetDir)) >= 0) {
            unnamed = true;
            quietClose = inFolder->targetClosesQuietly;
            LastFileError = 0;
            return true;
        }
        fd = inFolder != nullptr ? kvhost::CreatePrivateAt(inFolder->targetDir, *inFolder->targetHostDir, path, name,
                                                           error, true)
                                 : kvhost::CreatePrivateBeside(target, path, error);
        LastFileError = error;
        if (fd < 0)
            path.clear();
        return fd >= 0;
    }

    // Closed, and flushed to the disk first when sync is set: true when both worked. A copy that
    // replaces a file, or whose source is deleted next, is synced; a new copy beside nothing is
    // not (a crash can then lose only the new copy itself).
    bool Finish(bool sync)
    {
        const bool synced = !sync || kvhost::SyncHandle(fd) == 0;
        // An unnamed copy is named through its descriptor. Where a close may report a failed write
        // (a network or FUSE file system) a second descriptor is kept for that, so that the close
        // is still made before the copy has a name.
        if (unnamed && quietClose)
            return synced;
        const int naming = unnamed ? kvhost::DuplicateDescriptor(fd) : -1;
        const bool closed = kvhost::CloseDescriptor(fd) == 0;
        fd = naming;
        return synced && closed && (!unnamed || naming >= 0);
    }

    // Names an unnamed copy in the open folder and lets it go: 0, or the error (the copy is
    // kept for another try).
    WORD NameAndClose(int dirFd, const char* newName)
    {
        const WORD error = kvhost::NameUnnamedAt(fd, dirFd, newName);
        if (error != 0)
            return error;
        const WORD closing = kvhost::CloseDescriptor(fd);
        fd = -1;
        if (closing != 0 && quietClose) {
            // Not expected where a close reports nothing; the copy is not kept all the same.
            kvhost::RemoveNameAt(dirFd, newName);
            return closing;
        }
        unnamed = false;
        return 0;
    }

    void Discard()
    {
        if (fd >= 0) {
            kvhost::CloseDescriptor(fd);
            fd = -1;
        }
        if (!path.empty()) {
            kvhost::RemoveHostFile(path);
            path.clear();
        }
    }

    // The file now has its final name.
    void Placed() { path.clear(); }

    int fd = -1;
    bool unnamed = false;     // written without a name (CreateUnnamedAt)
    bool quietClose = false;  // ... in a folder where a close reports no failed write
    std::string path;  // host path
    std::string name;  // its name in the open target folder
};

class SourceFile {
public:
    ~SourceFile() { Close(); }
    void Close()
    {
        if (open) {
            const WORD saved = LastFileError;
            FsClose(handle);
            LastFileError = saved;
            open = false;
        }
    }
    FsHandle handle = FsNoHandle;
    bool open = false;
    // The open file's status, read once (long names): its size, holes, mode and times.
    struct stat status {};
    bool statusKnown = false;
    // The compressed and encrypted states of the open file, when its status was read with them.
    DWORD states = 0;
};

// Opens the source in its open folder, never following a link and never waiting on what is no
// file, and hands it to the file functions (same sharing rules, a handle they accept).
void OpenListedSource(const ListedSource& listed, SourceFile& file)
{
    kvhost::OpenRequest request;
    request.read = true;
    WORD error = 0;
    const std::string& name = listed.SourceName();
    const int fd = ::openat(listed.sourceDir, name.c_str(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        error = kvhost::Win32ErrorOf(errno);
    bool adopted = false;
    if (fd >= 0 && listed.statusUnread) {
        // The one status read of the source: the listing left it to the open file.
        if (kvhost::StatusOfOpenFile(fd, file.status, file.states)) {
            adopted = kvhost::AdoptHostFileSeen(fd, request, error, file.status);
        } else {
            error = kvhost::Win32ErrorOf(errno);
            ::close(fd);
        }
    } else if (fd >= 0) {
        adopted = kvhost::AdoptHostFile(fd, request, error, &file.status);
    }
    file.statusKnown = adopted;
    file.handle = adopted ? static_cast<FsHandle>(fd) : FsNoHandle;
    LastFileError = adopted ? WORD(0) : error;
}

// Opens the regular file `name` of a held folder for reading, never through a link and never
// waiting on what is no file, as a handle of the file functions; FsNoHandle when it cannot.
FsHandle OpenHeldForReading(int dirFd, const std::string& name)
{
    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    kvhost::OpenRequest request;
    request.read = true;
    WORD error = 0;
    struct stat st {};
    if (fd < 0 || !kvhost::AdoptHostFile(fd, request, error, &st))
        return FsNoHandle;
    if (!S_ISREG(st.st_mode)) {
        FsClose(static_cast<FsHandle>(fd));
        return FsNoHandle;
    }
    return static_cast<FsHandle>(fd);
}

// The question of a source that cannot be read: nothing for Retry, else the file's result.
Step AskUnreadable(EngineRun& run, LPCSTR source)
{
    switch (run.Error({FileProblem::CannotRead, source, ErrorChoices::SkipRetrySkipAllAbort})) {
    case ErrorAnswer::Skip: return CopyResult::Skipped;
    case ErrorAnswer::Retry: return kGoOn;
    default: return CopyResult::Stopped;
    }
}

// Opens the source: nothing when opened, else the file's result (Skipped, Stopped). inFolder: the
// source's open folder when the caller holds it.
Step OpenSource(EngineRun& run, LPCSTR source, const ListedSource* inFolder, SourceFile& file)
{
    for (;;) {
        LastFileError = 0;
        if (inFolder != nullptr)
            OpenListedSource(*inFolder, file);
        else
            file.handle = FsOpen(source, fmOpenRead | fmShareCompat);
        if (LastFileError != 0 && inFolder == nullptr) {
            LastFileError = 0;
            file.handle = FsOpen(source, fmOpenRead | fmShareDenyNone);
        }
        if (LastFileError == 0) {
            file.open = true;
            return kGoOn;
        }
        if (const Step answered = AskUnreadable(run, source))
            return *answered;
    }
}

// The user asked to stop: true when the answer is to stop.
bool StopAsked(EngineRun& run) { return run.StopRequested(); }

// The DOS attributes of a placed copy; a file that is read-only keeps no write bit, as its
// source had none. inFolder: the copy's held target folder, through which they are set on the
// copy by its name there (never on what the target's path leads to by now).
// The target's DOS attributes: the source's with the archive bit. A copy from a CD loses the
// read-only mark every file there has (the drive is asked only then).
WORD TargetAttributes(LPCSTR source, WORD sourceAttr)
{
    WORD attr = static_cast<WORD>(sourceAttr | faArchive);
    if ((attr & faReadOnly) != 0 && IsCdDrive(source))
        attr &= ~faReadOnly;
    return attr;
}

// A new copy has the archive bit and its source's mode: other attributes, and a read-only source's
// copy that is to be writable, are set.
void SetCopyAttributes(LPCSTR target, WORD attr, const ListedSource* inFolder, bool sourceReadOnly)
{
    const bool set = (attr & 0x3F) != faArchive || sourceReadOnly;
    if (inFolder != nullptr) {
        if (set)
            (void)kvhost::SetHeldAttributes(inFolder->targetDir, inFolder->hostName, attr & 0x3F);
        LastFileError = 0;
        return;
    }
    if (attr & ~0x3F)
        FsSetAttr(target, attr & 0x3F);
    if (set)
        FsSetAttr(target, attr);
    LastFileError = 0;
}

// A deletion's result as the result of the move it ends.
CopyResult MoveResult(DeleteResult r)
{
    switch (r) {
    case DeleteResult::Deleted: return CopyResult::Copied;
    case DeleteResult::Skipped: return CopyResult::Skipped;
    case DeleteResult::Cancelled: return CopyResult::Refused;
    case DeleteResult::Aborted: break;
    }
    return CopyResult::Stopped;
}

// A shortcut's result as the result of the copy that makes it.
CopyResult ShortcutCopyResult(ShortcutResult r)
{
    switch (r) {
    case ShortcutResult::Made: return CopyResult::Copied;
    case ShortcutResult::Skipped: return CopyResult::Skipped;
    case ShortcutResult::Failed: return CopyResult::Refused;
    case ShortcutResult::NoLibrary: return CopyResult::Stopped;
    case ShortcutResult::Cancelled: break;
    }
    return CopyResult::WriteAborted;
}

// True at most once every kMessageEveryMs.
bool NamesDue()
{
    static DWORD last = 0;
    const DWORD now = GetTickCount();
    if (now - last < kMessageEveryMs)
        return false;
    last = now;
    return true;
}

struct CopyState {
    std::int64_t size = 0;
    DWORD time = 0;
    WORD sourceAttr = 0;
    WORD targetAttr = 0;
    bool append = false;
};

enum class DataResult { Done, Failed, ReadFailed, Aborted };

// The data of the source after `start` bytes of the existing target (append) into the temporary file.
DataResult CopyData(EngineRun& run, SourceFile& src, TempTarget& tmp, LPCSTR existingTarget,
                    const CopyState& st, bool insideTree, SpeedMeter* stats, const ListedSource* inFolder)
{
    if (st.append) {
        // The existing target first, so that it stays whole until the result replaces it: the file
        // in the held target folder, which the result replaces there.
        LastFileError = 0;
        const FsHandle old = inFolder != nullptr ? OpenHeldForReading(inFolder->targetDir, inFolder->hostName)
                                                 : FsOpen(existingTarget, fmOpenRead | fmShareDenyNone);
        if (LastFileError != 0 || old == FsNoHandle) {
            LastFileError = 0;
            return DataResult::ReadFailed;
        }
        kvhost::EntryIdentity id;
        kvhost::IdentifyHandle(static_cast<int>(old), id);
        std::int64_t done = 0;
        const WORD error = kvhost::CopyHandleData(static_cast<int>(old), tmp.fd,
                                                  id.size, done);
        FsClose(old);
        if (error != 0 || done != id.size)
            return DataResult::Failed;
    }
    std::int64_t done = 0;
    DWORD lastMessage = GetTickCount();
    DWORD lastPercent = lastMessage;
    const bool showPercent = st.size > kBlock;
    // The size the source reports is where the copy expects its end; the copy goes on until a read
    // gives nothing (a file of /proc reports 0 bytes and has more).
    for (;;) {
        const DWORD now = GetTickCount();
        if (now - lastMessage >= kMessageEveryMs) {
            ProcessPendingMessages();
            lastMessage = now;
        }
        if (StopAsked(run))
            return DataResult::Aborted;
        std::int64_t moved = 0;
        const std::int64_t want = done < st.size ? std::min(kStep, st.size - done) : kStep;
        const WORD error = kvhost::CopyHandleData(static_cast<int>(src.handle), tmp.fd, want, moved,
                                                  src.statusKnown ? &src.status : nullptr);
        done += moved;
        if (error != 0)
            return DataResult::Failed;
        if (moved == 0) {
            if (done < st.size)
                return DataResult::ReadFailed;  // the source became shorter
            break;
        }
        if (showPercent && GetTickCount() - lastPercent >= kPercentEveryMs) {
            run.Progress().ShowPercent(static_cast<int>(std::min(done, st.size) * 100 / st.size), !insideTree);
            if (UpdateCopySpeedText(run.Progress(), done, st.size, stats) && StopAsked(run))
                return DataResult::Aborted;
            lastPercent = GetTickCount();
        }
    }
    if (showPercent) {
        run.Progress().ShowPercent(100, !insideTree);
        UpdateCopySpeedText(run.Progress(), st.size, st.size, stats);
    }
    return DataResult::Done;
}

// The read or write failure: Skipped, or UserAbort for Cancel.
CopyResult ReportDataFailure(EngineRun& run, DataResult what, LPCSTR source)
{
    const FileProblem problem = what == DataResult::ReadFailed ? FileProblem::CannotRead : FileProblem::DiskFull;
    const ErrorAnswer answer = run.Error({problem, source, ErrorChoices::SkipCancel});
    ProcessPendingMessages();
    return answer == ErrorAnswer::Skip ? CopyResult::Skipped : CopyResult::UserAbort;
}

// The name a target has on the disk. With long names it is taken exactly as given (Linux keeps
// names that differ only in case apart, as a listing shows them); in DOS mode it is the entry the
// 8.3 name stands for.
std::string ExactTarget(LPCSTR target)
{
    if (LongNameMode)
        return target;
    const kvhost::ResolvedPath r = kvhost::ResolveWindowsPath(target);
    return r.error == 0 && r.exists ? r.windows : std::string(target);
}

bool TargetEntry(LPCSTR target, kvhost::EntryIdentity& out)
{
    return kvhost::IdentifyExactEntry(ExactTarget(target), out);
}

bool TargetEntry(LPCSTR target, const ListedSource* inFolder, kvhost::EntryIdentity& out)
{
    if (inFolder == nullptr)
        return TargetEntry(target, out);
    out = {};
    return !inFolder->targetFolderNew && kvhost::IdentifyEntryAt(inFolder->targetDir, inFolder->hostName.c_str(), out);
}

// Settles what happens to an existing target: nothing when it is replaced (overwritten or
// appended to), tryAgain set when it has a new name to settle, else the file's result.
// inFolder: the target's held folder; sourceFd: the source the copy has open (-1: a link, read in
// the held source folder). The question shows the sizes and times of those.
Step SettleExisting(EngineRun& run, LPCSTR source, char* target, bool removable, CopyState& st, bool& tryAgain,
                    const ListedSource* inFolder, int sourceFd)
{
    tryAgain = false;
    HeldDetails shown;
    if (inFolder != nullptr) {
        DetailsAt(inFolder->targetDir, inFolder->hostName.c_str(), shown.existingSize, shown.existingTime);
        if (sourceFd >= 0)
            DetailsOfOpen(sourceFd, shown.newSize, shown.newTime);
        else
            DetailsAt(inFolder->sourceDir, inFolder->SourceName().c_str(), shown.newSize, shown.newTime);
    }
    switch (AskOverwriteThrough(run, target, source, removable, true, true, inFolder != nullptr ? &shown : nullptr)) {
    case OverwriteAnswer::Overwrite: break;
    case OverwriteAnswer::Append: st.append = true; break;
    case OverwriteAnswer::Rename:
        run.Progress().ShowNames(source, target);
        tryAgain = true;
        return kGoOn;
    case OverwriteAnswer::Skip:
        if (run.Cancelled())
            return CopyResult::UserAbort;
        return CopyResult::Skipped;
    default:
        if (run.Cancelled())
            return CopyResult::UserAbort;
        return CopyResult::Stopped;
    }
    // A protected target is replaced only when the user agrees: the one in the held target folder,
    // which the copy replaces there.
    DWORD held = 0;
    const WORD attr = inFolder == nullptr ? FsGetAttr(target)
                      : kvhost::HeldAttributes(inFolder->targetDir, *inFolder->targetHostDir, inFolder->hostName, held)
                          ? static_cast<WORD>(held)
                          : WORD(0);
    LastFileError = 0;
    const bool readOnly = (attr & faReadOnly) != 0;
    const bool hidSys = (attr & (faHidden | faSysFile)) != 0;
    if (readOnly || hidSys) {
        switch (run.Protected(target, readOnly, hidSys, false)) {
        case ProtectedAnswer::Yes:
        case ProtectedAnswer::All: break;
        case ProtectedAnswer::Skip: return CopyResult::Skipped;
        case ProtectedAnswer::Cancel: return CopyResult::Refused;
        }
    }
    return kGoOn;
}

// The free bytes of the target's folder as its drive reports them: of the held target folder's
// file system (inFolder), else by the folder's path. False when they cannot be read.
bool TargetFreeBytes(LPCSTR target, const ListedSource* inFolder, std::int64_t& freeBytes)
{
    if (inFolder == nullptr) {
        std::int64_t total = 0;
        const std::string dir = DirOf(target) + "\\";
        return FsDiskSpace(dir.c_str(), freeBytes, total);
    }
    kvhost::SpaceInfo info;
    WORD error = 0;
    if (!kvhost::DiskSpaceOfHeld(inFolder->targetDir, info, error))
        return false;
    freeBytes = static_cast<std::int64_t>(kvhost::ReportedFreeBytes(info));
    return true;
}

// The write-error question of a target: Skip, Retry or Abort.
ErrorAnswer AskWriteError(EngineRun& run, LPCSTR target)
{
    const ErrorAnswer answer = run.Error({FileProblem::CannotWrite, target, ErrorChoices::SkipRetryAbort});
    ProcessPendingMessages();
    return answer;
}

// The file's result after a write error's answer other than Retry.
CopyResult AfterWriteError(ErrorAnswer answer)
{
    return answer == ErrorAnswer::Skip ? CopyResult::Skipped : CopyResult::WriteAborted;
}

// Told of the target's folder that the copy holds from now on (its host path), once the copy made
// the missing folders of the target's path.
using FolderMade = std::function<void(kvhost::FolderHandle&, const std::string&)>;

// Makes the missing folders of the target's path: the nearest folder that stands is opened as it
// stands (the path the user named), and each missing one is made in the one above it and opened
// from there, never through a link (a link put where a folder was missing is refused). 0 with the
// target's folder in `folder`, else the error (kvhost::kErrLinkInTheWay for a link in the way).
WORD MakeTargetFolders(LPCSTR target, kvhost::FolderHandle& folder, std::string& host)
{
    std::string dir = DirOf(target);
    std::vector<std::string> missing, missingNames;
    for (;;) {
        const kvhost::ResolvedPath r = kvhost::ResolveWindowsPath(dir + "\\");
        if (r.error == 0 && r.exists) {
            host = r.host;
            break;
        }
        const size_t slash = dir.find_last_of('\\');
        if (slash == std::string::npos || slash + 1 >= dir.size())
            return r.error != 0 ? r.error : WORD(3);
        // Windows drops the trailing blanks of a name, so the folder made has none.
        std::string name = dir.substr(slash + 1);
        name.erase(name.find_last_not_of(' ') + 1);
        missing.insert(missing.begin(), kvhost::HostNameOf(name));
        missingNames.insert(missingNames.begin(), name);
        dir.resize(slash);
    }
    while (host.size() > 1 && host.back() == '/')
        host.pop_back();
    const WORD error = kvhost::OpenFolderBelow(host, missing, true, folder);
    if (error != 0)
        return error;
    for (size_t i = 0; i < missing.size(); ++i) {
        host += (host == "/" ? "" : "/") + missing[i];
        dir += "\\" + missingNames[i];
        TreeDirAdded(dir.c_str());
    }
    return 0;
}

// The free-space question's Continue: the missing folders of the target's path are made (a held
// target folder has none), and the target's folder is held from then on where the copy can hold
// it (folderMade). A link in the way is refused as a target that cannot be written. Nothing to go
// on, else the file's result.
Step MakeMissingFolders(EngineRun& run, LPCSTR target, const ListedSource* inFolder, const FolderMade& folderMade)
{
    while (inFolder == nullptr) {
        kvhost::FolderHandle folder;
        std::string host;
        const WORD error = MakeTargetFolders(target, folder, host);
        if (error == 0 && folderMade)
            folderMade(folder, host);
        if (error != kvhost::kErrLinkInTheWay)
            break;
        const ErrorAnswer answer = AskWriteError(run, target);
        if (answer != ErrorAnswer::Retry)
            return AfterWriteError(answer);
    }
    LastFileError = 0;
    return kGoOn;
}

// Free space for the file: nothing to go on, else Skipped or Stopped. inFolder: the target's held
// folder, whose file system and existing target are the ones looked at.
Step CheckFreeSpace(EngineRun& run, LPCSTR target, std::int64_t size, const ListedSource* inFolder,
                    const FolderMade& folderMade)
{
    if (!CheckFreeSpacePerFile)
        return kGoOn;
    std::int64_t freeBytes = 0;
    if (!TargetFreeBytes(target, inFolder, freeBytes)) {
        LastFileError = 0;
        return kGoOn;
    }
    const std::int64_t needed = (size + 511) / 512;
    if (freeBytes / 512 >= needed)
        return kGoOn;
    kvhost::EntryIdentity old;
    const std::int64_t existing =
        TargetEntry(target, inFolder, old) && old.kind == kvhost::EntryKind::File ? old.size : 0;
    if (freeBytes / 512 >= (std::max<std::int64_t>(size - existing, 0) + 511) / 512)
        return kGoOn;
    switch (run.Space({target, size - existing, freeBytes})) {
    case SpaceAnswer::Continue: return MakeMissingFolders(run, target, inFolder, folderMade);
    case SpaceAnswer::Skip: return CopyResult::Skipped;
    case SpaceAnswer::Stop: break;
    }
    return CopyResult::Stopped;
}

// Puts the finished copy under the target name: replacing an existing target in one step, or
// taking a name that must still be free. Nothing when placed, else Skipped or WriteAborted.
Step PlaceCopy(EngineRun& run, TempTarget& tmp, LPCSTR target, bool replace, const ListedSource* inFolder = nullptr)
{
    for (;;) {
        LastFileError = 0;
        const WORD error =
            tmp.unnamed && inFolder != nullptr ? tmp.NameAndClose(inFolder->targetDir, inFolder->hostName.c_str())
            : inFolder != nullptr
                ? kvhost::RenameAt(inFolder->targetDir, tmp.name.c_str(), inFolder->hostName.c_str(), replace)
                : kvhost::RenameHostToExactName(tmp.path, ExactTarget(target), replace);
        if (error == 0) {
            tmp.Placed();
            LastFileError = 0;
            return kGoOn;
        }
        const ErrorAnswer answer = AskWriteError(run, target);
        if (answer != ErrorAnswer::Retry)
            return AfterWriteError(answer);
    }
}

// The last name of a Windows path.
std::string LastName(LPCSTR path)
{
    const char* slash = std::strrchr(path, '\\');
    return slash != nullptr ? std::string(slash + 1) : std::string(path);
}

// The end of a move whose copy is in place: its source queued in the batch (by its name in the
// listed folder, or by path), or deleted now (in its held folder when there is one).
CopyResult SourceGoes(EngineRun& run, LPCSTR source, MoveBatch* batch, const ListedSource* listed)
{
    if (batch == nullptr && listed != nullptr && listed->sourceDir >= 0 && listed->sourceHostDir != nullptr) {
        const ListedEntry entry{listed->kind, listed->attributes};
        return MoveResult(DeleteFileInFolder(run, listed->sourceDir, *listed->sourceHostDir, listed->SourceName(),
                                             source, false, false, &entry));
    }
    if (batch != nullptr && listed != nullptr) {
        batch->QueueHeld(listed->batchFolder, listed->SourceName(), LastName(source),
                         ListedEntry{listed->kind, listed->attributes});
        return CopyResult::Copied;
    }
    if (batch != nullptr) {
        batch->QueuePath(source);
        return CopyResult::Copied;
    }
    return MoveResult(DeleteOneFile(run, source, false, false));
}

// A listed link's copy is made in its held folders (while the target keeps its given name): its
// text read from the source folder, the new link made under a private name in the target folder
// and named there; else both by path. 0 or the error; tmp gets the private name.
WORD MakeLinkCopy(LPCSTR source, LPCSTR target, const ListedSource* inFolders, TempTarget& tmp)
{
    WORD error = 0;
    for (int i = 0; i < 64; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, ".kv%08x.lnk", static_cast<unsigned>(std::random_device{}()));
        if (inFolders != nullptr) {
            error = kvhost::CopyLinkEntryAt(inFolders->sourceDir, inFolders->SourceName().c_str(),
                                            inFolders->targetDir, name);
            if (error == 0) {
                tmp.name = name;
                tmp.path = *inFolders->targetHostDir + "/" + name;
            }
        } else {
            const std::string linkName = DirOf(target) + "\\" + name;
            error = kvhost::CopyLinkEntry(source, linkName);
            if (error == 0)
                tmp.path = kvhost::ResolveWindowsPath(linkName).host;
        }
        if (error != 183)
            break;
    }
    return error;
}

// A link inside a tree is copied as a link. listed: the link as its tree's listing holds it.
CopyResult CopyLink(EngineRun& run, LPCSTR source, char* target, int kind, MoveBatch* batch,
                    const ListedSource* listed)
{
    const std::string givenTarget = target;
    for (;;) {
        const ListedSource* inFolders = listed != nullptr && listed->sourceDir >= 0 && listed->targetDir >= 0 &&
                                                listed->targetHostDir != nullptr && givenTarget == target
                                            ? listed
                                            : nullptr;
        kvhost::EntryIdentity existing;
        bool replace = false;
        if (TargetEntry(target, inFolders, existing)) {
            CopyState st;
            bool tryAgain = false;
            const Step settled = SettleExisting(run, source, target, false, st, tryAgain, inFolders, -1);
            if (tryAgain)
                continue;
            if (settled)
                return *settled;
            if (existing.kind == kvhost::EntryKind::Directory)
                return AskWriteError(run, target) == ErrorAnswer::Skip ? CopyResult::Skipped : CopyResult::WriteAborted;
            replace = true;
        }
        TempTarget tmp;
        if (MakeLinkCopy(source, target, inFolders, tmp) != 0) {
            const ErrorAnswer answer = AskWriteError(run, target);
            if (answer == ErrorAnswer::Retry)
                continue;
            return AfterWriteError(answer);
        }
        if (const Step placed = PlaceCopy(run, tmp, target, replace, inFolders))
            return *placed;
        if (kind == 3)
            return SourceGoes(run, source, batch, listed);
        return CopyResult::Copied;
    }
}

}  // namespace

void MakeName83(char* path)
{
    std::string whole(path);
    const size_t slash = whole.find_last_of('\\');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    std::string name = whole.substr(start);
    const size_t dot = name.find('.');
    std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    if (ext.size() > 3)
        ext.resize(3);
    if (base.size() > 8)
        base.resize(8);
    name = dot == std::string::npos ? base : base + "." + ext;
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    const std::string result = whole.substr(0, start) + name;
    std::memcpy(path, result.c_str(), result.size() + 1);
}

bool UpdateCopySpeedText(EngineProgress& progress, std::int64_t done, std::int64_t size, SpeedMeter* stats)
{
    if (stats == nullptr || stats->callerFields[sfPrefix] == 0)
        return false;
    const DWORD now = GetTickCount();
    const std::int64_t limit = stats->callerFields[sfByteLimit];
    if (limit == 0 && now - static_cast<DWORD>(stats->callerFields[sfLastLineTime]) < 1000)
        return false;
    const std::int64_t atEnd = stats->callerFields[sfTotalAtFileEnd];
    const std::int64_t overall = atEnd != 0 ? done + (atEnd - size) : done;
    const LONG rate = SpeedMeterRate(*stats, overall);
    std::string line = reinterpret_cast<const char*>(stats->callerFields[sfPrefix]);
    if (rate > 0) {
        char speed[32];
        FormatBytesPerSec(rate, speed);
        line += " ";
        line += speed;
        const std::int64_t total = stats->callerFields[sfOperationTotal];
        std::int64_t remaining = -1;
        if (total != 0)
            remaining = (total - overall) / rate;
        else if (size >= 1048576)
            remaining = (size - done) / rate;
        if (remaining > 2) {
            char text[32];
            stats->callerFields[sfPreviousEstimate] =
                FormatRemainingTime(remaining, stats->callerFields[sfPreviousEstimate], text);
            if (text[0] != 0) {
                line += ", ";
                line += text;
            }
        }
    }
    bool aborted = false;
    if (!line.empty()) {
        progress.ShowAction(line);
        aborted = progress.Cancelled();
    }
    if (limit > 0) {
        const std::int64_t lastBytes = stats->callerFields[sfLastWaitBytes];
        const DWORD lastTime = static_cast<DWORD>(stats->callerFields[sfLastWait] & 0xFFFFFFFF);
        std::int64_t carried = stats->callerFields[sfLastWait] >> 32;
        const std::int64_t perMs = std::max<std::int64_t>(limit / 1000, 1);
        if (overall > lastBytes && now != lastTime) {
            std::int64_t wait = (overall - lastBytes) / perMs + carried - std::int64_t(now - lastTime);
            if (wait > 5000) {
                YieldDelay(5000);
                carried = std::min<std::int64_t>(wait - 5000, 5000);
            } else if (wait > 50) {
                YieldDelay(static_cast<DWORD>(wait / 50 * 50));
                carried = wait % 50;
            } else {
                carried = std::max<std::int64_t>(wait, 0);
            }
            stats->callerFields[sfLastWait] = (carried << 32) | GetTickCount();
            stats->callerFields[sfLastWaitBytes] = overall;
        }
    }
    stats->callerFields[sfLastLineTime] = now;
    return aborted;
}

namespace {

// What the open source is: its attributes (completed from the open file where the listing left
// them), size and time. A source that is no longer a file of data is never read (the error's
// answer). timeRead: the DOS time was read from the file.
Step ReadSourceState(EngineRun& run, LPCSTR source, const ListedSource* listed, SourceFile& src, CopyState& st,
                     bool& timeRead)
{
    // With long names the handle is the host's descriptor: its one status read (taken when it was
    // opened in its folder) gives the size, and later the holes, mode and times; the DOS time is
    // read only where a drive's time keeping is still to be learnt.
    if (LongNameMode && !src.statusKnown)
        src.statusKnown = ::fstat(static_cast<int>(src.handle), &src.status) == 0;
    if (src.statusKnown && !S_ISREG(src.status.st_mode)) {
        // Swapped for a folder, FIFO or device since it was listed: what is no file is never read.
        src.Close();
        const ErrorAnswer answer = run.Error({FileProblem::CannotRead, source, ErrorChoices::SkipRetrySkipAllAbort});
        return answer == ErrorAnswer::Skip ? CopyResult::Skipped : CopyResult::Stopped;
    }
    if (listed != nullptr && listed->statusUnread && src.statusKnown) {
        // What the listing left to the open file's status: read-only and the states.
        st.sourceAttr = static_cast<WORD>(kvhost::CompleteUnlookedAttributes(st.sourceAttr, src.status, src.states));
    }
    st.targetAttr = TargetAttributes(source, st.sourceAttr);
    // [Configuration] UseFindForTime takes both at once, the values a search of the source gives,
    // from the file the copy has open: never from what the source's path leads to by then.
    if (LongNameMode && src.statusKnown && !UseFindForTime) {
        st.size = src.status.st_size;
    } else {
        st.size = FsFileSize64(src.handle);
        st.time = FsGetFileTime(src.handle);
        timeRead = true;
    }
    LastFileError = 0;
    if (listed != nullptr && listed->sizeKnown)
        listed->sizeKnown(st.size);
    return kGoOn;
}

// The target settled before the copy, again after every new name: enough free space, never the
// source itself (the file the copy has open, by device and inode, whatever its names), an existing
// folder never replaced by a file, an existing file asked about.
// replace: an existing file is to be replaced.
// folderMade: told of a target folder the free-space question made, which the copy holds then.
template <class TargetFolder, class ShowNames>
Step SettleTarget(EngineRun& run, LPCSTR source, char* target, bool removable, CopyState& st,
                  const ReadSources& reading, int sourceFd, TargetFolder targetFolder, ShowNames showNames,
                  const FolderMade& folderMade, bool& replace)
{
    replace = false;
    for (;;) {
        if (const Step space = CheckFreeSpace(run, target, st.size, targetFolder(), folderMade))
            return *space;
        kvhost::EntryIdentity existing;
        const bool exists = TargetEntry(target, targetFolder(), existing);
        if (exists && reading.Holds(existing) != nullptr) {
            if (run.Start().renameCopied) {
                NextNumberedName(target);
                continue;
            }
            run.Report(StandardNotice::CopyOntoSelf);
            return CopyResult::Refused;
        }
        if (!exists) {
            replace = false;
            return kGoOn;
        }
        showNames();
        if (existing.kind == kvhost::EntryKind::Directory) {
            // A folder of that name is never replaced by a file.
            switch (run.Error({FileProblem::AccessDenied, target, ErrorChoices::SkipRetryAbortRename})) {
            case ErrorAnswer::Skip: return CopyResult::Skipped;
            case ErrorAnswer::Retry: continue;
            case ErrorAnswer::Rename: {
                const std::string renamed = run.NewTargetName(target);
                if (renamed.empty())
                    return CopyResult::Stopped;
                std::snprintf(target, 260, "%s", renamed.c_str());
                continue;
            }
            default: return CopyResult::Stopped;
            }
        }
        bool tryAgain = false;
        const Step settled =
            SettleExisting(run, source, target, removable, st, tryAgain, targetFolder(), sourceFd);
        if (tryAgain)
            continue;
        if (settled)
            return *settled;
        replace = true;
        return kGoOn;
    }
}

// After the copy is placed: a drive whose time keeping was still to be learnt is known to keep
// times when the copy shows its source's (the copy in the held target folder, where there is one);
// then the DOS attributes.
void KeepTimeAndAttributes(LPCSTR target, const CopyState& st, bool learnTime, int bit, const ListedSource* inFolder)
{
    if (learnTime) {
        LastFileError = 0;
        const FsHandle check = inFolder != nullptr ? OpenHeldForReading(inFolder->targetDir, inFolder->hostName)
                                                   : FsOpen(target, fmOpenRead | fmShareDenyNone);
        if (LastFileError == 0 && check != FsNoHandle) {
            if (FsGetFileTime(check) == st.time)
                TimeKeepingDrives |= 1u << bit;
            FsClose(check);
        }
        LastFileError = 0;
    }
    SetCopyAttributes(target, st.targetAttr, inFolder, (st.sourceAttr & faReadOnly) != 0);
}

// Opens a folder to hold: for reading, or, where its names may not be read (a folder that may
// only be passed through), as a place, which serves the *at calls all the same.
kvhost::FolderHandle OpenFolderToHold(const std::string& host)
{
    int fd = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
        fd = ::open(host.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return kvhost::FolderHandle(fd);
}

// A single file's two folders, held for its copy: each opened once as it stands (the folders the
// user chose); the source is looked at and opened, and the target made, named and given its
// attributes, by their names there, never found along a path again.
class HeldPair {
public:
    HeldPair() = default;
    HeldPair(const HeldPair&) = delete;
    HeldPair& operator=(const HeldPair&) = delete;
    ~HeldPair()
    {
        if (listed.batch != nullptr && listed.batchFolder >= 0)
            listed.batch->ReleaseSourceFolder(listed.batchFolder);
    }

    // False when the source cannot be reached. The target's folder is held when it stands; a
    // missing one is left to the copy (its free-space question may make it: HoldTarget).
    // batch: a move's, which deletes the source through its held folder after the flush.
    bool Hold(LPCSTR source, LPCSTR target, MoveBatch* batch)
    {
        listed = ListedSource{};
        const kvhost::ResolvedPath from = kvhost::ResolveWindowsPath(source);
        const size_t cut = from.host.find_last_of('/');
        if (from.error != 0 || !from.exists || cut == std::string::npos || cut + 1 >= from.host.size())
            return false;
        sourceHost_ = cut == 0 ? "/" : from.host.substr(0, cut);
        sourceName_ = from.host.substr(cut + 1);
        sourceFolder_ = OpenFolderToHold(sourceHost_);
        struct stat lst {};
        if (!sourceFolder_.IsOpen() ||
            ::fstatat(sourceFolder_.Fd(), sourceName_.c_str(), &lst, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        kvhost::XattrProbe probe;
        listed.kind = kvhost::EntryKindOfMode(lst.st_mode);
        listed.attributes = static_cast<WORD>(
            kvhost::ListedAttributes(sourceFolder_.Fd(), sourceHost_, sourceName_, lst, probe) & 0xFFFF);
        listed.sourceDir = sourceFolder_.Fd();
        listed.sourceHostDir = &sourceHost_;
        NameTarget(target);
        const kvhost::ResolvedPath to = kvhost::ResolveWindowsPath(DirOf(target) + "\\");
        if (to.error == 0 && to.exists) {
            std::string host = to.host;
            while (host.size() > 1 && host.back() == '/')
                host.pop_back();
            kvhost::FolderHandle folder = OpenFolderToHold(host);
            if (folder.IsOpen())
                HoldTarget(folder, host, target);
        }
        if (batch != nullptr) {
            listed.batch = batch;
            listed.batchFolder = batch->HoldSourceFolder(listed.sourceDir, sourceHost_, DirOf(source));
        }
        return true;
    }

    // Holds the target's folder from now on (taken from `folder`); the target is named in it.
    void HoldTarget(kvhost::FolderHandle& folder, const std::string& host, LPCSTR target)
    {
        targetFolder_ = std::move(folder);
        targetHost_ = host;
        listed.targetDir = targetFolder_.Fd();
        listed.targetHostDir = &targetHost_;
        NameTarget(target);
        kvhost::SweepLeftCopiesAt(listed.targetDir);
        listed.targetClosesQuietly = kvhost::ClosesQuietly(listed.targetDir);
    }

    ListedSource listed;

private:
    // The target's host name in its held folder (the host form of its name while none is held).
    void NameTarget(LPCSTR target)
    {
        const std::string last = LastName(target);
        listed.hostName = LongNameMode ? kvhost::HostNameOf(last)
                                       : TargetNames(listed.targetDir, targetHost_, false).HostNameFor(last);
        listed.sourceHostName = listed.hostName != sourceName_ ? sourceName_ : std::string();
    }

    kvhost::FolderHandle sourceFolder_, targetFolder_;
    std::string sourceHost_, sourceName_, targetHost_;
};

// Holds a single file's folders for its copy: a source that cannot be reached is asked about as
// one that cannot be read. Nothing when held, else the file's result.
Step HoldFolders(EngineRun& run, LPCSTR source, LPCSTR target, MoveBatch* batch, HeldPair& pair)
{
    for (;;) {
        LastFileError = 0;
        if (pair.Hold(source, target, batch))
            return kGoOn;
        if (const Step answered = AskUnreadable(run, source))
            return *answered;
    }
}

// What one file's copy is asked to do (CopyOneFile, MoveOneFileInBatch, CopyListedFile).
struct FileCopyRequest {
    LPCSTR source = nullptr;
    char* target = nullptr;  // 260 bytes; the questions may give it another name
    int kind = 1;            // 1 copy, 3 move, 4 shortcut
    bool insideTree = false;
    SpeedMeter* stats = nullptr;
    // The entry as a tree's listing holds it; none: the source is looked at by its path.
    const ListedSource* listed = nullptr;
    // A move's batch, for a source named by its path.
    MoveBatch* pathBatch = nullptr;
    // Without listed: the single file's folders are held for its copy (HeldPair).
    bool holdFolders = false;
};

// One file's copy in the steps CopyOneFile takes: the names prepared, the source looked at and
// opened, the target settled, the data copied into a private file that then takes the target's
// place with the source's time and attributes, and a move's source deleted once its copy is there.
class FileCopy {
public:
    FileCopy(EngineRun& run, const FileCopyRequest& request);
    CopyResult Run();

private:
    void PrepareNames();
    void ShowNames();
    CopyResult CopyShortcut();
    Step HoldSingleFile();
    Step CopyWhatIsNoFile();
    Step OpenTheSource();
    Step SettleTheTarget();
    Step WriteTheCopy(TempTarget& tmp);
    Step PlaceTheCopy(TempTarget& tmp);
    CopyResult SourceAfterMove();
    const ListedSource* TargetFolder() const;

    EngineRun& run_;
    FileCopyRequest request_;
    char source_[260];
    char* target_;
    bool removable_ = false;
    bool namesShown_ = false;
    HeldPair pair_;
    bool pairHeld_ = false;
    // A move's source that waits for the batch's flush.
    MoveBatch* batch_ = nullptr;
    CopyState st_;
    // The target as named before the questions: its held folder serves only while it stays so.
    std::string givenTarget_;
    SourceFile src_;
    bool timeRead_ = false;
    bool replace_ = false;
};

FileCopy::FileCopy(EngineRun& run, const FileCopyRequest& request)
    : run_(run), request_(request), target_(request.target)
{
    std::snprintf(source_, sizeof source_, "%s", request.source);
}

CopyResult FileCopy::Run()
{
    PrepareNames();
    if (request_.listed == nullptr || NamesDue())
        ShowNames();
    if (request_.kind == 4)
        return CopyShortcut();
    if (const Step held = HoldSingleFile())
        return *held;
    if (const Step other = CopyWhatIsNoFile())
        return *other;
    if (const Step opened = OpenTheSource())
        return *opened;
    if (const Step settled = SettleTheTarget())
        return *settled;
    TempTarget tmp;
    if (const Step written = WriteTheCopy(tmp))
        return *written;
    if (const Step placed = PlaceTheCopy(tmp))
        return *placed;
    return request_.kind == 3 ? SourceAfterMove() : CopyResult::Copied;
}

// Outside long-name mode both names in capitals and the target an 8.3 name; whether a floppy
// drive (A: or B:) takes part.
void FileCopy::PrepareNames()
{
    if (!LongNameMode) {
        UpperCase(source_);
        UpperCase(target_);
        MakeName83(target_);
    }
    const auto floppy = [](char letter) { return letter == 'A' || letter == 'B' || letter == 'a' || letter == 'b'; };
    removable_ = floppy(source_[0]) || floppy(target_[0]);
}

// The names of a tree's small files pass faster than anyone reads them: they are shown at most
// every kMessageEveryMs, and always for a file with a percent line or a question.
void FileCopy::ShowNames()
{
    if (!namesShown_)
        run_.Progress().ShowNames(source_, target_);
    namesShown_ = true;
}

// Kind 4: a shortcut instead of a copy, never onto its own source.
CopyResult FileCopy::CopyShortcut()
{
    if (!run_.Start().renameCopied && FsSamePath(source_, target_)) {
        run_.Report(StandardNotice::CopyOntoSelf);
        return CopyResult::Refused;
    }
    ProcessPendingMessages();
    if (run_.Cancelled())
        return CopyResult::UserAbort;
    return ShortcutCopyResult(MakeShortcutOne(run_, source_, target_));
}

// A single file's folders are held for its copy; from then on it is copied as a listed one.
Step FileCopy::HoldSingleFile()
{
    pairHeld_ = request_.listed == nullptr && request_.holdFolders;
    if (!pairHeld_)
        return kGoOn;
    if (const Step held = HoldFolders(run_, source_, target_, request_.pathBatch, pair_))
        return held;
    request_.listed = &pair_.listed;
    request_.pathBatch = nullptr;
    return kGoOn;
}

// What the source is, never following a link: a link is copied as a link, and a device, FIFO or
// socket is never opened (its read could block or never end).
Step FileCopy::CopyWhatIsNoFile()
{
    const ListedSource* listed = request_.listed;
    kvhost::EntryIdentity what;
    if (listed != nullptr)
        what.kind = listed->kind;
    else if (!kvhost::IdentifyEntry(source_, what))
        what.kind = kvhost::EntryKind::None;
    // A move's source that waits for the batch's flush: held in its listed folder, or by path.
    const bool move = request_.kind == 3;
    batch_ = move && listed == nullptr ? request_.pathBatch : nullptr;
    if (move && listed != nullptr && listed->sourceDir >= 0 && listed->batchFolder >= 0)
        batch_ = listed->batch;
    if (what.kind == kvhost::EntryKind::Link)
        return CopyLink(run_, source_, target_, request_.kind, batch_, listed);
    if (what.kind == kvhost::EntryKind::Special) {
        // A device, FIFO or socket is never read: Retry could only ask again.
        const ErrorAnswer answer = run_.Error({FileProblem::CannotRead, source_, ErrorChoices::SkipRetrySkipAllAbort});
        return answer == ErrorAnswer::Skip ? CopyResult::Skipped : CopyResult::Stopped;
    }
    return kGoOn;
}

// The open folder of a listing's target, only while the questions leave the target's name as it was.
const ListedSource* FileCopy::TargetFolder() const
{
    const ListedSource* listed = request_.listed;
    return listed != nullptr && listed->targetDir >= 0 && listed->targetHostDir != nullptr && givenTarget_ == target_
               ? listed
               : nullptr;
}

// The source opened (in its listed folder where it has one) and its attributes, size and time read.
Step FileCopy::OpenTheSource()
{
    const ListedSource* listed = request_.listed;
    st_.sourceAttr = listed != nullptr ? listed->attributes : FsGetAttr(source_);
    LastFileError = 0;
    givenTarget_ = target_;
    const ListedSource* sourceFolder = listed != nullptr && listed->sourceDir >= 0 ? listed : nullptr;
    if (const Step opened = OpenSource(run_, source_, sourceFolder, src_))
        return opened;
    if (const Step state = ReadSourceState(run_, source_, listed, src_, st_, timeRead_))
        return state;
    if (st_.size > kBlock)
        ShowNames();
    run_.Progress().ShowPercent(0, !request_.insideTree);
    return kGoOn;
}

// Settling the target, again after every new name.
Step FileCopy::SettleTheTarget()
{
    ReadSources reading;
    reading.AddOpen(source_, static_cast<int>(src_.handle));
    // A single file's target folder made by the free-space question is held from then on.
    FolderMade folderMade;
    if (pairHeld_)
        folderMade = [this](kvhost::FolderHandle& folder, const std::string& host) {
            pair_.HoldTarget(folder, host, target_);
            givenTarget_ = target_;
        };
    return SettleTarget(
        run_, source_, target_, removable_, st_, reading, static_cast<int>(src_.handle),
        [this] { return TargetFolder(); }, [this] { ShowNames(); }, folderMade, replace_);
}

// The copy goes to a new private file with the source's permission bits and exact time; without
// one, nothing is written in place.
Step FileCopy::WriteTheCopy(TempTarget& tmp)
{
    while (!tmp.Create(target_, TargetFolder(), !replace_)) {
        const ErrorAnswer answer = AskWriteError(run_, target_);
        if (answer != ErrorAnswer::Retry)
            return AfterWriteError(answer);
    }
    const DataResult data =
        CopyData(run_, src_, tmp, target_, st_, request_.insideTree, request_.stats, TargetFolder());
    if (data == DataResult::Aborted)
        return CopyResult::UserAbort;
    bool good = data == DataResult::Done;
    if (good) {
        // The permission bits and the exact time of the source, beneath the DOS attributes.
        good = kvhost::CopyHandleMetadata(static_cast<int>(src_.handle), tmp.fd,
                                          src_.statusKnown ? &src_.status : nullptr) == 0;
        good = tmp.Finish(replace_ || (request_.kind == 3 && batch_ == nullptr)) && good;
    }
    if (!good) {
        tmp.Discard();
        src_.Close();
        return ReportDataFailure(run_, data == DataResult::Done ? DataResult::Failed : data, source_);
    }
    return kGoOn;
}

// The copy takes the target's name; then its DOS time and attributes, learning on the way whether
// the target's drive keeps a file's time.
Step FileCopy::PlaceTheCopy(TempTarget& tmp)
{
    const int bit = DriveBit(target_);
    const bool learnTime = (TimeKeepingDrives & (1u << bit)) == 0;
    if (learnTime && !timeRead_) {
        st_.time = FsGetFileTime(src_.handle);
        LastFileError = 0;
    }
    src_.Close();
    if (const Step placed = PlaceCopy(run_, tmp, target_, replace_, TargetFolder()))
        return placed;
    KeepTimeAndAttributes(target_, st_, learnTime, bit, TargetFolder());
    return kGoOn;
}

// A move's source goes only when its copy is all there (looked at in its open folder when held).
CopyResult FileCopy::SourceAfterMove()
{
    kvhost::EntryIdentity placed;
    const ListedSource* const in = TargetFolder();
    const bool found = in != nullptr ? kvhost::IdentifyEntryAt(in->targetDir, in->hostName.c_str(), placed)
                                     : TargetEntry(target_, placed);
    if (!found || placed.size < st_.size)
        return CopyResult::Stopped;
    return SourceGoes(run_, source_, batch_, request_.listed);
}

CopyResult CopySourceFile(EngineRun& run, const FileCopyRequest& request)
{
    FileCopy copy(run, request);
    return copy.Run();
}

}  // namespace

CopyResult CopyOneFile(EngineRun& run, LPCSTR source, char* target, int kind, bool /*preallocate*/, bool insideTree,
                       SpeedMeter* stats)
{
    return CopySourceFile(run, {.source = source, .target = target, .kind = kind, .insideTree = insideTree,
                                .stats = stats, .holdFolders = true});
}

CopyResult MoveOneFileInBatch(EngineRun& run, LPCSTR source, char* target, SpeedMeter* stats, MoveBatch& batch)
{
    return CopySourceFile(run, {.source = source, .target = target, .kind = 3, .stats = stats, .pathBatch = &batch,
                                .holdFolders = true});
}

CopyResult CopyListedFile(EngineRun& run, LPCSTR source, char* target, int kind, SpeedMeter* stats,
                          const ListedSource& listed)
{
    return CopySourceFile(run, {.source = source, .target = target, .kind = kind, .insideTree = true,
                                .stats = stats, .listed = &listed});
}

std::string TargetNames::HostNameFor(const std::string& windowsName)
{
    std::string host = kvhost::HostNameOf(windowsName);
    struct stat st {};
    if (dirFd_ < 0 || folderNew_ || ::fstatat(dirFd_, host.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return host;
    if (!entries_) {
        WORD error = 0;
        entries_ = kvhost::ListHeldFolder(dirFd_, hostDir_, error);
    }
    const kvhost::FolderEntry* found = kvhost::FindFolderEntry(*entries_, windowsName);
    return found != nullptr ? found->hostName : host;
}

bool DriveKeepsTimes(LPCSTR path) { return (TimeKeepingDrives & (1u << DriveBit(path))) != 0; }

CopyResult PlaceAheadCopy(EngineRun& run, LPCSTR source, char* target, SpeedMeter* stats, const ListedSource& listed,
                          AheadCopy& copy)
{
    if (copy.state != AheadCopy::State::Ready)
        return CopyListedFile(run, source, target, 1, stats, listed);
    TempTarget tmp;
    tmp.fd = copy.fd;
    tmp.unnamed = true;
    tmp.quietClose = listed.targetClosesQuietly;
    copy.fd = -1;
    if (listed.sizeKnown)
        listed.sizeKnown(copy.size);
    if (NamesDue())
        run.Progress().ShowNames(source, target);
    run.Progress().ShowPercent(0, false);
    if (StopAsked(run))
        return CopyResult::UserAbort;
    LastFileError = 0;
    if (tmp.NameAndClose(listed.targetDir, listed.hostName.c_str()) != 0) {
        // The name was taken meanwhile, or the folder refused it: the file is copied again the
        // way of one file at a time, with its questions.
        tmp.Discard();
        LastFileError = 0;
        return CopyListedFile(run, source, target, 1, stats, listed);
    }
    tmp.Placed();
    SetCopyAttributes(target, TargetAttributes(source, copy.attributes), &listed, (copy.attributes & faReadOnly) != 0);
    return CopyResult::Copied;
}
