#include "panels/deletefiles.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <vector>

#include "foundation/extmsg.h"
#include "foundation/fileio.h"
#include "foundation/generalmisc.h"
#include "foundation/langunit.h"
#include "foundation/programstart.h"
#include "foundation/progress.h"
#include "foundation/startup.h"
#include "foundation/treequeue.h"
#include "panels/fileopservices.h"
#include "panels/overwrite.h"
#include "platform/host/hostcopy.h"
#include "platform/host/hostdelete.h"
#include "platform/host/hosterror.h"
#include "platform/host/hostfolder.h"
#include "platform/host/hostnames.h"
#include "platform/host/hostpath.h"
#include "platform/host/trash.h"
#include "platform/win16/msgbox.h"

namespace {

int Box(HWND owner, WORD textNumber, LPCSTR path, const std::string& buttons)
{
    char text[1024] = "";
    FormatWithShortPath(text, LangStr(textNumber), path);
    return ExtMessageBoxNoHelp(owner, text, kApplicationTitle, buttons.c_str(), 0);
}

void RestoreAttributes(LPCSTR path, WORD attr, bool changed)
{
    if (changed) {
        const WORD saved = LastFileError;
        FsSetAttr(path, attr);
        LastFileError = saved;
    }
}

std::string WithoutTrailingSlash(LPCSTR path)
{
    std::string p(path);
    if (p.size() > 3 && p.back() == '\\')
        p.pop_back();
    return p;
}

void UpperCase(std::string& text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
}

// Outside long-name mode a name shows in upper case.
std::string ShownName(const std::string& hostDir, const std::string& hostName)
{
    if (LongNameMode)
        return kvhost::WindowsNameOf(hostName);
    std::string name = kvhost::AliasOf(hostDir, hostName);
    if (name.empty())
        name = kvhost::WindowsNameOf(hostName);
    UpperCase(name);
    return name;
}

// How the file of one delete is reached: by its Windows path (an entry the user selected), or by
// its name in a folder held open (an entry inside a tree, whose folders the tree's owner may swap
// for links while it is deleted: the name is then looked up in the folder that was opened, never
// along a path).
class FileAccess {
public:
    virtual ~FileAccess() = default;
    virtual bool Identify(kvhost::EntryIdentity& id) = 0;
    // The DOS attributes; readable false when they could not be read.
    virtual WORD Attributes(bool& readable) = 0;
    // 0 or the error.
    virtual WORD SetAttributes(WORD attributes) = 0;
    virtual WORD Delete(bool recycle) = 0;
    // Opens the file for reading once and closes it: 0 when that works.
    virtual WORD Probe() = 0;
};

class PathAccess final : public FileAccess {
public:
    explicit PathAccess(LPCSTR path) : path_(path) {}
    bool Identify(kvhost::EntryIdentity& id) override { return kvhost::IdentifyEntry(path_, id); }
    WORD Attributes(bool& readable) override
    {
        LastFileError = 0;
        const WORD attr = FsGetAttr(path_);
        readable = LastFileError == 0;
        return attr;
    }
    WORD SetAttributes(WORD attributes) override
    {
        LastFileError = 0;
        FsSetAttr(path_, attributes);
        return LastFileError;
    }
    WORD Delete(bool recycle) override
    {
        LastFileError = 0;
        FsDeleteFile(path_, recycle);
        return LastFileError;
    }
    WORD Probe() override
    {
        LastFileError = 0;
        const FsHandle h = FsOpen(path_, fmOpenRead | fmShareDenyNone);
        const WORD error = LastFileError;
        if (error == 0)
            FsClose(h);
        return error;
    }

private:
    LPCSTR path_;
};

class HeldAccess final : public FileAccess {
public:
    HeldAccess(int dirFd, const std::string& hostDir, const std::string& name)
        : dirFd_(dirFd), hostDir_(hostDir), name_(name)
    {
    }
    bool Identify(kvhost::EntryIdentity& id) override { return kvhost::IdentifyEntryAt(dirFd_, name_.c_str(), id); }
    WORD Attributes(bool& readable) override
    {
        DWORD attr = 0;
        readable = kvhost::HeldAttributes(dirFd_, hostDir_, name_, attr);
        return readable ? static_cast<WORD>(attr & 0xFFFF) : WORD(0);
    }
    WORD SetAttributes(WORD attributes) override { return kvhost::SetHeldAttributes(dirFd_, name_, attributes); }
    WORD Delete(bool recycle) override
    {
        if (!recycle)
            return kvhost::RemoveHeldEntry(dirFd_, name_, false);
        // As a delete by path: without the recycle bin the file stays.
        if (!FsRecycleBinAvailable())
            return 5;
        return kvhost::MoveToTrashAt(dirFd_, name_, hostDir_ + "/" + name_);
    }
    WORD Probe() override { return kvhost::ProbeHeldFile(dirFd_, name_); }

private:
    int dirFd_;
    const std::string& hostDir_;
    const std::string& name_;
};

void RestoreAttributes(FileAccess& file, WORD attr, bool changed)
{
    if (changed) {
        const WORD saved = LastFileError;
        file.SetAttributes(attr);
        LastFileError = saved;
    }
}

// One file with all its questions, reached through `file`; path is what the questions show.
int DeleteFileThrough(HWND progress, LPCSTR path, FileAccess& file, bool recycle, bool quiet, DWORD& flags)
{
    {
        std::string line = std::string("\r") + LangStr(666);
        char shortened[600] = "";
        ShortenPath(shortened, path);
        line += shortened;
        ProgressSetText(progress, line.c_str());
    }
    ProcessPendingMessagesSometimes();
    if (IsProgressAborted(progress) || GetProgressAbort()) {
        MessageBeep(MB_ICONEXCLAMATION);
        MessageBox(progress, LangStr(14), kApplicationTitle, MB_ICONEXCLAMATION);
        return -1;
    }
    // A link is deleted as itself, without questions about its target's attributes, which are
    // never touched.
    {
        kvhost::EntryIdentity id;
        if (file.Identify(id) && id.kind == kvhost::EntryKind::Link) {
            for (;;) {
                LastFileError = file.Delete(recycle);
                if (LastFileError == 0)
                    return 0;
                if (flags & owSkipAll)
                    return 1;
                MessageBeep(MB_ICONEXCLAMATION);
                const int answer = Box(progress, 55, path, AddSkipAllButton());
                if (answer == 102)
                    continue;
                if (answer == 103)
                    flags |= owSkipAll;
                return answer == 101 || answer == 103 ? 1 : -1;
            }
        }
    }
    bool readable = false;
    const WORD attr = file.Attributes(readable);
    WORD clear = 0;
    if (flags & owReadOnlyNoAsk)
        clear |= faReadOnly;
    if (flags & owHidSysNoAsk)
        clear |= faHidden | faSysFile;
    bool changed = false;
    if (readable && (attr & clear) != 0) {
        file.SetAttributes(static_cast<WORD>(attr & ~clear));
        changed = true;
    }
    const WORD now = readable ? WORD(attr & ~clear) : attr;
    bool locked = false;
    if (readable && (now & (faReadOnly | faHidden | faSysFile)) == 0) {
        LastFileError = file.Delete(recycle);
        if (LastFileError == 0)
            return 0;
        locked = IsWinNT && LastFileError == 32;
    } else {
        LastFileError = readable ? 0 : 2;
    }
    if (!locked) {
        kvhost::EntryIdentity id;
        while (!file.Identify(id)) {
            if (quiet)
                return 1;
            MessageBeep(MB_ICONEXCLAMATION);
            const int answer = Box(progress, 54, path, LangStr(1131));
            if (answer == 101)
                return 1;
            if (answer != 102)
                return -2;
        }
        // Never blocking: a FIFO or device is not opened as a file.
        LastFileError = file.Probe();
    }
    if (locked || (LastFileError != 0 && (now & (faReadOnly | faHidden | faSysFile)) == 0)) {
        if (flags & owSkipAll) {
            RestoreAttributes(file, attr, changed);
            return 1;
        }
        const int answer = Box(progress, 0, path, AddSkipAllButton());
        if (answer == 101 || answer == 103) {
            if (answer == 103)
                flags |= owSkipAll;
            RestoreAttributes(file, attr, changed);
            return 1;
        }
        if (answer != 102) {
            RestoreAttributes(file, attr, changed);
            return -2;
        }
    }
    const bool hidSys = (now & (faHidden | faSysFile)) != 0 && (flags & owHidSysNoAsk) == 0;
    const bool readOnly = (now & faReadOnly) != 0 && (flags & owReadOnlyNoAsk) == 0;
    if (hidSys || readOnly) {
        MessageBeep(MB_ICONEXCLAMATION);
        const int answer = Box(progress, hidSys ? 81 : 80, path, LangStr(4));
        if (answer == 102) {
            if (hidSys) {
                flags |= owHidSysNoAsk;
                if (now & faReadOnly)
                    flags |= owReadOnlyNoAsk;
            } else {
                flags |= owReadOnlyNoAsk;
            }
        } else if (answer == 103) {
            RestoreAttributes(file, attr, changed);
            return 1;
        } else if (answer != 101) {
            RestoreAttributes(file, attr, changed);
            return -1;
        }
    }
    for (;;) {
        // Attributes are changed on the entry itself; a link is never followed to its target.
        kvhost::EntryIdentity id;
        const bool link = file.Identify(id) && id.kind == kvhost::EntryKind::Link;
        if (!link) {
            file.SetAttributes(faArchive);
            changed = true;
        }
        LastFileError = file.Delete(recycle);
        if (LastFileError == 0)
            return 0;
        const WORD textNumber = (IsWinNT && LastFileError == 32) ? 0 : 55;
        if (flags & owSkipAll) {
            RestoreAttributes(file, attr, changed);
            return 1;
        }
        MessageBeep(MB_ICONEXCLAMATION);
        const int answer = Box(progress, textNumber, path, AddSkipAllButton());
        if (answer == 102)
            continue;
        RestoreAttributes(file, attr, changed);
        if (answer == 101 || answer == 103) {
            if (answer == 103)
                flags |= owSkipAll;
            return 1;
        }
        return -1;
    }
}

}  // namespace

