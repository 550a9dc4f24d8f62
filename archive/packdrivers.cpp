/*
 * Packs files into ZIP, TAR, TGZ and GZ archives and puts the result in place of the old archive.
 * ZIP and TAR share one driver, which opens the old archive as a list of entries, changes that
 * list as the command asks, writes a whole new archive from it under another name and then renames
 * that onto the archive's name. GZ has a driver of its own, which streams a single file but uses
 * the same naming, replacing and reporting steps. Sources of a move are deleted after the archive
 * stands under its final name, so a failure before that leaves them in place.
 */
#include "archive/packdrivers.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "foundation/timefuncs.h"
#include "archive/arctemp.h"
#include "archive/codecbind.h"
#include "archive/packentry.h"
#include "archive/packset.h"
#include "archive/tarpack.h"
#include "archive/unzip.h"
#include "foundation/general.h"
#include "foundation/generalmisc.h"
#include "foundation/settings.h"
#include "foundation/strtable.h"
#include "platform/host/hostcopy.h"
#include "platform/host/hostlink.h"
#include "platform/host/hostpath.h"
#include "platform/win16/messages.h"
#include "foundation/mainmsgs.h"
#include "foundation/mainport.h"
#include "foundation/registrations.h"
#include "foundation/treequeue.h"
#include "platform/win16/profile.h"

// ---- constants ----

