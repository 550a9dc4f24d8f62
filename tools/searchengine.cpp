#include "tools/searchengine.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "archive/arclist.h"
#include "archive/arctype.h"
#include "archive/unpackdispatch.h"
#include "foundation/crdigest.h"
#include "foundation/fileio.h"
#include "foundation/general.h"
#include "foundation/langunit.h"
#include "foundation/panelaccess.h"
#include "foundation/regularfile.h"
#include "foundation/startconfig.h"
#include "platform/host/hostcopy.h"
#include "platform/host/hostfolder.h"
#include "platform/host/hostnames.h"
#include "platform/host/hostpath.h"
#include "platform/win16/codepage.h"

// ---- constants ----

namespace {

constexpr std::size_t CompareBlock = 32768;
constexpr WORD TextFilesFound = 34;
constexpr WORD TextNoFilesFound = 33;
constexpr WORD TextSearchAborted = 35;
constexpr WORD TextNotSupported = 1348;
constexpr WORD TextPathsTooLong = 30038;

// ---- helpers ----

bool StopAsked(TSearchState& state)
{
    if (!state.stop && state.run != nullptr && state.run->Cancelled())
        state.stop = true;
    return state.stop;
}

void ShowWalked(TSearchState& state, const std::string& path)
{
    if (state.run == nullptr)
        return;
    std::string shown = path;
    if (!LongNameMode)
        AnsiLowerBuff(shown.data(), static_cast<UINT>(shown.size()));
    state.run->Progress().ShowText(shown);
}

// The name after the last "\" or "/" (a member's name inside its archive path).
std::string BareName(const std::string& path)
{
    const std::size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool SameNameNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    std::string la = a, lb = b;
    AnsiLowerBuff(la.data(), static_cast<UINT>(la.size()));
    AnsiLowerBuff(lb.data(), static_cast<UINT>(lb.size()));
    return la == lb;
}

bool IsArchiveMember(const std::string& name)
{
    return name.find('/') != std::string::npos && name.rfind("\\\\\\", 0) != 0;
}

// A private "KDS" file in the user's temporary folder, deleted when the holder goes.
class TTempFile {
public:
    TTempFile() = default;
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;
    ~TTempFile() { Drop(); }
    bool Make()
    {
        char out[MAX_PATH] = "";
        if (FsGetTempFileName(0, "KDS", 0, out) == 0)
            return false;
        name_ = out;
        return true;
    }
    void Drop()
    {
        if (!name_.empty())
            FsDeleteFile(name_.c_str(), false);
        name_.clear();
    }
    const std::string& Name() const { return name_; }

private:
    std::string name_;
};

// Unpacks the member an archive hit names ("archive/inner") into a private file.
bool ExtractMember(const tsearchfileitem& item, TTempFile& temp)
{
    const std::string& name = item.Name;
    const std::size_t slash = name.find('/');
    std::string archive = name.substr(0, slash);
    const std::string inner = name.substr(slash + 1);
    const PackerTypeCode type = GetArchiveType(archive.c_str());
    if (type == PackerNone || !temp.Make())
        return false;
    HWND progress = 0;
    FsHandle kept = FsNoHandle;
    const UnpackResult result = UnpackArchiveFile(type, archive.data(), inner.c_str(), temp.Name().c_str(), faArchive,
                                                  static_cast<std::uint64_t>(item.Extra), progress, 27, kept);
    DoneUnpackArchive(type, kept);
    return result == 0;
}

std::unique_ptr<tfilecollection> NewResultList(const TSearchState& state)
{
    const TMatchFile& m = state.criteria;
    const bool dup = m.FindDuplicates;
    const int mode = dup ? (m.DupSameName ? smNameOnly : smSize) : state.sortMode;
    auto list = std::make_unique<tfilecollection>(20, 100, mode, dup ? false : state.sortDescending, true, 0, 0);
    list->Duplicates = true;
    list->CollectionUnbounded();
    return list;
}

// The folders of a listing in which the walk goes on: no links, and only those the directory
// masks let in.
void CollectSubdirectories(TSearchState& state, const std::string& dir, std::vector<std::string>& subdirs)
{
    SearchRecord rec {};
    FsFindFirst((dir + "*.*").c_str(), static_cast<WORD>(ShowHiddenSystem | faDirectory), rec);
    while (LastFileError == 0) {
        if (StopAsked(state))
            break;
        const std::string name = rec.Name;
        if ((rec.Attr & faDirectory) != 0 && (rec.Attr32 & faReparse32) == 0 && name != "." && name != ".." &&
            state.criteria.MatchesDirectory(name.c_str()))
            subdirs.push_back(name);
        FsFindNext(rec);
    }
    FsFindClose(rec);
}

// An entry with its status against every criterion, added to the hits when it matches; false
// when the walk must end.
bool TestEntry(TSearchState& state, const std::string& dir, const std::string& name, const SearchRecord& rec)
{
    bool abort = false;
    if (state.criteria.Matches(dir.c_str(), name.c_str(), rec.Time, rec.Size(), rec.Attr,
                               (rec.Attr32 & faCompressed32) != 0, (rec.Attr32 & faEncrypted32) != 0, nullptr,
                               nullptr, abort)) {
        if ((rec.Attr & faDirectory) == 0)
            ++state.filesFound;
        BYTE flags = 0;
        if ((rec.Attr32 & faCompressed32) != 0)
            flags |= efCompressed;
        if ((rec.Attr32 & faEncrypted32) != 0)
            flags |= efEncrypted;
        if (!AddSearchResult(state, dir, name, rec.Size(), rec.Time, 0, rec.Attr, flags, 0)) {
            state.abortAll = true;
            return false;
        }
    }
    if (abort)
        state.stop = true;
    return true;
}

// One entry of a folder listing; false when the walk must end.
bool SearchEntry(TSearchState& state, const std::string& dir, const SearchRecord& rec,
                 std::vector<std::string>& subdirs)
{
    const std::string name = rec.Name;
    if (dir.size() + name.size() > SearchPathRoom) {
        ++state.pathsTooLong;
        return true;
    }
    TMatchFile& m = state.criteria;
    const bool directory = (rec.Attr & faDirectory) != 0;
    if (m.SearchArchives && !directory)
        SearchInArchive(state, dir + name);
    if (state.abortAll || !TestEntry(state, dir, name, rec))
        return false;
    if (state.allNamesMask && directory && (rec.Attr32 & faReparse32) == 0 && m.MatchesDirectory(name.c_str()))
        subdirs.push_back(name);
    return true;
}

// A folder not yet on the walk's path is put on it; one already there (a bind mount of an upper
// folder) is not entered again.
bool PutOnPath(TSearchState& state, std::uint64_t device, std::uint64_t inode)
{
    for (const auto& [onDevice, onInode] : state.onPath)
        if (onDevice == device && onInode == inode)
            return false;
    state.onPath.emplace_back(device, inode);
    return true;
}

void WalkScannedFolder(TSearchState& state, kvhost::FolderScan& scan, const std::string& dir, bool recurse);

// What one entry of a scanned folder can change in the search, decided from its name and kind
// alone: a listed name too long for a path, a file to look into as an archive, a name that passes
// the name criteria, a folder to descend into. An entry that changes nothing is passed over
// without reading anything more of it.
struct ScannedEntryUse {
    bool listed = false;
    bool tooLong = false;
    bool archive = false;
    bool nameMatches = false;
    bool descend = false;
    bool Matters() const { return (listed && tooLong) || archive || nameMatches || descend; }
};

// One listed entry of a folder read through its handle, as SearchEntry does for a listed one:
// the status is read only for a name that passes. false when the walk must end.
bool SearchScannedEntry(TSearchState& state, kvhost::FolderScan& scan, size_t i, const std::string& dir,
                        const std::string& name, const ScannedEntryUse& use, std::optional<SearchRecord>& rec)
{
    if (use.tooLong) {
        ++state.pathsTooLong;
        return true;
    }
    if (use.archive)
        SearchInArchive(state, dir + name);
    if (state.abortAll)
        return false;
    if (use.nameMatches) {
        if (!rec) {
            rec.emplace();
            if (!FsScanEntryRecord(scan, i, *rec, nullptr, true, false))
                return true;  // gone since its name was read
        }
        if (!TestEntry(state, dir, name, *rec))
            return false;
    }
    return true;
}

// A subfolder of a scanned folder, opened through the folder's handle (never through a link);
// state.pathBuffer holds its Windows path. A folder with one of the `refused` hidden and system
// bits, read through the handle it is opened with, is passed over as if it were not listed.
void EnterScannedChild(TSearchState& state, const kvhost::FolderScan& parent, size_t i, DWORD refused)
{
    if (state.abortAll)
        return;
    const std::string dir = state.pathBuffer + "\\";
    const bool tooLong = dir.size() > SearchPathRoom;
    kvhost::FolderScan scan;
    bool wasRefused = false;
    const WORD error = refused != 0 || !tooLong ? scan.OpenChildUnless(parent, i, refused, wasRefused) : 0;
    if (wasRefused)
        return;
    ShowWalked(state, state.pathBuffer);
    if (tooLong) {
        ++state.pathsTooLong;
        return;
    }
    struct stat self {};
    if (error != 0 || !scan.FolderStatus(self) ||
        !PutOnPath(state, static_cast<std::uint64_t>(self.st_dev), static_cast<std::uint64_t>(self.st_ino)))
        return;
    WalkScannedFolder(state, scan, dir, true);
    state.onPath.pop_back();
}

// A folder read once through its open handle. Its names and kinds come with the reading; an
// entry's status and attributes are read only when its name passes the name criteria, when the
// reading does not tell its kind (a link, a file system that does not say), or when the hidden
// and system setting needs its attributes to decide whether it is listed at all; the hidden and
// system bits only for an entry that can change the outcome (ScannedEntryUse). What it finds
// equals a listing with the mask followed by one of every folder.
void WalkScannedFolder(TSearchState& state, kvhost::FolderScan& scan, const std::string& dir, bool recurse)
{
    TMatchFile& m = state.criteria;
    // The masks folded once for the folder; an entry's alias (and so the folder's alias table) is
    // read only where its long name fails a mask that an alias could still meet.
    const kvhost::FoldedFindPattern pattern(state.allNamesMask ? "*.*" : m.NameMask);
    const kvhost::FoldedFindPattern everyName("*.*");
    const WORD shown = static_cast<WORD>(ShowHiddenSystem | faDirectory);
    // Read-only needs the status; hidden and system only the name and the stored bits.
    const bool lookEvery = (shown & faReadOnly) == 0;
    const WORD hiddenSystemOut = static_cast<WORD>(~shown & (faHidden | faSysFile));
    const std::size_t dirLength = state.pathBuffer.size();
    // The folders to descend into, each with the hidden and system bits that still keep it out.
    std::vector<std::pair<size_t, WORD>> subdirs;
    bool goOn = true;
    for (size_t i = 0; i < scan.Count(); ++i) {
        if (StopAsked(state)) {
            state.abortAll = true;
            goOn = false;
            break;
        }
        const std::string_view name = scan.WindowsName(i);
        if (name.size() >= MAX_PATH)
            continue;  // a name a listing leaves out
        const unsigned char kind = scan.Kind(i);
        std::optional<SearchRecord> rec;
        if (lookEvery || kind == DT_LNK || kind == DT_UNKNOWN) {
            rec.emplace();
            if (!FsScanEntryRecord(scan, i, *rec, nullptr, true, false))
                continue;
            if (((rec->Attr32 & 0x1F) & ~shown) != 0)
                continue;
        }
        const bool directory = rec ? (rec->Attr & faDirectory) != 0 : kind == DT_DIR;
        const bool link = rec && (rec->Attr32 & faReparse32) != 0;
        const auto listedBy = [&](const kvhost::FoldedFindPattern& mask) {
            if (mask.Matches(name))
                return true;
            if (!mask.AliasMayMatch(name))
                return false;
            char alias[13];
            kvhost::AliasText(scan.Alias(i), alias);
            return alias[0] != '\0' && mask.Matches(alias);
        };
        ScannedEntryUse use;
        use.listed = listedBy(pattern);
        // With every name listed a folder is entered through its listing, otherwise through a
        // listing of every name.
        const bool folderToEnter = directory && !link && (state.allNamesMask ? use.listed : listedBy(everyName));
        if (!use.listed && !folderToEnter)
            continue;
        const std::string text(name);
        if (use.listed) {
            use.tooLong = dir.size() + text.size() > SearchPathRoom;
            use.archive = !use.tooLong && m.SearchArchives && !directory;
            use.nameMatches = !use.tooLong && m.MatchesEntryName(text.c_str());
        }
        use.descend = folderToEnter && !(state.allNamesMask && use.tooLong) && m.MatchesDirectory(text.c_str());
        if (!use.Matters())
            continue;
        // A folder that matters only as one to descend into has its hidden and system bits read
        // through the handle its descent opens, not by its name here.
        const bool onlyToDescend = use.descend && !use.nameMatches && !use.archive && !(use.listed && use.tooLong);
        if (!rec && hiddenSystemOut != 0 && !onlyToDescend) {
            // A name the criteria take has its record read in any case, and its hidden and system
            // bits come with it: the stored bits are not read twice.
            if (use.nameMatches) {
                rec.emplace();
                if (!FsScanEntryRecord(scan, i, *rec, nullptr, true, false))
                    rec.reset();  // gone since its name was read: left to SearchScannedEntry
                else if ((rec->Attr32 & hiddenSystemOut) != 0)
                    continue;
            }
            if (!rec && (scan.HiddenAndSystem(i) & hiddenSystemOut) != 0)
                continue;
        }
        if (use.listed && !SearchScannedEntry(state, scan, i, dir, text, use, rec)) {
            goOn = false;
            break;
        }
        if (use.descend)
            subdirs.push_back({i, !rec && onlyToDescend ? hiddenSystemOut : WORD(0)});
    }
    if (StopAsked(state))
        state.abortAll = true;
    if (goOn && recurse && !state.abortAll && (m.DepthLimit == -1 || m.CurrentDepth < m.DepthLimit)) {
        for (const auto& [i, refused] : subdirs) {
            if (StopAsked(state)) {
                state.abortAll = true;
                break;
            }
            state.pathBuffer = dir + std::string(scan.WindowsName(i));
            ++m.CurrentDepth;
            EnterScannedChild(state, scan, i, refused);
            --m.CurrentDepth;
            state.pathBuffer.resize(dirLength);
            if (state.abortAll)
                break;
        }
    }
    state.pathBuffer.resize(dirLength);
}

// The first start path, and the further ones after ";" (blanks and empty ones skipped).
std::vector<std::string> StartPaths(const TSearchState& state)
{
    std::vector<std::string> paths;
    const std::string& text = state.criteria.StartPath;
    if (!state.severalStartPaths) {
        paths.push_back(text);
        return paths;
    }
    for (std::string part : TokenList(text, ';')) {
        while (!part.empty() && part.front() == ' ')
            part.erase(0, 1);
        if (!part.empty() || paths.empty())
            paths.push_back(part);
    }
    return paths;
}

// The walk's folder text: without its final "\" (a root keeps only its drive).
std::string WalkPath(std::string path)
{
    while (!path.empty() && path.back() == '\\' && path.size() > 2)
        path.pop_back();
    if (path.size() == 3 && path[1] == ':' && path[2] == '\\')
        path.pop_back();
    return path;
}

void SearchSelection(TSearchState& state)
{
    TMatchFile& m = state.criteria;
    for (const TSelectedStart& entry : state.selection) {
        if (state.stop || state.abortAll)
            break;
        if (entry.path.size() > 1 && entry.path[1] == ':' && !IsDriveAllowed(entry.path[0]))
            continue;
        if (entry.directory) {
            if (!FsIsDirectory(entry.path.c_str()))
                continue;
            state.pathBuffer = WalkPath(entry.path);
            ShowWalked(state, state.pathBuffer);
            SearchDirectory(state, !state.selectionFlat);
            continue;
        }
        if (m.SearchArchives)
            SearchInArchive(state, entry.path);
        const std::size_t cut = entry.path.rfind('\\');
        const std::string dir = entry.path.substr(0, cut + 1);
        const std::string name = entry.path.substr(cut + 1);
        bool abort = false;
        if (m.Matches(dir.c_str(), name.c_str(), entry.time, entry.size, entry.attributes,
                      (entry.extFlags & efCompressed) != 0, (entry.extFlags & efEncrypted) != 0, nullptr, nullptr,
                      abort)) {
            ++state.filesFound;
            if (!AddSearchResult(state, dir, name, entry.size, entry.time, 0, entry.attributes, entry.extFlags, 0))
                state.abortAll = true;
        }
    }
}

void FormStatusText(TSearchState& state)
{
    char text[300];
    if (state.filesFound > 0 || state.directoriesFound > 0)
        std::snprintf(text, sizeof text, LangStr(TextFilesFound), static_cast<int>(state.filesFound),
                      static_cast<int>(state.directoriesFound));
    else
        std::snprintf(text, sizeof text, "%s", LangStr(TextNoFilesFound));
    state.statusText = text;
    if (state.pathsTooLong > 0) {
        std::snprintf(text, sizeof text, LangStr(TextPathsTooLong), static_cast<int>(state.pathsTooLong));
        state.statusText += text;
    }
    if (state.abortAll || state.stop)
        state.statusText += LangStr(TextSearchAborted);
}

// ---- contents of a run of candidates ----

struct TCandidate {
    tsearchfileitem* item = nullptr;
    std::string file;
    std::unique_ptr<TTempFile> temp;
    BYTE quick[16] {};
    BYTE full[16] {};
    bool haveFull = false;
};

bool FullDigest(TCandidate& c)
{
    if (!c.haveFull)
        c.haveFull = DigestFile(c.file, c.full, false) >= 0;
    return c.haveFull;
}

// Equal by digests, then confirmed byte by byte: MD5 collisions can be made, and users delete
// what is reported here.
bool SameContents(TCandidate& a, TCandidate& b)
{
    if (std::memcmp(a.quick, b.quick, 16) != 0)
        return false;
    if (!FullDigest(a) || !FullDigest(b) || std::memcmp(a.full, b.full, 16) != 0)
        return false;
    return CompareFilesBinary(a.file, b.file) == 0;
}

// Gets a candidate's file ready (a member is unpacked) and its quick digest; false when it
// cannot be read.
bool PrepareCandidate(TCandidate& c)
{
    c.file = c.item->Name;
    if (IsArchiveMember(c.file)) {
        c.temp = std::make_unique<TTempFile>();
        if (!ExtractMember(*c.item, *c.temp))
            return false;
        c.file = c.temp->Name();
    }
    const int quick = DigestFile(c.file, c.quick, true);
    if (quick < 0)
        return false;
    if (quick == 1) {
        std::memcpy(c.full, c.quick, 16);
        c.haveFull = true;
    }
    return true;
}

}  // namespace

