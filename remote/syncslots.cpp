/*
 * Carries out the remote side of a folder synchronisation on numbered connection slots: the slot
 * is resolved to its transport, one listing, transfer, command, delete or rename runs on it, and
 * the outcome comes back as a bool or a small number. Uploads, deletes and new folders also drop
 * the cached listings they make stale. Transports find the progress to show through the global
 * SessionProgressWnd, which two scope classes set and restore, so these scopes must end in reverse
 * order of their start.
 */
#include "remote/syncslots.h"

#include "foundation/enginequestions.h"
#include "foundation/fileio.h"
#include "foundation/mainport.h"
#include "foundation/windowprogress.h"
#include "remote/ftpsession.h"
#include "remote/ftptransfer.h"
#include "remote/remoteops.h"
#include "remote/remotepanel.h"
#include "remote/sessionop.h"

namespace {

HWND Owner() { return MainFormPortWindow(); }

// Null stands for both an empty slot and one whose connection check fails, so callers cannot tell
// the two apart.
TProtoFtp* ReadySlot(int slot)
{
    TProtoFtp* t = GetSlotConnection(slot);
    return t != nullptr && t->CheckConnected() ? t : nullptr;
}

// While it lives, the transports show their progress on the run's (unless a run's Cancel holder
// made the run's progress the session's already).
class RunProgressScope {
public:
    explicit RunProgressScope(EngineRun& run) : previous_(SessionProgressWnd)
    {
        if (SessionProgressWnd == nullptr)
            SessionProgressWnd = &run.Progress();
    }
    // Correct also when the constructor changed nothing, as previous_ then holds the pointer that
    // was already in place.
    ~RunProgressScope() { SessionProgressWnd = previous_; }
    RunProgressScope(const RunProgressScope&) = delete;
    RunProgressScope& operator=(const RunProgressScope&) = delete;

private:
    EngineProgress* previous_;
};

// The run's progress becomes the session's, and its Cancel aborts the slot's connection.
class RunCancel {
public:
    // The progress is held by reference beyond this call, so it must outlive the object.
    RunCancel(TProtoFtp& transport, EngineProgress& progress) : previous_(SessionProgressWnd)
    {
        cancel_.Transport = &transport;
        cancel_.OwnerWindow = Owner();
        SessionProgressWnd = &progress;
        cancel_.InstallOn(progress, &tcancelobj::AbortConnection);
    }
    ~RunCancel() { SessionProgressWnd = previous_; }
    RunCancel(const RunCancel&) = delete;
    RunCancel& operator=(const RunCancel&) = delete;

private:
    tcancelobj cancel_;
    EngineProgress* previous_;
};

// Every folder a name was deleted from is listed anew next time.
void ForgetListingsOf(TProtoFtp& t, const std::vector<std::string>& names)
{
    // Names count as relative to the current remote folder. With "/pub" current, "a/b.txt" drops
    // the listings of "/pub" and "/pub/a"; a name without a slash adds nothing to the first.
    std::string base = t.GetDirectory();
    t.InvalidateDir(base);
    if (base.empty() || base.back() != '/')
        base += '/';
    for (const std::string& name : names)
        if (const std::size_t cut = name.find_last_of('/'); cut != std::string::npos)
            t.InvalidateDir(base + name.substr(0, cut));
}

}  // namespace

std::string SyncSlotDir(int slot) { return GetSlotDir(slot); }

bool SyncChangeSlotDir(int slot, const std::string& dir) { return ChangeSlotDir(slot, dir); }

// Returns 0 once the records have been read. Entries are appended, so the caller clears the vector
// if it wants this folder alone.
int SyncReadSlotDir(int slot, const std::string& mask, std::vector<RemoteEntry>& entries)
{
    TProtoFtp* t = ReadySlot(slot);
    if (t == nullptr)
        return RemoteDirNotConnected;
    t->PurgeStaleListings();
    std::unique_ptr<tfilecollection> list;
    bool unrecognised = false;
    const WORD r = ListRemoteRecords(Owner(), slot, mask.c_str(), list, 0, false, true, unrecognised);
    // A listing reported as done but without a list gives 1; other results pass through unchanged.
    if (r != RemoteDirListed || !list)
        return r == RemoteDirListed ? 1 : r;
    for (int i = 0; i < list->Count(); ++i) {
        const tfileitem* item = list->At(i);
        RemoteEntry e;
        e.name = item->Name;
        e.size = item->Size();
        e.time = item->Time;
        e.attr = item->Attr;
        e.extraFlags = item->ExtFlags;
        entries.push_back(std::move(e));
    }
    return 0;
}

int SyncReconnectSlot(EngineRun& run, int slot) { return run.Questions().AskReconnect(slot); }

bool SyncSlotAborted(int slot) { return IsSlotAborted(slot); }