namespace {

// In bytes: with less than this free on a removable drive, TempArchiveName puts the new archive
// elsewhere.
constexpr std::int64_t RemovableFreeFloor = 3000000;
// CopyNewArchive moves this many bytes at a time, and looks for a cancel after each block.
constexpr std::size_t CopyBlock = 32768;

// ---- file-local helpers ----

std::string PackText(int number)
{
    // The buffer starts zeroed and its last byte is kept out of the load, so the text ends in a
    // zero even when it fills the rest.
    char buffer[512] = {};
    LoadBuiltinText(number, buffer, sizeof buffer - 1);
    return buffer;
}

// Puts arg in place of the first "%s" of a built-in text. The text is searched rather than used as
// a printf format, so a '%' in a file name such as "100%.zip" stays as it is, and a text without
// "%s" comes back unchanged.
std::string Format(int number, const std::string& arg)
{
    char out[1024];
    std::snprintf(out, sizeof out, "%s", PackText(number).c_str());
    std::string t = out;
    std::size_t at = t.find("%s");
    if (at != std::string::npos)
        t.replace(at, 2, arg);
    return t;
}

// A box the user only acknowledges: the text with a caption (empty: the program's title), the
// exclamation icon.
Notice PackNotice(const std::string& text, const std::string& caption, bool beep = false)
{
    return Notice{text, caption, NoticeIcon::Warning, beep};
}

// Reads a key of the "Packer" section as text; a missing key gives an empty string, and the value
// is cut to what a MAX_PATH buffer holds.
std::string PackerString(const char* key)
{
    char buffer[MAX_PATH] = {};
    GetPrivateProfileString("Packer", key, "", buffer, sizeof buffer, SettingsFilePath);
    return buffer;
}

// The archive path completed: relative to the base folder (else the current one; a leading '\'
// dropped).
std::string CompleteArchivePath(const std::string& archive, const std::string& baseFolder)
{
    // An absolute path is taken as given. Otherwise "a.zip" with base folder "D:\x" becomes
    // "D:\x\a.zip", and a base that already ends in '\' gets no second one.
    if (IsAbsolutePath(archive.c_str()))
        return archive;
    std::string rel = archive;
    if (!rel.empty() && rel[0] == '\\')
        rel.erase(0, 1);
    std::string base = baseFolder;
    if (base.empty()) {
        char current[MAX_PATH] = {};
        FsGetDir(current, 0, sizeof current);
        base = current;
    }
    if (!base.empty() && base.back() != '\\')
        base += '\\';
    return base + rel;
}

// Looks up a file and hands back its size and attributes. A folder of that name counts as not
// found, and then size and attr keep their old values, so callers set them beforehand. The search
// is closed on both outcomes.
bool FindFile(const std::string& path, std::int64_t& size, BYTE& attr)
{
    SearchRecord rec {};
    FsFindFirst(path.c_str(), 0x37, rec);
    bool ok = LastFileError == 0 && !(rec.Attr & faDirectory);
    if (ok) {
        size = std::int64_t(rec.Size());
        attr = rec.Attr;
    }
    FsFindClose(rec);
    return ok;
}

// Probes whether an existing archive can be replaced by opening it for reading and writing with
// exclusive sharing, then closing it at once. The answer holds for that moment; the replace at the
// end still checks its own result.
bool CanWriteExisting(const std::string& path)
{
    FsHandle h = FsOpen(path.c_str(), fmOpenReadWrite | fmShareExclusive);
    if (LastFileError != 0)
        return false;
    FsClose(h);
    return true;
}

// The folder set under InternalzipTemp, with environment variables expanded. A value that is not
// an existing folder gives an empty string, which TempArchiveName takes as a request for a system
// temporary name instead.
std::string AlternativeFolder()
{
    char folder[MAX_PATH] = {};
    std::snprintf(folder, sizeof folder, "%s", PackerString("InternalzipTemp").c_str());
    ExpandEnvironmentVars(folder, sizeof folder);
    return FsIsDirectory(folder) ? std::string(folder) : std::string();
}

// The upper-case drive letter, so that "c:\a" and "C:\b" compare as the same drive, or 0 for a
// path without one. TempArchiveName keeps the new file beside the target in the 0 case, so the
// comparison of both then finds 0 on both sides.
char DriveOf(const std::string& path)
{
    if (path.size() >= 2 && path[1] == ':')
        return char(std::toupper(BYTE(path[0])));
    return 0;
}

// Makes the file's data durable before it is renamed over the old archive.
bool SyncHostFile(const std::string& hostPath)
{
    int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    // The folder is synced as well, because a file's name is kept in its folder and is not made
    // durable by syncing the file. The result speaks for the file alone: a folder that cannot be
    // opened or synced does not make the call fail.
    std::string dir = hostPath.substr(0, hostPath.find_last_of('/') + 1);
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return ok;
}

// The one-step replace: the new file takes the old archive's name by rename(2), which puts it in
// place atomically; at no moment is there no archive under that name. Stand-in for the delete
// and rename of the DOS file functions, which would leave a window without the archive.
// The name with extension, else the first free one with '#' at its end ("a.zi#", "a.z#0", ...).
bool FreeHashedName(std::string& target, const char* extension)
{
    // The last dot counts as the start of an extension when it follows the last '\' or ':'. In
    // "C:\a.b\file" the dot belongs to the folder, so nothing is cut and the extension is appended
    // to "file".
    std::size_t slash = target.find_last_of("\\:");
    std::size_t dot = target.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        target.resize(dot);
    target += std::string(".") + extension;
    if (!FsExists(target.c_str()))
        return true;
    // The tries work backwards into the extension: for "a.zip" they are "a.zi#", then "a.z#0" to
    // "a.z#Z", then "a.#AA" to "a.#ZZ". The positions n - 1 to n - 3 stay within the extension as
    // long as it has three characters, as those passed in this program part do.
    std::string t = target;
    const std::size_t n = t.size();
    t[n - 1] = '#';
    if (!FsExists(t.c_str()))
        return (target = t), true;
    t[n - 2] = '#';
    for (const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"; *digits; ++digits) {
        t[n - 1] = *digits;
        if (!FsExists(t.c_str()))
            return (target = t), true;
    }
    t[n - 3] = '#';
    for (char x = 'A'; x <= 'Z'; ++x)
        for (char y = 'A'; y <= 'Z'; ++y) {
            t[n - 2] = x;
            t[n - 1] = y;
            if (!FsExists(t.c_str()))
                return (target = t), true;
        }
    return false;
}

// A fresh private name beside target, of the form that tells its writing process: an archive is
// written there whole and only then renamed onto its name, so a pack killed on the way leaves no
// broken archive under that name, and the next write into the folder (this one first) removes
// what a killed pack left there.
bool PrivateNameBeside(std::string& target)
{
    const std::size_t slash = target.find_last_of("\\:");
    const std::string name = kvhost::LeftCopyName();
    // Without a folder part, or without a name to use, target is left unchanged and the caller
    // gets false.
    if (slash == std::string::npos || name.empty())
        return false;
    // The sweep needs the path while it still names the archive, so it runs before target is
    // overwritten.
    kvhost::SweepLeftCopiesBeside(target);
    target = target.substr(0, slash + 1) + name;
    return !FsExists(target.c_str());
}

// Renames from onto to, replacing what is there. The data is synced before the rename, so that the
// name cannot come to point at contents that are not yet on disk, and a failed sync leaves the old
// file alone. The sync afterwards makes the changed folder entry durable; its result is not used,
// as the rename has happened by then.
bool RenameOver(const std::string& from, const std::string& to)
{
    auto hf = kvhost::HostPathOf(from);
    auto ht = kvhost::HostPathOf(to);
    if (!hf || !ht || !SyncHostFile(*hf))
        return false;
    if (::rename(hf->c_str(), ht->c_str()) != 0)
        return false;
    SyncHostFile(*ht);
    return true;
}

// An empty path stands for no file and is skipped; a failed delete is not reported.
void DeleteFileQuietly(const std::string& path)
{
    if (!path.empty())
        FsDeleteFile(path.c_str(), false);
}

// Puts a new archive written under a private name onto its own name, which must still be free:
// synced first, so that a crash afterwards finds it whole. 0 or -1 (reported, the file deleted).
int PlaceNewArchive(EngineRun& run, const std::string& newFile, const std::string& target)
{
    const std::optional<std::string> host = kvhost::HostPathOf(newFile);
    // A file without a host path, or one that cannot be synced, is not renamed at all and is
    // reported with error 29; otherwise the number shown is the one the rename returned.
    const WORD error = host && SyncHostFile(*host) ? kvhost::RenameToExactName(newFile, target, false) : WORD(29);
    if (error == 0)
        return 0;
    DeleteFileQuietly(newFile);
    run.Report(PackNotice(Format(1134, newFile) + " Error " + std::to_string(error), newFile));
    return -1;
}

// The moved folders of the list (from the last to the first), removed when empty.
void RemoveMovedFolders(const PackDriverArgs& a)
{
    if (!a.List)
        return;
    // Going backwards takes a subfolder before its parent when the list names the parent first:
    // with "a" and then "a\b", "a\b" goes first and "a" can then be empty. A folder that still
    // holds something stays, and the tree is told just of those that were removed.
    for (auto it = a.List->rbegin(); it != a.List->rend(); ++it) {
        if (!(it->Attr & faDirectory))
            continue;
        std::string path = IsAbsolutePath(it->Name.c_str()) ? it->Name : a.SourceFolder + "\\" + it->Name;
        if (RemoveCheckedEmptyFolder(path) == 0)
            TreeDirRemoved(path.c_str());
    }
}

void FinishSourceFolder(const PackDriverArgs& a)
{
    // A path of three characters or fewer, such as the drive root "C:\", is not accepted for
    // removal.
    if (!a.DeleteSourceFolder || a.SourceFolder.size() <= 3)
        return;
    // The temporary source folder of a pack out of an archive: removed only inside the private
    // temporary folder, never through a link.
    FsChDir("C:\\");
    if (RemoveTempTree(a.SourceFolder))
        TreeDirRemoved(a.SourceFolder.c_str());
}

// The name of an entry in the archive for a list entry (with or without paths).
std::string EntryNameFor(const PackListEntry& e, bool withPaths, bool& absolute)
{
    std::string name = e.Name;
    absolute = false;
    // Without paths a file keeps the part behind its last '\', and a folder gets an empty name,
    // since it has no place in a flat archive.
    if (!withPaths) {
        std::size_t cut = name.find_last_of('\\');
        if (e.Attr & faDirectory)
            return std::string();
        return cut == std::string::npos ? name : name.substr(cut + 1);
    }
    // The drive is dropped so that the stored name is relative: "C:\dir\f" becomes "dir\f" and
    // "C:f" becomes "f".
    if (name.size() >= 2 && name[1] == ':')
        return name.substr(name.size() > 2 && name[2] == '\\' ? 3 : 2);
    // A network path loses its server but keeps the share: "\\srv\share\f" becomes "share\f". A
    // bare "\\srv" leaves an empty name.
    if (name.rfind("\\\\", 0) == 0) {
        absolute = true;
        std::size_t server = name.find('\\', 2);
        return server == std::string::npos ? std::string() : name.substr(server + 1);
    }
    return name;
}

// The driver's run is the writers' context while the driver runs.
struct PackRunScope {
    // The destructor clears the pointer on every way out of the driver, so ZipState does not keep
    // the address of a run that has ended. Copying is deleted because the end of a copy would
    // clear it while the driver is still running.
    explicit PackRunScope(EngineRun& run) { ZipState.Run = &run; }
    ~PackRunScope() { ZipState.Run = nullptr; }
    PackRunScope(const PackRunScope&) = delete;
    PackRunScope& operator=(const PackRunScope&) = delete;
};

// Writer calls of one kind of archive, so that one driver body serves ZIP and TAR.
struct WriterOps {
    // Chooses which of the two lists the calls below go to. PackInternal opens that one and leaves
    // the other null; the destructor hands both to their free functions, so an early return needs
    // no cleanup.
    bool zip = true;
    tzipcollection* zl = nullptr;
    ttarcollection* tl = nullptr;
    ~WriterOps()
    {
        ZipFreeList(zl);
        TarFreeList(tl);
    }
    PackResult AddFile(const std::string& src, const std::string& name, std::int64_t size, DWORD t, BYTE attr)
    {
        return zip ? ZipAddFile(zl, src.c_str(), name.c_str(), size, t, attr, -1)
                   : TarAddFile(tl, src.c_str(), name.c_str(), size, t, attr, -1);
    }
    PackResult AddLink(const std::string& src, const std::string& name, const PackLink& link, DWORD t)
    {
        return zip ? ZipAddLink(zl, src.c_str(), name.c_str(), link, t, -1)
                   : TarAddLink(tl, src.c_str(), name.c_str(), link, t, -1);
    }
    // Adds a folder, and what lies in it if recurse is set. The size of what is added goes into
    // total, which PackInternal later holds against the size limit.
    PackResult AddPath(const std::string& src, const std::string& name, DWORD t, BYTE attr, bool recurse, bool paths,
                       bool use83, std::int64_t& total)
    {
        return zip ? ZipAddPath(zl, src.c_str(), name.c_str(), t, attr, recurse, paths, -1, use83, total)
                   : TarAddPath(tl, src.c_str(), name.c_str(), t, attr, recurse, paths, -1, use83, total);
    }
    PackResult RemoveEntry(const std::string& n)
    {
        return zip ? ZipRemoveEntry(zl, n.c_str()) : TarRemoveEntry(tl, n.c_str());
    }
    PackResult RemoveByPrefix(const std::string& n)
    {
        return zip ? ZipRemoveByPrefix(zl, n.c_str()) : TarRemoveByPrefix(tl, n.c_str());
    }
    PackResult RemoveAt(std::int64_t at) { return zip ? ZipRemoveEntryAt(zl, at) : TarRemoveEntryAt(tl, at); }
    // A list can still be null when nothing was put in it, so null counts as empty.
    bool Empty() const { return zip ? (!zl || zl->Count() == 0) : (!tl || tl->Count() == 0); }
    bool Nil() const { return zip ? !zl : !tl; }
};

// Puts a name below the folder inside the archive: "docs" and "a.txt" give "docs\a.txt". A
// separator of either kind at the end of inner is kept and not doubled.
std::string JoinInner(const std::string& inner, const std::string& name)
{
    if (inner.empty())
        return name;
    std::string s = inner;
    if (s.back() != '\\' && s.back() != '/')
        s += '\\';
    return s + name;
}

// Whether the entry at path is a symbolic link now (read as the link it is, never followed):
// such an entry is stored as a link, whatever the list said it was.
bool IsLinkNow(const std::string& path, PackLink& link)
{
    return kvhost::ReadLinkOf(path, link.text, link.identity) == 0;
}

// Steps 8 and 9: the list changes of one command.
int BuildList(const PackDriverArgs& a, WriterOps& w, bool adding, std::int64_t& total)
{
    const bool use83 = ReadPackerInt("Zip83Name", 0) != 0;
    // Without a list the command concerns one entry, told apart by mode and source: adding with a
    // source packs that file under SingleName, adding without one creates a folder entry dated
    // now, delete removes SingleName, and what remains is a rename, which is passed on for ZIP
    // while a TAR list stays as it is.
    if (!a.List) {
        if (adding && !a.SingleSource.empty()) {
            std::int64_t size = 0;
            BYTE attr = 0;
            SearchRecord rec {};
            FsFindFirst(a.SingleSource.c_str(), 0x37, rec);
            // The outcome is saved right after the search, before another file call can set
            // LastFileError anew.
            const bool found = LastFileError == 0;
            DWORD t = rec.Time;
            size = std::int64_t(rec.Size());
            attr = rec.Attr;
            FsFindClose(rec);
            if (!found)
                return PackSourceOpen;
            // A copy swapped for a link is packed back as that link, never as what it names.
            if (PackLink link; IsLinkNow(a.SingleSource, link))
                return w.AddLink(a.SingleSource, JoinInner(a.InnerFolder, a.SingleName), link, t);
            // The limit is tested after the link check, because a link is stored as its text and
            // the size found by the search does not matter for it.
            if (size >= PackMaxFileSize)
                return PackTooLarge;
            total += size;
            return w.AddFile(a.SingleSource, JoinInner(a.InnerFolder, a.SingleName), size, t, attr);
        }
        if (adding) {
            const DWORD t = UnixToDosTime(std::int64_t(std::time(nullptr)), true);
            return w.AddFile("", JoinInner(a.InnerFolder, a.SingleName), 0, t, faDirectory);
        }
        if (a.Mode == PackModeDelete)
            return w.RemoveEntry(a.SingleName);
        return w.zip ? ZipRenameEntries(w.zl, a.SingleName.c_str(), a.SingleSource.c_str()) : PackOk;
    }
    int n = 0;
    for (const PackListEntry& e : *a.List) {
        // Every 16th entry lets waiting messages through, so that a click on Cancel can arrive
        // while a long list is worked off; the cancel itself is looked for at each entry.
        if (++n % 16 == 0)
            PumpMessages();
        if (PackRun().Cancelled())
            return PackCancelled;
        // With Zip83Name set, the short name is used both to find the source and to name the
        // entry. An entry without a short name falls back to its long one.
        std::string name = (use83 && !e.SecondName.empty()) ? e.SecondName : e.Name;
        PackListEntry shown = e;
        shown.Name = name;
        bool absolute = false;
        const bool abs = IsAbsolutePath(name.c_str());
        // A relative name is looked for below the source folder. An absolute one gets no prefix,
        // and neither does a relative one when the source folder is empty, so that no lone '\' is
        // put in front.
        const std::string prefix = abs ? std::string() : a.SourceFolder + (a.SourceFolder.empty() ? "" : "\\");
        const std::string inArchive = EntryNameFor(shown, a.WithPaths, absolute);
        if (adding) {
            // The link test has to come before the folder test: a link marked as a folder in the
            // list would otherwise be walked into, and the files behind it packed.
            if (PackLink link; IsLinkNow(prefix + name, link)) {
                if (PackResult r = w.AddLink(prefix + name, JoinInner(a.InnerFolder, inArchive), link, e.Time))
                    return r;
            } else if (e.Attr & faDirectory) {
                if (PackResult r = w.AddPath(prefix + name, JoinInner(a.InnerFolder, inArchive), e.Time, e.Attr,
                                             a.Recurse, a.WithPaths, use83, total))
                    return r;
            } else {
                // Code 6 is one of the numbers that PackErrorTextNumber translates, here to text
                // 1125.
                if (std::int64_t(e.Size) >= PackMaxFileSize)
                    return FsIsDirectory(a.SourceFolder.c_str()) || abs ? PackTooLarge : 6;
                total += std::int64_t(e.Size);
                if (PackResult r = w.AddFile(prefix + name, JoinInner(a.InnerFolder, inArchive), std::int64_t(e.Size),
                                             e.Time, e.Attr))
                    return r;
            }
        } else if (e.Attr & faDirectory) {
            // Removal goes by the listed name and not by the one chosen above, which can be the
            // short name. A folder takes everything under its prefix along, while a file is picked
            // by its place in the archive's reading order.
            w.RemoveByPrefix(e.Name);
        } else {
            w.RemoveAt(e.ReadOrder);
        }
    }
    return PackOk;
}

// The shared body of the ZIP and TAR drivers.
int PackInternal(const PackDriverArgs& a, PackerTypeCode type)
{
    EngineRun run(TheEngineQuestions(), RunStartFromConfirmations());
    const bool zip = type == PackerZip || type == PackerZipInternal;
    const bool adding = a.Mode == PackModeAdd || a.Mode == PackModeMove;
    const std::string archive = CompleteArchivePath(a.Archive, a.BaseFolder);
    std::int64_t oldSize = 0;
    BYTE oldAttr = 0;
    const bool exists = FindFile(archive, oldSize, oldAttr);
    // A spanned ZIP is written straight to its disks, so it cannot take over entries from an
    // archive that already has that name.
    if (zip && a.Spanned && exists) {
        run.Report(PackNotice(PackText(1137), archive, true));
        return PackBadArchive;
    }
    // An existing file is accepted here for plain TAR alone, and then its contents must also be
    // recognized as TAR. A TGZ whose name is taken is therefore refused instead of updated.
    if (!zip && exists && (type != PackerTar || GetArchiveType(archive.c_str()) != PackerTar)) {
        run.Report(PackNotice(PackText(1444), "TAR"));
        return PackBadArchive;
    }
    const std::string alternative = AlternativeFolder();
    std::string newName = archive;
    bool copyMode = false;
    if (exists) {
        if (!CanWriteExisting(archive)) {
            char shortPath[300] = {};
            ShortenPath(shortPath, archive.c_str());
            run.Report(PackNotice(Format(65, shortPath), std::string()));
            return PackNoTempFile;
        }
    }
    // A new archive too is written under a name of its own first (a spanned one goes to its
    // disks as it is written).
    const bool fresh = !exists && !(zip && a.Spanned);
    if ((exists && !TempArchiveName(newName, alternative, zip ? "zip" : "tar")) || (fresh && !PrivateNameBeside(newName))) {
        run.Report(PackNotice(PackText(1129), PackText(1133)));
        return PackNoTempFile;
    }
    // A rename cannot cross file systems, so a new archive on another drive has to be copied to
    // the target's side before it can replace the old one.
    copyMode = DriveOf(newName) != DriveOf(archive);
    if (a.Progress != nullptr)
        run.SetProgress(*a.Progress);
    run.Progress().ShowAction("ZIP prep:");
    WriterOps w;
    w.zip = zip;
    // An empty name opens an empty list for a new archive; otherwise the old entries are read, so
    // that the changes below apply to them.
    PackResult code = zip ? ZipOpenArchive(exists ? archive.c_str() : "", w.zl, adding, a.OpenOption != 0)
                          : TarOpenArchive(exists ? archive.c_str() : "", w.tl, a.OpenOption != 0,
                                           ReadPackerInt("LinuxCompatible", 1) != 0);
    const PackRunScope scope(run);
    std::int64_t total = 0;
    if (code == PackOk)
        code = PackResult(BuildList(a, w, adding, total));
    // The list exists once something is in it: its sources are read below the folder they were
    // chosen in.
    if (w.zl != nullptr)
        w.zl->SourceRoot = a.SourceFolder;
    if (w.tl != nullptr)
        w.tl->SourceRoot = a.SourceFolder;
    // An empty list is not written. This also covers a delete that took the last entry out of the
    // archive.
    if (code == PackOk && w.Empty())
        code = PackNoFiles;
    // The user's No to the size question ends the pack as asked: nothing written, nothing told.
    const bool declined = code == PackOk && total >= PackMaxFileSize && (zip || type == PackerTgz) &&
                          !run.YesNo(Notice{PackText(1355), std::string(), NoticeIcon::Question, false});
    if (declined)
        code = PackCancelled;
    // Rates outside 0 to 9 are pulled to the nearest end. TGZ raises 0 to 1 further down, because
    // a level of 0 is what a plain TAR passes to the TAR writer.
    const int level = std::clamp(ReadPackerInt("InternalZipRate", 6), 0, 9);
    const bool verify = zip && ReadPackerInt("VerifyZip", 1) != 0;
    const bool setDate = ReadPackerInt("ZipSetDateToNewest", 0) != 0;
    bool wrote = false;
    if (code == PackOk) {
        run.Progress().ShowAction(zip ? "ZIP:" : type == PackerTgz ? "TAR.GZ:" : "TAR:");
        // Only a file this write created is ever deleted again.
        wrote = !FsExists(newName.c_str());
        code = zip ? ZipWriteArchive(w.zl, exists ? archive.c_str() : "", newName.c_str(), level, a.Spanned,
                                     alternative.c_str(), total, archive.c_str())
                   : TarWriteArchive(w.tl, exists ? archive.c_str() : "", newName.c_str(),
                                     type == PackerTgz ? std::max(level, 1) : 0, false, "", total,
                                     archive.c_str());
        // Dating and verifying work on newName, before the old archive is touched. A verify that
        // fails therefore ends with the new file deleted and the old archive as it was.
        if (code == PackOk && setDate) {
            if (zip)
                ZipSetDateToNewest(w.zl, newName.c_str());
            else
                TarSetDateToNewest(w.tl, newName.c_str(), type == PackerTgz ? std::max(level, 1) : 0);
        }
        if (code == PackOk && verify)
            code = ZipVerifyArchive(w.zl, newName.c_str(), a.Spanned);
    }
    // A declined question carries PackCancelled in code to stop the write, but is returned as
    // PackStoppedQuietly, for which ShowInternalPackError shows no box.
    int result = declined ? PackStoppedQuietly : code;
    if (declined) {
        // Nothing was written: nothing to tell and no archive to replace.
    } else if (code != PackOk && code != PackVerifyCancelled) {
        ShowInternalPackError(run, code, newName, type);
        if (wrote)
            DeleteFileQuietly(newName);
    } else if (exists) {
        if (ReplaceArchive(run, copyMode, oldSize, newName, archive, w.zl) != 0)
            result = PackWriteError;
    } else if (fresh && PlaceNewArchive(run, newName, archive) != 0) {
        result = PackWriteError;
    }
    // Sources go after the archive has its final name and the result is PackOk. With
    // DeleteSourceFolder set they lie in a temporary folder that FinishSourceFolder removes as a
    // whole, so they are not deleted one by one.
    if (result == PackOk && a.Mode == PackModeMove && !a.DeleteSourceFolder) {
        PackResult d = zip ? ZipDeleteMovedSources(w.zl, archive.c_str()) : TarDeleteMovedSources(w.tl, archive.c_str());
        // The folders follow the files, since they can be removed only once they are empty.
        RemoveMovedFolders(a);
        if (d == PackNotDeleted && a.DeselectAfterwards)
            run.Report(PackNotice(PackText(1130), PackText(1133)));
        result = d;
    }
    FinishSourceFolder(a);
    if (a.Window)
        PostMessage(a.Window, WM_REREADPANELS, 3, 0);
    if (PanelServices().applyTreeChanges)
        PanelServices().applyTreeChanges();
    return result;
}

} // namespace

