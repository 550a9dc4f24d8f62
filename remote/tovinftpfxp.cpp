// Copying between two FTP servers without the data passing through this machine: one server
// listens (PASV), the other connects to it (PORT), and each gets its half of the transfer.
#include <cctype>

#include "foundation/fileio.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/ticks.h"
#include "remote/listparse.h"
#include "remote/tovinftp.h"

namespace {

// Copies a file or a folder tree between two FTP servers by steering their two control
// connections. One file is a fixed dialogue: a shared transfer mode, PASV on one side, its address
// handed to the other with PORT, then RETR and STOR, then both final replies. The tree copy enters
// the source folder and its target twin, copies the files, then recurses into the sub folders,
// with both connections moving in step. Names go to the servers relative to their current folders,
// so a level must return to where it began before the next name is used. A shared record carries
// the stop flag and result through the recursion.
std::string Located(TTovinFtp& ftp, const std::string& name)
{
    std::string text = ftp.hostname + ftp.GetDirectory();
    if (text.empty() || text.back() != '/')
        text += '/';
    return (text + name).substr(0, 511);
}

}  // namespace

// Returns 0 when both servers report success, 1 when PORT is refused, 2 when PASV fails or names
// no address, 3 or 4 when the active or passive side refuses its transfer command, 5 for unusable
// arguments or a failed transfer, and 6 after an abort. Both names are relative to the current
// folders of their connections.
std::int16_t FxpCopyFile(TProtoFtp* source, TProtoFtp* target, const char* name, const char* newName,
                         std::uint32_t size, FtpTransferModeChar mode, bool passiveTarget)
{
    auto* src = dynamic_cast<TTovinFtp*>(source);
    auto* dst = dynamic_cast<TTovinFtp*>(target);
    const std::string from = name != nullptr ? name : "";
    const std::string to = newName != nullptr ? newName : "";
    if (src == nullptr || dst == nullptr || !IsSafeCommandArgument(from) || !IsSafeCommandArgument(to)) {
        MessageBeep(0x10);
        return 5;
    }
    // With passiveTarget set, the target gets PASV and STOR while the source gets PORT and RETR;
    // otherwise the roles swap. The file still flows from source to target either way.
    TTovinFtp& passive = passiveTarget ? *dst : *src;
    TTovinFtp& active = passiveTarget ? *src : *dst;
    const std::string activeCommand = passiveTarget ? "RETR " + from : "STOR " + to;
    const std::string passiveCommand = passiveTarget ? "STOR " + to : "RETR " + from;
    passive.FireFileTransferMessage(Located(*src, from).c_str(), Located(*dst, to).c_str());
    const char chosen = passive.ChooseTransferMode(mode, from.c_str());
    // Both servers must use the same mode, since no one in between could convert the data.
    passive.SetTransferMode(chosen);
    active.SetTransferMode(chosen);

    std::int16_t result = 0;
    if (passive.SendCommandLine("PASV\r\n") != 2) {
        result = 2;
    } else {
        // The six numbers of the passive server's address, passed on as they came.
        const std::string& reply = passive.LastReplyText();
        const std::size_t comma = reply.find(',');
        if (comma == std::string::npos) {
            result = 2;
        } else {
            // Starting at the first comma, the scan goes back over digits and then forward over
            // digits and commas. From "227 Ok (1,2,3,4,5,6)" it cuts "1,2,3,4,5,6", whatever text
            // or brackets stand around the numbers.
            std::size_t start = comma;
            while (start > 0 && std::isdigit(static_cast<unsigned char>(reply[start - 1])))
                --start;
            std::size_t end = comma;
            while (end < reply.size() && (std::isdigit(static_cast<unsigned char>(reply[end])) || reply[end] == ','))
                ++end;
            if (active.SendCommandLine(("PORT " + reply.substr(start, end - start) + "\r\n").c_str()) != 2)
                result = 1;
            else if (active.SendCommandLine((activeCommand + "\r\n").c_str()) != 1)
                result = 3;
            else if (passive.SendCommandLine((passiveCommand + "\r\n").c_str()) != 1)
                result = 4;
        }
    }
    if (result == 0) {
        const DWORD start = GetTickCount();
        // Sending nullptr issues no command and waits for the next reply. Each connection owes one
        // final reply, and both must be read before the speed is reported.
        std::int16_t passiveFinal = 0, activeFinal = 0;
        if (!passive.Aborted())
            passiveFinal = passive.SendCommandLine(nullptr);
        if (!passive.Aborted())
            activeFinal = active.SendCommandLine(nullptr);
        if (passive.Aborted()) {
            passive.SendCommandLine("ABOR\r\n");
            result = 6;
        } else if (passiveFinal == 2 && activeFinal == 2) {
            passive.FormatTransferSpeed(
                [&passive](const std::string& line, std::int16_t kind) { passive.FireStatusMessage(line, kind); },
                from, to, size, static_cast<std::int32_t>(GetTickCount() - start));
        } else {
            result = 5;
        }
    }
    // An abort during the opening dialogue also shows up as a refused command, so codes 1 to 5 are
    // turned into 6 here.
    if (result != 0 && passive.Aborted())
        result = 6;
    // This runs after failures too, because a broken transfer may have left part of a file in the
    // target folder.
    const std::string targetDir = dst->GetDirectory();
    active.InvalidateDir(targetDir);
    passive.InvalidateDir(targetDir);
    return result;
}