// ---- the walk ----

void RunSearch(TSearchState& state)
{
    TMatchFile& m = state.criteria;
    state.notSupported = false;
    if (m.FindDuplicates && m.DupSameContents && m.StartPath.rfind("\\\\\\", 0) == 0) {
        state.notSupported = true;
        state.statusText = LangStr(TextNotSupported);
        return;
    }
    state.running = true;
    state.stop = state.abortAll = state.startPathFailed = false;
    state.filesFound = state.directoriesFound = state.pathsTooLong = 0;
    state.onPath.clear();
    m.CurrentDepth = 0;
    m.Run = state.run;
    state.results = NewResultList(state);
    const std::vector<std::string> paths = StartPaths(state);
    const std::string first = WalkPath(paths.front());
    const bool isDirectory = !first.empty() && FsIsDirectory((first.size() == 2 ? first + "\\" : first).c_str());
    const bool isArchive = !isDirectory && !first.empty() && FsPathKind(first.c_str()) == 1 &&
                           GetArchiveType(first.c_str()) != PackerNone;
    if (state.onlySelected) {
        SearchSelection(state);
    } else if (isArchive) {
        // An archive given as the start is searched inside whatever the archives box says.
        m.SearchArchives = true;
        ShowWalked(state, first);
        SearchInArchive(state, first);
    } else {
        state.startPathFailed = !isDirectory;
        if (isDirectory) {
            state.pathBuffer = first;
            ShowWalked(state, first);
            SearchDirectory(state, true);
        }
        for (std::size_t i = 1; i < paths.size() && !state.abortAll && !state.stop; ++i) {
            const std::string next = WalkPath(paths[i]);
            if (!FsIsDirectory((next.size() == 2 ? next + "\\" : next).c_str()))
                continue;
            state.pathBuffer = next;
            ShowWalked(state, next);
            SearchDirectory(state, true);
        }
    }
    if (m.FindDuplicates && !state.abortAll) {
        GroupDuplicates(state);
        state.filesFound = state.results->Count();
        state.directoriesFound = 0;
    }
    FormStatusText(state);
    state.running = false;
}

