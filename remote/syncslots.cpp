#include "remote/syncslots.h"

#include <memory>
#include <optional>

#include "foundation/fileio.h"
#include "foundation/mainport.h"
#include "foundation/progress.h"
#include "foundation/windowprogress.h"
#include "remote/ftpconnect.h"
#include "remote/ftpsession.h"
#include "remote/ftptransfer.h"
#include "remote/remoteops.h"
#include "remote/remotepanel.h"
#include "remote/sessionop.h"

namespace {

HWND Owner() { return MainFormPortWindow(); }

TProtoFtp* ReadySlot(int slot)
{
    TProtoFtp* t = GetSlotConnection(slot);
    return t != nullptr && t->CheckConnected() ? t : nullptr;
}

int ReadSlotDir(int slot, const std::string& mask, std::vector<RemoteEntry>& entries)
{
    std::unique_ptr<tfilecollection> list;
    bool unrecognised = false;
    const WORD r = ReadRemoteDir(Owner(), 0, slot, mask.c_str(), list, 0, false, true, unrecognised, LeftPanel);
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

// The run's progress (when it holds one) shows the transfer; otherwise one of its own opens on
// demand for it.
bool DownloadWhole(int slot, const std::string& remote, const std::string& local, const std::string& localRoot,
                   std::uint64_t size, DWORD time, char mode)
{
    TProtoFtp* t = ReadySlot(slot);
    if (t == nullptr)
        return false;
    const LocalTreeRoot held(localRoot);
    std::optional<TSessionOperation> operation;
    if (SessionProgressWnd == nullptr)
        operation.emplace(Owner(), *t, "Download");
    SessionShowNames(remote, local);
    if (t->GetFile(remote.c_str(), local.c_str(), size, mode, false) != TransferOk)
        return false;
    if (time != 0 && time != 0xFFFFFFFF) {
        const FsHandle h = OpenLocalFileHeld(local, fmOpenWrite);
        if (LastFileError == 0) {
            FsSetFileTime(h, time);
            FsClose(h);
        }
    }
    return true;
}

int UploadWhole(int slot, const std::string& local, const std::string& localRoot, const std::string& remote,
                char mode)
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
        FsClose(probe);
    }
    std::optional<TSessionOperation> operation;
    if (SessionProgressWnd == nullptr)
        operation.emplace(Owner(), *t, "Upload");
    SessionShowNames(local, remote);
    const bool done = t->PutFile(local.c_str(), remote.c_str(), mode, false, 0) == TransferOk;
    // The folder's cached listing no longer tells what the server holds.
    t->InvalidateDir(t->GetDirectory());
    return done ? 1 : -1;
}

bool RawSlotCommand(int slot, const std::string& command)
{
    TProtoFtp* t = ReadySlot(slot);
    return t != nullptr && t->SendCommand(command.c_str());
}

bool DeleteSlotFiles(int slot, const std::vector<std::string>& names)
{
    TProtoFtp* t = ReadySlot(slot);
    if (t == nullptr)
        return false;
    TRemoteEntries entries;
    for (const std::string& name : names) {
        TRemoteEntry e;
        e.name = name;
        entries.push_back(std::move(e));
    }
    const bool done = DeleteRemoteFiles(Owner(), slot, entries, true);
    // Every folder a name was deleted from is listed anew next time.
    std::string base = t->GetDirectory();
    t->InvalidateDir(base);
    if (base.empty() || base.back() != '/')
        base += '/';
    for (const std::string& name : names)
        if (const std::size_t cut = name.find_last_of('/'); cut != std::string::npos)
            t->InvalidateDir(base + name.substr(0, cut));
    return done;
}

// The run's progress becomes the session's, and its Cancel aborts the slot's connection.
class RunCancel {
public:
    RunCancel(TProtoFtp& transport, EngineProgress& progress) : previous_(SessionProgressWnd)
    {
        cancel_.Transport = &transport;
        cancel_.OwnerWindow = Owner();
        SessionProgressWnd = &progress;
        cancel_.InstallOn(progress, &tcancelobj::AbortConnection);
        if (ProgressHasCancelHandler())
            window_ = CurrentProgressWindow;
    }
    ~RunCancel()
    {
        SessionProgressWnd = previous_;
        // The handler points at this holder: it goes with it.
        if (window_ != nullptr && window_ == CurrentProgressWindow) {
            window_->OnCancelPressed = nullptr;
            window_->CancelHandlerInstalled = 0;
        }
    }
    RunCancel(const RunCancel&) = delete;
    RunCancel& operator=(const RunCancel&) = delete;

private:
    tcancelobj cancel_;
    EngineProgress* previous_;
    TDLG2FILEACTIONMIN* window_ = nullptr;
};

std::shared_ptr<void> CancelThroughRun(int slot, EngineProgress& progress)
{
    TProtoFtp* t = GetSlotConnection(slot);
    if (t == nullptr)
        return nullptr;
    return std::make_shared<RunCancel>(*t, progress);
}

}  // namespace

void InstallSyncSlots()
{
    TSyncSlotPort& seam = MainFormPort().syncSlots;
    seam.Connected = [](int slot) { return IsSlotConnected(slot); };
    seam.HostName = [](int slot) { return GetSlotHostNameStr(slot); };
    seam.CurrentDir = [](int slot) { return GetSlotDir(slot); };
    seam.ChangeDir = [](int slot, const std::string& dir) { return ChangeSlotDir(slot, dir); };
    seam.ReadDir = &ReadSlotDir;
    seam.Reconnect = [](int slot) { return ReconnectIfLost(Owner(), slot); };
    seam.Aborted = [](int slot) { return IsSlotAborted(slot); };
    seam.Download = &DownloadWhole;
    seam.Upload = &UploadWhole;
    seam.RawCommand = &RawSlotCommand;
    seam.CanUseMdtm = [](int slot) {
        const TProtoFtp* t = GetSlotConnection(slot);
        return t != nullptr && t->CanUseMdtm();
    };
    seam.MakeDir = [](int slot, const std::string& dir) {
        std::string name = dir;
        const bool made = MakeRemoteDir(Owner(), slot, name, false);
        if (TProtoFtp* t = GetSlotConnection(slot); made && t != nullptr)
            t->InvalidateDir(t->GetDirectory());
        return made;
    };
    seam.DeleteFiles = &DeleteSlotFiles;
    seam.IsLptSlot = [](int slot) { return IsLptSlot(slot); };
    seam.CancelThrough = &CancelThroughRun;
}
