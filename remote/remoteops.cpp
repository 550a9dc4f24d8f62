/*
 * Carries out work on a server's entries for a panel: making folders, deleting, renaming, changing
 * permissions and sending typed commands. The command functions take the slot and selection from
 * the panel and call a worker that talks to the slot's connection; on success the panel is reread,
 * otherwise RefreshIfDisconnected is called for the slot. Workers on a list of entries start with
 * SlotForEntries, which refuses the whole list before any question or change. RunFtpCommandLine
 * sends typed lines to the fitting function and passes the rest on as raw commands.
 */
#include "remote/remoteops.h"

#include <cstdio>
#include <cstring>

#include "foundation/commands.h"
#include "foundation/extmsg.h"
#include "foundation/general.h"
#include "foundation/guardedtarget.h"
#include "foundation/inputdlg.h"
#include "foundation/logwin.h"
#include "foundation/mainmsgs.h"
#include "foundation/mainport.h"
#include "foundation/masks.h"
#include "foundation/panelaccess.h"
#include "foundation/panelstate.h"
#include "foundation/startconfig.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/user.h"
#include "remote/chmoddlg.h"
#include "remote/ftpaliases.h"
#include "remote/ftpconnect.h"
#include "remote/ftpsession.h"
#include "remote/ftptransfer.h"
#include "remote/remotepanel.h"
#include "remote/sessionop.h"

// ---- file-local helpers ----

