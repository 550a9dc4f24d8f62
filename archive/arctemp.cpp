// Temporary folders, extraction to temp and watched copies.
#include "archive/arctemp.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <span>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "archive/arccmds.h"
#include "archive/arctype.h"
#include "archive/extops.h"
#include "archive/packdrivers.h"
#include "archive/packset.h"
#include "archive/unpackdispatch.h"
#include "foundation/fileio.h"
#include "foundation/watchlist.h"
#include "foundation/mainprocs.h"
#include "foundation/registrations.h"
#include "foundation/strtable.h"
#include "foundation/treequeue.h"
#include "platform/host/hostnames.h"
#include "platform/host/hostpath.h"
#include "platform/host/safeopen.h"
#include "platform/win16/msgbox.h"

namespace {

constexpr int MaxNumberedFolders = 200;

std::string WithSlash(std::string folder)
{
    if (FsIsDirectory(folder.c_str()))
        folder += '\\';
    return folder;
}

std::string MadeFolder(const std::string& name)
{
    FsMkDir(name.c_str());   // an existing folder is fine
    return WithSlash(name);
}

// Removes everything below the open folder fd (whose Windows path is folder); links and files
// are unlinked, folders emptied and removed and reported to the directory-tree files, nothing is
// followed. False at the first error.
bool EmptyFolderAt(int fd, const std::string& folder)
{
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        close(fd);
        return false;
    }
    bool ok = true;
    while (ok) {
        errno = 0;
        const dirent* e = readdir(dir);
        if (e == nullptr) {
            ok = errno == 0;
            break;
        }
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        struct stat st {};
        if (fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            break;
        }
        if (S_ISDIR(st.st_mode)) {
            const std::string sub = folder + '\\' + kvhost::WindowsNameOf(e->d_name);
            const int subFd = openat(dirfd(dir), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            ok = subFd >= 0 && EmptyFolderAt(subFd, sub) && unlinkat(dirfd(dir), e->d_name, AT_REMOVEDIR) == 0;
            if (ok)
                TreeDirRemoved(sub.c_str());
        } else {
            ok = unlinkat(dirfd(dir), e->d_name, 0) == 0;
        }
    }
    closedir(dir);
    return ok;
}

// A tree below the program's temporary folder, held for deleting: the folder it lies in, opened
// without following a link on the way, and its name there. What is then deleted is found through
// that folder, so a link put in the tree's place or on its way meanwhile is never followed.
struct HeldTree {
    kvhost::FolderHandle parent;
    std::string name;
    std::string path;   // the tree's Windows path, without a trailing "\"
};

// The tree a path names when it may be deleted: a folder strictly below the temporary folder.
std::optional<HeldTree> HoldTempTree(std::string path)
{
    while (path.size() > 3 && path.back() == '\\')
        path.pop_back();
    if (path.size() <= 3 || path[1] != ':' || path[2] != '\\' || !IsInsideTempFolder(path.c_str()))
        return std::nullopt;
    const kvhost::HostPathBelow place = kvhost::ResolveBelow(ProgramTempFolder(), path);
    if (place.error != 0 || place.below.empty())
        return std::nullopt;
    HeldTree tree;
    const std::span<const std::string> above(place.below.data(), place.below.size() - 1);
    if (kvhost::OpenFolderBelow(place.root, above, false, tree.parent) != 0)
        return std::nullopt;
    tree.name = place.below.back();
    tree.path = path;
    return tree;
}

// Empties the held tree; false when it is no folder (a link is none) or something stayed.
bool EmptyHeldTree(const HeldTree& tree)
{
    const int fd = openat(tree.parent.Fd(), tree.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return fd >= 0 && EmptyFolderAt(fd, tree.path);
}

// The folder a copy goes into: the temporary folder itself while no file of the copy's name is
// there, else a new folder of its own in it (another archive's member of the same name may be
// watched there), so that every copy keeps its own text and goes back to its own archive. Empty
// when no folder can be made.
std::string CopyFolderFor(const std::string& folder, const std::string& copy)
{
    if (!FileExistsFind((folder + copy).c_str()))
        return folder;
    for (int n = 1; n < 10000; ++n) {
        const std::string name = folder + "~" + std::to_string(n);
        if (FileExistsFind(name.c_str()))
            continue;
        FsMkDir(name.c_str());
        return LastFileError == 0 ? name + '\\' : std::string();
    }
    return {};
}

}  // namespace

bool RepackWatchedCopy(tdeleteitem& entry, const char* sourcePath)
{
    std::string archive = sourcePath ? sourcePath : "";
    std::string inner;
    if (entry.SourcePath.size() > archive.size()) {
        inner = entry.SourcePath.substr(archive.size());
        while (!inner.empty() && (inner[0] == '\\' || inner[0] == '/'))
            inner.erase(0, 1);
    }
    // The copy's name in the archive is kept beside it (DisplayName), its folder is the rest:
    // a copy in a folder of its own goes back under its name alone.
    const std::string& copy = entry.CopyName;
    const std::string& name = entry.DisplayName;
    if (!name.empty() && copy.size() > name.size() + 1 && copy[copy.size() - name.size() - 1] == '\\' &&
        strcasecmp(copy.c_str() + copy.size() - name.size(), name.c_str()) == 0)
        return RepackChangedFile(name, archive, inner, 0, entry.ExtraPath, copy.substr(0, copy.size() - name.size()));
    std::string relative = copy;
    const std::string kv = GetArchiveTempDir();
    if (relative.size() > kv.size() && strncasecmp(relative.c_str(), kv.c_str(), kv.size()) == 0)
        relative.erase(0, kv.size());
    return RepackChangedFile(relative, archive, inner, 0, entry.ExtraPath);
}

std::string GetArchiveTempDir()
{
    const std::string name = ArchiveTempDirName();
    return name.empty() ? name : MadeFolder(name);
}

std::string GetSecondTempDir()
{
    const std::string name = ArchiveTempDirName();
    return name.empty() ? name : MadeFolder(name + "_");
}

bool MakeUniqueTempDir(std::string& folder)
{
    const std::string base = ArchiveTempDirName();
    folder.clear();
    if (base.empty())
        return false;
    for (int n = 0; n < MaxNumberedFolders; ++n) {
        const std::string name = base + std::to_string(n);
        if (FileExistsFind(name.c_str()))
            continue;
        FsMkDir(name.c_str());
        folder = WithSlash(name);
        return LastFileError == 0;
    }
    return false;
}

bool DeleteTreeContents(const std::string& path)
{
    const std::optional<HeldTree> tree = HoldTempTree(path);
    return tree && EmptyHeldTree(*tree);
}

bool DeleteTempTree(const std::string& path) { return DeleteTreeContents(path); }

bool RemoveTempTree(const std::string& path)
{
    const std::optional<HeldTree> tree = HoldTempTree(path);
    return tree && EmptyHeldTree(*tree) && unlinkat(tree->parent.Fd(), tree->name.c_str(), AT_REMOVEDIR) == 0;
}

bool ExtractToTemp(std::uint64_t headerOffset, std::string& spec, bool second, bool keepPath)
{
    const std::size_t slash = spec.find('/');
    if (slash == std::string::npos)
        return false;
    std::string archive = spec.substr(0, slash);
    const std::string member = spec.substr(slash + 1);
    const std::size_t cut = member.rfind('\\');
    const std::string copy = keepPath || cut == std::string::npos ? member : member.substr(cut + 1);
    const std::string base = second ? GetSecondTempDir() : GetArchiveTempDir();
    spec.clear();
    if (base.empty() || base.back() != '\\')
        return true;
    const std::string folder = CopyFolderFor(base, copy);
    if (folder.empty())
        return true;
    const std::string target = folder + copy;
    const PackerTypeCode type = GetArchiveType(archive.c_str());
    HWND progress = 0;
    FsHandle kept = FsNoHandle;
    const UnpackResult r =
        UnpackArchiveFile(type, archive.data(), member.c_str(), target.c_str(), 0x20, headerOffset, progress, 27, kept);
    if (r != UnpackBusy)
        DoneUnpackArchive(type, kept);
    if (r == UnpackOk)
        spec = "\t" + target;
    return true;
}

namespace {

std::string FullCopyPath(const std::string& copyName)
{
    if ((copyName.size() >= 2 && copyName[1] == ':') || copyName.rfind("\\\\", 0) == 0)
        return copyName;
    return GetArchiveTempDir() + copyName;
}

}  // namespace

std::optional<kvhost::FileStamp> StampOfFile(const std::string& path)
{
    const std::optional<std::string> host = kvhost::HostPathOf(path);
    return host ? kvhost::StampOf(*host) : std::nullopt;
}

CopyStamp StampCopy(const std::string& copyName)
{
    SearchRecord rec {};
    FsFindFirst(FullCopyPath(copyName).c_str(), 55, rec);
    const bool found = LastFileError == 0;
    FsFindClose(rec);
    if (!found)
        return CopyStamp{};
    return CopyStamp{rec.Time, rec.SizeLow, StampOfFile(FullCopyPath(copyName))};
}

void WatchArchiveCopy(int startResult, HANDLE program, const std::string& copyName, const CopyStamp& before,
                      const std::string& path, const std::string& password, const std::string& displayName,
                      bool programIsWindow)
{
    (void)password;
    const std::string full = FullCopyPath(copyName);
    std::string source = path;
    while (source.size() > 3 && source.back() == '\\')
        source.pop_back();
    if (startResult > 32) {
        WatchTempFile(full.c_str(), program, source.c_str(), before.time, before.size, before.identity,
                      programIsWindow);
        // The copy's own name in the archive: its folder may be one of its own (CopyFolderFor).
        if (!TempFileWatchList.empty() && TempFileWatchList.back()->CopyName == full)
            TempFileWatchList.back()->DisplayName = displayName;
        return;
    }
    // The program never ran: the copy and its emptied folders go now, up to TEMP\_kv itself.
    if (!IsInsideTempFolder(full.c_str()))
        return;
    FsDeleteFile(full.c_str(), false);
    if (LastFileError != 0)
        return;
    const std::string kv = ArchiveTempDirName();
    std::string dir = full;
    for (std::size_t at = dir.rfind('\\'); at != std::string::npos && at >= kv.size(); at = dir.rfind('\\')) {
        dir.resize(at);
        if (dir.size() < kv.size())
            break;
        FsChDir("\\");
        FsRmDir(dir.c_str());
        if (LastFileError != 0)
            break;
        TreeDirRemoved(dir.c_str());
    }
    FsChDir("\\");
}

std::string TempCopyFolder(const std::string& copyName)
{
    const std::string base = GetArchiveTempDir();
    if (base.empty() || base.back() != '\\')
        return {};
    return CopyFolderFor(base, copyName);
}

void WatchArchiveInPanel(const std::string& copy, const std::string& panelPath, PanelSide side, int archivePathLen,
                         const std::string& name, const std::optional<kvhost::FileStamp>& outerBefore)
{
    std::string source = panelPath;
    while (source.size() > 3 && source.back() == '\\')
        source.pop_back();
    const CopyStamp stamp = StampCopy(copy);
    WatchTempFile(copy.c_str(), 0, source.c_str(), stamp.time, stamp.size, stamp.identity);
    if (TempFileWatchList.empty() || TempFileWatchList.back()->CopyName != copy)
        return;
    tdeleteitem& entry = *TempFileWatchList.back();
    // No program: the copy lives as long as the panel shows it (State - 100 is the outer
    // archive's path length, Kind the panel).
    entry.Program = 0;
    entry.State = static_cast<WORD>(archivePathLen + 100);
    entry.Kind = static_cast<BYTE>(side & 1);
    entry.DisplayName = name;
    entry.SourceIdentity = outerBefore;
}

bool RepackChangedFile(const std::string& copyName, const std::string& archive, const std::string& innerFolder,
                       HWND window, const std::string& password, const std::string& copyFolder)
{
    const PackerTypeCode type = GetArchiveType(archive.c_str());
    auto unsupported = [&] {
        char text[260] = {};
        LoadBuiltinText(1348, text, sizeof text - 1);   // "Function not supported!"
        MessageBox(window, text, nullptr, MB_OK | MB_ICONEXCLAMATION);
        return false;
    };
    if (!IsSupportedPackerType(type))
        return unsupported();
    const std::string folder = copyFolder.empty() ? GetArchiveTempDir() : copyFolder;
    const std::string source = folder + copyName;
    std::string entry = innerFolder.empty() ? copyName : innerFolder + "\\" + copyName;
    if (!entry.empty() && entry.back() == '.')
        entry.pop_back();
    PackDriverArgs a;
    a.Mode = 1;
    a.Archive = archive;
    a.WithPaths = true;
    a.Recurse = true;
    a.Window = window;
    a.SingleName = entry;
    a.SingleSource = source;
    a.OpenOption = 1;
    if (type == PackerZip && password.empty() && ReadPackerInt("InternalZip", 1) != 0)
        return RunPackZip(a) == 0;
    if (type == PackerTar)
        return RunPackTar(a, PackerTar) == 0;
    if (!innerFolder.empty() && type != PackerRar)
        return unsupported();
    if (type == PackerGz) {
        a.WithPaths = false;
        a.Recurse = false;
        a.SingleName.clear();
        a.SingleSource = source;
        if (!a.SingleSource.empty() && a.SingleSource.back() == '.')
            a.SingleSource.pop_back();
        return RunPackGzip(a) == 0;
    }
    // The other kinds go to their outside packer, run in TEMP\_kv\ so the copy's inner path is kept.
    return ExternalRepack(type, copyName, archive, innerFolder, window, password, folder);
}

void InstallArchiveTempHooks()
{
    TArchiveServices& services = ArchiveServices();
    services.removeTempTree = [](const std::string& windowsPath) { return RemoveTempTree(windowsPath); };
}
