/*
 * Moves files between the file panels and the remote connections, in both directions. The command
 * functions take the slot and the selected entries from the panels, the middle layer asks for a
 * target and the options, and the inner loops transfer entry by entry and afterwards have the
 * changed panel reread. Copied entry lists, not panel items, travel through these layers. A word
 * of automatic answers is passed by reference into the per-entry helpers, so that an answer given
 * for one entry can decide later ones. A TSessionOperation must exist before the EngineRun that
 * uses its progress, and both live as long as the loop they serve.
 */
#include "remote/ftptransfer.h"

#include <cstring>
#include <optional>

#include "foundation/commands.h"
#include "foundation/enginequestions.h"
#include "foundation/fileio.h"
#include "foundation/filelist.h"
#include "foundation/general.h"
#include "foundation/inputdlg.h"
#include "foundation/inputdlg2.h"
#include "foundation/mainmsgs.h"
#include "foundation/mainport.h"
#include "foundation/masks.h"
#include "foundation/panelaccess.h"
#include "foundation/progress.h"
#include "foundation/startconfig.h"
#include "archive/arcfront.h"
#include "archive/arctemp.h"
#include "archive/unpacksel.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "platform/win16/user.h"
#include "remote/ftpconnect.h"
#include "remote/ftpproto.h"
#include "remote/ftpsession.h"
#include "remote/sessionop.h"
#include "remote/remotepanel.h"

// ---- constants ----