void SearchDirectory(TSearchState& state, bool recurse)
{
    if (state.abortAll)
        return;
    const std::string& buffer = state.pathBuffer;
    if (buffer.size() > 1 && buffer[1] == ':' && !IsDriveAllowed(buffer[0]))
        return;
    const std::size_t dirLength = buffer.size();
    const std::string dir = buffer + "\\";
    if (dir.size() > SearchPathRoom) {
        ++state.pathsTooLong;
        return;
    }
    // A folder already on the walk's path (a bind mount of an upper folder) is not entered again.
    kvhost::EntryIdentity self;
    if (!kvhost::IdentifyEntry(dir, self) || self.kind != kvhost::EntryKind::Directory)
        return;
    if (!PutOnPath(state, self.device, self.inode))
        return;

    TMatchFile& m = state.criteria;
    const std::string pattern = state.allNamesMask ? "*.*" : m.NameMask;
    // With long names and a wildcard mask the folder is read once through its handle; a mask
    // without wildcards names one entry, which the listing finds directly.
    if (LongNameMode && pattern.find_first_of("*?") != std::string::npos) {
        const kvhost::ResolvedPath where = kvhost::ResolveWindowsPath(dir);
        kvhost::FolderScan scan;
        if (where.error == 0 && where.exists && scan.Open(where.host) == 0)
            WalkScannedFolder(state, scan, dir, recurse);
        state.pathBuffer.resize(dirLength);
        state.onPath.pop_back();
        return;
    }
    std::vector<std::string> subdirs;
    SearchRecord rec {};
    FsFindFirst((dir + pattern).c_str(), static_cast<WORD>(ShowHiddenSystem | faDirectory), rec);
    bool goOn = true;
    while (LastFileError == 0) {
        if (StopAsked(state)) {
            state.abortAll = true;
            goOn = false;
            break;
        }
        if (std::strcmp(rec.Name, ".") != 0 && std::strcmp(rec.Name, "..") != 0 &&
            !SearchEntry(state, dir, rec, subdirs)) {
            goOn = false;
            break;
        }
        FsFindNext(rec);
    }
    FsFindClose(rec);
    if (goOn && !state.allNamesMask)
        CollectSubdirectories(state, dir, subdirs);
    if (StopAsked(state))
        state.abortAll = true;
    if (goOn && recurse && !state.abortAll && (m.DepthLimit == -1 || m.CurrentDepth < m.DepthLimit)) {
        for (const std::string& sub : subdirs) {
            if (StopAsked(state)) {
                state.abortAll = true;
                break;
            }
            state.pathBuffer = dir + sub;
            ShowWalked(state, state.pathBuffer);
            ++m.CurrentDepth;
            SearchDirectory(state, true);
            --m.CurrentDepth;
            state.pathBuffer.resize(dirLength);
            if (state.abortAll)
                break;
        }
    }
    state.pathBuffer.resize(dirLength);
    state.onPath.pop_back();
}