// ---- public functions ----

void DeselectActivePanelEntries()
{
    if (MainFormPort().deselectActivePanel)
        MainFormPort().deselectActivePanel();
}

// Translates a result code into the number of its text: code 13 gives 176, for example. A code
// missing from the table gives 1132, the general text into which ShowInternalPackError writes the
// code itself.
int PackErrorTextNumber(int code)
{
    static const int table[][2] = {{1, 1120}, {2, 1121}, {3, 1122}, {4, 1123}, {5, 1124}, {6, 1125},
                                   {7, 1126}, {8, 1127}, {9, 54},   {10, 1129}, {13, 176}, {14, 1138},
                                   {15, 611}, {16, 1354}, {17, 1198}};
    for (auto& row : table)
        if (row[0] == code)
            return row[1];
    return 1132;
}

// Adapts a text written for ZIP to another archive type by replacing the first "zip", in upper or
// lower case: "Zip error" becomes "TGZ error". Each word has three characters, "GZ " with its
// blank included, so the length stays the same. For ZIP types the text is left alone.
void ReplaceZipWord(std::string& text, PackerTypeCode type)
{
    const char* word = type == PackerGz ? "GZ " : type == PackerTar ? "TAR" : type == PackerTgz ? "TGZ" : nullptr;
    if (!word)
        return;
    // Written as i + 3 <= size so that a text shorter than three characters ends the loop at once;
    // size() - 3 would wrap around.
    for (std::size_t i = 0; i + 3 <= text.size(); ++i)
        if (std::tolower(BYTE(text[i])) == 'z' && std::tolower(BYTE(text[i + 1])) == 'i' &&
            std::tolower(BYTE(text[i + 2])) == 'p') {
            text.replace(i, 3, word);
            return;
        }
}