namespace {

constexpr const char* kCaption = "ftp";

// Gives nullptr both for a slot without a connection and for one whose connection check fails, so
// callers need a single test.
TProtoFtp* ReadySlot(int slot)
{
    TProtoFtp* t = GetSlotConnection(slot);
    return t != nullptr && t->CheckConnected() ? t : nullptr;
}

// The length is tested first, so a text shorter than the prefix does not match: "CWD" alone does
// not start with "CWD ".
bool StartsNoCase(const std::string& text, const char* prefix)
{
    const std::size_t n = std::strlen(prefix);
    return text.size() >= n && StrLCompNoCase(text.c_str(), prefix, static_cast<int>(n)) == 0;
}

void NoFilesSelected(HWND owner)
{
    MessageBox(owner, "No files selected!", kCaption, MB_OK | MB_ICONHAND);
}

// The name mask applied to a name (the DOS rename rule).
std::string Masked(const std::string& mask, const std::string& name)
{
    // The buffer starts zeroed and at most MAX_PATH - 1 characters are copied, so it stays
    // terminated; a longer mask is cut. FsApplyNameMask then replaces the mask in the buffer by
    // the resulting name.
    char buffer[MAX_PATH] = {0};
    std::strncpy(buffer, mask.c_str(), MAX_PATH - 1);
    FsApplyNameMask(buffer, name.c_str());
    return buffer;
}

// A new name's last part ("*.bak" of "old/*.bak") as a mask on name; the folders before it stay,
// so that the entry moves there.
std::string MaskedLastPart(const std::string& newNameOrMask, const std::string& name)
{
    const std::size_t cut = newNameOrMask.rfind('/');
    const std::string head = cut == std::string::npos ? std::string() : newNameOrMask.substr(0, cut + 1);
    return head + Masked(newNameOrMask.substr(head.size()), name);
}

// The log window that shows a raw command's replies: "Abort" while it runs, then "Close".
class TCommandLog : public TLogAbortTarget {
public:
    // The log window is handed this object as its abort target, so the object has to live for as
    // long as the command runs.
    TCommandLog(HWND owner, TProtoFtp& t) : t_(t) { OpenProgressLog(owner, true, this, "Send command"); }
    ~TCommandLog() override { ProgressLogSetBusy(false); }
    // Not copyable, because the window was given the address of this one object, and a copy's
    // destructor would end the busy state early.
    TCommandLog(const TCommandLog&) = delete;
    TCommandLog& operator=(const TCommandLog&) = delete;
    void Abort() override { t_.Abort(); }

private:
    TProtoFtp& t_;
};

// A directory and what is in it, with the "all" answer of the question kept across entries.
enum class TreeAnswer { Ask, All };

void ShowGuardedRemote(HWND owner, const std::string& name)
{
    MessageBeep(MB_ICONEXCLAMATION);
    MessageBox(owner, GuardedFolderNotice(name).text.c_str(), kCaption, MB_OK | MB_ICONEXCLAMATION);
}

// The slot's connection when it is ready for work on entries: at least one, none of them the
// folder shown, one above it or the server's root (said before any question); nullptr when
// refused, the user told why.
TProtoFtp* SlotForEntries(HWND owner, int slot, const TRemoteEntries& entries)
{
    TProtoFtp* t = ReadySlot(slot);
    if (t == nullptr)
        return nullptr;
    if (entries.empty()) {
        NoFilesSelected(owner);
        return nullptr;
    }
    // The whole list is checked before anything is touched, so one guarded name refuses the
    // operation and no entry before it is already changed.
    for (const TRemoteEntry& e : entries) {
        if (IsGuardedRemoteName(*t, e.name)) {
            ShowGuardedRemote(owner, e.name);
            return nullptr;
        }
    }
    return t;
}

// Sets stop when the remaining entries must not be tried. answer belongs to the caller, so that
// "All" given for one directory holds for the later ones of the same run.
bool DeleteOneEntry(HWND owner, TProtoFtp& t, const TRemoteEntry& e, TreeAnswer& answer, bool& stop)
{
    if (IsGuardedRemoteName(t, e.name)) {
        ShowGuardedRemote(owner, e.name);
        stop = true;
        return false;
    }
    // A link to a directory skips the directory branch and goes to DeleteFile below, so
    // RemoveDirTree is not called on the link itself.
    const bool link = (e.flags & 0x10) != 0;
    if (e.IsDirectory() && !link) {
        // The plain removal is tried first; the question about a non-empty directory comes up only
        // when it fails.
        if (t.RemoveDir(e.name))
            return true;
        // Starts as "Delete", which is what applies when "All" was answered earlier and no
        // question is shown.
        int choice = 1;
        if (answer != TreeAnswer::All) {
            MessageBeep(MB_ICONEXCLAMATION);
            const WORD r = ExtMessageBoxNoHelp(
                owner, "Delete non-empty dir?\nWARNING: Make sure there are no links to other dirs in the subdir!!!",
                e.name.c_str(), "&Delete;&All;&Skip;&Cancel", 0);
            // Buttons are numbered from 101 in the order of the text: 102 gives 2, "All". A result
            // below 101 is taken as 4, "Cancel".
            choice = r >= 101 ? r - 100 : 4;
        }
        if (choice == 2)
            answer = TreeAnswer::All;
        // Skipping leaves stop unset, so the run goes on with the next entry.
        if (choice == 3)
            return true;
        if (choice == 4) {
            stop = true;
            return false;
        }
        if (!t.RemoveDirTree(e.name))
            stop = true;
        return !stop;
    }
    // RemoveDir is the second try for a directory link that DeleteFile did not remove; an ordinary
    // file gets the first try only.
    if (t.DeleteFile(e.name) || (e.IsDirectory() && t.RemoveDir(e.name)))
        return true;
    MessageBox(owner, e.name.c_str(), "Could not delete file:", MB_OK | MB_ICONHAND);
    stop = true;
    return false;
}

}  // namespace

// ---- names never touched ----

bool IsGuardedRemoteName(TProtoFtp& t, const std::string& name)
{
    if (NameLeavesItsFolder(name))
        return true;
    // A relative name that passed the test above lies below the folder shown, so only absolute
    // names need comparing with it.
    if (name.empty() || name[0] != '/')
        return false;
    std::string folder = name;
    // Trailing slashes are cut so that "/pub/" compares like "/pub"; the size test keeps the root
    // as "/".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const std::string here = t.GetDirectory();
    // In "/pub/docs" the folder "/pub" is guarded because the character after it, at index 4, is
    // '/'. "/pu" is not, as index 3 holds 'b'. The root needs its own test, since its slash is
    // already part of the match.
    return here == folder || (here.size() > folder.size() && here.compare(0, folder.size(), folder) == 0 &&
                              (folder == "/" || here[folder.size()] == '/'));
}

Notice GuardedRemoteNotice(const std::string& name)
{
    Notice notice = GuardedFolderNotice(name);
    notice.caption = kCaption;
    notice.icon = NoticeIcon::Warning;
    return notice;
}

// ---- make directory ----