namespace {

constexpr int kTransferOk = TransferOk, kTransferFailed = TransferFailed, kTransferAborted = TransferAborted;
constexpr int kTransferNoResume = TransferNoResume;
// Resume and for-all are tested as single bits, but the loops recognise a cancel by comparing the
// whole word with kAutoCancel. A cancel mixed with other bits would therefore not stop them.
constexpr WORD kAutoCancel = AutoCancel, kAutoResume = AutoResume, kAutoResumeAll = AutoForAll;
// These bits are also handed on to GetDirTree and PutDirTree as their tree options, so the values
// must agree with what those methods expect.
constexpr WORD kOptionLowerCase = 1, kOptionPreserveDates = 2;

// ---- file-local helpers ----

TRemoteEntry EntryOf(const tfileitem& item)
{
    // The values are copied out of the panel item, so a transfer can work on the entry without
    // holding a pointer into the panel's list.
    TRemoteEntry e;
    e.name = item.Name;
    e.size = item.Size();
    e.time = item.Time;
    e.attr = item.Attr;
    e.flags = item.ExtFlags;
    e.mode = item.UnixMode;
    return e;
}

bool SettingOn(const char* key)
{
    // A missing key reads as 0, so a setting that was never stored is off.
    return GetPrivateProfileInt("default", key, 0, ConnectionSettingsFile().c_str()) != 0;
}

void WriteSettingOn(const char* key, bool on)
{
    // Off is stored by deleting the key, which is what a null value does in
    // WritePrivateProfileString; SettingOn then falls back to its default of 0.
    WritePrivateProfileString("default", key, on ? "1" : nullptr, ConnectionSettingsFile().c_str());
}

void PostCommand(WORD command)
{
    // The command is posted, not sent, so it runs from the message loop after the current
    // operation has returned.
    if (const HWND main = MainFormPortWindow(); main != 0)
        PostMessage(main, WM_EXECCOMMAND, command, 0);
}

bool FsFileExists(const char* path) { return FsPathKind(path) == 1; }
bool FsDirectoryExists(const char* path) { return FsPathKind(path) == 2; }

std::uint64_t FsFileSize(const char* path)
{
    // A file that cannot be opened gives 0, the same as an empty one. AskUploadTarget relies on
    // this: with a size of 0 no resume is offered.
    const FsHandle h = FsOpen(path, fmOpenRead | fmShareDenyNone);
    if (LastFileError != 0)
        return 0;
    const std::int64_t size = FsFileSize64(h);
    FsClose(h);
    return size > 0 ? static_cast<std::uint64_t>(size) : 0;
}

void SetLocalFileTime(const std::string& path, DWORD dosDateTime)
{
    // The date is an extra to a download that already succeeded, so a file that cannot be opened
    // simply keeps the time it has.
    const FsHandle h = FsOpen(path.c_str(), fmOpenReadWrite | fmShareDenyNone);
    if (LastFileError != 0)
        return;
    FsSetFileTime(h, dosDateTime);
    FsClose(h);
}

// The full form of a directory that exists, with '\' at its end.
bool FullDirectoryOf(const std::string& dir, std::string& full)
{
    std::string path = dir;
    // The separator is taken off before the check, but a root such as "C:\" has three characters
    // and keeps its own, as "C:" would mean the current directory of that drive.
    // PrepareDownloadTarget puts a missing separator back.
    if (path.size() > 3 && path.back() == '\\')
        path.pop_back();
    if (!FsIsDirectory(path.c_str()))
        return false;
    full = path;
    return true;
}

// The name a remote entry gets below a local folder, through the name mask; empty (with a log
// line) when the server's name cannot stand there.
std::string LocalTargetFor(const std::string& dir, const std::string& mask, const std::string& name)
{
    char buffer[MAX_PATH] = {0};
    // The copy stops one short of the zero-filled buffer, so the text stays terminated even when
    // the mask is too long and gets cut.
    std::strncpy(buffer, mask.c_str(), MAX_PATH - 1);
    FsApplyNameMask(buffer, name.c_str());
    const std::string local = JoinRemoteName(dir, buffer);
    if (local.empty())
        ReportRefusedName(name);
    return local;
}

// GetFile with the tries of a download (reconnects after a lost connection included).
int GetFileWithTries(TProtoFtp& t, const TRemoteEntry& e, const std::string& local, char mode, WORD& autoFlags)
{
    // The budget is three tries as long as no data arrives: 3, 2, 1, then 0 ends the loop. When
    // the transport reports transferred bytes, the count is set to 5 before it is lowered to 4, so
    // a download that keeps moving does not run out of tries.
    int tries = 3, result = kTransferFailed;
    bool carryOn = t.CanResume();
    do {
        result = t.GetFile(e.name.c_str(), local.c_str(), e.size, mode, (autoFlags & kAutoResume) != 0);
        if (t.AtLeastOneByteTransferred())
            tries = 5;
        if (result == kTransferFailed) {
            // A failure is repeated only if the transport could resume before or after the try,
            // and not after an abort. Without that the first failure is final, unless the
            // reconnect below sets carryOn again.
            carryOn = (carryOn || t.CanResume()) && !t.Aborted();
            // Part of the file has arrived, so the next try continues it instead of starting at
            // the beginning.
            if (t.AtLeastOneByteTransferred())
                autoFlags |= kAutoResume;
            --tries;
            if (tries > 0 && carryOn)
                t.WaitDispatching(3000);
        }
        // A lost connection gets up to ten connects, the first at once and the other nine each
        // after a wait. An abort by the user must not bring the connection back, hence the test of
        // the result.
        if (!t.Connected() && result != kTransferAborted) {
            bool back = false;
            for (int i = 0; i < 10 && !back; ++i) {
                if (i > 0)
                    t.WaitDispatching(5000);
                back = t.Connect(false) == 0;
            }
            if (!back)
                return kTransferFailed;
            // After a reconnect another try is worthwhile even if the server was not known to
            // resume, though the remaining tries still limit it.
            carryOn = true;
        }
    } while (result == kTransferFailed && tries > 0 && carryOn);
    // The resume bit belongs to this file alone. Left set, it would make the next entry of the
    // list start as a resume; the for-all bit is kept.
    autoFlags &= static_cast<WORD>(~kAutoResume);
    return result;
}

// One entry of a download; its transfer result.
int DownloadEntry(TProtoFtp& t, const TRemoteEntry& e, const std::string& dir, const std::string& mask,
                  char mode, WORD& autoFlags, WORD options)
{
    const std::string local = LocalTargetFor(dir, mask, e.name);
    // A refused name counts as done, since LocalTargetFor has already reported it and the rest of
    // the list can go on.
    if (local.empty())
        return kTransferOk;
    SessionShowNames(e.name, local);
    std::int16_t treeOptions = static_cast<std::int16_t>(options);
    if (e.IsDirectory())
        return t.GetDirTree(e.name.c_str(), local.c_str(), mode, autoFlags, treeOptions);
    // The overwrite question may change the name, so it works on a copy; the folder attempt
    // further down still needs the name that came from the mask.
    std::string target = local;
    // Not sending for this entry is reported as success. Whether the user skipped one file or
    // cancelled everything shows only in autoFlags, which DownloadEntries checks.
    if (!t.AskOverwriteTarget(target, autoFlags, e.size))
        return kTransferOk;
    int result = GetFileWithTries(t, e, target, mode, autoFlags);
    // Times of 0 and 0xFFFFFFFF are not written to the local file, which then keeps the time of
    // the download.
    if (result == kTransferOk && (options & kOptionPreserveDates) != 0 && e.time != 0 && e.time != 0xFFFFFFFFu)
        SetLocalFileTime(target, e.time);
    // An entry with this flag is not listed as a directory but may turn out to be one, so after
    // the file transfer fails it is fetched again as a tree.
    if (result != kTransferOk && (e.flags & 0x10) != 0)
        result = t.GetDirTree(e.name.c_str(), local.c_str(), mode, autoFlags, treeOptions);
    return result;
}

// The download of entries into dir (through mask), each folder with everything below it; after a
// failed entry the run asks whether to go on (after the last one it reports the failure).
void DownloadEntries(EngineRun& run, TProtoFtp& t, const TRemoteEntries& entries, const std::string& dir,
                     const std::string& mask, char mode, WORD autoFlags, WORD options)
{
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const int result = DownloadEntry(t, entries[i], dir, mask, mode, autoFlags, options);
        // Success alone is not enough to go on, because a cancelled overwrite question also
        // returns kTransferOk and is visible only in the flags.
        if (result == kTransferOk && autoFlags != kAutoCancel)
            continue;
        if (autoFlags == kAutoCancel || result == kTransferAborted || !t.Connected())
            break;
        // With no entry left there is nothing to continue, so the failure is only reported and no
        // question is asked.
        if (i + 1 == entries.size()) {
            run.Report({"Error downloading file!", entries[i].name, NoticeIcon::Warning, false});
            break;
        }
        if (!run.YesNo({"Transfer failed, continue operation?", entries[i].name, NoticeIcon::Question, false}))
            break;
    }
}

}  // namespace