int DeleteOneFile(HWND progress, LPCSTR path, bool recycle, bool quiet, DWORD& flags)
{
    PathAccess file(path);
    return DeleteFileThrough(progress, path, file, recycle, quiet, flags);
}

bool RemoveEmptyDirectory(LPCSTR pathIn)
{
    const std::string path = WithoutTrailingSlash(pathIn);
    LastFileError = 0;
    FsRmDir(path.c_str());
    if (LastFileError != 0) {
        kvhost::EntryIdentity id;
        if (kvhost::IdentifyEntry(path, id) && id.kind == kvhost::EntryKind::Link)
            return false;
        LastFileError = 0;
        const WORD attr = FsGetAttr(path.c_str());
        const bool readable = LastFileError == 0;
        FsSetAttr(path.c_str(), 0);
        LastFileError = 0;
        FsRmDir(path.c_str());
        if (LastFileError != 0) {
            if (readable)
                RestoreAttributes(path.c_str(), attr, true);
            return false;
        }
    }
    TreeDirRemoved(path.c_str());
    return true;
}

namespace {

int DeleteHeldFolder(HWND progress, int parentFd, const std::string& parentHost, const std::string& name,
                     const std::string& path, bool recycle, DWORD& counter, DWORD total, DWORD& flags);

// One entry that is no folder: deleted with its questions, counted for the percent bar.
int DeleteHeldFile(HWND progress, int dirFd, const std::string& hostDir, const std::string& name,
                   const std::string& path, bool recycle, DWORD& counter, DWORD total, DWORD& flags)
{
    HeldAccess file(dirFd, hostDir, name);
    const int result = DeleteFileThrough(progress, path.c_str(), file, recycle, false, flags);
    ++counter;
    if (total != 0)
        ProgressSetPercent(progress, static_cast<int>(std::uint64_t(counter) * 100 / total), false);
    if (result < 0) {
        LastFileError = 0;
        return result;
    }
    return 0;
}

// Deletes everything in an open folder, bottom-up; the folder itself is left to the caller. A
// path longer than 256 characters is not listed, as the system's search could not reach it.
int DeleteHeldContents(HWND progress, const kvhost::FolderHandle& folder, const std::string& hostDir,
                       const std::string& dir, bool recycle, DWORD& counter, DWORD total, DWORD& flags)
{
    if (dir.size() > 256)
        return 0;
    WORD error = 0;
    for (const kvhost::HeldEntry& e : kvhost::ListHeldFolder(folder, error)) {
        const std::string path = dir + ShownName(hostDir, e.hostName);
        const int result =
            e.kind == kvhost::EntryKind::Directory
                ? DeleteHeldFolder(progress, folder.Fd(), hostDir, e.hostName, path, recycle, counter, total, flags)
                : DeleteHeldFile(progress, folder.Fd(), hostDir, e.hostName, path, recycle, counter, total, flags);
        if (result < 0)
            return result;
    }
    return 0;
}

// A folder of the tree, reached from the open folder above it: opened without following a link,
// emptied and removed. One that was swapped for a link (or a file) since it was listed is deleted
// as what it is now, and nothing it points to is touched.
int DeleteHeldFolder(HWND progress, int parentFd, const std::string& parentHost, const std::string& name,
                     const std::string& path, bool recycle, DWORD& counter, DWORD total, DWORD& flags)
{
    {
        kvhost::FolderHandle folder;
        const WORD opened = kvhost::OpenFolderNoFollow(parentFd, name, folder);
        if (opened == kvhost::kErrLinkInTheWay || opened == kvhost::kErrDirectoryInvalid)
            return DeleteHeldFile(progress, parentFd, parentHost, name, path, recycle, counter, total, flags);
        if (opened == 2)
            return 0;  // gone since it was listed
        if (opened == 0) {
            const std::string hostDir = parentHost == "/" ? "/" + name : parentHost + "/" + name;
            const int result = DeleteHeldContents(progress, folder, hostDir, path + "\\", recycle, counter, total, flags);
            if (result < 0)
                return result;
        }
    }
    LastFileError = kvhost::RemoveHeldEntry(parentFd, name, true);
    if (LastFileError != 0) {
        MessageBeep(MB_ICONEXCLAMATION);
        const int answer = Box(progress, 56, path.c_str(), LangStr(15));
        LastFileError = 0;
        return answer == 101 ? 0 : -1;
    }
    TreeDirRemoved(path.c_str());
    return 0;
}

}  // namespace