// Shows the box for a failed pack. Three texts have a gap to fill: 54 takes the library's name,
// 176 the shortened path and 1132 the code; the others are shown as loaded. A quiet stop returns
// before anything is built.
void ShowInternalPackError(EngineRun& run, int code, const std::string& name, PackerTypeCode type)
{
    if (code == PackStoppedQuietly)
        return;
    const int number = PackErrorTextNumber(code);
    std::string text;
    if (number == 54) {
        text = Format(54, DeflateLibraryName);
    } else if (number == 176) {
        char shortPath[300] = {};
        ShortenPath(shortPath, name.c_str());
        text = Format(176, shortPath);
    } else if (number == 1132) {
        text = PackText(1132);
        std::size_t at = text.find("%i");
        if (at != std::string::npos)
            text.replace(at, 2, std::to_string(code));
    } else {
        text = PackText(number);
    }
    std::string caption = PackText(1133);
    ReplaceZipWord(text, type);
    ReplaceZipWord(caption, type);
    run.Report(PackNotice(text, caption, true));
}

// Turns target into the name under which the new archive is written. Normally that is a private
// name beside it; on a removable drive that is short of space, or when the setting asks for it,
// the name lies in the alternative folder or the temporary folder. False means that no free name
// was found.
bool TempArchiveName(std::string& target, const std::string& alternativeFolder, const char* extension)
{
    const char drive = DriveOf(target);
    if (drive && FsDriveType(drive - 'A') == 2) {
        std::int64_t freeBytes = 0, totalBytes = 0;
        FsDiskSpace(target.c_str(), freeBytes, totalBytes);
        if (freeBytes < RemovableFreeFloor || ReadRemovableInTemp()) {
            if (!alternativeFolder.empty()) {
                target = alternativeFolder + (alternativeFolder.back() == '\\' ? "" : "\\") + "~kldmzip." + extension;
            } else {
                char path[MAX_PATH] = {};
                if (FsGetTempFileName(0, "CMD", 0, path) == 0)
                    return false;
                // The temporary file served to find an unused name. It is deleted because the
                // archive must be created anew, and FreeHashedName then swaps the extension and
                // checks again that the name is free.
                FsDeleteFile(path, false);
                target = path;
            }
            return FreeHashedName(target, extension);
        }
    }
    return PrivateNameBeside(target);
}