bool MakeRemoteDir(HWND owner, int slot, std::string& name, bool showError)
{
    TProtoFtp* t = ReadySlot(slot);
    if (t == nullptr)
        return false;
    // An empty name is asked for and comes back through the reference, so the caller learns what
    // was typed. Cancel gives false without an error message.
    if (name.empty() && InputLineDialogPlain(owner, kCaption, "New directory", name, 255) != IDOK)
        return false;
    if (name.empty())
        return false;
    if (t->MakeDir(name))
        return true;
    if (showError) {
        const std::string text = "Error: Directory [" + name + "]\rnot created!";
        MessageBox(owner, text.c_str(), kCaption, MB_OK | MB_ICONINFORMATION);
    }
    return false;
}

bool MakeRemoteDirCommand(HWND owner, PanelSide side)
{
    const int slot = PanelSlot(side);
    std::string name;
    if (!MakeRemoteDir(owner, slot, name, true)) {
        RefreshIfDisconnected(owner, slot);
        return false;
    }
    // Set before the message goes out, because SendMessage returns only after the window has
    // handled it, and the name must be in place by then.
    PendingFocusName = name;
    if (const HWND main = MainFormPortWindow(); main != 0)
        SendMessage(main, WM_REREADPANELS, (side & 1) == LeftPanel ? RereadLeft : RereadRight, 0);
    return true;
}

// ---- delete ----