// ---- selections ----

TRemoteEntries PanelSelection(PanelSide side)
{
    // Takes the selected entries, or the entry under the cursor when none is selected. The parent
    // entry ".." is left out in both cases, so a cursor resting on it gives an empty list, which
    // callers treat as nothing to do.
    TRemoteEntries out;
    const tfilecollection* list = PanelFileList(side);
    if (list == nullptr)
        return out;
    for (int i = 0; i < list->Count(); ++i)
        if (PanelEntrySelected(side, *list, i) && list->At(i)->Name != "..")
            out.push_back(EntryOf(*list->At(i)));
    if (out.empty()) {
        const int cursor = GetCursorIndex(side);
        if (cursor >= 0 && cursor < list->Count() && list->At(cursor)->Name != "..")
            out.push_back(EntryOf(*list->At(cursor)));
    }
    return out;
}

TRemoteEntries CopyPanelFileList(PanelSide side)
{
    // Unlike PanelSelection this takes the whole list, ".." included. Uploads use it as the
    // snapshot of names that exist on the remote side.
    TRemoteEntries out;
    if (const tfilecollection* list = PanelFileList(side))
        for (int i = 0; i < list->Count(); ++i)
            out.push_back(EntryOf(*list->At(i)));
    return out;
}

// ---- downloads ----