int DeleteDirectoryTree(HWND progress, LPCSTR path, bool recycle, DWORD& counter, DWORD total, DWORD& flags)
{
    const std::string dir = WithoutTrailingSlash(path);
    if (dir.size() >= 2 && dir[1] == ':') {
        FsChDir((dir.substr(0, 2) + "\\").c_str());
        LastFileError = 0;
    }
    // The folder that holds the tree is the one the user chose and is opened as it stands; from
    // there on every folder is opened from the one above it.
    const kvhost::ResolvedPath r = kvhost::ResolveWindowsPath(dir);
    const size_t slash = r.host.find_last_of('/');
    kvhost::FolderHandle parent;
    if (r.error == 0 && r.exists && slash != std::string::npos && slash + 1 < r.host.size()) {
        const std::string parentHost = slash == 0 ? "/" : r.host.substr(0, slash);
        parent = kvhost::FolderHandle(::open(parentHost.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (parent.IsOpen())
            return DeleteHeldFolder(progress, parent.Fd(), parentHost, r.host.substr(slash + 1), dir, recycle, counter,
                                    total, flags);
    }
    MessageBeep(MB_ICONEXCLAMATION);
    const int answer = Box(progress, 56, dir.c_str(), LangStr(15));
    LastFileError = 0;
    return answer == 101 ? 0 : -1;
}
