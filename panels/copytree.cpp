#include "panels/copytree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/entrynames.h"
#include "foundation/fileio.h"
#include "foundation/guardedtarget.h"
#include "foundation/langunit.h"
#include "foundation/mainport.h"
#include "foundation/registrations.h"
#include "foundation/masks.h"
#include "foundation/treequeue.h"
#include "panels/copyahead.h"
#include "panels/copyfile.h"
#include "panels/fileopservices.h"
#include "panels/movebatch.h"
#include "panels/moverename.h"
#include "panels/overwrite.h"
#include "panels/overwriteask.h"
#include "platform/host/faulthook.h"
#include "platform/host/hostattr.h"
#include "platform/host/hostcopy.h"
#include "platform/host/hostdelete.h"
#include "platform/host/hostdrive.h"
#include "platform/host/hosterror.h"
#include "platform/host/hostfolder.h"
#include "platform/host/hostpath.h"
#include "platform/host/hosttime.h"


namespace {

// Files up to this size are copied ahead on the workers; a larger one shows its percent while the
// engine copies it.
constexpr std::int64_t kAheadLargest = 32768;
// Copies made ahead and not yet named, at most: each holds a descriptor.
constexpr std::size_t kAheadWindow = 64;

struct TreeEntry {
    std::string name;
    bool directory;
    std::int64_t size;  // -1: read when the file is open (ListedSource::statusUnread)
    DWORD time;
    WORD attr;
    // Set when the listing read the entry from the host: its kind and 16 bits of attributes.
    std::optional<ListedSource> listed;
    // A folder's host name in its held parent (empty when the level was not read from the host),
    // and the host name of its copy in the level's held target folder.
    std::string hostName;
    std::string targetHostName;
};

// A folder held open on the walk's path, and its host path.
struct HeldSource {
    int fd = -1;
    std::string host;
};

// The state shared by every level of one tree copy.
struct TreeCopy {
    std::string sourcePath;
    std::string targetPath;
    EngineRun* run = nullptr;
    int kind = 1;
    std::string filter;
    std::unique_ptr<TPanelCriteria> criteria;
    bool severalFiles = false;
    std::int64_t* runningTotal = nullptr;
    bool preallocate = false;
    SpeedMeter* stats = nullptr;
    int state = 0;
    bool sameLocalDrive = false;
    bool leftBehind = false;
    // A move's queue of sources to delete once their copies are flushed.
    MoveBatch* batch = nullptr;
    // Device and inode of each source directory on the walk's path.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> onPath;
    // The source folders held on the walk's path, the first the folder that
    // holds the top one; each level is opened from the one above it, never through a link.
    std::vector<HeldSource> heldPath;
    // The top folder as held for the check that the copy does not go into itself: the walk's
    // first level goes on with that very folder (taken, and cleared, by its opening).
    const kvhost::FolderHandle* heldTop = nullptr;
    // The target folders held on the walk's path the same way, the first the folder the top one is
    // made in (opened as it stands: the user chose it); each level's is made and opened in the one
    // above it, never through a link.
    std::vector<HeldSource> heldTargets;
    // A move's: the drive roots, which no folder the move empties may be.
    std::optional<DriveRoots> roots;
    // The workers that copy a level's small files ahead (made at the first level that may), and
    // whether a copy they could not make has sent the rest of the level back to one at a time.
    std::unique_ptr<CopyAhead> ahead;
    bool aheadBroken = false;
};

void UpperCase(std::string& text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
}

char Letter(const std::string& path)
{
    if (path.size() < 2 || path[1] != ':')
        return 0;
    char c = path[0];
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

void Warn(EngineRun& run, WORD textNumber, const std::string& arg)
{
    char text[1200];
    std::snprintf(text, sizeof text, LangStr(textNumber), arg.c_str());
    run.Report({text, {}, NoticeIcon::Warning, false});
}

kvhost::EntryKind KindOf(mode_t mode)
{
    if (S_ISLNK(mode))
        return kvhost::EntryKind::Link;
    if (S_ISDIR(mode))
        return kvhost::EntryKind::Directory;
    return S_ISREG(mode) ? kvhost::EntryKind::File : kvhost::EntryKind::Special;
}

// Whether the filter takes the entry hostName of the held folder dirFd: a saved search's criteria
// look at a file's contents through that folder.
bool TakeEntry(TreeCopy& t, const TreeEntry& e, int dirFd, const char* hostName)
{
    if (e.directory)
        return t.criteria ? t.criteria->MatchesDirectory(e.name.c_str())
                          : (t.filter.empty() || MatchDirMaskList(t.filter.c_str(), e.name.c_str()));
    bool abort = false;
    return t.filter.empty() ||
           (t.criteria ? t.criteria->MatchesIn(dirFd, hostName, e.name.c_str(), e.time,
                                               static_cast<std::uint64_t>(e.size), static_cast<BYTE>(e.attr),
                                               (e.attr & 0x800) != 0, (e.attr & 0x4000) != 0, abort)
                       : MatchMaskList(t.filter.c_str(), e.name.c_str()));
}

// The level is read from the host folder itself, in both name modes and with every filter, the
// same entries the search functions give (a name of 260 bytes or more is not listed); each entry's
// kind and attributes are kept for its copy, which then need not look them up again.
// The host folders of one level, held open while its files are copied, so that no file's path
// is looked up again.
struct LevelFolders {
    LevelFolders() = default;
    LevelFolders(const LevelFolders&) = delete;
    LevelFolders& operator=(const LevelFolders&) = delete;
    ~LevelFolders()
    {
        if (source >= 0)
            ::close(source);
        if (target >= 0)
            ::close(target);
    }
    int source = -1;
    int target = -1;
    std::string sourceHost;
    std::string targetHost;
    bool targetNew = false;  // made by this copy: it holds no file but the copies
    bool targetQuiet = false;  // a close there reports no failed write (kvhost::ClosesQuietly)
    // A move's: the batch flushes the copies made here (no flush per file), and the source
    // folder's slot in it.
    bool flushLater = false;
    int batchFolder = -1;
};

int OpenFolder(const std::string& hostDir) { return ::open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

// A move deletes the files of the source folder it holds: that folder must be the one listed and
// no drive's root. Otherwise the move stops, with the root named.
bool MayEmptyFolder(TreeCopy& t, int sourceFd, const struct stat* listed)
{
    struct stat held {};
    if (sourceFd < 0 || ::fstat(sourceFd, &held) != 0)
        return true;  // nothing is held: nothing is deleted through it
    if (t.roots->Holds(held)) {
        t.run->Report(GuardedFolderNotice(ShownPathOf(t.sourcePath, ".")));
    } else if (listed != nullptr && (listed->st_dev != held.st_dev || listed->st_ino != held.st_ino)) {
        (void)t.run->Error({FileProblem::DirectoryNotDeleted, t.sourcePath, ErrorChoices::SkipCancel});
        LastFileError = 0;
    } else {
        return true;
    }
    t.state = -1;
    return false;
}

// The name entry i of a level's listing has in this mode: its Windows name with long names, else
// its 8.3 name in capitals (a name left without one is not listed: false).
bool ModeNameOf(const kvhost::FolderScan& scan, size_t i, std::string& name)
{
    if (LongNameMode) {
        name = scan.WindowsName(i);
        return true;
    }
    const kvhost::AliasCode alias = scan.Alias(i);
    if (alias == kvhost::kAliasFailed)
        return false;
    name = alias == kvhost::kNoAlias ? std::string(scan.WindowsName(i)) : kvhost::AliasText(alias);
    UpperCase(name);
    return true;
}

void ListHostLevel(TreeCopy& t, LevelFolders& folders, std::vector<TreeEntry>& dirs, std::vector<TreeEntry>& files)
{
    kvhost::FolderScan scan;
    if (folders.source < 0) {
        const kvhost::ResolvedPath r = kvhost::ResolveWindowsPath(t.sourcePath + "\\");
        if (r.error != 0 || !r.exists)
            return;
        folders.source = OpenFolder(r.host);
        folders.sourceHost = r.host;
    }
    // The names are read from the held folder itself: what is listed is what the level acts on.
    if (folders.source < 0 || scan.OpenHeld(folders.source, folders.sourceHost) != 0)
        return;
    // A regular file (by the kind the folder tells) is not looked at here: its copy reads its
    // status once it is open, so each source is read once.
    struct stat folder {};
    const bool folderKnown = scan.FolderStatus(folder);
    if (t.roots && !MayEmptyFolder(t, folders.source, folderKnown ? &folder : nullptr))
        return;
    if (t.batch != nullptr && folders.flushLater && folders.source >= 0)
        folders.batchFolder = t.batch->HoldSourceFolder(folders.source, folders.sourceHost, t.sourcePath);
    kvhost::EntryLook look;
    TargetNames targetNames(folders.target, folders.targetHost, folders.targetNew);
    // A file's copy: with long names under the source's own host name; with 8.3 names under the
    // one its 8.3 name stands for in the target folder.
    auto listedFile = [&](size_t i, const std::string& name, kvhost::EntryKind kind, DWORD attributes) {
        ListedSource listed{kind, static_cast<WORD>(attributes & 0xFFFF), folders.source, folders.target,
                            scan.HostName(i), &folders.targetHost, folders.targetNew, t.batch, folders.batchFolder};
        if (!LongNameMode) {
            listed.hostName = targetNames.HostNameFor(name);
            if (listed.hostName != scan.HostName(i))
                listed.sourceHostName = scan.HostName(i);
        }
        listed.targetClosesQuietly = folders.targetQuiet;
        listed.sourceHostDir = &folders.sourceHost;
        return listed;
    };
    std::string name;
    for (size_t i = 0; i < scan.Count(); ++i) {
        if (!ModeNameOf(scan, i, name) || name.size() >= MAX_PATH)
            continue;
        // A saved search's criteria need a file's time, size and states: it is looked at.
        if (folderKnown && scan.Kind(i) == DT_REG && !t.criteria) {
            const DWORD attributes = scan.FileAttributesUnlooked(i, folder.st_dev);
            TreeEntry e{name, false, -1, 0, static_cast<WORD>(attributes & 0x3F), std::nullopt};
            if (!TakeEntry(t, e, folders.source, scan.HostName(i)))
                continue;
            e.listed = listedFile(i, name, kvhost::EntryKind::File, attributes);
            e.listed->statusUnread = true;
            files.push_back(std::move(e));
            continue;
        }
        if (!scan.Look(i, look))
            continue;
        const bool directory = S_ISDIR(look.lst.st_mode);
        const std::int64_t size = !directory && S_ISREG(look.st.st_mode) ? look.st.st_size : 0;
        TreeEntry e{name, directory, size, 0, static_cast<WORD>(look.attributes & 0x3F), std::nullopt};
        if (t.criteria) {
            e.time = kvhost::DosDateTimeOf(kvhost::FileTimeOf(look.st.st_mtim));
            e.attr = static_cast<WORD>(look.attributes & 0xFFFF);
        }
        if (!TakeEntry(t, e, folders.source, scan.HostName(i)))
            continue;
        if (directory) {
            e.hostName = scan.HostName(i);
            e.targetHostName = targetNames.HostNameFor(name);
        } else {
            e.listed = listedFile(i, name, KindOf(look.lst.st_mode), look.attributes);
        }
        (directory ? dirs : files).push_back(std::move(e));
    }
}

// Lists the source directory: directories first, each group in the order found. Links are
// files here (copied as links), learnt from the host in both modes.
std::vector<TreeEntry> ListLevel(TreeCopy& t, LevelFolders& folders)
{
    std::vector<TreeEntry> dirs, files;
    ListHostLevel(t, folders, dirs, files);
    dirs.insert(dirs.end(), std::make_move_iterator(files.begin()), std::make_move_iterator(files.end()));
    return dirs;
}

// The attributes of a level's source folder: from its held handle when it is held, so a name
// swapped meanwhile never lends another folder's attributes to the copy.
WORD SourceFolderAttributes(const TreeCopy& t, int heldSource)
{
    DWORD attributes = 0;
    if (heldSource >= 0)
        return kvhost::AttributesOfDescriptor(heldSource, PathNamePart(t.sourcePath), attributes)
                   ? static_cast<WORD>(attributes & 0xFFFF)
                   : WORD(0);
    const WORD attr = FsGetAttr(t.sourcePath.c_str());
    LastFileError = 0;
    return attr;
}

// The attributes a newly made target folder takes from its source folder (none but the
// directory bit: nothing to set).
WORD NewFolderAttributes(const TreeCopy& t, int heldSource)
{
    WORD attr = SourceFolderAttributes(t, heldSource) & ~faDirectory;
    if (FsPathDriveType(t.sourcePath.c_str()) == 5)
        attr &= ~faReadOnly;
    LastFileError = 0;
    return attr == faArchive ? WORD(0) : attr;
}

// Makes the target directory of a level: true to go on; made tells whether this call made it.
// heldSource: the level's held source folder, or -1.
bool MakeTargetDirectory(TreeCopy& t, int heldSource, bool& made)
{
    const std::string& target = t.targetPath;
    made = false;
    LastFileError = 0;
    FsMkDir(target.c_str());
    if (LastFileError == 0) {
        made = true;
        TreeDirAdded(target.c_str());
        if (const WORD attr = NewFolderAttributes(t, heldSource); attr != 0)
            FsSetAttr(target.c_str(), attr);
        LastFileError = 0;
        return true;
    }
    kvhost::EntryIdentity id;
    const bool exists = kvhost::IdentifyEntry(target, id);
    if (exists && id.kind == kvhost::EntryKind::Directory) {
        LastFileError = 0;
        return true;
    }
    if (!exists) {
        while (LastFileError == 5) {
            std::int64_t freeBytes = 0, total = 0;
            if (!FsDiskSpace(target.c_str(), freeBytes, total) || freeBytes <= 0)
                break;
            if (t.run->Error({FileProblem::CannotMakeDirectory, target, ErrorChoices::RetryCancel}) !=
                ErrorAnswer::Retry) {
                t.state = -1;
                return false;
            }
            LastFileError = 0;
            FsMkDir(target.c_str());
            if (LastFileError == 0) {
                made = true;
                TreeDirAdded(target.c_str());
                return true;
            }
        }
    }
    Warn(*t.run, 49, target);
    t.state = -1;
    return false;
}

// Makes the level's target folder hostName in the held target folder above it and opens it from
// there, never through a link (an existing folder of that name is used as it is): a folder swapped
// for a link once it is made is never written through. true to go on, with folders.target held;
// made tells whether this call made it.
bool MakeHeldTargetDirectory(TreeCopy& t, int heldSource, const std::string& hostName, LevelFolders& folders,
                             bool& made)
{
    const HeldSource& above = t.heldTargets.back();
    made = false;
    for (;;) {
        if (::mkdirat(above.fd, hostName.c_str(), 0777) == 0) {
            made = true;
            break;
        }
        // Refused with room left on the held folder's file system: the user may lift the refusal.
        const int error = errno;
        kvhost::SpaceInfo space;
        WORD spaceError = 0;
        if (error != EACCES || !kvhost::DiskSpaceOfHeld(above.fd, space, spaceError) ||
            kvhost::ReportedFreeBytes(space) == 0)
            break;
        if (t.run->Error({FileProblem::CannotMakeDirectory, t.targetPath, ErrorChoices::RetryCancel}) !=
            ErrorAnswer::Retry) {
            t.state = -1;
            return false;
        }
    }
    LastFileError = 0;
    // A file, a link or nothing at the name (swapped meanwhile, or never made) is no folder to
    // copy into.
    kvhost::FolderHandle folder;
    if (kvhost::OpenFolderNoFollow(above.fd, hostName, folder) != 0 ||
        (folders.target = ::fcntl(folder.Fd(), F_DUPFD_CLOEXEC, 0)) < 0) {
        LastFileError = 0;
        Warn(*t.run, 49, t.targetPath);
        t.state = -1;
        return false;
    }
    folders.targetHost = above.host + (above.host == "/" ? "" : "/") + hostName;
    if (made) {
        TreeDirAdded(t.targetPath.c_str());
        if (const WORD attr = NewFolderAttributes(t, heldSource); attr != 0)
            (void)kvhost::SetAttributesOfDescriptor(folders.target, hostName, attr);
    }
    return true;
}

void CopyDirectoryLevel(TreeCopy& t, const std::string& sourceName, const std::string& targetName,
                        const std::string& hostName, const std::string& targetHostName);

// Whether the files of a level may be copied ahead: a copy with long names into a folder this
// copy has just made (no name there to ask about), with nothing asked or learnt per file and no
// test fault armed (the n-th write must be the same write on every run).
bool LevelGoesAhead(const TreeCopy& t, const LevelFolders& folders)
{
    return t.kind == fokCopy && LongNameMode && folders.targetNew && folders.source >= 0 && folders.target >= 0 &&
           !UseFindForTime && !CheckFreeSpacePerFile && !kvhost::FaultsArmed() &&
           DriveKeepsTimes(t.targetPath.c_str()) && CopyAhead::WorkersForThisMachine() > 1;
}

// A regular file its listing did not look at further, under the same name on both sides.
bool EntryGoesAhead(const TreeEntry& e)
{
    return !e.directory && e.listed && e.listed->statusUnread && e.listed->kind == kvhost::EntryKind::File &&
           e.listed->sourceHostName.empty();
}

// Hands the level's files from `from` on to the workers, as far as the window lets.
class LevelAhead {
public:
    LevelAhead(TreeCopy& t, const LevelFolders& folders, const std::vector<TreeEntry>& entries)
        : t_(t), folders_(folders), entries_(entries), tickets_(entries.size(), -1)
    {
    }
    LevelAhead(const LevelAhead&) = delete;
    LevelAhead& operator=(const LevelAhead&) = delete;
    // The copies not named when the level ends go, before its folders close.
    ~LevelAhead()
    {
        if (t_.ahead)
            t_.ahead->DropAll();
        t_.aheadBroken = false;
    }

    // The ticket of entry i (-1: copied by the engine), after more entries were handed out.
    std::int64_t TicketOf(std::size_t i)
    {
        if (t_.aheadBroken)
            return -1;
        if (!on_) {
            if (entries_[i].directory || !LevelGoesAhead(t_, folders_))
                return -1;
            on_ = true;
            next_ = i;
            if (!t_.ahead)
                t_.ahead = std::make_unique<CopyAhead>(CopyAhead::WorkersForThisMachine());
        }
        // The window is filled up once it is half empty, and the workers woken once for all: a
        // wake-up per file would cost the engine as much as naming the file.
        if (next_ <= i || t_.ahead->Outstanding() <= kAheadWindow / 2) {
            bool added = false;
            while (next_ < entries_.size() && t_.ahead->Outstanding() < kAheadWindow) {
                const TreeEntry& e = entries_[next_];
                if (EntryGoesAhead(e)) {
                    tickets_[next_] = static_cast<std::int64_t>(t_.ahead->Add(
                        AheadJob{folders_.source, folders_.target, e.listed->hostName, e.listed->attributes,
                                 folders_.targetQuiet, kAheadLargest},
                        false));
                    added = true;
                }
                ++next_;
            }
            if (added)
                t_.ahead->WakeWorkers();
        }
        return tickets_[i];
    }

private:
    TreeCopy& t_;
    const LevelFolders& folders_;
    const std::vector<TreeEntry>& entries_;
    std::vector<std::int64_t> tickets_;
    bool on_ = false;
    std::size_t next_ = 0;
};

void CopyEntry(TreeCopy& t, const TreeEntry& e, std::int64_t ticket)
{
    std::string name = e.name;
    if (!LongNameMode)
        UpperCase(name);
    if (e.directory) {
        CopyDirectoryLevel(t, name, name, e.hostName, e.targetHostName);
        return;
    }
    const std::string source = t.sourcePath + "\\" + name;
    const std::string targetText = t.targetPath + "\\" + name;
    if (source.size() > 259 || targetText.size() > 259) {
        // No path is cut to fit: the entry is reported and left.
        Warn(*t.run, 64, source);
        t.leftBehind = true;
        return;
    }
    char target[260];
    std::snprintf(target, sizeof target, "%s", targetText.c_str());
    bool toCopy = true;
    if (t.kind == fokMove && Letter(source) == Letter(targetText) &&
        (Netwarebugfix || t.sameLocalDrive || !IsDriveRemote(Letter(source)))) {
        // A listed file is renamed from the folder the walk holds, never found by its path again.
        const bool held = e.listed && e.listed->sourceDir >= 0 && !t.heldPath.empty() &&
                          t.heldPath.back().fd == e.listed->sourceDir;
        const RenameResult result =
            held ? MoveRenameHeldFile(*t.run, source.c_str(), target,
                                      {e.listed->sourceDir, t.heldPath.back().host, e.listed->SourceName(),
                                       e.listed->targetDir, &e.listed->hostName})
                 : MoveRenameOneFile(*t.run, source.c_str(), target);
        if (result == RenameResult::Skipped) {
            t.leftBehind = true;
            toCopy = false;
        } else if (result == RenameResult::Renamed || result == RenameResult::Cancelled) {
            toCopy = false;
            if (result == RenameResult::Cancelled)
                t.state = -1;
        }
        if (t.run->Cancelled())
            t.state = -1;
    }
    if (toCopy && t.state == 0) {
        // The file's bytes join the running total when its size is known: from the listing, or
        // from the open file.
        std::int64_t size = 0;
        auto counted = [&t, &size](std::int64_t known) {
            size = known;
            if (t.severalFiles) {
                t.run->Progress().ShowFileBytes(*t.runningTotal, known);
                *t.runningTotal += known;
                if (t.stats != nullptr)
                    t.stats->callerFields[sfTotalAtFileEnd] = *t.runningTotal;
            }
        };
        if (e.size >= 0)
            counted(e.size);
        CopyResult result;
        if (ticket >= 0 && e.listed) {
            AheadCopy copy = t.ahead->Take(static_cast<std::size_t>(ticket), [] { ProcessPendingMessagesSometimes(); });
            if (copy.state == AheadCopy::State::Failed) {
                // Copied again one at a time, with the room the copies made ahead took given back
                // (a full disk is met where it would be met one file at a time).
                t.ahead->DropAll();
                t.aheadBroken = true;
            }
            ListedSource listed = *e.listed;
            listed.sizeKnown = counted;
            result = PlaceAheadCopy(*t.run, source.c_str(), target, t.stats, listed, copy);
        } else if (e.listed && e.size < 0) {
            ListedSource listed = *e.listed;
            listed.sizeKnown = counted;
            result = CopyListedFile(*t.run, source.c_str(), target, t.kind, t.stats, listed);
        } else {
            result = e.listed ? CopyListedFile(*t.run, source.c_str(), target, t.kind, t.stats, *e.listed)
                              : CopyOneFile(*t.run, source.c_str(), target, t.kind, t.preallocate, true, t.stats);
        }
        if (result != CopyResult::Copied) {
            t.leftBehind = true;
            if (t.stats != nullptr)
                SpeedMeterShift(*t.stats, size);
        }
        if (EndsOperation(result))
            t.state = -1;
    }
}

// Opens the level's source folder hostName from the held folder above it, never through a link:
// true when held (or when the level is found by its path: no folder above is held); false when
// the folder listed there is one no more (a link, a file, gone), the user asked.
bool HoldLevelSource(TreeCopy& t, const std::string& hostName, LevelFolders& folders)
{
    if (t.heldPath.empty() || hostName.empty())
        return true;
    const HeldSource& above = t.heldPath.back();
    kvhost::FolderHandle folder;
    const kvhost::FolderHandle* const top = std::exchange(t.heldTop, nullptr);
    if (top != nullptr || kvhost::OpenFolderNoFollow(above.fd, hostName, folder) == 0) {
        folders.source = ::fcntl((top != nullptr ? *top : folder).Fd(), F_DUPFD_CLOEXEC, 0);
        folders.sourceHost = above.host + (above.host == "/" ? "" : "/") + hostName;
        return folders.source >= 0;
    }
    if (t.run->Error({FileProblem::CannotRead, t.sourcePath, ErrorChoices::SkipCancel}) != ErrorAnswer::Skip)
        t.state = -1;
    LastFileError = 0;
    t.leftBehind = true;
    return false;
}

// The level's source folder, and its target folder when held from the one above, are on the
// walk's path while the level runs.
class OnHeldPath {
public:
    OnHeldPath(TreeCopy& t, const LevelFolders& folders, bool targetHeld)
        : t_(t), source_(folders.source >= 0), target_(targetHeld)
    {
        if (source_)
            t_.heldPath.push_back({folders.source, folders.sourceHost});
        if (target_)
            t_.heldTargets.push_back({folders.target, folders.targetHost});
    }
    ~OnHeldPath()
    {
        if (source_)
            t_.heldPath.pop_back();
        if (target_)
            t_.heldTargets.pop_back();
    }
    OnHeldPath(const OnHeldPath&) = delete;
    OnHeldPath& operator=(const OnHeldPath&) = delete;

private:
    TreeCopy& t_;
    bool source_;
    bool target_;
};

void CopyDirectoryLevel(TreeCopy& t, const std::string& sourceName, const std::string& targetName,
                        const std::string& hostName, const std::string& targetHostName)
{
    if (t.state != 0)
        return;
    ProcessPendingMessagesSometimes();
    const size_t sourceLength = t.sourcePath.size();
    const size_t targetLength = t.targetPath.size();
    t.sourcePath += "\\" + sourceName;
    t.targetPath += "\\" + targetName;
    auto cutBack = [&] {
        t.sourcePath.resize(sourceLength);
        t.targetPath.resize(targetLength);
    };
    if (t.sourcePath.size() > 259 || t.targetPath.size() > 259) {
        Warn(*t.run, 49, t.targetPath);
        t.leftBehind = true;
        cutBack();
        return;
    }
    // The source folder, held from the folder above when that one is held.
    LevelFolders folders;
    if (!HoldLevelSource(t, hostName, folders)) {
        cutBack();
        return;
    }
    kvhost::EntryIdentity self;
    struct stat held {};
    if (folders.source >= 0 && ::fstat(folders.source, &held) == 0) {
        self.kind = kvhost::EntryKind::Directory;
        self.device = held.st_dev;
        self.inode = held.st_ino;
    } else if (!kvhost::IdentifyEntry(t.sourcePath, self) || self.kind != kvhost::EntryKind::Directory) {
        cutBack();
        return;
    }
    for (const auto& [dev, ino] : t.onPath)
        if (dev == self.device && ino == self.inode) {
            cutBack();
            return;
        }
    t.onPath.emplace_back(self.device, self.inode);
    bool made = false;
    // The target folder is made and opened in the held one above it; without one (no held walk, or
    // a target folder that could not be opened) by its path.
    const bool targetHeld = !t.heldTargets.empty() && !targetHostName.empty();
    if (targetHeld ? !MakeHeldTargetDirectory(t, folders.source, targetHostName, folders, made)
                   : !MakeTargetDirectory(t, folders.source, made)) {
        t.onPath.pop_back();
        cutBack();
        return;
    }
    t.run->Progress().ShowNames(t.sourcePath, t.targetPath);
    // The target folder, opened once for every file copied into it.
    if (!targetHeld && LongNameMode) {
        const kvhost::ResolvedPath r = kvhost::ResolveWindowsPath(t.targetPath);
        if (r.error == 0 && r.exists && (folders.target = OpenFolder(r.host)) >= 0)
            folders.targetHost = r.host;
    }
    if (folders.target >= 0) {
        folders.targetNew = made;
        folders.targetQuiet = kvhost::ClosesQuietly(folders.target);
        // A folder this copy has just made holds nothing a killed copy could have left.
        if (!made)
            kvhost::SweepLeftCopiesAt(folders.target);
        folders.flushLater = t.batch != nullptr && t.batch->WatchTarget(folders.target, t.targetPath);
    }
    const std::vector<TreeEntry> entries = ListLevel(t, folders);
    if (t.state != 0) {
        t.leftBehind = true;
        t.onPath.pop_back();
        cutBack();
        return;
    }
    const OnHeldPath onHeldPath(t, folders, targetHeld);
    LevelAhead ahead(t, folders, entries);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        CopyEntry(t, entries[i], ahead.TicketOf(i));
        if (t.state == 0 && t.batch != nullptr && !t.batch->FlushIfFull())
            t.state = -1;
        if (t.state != 0) {
            LastFileError = 0;
            t.onPath.pop_back();
            if (t.batch != nullptr)
                t.batch->ReleaseSourceFolder(folders.batchFolder);
            cutBack();
            return;
        }
    }
    t.onPath.pop_back();
    if (t.batch != nullptr) {
        // Removed once the files queued before it are gone: through the held folder above it
        // when there is one, so that only the folder the walk emptied goes.
        t.batch->ReleaseSourceFolder(folders.batchFolder);
        const bool quiet = t.leftBehind || !t.filter.empty();
        if (folders.source >= 0 && t.heldPath.size() >= 2 && !hostName.empty()) {
            const HeldSource& above = t.heldPath[t.heldPath.size() - 2];
            t.batch->QueueHeldFolder(above.fd, above.host, hostName, t.sourcePath, sourceLength, sourceName, quiet);
        } else {
            t.batch->QueueFolder(t.sourcePath, sourceLength, sourceName, quiet);
        }
    }
    cutBack();
}

// Whether the target folder is the source folder or lies below it, by device and inode: the held
// top folder and the held target folder where the walk holds them, else looked up by their paths.
bool IntoItself(const TreeCopy& t, LPCSTR sourceName, const kvhost::HeldFolder& top,
                const kvhost::FolderHandle& targetFolder)
{
    kvhost::EntryIdentity source;
    if (top.folder.IsOpen()) {
        source.kind = kvhost::EntryKind::Directory;
        source.device = top.st.st_dev;
        source.inode = top.st.st_ino;
        if (targetFolder.IsOpen())
            return kvhost::HeldFolderIsWithin(targetFolder.Fd(), source);
    } else if (!kvhost::IdentifyEntry(t.sourcePath + "\\" + sourceName, source)) {
        return false;
    }
    return kvhost::FolderIsWithin(t.targetPath.size() == 2 ? t.targetPath + "\\" : t.targetPath, source);
}

}  // namespace

CopyResult CopyDirectoryTree(EngineRun& run, LPCSTR sourceDir, LPCSTR targetDir, LPCSTR sourceName,
                             LPCSTR targetName, LPCSTR filterText, int kind, bool severalFiles,
                             std::int64_t& runningTotal, bool preallocate, SpeedMeter* stats, MoveBatch* batch)
{
    // A move deletes its source: never a drive's root or a folder named by "." or "..".
    std::string shown;
    if (kind == fokMove && IsGuardedEntry(sourceDir, sourceName, shown)) {
        run.Report(GuardedFolderNotice(shown));
        return CopyResult::Refused;
    }
    TreeCopy t;
    t.sourcePath = sourceDir;
    t.targetPath = targetDir;
    while (t.sourcePath.size() > 3 && t.sourcePath.back() == '\\')
        t.sourcePath.pop_back();
    while (t.targetPath.size() > 3 && t.targetPath.back() == '\\')
        t.targetPath.pop_back();
    if (t.sourcePath.size() == 3)
        t.sourcePath.pop_back();
    if (t.targetPath.size() == 3)
        t.targetPath.pop_back();
    t.run = &run;
    t.kind = kind;
    t.filter = filterText != nullptr ? filterText : "";
    t.severalFiles = severalFiles;
    t.runningTotal = &runningTotal;
    t.preallocate = false;
    (void)preallocate;
    t.stats = stats;
    const char sourceLetter = Letter(t.sourcePath);
    t.sameLocalDrive = Netwarebugfix != 0 ||
                       (sourceLetter != 0 && sourceLetter == Letter(t.targetPath) && !IsDriveRemote(sourceLetter));
    // A saved search (">name") or a mask list ("<masks") filters by the file tools' criteria,
    // made through the main-form port; without the tools such a filter is refused before
    // anything is copied.
    if (!t.filter.empty() && (t.filter[0] == '>' || t.filter[0] == '<')) {
        if (FilterServices().filterCriteria)
            t.criteria = FilterServices().filterCriteria(t.filter.c_str());
        if (!t.criteria)
            return CopyResult::Refused;
    }
    // The top folder is held from the folder that holds it, opened once here; the top target is
    // made in the target folder, opened as it stands (the user chose it).
    kvhost::HeldFolder top;
    std::string topName, topTargetName;
    kvhost::FolderHandle targetFolder;
    std::string targetHost;
    {
        const kvhost::ResolvedPath r = kvhost::ResolveWindowsPath(t.sourcePath + "\\" + sourceName);
        if (r.error == 0 && r.exists && kvhost::HoldFolder(r.host, top) == 0) {
            t.heldPath.push_back({top.parent.Fd(), top.parentHost});
            t.heldTop = &top.folder;
            topName = top.name;
            const kvhost::ResolvedPath target = kvhost::ResolveWindowsPath(t.targetPath + "\\");
            if (target.error == 0 && target.exists)
                targetFolder = kvhost::FolderHandle(OpenFolder(target.host));
            targetHost = target.host;
        }
    }
    // A copy into itself would never end: the target's folders are compared with the source by
    // device and inode, whatever their names; with both held, the very folders the copy goes on
    // with.
    if (IntoItself(t, sourceName, top, targetFolder)) {
        run.Report({LangStr(57), {}, NoticeIcon::Information, false});
        return CopyResult::Refused;
    }
    std::optional<MoveBatch> ownBatch;
    if (kind == fokMove) {
        if (batch == nullptr)
            batch = &ownBatch.emplace(run);
        t.batch = batch;
        t.roots.emplace();
    }
    if (targetFolder.IsOpen()) {
        topTargetName = TargetNames(targetFolder.Fd(), targetHost, false).HostNameFor(targetName);
        t.heldTargets.push_back({targetFolder.Fd(), targetHost});
    }
    CopyDirectoryLevel(t, sourceName, targetName, topName, topTargetName);
    // The copies made so far are flushed and their sources deleted, also after a question ended
    // the operation; the user's stop leaves them (see MoveBatch::Flush).
    if (ownBatch && !ownBatch->Flush())
        t.state = -1;
    return t.state == 0 ? CopyResult::Copied : CopyResult::Refused;
}
