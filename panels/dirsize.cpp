#include "panels/dirsize.h"

#include <cstdio>
#include <cstring>

#include <cctype>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/datetime.h"
#include "foundation/generalmisc.h"
#include "foundation/entrynames.h"
#include "foundation/panelaccess.h"
#include "foundation/programstart.h"
#include "foundation/startconfig.h"
#include "panels/fileopservices.h"
#include "platform/win16/kernelsvc.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/sysinfo.h"
#include "foundation/fileio.h"
#include "foundation/langunit.h"
#include "foundation/masks.h"
#include "platform/host/hostcopy.h"
#include "platform/host/hostdelete.h"
#include "platform/host/hostnames.h"
#include "platform/host/hostpath.h"
#include "platform/win16/keystate.h"
#include "platform/win16/messages.h"

namespace {

struct Counter {
    LPCSTR masks;
    std::int64_t& bytes;
    DWORD& files;
    DWORD& directories;
    std::int64_t& sourceRounded;
    std::int64_t& targetRounded;
    DWORD sourceCluster;
    DWORD targetCluster;
    bool keyAbort;
    int depth = 0;
    std::string path;
    // false: the files are only counted, a regular one by the kind its folder tells (no status).
    bool sizes = true;
};

std::int64_t Rounded(std::int64_t size, DWORD cluster)
{
    return (size + cluster - 1) / cluster * cluster;
}

bool StopAsked(bool keyAbort)
{
    if (GetAsyncKeyState(VK_ESCAPE) & 0x8000)
        return true;
    MSG msg{};
    return keyAbort && PeekMessage(&msg, 0, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE);
}

// One level; both passes share one listing: the files are counted as they come, the
// subdirectories afterwards, in the order found.
bool CountLevel(Counter& c)
{
    ++c.depth;
    const size_t length = c.path.size();
    std::vector<std::string> subdirs;
    SearchRecord rec{};
    FsFindFirst((c.path + "*.*").c_str(), 0x37, rec);
    bool aborted = false;
    unsigned looked = 0;
    while (LastFileError == 0) {
        // The keyboard is looked at every 64 entries: the state changes far more slowly.
        if ((++looked & 63) == 1 && StopAsked(c.keyAbort)) {
            aborted = true;
            break;
        }
        if ((rec.Attr & faDirectory) == 0) {
            if (c.masks == nullptr || c.masks[0] == 0 || MatchMaskList(c.masks, rec.Name)) {
                const std::int64_t size = static_cast<std::int64_t>(rec.Size());
                ++c.files;
                c.bytes += size;
                if (c.sourceCluster != 0)
                    c.sourceRounded += Rounded(size, c.sourceCluster);
                if (c.targetCluster != 0)
                    c.targetRounded += Rounded(size, c.targetCluster);
            }
        } else if (std::strcmp(rec.Name, ".") != 0 && std::strcmp(rec.Name, "..") != 0) {
            subdirs.emplace_back(rec.Name);
            // A link to a directory is one entry; it is never entered.
            if (rec.Attr32 & faReparse32)
                subdirs.back().insert(0, 1, '\0');
        }
        FsFindNext(rec);
    }
    FsFindClose(rec);
    LastFileError = 0;
    for (size_t i = 0; i < subdirs.size() && !aborted; ++i) {
        std::string& name = subdirs[i];
        bool link = !name.empty() && name[0] == '\0';
        if (link)
            name.erase(0, 1);
        if (c.masks != nullptr && c.masks[0] != 0 && !MatchDirMaskList(c.masks, name.c_str()))
            continue;
        ++c.directories;
        if (!link && !LongNameMode) {
            kvhost::EntryIdentity id;
            link = kvhost::IdentifyEntry(c.path + name, id) && id.kind == kvhost::EntryKind::Link;
        }
        if (link || c.path.size() + name.size() + 1 > 510 || c.depth > 64)
            continue;
        c.path += name;
        c.path += '\\';
        if (!CountLevel(c))
            aborted = true;
        c.path.resize(length);
    }
    --c.depth;
    return !aborted;
}

// ---- the long-name walk ----
//
// With long names the levels are read from the host directly: name and type from the folder
// listing, the size of a file from one fstatat relative to the open folder (as du does), a link
// followed only to learn whether it leads to a folder. The counts are those of the search
// functions: every entry but "." and ".." (a name of 260 bytes or more is not listed), a link to
// a folder counted as a folder and never entered, a link to a file with the size of that file.

// A Windows name cannot be more than three times as long as its host name.
constexpr size_t kShortHostName = (MAX_PATH - 1) / 3;

std::string_view WindowsNameFor(std::string_view hostName, std::string& spare)
{
    if (!kvhost::WindowsNameDiffers(hostName))
        return hostName;
    spare = kvhost::WindowsNameOf(hostName);
    return spare;
}

void CountFile(Counter& c, std::int64_t size)
{
    ++c.files;
    c.bytes += size;
    if (c.sourceCluster != 0)
        c.sourceRounded += Rounded(size, c.sourceCluster);
    if (c.targetCluster != 0)
        c.targetRounded += Rounded(size, c.targetCluster);
}

bool Masked(const Counter& c) { return c.masks != nullptr && c.masks[0] != 0; }

// What one listed entry is: 'd' a folder to enter, 'l' a link to a folder, 'f' a file (size set),
// 0 gone since it was listed. listed: the kind its folder's listing tells (None: it did not say).
char Classify(int dirFd, const char* name, kvhost::EntryKind listed, std::int64_t& size, bool sizes)
{
    using kvhost::EntryKind;
    size = 0;
    if (listed == EntryKind::Directory)
        return 'd';
    if (listed == EntryKind::File && !sizes)
        return 'f';
    if (listed == EntryKind::Special)
        return 'f';  // a device, FIFO or socket: an entry without bytes, never opened
    struct stat st {};
    if (listed != EntryKind::Link) {
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return 0;
        if (S_ISDIR(st.st_mode))
            return 'd';
    }
    if ((listed == EntryKind::Link || S_ISLNK(st.st_mode)) && ::fstatat(dirFd, name, &st, 0) != 0)
        return 'f';  // a link that leads nowhere
    if (S_ISDIR(st.st_mode))
        return 'l';  // reached only through a link
    size = S_ISREG(st.st_mode) ? st.st_size : 0;
    return 'f';
}

// One level of the open folder (taken over) whose Windows path has windowsLength bytes with its
// closing backslash. Files are counted as they come, the folders afterwards in the order found;
// the names of the folders wait in one buffer. The folder is read straight from its descriptor.
bool CountHostLevel(Counter& c, kvhost::FolderHandle folder, size_t windowsLength)
{
    ++c.depth;
    std::string subdirs;  // host names, each with its kind letter first and a zero after it
    std::string spare;
    bool aborted = false;
    unsigned looked = 0;
    (void)kvhost::ReadHeldNames(folder, [&](const char* n, kvhost::EntryKind listed) {
        // The keyboard is looked at every 64 entries: the state changes far more slowly.
        if ((++looked & 63) == 1 && StopAsked(c.keyAbort)) {
            aborted = true;
            return false;
        }
        const std::string_view hostName(n);
        std::string_view name = hostName;
        if (Masked(c) || hostName.size() > kShortHostName)
            name = WindowsNameFor(hostName, spare);
        if (name.size() >= MAX_PATH)
            return true;
        std::int64_t size = 0;
        const char kind = Classify(folder.Fd(), n, listed, size, c.sizes);
        if (kind == 'f') {
            if (!Masked(c) || MatchMaskList(c.masks, std::string(name).c_str()))
                CountFile(c, size);
        } else if (kind != 0) {
            subdirs += kind;
            subdirs += hostName;
            subdirs += '\0';
        }
        return true;
    });
    for (size_t at = 0; at < subdirs.size() && !aborted;) {
        const char kind = subdirs[at];
        const char* hostName = subdirs.c_str() + at + 1;
        const size_t hostLength = std::strlen(hostName);
        at += hostLength + 2;
        const std::string_view name = WindowsNameFor(std::string_view(hostName, hostLength), spare);
        if (Masked(c) && !MatchDirMaskList(c.masks, std::string(name).c_str()))
            continue;
        ++c.directories;
        if (kind == 'l' || windowsLength + name.size() + 1 > 510 || c.depth > 64)
            continue;
        kvhost::FolderHandle sub(::openat(folder.Fd(), hostName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (sub.IsOpen() && !CountHostLevel(c, std::move(sub), windowsLength + name.size() + 1))
            aborted = true;
    }
    --c.depth;
    return !aborted;
}

}  // namespace

namespace {

bool CountTree(Counter& c, LPCSTR path)
{
    c.path.assign(path, strnlen(path, 511));
    if (c.path.empty() || c.path.back() != '\\')
        c.path += '\\';
    if (!LongNameMode)
        return CountLevel(c);
    const kvhost::ResolvedPath r = kvhost::ResolveWindowsPath(c.path);
    if (r.error != 0 || !r.exists)
        return true;
    kvhost::FolderHandle folder(::open(r.host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return !folder.IsOpen() || CountHostLevel(c, std::move(folder), c.path.size());
}

}  // namespace

bool CountDirectoryTree(LPCSTR path, LPCSTR maskList, std::int64_t& bytes, DWORD& files, DWORD& directories,
                        std::int64_t& sourceRounded, std::int64_t& targetRounded, DWORD sourceCluster,
                        DWORD targetCluster, bool keyAbort)
{
    Counter c{maskList, bytes, files, directories, sourceRounded, targetRounded, sourceCluster, targetCluster,
              keyAbort, 0, {}};
    return CountTree(c, path);
}

DWORD CountFilesBelow(LPCSTR path)
{
    std::int64_t bytes = 0, sourceRounded = 0, targetRounded = 0;
    DWORD files = 0, directories = 0;
    Counter c{"", bytes, files, directories, sourceRounded, targetRounded, 0, 0, false, 0, {}};
    c.sizes = false;
    (void)CountTree(c, path);
    return files;
}

void FormatOccupiedSpace(std::string& text, size_t room, std::int64_t bytes, DWORD files, DWORD directories,
                         std::int64_t sourceRounded, DWORD sourceCluster, std::int64_t targetRounded,
                         DWORD targetCluster, bool treeView)
{
    char b[40], f[40], d[40], line[600];
    FormatThousands64(bytes < 0 ? -bytes : bytes, b);
    FormatThousands(files, f);
    FormatThousands(directories, d);
    if (std::uint64_t(directories) + 1 + (treeView ? 0 : 0) > 1)
        std::snprintf(line, sizeof line, LangStr(118), b, f, d);
    else
        std::snprintf(line, sizeof line, LangStr(119), b, f);
    text = line;
    if (sourceCluster > 0) {
        FormatThousands64(sourceRounded, b);
        std::snprintf(line, sizeof line, LangStr(120), b);
        text += line;
    } else {
        text += "\r";
    }
    if (targetCluster > 0) {
        FormatThousands64(targetRounded, b);
        std::snprintf(line, sizeof line, LangStr(121), b);
        text += line;
    }
    if (text.size() > room)
        text.resize(room);
}

void AppendDriveSpaceLine(std::string& text, size_t room, LPCSTR path)
{
    std::string root;
    // 64-bit kilobytes: a LONG count of kilobytes ends at 2 TiB.
    std::int64_t freeBytes = 0, totalBytes = 0;
    if (path[0] == '\\' && path[1] == '\\') {
        const std::string p(path);
        size_t cut = p.find('\\', 2);
        cut = cut == std::string::npos ? p.size() : p.find('\\', cut + 1);
        root = p.substr(0, cut == std::string::npos ? p.size() : cut) + "\\";

    } else {
        char letter = path[0];
        if (letter >= 'A' && letter <= 'Z')
            letter = static_cast<char>(letter + 32);
        root = std::string(1, letter) + ":\\";
    }
    const bool known = FsDiskSpace(root.c_str(), freeBytes, totalBytes);
    LastFileError = 0;
    if (!known)
        return;
    char freeText[40], totalText[40];
    FormatThousands64(freeBytes / 1024, freeText);
    FormatThousands64(totalBytes / 1024, totalText);
    std::string add = "\r\n" + root + " :  " + freeText + " " + LangStr(1451) + LangStr(1520) + totalText + " " +
                      LangStr(1451) + LangStr(1521);
    text += add;
    if (text.size() > room)
        text.resize(room);
}

// ---- the occupied-space command ----

namespace {

std::int64_t RoundedTo(std::int64_t size, DWORD cluster)
{
    if (cluster == 0)
        return size;
    return (size + cluster - 1) / cluster * static_cast<std::int64_t>(cluster);
}

}  // namespace

bool SumListedEntriesUnder(BYTE side, LPCSTR prefix, std::int64_t& bytes, DWORD& files, DWORD& /*unused*/,
                           std::int64_t& targetRounded, DWORD /*unusedValue*/, DWORD targetCluster)
{
    const tfilecollection* list = PanelFileList(side);
    if (list == nullptr)
        return false;
    const size_t prefixLength = std::strlen(prefix);
    for (int i = 0; i < list->Count(); ++i) {
        const tfileitem* entry = list->At(i);
        if ((entry->Attr & 0x10) != 0)
            continue;
        if ((entry->Attr & 0x06 & ~ShowHiddenSystem) != 0)
            continue;
        std::string dir = entry->Name;
        const size_t slash = dir.rfind('\\');
        if (slash == std::string::npos)
            continue;
        dir.resize(slash);
        if (dir.size() >= 2 && dir[1] == ':')
            dir.erase(0, 2);
        if (!dir.empty() && dir[0] == '\\')
            dir.erase(0, 1);
        if (dir.size() < prefixLength || strncasecmp(dir.c_str(), prefix, prefixLength) != 0)
            continue;
        if (dir.size() > prefixLength && dir[prefixLength] != '\\')
            continue;
        ++files;
        bytes += static_cast<std::int64_t>(entry->Size());
        if (targetCluster != 0)
            targetRounded += RoundedTo(static_cast<std::int64_t>(entry->Size()), targetCluster);
    }
    return true;
}

void CalcOccupiedSpace(HWND main, bool cursorEntryOnly)
{
    const PanelSide side = ActivePanel;
    tfilecollection* list = PanelFileList(side);
    const bool archivePanel = list != nullptr && list->ArchiveKind != 0;
    SetErrorMode(0x8001);
    if (SelectCursorEntryIfNone(main, side, list) < 0)
        return;
    std::int64_t bytes = 0, sourceRounded = 0, targetRounded = 0;
    DWORD files = 0, directories = 0;
    SetMouseCursor(IDC_WAIT);
    const std::string otherPath = GetPanelPath(OtherSide(side));
    DWORD targetCluster = FsClusterSize(otherPath.c_str());
    if (targetCluster == 0xFFFFFFFF)
        targetCluster = 0;
    const std::string path = GetPanelPath(side);
    DWORD sourceCluster = 0;
    if (!archivePanel && !path.empty()) {
        FsChDirPath(path.c_str());
        if (LastFileError != 0) {
            MessageBeep(0);
            UndoCursorEntrySelection(side);
            SetMouseCursor(IDC_ARROW);
            return;
        }
        sourceCluster = FsClusterSize(path.c_str());
        if (sourceCluster == 0xFFFFFFFF)
            sourceCluster = 0;
    }
    const int caret = PanelListCaretIndex(side);
    for (int i = 0; list != nullptr && i < list->Count() && i < PanelListCount(side); ++i) {
        if (cursorEntryOnly ? i != caret : !PanelListIsSelected(side, i))
            continue;
        const tfileitem* entry = list->At(i);
        if ((entry->Attr & 0x10) == 0) {
            const auto size = static_cast<std::int64_t>(entry->Size());
            ++files;
            bytes += size;
            sourceRounded += RoundedTo(size, sourceCluster);
            targetRounded += RoundedTo(size, targetCluster);
            continue;
        }
        if (entry->Name == "..")
            continue;
        ++directories;
        if (archivePanel) {
            DWORD unused = 0;
            SumListedEntriesUnder(side, entry->Name.c_str(), bytes, files, unused, targetRounded, 0, targetCluster);
        } else if (!CountDirectoryTree(EntryFullName(path, entry->Name).c_str(), "", bytes, files, directories, sourceRounded,
                                       targetRounded, sourceCluster, targetCluster, false)) {
            SetMouseCursor(IDC_ARROW);
            UndoCursorEntrySelection(side);
            return;
        }
    }
    if (archivePanel)
        directories = 0;
    std::string report;
    FormatOccupiedSpace(report, 512, bytes, files, directories, sourceRounded, sourceCluster, targetRounded,
                        targetCluster, PanelState[side].ViewMode == vmTree);
    report += "\r\n";
    AppendDriveSpaceLine(report, 512, path.c_str());
    if (!otherPath.empty() && !path.empty() &&
        (std::tolower(static_cast<unsigned char>(otherPath[0])) != std::tolower(static_cast<unsigned char>(path[0])) ||
         path.rfind("\\\\", 0) == 0))
        AppendDriveSpaceLine(report, 512, otherPath.c_str());
    SetMouseCursor(IDC_ARROW);
    MessageBox(main, report.c_str(), kApplicationTitle, MB_ICONINFORMATION);
    UndoCursorEntrySelection(side);
}