// Copies the new archive to a name derived from target, so that a rename can finish the replace.
// Returns 0, 1 for a failed read, 2 when a name, an open or a write fails, and -1000 for a cancel.
// The name used comes back in copied; a partial copy is deleted here, while newFile is left to the
// caller.
int CopyNewArchive(EngineRun& run, const std::string& newFile, const std::string& target, std::string& copied)
{
    run.Progress().ShowAction("Copy:");
    run.Progress().ShowNames(newFile, target);
    copied = target;
    if (!TempArchiveName(copied, "", "zi_") || copied == target)
        return 2;
    FsHandle in = FsOpen(newFile.c_str(), fmOpenRead | fmShareDenyWrite);
    if (LastFileError != 0)
        return 2;
    FsHandle out = FsCreateNew(copied.c_str(), 0);
    if (LastFileError != 0) {
        FsClose(in);
        return 2;
    }
    const std::int64_t size = FsFileSize64(in);
    std::vector<BYTE> buffer(CopyBlock);
    std::int64_t done = 0;
    int result = 0;
    while (done < size) {
        // The last block is the remainder: 70000 bytes go as 32768, 32768 and 4464. The loop is
        // not entered for an empty file, so the percentage below never divides by zero.
        const std::size_t n = std::size_t(std::min<std::int64_t>(size - done, std::int64_t(CopyBlock)));
        if (!ReadAll(in, buffer.data(), n)) {
            result = 1;
            break;
        }
        if (!WriteAll(out, buffer.data(), n)) {
            result = 2;
            break;
        }
        done += std::int64_t(n);
        run.Progress().ShowPercent(int(done * 100 / size), false);
        PumpMessages();
        if (run.Cancelled()) {
            result = -1000;
            break;
        }
    }
    FsClose(in);
    FsClose(out);
    if (result != 0)
        DeleteFileQuietly(copied);
    return result;
}