bool PrepareDownloadTarget(HWND owner, std::string& target, std::string& mask, int count, const std::string& fallback)
{
    // Splits the typed target into a folder and a name mask. "C:\dl\*.txt" gives target "C:\dl\"
    // and mask "*.txt"; an existing folder "C:\dl" gives the same target and mask "*.*"; a bare
    // "new.txt" has no folder part and goes to fallback. Both output strings are written only on
    // success.
    std::string dir = target, name;
    const bool wild = target.find_first_of("*?") != std::string::npos;
    bool isDir = !wild && !target.empty() && target.back() == '\\';
    // Without a trailing backslash the text may be a folder or a new file name, and only the disk
    // can tell. A folder that does not exist is thus taken as a file name inside its parent.
    if (!wild && !target.empty() && !isDir)
        isDir = FsDirectoryExists(target.c_str());
    if (!isDir) {
        const std::size_t slash = target.find_last_of('\\');
        dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
        name = slash == std::string::npos ? target : target.substr(slash + 1);
        // Several entries under one plain name would overwrite each other, so a plain name is
        // accepted for a single entry only.
        if (!wild && count > 1) {
            MessageBeep(MB_ICONHAND);
            MessageBox(owner, "You cannot move or copy more than one file\rto a single file!", "ftp",
                       MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
    }
    if (dir.empty())
        dir = fallback;
    std::string full;
    if (!FullDirectoryOf(dir, full)) {
        const std::string text = "The given target path\r" + dir + "\ris invalid!";
        MessageBox(owner, text.c_str(), "ftp", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (full.back() != '\\')
        full += '\\';
    mask = name.empty() ? std::string("*.*") : name;
    target = full;
    return true;
}

bool DownloadFiles(HWND owner, const std::string& targetDir, const TRemoteEntries& entries, char mode, int slot)
{
    TProtoFtp* t = GetSlotConnection(slot);
    if (t == nullptr || !t->CheckConnected())
        return false;
    if (entries.empty()) {
        MessageBox(owner, "No files selected!", "ftp", MB_OK | MB_ICONHAND);
        return false;
    }
    std::string target = targetDir;
    if (!target.empty() && target.back() != '\\')
        target += '\\';
    // A single file is proposed under its own name so that it can be renamed: "D:\in" and "a.txt"
    // give "D:\in\a.txt". Several entries or a folder get the mask "*.*".
    target += entries.size() == 1 && !entries[0].IsDirectory() ? entries[0].name : std::string("*.*");
    int preserve = SettingOn("PreserveDates") ? 1 : 0;
    const int before = preserve;
    if (ShowCheckEditBox1(owner, "Download to:", "Download", "&Preserve file dates", preserve, &target, 511, true) != IDOK ||
        target.empty())
        return false;
    // The setting is written only after the dialog was confirmed and the box really changed.
    if (preserve != before)
        WriteSettingOn("PreserveDates", preserve != 0);
    std::string mask;
    if (!PrepareDownloadTarget(owner, target, mask, static_cast<int>(entries.size()), targetDir))
        return false;
    WORD autoFlags = entries.size() == 1 && !entries[0].IsDirectory() ? kAutoResume : 0;
    const WORD options = preserve != 0 ? kOptionPreserveDates : 0;
    TSessionOperation operation(owner, *t, "Download");
    EngineRun run(operation.Progress(), RunStart{});
    DownloadEntries(run, *t, entries, target, mask, mode, autoFlags, options);
    // True means that the operation was run, not that the files arrived. Failed entries were
    // already dealt with in DownloadEntries, and the caller has to reread the target panel in
    // either case.
    return true;
}

void DownloadCommand(HWND owner, PanelSide side, const std::string* target)
{
    const int slot = PanelSlot(side);
    const TRemoteEntries entries = PanelSelection(side);
    if (slot < 0 || entries.empty())
        return;
    // Without a given target the download goes to the folder of the opposite panel.
    const std::string dir = target != nullptr ? *target : std::string(GetPanelDir(OtherSide(side)));
    if (DownloadFiles(owner, dir, entries, FtpTransferMode, slot)) {
        PostRereadSide(OtherSide(side));
        PostCommand(CmUnselectAll);
    }
    // Done after success and failure alike, because the connection may also be lost during a run
    // that DownloadFiles reports as true.
    RefreshIfDisconnected(owner, slot);
}

bool FetchRemoteFile(int slot, const std::string& remote, const std::string& local, std::uint64_t size, char mode)
{
    TProtoFtp* t = GetSlotConnection(slot);
    if (t == nullptr || !t->CheckConnected())
        return false;
    const std::size_t slash = local.find_last_of('\\');
    // The path is split at its last backslash and rebuilt through JoinRemoteName, so the last
    // component passes the same check as a name from a server. A path without a backslash leaves
    // target empty and is refused.
    std::string target = slash == std::string::npos ? std::string()
                                                    : JoinRemoteName(local.substr(0, slash), local.substr(slash + 1));
    if (target.empty()) {
        ReportRefusedName(local);
        return false;
    }
    const HWND owner = MainFormPortWindow();
    TSessionOperation operation(owner, *t, "Download");
    SessionShowNames(remote, target);
    WORD autoFlags = kAutoResume;
    if (!t->AskOverwriteTarget(target, autoFlags, size))
        return false;
    // This is a single attempt without the retries and reconnects of GetFileWithTries.
    const int result = t->GetFile(remote.c_str(), target.c_str(), size, mode, autoFlags == kAutoResume);
    if (result == kTransferOk)
        return true;
    // The transport never puts a partial file in the place of a complete one; what a failed try
    // left is not the file the caller asked for.
    if (result != kTransferAborted)
        MessageBox(operation.Window(owner), target.c_str(), "Error downloading file!", MB_OK | MB_ICONHAND);
    return false;
}

bool FetchPanelRemoteFile(HWND owner, PanelSide side, const std::string& remote, const std::string& local,
                          std::uint64_t size)
{
    const int slot = PanelSlot(side);
    const bool ok = slot >= 0 && FetchRemoteFile(slot, remote, local, size, FtpTransferMode);
    if (!ok && slot >= 0)
        RefreshIfDisconnected(owner, slot);
    return ok;
}

// ---- resume ----

bool ResumeDownload(HWND owner, const TRemoteEntries& entries, const std::string& targetDir, int slot, char mode)
{
    TProtoFtp* t = GetSlotConnection(slot);
    if (t == nullptr || !t->CheckConnected() || entries.empty())
        return false;
    // One local file name is asked for below, so there can be only one remote file to go with it.
    if (entries.size() > 1) {
        MessageBox(owner, "You can only resume a download with a single file!", "ftp", MB_OK | MB_ICONHAND);
        return false;
    }
    const TRemoteEntry& e = entries[0];
    if (e.IsDirectory())
        return false;
    std::string local = LocalTargetFor(targetDir, "*.*", e.name);
    if (local.empty() || InputLineDialogPlain(owner, "ftp", "Local filename:", local, 259) != IDOK)
        return false;
    // A resume continues what is already on disk, so without the local file there is no position
    // to start from.
    if (!FsFileExists(local.c_str())) {
        MessageBox(owner, "Local file not found, cannot resume!", "ftp", MB_OK | MB_ICONHAND);
        return false;
    }
    TSessionOperation operation(owner, *t, "Download");
    SessionShowNames(e.name, local);
    // Resume is requested outright with no overwrite question, since the user chose this command
    // and confirmed the file name.
    const int result = t->GetFile(e.name.c_str(), local.c_str(), e.size, mode, true);
    if (result == kTransferNoResume)
        MessageBox(operation.Window(owner), "Sorry, server doesn't support resume mode!", "ftp", MB_OK | MB_ICONHAND);
    return result == kTransferOk;
}

void ResumeDownloadCommand(HWND owner)
{
    const PanelSide side = ActivePanel;
    const int slot = PanelSlot(side);
    if (slot < 0)
        return;
    std::string target = GetPanelDir(OtherSide(side));
    if (ResumeDownload(owner, PanelSelection(side), target, slot, FtpTransferMode))
        PostRereadSide(OtherSide(side));
    RefreshIfDisconnected(owner, slot);
}

// ---- uploads ----

namespace {

// The remote name of an upload: the mask's last component applied to the entry's name.
std::string RemoteNameFor(const std::string& mask, const std::string& name, bool lower)
{
    const std::size_t cut = mask.find_last_of("/\\");
    const std::string head = cut == std::string::npos ? std::string() : mask.substr(0, cut + 1);
    char buffer[MAX_PATH] = {0};
    std::strncpy(buffer, mask.c_str() + head.size(), MAX_PATH - 1);
    FsApplyNameMask(buffer, name.c_str());
    std::string remote = head + buffer;
    // Lowercasing runs over the complete result, so a typed folder changes too: "Pub/" becomes
    // "pub/".
    if (lower)
        for (char& c : remote)
            c = AsciiLowerChar(c);
    return remote;
}

const TRemoteEntry* FindEntry(const TRemoteEntries& entries, const std::string& name, bool exact)
{
    // Returns the first match as a pointer into entries, so it may be used only until that list is
    // changed. The loose comparison goes through CompareTextUpper and finds names that differ in
    // case.
    for (const TRemoteEntry& e : entries)
        if (exact ? e.name == name : CompareTextUpper(e.name.c_str(), name.c_str()) == 0)
            return &e;
    return nullptr;
}

// The overwrite questions of one upload; false when the entry is not to be sent.
bool AskUploadTarget(TProtoFtp& t, int slot, const TRemoteEntries& targets, const std::string& local,
                     std::string& remote, std::uint64_t& remoteSize, bool& resume, WORD& autoFlags)
{
    // Each pass checks one remote name. If the answer changes the name, the loop starts over,
    // because the new name may exist as well.
    for (;;) {
        remoteSize = 0;
        resume = false;
        const TRemoteEntry* exact = FindEntry(targets, remote, true);
        const TRemoteEntry* other = exact == nullptr ? FindEntry(targets, remote, false) : nullptr;
        if (exact == nullptr && other == nullptr)
            return true;
        // The kind of question depends on how the name was found: 5 for a loose match only, 3 for
        // an exact match, and 8 for an exact match on a cable slot or where the upload can be
        // resumed.
        int kind = 5;
        if (exact != nullptr) {
            kind = 3;
            if (IsLptSlot(slot)) {
                kind = 8;
            } else if (t.ResumeUploadSupported()) {
                // Resume needs a remote part of at least 32768 bytes and a local file that is not
                // smaller, compared in whole units of 1024. Remote 100000 and local 200000 give 97
                // against 195, so it is offered; remote 20000 is too short, and remoteSize returns
                // to 0. Text mode counts as 0, which rules a resume out.
                remoteSize = t.ChooseTransferMode(FtpTransferMode, remote.c_str()) == 'A' ? 0 : exact->size;
                const std::uint64_t localSize = FsFileSize(local.c_str());
                if (remoteSize >= 32768 && localSize / 1024 >= remoteSize / 1024)
                    kind = 8;
                else
                    remoteSize = 0;
            }
        }
        const WORD before = autoFlags;
        // An earlier for-all answer settles this file without asking, but only where the resume
        // question would have been put.
        if ((autoFlags & kAutoResumeAll) != 0 && kind == 8) {
            resume = true;
        } else {
            std::string asked = remote;
            if (!AskRequestString(MainFormPortWindow(), static_cast<RequestKind>(kind), asked, 255, autoFlags, true))
                return false;
            resume = (autoFlags & kAutoResume) != 0;
            // The resume decision leaves through the resume parameter. The flags go back to their
            // earlier state plus a possible for-all bit, so that resuming one file does not decide
            // the next one.
            if (resume)
                autoFlags = static_cast<WORD>(before | (autoFlags & kAutoResumeAll));
            if (asked != remote) {
                remote = asked;
                continue;
            }
        }
        // False covers both a skipped file and a cancelled run; UploadEntries tells them apart by
        // this same flag value.
        if (autoFlags == kAutoCancel)
            return false;
        return true;
    }
}

// True when the local file can be opened for reading, as the upload will open it.
bool CanReadLocalFile(const std::string& local)
{
    const FsHandle h = OpenLocalFileHeld(local, fmOpenRead | fmShareDenyNone);
    if (h == FsNoHandle)
        return false;
    FsClose(h);
    return true;
}

// Before a file is sent: a local file that cannot be read is asked about (Skip, Retry, Abort).
// The result of the entry: kTransferOk to send it, or to skip it with the rest going on; kTransferFailed
// to stop the list.
int AskUnreadableUpload(EngineRun& run, const std::string& local, bool& send)
{
    send = false;
    // Retry goes round the loop and opens the file again. Skip leaves with send still false and a
    // good result, so the list continues, while an abort returns kTransferFailed and ends it.
    while (!CanReadLocalFile(local)) {
        ErrorQuestion question(FileProblem::CannotRead, local, ErrorChoices::SkipRetryAbort);
        question.beep = true;
        switch (run.Error(question)) {
        case ErrorAnswer::Retry: continue;
        case ErrorAnswer::Skip:
        case ErrorAnswer::SkipAll: return kTransferOk;
        default: return kTransferFailed;
        }
    }
    send = true;
    return kTransferOk;
}

// The upload of entries from sourceDir (each folder with everything below it) under the names
// mask gives; targetEntries gains each file sent. After a failed file the run asks whether to go
// on.
void UploadEntries(EngineRun& run, TProtoFtp& t, const TRemoteEntries& entries, TRemoteEntries& targetEntries,
                   const std::string& sourceDir, const std::string& mask, int slot, char mode, WORD& autoFlags,
                   WORD options)
{
    std::string dir = sourceDir;
    if (!dir.empty() && dir.back() != '\\')
        dir += '\\';
    for (const TRemoteEntry& e : entries) {
        const std::string local = dir + e.name;
        std::string remote = RemoteNameFor(mask, e.name, (options & kOptionLowerCase) != 0);
        SessionShowNames(local, remote);
        int result = kTransferOk;
        if (e.IsDirectory()) {
            // The last argument is true when the folder's remote name is not in the target list
            // under exactly that spelling.
            result = t.PutDirTree(local.c_str(), remote.c_str(), mode, autoFlags, static_cast<std::int16_t>(options),
                                  FindEntry(targetEntries, remote, true) == nullptr);
        } else {
            std::uint64_t remoteSize = 0;
            bool resume = false;
            bool send = false;
            // A file listed as a file is read from its folder without following a link: one
            // swapped for a link since it was listed cannot be read, and nothing it points to is
            // sent. A link the panel listed is the user's choice and is sent as its target.
            std::optional<LocalTreeRoot> held;
            if ((e.flags & efReparse) == 0)
                held.emplace(dir);
            // This check must come after held is set up, so that the file is opened under the same
            // conditions here as in PutFile. held stays alive until the last retry is over.
            result = AskUnreadableUpload(run, local, send);
            if (send && AskUploadTarget(t, slot, targetEntries, local, remote, remoteSize, resume, autoFlags)) {
                int tries = 0;
                do {
                    if (tries > 0)
                        t.WaitDispatching(3000);
                    result = t.PutFile(local.c_str(), remote.c_str(), mode, resume && remoteSize != 0, remoteSize);
                    // A repeated try may resume, but the call above passes this on only when
                    // remoteSize is not 0; otherwise the file is sent again from the start. At
                    // most three tries are made.
                    resume = true;
                } while (result == kTransferFailed && t.CanResume() && ++tries < 3);
                // The sent name joins the list, so a later entry mapped to it is asked about. With
                // the mask "x.txt" and two files, the second one finds the first.
                if (result == kTransferOk && FindEntry(targetEntries, remote, true) == nullptr) {
                    TRemoteEntry added = e;
                    added.name = remote;
                    targetEntries.push_back(added);
                }
                // After the user's Cancel no question is put and the failed result ends the list.
                // A yes turns the failure into success for the loop and clears the cancel bit,
                // which would otherwise stop it just below.
                if (result != kTransferOk && !run.Cancelled() &&
                    run.YesNo({"Transfer failed, continue operation?", remote, NoticeIcon::Question, false})) {
                    result = kTransferOk;
                    autoFlags &= static_cast<WORD>(~kAutoCancel);
                }
            }
        }
        if (autoFlags == kAutoCancel)
            result = kTransferFailed;
        if (result != kTransferOk)
            break;
    }
}

}  // namespace

bool UploadFileList(HWND owner, const TRemoteEntries& entries, TRemoteEntries& targetEntries,
                    const std::string& sourceDir, const std::string& mask, int slot, char mode, WORD& autoFlags,
                    WORD options)
{
    TProtoFtp* t = GetSlotConnection(slot);
    if (t == nullptr)
        return false;
    // The flags start empty for each list and are handed back, so a caller with several lists can
    // see a cancel. The return value says only that the upload was run.
    autoFlags = 0;
    TSessionOperation operation(owner, *t, "Upload");
    EngineRun run(operation.Progress(), RunStart{});
    UploadEntries(run, *t, entries, targetEntries, sourceDir, mask, slot, mode, autoFlags, options);
    return true;
}

bool UploadFiles(HWND owner, const TRemoteEntries& entries, TRemoteEntries& targetEntries, const std::string& sourceDir,
                 char mode, int slot)
{
    TProtoFtp* t = GetSlotConnection(slot);
    if (t == nullptr || !t->CheckConnected())
        return false;
    if (entries.empty()) {
        MessageBox(owner, "No files selected!", "ftp", MB_OK | MB_ICONHAND);
        return false;
    }
    // A single file is proposed under its own name, which the user may change; for several entries
    // or a folder the mask keeps their names.
    std::string mask = entries.size() > 1 || entries[0].IsDirectory() ? std::string("*.*") : entries[0].name;
    int lower = SettingOn("LowercaseUpload") ? 1 : 0;
    const int before = lower;
    if (ShowCheckEditBox1(owner, "Upload as:", "Upload", "&Convert file names to lowercase", lower, &mask, 259, false) !=
        IDOK)
        return false;
    if (lower != before)
        WriteSettingOn("LowercaseUpload", lower != 0);
    if (mask.empty())
        mask = "*.*";
    WORD autoFlags = 0;
    return UploadFileList(owner, entries, targetEntries, sourceDir, mask, slot, mode, autoFlags,
                          lower != 0 ? kOptionLowerCase : 0);
}

void UploadCommand(HWND owner, PanelSide side)
{
    const PanelSide remoteSide = OtherSide(side);
    const int slot = PanelSlot(remoteSide);
    const TRemoteEntries entries = PanelSelection(side);
    if (slot < 0 || entries.empty())
        return;
    // The snapshot must be a modifiable copy, because the upload adds the names it has sent.
    TRemoteEntries targets = CopyPanelFileList(remoteSide);
    if (UploadFiles(owner, entries, targets, GetPanelDir(side), FtpTransferMode, slot)) {
        PostRereadSide(remoteSide);
        PostCommand(CmUnselectAll);
    } else {
        RefreshIfDisconnected(owner, slot);
    }
}

int UploadOneFile(HWND owner, int slot, const std::string& local, const std::string& remote,
                  const TRemoteEntries* targetEntries, char mode)
{
    TProtoFtp* t = GetSlotConnection(slot);
    if (t == nullptr || !t->CheckConnected())
        return -1;
    if (!FsFileExists(local.c_str())) {
        const std::string text = "Error: Cannot read " + local + "!";
        MessageBox(owner, text.c_str(), "ftp", MB_OK | MB_ICONEXCLAMATION);
        return -2;
    }
    TSessionOperation operation(owner, *t, "Upload");
    std::string name = remote;
    WORD autoFlags = 0;
    std::uint64_t remoteSize = 0;
    bool resume = false;
    // Without a target list no question is asked and an existing remote file is not noticed here.
    if (targetEntries != nullptr && !AskUploadTarget(*t, -1, *targetEntries, local, name, remoteSize, resume, autoFlags))
        return 0;
    SessionShowNames(local, name);
    const int result = t->PutFile(local.c_str(), name.c_str(), mode, false, 0);
    // The result tells the caller what happened: 1 sent under the requested name, 2 sent under a
    // name changed in the question, 0 not sent because of the answer, -1 no connection or a failed
    // or aborted transfer, -2 local file not found.
    if (result == kTransferOk)
        return name == remote ? 1 : 2;
    if (result != kTransferAborted)
        MessageBox(operation.Window(owner), local.c_str(), "Error uploading file!", MB_OK);
    return -1;
}

bool UploadFileToPanel(HWND owner, PanelSide side, const std::string& local, const std::string* remote)
{
    const int slot = PanelSlot(side);
    if (slot < 0)
        return false;
    const std::size_t slash = local.find_last_of('\\');
    const std::string name = remote != nullptr ? *remote : local.substr(slash == std::string::npos ? 0 : slash + 1);
    const TRemoteEntries targets = CopyPanelFileList(side);
    const int result = UploadOneFile(owner, slot, local, name, &targets, FtpTransferMode);
    // Both positive results mean the remote folder has a new file, whichever name it got.
    if (result > 0)
        PostRereadSide(side);
    else
        RefreshIfDisconnected(owner, slot);
    return result > 0;
}

void UploadDroppedFiles(HWND owner, PanelSide target, const std::map<std::string, std::vector<std::string>>& byFolder)
{
    const int slot = PanelSlot(target);
    TProtoFtp* t = GetSlotConnection(slot);
    if (t == nullptr || !t->CheckConnected())
        return;
    // One list serves all the folders, so a name sent from the first folder is known when the
    // second contains the same name.
    TRemoteEntries targets = CopyPanelFileList(target);
    bool any = false;
    for (const auto& [folder, names] : byFolder) {
        TRemoteEntries entries;
        for (const std::string& name : names) {
            TRemoteEntry e;
            e.name = name;
            // Folder and name are joined directly, so the keys of byFolder must end with a
            // backslash. Otherwise a dropped folder would not be recognised and would be treated
            // as a file.
            e.attr = FsPathKind((folder + name).c_str()) == 2 ? 0x10 : 0;
            entries.push_back(e);
        }
        WORD autoFlags = 0;
        // The call stands to the left of the "or" so that it runs for each folder even when any is
        // already true.
        any = UploadFileList(owner, entries, targets, folder, "*.*", slot, FtpTransferMode, autoFlags, 0) || any;
        // A cancel in one folder ends the whole drop. Other automatic answers last for one folder
        // only, as the flags are new for the next.
        if (autoFlags == kAutoCancel)
            break;
    }
    if (any)
        PostRereadSide(target);
    else
        RefreshIfDisconnected(owner, slot);
}

void UploadFromArchiveCommand(HWND owner)
{
    const PanelSide side = ActivePanel, remoteSide = OtherSide(side);
    const tfilecollection* list = PanelFileList(side);
    if (list == nullptr || list->Count() == 0 || (list->Count() == 1 && list->At(0)->Name == "..")) {
        MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    const int slot = PanelSlot(remoteSide);
    if (slot < 0 || PanelSelection(side).empty())
        return;
    std::string mask = "*.*";
    int lower = SettingOn("LowercaseUpload") ? 1 : 0;
    const int before = lower;
    // The dialog comes before the temporary folder is made, so cancelling it leaves nothing to
    // remove.
    if (ShowCheckEditBox1(owner, "Upload as:", "Upload", "&Convert file names to lowercase", lower, &mask, 259, false) !=
        IDOK)
        return;
    if (lower != before)
        WriteSettingOn("LowercaseUpload", lower != 0);
    if (mask.empty())
        mask = "*.*";
    // A fresh private folder for the unpacked members; none free: nothing is done.
    std::string folder;
    if (!MakeUniqueTempDir(folder))
        return;
    // A progress window closed earlier leaves its abort flag set; this operation starts clean.
    ClearProgressAbort();
    if (UnpackFiles(ActiveArchivePanelView(), folder, false, true, uoOverwrite, owner)) {
        TRemoteEntries entries;
        SearchRecord rec;
        FsFindFirst((folder + "*.*").c_str(), 0x37, rec);
        // The loop is driven by LastFileError, which the find calls set. Another file call inside
        // the body could change it and end the listing early.
        for (; LastFileError == 0; FsFindNext(rec)) {
            if (IsDotOrDotDot(rec.Name))
                continue;
            TRemoteEntry e;
            e.name = rec.Name;
            e.attr = static_cast<BYTE>(rec.Attr);
            entries.push_back(e);
        }
        FsFindClose(rec);
        TRemoteEntries targets = CopyPanelFileList(remoteSide);
        WORD autoFlags = 0;
        // The members are sent from the unpacked copies as an ordinary local list, so masks,
        // questions and retries work as in a normal upload. An empty folder starts no operation.
        if (!entries.empty() && UploadFileList(owner, entries, targets, folder, mask, slot, FtpTransferMode, autoFlags,
                                               lower != 0 ? kOptionLowerCase : 0)) {
            PostRereadSide(remoteSide);
            PostCommand(CmUnselectAll);
        }
    }
    // Removal must wait until the upload has returned, as the files are read from this folder. It
    // is also reached when unpacking failed, so partly unpacked members are removed too.
    RemoveTempTree(folder);
}