void SearchInArchive(TSearchState& state, const std::string& archivePath)
{
    TMatchFile& m = state.criteria;
    m.KeptArchiveHandle = FsNoHandle;
    if (!IsSearchableArchiveName(archivePath))
        return;
    ArchiveSearchRecord rec;
    int answer = ArchiveFindFirst(archivePath.c_str(), rec);
    if (answer != ArcListOk)
        return;
    const PackerTypeCode type = rec.Type;
    const DWORD methods = GetSupportedMethods(type);
    ShowWalked(state, archivePath);
    TTempFile temp;
    if (m.TextCriterion && !m.TextPattern.empty())
        (void)temp.Make();  // without the private file no member matches the text
    for (; answer == ArcListOk; answer = ArchiveFindNext(rec)) {
        if (StopAsked(state))
            break;
        std::string inner = rec.Name;
        if (inner.empty())
            continue;
        BYTE attributes = rec.Attr;
        if (inner.back() == '\\') {
            attributes |= faDirectory;
            inner.pop_back();
        }
        if (!m.MatchesArchivePath(inner.c_str()))
            continue;
        bool abort = false;
        const bool hit = m.Matches(archivePath.c_str(), BareName(inner).c_str(), rec.DateTime, rec.UnpackedSize(),
                                   attributes, false, (rec.Flags & ArcFlagEncrypted) != 0, &rec,
                                   temp.Name().c_str(), abort);
        if (abort)
            state.stop = true;
        if (!hit)
            continue;
        if ((attributes & faDirectory) == 0)
            ++state.filesFound;
        const BYTE flags = rec.Method < 32 && (methods & (1u << rec.Method)) != 0 ? efCompressed : 0;
        if (!AddSearchResult(state, archivePath + "/", inner, rec.UnpackedSize(), rec.DateTime, rec.HeaderOffset,
                             attributes, flags, 0)) {
            state.abortAll = true;
            break;
        }
    }
    ArchiveFindClose(rec);
    DoneUnpackArchive(type, m.KeptArchiveHandle);
    m.KeptArchiveHandle = FsNoHandle;
}