// Puts the new archive in the place of the old one, by way of a copy if it lies on another drive.
// Returns 0 or -1; a failure has then been reported and the new files deleted, with target still
// the old archive.
int ReplaceArchive(EngineRun& run, bool copy, std::int64_t oldSize, const std::string& newFile, const std::string& target,
                   tzipcollection* list)
{
    std::string source = newFile;
    if (copy) {
        const std::int64_t free512 = std::int64_t(FsDiskFreeBlocks(target.c_str()));
        const std::int64_t newSize = [&] {
            std::int64_t s = 0;
            BYTE attr = 0;
            FindFile(newFile, s, attr);
            return s;
        }();
        if (free512 + (oldSize + 511) / 512 < (newSize + 511) / 512) {
            run.Report(PackNotice(PackText(1136), newFile, true));
            DeleteFileQuietly(newFile);
            return -1;
        }
        std::string copied;
        const int r = CopyNewArchive(run, newFile, target, copied);
        if (r != 0) {
            DeleteFileQuietly(newFile);
            run.Report(PackNotice(r == -1000 ? PackText(14) : Format(1134, newFile), newFile));
            return -1;
        }
        source = copied;
    }
    // Read before the rename, because afterwards the name belongs to the new file and the old
    // attributes are gone. The archive bit is added to mark the file as changed.
    const WORD attributes = WORD((FsGetAttr(target.c_str()) & 0x3F) | faArchive);
    if (!RenameOver(source, target)) {
        DeleteFileQuietly(source);
        if (copy)
            DeleteFileQuietly(newFile);
        std::string text = Format(1134, newFile) + " Error " + std::to_string(errno);
        run.Report(PackNotice(text, newFile));
        return -1;
    }
    // The copy is a new file with a date of its own, so a date set on newFile has to be set again
    // on the target. Callers without a ZIP list pass null and skip this.
    if (copy) {
        DeleteFileQuietly(newFile);
        if (list && ReadPackerInt("ZipSetDateToNewest", 0) != 0)
            ZipSetDateToNewest(list, target.c_str());
    }
    FsSetAttr(target.c_str(), attributes);
    return 0;
}