namespace {

// One tree copy's shared state: both connections, the mode and the answers given so far.
struct TFxpTree {
    TTovinFtp& source;
    TTovinFtp& target;
    FtpTransferModeChar mode;
    // A reference to the caller's flags, so an answer meant for later files holds across all
    // levels and is seen by the caller.
    RequestAutoFlags& autoFlags;
    bool passiveTarget;
    // Once set, the loops at every level end, and result keeps the code to be returned.
    bool stop = false;
    std::int16_t result = 0;
};

// Back to a remembered folder: by its path when it is one, else one level up.
bool ReturnTo(TTovinFtp& ftp, const std::string& here)
{
    // GetDirectory can give an empty or non-absolute path. Going up one level is then right only
    // because each descent enters exactly one folder.
    if (!TProtoFtp::IsAbsoluteRemotePath(here))
        return ftp.ChangeDirUp();
    ftp.SetDirectory(here);
    return ftp.Success();
}

// Into a folder of the target, made when it is missing.
bool EnterOrMake(TTovinFtp& ftp, const std::string& name)
{
    // Entering is tried first, so an existing folder is merged into and MKD is sent only when
    // needed.
    ftp.SetDirectory(name);
    if (ftp.Success())
        return true;
    if (!ftp.MakeDir(name))
        return false;
    ftp.SetDirectory(name);
    return ftp.Success();
}

// Whether the file goes over, and under which name: the user is asked when the target has it.
bool AskStoredName(TFxpTree& tree, const std::vector<std::string>& targetNames, std::string& stored)
{
    // A new name is looked up again, since it may be taken too. If "a" exists and the user answers
    // "b", which also exists, the question is repeated for "b"; answering "b" unchanged then means
    // overwrite.
    for (;;) {
        const std::int16_t found = TProtoFtp::LookupRemoteName(targetNames, stored.c_str());
        if (found == 0)
            return true;
        std::string answer = stored.substr(0, 255);
        const RequestKind kind = found == 1 ? RequestKind::TargetExists : RequestKind::ExistsOtherCase;
        // Without a callback the file counts as declined and is skipped, while the tree goes on.
        const bool copy = tree.source.OnRequeststring &&
                          tree.source.OnRequeststring(&tree.source, kind, answer, 255, tree.autoFlags);
        if (tree.autoFlags == AutoCancel) {
            tree.stop = true;
            tree.result = 6;
            return false;
        }
        if (!copy)
            return false;
        if (answer == stored)
            return true;
        stored = answer;
    }
}

// The files of the source's current folder, then each sub folder, into the target's current
// folder. Only plain names of the listing are used, and links are never followed: a listed
// "../x" must not reach outside either tree.
void FxpCopyTreeWorker(TFxpTree& tree)
{
    RemoteNameList names;
    if (!tree.target.ListRemoteNames(names)) {
        tree.stop = true;
        tree.result = 6;
        return;
    }
    RemoteSearchRec rec;
    tree.source.FindFirst(0, rec);
    if (tree.source.Aborted()) {
        tree.stop = true;
        tree.result = 6;
    }
    // LastFileError is shared by all file and listing calls, so it is tested directly after
    // FindFirst or FindNext has set it. The first entry delivered is "..", which its folder
    // attribute keeps out of this loop.
    while (LastFileError == RemoteFindOk && !tree.stop) {
        const std::string name = rec.name;
        if ((rec.attr & (ListingAttrDir | ListingAttrLink)) == 0 && IsSafeRemoteComponent(name)) {
            std::string stored = name;
            // The name is checked again because the user may have typed a different one.
            if (AskStoredName(tree, *names, stored) && IsSafeRemoteComponent(stored)) {
                tree.result = FxpCopyFile(&tree.source, &tree.target, name.c_str(), stored.c_str(), rec.size,
                                          tree.mode, tree.passiveTarget);
                if (tree.result != 0)
                    tree.stop = true;
            }
        }
        if (tree.stop)
            break;
        tree.source.FindNext(rec);
        if (tree.source.Aborted())
            tree.stop = true;
    }
    // The list is released before any recursion, so deep trees do not hold one per level.
    TProtoFtp::FreeNameList(names);
    tree.source.FindClose(rec);
    if (tree.stop)
        return;
    // The folders from the listing's start again (read from the cache, not fetched anew).
    tree.source.FindFirst(0, rec);
    while (LastFileError == RemoteFindOk && !tree.stop) {
        if (tree.source.Aborted()) {
            tree.stop = true;
            tree.result = 6;
            break;
        }
        const std::string name = rec.name;
        if ((rec.attr & ListingAttrDir) != 0 && (rec.attr & ListingAttrLink) == 0 && IsSafeRemoteComponent(name)) {
            const std::string targetHere = tree.target.GetDirectory();
            if (EnterOrMake(tree.target, name)) {
                const std::string sourceHere = tree.source.GetDirectory();
                tree.source.SetDirectory(name);
                if (tree.source.Success()) {
                    // The recursion opens its own listing record, so this level's rec keeps its
                    // place and FindNext can go on afterwards.
                    FxpCopyTreeWorker(tree);
                    if (!ReturnTo(tree.source, sourceHere))
                        break;
                }
                // Without a way back, the next names would be applied to the wrong folder, so this
                // level ends.
                if (!ReturnTo(tree.target, targetHere))
                    break;
            }
        }
        tree.source.FindNext(rec);
    }
    tree.source.FindClose(rec);
}

}  // namespace

