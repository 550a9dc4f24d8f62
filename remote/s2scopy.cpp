/*
 * Copies files and folders from one FTP server to another through the FxpCopyFile and FxpCopyTree
 * calls. Either two open panel slots are used, or RemoteCopyCommand opens a temporary target
 * connection for one copy. Both ways meet in CopyServerToServer, which sets the target's folder,
 * reads its names and hands the entries to CopyEntries. The folder must be set first, because the
 * names used for the overwrite check belong to the target's current folder. One EngineRun and one
 * set of automatic answers serve the whole copy.
 */
#include "remote/s2scopy.h"

#include <cstring>

#include "foundation/commands.h"
#include "foundation/enginequestions.h"
#include "foundation/inputdlg.h"
#include "foundation/mainmsgs.h"
#include "foundation/mainport.h"
#include "foundation/masks.h"
#include "foundation/panelaccess.h"
#include "foundation/startconfig.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/user.h"
#include "remote/copytoserver.h"
#include "remote/ftpconnect.h"
#include "remote/ftpini.h"
#include "remote/ftpsession.h"
#include "remote/remotepanel.h"
#include "remote/sessionop.h"
#include "remote/tovinftp.h"

// ---- state ----

namespace {

constexpr const char* kCaption = "Remote copy";

// FsApplyNameMask rewrites the buffer in place. Copying at most MAX_PATH - 1 characters into a
// zeroed buffer keeps the terminator.
std::string Masked(const std::string& mask, const std::string& name)
{
    char buffer[MAX_PATH] = {0};
    std::strncpy(buffer, mask.c_str(), MAX_PATH - 1);
    FsApplyNameMask(buffer, name.c_str());
    return buffer;
}

// The overwrite loop of one file against the target's names; false when it is not copied.
bool AskCopyTarget(TProtoFtp& source, const std::vector<std::string>& names, std::string& newName, WORD& autoFlags)
{
    for (;;) {
        // 0 means the name is free, 1 that it exists exactly, anything else that it exists in
        // another case; the last two ask different questions.
        const std::int16_t found = TProtoFtp::LookupRemoteName(names, newName.c_str());
        if (found == 0)
            return true;
        std::string asked = newName;
        const RequestKind kind = found == 1 ? RequestKind::TargetExists : RequestKind::ExistsOtherCase;
        // Without a handler the answer counts as no, so an existing file is not overwritten
        // unasked.
        const bool yes = source.OnRequeststring ? source.OnRequeststring(&source, kind, asked, 255, autoFlags) : false;
        if (autoFlags == AutoCancel || !yes)
            return false;
        // Yes with the name unchanged means overwrite. A changed name goes round again: "b.txt"
        // typed in place of "a.txt" is itself looked up before it is accepted.
        if (asked == newName)
            return true;
        newName = asked;
    }
}

// What a result means for the copy; false stops it.
bool GoOnAfter(EngineRun& run, int result)
{
    if (result == 0)
        return true;
    // These two results leave the choice to the user; the remaining failures report and end the
    // copy.
    if (result == 3 || result == 5)
        return run.YesNo({"Transfer failed, continue operation?", kCaption, NoticeIcon::Question, false, true});
    run.Report({result == 6 ? "Transfer aborted!" : "Remote transfer failed - probably NOT supported by server!",
                kCaption, NoticeIcon::Warning, false});
    return false;
}

// The server-to-server copy of entries into target's current folder under the names mask gives;
// names are the target's names, gaining each file copied. After a failed entry the run asks
// whether to go on. True when any entry was tried.
bool CopyEntries(EngineRun& run, TProtoFtp& source, TProtoFtp& target, const TRemoteEntries& entries,
                 const std::string& mask, std::vector<std::string>& names, char mode, bool passiveTarget)
{
    // Lives across all entries, so an answer given for the whole copy holds for later files and
    // inside folder trees.
    WORD autoFlags = 0;
    bool any = false;
    for (const TRemoteEntry& e : entries) {
        std::string newName = Masked(mask, e.name);
        int result = 0;
        if (e.IsDirectory()) {
            result = FxpCopyTree(&source, &target, e.name.c_str(), newName.c_str(), mode, autoFlags, passiveTarget);
        } else if (AskCopyTarget(source, names, newName, autoFlags)) {
            result = FxpCopyFile(&source, &target, e.name.c_str(), newName.c_str(), static_cast<std::uint32_t>(e.size),
                                 mode, passiveTarget);
            // Adding the copied name makes a later entry that the mask turns into the same name
            // ask before overwriting. An exact match is already in the list.
            if (result == 0 && TProtoFtp::LookupRemoteName(names, newName.c_str()) != 1)
                names.push_back(newName);
        } else if (autoFlags == AutoCancel) {
            break;
        }
        any = true;
        if (!GoOnAfter(run, result))
            break;
    }
    return any;
}

}  // namespace