bool DeleteRemoteFiles(HWND owner, int slot, const TRemoteEntries& entries, bool noConfirmation)
{
    TProtoFtp* t = SlotForEntries(owner, slot, entries);
    if (t == nullptr)
        return false;
    // Asked after SlotForEntries, so the user is not made to confirm something that would be
    // refused anyway.
    if (!noConfirmation) {
        std::string text;
        if (entries.size() == 1)
            text = std::string("Do you really want to delete the selected ") +
                   (entries[0].IsDirectory() ? "directory " : "file ") + entries[0].name + "?";
        else
            text = "Do you really want to delete the " + std::to_string(entries.size()) +
                   " selected files/directories?";
        if (MessageBox(owner, text.c_str(), kCaption, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
    }
    TSessionOperation operation(owner, *t, "Delete");
    TreeAnswer answer = TreeAnswer::Ask;
    bool any = false, stop = false;
    for (std::size_t i = 0; i < entries.size() && !stop; ++i) {
        operation.ShowText(entries[i].name);
        // Questions and errors take their owner window from the running operation, with owner
        // passed as the argument for it.
        DeleteOneEntry(operation.Window(owner), *t, entries[i], answer, stop);
        // Tells that an entry was tried, not that it was removed: a skipped or failed one counts
        // too, and the panel is then reread.
        any = true;
        // Multiplied before dividing, as whole numbers would otherwise give 0 until the end: three
        // entries show 33, 66 and 100.
        operation.ShowPercent(static_cast<int>((i + 1) * 100 / entries.size()));
    }
    return any;
}

void DeleteRemoteCommand(HWND owner, PanelSide side)
{
    const int slot = PanelSlot(side);
    const TRemoteEntries entries = PanelSelection(side);
    if (slot < 0 || entries.empty())
        return;
    // False also comes back when the user answers No; the slot is then only checked for a lost
    // connection, without a reread.
    if (DeleteRemoteFiles(owner, slot, entries, false))
        PostRereadSide(side);
    else
        RefreshIfDisconnected(owner, slot);
}

// ---- rename ----

bool RenameRemoteFile(HWND owner, int slot, const std::string& oldName, const std::string& newNameOrMask, bool showError)
{
    TProtoFtp* t = ReadySlot(slot);
    if (t == nullptr)
        return false;
    if (IsGuardedRemoteName(*t, oldName)) {
        ShowGuardedRemote(owner, oldName);
        return false;
    }
    // A plain new name passes through the mask step as well, so this one path serves both renames
    // and moves to another folder.
    const std::string newName = MaskedLastPart(newNameOrMask, oldName);
    if (t->Rename(oldName.c_str(), newName.c_str()))
        return true;
    if (showError)
        MessageBox(owner, "Rename failed!", oldName.c_str(), MB_OK | MB_ICONHAND);
    return false;
}

bool RenameRemoteFiles(HWND owner, int slot, const TRemoteEntries& entries)
{
    TProtoFtp* t = SlotForEntries(owner, slot, entries);
    if (t == nullptr)
        return false;
    // One entry offers its own name for editing; several offer "*.*", which as a mask leaves names
    // as they are until the user changes it.
    std::string answer = entries.size() == 1 ? entries[0].name : std::string("*.*");
    if (InputLineDialogPlain(owner, kCaption, "Rename file to:", answer, 255) != IDOK)
        return false;
    if (entries.size() == 1)
        return RenameRemoteFile(owner, slot, entries[0].name, answer, true);
    bool any = false;
    for (const TRemoteEntry& e : entries) {
        const std::string target = MaskedLastPart(answer, e.name);
        // After a failure OK goes on with the next entry and Cancel ends the run; entries renamed
        // before that still make the result true.
        if (t->Rename(e.name.c_str(), target.c_str())) {
            any = true;
        } else if (MessageBox(owner, "Rename failed!", e.name.c_str(), MB_OKCANCEL | MB_ICONHAND) == IDCANCEL) {
            break;
        }
    }
    return any;
}

bool RenameRemoteInPanel(HWND owner, PanelSide side, const std::string& oldName, const std::string& newName)
{
    const int slot = PanelSlot(side);
    const bool ok = RenameRemoteFile(owner, slot, oldName, newName, true);
    // Success posts no reread here, unlike in RenameRemoteCommand; the caller gets the result and
    // decides.
    if (!ok)
        RefreshIfDisconnected(owner, slot);
    return ok;
}

void RenameRemoteCommand(HWND owner, PanelSide side)
{
    const int slot = PanelSlot(side);
    const TRemoteEntries entries = PanelSelection(side);
    if (slot < 0 || entries.empty())
        return;
    if (RenameRemoteFiles(owner, slot, entries))
        PostRereadSide(side);
    else
        RefreshIfDisconnected(owner, slot);
}

// ---- permissions ----

bool ChmodRemoteFiles(HWND owner, int slot, const TRemoteEntries& entries)
{
    TProtoFtp* t = SlotForEntries(owner, slot, entries);
    if (t == nullptr)
        return false;
    // One entry starts the dialog with its own permission bits; several start with -1, a value
    // that no mode masked with 0777 can have.
    int mode = entries.size() == 1 ? entries[0].mode & 0777 : -1;
    int keep = 0;
    if (ShowChmodDialog(owner, mode, keep) != 1)
        return false;
    bool any = false;
    for (const TRemoteEntry& e : entries) {
        // Bits in keep come from the entry, the others from the dialog. With mode 0644, keep 0111
        // and an entry of 0755 the result is 0644 | 0111 = 0755, so its execute bits stay.
        const unsigned newMode = (static_cast<unsigned>(mode) & ~static_cast<unsigned>(keep)) |
                                 (e.mode & static_cast<unsigned>(keep));
        bool sent = t->SendCommand(ChmodCommandText(newMode, e.name).c_str());
        // A name with a blank is sent bare first and, if that fails, once more in quotes.
        if (!sent && e.name.find(' ') != std::string::npos)
            sent = t->SendCommand(ChmodCommandText(newMode, "\"" + e.name + "\"").c_str());
        if (!sent) {
            MessageBeep(MB_ICONEXCLAMATION);
            MessageBox(owner, "Cannot change attributes of remote files!", "Korvane", MB_OK | MB_ICONEXCLAMATION);
            break;
        }
        // Entries changed before a failure still count, so that the panel is reread to show them.
        any = true;
    }
    return any;
}

void ChmodRemoteCommand(HWND owner, PanelSide side)
{
    const int slot = PanelSlot(side);
    const TRemoteEntries entries = PanelSelection(side);
    if (slot < 0 || entries.empty())
        return;
    if (ChmodRemoteFiles(owner, slot, entries))
        PostRereadSide(side);
    else
        RefreshIfDisconnected(owner, slot);
}

// ---- raw commands ----

void SendFtpCommand(HWND owner, int slot, const std::string* command, bool showLog)
{
    TProtoFtp* t = ReadySlot(slot);
    if (t == nullptr)
        return;
    std::string text = command != nullptr ? *command : std::string();
    // A null command means that the user is asked; a given one is sent without a question.
    if (command == nullptr && InputLineDialogPlain(owner, kCaption, "Command to send:", text, 255) != IDOK)
        return;
    if (!showLog) {
        t->SendCommand(text.c_str());
        return;
    }
    // Created before the command is sent and destroyed after it returns, so "Abort" is there for
    // exactly that time.
    TCommandLog log(owner, *t);
    t->SendCommand(text.c_str());
}

namespace {

// The rest of a line after its verb, and its two words (the second may be quoted).
void SplitTwoWords(const std::string& rest, std::string& first, std::string& second)
{
    // The first blank splits the line, so the first word cannot hold one, while the second takes
    // all the rest: a.txt "my file.txt" gives a.txt and my file.txt. Without a blank the second is
    // empty.
    const std::size_t blank = rest.find(' ');
    first = rest.substr(0, blank);
    second = blank == std::string::npos ? std::string() : rest.substr(blank + 1);
    if (second.size() >= 2 && second.front() == '"' && second.back() == '"')
        second = second.substr(1, second.size() - 2);
}

void GetToOtherPanel(int slot, const std::string& rest, PanelSide side)
{
    const PanelSide other = OtherSide(side);
    if (rest.empty() || PanelIsRemote(other))
        return;
    std::string remote, local;
    SplitTwoWords(rest, remote, local);
    // Without a second word the file keeps the last part of its remote path: pub/a.txt is stored
    // as a.txt.
    if (local.empty())
        local = remote.substr(remote.rfind('/') == std::string::npos ? 0 : remote.rfind('/') + 1);
    std::string dir = GetPanelDir(other);
    if (!dir.empty() && dir.back() != '\\')
        dir += '\\';
    FetchRemoteFile(slot, remote, dir + local, 0, FtpTransferMode);
    PostRereadSide(other);
}

void PutFromOtherPanel(HWND owner, const std::string& rest, PanelSide side)
{
    const PanelSide other = OtherSide(side);
    if (rest.empty() || PanelIsRemote(other))
        return;
    std::string local, remote;
    SplitTwoWords(rest, local, remote);
    // A network path or one with a drive letter is used as typed; any other is taken from the
    // other panel's folder.
    if (!IsUncPath(local.c_str()) && !(local.size() > 1 && local[1] == ':')) {
        std::string dir = GetPanelDir(other);
        if (!dir.empty() && dir.back() != '\\')
            dir += '\\';
        local = dir + local;
    }
    (void)UploadFileToPanel(owner, side, local, remote.empty() ? nullptr : &remote);
}

}  // namespace

void RunFtpCommandLine(HWND owner, const std::string& typed, PanelSide side)
{
    std::string text = typed;
    // Trailing blanks go first, so "CWD " without a folder becomes "CWD", misses the tests with a
    // blank and is sent as a raw command.
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    // Aliases are replaced before the tests below, so these see the text that results.
    MapFtpCommandAlias(text);
    const int slot = PanelSlot(side);
    if (CompareTextUpper(text.c_str(), "QUIT") == 0) {
        if (const HWND main = MainFormPortWindow(); main != 0)
            PostMessage(main, WM_EXECCOMMAND, CmFtpDisconnect, 0);
    } else if (CompareTextUpper(text.c_str(), "PASS") == 0) {
        // Only a bare PASS asks for the password; with one typed after it the line goes out as a
        // raw command.
        std::string password;
        if (InputPasswordDialog(owner, kCaption, "Password:", password, 255) == IDOK) {
            const std::string command = "PASS " + password;
            SendFtpCommand(owner, slot, &command, true);
        }
    } else if (StartsNoCase(text, "CWD ")) {
        // The folder is what follows the four characters of "CWD ", and the panel is reread only
        // if the change succeeded.
        if (ChangeSlotDir(slot, text.substr(4)))
            RereadAtSlotDir(side, slot);
        else
            MessageBeep(MB_ICONEXCLAMATION);
    } else if (StartsNoCase(text, "CDUP")) {
        // Sent without the log window; the panel is then reread at the slot's folder, whatever the
        // reply was.
        SendFtpCommand(owner, slot, &text, false);
        RereadAtSlotDir(side, slot);
    } else if (StartsNoCase(text, "GET ")) {
        GetToOtherPanel(slot, text.substr(4), side);
    } else if (StartsNoCase(text, "PUT ")) {
        PutFromOtherPanel(owner, text.substr(4), side);
    } else {
        SendFtpCommand(owner, slot, &text, true);
    }
}