bool AddSearchResult(TSearchState& state, const std::string& directory, const std::string& name,
                     std::uint64_t size, DWORD dateTime, std::int64_t searchValue, BYTE attributes, BYTE extFlags,
                     WORD group)
{
    std::string full = directory + name;
    if (full.size() > SearchPathRoom) {
        // Cut, the name would lead Go to file to another file.
        ++state.pathsTooLong;
        return true;
    }
    if ((attributes & faDirectory) != 0)
        ++state.directoriesFound;
    if (!LongNameMode)
        AnsiLowerBuff(full.data(), static_cast<UINT>(full.size()));
    auto* item = new tsearchfileitem(full.c_str(), "", static_cast<DWORD>(size), static_cast<DWORD>(size >> 32),
                                     dateTime, state.filesFound, searchValue,
                                     static_cast<BYTE>(attributes | faSearchHit), extFlags, group);
    if (state.results->Insert(item) < 0) {
        delete item;
        if (state.run != nullptr)
            state.run->Report({LangStr(36), {}, NoticeIcon::Warning, true});
        return false;
    }
    if (state.onHit)
        state.onHit(*item);
    return true;
}

// ---- duplicates ----

void GroupDuplicates(TSearchState& state)
{
    tfilecollection& list = *state.results;
    TMatchFile& m = state.criteria;
    auto item = [&](int i) { return static_cast<tsearchfileitem*>(list.At(i)); };
    auto closeRun = [&](int low, int high) {
        if (high == low)
            list.AtFree(low);
        else if (m.DupSameContents)
            CompareRunContents(state, low, high - low + 1);
        else
            item(high)->GroupEnd = true;
    };
    int high = list.Count() - 1;
    for (int i = list.Count() - 2; i >= -1; --i) {
        if (StopAsked(state))
            m.DupSameContents = false;  // the remaining runs go by name and size only
        if (i >= 0) {
            const tsearchfileitem* head = item(high);
            const tsearchfileitem* it = item(i);
            const bool sameSize = !m.DupSameSize || it->SizeLow == head->SizeLow;
            const bool sameName = !m.DupSameName || SameNameNoCase(BareName(it->Name), BareName(head->Name));
            if (sameSize && sameName)
                continue;
        }
        if (high >= 0)
            closeRun(i + 1, high);
        high = i;
    }
}

