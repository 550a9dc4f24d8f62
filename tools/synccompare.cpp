/*
 * Lists two trees, each a local folder, an archive or a remote connection, into one sorted
 * collection with an entry per relative name, and judges which side of each pair is newer.
 * CompareDirectoryTrees lists the left side first, because the listers hand their files to
 * AddCompareEntry, which looks for a left partner when a right file arrives. With both sides in,
 * it adjusts the actions, adds the folder headers and moves the list into state.Entries.
 * CompareContentsPass can then settle pairs of equal date and size byte by byte. The walks share
 * SyncState: its Aborted flag stops them and its SelectionList narrows them.
 */
#include "tools/synccompare.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "archive/arclist.h"
#include "archive/arctemp.h"
#include "archive/arctype.h"
#include "foundation/datetime.h"
#include "foundation/enginequestions.h"
#include "foundation/fileio.h"
#include "foundation/general.h"
#include "foundation/langunit.h"
#include "foundation/masks.h"
#include "foundation/panelaccess.h"
#include "foundation/programstart.h"
#include "foundation/startup.h"
#include "panels/fileopservices.h"
#include "platform/host/globalreset.h"
#include "platform/host/hostpath.h"
#include "platform/win16/profile.h"
#include "platform/win16/ticks.h"
#include "remote/ftpsession.h"
#include "remote/syncslots.h"

namespace {

constexpr WORD kTextReading = 126;
constexpr WORD kTextLeftInvalid = 1322;
constexpr WORD kTextRightInvalid = 1323;
constexpr WORD kTextDuplicate = 1361;
constexpr WORD kTextComparison = 23;
constexpr std::size_t kPathRoom = 259;


// The lengths are compared first, so a name that is merely the beginning of the other is not equal
// to it.
bool EqualNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// The part of a name up to and including its last '\'.
std::string DirectoryPart(const std::string& name)
{
    // "a\b\c.txt" gives "a\b\" and "c.txt" gives an empty string. A folder header's name, which
    // ends in '\', gives itself, and InsertDirectoryHeaders relies on that.
    const std::size_t cut = name.find_last_of('\\');
    return cut == std::string::npos ? std::string{} : name.substr(0, cut + 1);
}

// An empty path stays empty, so a relative name appended to it does not become a rooted one.
std::string WithSeparator(std::string path)
{
    if (!path.empty() && path.back() != '\\')
        path += '\\';
    return path;
}

// The device and inode of a folder, to keep a walk from entering a folder twice on its path.
struct FolderId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const FolderId&) const = default;
};