// ---- the target ----

bool SplitRemoteTarget(TProtoFtp& target, std::string& text, std::string& mask, int count)
{
    // The last "/" wins; a backslash counts as separator only when the text has no "/".
    std::size_t sep = text.rfind('/');
    if (sep == std::string::npos)
        sep = text.rfind('\\');
    std::string dir;
    if (text.find_first_of("*?") != std::string::npos) {
        mask = sep == std::string::npos ? text : text.substr(sep + 1);
        dir = sep == std::string::npos ? std::string() : text.substr(0, sep + 1);
    } else if (count == 1) {
        // For one entry the text may be a folder or a new name, and trying to enter it decides. If
        // "/pub/new.txt" cannot be entered, the folder is "/pub" and the new name "new.txt".
        target.SetDirectory(text);
        if (target.Success()) {
            mask = "*.*";
            return true;
        }
        mask = sep == std::string::npos ? text : text.substr(sep + 1);
        dir = sep == std::string::npos ? std::string() : text.substr(0, sep + 1);
    } else {
        dir = text;
        mask = "*.*";
    }
    // No folder part means the target's present folder; text is emptied and the connection is not
    // moved.
    if (dir.empty()) {
        text.clear();
        return true;
    }
    // The length test keeps "/" whole, so "/new.txt" still leads to the root.
    if (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\'))
        dir.pop_back();
    target.SetDirectory(dir);
    if (target.Success())
        text = dir;
    return target.Success();
}

// ---- the copy ----

bool CopyServerToServer(HWND owner, TProtoFtp& source, TProtoFtp& target, const TRemoteEntries& entries,
                        const std::string& targetText, char mode, PanelSide side, bool connectedForCopy)
{
    // Only two FTP servers copy to each other directly; a cable or a proxy connection cannot.
    if (dynamic_cast<TTovinFtp*>(&source) == nullptr || dynamic_cast<TTovinFtp*>(&target) == nullptr) {
        MessageBeep(0);
        return false;
    }
    TSessionOperation operation(owner, source, "Remote copy", &target);
    const HWND box = operation.Window(owner);
    std::string text = targetText, mask = "*.*";
    // A fresh connection has its own current folder, not the panel's. On the same host a bare
    // "a.txt" is therefore placed in the source's folder, giving "/pub/a.txt" when that is "/pub".
    if (!text.empty() && connectedForCopy && source.hostname == target.hostname &&
        text.find_first_of("/\\") == std::string::npos)
        text = source.GetDirectory() + "/" + text;
    if (!text.empty() && !SplitRemoteTarget(target, text, mask, static_cast<int>(entries.size()))) {
        MessageBox(box, "Target directory not found!", "ftp", MB_OK | MB_ICONHAND);
        return false;
    }
    // Read after the folder change, since AskCopyTarget compares new names against exactly this
    // folder.
    RemoteNameList names;
    if (!target.ListRemoteNames(names)) {
        MessageBox(box, "Could not read target directory!", "ftp", MB_OK | MB_ICONHAND);
        return false;
    }
    EngineRun run(operation.Progress(), RunStart{});
    // The side the copy starts from decides passiveTarget: true from the left panel, false from
    // the right.
    return CopyEntries(run, source, target, entries, mask, *names, mode, (side & 1) == LeftPanel);
}

bool CopyBetweenSlots(HWND owner, int source, int target, const TRemoteEntries& entries, char mode, PanelSide side)
{
    TProtoFtp* from = GetSlotConnection(source);
    TProtoFtp* to = GetSlotConnection(target);
    if (from == nullptr || to == nullptr || entries.empty())
        return false;
    // A single file offers its own name, ready for renaming; a folder or several entries offer
    // "*.*", which keeps the names.
    std::string text = entries.size() > 1 || entries[0].IsDirectory() ? std::string("*.*") : entries[0].name;
    if (InputLineDialogPlain(owner, "ftp", "Copy to dir/new name:", text, 255) != IDOK)
        return false;
    return CopyServerToServer(owner, *from, *to, entries, text, mode, side, false);
}

void ServerToServerCopyCommand(HWND owner, PanelSide side)
{
    const int source = PanelSlot(side), target = PanelSlot(OtherSide(side));
    if (source == target) {
        MessageBox(owner, "You must use two different connections!", "ftp", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const TRemoteEntries entries = PanelSelection(side);
    if (entries.empty())
        return;
    if (CopyBetweenSlots(owner, source, target, entries, FtpTransferMode, side)) {
        // The files arrive in the other panel, so that side is re-read. Both messages are posted
        // and take effect after this command returns.
        PostRereadSide(OtherSide(side));
        if (const HWND main = MainFormPortWindow(); main != 0)
            PostMessage(main, WM_EXECCOMMAND, CmUnselectAll, 0);
    }
}

void RemoteCopyCommand(HWND owner, PanelSide side)
{
    const int slot = PanelSlot(side);
    TProtoFtp* source = GetSlotConnection(slot);
    const TRemoteEntries entries = PanelSelection(side);
    if (source == nullptr || entries.empty() || !source->CheckConnected())
        return;
    std::string dir = source->GetDirectory();
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    std::string text = dir + (entries.size() > 1 || entries[0].IsDirectory() ? std::string("*.*") : entries[0].name);
    // The target server: the source's own, or a stored session the user chose in the box.
    const std::string shownSession = GetSlotDisplayNameStr(slot);
    std::string session = shownSession;
    if (ShowCopyToServerDialog(owner, "Copy to dir/new name:", kCaption, session, text) != 1)
        return;
    // A connection of its own, because SplitRemoteTarget changes the target's folder and must not
    // move the panel's connection. The unique_ptr releases it on every return.
    std::unique_ptr<TProtoFtp> target = CreateTransport(TransportKind::Ftp);
    if (!target) {
        MessageBeep(MB_ICONHAND);
        return;
    }
    // An unchanged session name means the source's server, whose login and settings come from the
    // live connection; another name is read from the stored sessions.
    const bool sameServer = session == shownSession;
    TStoredSession stored;
    if (!sameServer && !ReadStoredConnection(session, stored)) {
        MessageBeep(MB_ICONHAND);
        return;
    }
    target->hostname = sameServer ? source->hostname : stored.host;
    target->username = sameServer ? source->username : stored.user;
    target->password = sameServer ? source->password : stored.password;
    target->PassiveMode = sameServer ? source->PassiveMode : stored.passive;
    LoadFirewallSettings(sameServer ? source->FirewallNr : stored.proxy, *target);
    // The target's messages go to the slot's own status display. The pointer is captured as it is,
    // so the transfer object must outlive this connection.
    if (ttransobj* trans = GetSlotTransObj(slot))
        target->OnStatusMessage = [trans](TObject* s, const std::string& m, TProtoFtp* p, std::int16_t k) {
            trans->StatusMessage(s, m, p, k);
        };
    target->OnRequeststring = source->OnRequeststring;
    if (target->Connect(false) != 0) {
        MessageBox(owner, "Connect failed!", "ftp", MB_OK | MB_ICONEXCLAMATION);
        RefreshIfDisconnected(owner, slot);
        return;
    }
    const bool ok = CopyServerToServer(owner, *source, *target, entries, text, FtpTransferMode, side, true);
    target->Disconnect();
    // A copy to another server leaves this panel's folder as it was.
    if (ok && sameServer)
        PostRereadSide(side);
    else
        RefreshIfDisconnected(owner, slot);
}
