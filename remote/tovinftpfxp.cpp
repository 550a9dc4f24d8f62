// Copying between two FTP servers without the data passing through this machine: one server
// listens (PASV), the other connects to it (PORT), and each gets its half of the transfer.
#include <cctype>

#include "foundation/fileio.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/ticks.h"
#include "remote/listparse.h"
#include "remote/tovinftp.h"

namespace {

std::string Located(TTovinFtp& ftp, const std::string& name)
{
    std::string text = ftp.hostname + ftp.GetDirectory();
    if (text.empty() || text.back() != '/')
        text += '/';
    return (text + name).substr(0, 511);
}

// The shared state of one tree copy.
struct FxpTree {
    TTovinFtp& source;
    TTovinFtp& target;
    FtpTransferModeChar mode;
    RequestAutoFlags& autoFlags;
    bool passiveTarget;
    bool stop = false;
    std::int16_t result = 0;
};

// Back to dir after entering a folder below it: by name when absolute, else one level up.
bool ReturnTo(TTovinFtp& ftp, const std::string& dir)
{
    if (TProtoFtp::IsAbsoluteRemotePath(dir)) {
        ftp.SetDirectory(dir);
        return ftp.Success();
    }
    return ftp.ChangeDirUp();
}

// Enters name on the target, making it first when it is missing.
bool EnterOrMake(TTovinFtp& target, const std::string& name)
{
    target.SetDirectory(name);
    if (target.Success())
        return true;
    if (!target.MakeDir(name))
        return false;
    target.SetDirectory(name);
    return target.Success();
}

// A listed name is used only as a plain name of the folder listed: "../x" or "/x" from a server's
// listing would read or write outside the trees being copied. A link is never copied or entered:
// the server would follow it, possibly out of the tree.
bool IsCopyableEntry(const RemoteSearchRec& rec, bool folder)
{
    if ((rec.attr & ListingAttrLink) != 0)
        return false;
    return ((rec.attr & ListingAttrDir) != 0) == folder && IsSafeRemoteComponent(rec.name);
}

// Asks about a name the target holds already; true to copy under storedName (possibly changed).
bool MayStoreUnder(FxpTree& tree, const std::vector<std::string>& targetNames, std::string& storedName)
{
    for (;;) {
        const std::int16_t found = TProtoFtp::LookupRemoteName(targetNames, storedName.c_str());
        if (found == 0)
            return true;
        if (!tree.source.OnRequeststring)
            return false;
        std::string answer = storedName.substr(0, 255);
        const bool copy = tree.source.OnRequeststring(
            &tree.source, found == 1 ? RequestKind::TargetExists : RequestKind::ExistsOtherCase, answer, 255,
            tree.autoFlags);
        if (tree.autoFlags == AutoCancel) {
            tree.stop = true;
            tree.result = 6;
            return false;
        }
        if (!copy)
            return false;
        if (answer == storedName)
            return true;
        storedName = answer;
    }
}

// Copies the source's current folder into the target's: the files first, then each folder below.
void FxpCopyTreeWorker(FxpTree& tree)
{
    RemoteNameList targetNames;
    if (!tree.target.ListRemoteNames(targetNames)) {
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
    while (LastFileError == RemoteFindOk && !tree.stop) {
        if (IsCopyableEntry(rec, false)) {
            const std::string name = rec.name;
            std::string storedName = name;
            if (MayStoreUnder(tree, *targetNames, storedName)) {
                tree.result = FxpCopyFile(&tree.source, &tree.target, name.c_str(), storedName.c_str(), rec.size,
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
    TProtoFtp::FreeNameList(targetNames);

    // The listing again from its start, for the folders.
    if (!tree.stop) {
        if (rec.listingHandle != 0) {
            tree.source.RestartListing(rec);
            tree.source.FindNext(rec);
        } else {
            tree.source.FindFirst(0, rec);
        }
    }
    while (!tree.stop) {
        if (tree.source.Aborted()) {
            tree.stop = true;
            tree.result = 6;
            break;
        }
        if (LastFileError != RemoteFindOk)
            break;
        if (IsCopyableEntry(rec, true)) {
            const std::string name = rec.name;
            const std::string targetHere = tree.target.GetDirectory();
            if (EnterOrMake(tree.target, name)) {
                const std::string sourceHere = tree.source.GetDirectory();
                tree.source.SetDirectory(name);
                if (tree.source.Success()) {
                    FxpCopyTreeWorker(tree);
                    if (!ReturnTo(tree.source, sourceHere))
                        break;
                }
                if (!ReturnTo(tree.target, targetHere))
                    break;
            }
        }
        tree.source.FindNext(rec);
    }
    tree.source.FindClose(rec);
}

}  // namespace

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
    TTovinFtp& passive = passiveTarget ? *dst : *src;
    TTovinFtp& active = passiveTarget ? *src : *dst;
    const std::string activeCommand = passiveTarget ? "RETR " + from : "STOR " + to;
    const std::string passiveCommand = passiveTarget ? "STOR " + to : "RETR " + from;
    passive.FireFileTransferMessage(Located(*src, from).c_str(), Located(*dst, to).c_str());
    const char chosen = passive.ChooseTransferMode(mode, from.c_str());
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
    if (result != 0 && passive.Aborted())
        result = 6;
    const std::string targetDir = dst->GetDirectory();
    active.InvalidateDir(targetDir);
    passive.InvalidateDir(targetDir);
    return result;
}

std::int16_t FxpCopyTree(TProtoFtp* source, TProtoFtp* target, const char* name, const char* newName,
                         FtpTransferModeChar mode, RequestAutoFlags& AutoFlags, bool passiveTarget)
{
    auto* src = dynamic_cast<TTovinFtp*>(source);
    auto* dst = dynamic_cast<TTovinFtp*>(target);
    if (src == nullptr || dst == nullptr) {
        MessageBeep(0x10);
        return 5;
    }
    FxpTree tree{*src, *dst, mode, AutoFlags, passiveTarget};
    if (!src->CheckConnected())
        return 5;
    const std::string from = name != nullptr ? name : "";
    const std::string to = newName != nullptr ? newName : "";
    const std::string sourceBack = src->GetDirectory();
    src->SetDirectory(from);
    if (!src->Success()) {
        tree.result = 5;
    } else {
        const std::string targetBack = dst->GetDirectory();
        if (EnterOrMake(*dst, to)) {
            FxpCopyTreeWorker(tree);
            if (!ReturnTo(*dst, targetBack))
                tree.result = 5;
        } else {
            tree.stop = true;
            tree.result = 5;
        }
        if (!ReturnTo(*src, sourceBack))
            tree.result = 5;
    }
    const std::string targetDir = dst->GetDirectory();
    dst->InvalidateDir(targetDir);
    src->InvalidateDir(targetDir);
    return tree.result;
}