void CompareRunContents(TSearchState& state, int first, int count)
{
    tfilecollection& list = *state.results;
    std::vector<TCandidate> candidates(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        candidates[static_cast<std::size_t>(i)].item = static_cast<tsearchfileitem*>(list.At(first + i));
    // Sets of equal files in the run's order; an unreadable file leaves the run.
    std::vector<std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (StopAsked(state) || !PrepareCandidate(candidates[i]))
            continue;
        bool placed = false;
        for (auto& g : groups)
            if (SameContents(candidates[g.front()], candidates[i])) {
                g.push_back(i);
                placed = true;
                break;
            }
        if (!placed)
            groups.push_back({i});
    }
    // The kept items first, group by group, each group's last one marked; the rest are freed.
    std::vector<tsearchfileitem*> order;
    std::vector<bool> kept(candidates.size(), false);
    for (const auto& g : groups) {
        if (g.size() < 2)
            continue;
        for (std::size_t i : g) {
            candidates[i].item->GroupEnd = false;
            order.push_back(candidates[i].item);
            kept[i] = true;
        }
        order.back()->GroupEnd = true;
    }
    const std::size_t keptCount = order.size();
    for (std::size_t i = 0; i < candidates.size(); ++i)
        if (!kept[i])
            order.push_back(candidates[i].item);
    for (std::size_t i = 0; i < order.size(); ++i)
        list.CollectionAtPut(first + static_cast<int>(i), order[i]);
    for (int i = count - 1; i >= static_cast<int>(keptCount); --i)
        list.AtFree(first + i);
}

