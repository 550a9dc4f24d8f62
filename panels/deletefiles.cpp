#include "panels/deletefiles.h"

#include <cstdio>
#include <cstring>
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

struct Entry {
    std::string name;
    bool directory;
    bool link;
};

// The entries of a directory; links are learnt from the host, as a DOS search cannot tell them.
std::vector<Entry> ListDirectory(const std::string& dir)
{
    std::vector<Entry> out;
    SearchRecord rec{};
    const std::string mask = dir + "*.*";
    FsFindFirst(mask.c_str(), 0x37, rec);
    while (LastFileError == 0) {
        const std::string name = rec.Name;
        if (name != "." && name != "..") {
            // The long name where the path fits (an 8.3 alias has to be looked up in its folder).
            const bool useLong = LongNameMode && dir.size() + name.size() < 260;
            Entry e{useLong || rec.ShortName[0] == 0 ? name : std::string(rec.ShortName),
                    (rec.Attr & faDirectory) != 0, (rec.Attr32 & faReparse32) != 0};
            if (!LongNameMode)
                UpperCase(e.name);
            // A DOS search cannot tell a link: the host tells, for the folders that would be entered.
            kvhost::EntryIdentity id;
            if (e.directory && !e.link && kvhost::IdentifyEntry(dir + e.name, id))
                e.link = id.kind == kvhost::EntryKind::Link;
            out.push_back(e);
        }
        FsFindNext(rec);
    }
    FsFindClose(rec);
    LastFileError = 0;
    return out;
}

}  // namespace

int DeleteOneFile(HWND progress, LPCSTR path, bool recycle, bool quiet, DWORD& flags)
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
        if (kvhost::IdentifyEntry(path, id) && id.kind == kvhost::EntryKind::Link) {
            for (;;) {
                LastFileError = 0;
                FsDeleteFile(path, recycle);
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
    LastFileError = 0;
    const WORD attr = FsGetAttr(path);
    const bool readable = LastFileError == 0;
    WORD clear = 0;
    if (flags & owReadOnlyNoAsk)
        clear |= faReadOnly;
    if (flags & owHidSysNoAsk)
        clear |= faHidden | faSysFile;
    bool changed = false;
    if (readable && (attr & clear) != 0) {
        FsSetAttr(path, attr & ~clear);
        changed = true;
    }
    const WORD now = readable ? WORD(attr & ~clear) : attr;
    bool locked = false;
    if (readable && (now & (faReadOnly | faHidden | faSysFile)) == 0) {
        LastFileError = 0;
        FsDeleteFile(path, recycle);
        if (LastFileError == 0)
            return 0;
        locked = IsWinNT && LastFileError == 32;
    } else {
        LastFileError = readable ? 0 : 2;
    }
    if (!locked) {
        kvhost::EntryIdentity id;
        while (!kvhost::IdentifyEntry(path, id)) {
            if (quiet)
                return 1;
            MessageBeep(MB_ICONEXCLAMATION);
            const int answer = Box(progress, 54, path, LangStr(1131));
            if (answer == 101)
                return 1;
            if (answer != 102)
                return -2;
        }
        const FsHandle h = FsOpen(path, fmOpenRead | fmShareDenyNone);
        if (LastFileError == 0) {
            FsClose(h);
            LastFileError = 0;
        }
    }
    if (locked || (LastFileError != 0 && (now & (faReadOnly | faHidden | faSysFile)) == 0)) {
        if (flags & owSkipAll) {
            RestoreAttributes(path, attr, changed);
            return 1;
        }
        const int answer = Box(progress, 0, path, AddSkipAllButton());
        if (answer == 101 || answer == 103) {
            if (answer == 103)
                flags |= owSkipAll;
            RestoreAttributes(path, attr, changed);
            return 1;
        }
        if (answer != 102) {
            RestoreAttributes(path, attr, changed);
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
            RestoreAttributes(path, attr, changed);
            return 1;
        } else if (answer != 101) {
            RestoreAttributes(path, attr, changed);
            return -1;
        }
    }
    for (;;) {
        // Attributes are changed on the entry itself; a link is never followed to its target.
        kvhost::EntryIdentity id;
        const bool link = kvhost::IdentifyEntry(path, id) && id.kind == kvhost::EntryKind::Link;
        if (!link) {
            FsSetAttr(path, faArchive);
            changed = true;
        }
        LastFileError = 0;
        FsDeleteFile(path, recycle);
        if (LastFileError == 0)
            return 0;
        const WORD textNumber = (IsWinNT && LastFileError == 32) ? 0 : 55;
        if (flags & owSkipAll) {
            RestoreAttributes(path, attr, changed);
            return 1;
        }
        MessageBeep(MB_ICONEXCLAMATION);
        const int answer = Box(progress, textNumber, path, AddSkipAllButton());
        if (answer == 102)
            continue;
        RestoreAttributes(path, attr, changed);
        if (answer == 101 || answer == 103) {
            if (answer == 103)
                flags |= owSkipAll;
            return 1;
        }
        return -1;
    }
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

int DeleteLevel(HWND progress, const std::string& dir, bool recycle, DWORD& counter, DWORD total, DWORD& flags)
{
    if (dir.size() <= 256) {
        for (const Entry& e : ListDirectory(dir)) {
            const std::string path = dir + e.name;
            if (e.directory && !e.link) {
                const int result = DeleteLevel(progress, path + "\\", recycle, counter, total, flags);
                if (result < 0)
                    return result;
            } else {
                const int result = DeleteOneFile(progress, path.c_str(), recycle, false, flags);
                ++counter;
                if (total != 0)
                    ProgressSetPercent(progress, static_cast<int>(std::uint64_t(counter) * 100 / total), false);
                if (result < 0) {
                    LastFileError = 0;
                    return result;
                }
            }
        }
    }
    const std::string self = WithoutTrailingSlash(dir.c_str());
    LastFileError = 0;
    FsRmDir(self.c_str());
    if (LastFileError != 0) {
        MessageBeep(MB_ICONEXCLAMATION);
        const int answer = Box(progress, 56, self.c_str(), LangStr(15));
        LastFileError = 0;
        return answer == 101 ? 0 : -1;
    }
    TreeDirRemoved(self.c_str());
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
    return DeleteLevel(progress, dir + "\\", recycle, counter, total, flags);
}