// False when the path has no host path, cannot be examined or is no directory; id is written only
// on success.
bool IdOfFolder(const std::string& windowsPath, FolderId& id)
{
    const std::optional<std::string> host = kvhost::HostPathOf(windowsPath);
    struct stat st {};
    if (!host || ::lstat(host->c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    id = {st.st_dev, st.st_ino};
    return true;
}

void ShowStatus(SyncState& state, const std::string& text)
{
    if (state.Status)
        state.Status(text);
}

void ShowDirCounter(SyncState& state)
{
    char text[128];
    // The translated text is itself the format string, so every translation must keep one
    // placeholder that fits DirCounter.
    std::snprintf(text, sizeof text, LangStr(kTextReading), state.DirCounter);
    ShowStatus(state, text);
}

// The walk below root: every directory other than a link and other than one already on the walk's
// path (a loop through a bind mount) is read and, with Subdirs, walked in turn.
void WalkBelow(SyncState& state, tfilecollection& list, const std::string& root, const std::string& subpath,
               const std::string& mask, int side, int depth, bool ignoreDates, std::vector<FolderId>& walkPath)
{
    const std::string folder = WithSeparator(root) + subpath;
    SearchRecord rec{};
    // The folder names are gathered first and walked after the search is closed. A nested walk
    // therefore holds no search open on the levels above it, and its file calls cannot disturb the
    // LastFileError that the loop below tests.
    std::vector<std::string> dirs;
    FsFindFirst((folder + "*.*").c_str(), 0x37, rec);
    while (LastFileError == 0 && !state.Aborted) {
        const bool isDir = (rec.Attr & faDirectory) != 0;
        const bool isLink = (rec.Attr32 & faReparse32) != 0;
        if (isDir && !isLink && std::strcmp(rec.Name, ".") != 0 && std::strcmp(rec.Name, "..") != 0)
            dirs.emplace_back(rec.Name);
        PollSyncEscape(state);
        FsFindNext(rec);
    }
    FsFindClose(rec);
    for (const std::string& name : dirs) {
        if (state.Aborted)
            return;
        // The selection names entries directly below the root, so it is applied at depth 1 alone;
        // deeper folders were admitted with their top folder.
        if (depth == 1 && !IsInSelection(state, name))
            continue;
        if (!MatchDirMaskList(mask.c_str(), name.c_str()))
            continue;
        const std::string sub = subpath + name + "\\";
        FolderId id;
        // A folder whose identity cannot be read is skipped too. walkPath holds just the ancestors
        // of the current folder, so a folder reachable by two separate branches is still listed in
        // both.
        if (!IdOfFolder(WithSeparator(root) + sub, id) ||
            std::find(walkPath.begin(), walkPath.end(), id) != walkPath.end())
            continue;
        ++state.DirCounter;
        ShowDirCounter(state);
        ListLocalFiles(state, list, WithSeparator(root) + sub, sub, mask, side, depth, ignoreDates);
        // Without Subdirs the folder's own files have been listed by now, but nothing below it is.
        // A path of 259 characters or more is not descended into either.
        if (state.Subdirs && (WithSeparator(root) + sub).size() < kPathRoom) {
            walkPath.push_back(id);
            WalkBelow(state, list, root, sub, mask, side, depth + 1, ignoreDates, walkPath);
            walkPath.pop_back();
        }
    }
}

void ReportNotice(WORD text, const std::string& extra = {})
{
    Notice n;
    n.text = std::string(LangStr(text)) + extra;
    n.caption = kApplicationTitle;
    n.icon = NoticeIcon::Warning;
    TheEngineQuestions().Report(n);
}

// A beep through the program's questions (a notice without a text).
void Beep() { TheEngineQuestions().Report(Notice{}); }

// A stamp of 0xFFFFFFFF on either side counts as equal to any date. With flag 0x20 the low word,
// the time of day, is cleared before a second try: 0x5A210800 and 0x5A219000 both become
// 0x5A210000 and match.
bool DatesEqual(DWORD left, DWORD right, bool ignoreDates, BYTE extraFlags)
{
    auto cmp = [](DWORD a, DWORD b) {
        return CompareFileTimesCfg(HIWORD(a), LOWORD(a), HIWORD(b), LOWORD(b));
    };
    if (ignoreDates || left == 0xFFFFFFFFu || right == 0xFFFFFFFFu || cmp(right, left) == 0)
        return true;
    return (extraFlags & 0x20) != 0 && cmp(right & 0xFFFF0000u, left & 0xFFFF0000u) == 0;
}

}  // namespace

// Shortens the path from its end, one component at a time, until a file with an archive type is
// found. For "C:\a\b.zip\in\x.txt" the third probe, "C:\a\b.zip", matches and prefixLength becomes
// 10. When nothing matches the result is 0 and prefixLength is the whole length. Only the first
// 511 characters are probed.
WORD FindArchiveInPath(const std::string& path, std::size_t& prefixLength)
{
    std::string probe = path.substr(0, 511);
    for (;;) {
        if (FsPathKind(probe.c_str()) == 1) {
            const WORD type = GetArchiveType(probe.c_str());
            if (type != 0) {
                prefixLength = probe.size();
                return type;
            }
        }
        const std::size_t cut = probe.find_last_of('\\');
        // A path without a further '\', or with just a leading one, has no shorter prefix worth
        // probing.
        if (cut == std::string::npos || cut == 0)
            break;
        probe.resize(cut);
    }
    prefixLength = path.size();
    return 0;
}

// The order decides: a connection path is recognised before the file system is asked about it, and
// an existing folder counts as local before its path is searched for an archive.
SideKind KindOfSide(const std::string& path)
{
    if (IsConnectionDrive(path.c_str()))
        return SideKind::Remote;
    if (FsIsDirectory(path.c_str()))
        return SideKind::Local;
    std::size_t prefix = 0;
    return FindArchiveInPath(path, prefix) != 0 ? SideKind::Archive : SideKind::Invalid;
}

// Sets Aborted only when the key is down at both ends of a 100 ms wait, so a brief tap does not
// stop the run. Messages are processed during the wait, which means other handlers can run inside
// this call. The flag is never cleared here.
void PollSyncEscape(SyncState& state)
{
    if (!state.EscapeDown || !state.EscapeDown())
        return;
    const DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick counter wraps around to zero.
    while (GetTickCount() - start < 100)
        ProcessPendingMessages();
    if (state.EscapeDown())
        state.Aborted = true;
}

// Collects the last name parts of the selected entries of both panels. With nothing selected the
// list exists but is empty, and IsInSelection then refuses every name; a null SelectionList is
// what means no filter.
void BuildSelectionList(SyncState& state)
{
    auto names = std::make_unique<std::vector<std::string>>();
    for (PanelSide side : {LeftPanel, RightPanel}) {
        const tfilecollection* list = PanelFileList(side);
        if (list == nullptr)
            continue;
        for (int i = 0; i < list->Count(); ++i)
            if (PanelEntrySelected(side, *list, i))
                names->push_back(LastNamePart(list->At(i)->Name));
    }
    // IsInSelection searches with this same ordering. Changing one without the other would break
    // its binary search, and the removal of duplicates needs equal names side by side as well.
    auto less = [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; };
    std::sort(names->begin(), names->end(), less);
    names->erase(std::unique(names->begin(), names->end(), EqualNoCase), names->end());
    state.SelectionList = std::move(names);
}

bool IsInSelection(const SyncState& state, const std::string& name)
{
    if (!state.SelectionList)
        return true;
    const auto& names = *state.SelectionList;
    auto less = [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; };
    const auto it = std::lower_bound(names.begin(), names.end(), name, less);
    return it != names.end() && EqualNoCase(*it, name);
}

// Returns the size less the bytes of value 10, or -1 when the file cannot be opened. A file
// holding "a\r\nb\r\n" has 6 bytes and 2 line feeds, so the result is 4.
std::int64_t SizeWithoutLineFeeds(const std::string& path)
{
    const FsHandle h = FsOpen(path.c_str(), fmOpenRead | fmShareDenyNone);
    if (LastFileError != 0)
        return -1;
    std::vector<unsigned char> block(32768);
    std::int64_t total = 0, feeds = 0;
    for (;;) {
        const DWORD got = FsReadLong(h, block.data(), 32768);
        if (LastFileError != 0)
            break;
        total += got;
        feeds += std::count(block.begin(), block.begin() + got, 10);
        // A block that is not full is the last one.
        if (got < 32768)
            break;
    }
    FsClose(h);
    return total - feeds;
}

// Adds one file to the list. A left file (side 0) becomes a new entry; a right file either
// completes the left entry of the same name or gets an entry of its own, so the left side must be
// fully listed before the right one starts. False means the file was not taken: its name was
// already there on that side, or the insertion failed.
bool AddCompareEntry(SyncState& state, tfilecollection& list, const std::string& name, std::uint64_t size,
                     DWORD time, BYTE attr, std::int64_t fileTime, int side, int depth, std::int64_t readOrder,
                     bool ignoreDates, int remoteCode, BYTE extraFlags)
{
    // Long listings keep the program responsive by processing messages about twice a second.
    if (GetTickCount() - state.LastPumpTime > 500) {
        ProcessPendingMessages();
        state.LastPumpTime = GetTickCount();
    }
    // The shift comes before the entry is built and the dates are compared, so the stored time is
    // the shifted one. CompareDirectoryTrees sets the offset just while it lists a remote side.
    if (state.TimeOffsetHours != 0)
        AddHoursToDosDateTime(time, state.TimeOffsetHours);
    const DWORD low = static_cast<DWORD>(size), high = static_cast<DWORD>(size >> 32);
    auto* entry = new tCompareFileItem(name.c_str(), nullptr, low, high, time, readOrder, attr, extraFlags, 0);
    entry->Group = static_cast<WORD>(depth);
    entry->LeftFileTime = fileTime;
    entry->Detail = 0;
    int index = -1;
    if (side == 0) {
        entry->Presence = entry->Newer = entry->Action = psLeft;
        if (list.Insert(entry) >= 0)
            return true;
        // The refused entry still serves as the search key that finds the name it collides with,
        // so it is deleted only after this search.
        const bool known = list.SortedSearchAll(entry, index);
        delete entry;
        ReportNotice(kTextDuplicate, "\r\n" + name + (known ? "\r\n" + list.At(index)->Name : std::string{}));
        return false;
    }
    // A search that fails leaves in index the place where the entry belongs, and the insertion
    // below uses it to keep the list sorted.
    if (!list.SortedSearchAll(entry, index)) {
        entry->Presence = entry->Newer = entry->Action = psRight;
        entry->RightSizeLow = low;
        entry->RightSizeHigh = high;
        entry->RightTime = time;
        entry->RightReadOrder = readOrder;
        entry->RightAttr = attr;
        entry->LeftFileTime = 0;
        entry->RightFileTime = fileTime;
        if (!list.CollectionAtInsert(index, entry)) {
            delete entry;
            return false;
        }
        return true;
    }
    // The left entry takes in the right file's data, so the new entry was needed only as a search
    // key.
    delete entry;
    auto* pair = CompareEntryAt(list, index);
    // The right half is already filled: a second right file has a name the list treats as the
    // same. The first one stays.
    if ((pair->Presence & psRight) != 0) {
        ReportNotice(kTextDuplicate, "\r\n" + name + "\r\n" + pair->Name);
        return false;
    }
    pair->RightSizeLow = low;
    pair->RightSizeHigh = high;
    pair->RightTime = time;
    pair->RightFileTime = fileTime;
    pair->RightReadOrder = readOrder;
    pair->RightAttr = attr;
    // The flags of both sides are joined, so flag 0x20 on either one makes DatesEqual accept an
    // equal day.
    pair->ExtFlags |= extraFlags;
    // RightName is set only when the spelling differs, for instance in case. An empty RightName
    // means the left name holds for both sides, which is how CompareContentsPass reads it.
    if (pair->Name != name)
        pair->RightName = name;
    pair->Presence = psBoth;
    if (DatesEqual(pair->Time, time, ignoreDates, pair->ExtFlags)) {
        pair->Newer = nwSame;
        // This detail means that the contents are still undecided. CompareDirectoryTrees turns it
        // into dtIdentical unless ByContent is set, and CompareContentsPass picks out exactly the
        // pairs that still carry it.
        pair->Detail = dtSameDateSize;
        // Both halves count: a 5 GiB file and a 1 GiB file never look alike.
        if (pair->Size() != size) {
            pair->Detail = dtOtherSize;
            // remoteCode 1 means the right side is remote and 2 the left one; the file of the
            // other side is read. If it is longer only by its line feeds, say 6 bytes with 2 of
            // them against 4 remote bytes, the pair is marked dtLineFeedsOnly. A file that cannot
            // be opened gives -1 and the pair stays dtOtherSize. The paths come from state, so
            // LeftPath and RightPath must name the roots being compared.
            if (remoteCode != 0) {
                const std::string local = remoteCode == 1 ? WithSeparator(state.LeftPath) + name
                                                          : WithSeparator(state.RightPath) + pair->Name;
                const std::uint64_t remote = remoteCode == 1 ? size : pair->Size();
                const std::int64_t stripped = SizeWithoutLineFeeds(local);
                if (stripped >= 0 && static_cast<std::uint64_t>(stripped) == remote)
                    pair->Detail = dtLineFeedsOnly;
            }
        }
    } else {
        // A positive result means that the left file is the newer one.
        const DWORD l = pair->Time;
        pair->Newer = CompareFileTimesCfg(HIWORD(l), LOWORD(l), HIWORD(time), LOWORD(time)) > 0 ? nwLeft : nwRight;
    }
    // The action starts out following the newer side; CompareDirectoryTrees may still change it.
    pair->Action = pair->Newer;
    return true;
}

// Lists the files of one folder and leaves its subfolders to WalkBelow. subpath is the folder
// relative to the root, empty or ending in '\', and goes before each name so that both sides use
// the same keys. A directory of 258 characters or more is left out.
void ListLocalFiles(SyncState& state, tfilecollection& list, const std::string& directory,
                    const std::string& subpath, const std::string& mask, int side, int depth, bool ignoreDates)
{
    if (directory.size() >= 258)
        return;
    // Needed only for the right side, since pairs are judged while that side is listed.
    const int remoteCode = side == 1 && IsConnectionDrive(state.LeftPath.c_str()) ? 2 : 0;
    SearchRecord rec{};
    FsFindFirst((WithSeparator(directory) + "*.*").c_str(), 0x37, rec);
    while (LastFileError == 0 && !state.Aborted) {
        const BYTE attr = rec.Attr & 0x7F;
        // The selection is checked for files directly in the root. Files with a subpath belong to
        // a folder that WalkBelow has already checked.
        if ((attr & faDirectory) == 0 && MatchMaskList(mask.c_str(), rec.Name) &&
            (!subpath.empty() || IsInSelection(state, rec.Name)))
            AddCompareEntry(state, list, subpath + rec.Name, rec.Size(), rec.Time, attr,
                            static_cast<std::int64_t>(rec.LastWrite), side, depth, list.Count(), ignoreDates,
                            remoteCode, 0);
        PollSyncEscape(state);
        FsFindNext(rec);
    }
    FsFindClose(rec);
}

void WalkLocalSubdirs(SyncState& state, tfilecollection& list, const std::string& root, const std::string& subpath,
                      const std::string& mask, int side, int depth, bool ignoreDates)
{
    // The root's own identity goes in first, so that a mount of the root somewhere below itself is
    // not entered again.
    std::vector<FolderId> walkPath;
    FolderId id;
    if (IdOfFolder(WithSeparator(root), id))
        walkPath.push_back(id);
    WalkBelow(state, list, root, subpath, mask, side, depth, ignoreDates, walkPath);
}

// Goes through the whole archive and keeps the files below the inner folder, named relative to it.
// prefixLength, from FindArchiveInPath, is where the archive's path ends and the inner folder's
// part begins.
void ListArchiveSide(SyncState& state, tfilecollection& list, const std::string& path, const std::string& mask,
                     int side, bool subdirs, bool ignoreDates, std::size_t prefixLength)
{
    const std::string archive = path.substr(0, prefixLength);
    std::string inner;
    int baseDepth = 0;
    // For "C:\a\b.zip\docs\en" with prefix 10, inner becomes "docs\en\" and baseDepth 2, so
    // "docs\en\x.txt", with two separators, has relative depth 0. A path that ends at the archive,
    // or with one separator after it, leaves inner empty and baseDepth 0.
    if (prefixLength + 1 < path.size()) {
        inner = WithSeparator(path.substr(prefixLength + 1));
        baseDepth = 1 + static_cast<int>(std::count(inner.begin(), inner.end() - 1, '\\'));
    }
    const int remoteCode = side == 1 && IsConnectionDrive(state.LeftPath.c_str()) ? 2 : 0;
    ArchiveSearchRecord rec;
    for (int r = ArchiveFindFirst(archive.c_str(), rec); r == ArcListOk && !state.Aborted; r = ArchiveFindNext(rec)) {
        std::string name = rec.Name;
        if ((rec.Attr & faDirectory) != 0 || name.empty() || name.back() == '\\' || rec.UnsafeName)
            continue;
        // Stored names may start with a drive or a '\'. Both are cut so that "C:\x\y.txt" becomes
        // "x\y.txt" and can match the relative name on the other side.
        if (name.size() > 2 && name[1] == ':')
            name.erase(0, 2);
        if (!name.empty() && name[0] == '\\')
            name.erase(0, 1);
        const int depth = static_cast<int>(std::count(name.begin(), name.end(), '\\'));
        // A name with fewer separators than the inner folder cannot lie inside it.
        if (depth < baseDepth)
            continue;
        if (!inner.empty()) {
            if (name.size() <= inner.size() || !EqualNoCase(name.substr(0, inner.size()), inner))
                continue;
            name.erase(0, inner.size());
        }
        const int relDepth = depth - baseDepth;
        // With a selection, one level below the root is kept even without Subdirs, because a
        // selected folder stands for the files in it. The local and remote walks do the same.
        if (!subdirs && relDepth > (state.SelectionList ? 1 : 0))
            continue;
        // The selection is compared with the first component: the file's own name at the top
        // level, otherwise the top folder that holds it.
        const std::string first = name.substr(0, name.find('\\'));
        if (!IsInSelection(state, first) || !MatchMaskList(mask.c_str(), LastNamePart(name).c_str()) ||
            !MatchPathDirMasks(mask.c_str(), name.c_str()))
            continue;
        // The header offset is stored as the read order, and CompareContentsPass later passes it
        // to ExtractToTemp to find this file again.
        AddCompareEntry(state, list, name, rec.UnpackedSize(), rec.DateTime, rec.Attr, 0, side, relDepth,
                        rec.HeaderOffset, ignoreDates, remoteCode, 0);
        PollSyncEscape(state);
    }
    ArchiveFindClose(rec);
}

namespace {

// What one remote listing shares through its recursion. relative is empty or ends in '\', and
// depth is -1 until the first folder is read, so the root has depth 0. ListRemoteDir restores both
// before it returns.
struct RemoteWalk {
    SyncState& state;
    tfilecollection& list;
    EngineRun& run;
    int slot;
    const std::string& mask;
    int side;
    bool subdirs;
    bool ignoreDates;
    std::string relative;
    int depth = -1;
};

// Enters subdir, reads it, adds its files, walks its folders and returns to the folder it came
// from. The slot has a single current folder, so each level must put it back before its caller
// goes on to the next sibling. An empty subdir means the folder the slot is already in.
void ListRemoteDir(RemoteWalk& w, const std::string& subdir)
{
    if (w.state.Aborted || w.relative.size() + subdir.size() >= 260 || !IsSlotConnected(w.slot))
        return;
    const std::string remembered = SyncSlotDir(w.slot);
    PollSyncEscape(w.state);
    if (w.state.Aborted || SyncSlotAborted(w.slot)) {
        w.state.Aborted = true;
        Beep();
        return;
    }
    // A folder that cannot be entered is passed over and the walk goes on with the others.
    if (!subdir.empty() && !SyncChangeSlotDir(w.slot, subdir))
        return;
    std::vector<RemoteEntry> entries;
    int r = SyncReadSlotDir(w.slot, w.mask, entries);
    // Result 2 is retried for as long as reconnecting succeeds. The path is then entered again in
    // two steps, first the remembered folder and then subdir, before the folder is read once more.
    while (r == 2 && SyncReconnectSlot(w.run, w.slot) >= 0) {
        if (!SyncChangeSlotDir(w.slot, remembered) || (!subdir.empty() && !SyncChangeSlotDir(w.slot, subdir))) {
            w.state.Aborted = true;
            return;
        }
        // Entries from the interrupted read would otherwise be added twice.
        entries.clear();
        r = SyncReadSlotDir(w.slot, w.mask, entries);
    }
    // Any other failure, or a reconnection that was not made, aborts the whole comparison, since
    // an incomplete listing would make files look absent on this side.
    if (r != 0) {
        w.state.Aborted = true;
        return;
    }
    ++w.depth;
    const std::size_t keep = w.relative.size();
    if (!subdir.empty())
        w.relative += subdir + "\\";
    // Files are added first and folders walked in a second loop over the same entries, so the
    // folder is read from the connection once.
    for (const RemoteEntry& e : entries) {
        PollSyncEscape(w.state);
        if (w.state.Aborted)
            break;
        if ((e.attr & faDirectory) != 0 || (e.extraFlags & 0x10) != 0 || !MatchMaskList(w.mask.c_str(), e.name.c_str()))
            continue;
        if (w.depth == 0 && !IsInSelection(w.state, e.name))
            continue;
        if (w.relative.size() + e.name.size() > kPathRoom)
            continue;
        // A refused file stops the whole comparison here, while the local and archive listers go
        // on with the next file.
        if (!AddCompareEntry(w.state, w.list, w.relative + e.name, e.size, e.time, e.attr, 0, w.side, w.depth, 0,
                             w.ignoreDates, w.side == 1 ? 1 : 0, e.extraFlags))
            w.state.Aborted = true;
    }
    if (w.relative.size() < kPathRoom)
        for (const RemoteEntry& e : entries) {
            if (w.state.Aborted)
                break;
            if ((e.attr & faDirectory) == 0 || (e.extraFlags & 0x10) != 0 || e.name == "." || e.name == ".." ||
                !MatchDirMaskList(w.mask.c_str(), e.name.c_str()))
                continue;
            const bool selected = IsInSelection(w.state, e.name);
            // With subdirs every folder is walked, except that a selection filters those at depth
            // 0. Without subdirs only selected folders at depth 0 are walked, and nothing below
            // them, because neither condition holds at depth 1.
            if ((w.subdirs && (!w.state.SelectionList || w.depth > 0 || selected)) ||
                (!w.subdirs && w.state.SelectionList && w.depth == 0 && selected))
                ListRemoteDir(w, e.name);
        }
    --w.depth;
    w.relative.resize(keep);
    if (!subdir.empty())
        SyncChangeSlotDir(w.slot, remembered);
}

}  // namespace

// The first character of path is the slot's digit and the text after the second one is the start
// folder: "2:/pub" means slot 2 and "/pub", while "2:" starts at "/". A slot that is not connected
// aborts the comparison.
void ListRemoteSide(SyncState& state, tfilecollection& list, const std::string& path, const std::string& mask,
                    int side, bool subdirs, bool ignoreDates)
{
    const int slot = path[0] - '0';
    if (!IsSlotConnected(slot)) {
        state.Aborted = true;
        return;
    }
    // A lost connection is asked about with the program's questions.
    EngineRun run;
    const std::string start = path.size() > 2 ? path.substr(2) : "/";
    if (!SyncChangeSlotDir(slot, start) && SyncReconnectSlot(run, slot) == 1)
        SyncChangeSlotDir(slot, start);
    RemoteWalk walk{state, list, run, slot, mask, side, subdirs, ignoreDates, {}};
    ListRemoteDir(walk, "");
    // A walk stopped by a failed read returns without changing back, so the slot is put at the
    // start folder here.
    SyncChangeSlotDir(slot, start);
}

// The offset is kept per host name. Zero passes a null value, which removes the key, and
// ReadFtpTimeZone returns 0 for a missing key.
void SaveFtpTimeZone(const std::string& connectionPath, int hours)
{
    if (connectionPath.empty())
        return;
    const std::string host = GetSlotHostNameStr(connectionPath[0] - '0');
    if (host.empty())
        return;
    WritePrivateProfileString("TimeZone", host.c_str(), hours == 0 ? nullptr : std::to_string(hours).c_str(),
                              FtpSettingsFilePath);
}

int ReadFtpTimeZone(const std::string& connectionPath)
{
    if (connectionPath.empty())
        return 0;
    const std::string host = GetSlotHostNameStr(connectionPath[0] - '0');
    return host.empty() ? 0 : static_cast<int>(GetPrivateProfileInt("TimeZone", host.c_str(), 0, FtpSettingsFilePath));
}

// Inserts an entry for each folder before its first file, unless one is there already. It needs
// the entries of a folder to be adjacent. For "a.txt", "d\x", "d\y" the change of folder is seen
// at index 0, and "d\" goes in at index 1. Files in the root get no header.
void InsertDirectoryHeaders(tfilecollection& list)
{
    std::string previousDir;
    bool previousHeader = true;
    int previousDepth = 0;
    auto makeHeader = [&list](const std::string& dir, int depth, int at) {
        auto* h = new tCompareFileItem(dir.c_str(), nullptr, 0, 0, 0, list.Count(), 0, 0, 0);
        h->Group = static_cast<WORD>(depth);
        if (!list.CollectionAtInsert(at, h))
            delete h;
    };
    // Going backwards, an insertion at i + 1 moves only entries that have been handled.
    for (int i = list.Count() - 1; i >= 0; --i) {
        const tfileitem* e = list.At(i);
        const std::string dir = DirectoryPart(e->Name);
        const bool isHeader = CompareEntryAt(list, i)->Presence == psHeader;
        const int depth = e->Group;
        if (i == list.Count() - 1) {
            previousDir = dir;
            previousHeader = isHeader;
            previousDepth = depth;
        } else if (dir != previousDir) {
            if (!previousHeader && !previousDir.empty())
                makeHeader(previousDir, previousDepth, i + 1);
            previousDir = dir;
            previousHeader = isHeader;
            previousDepth = depth;
        } else {
            // After a group has been passed, this tells whether its topmost entry is a header, so
            // a second run adds no duplicates.
            previousHeader = isHeader;
        }
        // No entry precedes the first group to reveal a change of folder, so its header is added
        // here.
        if (i == 0 && !isHeader && !dir.empty())
            makeHeader(dir, depth, 0);
    }
}

// Builds state.Entries anew. The old list is dropped at the start and the new one is stored by the
// last statement, so Entries stays null after an abort or an invalid side. Aborted is not cleared
// here: if it is already set on entry, nothing is listed.
void CompareDirectoryTrees(SyncState& state, const std::string& left, const std::string& right,
                           const std::string& mask, bool ignoreDates)
{
    ShowStatus(state, "");
    state.DirCounter = 1;
    ShowDirCounter(state);
    state.TimeOffsetHours = 0;
    state.Entries.reset();
    auto list = std::make_unique<tfilecollection>(50, 100, smPath, false, true, 0, 0);
    int error = 0;
    SideKind kinds[2] = {SideKind::Invalid, SideKind::Invalid};
    std::size_t prefixes[2] = {0, 0};
    const std::string* roots[2] = {&left, &right};
    for (int side = 0; side < 2 && error == 0 && !state.Aborted; ++side) {
        const std::string& root = *roots[side];
        kinds[side] = KindOfSide(root);
        switch (kinds[side]) {
        case SideKind::Local:
            ListLocalFiles(state, *list, root, "", mask, side, 0, ignoreDates);
            // A selection needs the walk even without Subdirs, so that the files directly in
            // selected folders are listed.
            if ((state.Subdirs || state.SelectionList) && !state.Aborted)
                WalkLocalSubdirs(state, *list, root, "", mask, side, 1, ignoreDates);
            break;
        case SideKind::Archive:
            FindArchiveInPath(root, prefixes[side]);
            ListArchiveSide(state, *list, root, mask, side, state.Subdirs, ignoreDates, prefixes[side]);
            break;
        case SideKind::Remote:
            // Text that is no number gives 0, which also removes the offset stored for this host.
            state.TimeOffsetHours = std::atoi(state.DeltaText.c_str());
            SaveFtpTimeZone(root, state.TimeOffsetHours);
            ListRemoteSide(state, *list, root, mask, side, state.Subdirs, ignoreDates);
            break;
        case SideKind::Invalid:
            error = side + 1;
            break;
        }
        // The offset of a remote side must not shift the times of the side listed after it.
        state.TimeOffsetHours = 0;
    }
    if (state.Aborted) {
        Beep();
        ShowStatus(state, "");
        return;
    }
    if (error != 0) {
        ReportNotice(error == 1 ? kTextLeftInvalid : kTextRightInvalid);
        ShowStatus(state, "");
        return;
    }
    // An archive that lies in the other side's folder is not copied into itself.
    for (int side = 0; side < 2; ++side) {
        const int other = 1 - side;
        if (kinds[side] != SideKind::Archive || kinds[other] == SideKind::Archive)
            continue;
        const std::string archive = roots[side]->substr(0, prefixes[side]);
        const std::string otherRoot = WithSeparator(*roots[other]);
        // For the archive "C:\d\b.zip" against the folder "C:\d" the entry looked up is "b.zip".
        // It is marked as the same with no action, whatever its date said.
        if (archive.size() > otherRoot.size() && EqualNoCase(archive.substr(0, otherRoot.size()), otherRoot)) {
            const int at = list->FindName(-1, archive.substr(otherRoot.size()).c_str());
            if (at >= 0) {
                CompareEntryAt(*list, at)->Newer = nwSame;
                CompareEntryAt(*list, at)->Action = acNothing;
            }
        }
    }
    // In asymmetric mode the left side is the model: files found only on the right are marked for
    // deletion, and a newer right file is not copied back. This runs before the headers are
    // inserted, so it sees files alone.
    if (state.Asymmetric)
        for (int i = 0; i < list->Count(); ++i) {
            tCompareFileItem* e = CompareEntryAt(*list, i);
            if (e->Presence == psRight)
                e->Action = acDeleteRight;
            else if (e->Presence == psBoth && e->Action == acToLeft)
                e->Action = acNothing;
        }
    InsertDirectoryHeaders(*list);
    // Without a comparison by content, equal date and size are accepted as identical.
    if (!state.ByContent)
        for (int i = 0; i < list->Count(); ++i)
            if (CompareEntryAt(*list, i)->Detail == dtSameDateSize)
                CompareEntryAt(*list, i)->Detail = dtIdentical;
    state.Entries = std::move(list);
}

// Returns 1 for equal contents, 0 for different ones, -1 when either file cannot be opened and -2
// when the user stopped it. A read error counts as a difference.
int CompareFilePair(SyncState& state, const std::string& left, const std::string& right)
{
    std::vector<unsigned char> a(32768), b(32768);
    // An abort left from an earlier run would otherwise end the loop after its first block and
    // give -2.
    state.Aborted = false;
    const FsHandle ha = FsOpen(left.c_str(), fmOpenRead | fmShareDenyNone);
    if (LastFileError != 0)
        return -1;
    const FsHandle hb = FsOpen(right.c_str(), fmOpenRead | fmShareDenyNone);
    if (LastFileError != 0) {
        FsClose(ha);
        return -1;
    }
    bool equal = true;
    DWORD lastPoll = GetTickCount();
    for (;;) {
        const DWORD ga = FsReadLong(ha, a.data(), 32768);
        // Saved at once, because the read of the second file sets LastFileError anew.
        const bool failA = LastFileError != 0;
        const DWORD gb = FsReadLong(hb, b.data(), 32768);
        const bool failB = LastFileError != 0;
        // memcmp is reached only when both reads gave the same number of bytes.
        if (failA || failB || ga != gb || std::memcmp(a.data(), b.data(), ga) != 0)
            equal = false;
        ProcessPendingMessages();
        if (GetTickCount() - lastPoll >= 500) {
            lastPoll = GetTickCount();
            PollSyncEscape(state);
        }
        // Files of exactly 65536 bytes take a third read of 0 bytes, which ends the loop as equal.
        if (!equal || ga < 32768 || state.Aborted)
            break;
    }
    FsClose(ha);
    FsClose(hb);
    if (state.Aborted)
        return -2;
    return equal ? 1 : 0;
}

// Reads both files of each undecided pair and sets the detail to dtIdentical or dtContentsDiffer.
// The result tells whether any detail changed, even if the pass was stopped midway. Pairs that
// cannot be opened or extracted stay undecided.
bool CompareContentsPass(SyncState& state, const std::string& leftRoot, const std::string& rightRoot)
{
    if (!state.Entries)
        return false;
    std::size_t prefixes[2] = {0, 0};
    const WORD types[2] = {FindArchiveInPath(leftRoot, prefixes[0]), FindArchiveInPath(rightRoot, prefixes[1])};
    // Only plain folders (0) and archives of type 1 are handled; the type 1 files are extracted
    // before they are compared.
    if (types[0] > 1 || types[1] > 1)
        return false;
    const std::string saved = state.StatusText ? state.StatusText() : std::string{};
    tfilecollection& list = *state.Entries;
    int n = 0;
    std::int64_t total = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const tCompareFileItem* e = CompareEntryAt(list, i);
        if (e->Presence == psBoth && e->Newer == nwSame && e->Detail != dtOtherSize) {
            ++n;
            total += static_cast<std::int64_t>(e->Size());
        }
    }
    bool changed = false;
    int counter = 0;
    std::int64_t done = 0;
    char totalText[40];
    FormatThousands64(total / 1024, totalText);
    for (int i = 0; i < list.Count(); ++i) {
        PollSyncEscape(state);
        if (state.Aborted)
            break;
        tCompareFileItem* e = CompareEntryAt(list, i);
        if (e->Presence != psBoth || e->Newer != nwSame || e->Detail != dtSameDateSize)
            continue;
        // The callback and the message processing below may change the list. If its count differs
        // afterwards, the indexes no longer hold and the loop starts over; settled pairs are then
        // passed over because their detail has changed.
        const int countBefore = list.Count();
        std::string files[2] = {WithSeparator(leftRoot).substr(0, 259) + e->Name,
                                WithSeparator(rightRoot).substr(0, 259) + (e->RightName.empty() ? e->Name : e->RightName)};
        bool temporary[2] = {false, false};
        ++counter;
        for (int side = 0; side < 2; ++side) {
            if (types[side] != 1)
                continue;
            std::string& f = files[side];
            // Replaces the separator after the archive's path, so "C:\b.zip\d\x.txt" with prefix 8
            // becomes "C:\b.zip/d\x.txt" and shows where the inner name starts.
            f[prefixes[side]] = '/';
            const std::int64_t offset = side == 0 ? e->ReadOrder : e->RightReadOrder;
            // A successful extraction is recognised by a leading tab in f, which is removed to
            // leave the temporary file's path. Otherwise f is emptied and the pair is not
            // compared.
            if (ExtractToTemp(static_cast<std::uint64_t>(offset), f, side == 1 && types[0] == 1, false) &&
                f.size() > 1 && f[0] == '\t') {
                f.erase(0, 1);
                temporary[side] = true;
            } else {
                f.clear();
            }
        }
        if (!files[0].empty() && !files[1].empty()) {
            const int r = CompareFilePair(state, files[0], files[1]);
            if (r == 0) {
                e->Detail = dtContentsDiffer;
                changed = true;
            } else if (r == 1) {
                e->Detail = dtIdentical;
                changed = true;
            } else if (r == -2) {
                state.Aborted = true;
            }
        }
        // Only extracted copies are deleted; files of a plain folder are compared in place and
        // must stay.
        for (int side = 0; side < 2; ++side)
            if (temporary[side])
                FsDeleteFile(files[side].c_str(), false);
        if (state.EntryChanged)
            state.EntryChanged(i);
        ProcessPendingMessages();
        done += static_cast<std::int64_t>(e->Size());
        char doneText[40];
        FormatThousands64(done / 1024, doneText);
        char text[256];
        // When all counted files are empty the total is 0, so the percentage is given as 0 instead
        // of being divided.
        std::snprintf(text, sizeof text, "%s %d/%d  (%s k/%s k), %d%%", LangStr(kTextComparison), counter, n, doneText,
                      totalText, total > 0 ? static_cast<int>(done * 100 / total) : 0);
        ShowStatus(state, text);
        if (list.Count() != countBefore)
            i = -1;
    }
    ShowStatus(state, saved);
    return changed;
}