int CompareFilesBinary(const std::string& fileA, const std::string& fileB)
{
    RegularInputFile a, b;
    if (!a.Open(fileA))
        return -1;
    if (!b.Open(fileB))
        return -2;
    std::vector<BYTE> bufA(CompareBlock), bufB(CompareBlock);
    for (;;) {
        const DWORD gotA = FsReadLong(a.Handle(), bufA.data(), CompareBlock);
        const WORD errorA = LastFileError;
        const DWORD gotB = FsReadLong(b.Handle(), bufB.data(), CompareBlock);
        if (errorA != 0 || LastFileError != 0 || gotA != gotB)
            return 1;
        if (std::memcmp(bufA.data(), bufB.data(), gotA) != 0)
            return 1;
        if (gotA < CompareBlock)
            return 0;
    }
}

int DigestFile(const std::string& fileName, BYTE digest[16], bool quick)
{
    RegularInputFile file;
    if (!file.Open(fileName))
        return -1;
    std::vector<BYTE> piece(DigestPiece);
    TCR md5;
    md5.Init();
    md5.result = digest;
    for (;;) {
        const DWORD got = FsReadLong(file.Handle(), piece.data(), DigestPiece);
        if (LastFileError != 0)
            return -1;
        md5.input = piece.data();
        md5.InputLength = static_cast<std::int32_t>(got);
        if (got == DigestPiece && !quick) {
            md5.Update();
            continue;
        }
        md5.Final(TCR::ModeMd5);
        md5.CopyDigest();
        return quick && got < DigestPiece ? 1 : 0;
    }
}