bool SyncDownloadFile(EngineRun& run, int slot, const std::string& remote, const std::string& local,
                      const std::string& localRoot, std::uint64_t size, DWORD time, char mode)
{
    TProtoFtp* t = ReadySlot(slot);
    if (t == nullptr)
        return false;
    // Lives until the function returns, so the transfer and the later reopening for the time stamp
    // both run with localRoot held.
    const LocalTreeRoot held(localRoot);
    const RunProgressScope shown(run);
    SessionShowNames(remote, local);
    if (t->GetFile(remote.c_str(), local.c_str(), size, mode, false) != TransferOk)
        return false;
    // Both 0 and 0xFFFFFFFF count as no usable time, and the file then keeps the time it got when
    // written. Failing to open the file for stamping does not fail the download, since the content
    // has already arrived.
    if (time != 0 && time != 0xFFFFFFFF) {
        const FsHandle h = OpenLocalFileHeld(local, fmOpenWrite);
        if (LastFileError == 0) {
            FsSetFileTime(h, time);
            FsClose(h);
        }
    }
    return true;
}

// Returns 1 when sent, -2 when the local file cannot be opened, and -1 when the slot is not ready
// or the transfer fails.
int SyncUploadFile(EngineRun& run, int slot, const std::string& local, const std::string& localRoot,
                   const std::string& remote, char mode)
{
    TProtoFtp* t = ReadySlot(slot);
    if (t == nullptr)
        return -1;
    const LocalTreeRoot held(localRoot);
    {
        // The file is there, and no link stands on the way to it below the root.
        const FsHandle probe = OpenLocalFileHeld(local, fmOpenRead);
        if (LastFileError != 0)
            return -2;
        // The probe only tests that the file opens; it is closed before PutFile is given the same
        // path.
        FsClose(probe);
    }
    const RunProgressScope shown(run);
    SessionShowNames(local, remote);
    const bool done = t->PutFile(local.c_str(), remote.c_str(), mode, false, 0) == TransferOk;
    // The folder's cached listing no longer tells what the server holds.
    t->InvalidateDir(t->GetDirectory());
    return done ? 1 : -1;
}

bool SyncSlotCommand(int slot, const std::string& command)
{
    TProtoFtp* t = ReadySlot(slot);
    return t != nullptr && t->SendCommand(command.c_str());
}

// Takes the connection without ReadySlot's check, so the question can be answered without testing
// the link.
bool SyncSlotCanUseMdtm(int slot)
{
    const TProtoFtp* t = GetSlotConnection(slot);
    return t != nullptr && t->CanUseMdtm();
}

bool SyncMakeSlotDir(int slot, const std::string& dir)
{
    TProtoFtp* t = ReadySlot(slot);
    if (t == nullptr || dir.empty() || !t->MakeDir(dir))
        return false;
    t->InvalidateDir(t->GetDirectory());
    return true;
}

bool SyncDeleteSlotFiles(EngineRun& run, int slot, const std::vector<std::string>& names)
{
    TProtoFtp* t = ReadySlot(slot);
    if (t == nullptr || names.empty())
        return false;
    // The folder shown, one above it and the server's root are never deleted: said before the
    // first name goes.
    for (const std::string& name : names) {
        // A separate pass over the whole list, so one guarded name refuses the request while
        // nothing has been deleted yet.
        if (IsGuardedRemoteName(*t, name)) {
            run.Report(GuardedRemoteNotice(name));
            return false;
        }
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        run.Progress().ShowText(names[i]);
        // The first refusal is reported and ends the loop; names already deleted stay deleted.
        if (!t->DeleteFile(names[i])) {
            Notice refused;
            refused.text = names[i];
            refused.caption = "Could not delete file:";
            refused.icon = NoticeIcon::Error;
            refused.beep = false;
            run.Report(refused);
            break;
        }
        // Multiplying before dividing keeps the integer steps: three names show 33, 66 and 100.
        // The empty list was turned away above, so the divisor is never zero.
        run.Progress().ShowPercent(static_cast<int>((i + 1) * 100 / names.size()), true);
    }
    // Runs after a refusal too, because earlier names may be gone and their folders' listings out
    // of date.
    ForgetListingsOf(*t, names);
    return true;
}

bool SyncIsLptSlot(int slot) { return IsLptSlot(slot); }

bool ListSlotNames(int slot, std::vector<std::string>& names)
{
    TProtoFtp* t = GetSlotConnection(slot);
    RemoteNameList listed;
    // The call can succeed and still leave no list, hence the second test. On failure the caller's
    // names stay untouched; on success they are replaced, not appended to.
    if (t == nullptr || !t->ListRemoteNames(listed) || !listed)
        return false;
    names = *listed;
    return true;
}

bool RenameOnSlot(int slot, const std::string& oldName, const std::string& newName)
{
    TProtoFtp* t = ReadySlot(slot);
    return t != nullptr && t->Rename(oldName.c_str(), newName.c_str());
}

// Cancel works for as long as the caller keeps the returned pointer. Though typed void, it still
// runs RunCancel's destructor when the last copy goes, which restores the previous progress. Null
// means the slot has no connection.
std::shared_ptr<void> SyncCancelThrough(int slot, EngineProgress& progress)
{
    TProtoFtp* t = GetSlotConnection(slot);
    if (t == nullptr)
        return nullptr;
    return std::make_shared<RunCancel>(*t, progress);
}