std::int16_t FxpCopyTree(TProtoFtp* source, TProtoFtp* target, const char* name, const char* newName,
                         FtpTransferModeChar mode, RequestAutoFlags& autoFlags, bool passiveTarget)
{
    auto* src = dynamic_cast<TTovinFtp*>(source);
    auto* dst = dynamic_cast<TTovinFtp*>(target);
    const std::string from = name != nullptr ? name : "";
    const std::string to = newName != nullptr ? newName : "";
    if (src == nullptr || dst == nullptr) {
        MessageBeep(0x10);
        return 5;
    }
    if (!src->CheckConnected() || !IsSafeRemoteComponent(from) || !IsSafeRemoteComponent(to))
        return 5;
    // The initializer stops at passiveTarget; stop and result take their defaults, false and 0.
    TFxpTree tree{*src, *dst, mode, autoFlags, passiveTarget};
    const std::string sourceHere = src->GetDirectory();
    src->SetDirectory(from);
    if (!src->Success()) {
        tree.result = 5;
    } else {
        const std::string targetHere = dst->GetDirectory();
        if (EnterOrMake(*dst, to)) {
            FxpCopyTreeWorker(tree);
            // A failed return replaces the worker's result with 5, since the connection no longer
            // stands where the caller left it.
            if (!ReturnTo(*dst, targetHere))
                tree.result = 5;
        } else {
            tree.result = 5;
        }
        if (!ReturnTo(*src, sourceHere))
            tree.result = 5;
    }
    // Read after the return, this is the folder holding the copied tree, whose listing may now
    // have a new entry.
    const std::string targetDir = dst->GetDirectory();
    dst->InvalidateDir(targetDir);
    src->InvalidateDir(targetDir);
    return tree.result;
}