int PackZipInternal(const PackDriverArgs& a)
{
    return PackInternal(a, PackerZip);
}

int PackTarInternal(const PackDriverArgs& a, PackerTypeCode type)
{
    // Any type other than TGZ is handled as plain TAR.
    return PackInternal(a, type == PackerTgz ? PackerTgz : PackerTar);
}

// Packs one file as a GZ archive. Unlike the shared driver it takes nothing over from an existing
// archive: after a question the old file is replaced as a whole.
int PackGzipInternal(const PackDriverArgs& a)
{
    EngineRun run(TheEngineQuestions(), RunStartFromConfirmations());
    std::string source = a.SingleSource;
    if (a.List) {
        if (a.List->empty())
            return PackStoppedQuietly;
        const PackListEntry& e = a.List->front();
        // A GZ holds a single file, so several entries or a folder are refused. The notice is
        // given here, and the quiet result tells the caller that nothing more need be said.
        if (a.List->size() > 1 || (e.Attr & faDirectory)) {
            run.Report(PackNotice(PackText(626), "GZIP"));
            return PackStoppedQuietly;
        }
        const bool use83 = ReadPackerInt("Zip83Name", 0) != 0;
        const std::string name = (use83 && !e.SecondName.empty()) ? e.SecondName : e.Name;
        source = IsAbsolutePath(name.c_str()) ? name : a.SourceFolder + "\\" + name;
    }
    if (source.empty())
        return PackStoppedQuietly;
    // The library is loaded before the overwrite question and before any file is created, so that
    // a missing library leaves nothing to undo.
    if (!LoadDeflateLibrary()) {
        ShowInternalPackError(run, PackNoLibrary, a.Archive, PackerGz);
        return PackNoLibrary;
    }
    const std::string archive = CompleteArchivePath(a.Archive, a.BaseFolder);
    std::int64_t oldSize = 0;
    BYTE oldAttr = 0;
    const bool exists = FindFile(archive, oldSize, oldAttr);
    if (exists) {
        if (!run.YesNo(Notice{Format(12, archive), "GZIP", NoticeIcon::None, false}))
            return PackStoppedQuietly;
        if (!CanWriteExisting(archive)) {
            run.Report(PackNotice(Format(65, archive), std::string()));
            return PackNoTempFile;
        }
    }
    std::string newName = archive;
    if ((exists && !TempArchiveName(newName, AlternativeFolder(), "zip")) || (!exists && !PrivateNameBeside(newName))) {
        run.Report(PackNotice(PackText(1129), "GZIP"));
        return PackNoTempFile;
    }
    ResetPackWriterState(false);
    if (a.Progress != nullptr)
        run.SetProgress(*a.Progress);
    const PackRunScope scope(run);
    run.Progress().ShowAction("GZIP:");
    run.Progress().ShowNames(source, archive);
    const int level = std::clamp(ReadPackerInt("InternalZipRate", 6), 1, 9);
    int code = PackOk;
    DWORD sourceTime = 0;
    bool created = false;
    kvhost::FileIdentity readFrom;
    bool readKnown = false;
    {
        // A FIFO, socket or device is never opened: that could wait forever. Nor is a link (a GZ
        // holds no link): the file is opened in its folder without following one, so a copy
        // swapped for a link is not packed back as what the link names.
        const std::string folder = source.substr(0, source.find_last_of('\\') + 1);
        FsHandle in = IsSpecialSourceFile(source) ? FsNoHandle : OpenPackSource(source, folder, readFrom, readKnown);
        // The handle is tested first: for a special file no open was tried, and LastFileError then
        // still holds the outcome of some earlier call.
        if (in == FsNoHandle || LastFileError != 0) {
            code = PackSourceOpen;
        } else {
            sourceTime = FsGetFileTime(in);
            FsHandle out = FsCreateNew(newName.c_str(), 0);
            if (LastFileError != 0) {
                code = PackWriteError;
            } else {
                // From here on the file under newName is this run's own, and the cleanup after a
                // failure may delete it. If the create fails, a file of that name is somebody
                // else's and stays.
                created = true;
                // The header gets the bare file name: both "C:\dir\a.txt" and "C:a.txt" give
                // "a.txt".
                std::string base = source.substr(source.find_last_of("\\:") + 1);
                // The header holds 32 bits: a time past February 2106 is stored as none (0).
                const std::int64_t unixTime = DosToUnixTime(sourceTime, true);
                const std::uint64_t mtime = unixTime > 0xFFFFFFFFLL ? 0 : std::uint64_t(unixTime);
                // The gzip header: two signature bytes, method 8 for deflate, and flag 8, which
                // announces that a zero-terminated file name follows the fixed part.
                std::string h = {'\x1F', '\x8B', 8, 8};
                // Lowest byte first, whatever the processor's own order: 0x12345678 is stored as
                // 78 56 34 12.
                for (int i = 0; i < 4; ++i)
                    h.push_back(char(BYTE(mtime >> (8 * i))));
                // The extra-flags byte notes the effort spent: 2 for the strongest level, 4 for
                // the fastest, 0 in between.
                h.push_back(char(level == 9 ? 2 : level == 1 ? 4 : 0));
                h.push_back(0);
                h += base;
                h.push_back(0);
                DWORD crc = 0;
                std::int64_t read = 0;
                if (!WriteAll(out, h.data(), h.size()))
                    code = PackWriteError;
                if (code == PackOk)
                    code = DeflateFileData(in, out, crc, level, read);
                if (code == PackOk) {
                    // The trailer is the CRC and the length of the unpacked data, both known only
                    // after the whole file has been read. The length keeps its low 32 bits, so a
                    // file of 5368709120 bytes is recorded as 1073741824.
                    BYTE trailer[8];
                    for (int i = 0; i < 4; ++i) {
                        trailer[i] = BYTE(crc >> (8 * i));
                        trailer[4 + i] = BYTE(std::uint64_t(read) >> (8 * i));
                    }
                    if (!WriteAll(out, trailer, 8))
                        code = PackWriteError;
                }
                // Set after the last write, since writing would give the file the current time
                // again.
                if (code == PackOk && ReadPackerInt("ZipSetDateToNewest", 0) != 0)
                    FsSetFileTime(out, sourceTime);
                FsFlush(out);
                FsClose(out);
                // An error left after the close turns a good result into a write error; a code set
                // earlier is kept, as it names the first cause.
                if (code == PackOk && LastFileError != 0)
                    code = PackWriteError;
            }
            FsClose(in);
        }
    }
    // Everything is closed by now, so the new file can be deleted or renamed. One that this run
    // did not create is not touched.
    if (code != PackOk && code != PackVerifyCancelled) {
        if (created)
            DeleteFileQuietly(newName);
    } else if (exists && ReplaceArchive(run, DriveOf(newName) != DriveOf(archive), oldSize, newName, archive,
                                        nullptr) != 0) {
        code = PackWriteError;
    } else if (!exists && PlaceNewArchive(run, newName, archive) != 0) {
        code = PackWriteError;
    }
    if (code == PackOk && a.Mode == PackModeMove) {
        // Only the file that was packed goes, found in the folder it is checked in.
        LastFileError = readKnown ? DeleteCheckedFile(source, readFrom) : WORD(5);
        // A source whose identity could not be established at opening counts as not deleted as
        // well. The archive is already in place, so this changes the result and not the pack.
        if (LastFileError != 0) {
            code = PackNotDeleted;
            run.Report(PackNotice(PackText(1130), PackText(1133)));
        }
    }
    if (code != PackOk)
        ShowInternalPackError(run, code, archive, PackerGz);
    FinishSourceFolder(a);
    if (a.Window)
        PostMessage(a.Window, WM_REREADPANELS, 3, 0);
    return code;
}

// Copies from a panel entry what the drivers use. ReadOrder has to come along because BuildList
// removes files from an archive by it and not by name.
PackListEntry PackListEntryOf(const tfileitem& e)
{
    PackListEntry p;
    p.Name = e.Name;
    p.SecondName = e.SecondName.str();
    p.Attr = e.Attr;
    p.Size = e.Size();
    p.Time = e.Time;
    p.ReadOrder = e.ReadOrder;
    return p;
}
