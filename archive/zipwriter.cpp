/*
 * Edits a ZIP archive as a list in memory and then writes it out as a new file. ZipOpenArchive
 * resets ZipState and loads the old central directory; the add, remove and rename calls change
 * only the list; ZipWriteArchive copies the kept entries from the old file, compresses the new
 * ones and builds a fresh directory. ZipVerifyArchive and ZipSetDateToNewest rely on the Written
 * marks, offsets and CRCs this pass leaves in the list, so they come after it and before
 * ZipFreeList. ZipState carries the totals and the run that answers questions.
 */
#include "archive/zipwriter.h"

#include <algorithm>
#include <cstring>

#include "archive/arclist.h"
#include "archive/codecbind.h"
#include "archive/packentry.h"
#include "archive/unzip.h"
#include "archive/zipahead.h"
#include "archive/zipbatch.h"
#include "archive/zipdir.h"
#include "archive/zipspan.h"
#include "foundation/checksum.h"
#include "foundation/general.h"
#include "foundation/generalmisc.h"
#include "foundation/strtable.h"
#include "foundation/treequeue.h"
#include "platform/host/hostfolder.h"
#include "platform/host/hostlink.h"
#include "platform/host/hostpath.h"
#include "platform/win16/codepage.h"
#include "platform/win16/ticks.h"

// Shared by this writer and the volume code. ResetPackWriterState replaces it as a whole, so
// whatever was set in it before ZipOpenArchive or InitZipWriter gives way to the defaults.
PackWriterState ZipState;

// ---- constants ----

namespace {

constexpr DWORD SigLocal = 0x04034B50;
constexpr DWORD SigCentral = 0x02014B50;
constexpr DWORD SigEnd = 0x06054B50;
constexpr DWORD SigZip64Locator = 0x07064B50;
constexpr DWORD SigDescriptor = 0x08074B50;
constexpr std::int64_t EndSearchWindow = 4096;
constexpr std::int64_t EndSearchReach = 65536 + 22 + 28;   // the largest comment plus the record
// Input and output blocks of the compression loop. The compressed bytes do not depend on the
// block size; 32 KiB blocks halve the calls per byte against 8 KiB ones.
constexpr std::size_t DeflateBlock = 32768;

// ---- file-local helpers ----

DWORD Le32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }
WORD Le16(const BYTE* p) { return WORD(p[0] | p[1] << 8); }
// Appends the least significant byte first, as ZIP fields are stored: SigLocal becomes the bytes
// 50 4B 03 04.
void Put32(std::string& s, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        s.push_back(char(BYTE(v >> (8 * i))));
}
void Put16(std::string& s, WORD v)
{
    s.push_back(char(BYTE(v)));
    s.push_back(char(BYTE(v >> 8)));
}

std::string PackText(int number)
{
    char buffer[512] = {};
    LoadBuiltinText(number, buffer, sizeof buffer - 1);
    return buffer;
}

// The stored form of a name. ASCII is the same in the OEM code page and in UTF-8. Any other name
// is stored in UTF-8 with flag bit 11: the OEM form would lose what CP437 cannot hold, and the
// unzip of Linux systems shows even CP437 names wrong. Such an entry names Unix as its host and
// carries a Unix mode beside the DOS attributes, since that unzip honours the flag only for it.
// A host name that is not UTF-8 (or holds a line feed) is stored in its own bytes, as a Unix
// entry without the flag: unzip and the listing take such bytes as they are.
void SetStoredName(tZipFileItem& item, const std::string& ansi)
{
    const std::string stored = StoredHostName(ansi, '/');
    const bool nonAscii = std::any_of(stored.begin(), stored.end(), [](char c) { return BYTE(c) >= 0x80; });
    const bool utf8 = nonAscii && IsValidUtf8(reinterpret_cast<const BYTE*>(stored.data()), stored.size());
    item.Name = stored;
    // Only the UTF-8 bit changes here; the other flag bits describe the entry's data and must
    // survive a rename.
    WORD flags = item.Get16(zipcd::Flags);
    item.Set16(zipcd::Flags, utf8 ? WORD(flags | zipcd::FlagUtf8) : WORD(flags & ~zipcd::FlagUtf8));
    if (nonAscii) {
        // The high byte names the host and the low byte the version, so 20 becomes 0x0314. For an
        // ASCII name the field is left as it was, which is why a rename clears the host byte
        // first.
        item.Set16(zipcd::MadeBy, WORD((3 << 8) | (item.Get16(zipcd::MadeBy) & 0xFF)));
        // The low word keeps the DOS attributes and the high word takes the mode. A trailing '/'
        // in the name makes it a folder mode, and a read-only file loses its write bit.
        DWORD external = item.Get32(zipcd::External) & 0xFFFF;
        const DWORD mode = ansi.back() == '/' ? 040755 : (external & faReadOnly) ? 0100444 : 0100644;
        item.Set32(zipcd::External, external | (mode << 16));
    }
    item.Set16(zipcd::NameLen, WORD(item.Name.size()));
    // This must follow the changes to Name, Flags and MadeBy, because the search form is derived
    // from the entry by way of EntryAnsiName, which reads all three. Key repeats its first
    // character for a quick comparison in FindEntry.
    item.Search = ZipEntrySearchForm(item);
    item.Key = item.Search.empty() ? 0 : item.Search[0];
}

// The entry's name as ANSI with '/' separators (a Unix name that is not UTF-8 as the listing
// shows it, so that a name taken from the listing finds its entry).
std::string EntryAnsiName(const tZipFileItem& item)
{
    // A name flagged as UTF-8 is handed back unchanged, without the separator replacement the
    // other two routes make.
    if (item.Get16(zipcd::Flags) & zipcd::FlagUtf8)
        return item.Name;
    const BYTE host = BYTE(item.Get16(zipcd::MadeBy) >> 8);
    const auto* bytes = reinterpret_cast<const BYTE*>(item.Name.data());
    if (host == 3 && !IsValidUtf8(bytes, item.Name.size())) {
        std::string out = ZipStoredNameText(bytes, item.Name.size(), host, 0);
        std::replace(out.begin(), out.end(), '\\', '/');
        return out;
    }
    // Room for four bytes per stored byte plus the terminator; the string is then cut back to the
    // length the conversion really produced.
    std::string out(item.Name.size() * 4 + 1, '\0');
    ArchiveNameToAnsi(BYTE(item.Get16(zipcd::MadeBy) >> 8), item.Name.c_str(), out.data());
    out.resize(std::strlen(out.c_str()));
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

int FindEntry(tzipcollection* list, const std::string& search, int limit)
{
    if (!list)
        return -1;
    // A negative limit searches the whole list through the index, which is rebuilt here when an
    // earlier change made its positions stale. A limit of 0 or more searches just that many
    // entries from the front, one by one, so entries behind it are not found.
    if (limit < 0) {
        if (list->IndexDirty) {
            list->Index.clear();
            for (int i = 0; i < list->Count(); ++i)
                list->Index.emplace(list->At(i)->Search, i);
            list->IndexDirty = false;
        }
        auto it = list->Index.find(search);
        return it == list->Index.end() ? -1 : it->second;
    }
    int n = std::min(limit, list->Count());
    for (int i = 0; i < n; ++i) {
        const tZipFileItem* it = list->At(i);
        // The one-character test spares most full comparisons. An empty search text reads as a
        // zero character, which matches the Key of an entry with an empty search form.
        if (it->Key == search[0] && it->Search == search)
            return i;
    }
    return -1;
}

bool SourceInfo(const std::string& path, std::int64_t& size, DWORD& time)
{
    // On failure size and time keep the caller's values. The search is closed in both cases.
    SearchRecord rec {};
    FsFindFirst(path.c_str(), 0x37, rec);
    bool ok = LastFileError == 0;
    if (ok) {
        size = std::int64_t(rec.Size());
        time = rec.Time;
    }
    FsFindClose(rec);
    return ok;
}

// Resets the header to that of a plain new entry, keeping just the UTF-8 flag of the old one.
// Host, mode and name length are not final afterwards: SetStoredName and, for a link, MarkAsLink
// have to follow in that order.
void FillNewHeader(tZipFileItem& item, std::int64_t size, DWORD dosDateTime, BYTE attributes, bool directory)
{
    item.Set32(0, SigCentral);
    item.Set16(zipcd::MadeBy, 20);   // version 2.0, host 0 (MS-DOS)
    item.Set16(zipcd::Needed, 20);
    item.Set16(zipcd::Flags, WORD(2 | (item.Get16(zipcd::Flags) & zipcd::FlagUtf8)));
    item.Set16(zipcd::Method, directory ? 0 : 8);
    item.Set32(zipcd::Time, dosDateTime);   // time in the low word, date in the high word
    item.Set32(zipcd::Crc, 0);
    item.Set32(zipcd::Packed, 0);
    item.Set32(zipcd::Size, DWORD(size));
    item.Set16(zipcd::ExtraLen, 0);
    // The archive bit is always added, so a read-only file with 0x01 is stored as 0x21. The high
    // word becomes 0, which drops a Unix mode left from an entry being replaced.
    item.Set32(zipcd::External, DWORD((attributes & 0x3F) | 0x20));
}

// A link's header as zip -y writes it: a Unix host, the mode S_IFLNK | 0777 in the high half of
// the external attributes, its text stored as the data.
void MarkAsLink(tZipFileItem& item, const PackLink& link)
{
    // This has to run after SetStoredName, which gives a non-ASCII name the mode of a regular file
    // and would overwrite the link mode.
    constexpr DWORD LinkMode = 0120777;
    item.Link = true;
    item.LinkText = link.text;
    item.ReadFrom = link.identity;
    item.ReadKnown = true;
    item.Set16(zipcd::MadeBy, WORD((3 << 8) | 20));
    item.Set16(zipcd::Method, 0);
    item.Set32(zipcd::Size, DWORD(link.text.size()));
    item.Set32(zipcd::External, (item.Get32(zipcd::External) & 0xFFFF) | (LinkMode << 16));
}

// Needed when an entry that was a link is replaced by a file: PackNewEntry looks at Link first and
// would otherwise store the old link text.
void ClearLink(tZipFileItem& item)
{
    item.Link = false;
    item.LinkText.clear();
}

// ---- reading an existing archive ----

struct ReadArchive {
    FsHandle h = FsNoHandle;
    ~ReadArchive()
    {
        if (h != FsNoHandle)
            FsClose(h);
    }
};

bool ReadAt(FsHandle h, std::int64_t at, void* buffer, std::size_t count)
{
    FsSeek64(h, at, 0);
    return LastFileError == 0 && ReadAll(h, buffer, count);
}

// Finds the end record: a window of 4096 bytes that moves back from the end of the file.
PackResult FindEndRecord(FsHandle h, std::int64_t size, std::int64_t& at)
{
    // The caller guarantees at least 22 bytes, the size of the record without its comment. A file
    // shorter than the window is read whole in one go.
    std::int64_t window = std::min(EndSearchWindow, size);
    std::int64_t start = size - window;
    std::vector<BYTE> buffer(std::size_t(window) + 1);
    for (;;) {
        if (!ReadAt(h, start, buffer.data(), std::size_t(window)))
            return PackReadError;
        // Scanning from the back finds the last signature in the window. The first place tried is
        // 22 bytes before its end, where a complete record still fits.
        for (std::int64_t i = window - 22; i >= 0; --i)
            if (Le32(&buffer[std::size_t(i)]) == SigEnd) {
                at = start + i;
                return PackOk;
            }
        if (start == 0)
            return PackBadArchive;
        // Neighbouring windows overlap by 22 bytes, so a record on the border lies whole in one of
        // them. For a file of 10000 bytes the windows start at 5904, 1830 and 0.
        start -= window - 22;
        // Once the start lies beyond the reach of the longest comment, one last window at the head
        // of the file is tried before the search gives up.
        if (start < size - EndSearchReach)
            start = 0;
        if (start < 0)
            start = 0;
    }
}

bool HasZip64Extra(const std::vector<BYTE>& extra)
{
    // The extra data is a chain of fields, each with a two-byte tag, a two-byte length and its
    // content. A length that runs past the end simply ends the walk, since the next position fails
    // the loop test.
    for (std::size_t p = 0; p + 4 <= extra.size();) {
        WORD tag = Le16(&extra[p]), len = Le16(&extra[p + 2]);
        if (tag == 0x0001)
            return true;
        p += 4 + std::size_t(len);
    }
    return false;
}

// Reads the central directory. Every offset and length is checked against the file: anything
// outside it, a Zip64 field or a spanned set is refused as damaged.
PackResult ReadExistingZip(const char* name, tzipcollection*& list)
{
    SearchRecord rec {};
    FsFindFirst(name, 0x37, rec);
    bool found = LastFileError == 0 && !(rec.Attr & faDirectory);
    FsFindClose(rec);
    if (!found)
        return PackReadError;
    ReadArchive in;
    // From here on every return closes the file through the destructor of ReadArchive.
    in.h = FsOpen(name, fmOpenRead | fmShareDenyWrite);
    if (LastFileError != 0) {
        in.h = FsNoHandle;
        return PackReadError;
    }
    const std::int64_t size = FsFileSize64(in.h);
    // An empty file counts as unreadable, while one of 1 to 21 bytes counts as a damaged archive.
    if (size <= 0)
        return PackReadError;
    std::int64_t endAt = 0;
    if (size < 22)
        return PackBadArchive;
    if (PackResult r = FindEndRecord(in.h, size, endAt))
        return r;
    BYTE end[22];
    if (!ReadAt(in.h, endAt, end, 22))
        return PackReadError;
    // A Zip64 end record and its locator may stand between the directory and the end record
    // (zip writes them for data from a pipe); they count only where a 32-bit field is full.
    std::int64_t directoryEnd = endAt;
    // The locator takes 20 bytes and the Zip64 end record 56, so with both present the directory
    // ends 76 bytes before the end record.
    if (endAt >= 20 + 56) {
        BYTE loc[20];
        if (ReadAt(in.h, endAt - 20, loc, 20) && Le32(loc) == SigZip64Locator)
            directoryEnd = endAt - 20 - 56;
    }
    const WORD thisDisk = Le16(end + 4), cdDisk = Le16(end + 6), onDisk = Le16(end + 8), total = Le16(end + 10);
    // Both fields are widened to 64 bits so that their sum below cannot wrap around.
    const std::int64_t cdSize = Le32(end + 12), cdOffset = Le32(end + 16);
    const WORD commentLength = Le16(end + 20);
    if (thisDisk != 0 || cdDisk != 0 || onDisk != total || total == 0xFFFF || cdSize == 0xFFFFFFFF ||
        cdOffset == 0xFFFFFFFF)
        return PackBadArchive;
    // An end record at 0 is an empty archive; otherwise at least one 46-byte directory header must
    // stand before it. The directory and the comment must both lie inside the file.
    if (!(endAt > 45 || endAt == 0) || cdOffset + cdSize > endAt || endAt + 22 + commentLength > size)
        return PackBadArchive;
    // The directory has to end exactly where the end record begins, or where a Zip64 record
    // begins: with endAt 5000 that is 5000 or 4924.
    if (cdOffset + cdSize != endAt && cdOffset + cdSize != directoryEnd)
        return PackBadArchive;
    // Just the place of the comment is noted; WriteDirectory reads the text from the old file. An
    // archive with a comment and no entries therefore still gets a list.
    if (commentLength > 0) {
        if (!list)
            list = new tzipcollection;
        list->CommentLength = commentLength;
        list->CommentPosition = endAt + 22;
    }
    // One spare byte keeps the index just behind the last entry valid, which the range copies
    // below use, and gives an empty directory a buffer too.
    std::vector<BYTE> cd(std::size_t(cdSize) + 1);
    if (!ReadAt(in.h, cdOffset, cd.data(), std::size_t(cdSize)))
        return PackReadError;
    std::size_t p = 0;
    std::vector<std::unique_ptr<tZipFileItem>> items;
    while (p < std::size_t(cdSize)) {
        if (p + 46 > std::size_t(cdSize) || Le32(&cd[p]) != SigCentral)
            return PackBadArchive;
        auto item = std::make_unique<tZipFileItem>();
        std::memcpy(item->Header, &cd[p], 46);
        const std::size_t n = item->Get16(zipcd::NameLen), e = item->Get16(zipcd::ExtraLen),
                          c = item->Get16(zipcd::CommentLen);
        // Checked before the three copies, because the lengths come from the file and could point
        // past the directory.
        if (p + 46 + n + e + c > std::size_t(cdSize))
            return PackBadArchive;
        item->Name.assign(reinterpret_cast<const char*>(&cd[p + 46]), n);
        item->Extra.assign(&cd[p + 46 + n], &cd[p + 46 + n + e]);
        item->Comment.assign(&cd[p + 46 + n + e], &cd[p + 46 + n + e + c]);
        item->Offset = item->Get32(zipcd::LocalOffset);
        // A local header takes 30 bytes and must end before the directory starts. Full 32-bit
        // fields would need Zip64 values, which this reader does not use.
        if (item->Get32(zipcd::Packed) == 0xFFFFFFFF || item->Get32(zipcd::Size) == 0xFFFFFFFF ||
            item->Get16(zipcd::Disk) != 0 || HasZip64Extra(item->Extra) || item->Offset + 30 > cdOffset)
            return PackBadArchive;
        item->Search = ZipEntrySearchForm(*item);
        item->Key = item->Search.empty() ? 0 : item->Search[0];
        items.push_back(std::move(item));
        p += 46 + n + e + c;
    }
    if (items.size() != total)
        return PackBadArchive;
    // Each entry ends where the next one in the file begins (the directory after the last); two
    // entries at one offset would share their bytes and are refused.
    std::vector<std::int64_t> offsets;
    // With entries at 0, 500 and 900 and the directory at 1500, the ends become 500, 900 and 1500,
    // whatever order the directory lists them in. CopyOldEntry uses End as the limit for an
    // entry's data.
    for (auto& it : items)
        offsets.push_back(it->Offset);
    std::sort(offsets.begin(), offsets.end());
    if (std::adjacent_find(offsets.begin(), offsets.end()) != offsets.end())
        return PackBadArchive;
    for (auto& it : items) {
        auto next = std::upper_bound(offsets.begin(), offsets.end(), it->Offset);
        it->End = next == offsets.end() ? cdOffset : *next;
    }
    // The entries reach the list only after all of them have passed. An empty archive without a
    // comment leaves the list null, which callers must treat as having nothing in it.
    if (!items.empty()) {
        if (!list)
            list = new tzipcollection;
        // What stands before the first entry is the archive's head, for instance a self-extractor
        // program.
        list->PrefixSize = offsets.front();
        for (auto& it : items)
            list->Items.push_back(std::move(it));
    }
    return PackOk;
}

// ---- writing ----

struct WriteFiles {
    // The destructor closes what is still open but deletes nothing, so a failed write leaves the
    // unfinished archive on disk.
    FsHandle existing = FsNoHandle;
    ZipVolume out;
    ZipBatch batch;   // without spanning: members written together
    ~WriteFiles()
    {
        if (existing != FsNoHandle)
            FsClose(existing);
        if (out.Handle != FsNoHandle)
            FsClose(out.Handle);
    }
};

std::string LocalHeaderBytes(const tZipFileItem& item, WORD extraLength, WORD extraFlags)
{
    // The 24 bytes from the version needed up to the name length have the same layout in both
    // kinds of header. With the signature and the extra length this makes 30 bytes. CRC, sizes and
    // name length must therefore be right in the central header first.
    std::string s;
    Put32(s, SigLocal);
    s.append(reinterpret_cast<const char*>(item.Header + zipcd::Needed), 24);
    Put16(s, extraLength);
    WORD flags = WORD(Le16(reinterpret_cast<const BYTE*>(s.data()) + 6) | extraFlags);
    s[6] = char(BYTE(flags));
    s[7] = char(BYTE(flags >> 8));
    return s;
}

PackResult CopyOldEntry(WriteFiles& f, tzipcollection* list, tZipFileItem& item)
{
    // Gathered members must reach the file first, since the copy below writes at the file position
    // and takes its offset from there.
    if (PackResult r = f.batch.Write(f.out))
        return r;
    BYTE lh[30];
    FsSeek64(f.existing, item.Offset, 0);
    if (LastFileError != 0)
        return PackBadArchive;
    if (!ReadAll(f.existing, lh, 30))
        return PackReadError;
    if (Le32(lh) != SigLocal)
        return PackBadArchive;
    // These lengths are taken from the local header, because the name and extra data there may
    // differ in length from those in the directory.
    const std::int64_t n = Le16(lh + 26), e = Le16(lh + 28);
    const std::int64_t packed = item.Get32(zipcd::Packed);
    const std::int64_t dataEnd = item.Offset + 30 + n + e + packed;
    // The stored bytes must lie within the entry's own span of the old file.
    if (dataEnd > item.End || item.End - 12 == dataEnd)
        return PackBadArchive;
    std::vector<BYTE> extra(std::size_t(e) + 1);
    // The old name is skipped, as the entry may have been renamed, and the local extra data is
    // read. That leaves the old file standing at the first data byte, where ZipCopyData expects
    // it.
    FsSeek64(f.existing, item.Offset + 30 + n, 0);
    if (LastFileError != 0 || !ReadAll(f.existing, extra.data(), std::size_t(e)))
        return PackReadError;
    const std::int64_t at = f.out.Position();
    if (at > ZipMaxOffset)
        return PackTooLarge;
    item.Set32(zipcd::LocalOffset, DWORD(at));
    item.Set16(zipcd::Disk, list->CurrentDisk);
    // The descriptor bit follows the old local header, so the flag and the descriptor copied below
    // stay together.
    const WORD descriptorFlag = WORD(Le16(lh + 6) & zipcd::FlagDescriptor);
    std::string head = LocalHeaderBytes(item, WORD(e), descriptorFlag);
    head += item.Name;
    head.append(reinterpret_cast<const char*>(extra.data()), std::size_t(e));
    if (!WriteAll(f.out.Handle, head.data(), head.size()))
        return PackWriteError;
    if (PackResult r = ZipCopyData(f.out, list->CurrentDisk, packed, f.existing))
        return r;
    if (descriptorFlag) {
        // A descriptor with its signature travels with the data: 16 bytes, 24 with Zip64 sizes.
        const std::int64_t room = item.End - dataEnd;
        const std::size_t length = HasZip64Extra(std::vector<BYTE>(extra.begin(), extra.begin() + e)) ? 24 : 16;
        BYTE desc[24];
        // The conditions are tried in order: enough room, a full read, the right signature, and
        // only then the write. If one of the first three fails the entry is kept without a
        // descriptor.
        if (room >= std::int64_t(length) && ReadAll(f.existing, desc, length) && Le32(desc) == SigDescriptor &&
            !WriteAll(f.out.Handle, desc, length))
            return PackWriteError;
    }
    // The end is checked too, because an entry may begin below the limit and finish above it.
    return f.out.Position() > ZipMaxOffset ? PackTooLarge : PackOk;
}

struct SourceFile {
    FsHandle h = FsNoHandle;
    ~SourceFile()
    {
        if (h != FsNoHandle)
            FsClose(h);
    }
};

// Opens a source, asking on failure: PackOk, PackSkipped or PackCancelled.
PackResult OpenSource(tZipFileItem& item, SourceFile& src, const std::string& root)
{
    // AskSourceReadError answers PackOk for "retry", which starts the next round. A special file
    // is not opened at all and goes straight to the question.
    for (;;) {
        if (!IsSpecialSourceFile(item.Source)) {
            src.h = OpenPackSource(item.Source, root, item.ReadFrom, item.ReadKnown);
            if (LastFileError == 0)
                return PackOk;
        }
        src.h = FsNoHandle;
        PackResult r = AskSourceReadError(item.Source);
        // The skipped size still counts as done, so that the overall progress can reach its end.
        if (r == PackSkipped)
            ZipState.BytesDone += item.Get32(zipcd::Size);
        if (r != PackOk)
            return r;
    }
}

// A private file for data that must be complete before its local header (removable media).
struct PackTempFile {
    std::string path;
    FsHandle h = FsNoHandle;
    ~PackTempFile()
    {
        if (h != FsNoHandle)
            FsClose(h);
        // The handle is closed first and the file deleted after it. An empty path means that no
        // file was made.
        if (!path.empty())
            FsDeleteFile(path.c_str(), false);
    }
};

bool CreatePackTemp(const char* tempFolder, PackTempFile& t)
{
    if (tempFolder && *tempFolder) {
        // A given folder that does not exist is a failure; there is no fallback to the system's
        // temporary folder.
        if (!FsIsDirectory(tempFolder))
            return false;
        std::string folder = tempFolder;
        if (folder.back() != '\\')
            folder += '\\';
        // The number stays below 10000 and is printed in hexadecimal, so names run from
        // ~CMD0000.TMP to ~CMD270F.TMP. A failed creation, as for a name in use, draws another
        // number, up to 1000 times.
        for (int attempt = 0; attempt < 1000; ++attempt) {
            char name[16];
            std::snprintf(name, sizeof name, "~CMD%04X.TMP", unsigned(std::rand() % 10000));
            std::string path = folder + name;
            FsHandle h = FsCreateNew(path.c_str(), 0);
            if (LastFileError == 0) {
                t.path = path;
                t.h = h;
                return true;
            }
        }
        return false;
    }
    char path[MAX_PATH] = {};
    if (FsGetTempFileName(0, "CMD", 0, path) == 0)
        return false;
    // The path is noted before the file is opened, so the destructor removes what stands under
    // that name even when opening fails.
    t.path = path;
    t.h = FsCreate(path, 0);
    if (LastFileError != 0) {
        t.h = FsNoHandle;
        return false;
    }
    return true;
}

void FinishHeader(tZipFileItem& item, DWORD crc, std::int64_t packed, std::int64_t read)
{
    item.Set32(zipcd::Crc, crc);
    item.Set32(zipcd::Packed, DWORD(packed));
    item.Set32(zipcd::Size, DWORD(read));
}

// Writes a member that was compressed ahead: its local header complete, then its data.
PackResult WriteAheadMember(WriteFiles& f, tZipFileItem& item, const std::vector<BYTE>& packed, DWORD crc,
                            std::int64_t read)
{
    PackRun().Progress().ShowPercent(100, false);
    // DeflateFileData does not run for this member here, so its bytes are added to the progress at
    // this point.
    ZipState.BytesDone += read;
    if (ZipState.TotalBytes > 0)
        PackRun().Progress().ShowPercent2(int(ZipState.BytesDone * 100 / ZipState.TotalBytes));
    if (PackCancelRequested())
        return PackCancelled;
    // The batch may hold members not yet in the file, so the offset comes from the end of the
    // batch and not from the file position.
    const std::int64_t at = f.batch.End(f.out);
    if (at > ZipMaxOffset)
        return PackTooLarge;
    item.Set32(zipcd::LocalOffset, DWORD(at));
    FinishHeader(item, crc, std::int64_t(packed.size()), read);
    // The whole member is measured before it is handed over: 30 bytes of header, the name and the
    // packed data.
    if (at + 30 + std::int64_t(item.Name.size() + packed.size()) > ZipMaxOffset)
        return PackTooLarge;
    return f.batch.Gather(f.out, LocalHeaderBytes(item, 0, 0) + item.Name, packed);
}

// A link's member: its local header complete and its text as stored data, in one piece.
PackResult WriteLinkMember(WriteFiles& f, tzipcollection* list, tZipFileItem& item)
{
    if (PackResult r = f.batch.Write(f.out))
        return r;
    DWORD crc = 0xFFFFFFFFu;
    // The CRC runs in its raw form, starting with all bits set, and is inverted when it goes into
    // the header.
    Crc32Update(item.LinkText.data(), item.LinkText.size(), crc);
    const std::int64_t size = std::int64_t(item.LinkText.size());
    const std::int64_t at = f.out.Position();
    if (at > ZipMaxOffset)
        return PackTooLarge;
    item.Set32(zipcd::LocalOffset, DWORD(at));
    item.Set16(zipcd::Disk, list->CurrentDisk);
    FinishHeader(item, ~crc, size, size);
    bool moved = false;
    // Header, name and text form one structure, so on a spanned set they stay together on one
    // volume.
    const std::string piece = LocalHeaderBytes(item, 0, 0) + item.Name + item.LinkText;
    PackResult r = ZipWriteStructure(f.out, list->CurrentDisk, piece, moved);
    if (moved)
        item.Set32(zipcd::LocalOffset, 0);
    // Set again after the write, because ZipWriteStructure may have gone on to another disk.
    item.Set16(zipcd::Disk, list->CurrentDisk);
    ZipState.BytesDone += size;
    return r;
}

PackResult PackNewEntry(WriteFiles& f, tzipcollection* list, tZipFileItem& item, int level, bool throughTemp,
                        const char* tempFolder, ZipReadAhead& ahead)
{
    // The ways to write an entry are tried in this order: a link as one piece, data compressed
    // ahead, a folder into the batch, a file straight into the archive with its header corrected
    // afterwards, and last a file by way of a temporary file.
    if (item.Link)
        return WriteLinkMember(f, list, item);
    const bool directory = item.IsDirectory();
    // FillNewHeader marked files as deflated before the level was known; level 0 or below turns
    // that into stored data. The header must agree with what DeflateFileData does for the same
    // level.
    if (level <= 0 && !directory)
        item.Set16(zipcd::Method, 0);
    else if (!directory)
        item.Set16(zipcd::Method, 8);
    if (!directory && !throughTemp) {
        std::vector<BYTE> packed;
        DWORD crc = 0;
        std::int64_t read = 0;
        // A true result delivers the finished data, CRC and length, so the source need not be
        // opened here. Otherwise the member is read and compressed below.
        if (ahead.Take(item, packed, crc, read, item.ReadFrom, item.ReadKnown)) {
            item.Set16(zipcd::Disk, list->CurrentDisk);
            return WriteAheadMember(f, item, packed, crc, read);
        }
    }
    // A folder has no data, so its header is final at once and can join the batch. On a spanned
    // set it needs ZipWriteStructure further down, which can change disks.
    if (directory && !f.out.Spanning) {
        const std::int64_t at = f.batch.End(f.out);
        if (at > ZipMaxOffset)
            return PackTooLarge;
        item.Set32(zipcd::LocalOffset, DWORD(at));
        item.Set16(zipcd::Disk, list->CurrentDisk);
        FinishHeader(item, 0, 0, 0);
        return f.batch.Gather(f.out, LocalHeaderBytes(item, 0, 0) + item.Name, {});
    }
    // Everything below writes at the file position, so the batch has to be emptied first.
    if (PackResult r = f.batch.Write(f.out))
        return r;
    SourceFile src;
    if (!directory) {
        if (item.Source.empty())
            return PackSourceOpen;
        if (PackResult r = OpenSource(item, src, list->SourceRoot))
            return r;
    }
    item.Set16(zipcd::Disk, list->CurrentDisk);
    if (directory || !throughTemp) {
        const std::int64_t at = f.out.Position();
        if (at > ZipMaxOffset)
            return PackTooLarge;
        item.Set32(zipcd::LocalOffset, DWORD(at));
        if (directory) {
            FinishHeader(item, 0, 0, 0);
            bool moved = false;
            std::string head = LocalHeaderBytes(item, 0, 0) + item.Name;
            PackResult r = ZipWriteStructure(f.out, list->CurrentDisk, head, moved);
            if (moved)
                item.Set32(zipcd::LocalOffset, 0);
            item.Set16(zipcd::Disk, list->CurrentDisk);
            return r;
        }
        // This header is provisional, as CRC and packed size are known only after compression. It
        // already has its final length, so the data need not move later.
        std::string head = LocalHeaderBytes(item, 0, 0) + item.Name;
        if (!WriteAll(f.out.Handle, head.data(), head.size()))
            return PackWriteError;
        DWORD crc = 0;
        std::int64_t read = 0;
        if (PackResult r = DeflateFileData(src.h, f.out.Handle, crc, level, read))
            return r;
        const std::int64_t endPos = f.out.Position();
        // With the member at 1000, a five-letter name and the end at 1535, the header takes 35
        // bytes and the packed data 500.
        const std::int64_t packed = endPos - at - std::int64_t(head.size());
        if (endPos > ZipMaxOffset || packed > ZipMaxOffset)
            return PackTooLarge;
        FinishHeader(item, crc, packed, read);
        std::string fixed = LocalHeaderBytes(item, 0, 0);
        // The correction starts behind the four signature bytes and covers the other 26 of the
        // header; the name after it stays as written.
        FsSeek64(f.out.Handle, at + 4, 0);
        if (LastFileError != 0 || !WriteAll(f.out.Handle, fixed.data() + 4, 26))
            return PackWriteError;
        // The position returns to the end of the data, or the next member would be written over
        // this one.
        FsSeek64(f.out.Handle, endPos, 0);
        return LastFileError == 0 ? PackOk : PackWriteError;
    }
    // Here the header cannot be corrected later, for its volume may already have been taken out.
    // The data is compressed completely first, and the final header goes out before it.
    PackTempFile temp;
    if (!CreatePackTemp(tempFolder, temp))
        return PackNoTempFile;
    DWORD crc = 0;
    std::int64_t read = 0;
    if (PackResult r = DeflateFileData(src.h, temp.h, crc, level, read))
        return r;
    const std::int64_t packed = FsFileSize64(temp.h);
    if (packed > ZipMaxOffset)
        return PackTooLarge;
    FinishHeader(item, crc, packed, read);
    bool moved = false;
    // The offset noted here holds if the header fits on the present volume; after a move it
    // becomes 0.
    item.Set32(zipcd::LocalOffset, DWORD(f.out.Position()));
    item.Set16(zipcd::Disk, list->CurrentDisk);
    std::string head = LocalHeaderBytes(item, 0, 0) + item.Name;
    if (PackResult r = ZipWriteStructure(f.out, list->CurrentDisk, head, moved))
        return r;
    if (moved)
        item.Set32(zipcd::LocalOffset, 0);
    // The disk is noted after the header and before the data, because an entry belongs to the disk
    // its header is on, while ZipCopyData may advance CurrentDisk.
    item.Set16(zipcd::Disk, list->CurrentDisk);
    // Compression left the temporary file at its end, so it is rewound before the copy.
    FsSeek64(temp.h, 0, 0);
    if (PackResult r = ZipCopyData(f.out, list->CurrentDisk, packed, temp.h))
        return r;
    return f.out.Position() > ZipMaxOffset ? PackTooLarge : PackOk;
}

bool IsExe(const char* name)
{
    // The length must exceed 4, so a name that is nothing but ".exe" does not count.
    std::string s = name ? name : "";
    return s.size() > 4 && kvwin::AnsiUpperText(s.substr(s.size() - 4)) == ".EXE";
}

PackResult WriteHead(WriteFiles& f, tzipcollection* list, const char* existing, const char* newName, bool spanning)
{
    if (spanning) {
        // A spanned set starts with this four-byte mark instead of a program head, which puts the
        // first local header at offset 4 of the first disk.
        std::string sig;
        Put32(sig, SigDescriptor);
        return WriteAll(f.out.Handle, sig.data(), 4) ? PackOk : PackWriteError;
    }
    // An existing head goes before the stub, so updating a self-extractor keeps its own program. A
    // prefix shorter than 100 bytes, such as a four-byte mark, is not carried over.
    if (list->PrefixSize >= 100 && f.existing != FsNoHandle)
        return ZipCopyPrefix(list, f.existing, f.out);
    if (IsExe(existing) || IsExe(newName))
        return ZipWriteSfxHead(f.out);
    return PackOk;
}

PackResult WriteDirectory(WriteFiles& f, tzipcollection* list)
{
    // Taken before the first header is written; this holds only because the batch was emptied
    // beforehand.
    std::int64_t cdOffset = f.out.Position();
    WORD cdDisk = list->CurrentDisk;
    std::int64_t cdSize = 0;
    long entries = 0, onDisk = 0;
    for (auto& p : list->Items) {
        tZipFileItem& it = *p;
        // Entries whose source was skipped have no data in the new file and so get no directory
        // header.
        if (!it.Written)
            continue;
        // The raw header may still hold the lengths read from the old archive, so they are set
        // from the strings that are really appended.
        it.Set16(zipcd::NameLen, WORD(it.Name.size()));
        it.Set16(zipcd::ExtraLen, WORD(it.Extra.size()));
        it.Set16(zipcd::CommentLen, WORD(it.Comment.size()));
        std::string h(reinterpret_cast<const char*>(it.Header), 46);
        h += it.Name;
        h.append(it.Extra.begin(), it.Extra.end());
        h.append(it.Comment.begin(), it.Comment.end());
        bool moved = false;
        if (PackResult r = ZipWriteStructure(f.out, list->CurrentDisk, h, moved))
            return r;
        // If the first header moves, the directory itself begins on the new disk at 0. The count
        // per disk starts over with each move: of 10 headers with 6 on one disk and 4 on the next,
        // the end record gets 4 on this disk and 10 in all.
        if (moved) {
            if (entries == 0) {
                cdOffset = 0;
                cdDisk = list->CurrentDisk;
            }
            onDisk = 0;
        }
        ++entries;
        ++onDisk;
        cdSize += std::int64_t(h.size());
    }
    // The highest count is 0xFFFE, because 0xFFFF marks a Zip64 archive and ReadExistingZip
    // refuses it.
    if (entries > 0xFFFE || cdOffset > ZipMaxOffset || f.out.Position() > ZipMaxOffset)
        return PackTooLarge;
    std::string end;
    Put32(end, SigEnd);
    Put16(end, list->CurrentDisk);
    Put16(end, cdDisk);
    Put16(end, WORD(onDisk));
    Put16(end, WORD(entries));
    Put32(end, DWORD(cdSize));
    Put32(end, DWORD(cdOffset));
    std::string comment;
    // The comment comes from the old file, which must still be open. If it cannot be read the
    // archive is written without one instead of failing.
    if (list->CommentLength > 0 && f.existing != FsNoHandle) {
        comment.resize(list->CommentLength);
        if (!ReadAt(f.existing, list->CommentPosition, comment.data(), comment.size()))
            comment.clear();
    }
    Put16(end, WORD(comment.size()));
    bool moved = false;
    if (PackResult r = ZipWriteStructure(f.out, list->CurrentDisk, end, moved))
        return r;
    // The record was built with the number of the previous disk. It stands at offset 0 of the new
    // one, so it is rewritten there in place, which leaves the position right behind it for the
    // comment.
    if (moved) {
        // The record went to a disk of its own: it says so, with no directory entries on it.
        std::string fixed = end;
        fixed[4] = char(BYTE(list->CurrentDisk));
        fixed[5] = char(BYTE(list->CurrentDisk >> 8));
        fixed[8] = fixed[9] = 0;
        FsSeek64(f.out.Handle, 0, 0);
        if (!WriteAll(f.out.Handle, fixed.data(), fixed.size()))
            return PackWriteError;
    }
    if (!comment.empty() && !WriteAll(f.out.Handle, comment.data(), comment.size()))
        return PackWriteError;
    return PackOk;
}

bool DirectDrive(const char* path)
{
    // A path with a leading backslash, such as a network share, counts as direct without asking
    // for the drive type. Where the result is false, ZipWriteArchive sends members through a
    // temporary file.
    if (path[0] == '\\')
        return true;
    WORD type = FsPathDriveType(path);
    return type == 3 || type == 4 || type == 6;
}

} // namespace

// ---- shared helpers ----

bool WriteAll(FsHandle h, const void* data, std::size_t count)
{
    // Nothing to write succeeds without touching the file or LastFileError. Otherwise a short
    // count is a failure even when no error was reported.
    if (count == 0)
        return true;
    const std::size_t n = FsWriteLong(h, data, count);
    return LastFileError == 0 && n == count;
}

bool ReadAll(FsHandle h, void* data, std::size_t count)
{
    if (count == 0)
        return true;
    const std::size_t n = FsReadLong(h, data, count);
    return LastFileError == 0 && n == count;
}

// Names are compared in their host bytes: a name from the host (a line feed, a byte that is not
// UTF-8 shown as its private-use character) finds the entry that stores those bytes.
std::string ZipSearchForm(const std::string& name)
{
    // With one separator and in upper case, docs\a.txt and DOCS/A.TXT become the same text.
    // ZipEntrySearchForm must end in the same form, or lookups miss their entries.
    std::string s = name;
    std::replace(s.begin(), s.end(), '\\', '/');
    return kvwin::AnsiUpperText(StoredHostName(s, '/'));
}

std::string ZipEntrySearchForm(const tZipFileItem& item)
{
    return kvwin::AnsiUpperText(StoredHostName(EntryAnsiName(item), '/'));
}

namespace {

// True when the cleaning below would give the name back as it is: no drive, every part a name
// (none empty, "." or ".."), the parts separated by sep alone, a trailing sep only after a name.
// Most names are so, and they are kept without a copy.
bool EntryNameIsClean(std::string_view name, char sep)
{
    if (name.empty())
        return true;
    // With a separator of another kind the quick test does not apply, and the name goes through
    // the full cleaning.
    if (sep != '/' && sep != '\\')
        return false;
    if (name.size() >= 2 && name[1] == ':')
        return false;
    const char other = sep == '/' ? '\\' : '/';
    std::size_t start = 0;
    // The loop runs one step past the end, so that the last part is tested like the others.
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && name[i] != sep) {
            if (name[i] == other)
                return false;
            continue;
        }
        const std::string_view part = name.substr(start, i - start);
        // An empty part is accepted only at the very end and after a name: "a/" passes, while "/",
        // "/a" and "a//b" do not.
        if (part.empty() ? !(i == name.size() && start > 0) : part == "." || part == "..")
            return false;
        start = i + 1;
    }
    return true;
}

std::string CleanEntryName(const std::string& name, char sep)
{
    std::string s = name;
    std::replace(s.begin(), s.end(), '\\', '/');
    if (s.size() >= 2 && s[1] == ':')
        s.erase(0, 2);
    const bool trailing = !s.empty() && s.back() == '/';
    std::string out;
    std::size_t p = 0;
    while (p <= s.size()) {
        std::size_t q = s.find('/', p);
        if (q == std::string::npos)
            q = s.size();
        std::string part = s.substr(p, q - p);
        // Parts are dropped, not resolved: "a/../b" becomes "a/b". For "C:\..\docs\\a.txt" the
        // drive is already gone, then the empty parts and ".." fall away, and "docs/a.txt"
        // remains.
        if (!part.empty() && part != "." && part != "..") {
            if (!out.empty())
                out += sep;
            out += part;
        }
        p = q + 1;
    }
    // A name made of nothing but dropped parts, such as "../", ends up empty and gets no separator
    // either.
    if (trailing && !out.empty())
        out += sep;
    return out;
}

} // namespace

std::string SafeEntryName(const std::string& name, char sep)
{
    return EntryNameIsClean(name, sep) ? name : CleanEntryName(name, sep);
}

void MakeSafeEntryName(std::string& name, char sep)
{
    if (!EntryNameIsClean(name, sep))
        name = CleanEntryName(name, sep);
}

bool PackCancelRequested()
{
    // Messages are handled first so that a click on Cancel can be noticed. Other message handlers
    // can run inside this call as well.
    PumpMessages();
    return PackRun().Cancelled();
}

PackResult AskSourceReadError(const std::string& source)
{
    char shortPath[300] = {};
    ShortenPath(shortPath, source.c_str());
    ErrorQuestion q;
    q.problem = FileProblem::Other;
    q.path = source;
    q.choices = ErrorChoices::SkipRetrySkipAllAbort;
    q.text = PackText(1126) + "\r\r" + shortPath;
    q.caption = "ZIP";
    // PackOk stands for "try again" here, not for a finished read. An answer without its own case
    // counts as a cancel.
    switch (PackRun().Error(q)) {
    case ErrorAnswer::Retry: return PackOk;
    case ErrorAnswer::Skip:
    case ErrorAnswer::SkipAll: return PackSkipped;
    default: return PackCancelled;
    }
}

EngineRun& PackRun()
{
    // A run set by the caller goes first. Otherwise one is made at the first use and kept in
    // ZipState, so a reference to it should not be held across ResetPackWriterState.
    if (ZipState.Run != nullptr)
        return *ZipState.Run;
    if (!ZipState.OwnRun)
        ZipState.OwnRun = std::make_shared<EngineRun>(TheEngineQuestions(), RunStartFromConfirmations());
    return *ZipState.OwnRun;
}

void ResetPackWriterState(bool replaceAll)
{
    ZipState = PackWriterState {};
    ZipState.ReplaceAll = replaceAll;
}

// ---- operations ----

void InitZipWriter()
{
    ZipState = PackWriterState {};
    UnzipSetPassword("");
}

PackResult ZipOpenArchive(const char* name, tzipcollection*& list, bool willCompress, bool replaceAll)
{
    ResetPackWriterState(replaceAll);
    // The incoming pointer is overwritten, not freed, so an earlier list must already have gone
    // through ZipFreeList.
    list = nullptr;
    if (willCompress && !LoadDeflateLibrary())
        return PackNoLibrary;
    // Without a name there is nothing to read: the list stays null and the first added entry
    // creates it.
    if (!name || !*name)
        return PackOk;
    PackResult r = ReadExistingZip(name, list);
    // Reading can fail after the list was created for the comment, so it is freed and the caller
    // gets null with every error.
    if (r != PackOk)
        ZipFreeList(list);
    return r;
}

namespace {

// ZipAddFile and ZipAddLink: a file (link nil) or a link added under entryName.
PackResult AddZipEntry(tzipcollection*& list, const char* source, const char* entryName, std::int64_t size,
                       DWORD dosDateTime, BYTE attributes, int searchLimit, const PackLink* link)
{
    // The ZIP side of AddPackEntry: it looks up, adds and replaces entries in this list. The list
    // is held by reference because AddNew may have to create it.
    struct Ops {
        tzipcollection*& list;
        const char* source;
        std::int64_t size;
        DWORD time;
        BYTE attributes;
        int searchLimit;
        const PackLink* link;
        std::string Search(const std::string& name) { return ZipSearchForm(name); }
        int Find(const std::string& search) { return FindEntry(list, search, searchLimit); }
        void AddNew(const std::string& name, const std::string&)
        {
            const bool directory = (attributes & faDirectory) != 0;
            if (!list)
                list = new tzipcollection;
            auto item = std::make_unique<tZipFileItem>();
            // The order matters: FillNewHeader resets host and attributes, SetStoredName adds a
            // Unix host and mode where the name needs them, and MarkAsLink puts the link mode over
            // that.
            FillNewHeader(*item, directory ? 0 : size, time, attributes, directory);
            SetStoredName(*item, name);
            if (link && !directory)
                MarkAsLink(*item, *link);
            item->New = 1;
            item->Source = source ? source : "";
            if (!directory)
                ZipState.TotalBytes += size;
            // A valid index is extended with the position the entry is about to get, so a long run
            // of additions needs no rebuilding. A stale one is left for FindEntry.
            if (!list->IndexDirty)
                list->Index.emplace(item->Search, list->Count());
            list->Items.push_back(std::move(item));
        }
        void KeepFolder(int at)
        {
            tZipFileItem& old = *list->At(at);
            // The folder's header stays as it is; a source is filled in only when the entry had
            // none.
            old.Present = 1;
            if (old.Source.empty() && source)
                old.Source = source;
        }
        bool AddedUnderOtherName(int at, const std::string& name)
        {
            const tZipFileItem& old = *list->At(at);
            return old.New && EntryAnsiName(old) != name;
        }
        void Describe(int at, OverwriteQuestion& q)
        {
            const tZipFileItem& old = *list->At(at);
            q.target = EntryAnsiName(old);
            // For an entry added earlier in this run the figures come from its source on disk,
            // since that is what would be packed. If the source cannot be found the size shown is
            // 0.
            std::int64_t size = old.Get32(zipcd::Size);
            q.existingTime = old.Get32(zipcd::Time);
            if (old.New && !SourceInfo(old.Source, size, q.existingTime))
                size = 0;
            q.existingSize = std::uint64_t(size);
        }
        void Replace(int at, const std::string& name, const std::string&)
        {
            tZipFileItem& old = *list->At(at);
            // The old size leaves the total before FillNewHeader overwrites it. It was counted
            // only if the entry was new, so an entry from the old archive subtracts nothing.
            if (!old.Source.empty() && old.New)
                ZipState.TotalBytes -= old.Get32(zipcd::Size);
            old.New = 1;
            old.Source = source ? source : "";
            old.Extra.clear();
            FillNewHeader(old, size, time, attributes, false);
            SetStoredName(old, name);
            ClearLink(old);
            if (link)
                MarkAsLink(old, *link);
            ZipState.TotalBytes += size;
        }
    } ops{list, source, size, dosDateTime, attributes, searchLimit, link};
    return AddPackEntry(source, entryName, size, dosDateTime, attributes, '/', ops);
}

} // namespace

PackResult ZipAddFile(tzipcollection*& list, const char* source, const char* entryName, std::int64_t size,
                      DWORD dosDateTime, BYTE attributes, int searchLimit)
{
    return AddZipEntry(list, source, entryName, size, dosDateTime, attributes, searchLimit, nullptr);
}

PackResult ZipAddLink(tzipcollection*& list, const char* source, const char* entryName, const PackLink& link,
                      DWORD dosDateTime, int searchLimit)
{
    return AddZipEntry(list, source, entryName, std::int64_t(link.text.size()), dosDateTime, faArchive, searchLimit,
                       &link);
}

PackResult ZipAddPath(tzipcollection*& list, const char* sourceFolder, const char* entryFolder, DWORD dosDateTime,
                      BYTE attributes, bool recurse, bool storePaths, int searchLimit, bool use83,
                      std::int64_t& runningTotal)
{
    std::string folder = sourceFolder ? sourceFolder : "";
    std::string entry = entryFolder ? entryFolder : "";
    // Both folders get a closing separator because the walk appends names to them directly:
    // "C:\src" and "docs" lead to "C:\src\a.txt" stored under "docs\a.txt".
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    if (!entry.empty() && entry.back() != '\\' && entry.back() != '/')
        entry += '\\';
    // The target folder gets an entry of its own before its contents; without a target folder
    // there is nothing to add.
    if (!entry.empty()) {
        if (PackResult r = ZipAddFile(list, folder.c_str(), entry.c_str(), 0, dosDateTime,
                                      BYTE(attributes | faDirectory), searchLimit))
            return r;
    }
    return ZipAddTree(list, folder, entry, recurse, storePaths, searchLimit, use83, runningTotal);
}

namespace {

// One walk of a tree for a writer: where it stands and what it adds to.
struct PackTreeWalk {
    // The list is untyped so that the walk does not depend on the kind of archive. The two folder
    // strings belong to the caller; they grow on the way into a subfolder and are cut back on the
    // way out.
    void*& list;
    PackAddFileFn add;
    PackAddLinkFn addLink;
    std::string& folder;
    std::string& entryFolder;
    bool recurse;
    bool storePaths;
    int searchLimit;
    bool use83;
    std::int64_t& runningTotal;
    bool storedAttributes;
    DosTimeMemo times;
};

PackResult WalkFolder(PackTreeWalk& w, kvhost::FolderScan* parent, std::size_t at);

// Reads a link by read() (0 or the error), asking the read-error question about source while it
// fails: PackOk, PackSkipped or PackCancelled.
template <class Read>
PackResult ReadLinkAsking(const std::string& source, Read read)
{
    for (;;) {
        if (read() == 0)
            return PackOk;
        if (const PackResult r = AskSourceReadError(source); r != PackOk)
            return r;
    }
}

// A link of the tree, to a file or a folder, added as a link: read as the link it is from the
// folder the walk holds (scan; a link that cannot be read is asked about), or already read by its
// path (link) without long names.
PackResult TakeWalkLink(PackTreeWalk& w, const SearchRecord& rec, kvhost::FolderScan* scan, std::size_t i,
                        const std::string& name, PackLink& link)
{
    const std::string source = w.folder + name;
    if (scan) {
        const PackResult r = ReadLinkAsking(source, [&] { return kvhost::ReadLinkInScan(*scan, i, link.text, link.identity); });
        // Skipping a link skips just that link: it is turned into PackOk so that the walk goes on.
        // A cancel ends the walk.
        if (r != PackOk)
            return r == PackSkipped ? PackOk : r;
    }
    return w.addLink(w.list, source.c_str(), (w.entryFolder + name).c_str(), link, rec.Time, w.searchLimit);
}

// One entry of a folder: a file is added, a folder is added and walked, a link is added as a
// link (never followed). scan and i name it in its read folder in long-name mode.
PackResult TakeWalkEntry(PackTreeWalk& w, const SearchRecord& rec, kvhost::FolderScan* scan, std::size_t i)
{
    const std::string name = (w.use83 && rec.ShortName[0]) ? rec.ShortName : rec.Name;
    const bool isDir = (rec.Attr & faDirectory) != 0;
    // An entry is passed over without a message when its name and the longer of the two folder
    // strings reach 510 characters together, for example 500 and 10.
    if (name.size() + std::max(w.folder.size(), w.entryFolder.size()) >= 510)
        return PackOk;
    // Without long names the record tells no link: the entry is read as the link it may be.
    PackLink link;
    // The test for a link stands before the one for a folder, so a link to a folder is stored and
    // not walked, and cannot lead the walk in circles.
    if (scan ? (rec.Attr32 & faReparse32) != 0 : kvhost::ReadLinkOf(w.folder + name, link.text, link.identity) == 0)
        return TakeWalkLink(w, rec, scan, i, name, link);
    if (!isDir) {
        // One file at or above the limit stops the whole walk, not just that entry.
        if (std::int64_t(rec.Size()) >= PackMaxFileSize)
            return PackTooLarge;
        w.runningTotal += std::int64_t(rec.Size());
        return w.add(w.list, (w.folder + name).c_str(), (w.entryFolder + name).c_str(), std::int64_t(rec.Size()),
                     rec.Time, rec.Attr, w.searchLimit);
    }
    if (!w.recurse || name == "." || name == "..")
        return PackOk;
    // The lengths are kept so that both strings can be cut back after the subfolder, whatever its
    // result; the next entry of this folder needs them unchanged.
    const std::size_t fl = w.folder.size(), el = w.entryFolder.size();
    w.folder += name + '\\';
    // Without stored paths the entry folder stays the same, so files of all levels are added side
    // by side in it.
    if (w.storePaths)
        w.entryFolder += name + '\\';
    PackResult result = PackOk;
    if (!w.entryFolder.empty())
        result = w.add(w.list, w.folder.c_str(), w.entryFolder.c_str(), 0, rec.Time, rec.Attr, w.searchLimit);
    if (result == PackOk)
        result = WalkFolder(w, scan, i);
    w.folder.resize(fl);
    w.entryFolder.resize(el);
    return result;
}

// In long-name mode each folder is read once through its open handle, a subfolder through its
// parent's (no path is looked up again), and each entry's record is the one FsFindFirst gives.
PackResult WalkScannedFolder(PackTreeWalk& w, kvhost::FolderScan* parent, std::size_t at)
{
    kvhost::FolderScan scan;
    if (!w.use83)
        scan.LeaveOutAliases();
    if (parent) {
        // A folder that cannot be opened counts as empty, and the walk goes on with its
        // neighbours.
        if (scan.OpenChild(*parent, at) != 0)
            return PackOk;
    } else {
        const kvhost::ResolvedPath r = kvhost::ResolveWindowsPath(w.folder.empty() ? "." : w.folder);
        if (r.error != 0 || !r.exists || scan.Open(r.host) != 0)
            return PackOk;
    }
    SearchRecord rec {};
    for (std::size_t i = 0; i < scan.Count(); ++i)
        if (FsScanEntryRecord(scan, i, rec, &w.times, w.storedAttributes))
            if (PackResult r = TakeWalkEntry(w, rec, &scan, i))
                return r;
    return PackOk;
}

PackResult WalkFolder(PackTreeWalk& w, kvhost::FolderScan* parent, std::size_t at)
{
    // Four characters are reserved for the search mask; a folder path too long for that is left
    // out without an error.
    if (w.folder.size() + 4 > 512)
        return PackOk;
    if (LongNameMode)
        return WalkScannedFolder(w, parent, at);
    SearchRecord rec {};
    std::string mask = w.folder + "*.*";
    FsFindFirst(mask.c_str(), 0x37, rec);
    // Closes the search on the early return too, when an entry was refused or the user cancelled.
    struct Closer {
        SearchRecord& r;
        ~Closer() { FsFindClose(r); }
    } closer {rec};
    while (LastFileError == 0) {
        if (PackResult r = TakeWalkEntry(w, rec, nullptr, 0))
            return r;
        // The last step of the round, so that the loop tests the result of this call and not an
        // error left behind by adding an entry or walking a subfolder.
        FsFindNext(rec);
    }
    return PackOk;
}

} // namespace

PackResult WalkPackTree(void*& list, PackAddFileFn add, PackAddLinkFn addLink, std::string& folder,
                        std::string& entryFolder, bool recurse, bool storePaths, int searchLimit, bool use83,
                        std::int64_t& runningTotal, bool storedAttributes)
{
    PackTreeWalk w {list, add, addLink, folder, entryFolder, recurse, storePaths, searchLimit, use83, runningTotal,
                    storedAttributes, {}};
    return WalkFolder(w, nullptr, 0);
}

PackResult ZipAddTree(tzipcollection*& list, std::string& folder, std::string& entryFolder, bool recurse,
                      bool storePaths, int searchLimit, bool use83, std::int64_t& runningTotal)
{
    PackAddFileFn add = [](void*& l, const char* s, const char* e, std::int64_t size, DWORD t, BYTE a, int lim) {
        tzipcollection* zl = static_cast<tzipcollection*>(l);
        PackResult r = ZipAddFile(zl, s, e, size, t, a, lim);
        l = zl;
        return r;
    };
    PackAddLinkFn addLink = [](void*& l, const char* s, const char* e, const PackLink& link, DWORD t, int lim) {
        tzipcollection* zl = static_cast<tzipcollection*>(l);
        PackResult r = ZipAddLink(zl, s, e, link, t, lim);
        l = zl;
        return r;
    };
    // The list may be null here and be created by the first addition. The callbacks pass the
    // pointer back through l, and it is handed to the caller even when the walk fails, so that it
    // can still be freed.
    void* l = list;
    PackResult r = WalkPackTree(l, add, addLink, folder, entryFolder, recurse, storePaths, searchLimit, use83,
                                runningTotal);
    list = static_cast<tzipcollection*>(l);
    return r;
}

PackResult ZipRemoveEntry(tzipcollection* list, const char* name)
{
    if (!list || !name || !*name)
        return PackOk;
    // A name that is not in the list is no error. Only this one entry goes; ZipRemoveByPrefix
    // takes the contents of a folder.
    const int at = FindEntry(list, ZipSearchForm(name), -1);
    if (at >= 0) {
        list->Items.erase(list->Items.begin() + at);
        // Removing an entry shifts the ones behind it, so the positions in the index no longer
        // hold.
        list->IndexDirty = true;
    }
    return PackOk;
}

PackResult ZipRemoveByPrefix(tzipcollection* list, const char* folder)
{
    if (!list || !folder)
        return PackOk;
    // The closing '/' limits the match to whole folder names: "doc" must not remove "docs/a.txt".
    std::string prefix = ZipSearchForm(folder);
    if (prefix.empty() || prefix.back() != '/')
        prefix += '/';
    // Going backwards, a removal does not shift the entries still to be looked at.
    for (int i = list->Count() - 1; i >= 0; --i)
        if (list->At(i)->Search.rfind(prefix, 0) == 0)
            list->Items.erase(list->Items.begin() + i);
    list->IndexDirty = true;
    return PackOk;
}

PackResult ZipRenameEntries(tzipcollection* list, const char* oldName, const char* newName)
{
    if (!list || !oldName || !newName)
        return PackOk;
    std::string oldAnsi = oldName, newAnsi = newName;
    std::replace(oldAnsi.begin(), oldAnsi.end(), '\\', '/');
    std::replace(newAnsi.begin(), newAnsi.end(), '\\', '/');
    while (!newAnsi.empty() && newAnsi.back() == '/')
        newAnsi.pop_back();
    // A new name that would leave the archive's root (a drive, a leading '/', "..") is refused.
    if (newAnsi.empty() || SafeEntryName(newAnsi, '/') != newAnsi)
        return PackRenameFailed;
    // A trailing separator on the old name asks for a folder rename, which covers the entries
    // below it. Without one a single entry is renamed.
    const bool folder = !oldAnsi.empty() && oldAnsi.back() == '/';
    std::string oldBase = oldAnsi;
    while (!oldBase.empty() && oldBase.back() == '/')
        oldBase.pop_back();
    const std::string newS = ZipSearchForm(newAnsi);
    // The new name must not exist as an entry or as a folder of other entries. The test is left
    // out when just the case changes, because the entry would then collide with itself.
    if (ZipSearchForm(oldBase) != newS) {
        for (auto& p : list->Items) {
            std::string s = ZipEntrySearchForm(*p);
            if (s == newS || s.rfind(newS + "/", 0) == 0)
                return PackRenameFailed;
        }
    }
    // No folder level of the new name may be an existing file.
    for (std::size_t cut = newS.rfind('/'); cut != std::string::npos && cut > 0; cut = newS.rfind('/', cut - 1)) {
        // For the new name "A/B/C.TXT" the levels tested are "A/B" and then "A".
        const std::string level = newS.substr(0, cut);
        for (auto& p : list->Items)
            if (!p->IsDirectory() && ZipEntrySearchForm(*p) == level)
                return PackRenameFailed;
    }
    const std::string oldS = ZipSearchForm(oldAnsi);
    for (auto& p : list->Items) {
        tZipFileItem& it = *p;
        std::string s = ZipEntrySearchForm(it);
        std::string ansi = EntryAnsiName(it);
        if (folder ? s.rfind(oldS, 0) == 0 : s == oldS) {
            // The old folder is cut off by its length: renaming "docs/" to "texts" takes "a.txt"
            // from "docs/a.txt" and gives "texts/a.txt".
            std::string renamed = folder ? newAnsi + "/" + ansi.substr(std::min(ansi.size(), oldAnsi.size()))
                                         : newAnsi;
            // The host byte is cleared so that an ASCII name does not keep the Unix host its old
            // name needed; SetStoredName sets it again where necessary. It must come after
            // EntryAnsiName, which reads the host to decode the old name.
            it.Set16(zipcd::MadeBy, WORD(it.Get16(zipcd::MadeBy) & 0xFF));
            SetStoredName(it, renamed);
            if (!folder)
                break;
        }
    }
    list->IndexDirty = true;
    return PackOk;
}

PackResult ZipRemoveEntryAt(tzipcollection* list, std::int64_t localHeaderOffset)
{
    if (!list)
        return PackOk;
    // New entries are passed over, since only an entry read from the old archive has a meaningful
    // Offset. ReadExistingZip refuses equal offsets, so the first match is the only one.
    for (int i = 0; i < list->Count(); ++i)
        if (!list->At(i)->New && list->At(i)->Offset == localHeaderOffset) {
            list->Items.erase(list->Items.begin() + i);
            list->IndexDirty = true;
            break;
        }
    return PackOk;
}

PackResult ZipWriteArchive(tzipcollection* list, const char* existing, const char* newName, int level,
                           bool spanning, const char* tempFolder, std::int64_t totalBytes, const char* finalName)
{
    ZipState.TotalBytes = totalBytes;
    ZipState.BytesDone = 0;
    // A caller that gives no total has the progress measured against a sum made from the list
    // further down.
    ZipState.TotalFromList = totalBytes == 0;
    if (!list)
        return PackOk;
    WriteFiles f;
    if (existing && *existing) {
        f.existing = FsOpen(existing, fmOpenRead | fmShareDenyWrite);
        if (LastFileError != 0) {
            f.existing = FsNoHandle;
            return PackReadError;
        }
    }
    // The new archive is always a new file: an existing file of that name is never overwritten.
    f.out.Path = newName;
    f.out.Spanning = spanning;
    f.out.Handle = FsCreateNew(newName, 0);
    if (LastFileError != 0) {
        f.out.Handle = FsNoHandle;
        return PackWriteError;
    }
    list->CurrentDisk = 0;
    // The final name decides on the self-extractor head when there is one, because newName may be
    // a working name without ".exe".
    if (PackResult r = WriteHead(f, list, existing, finalName != nullptr ? finalName : newName, spanning))
        return r;
    if (ZipState.TotalFromList) {
        ZipState.TotalBytes = 0;
        for (auto& p : list->Items)
            ZipState.TotalBytes += p->Get32(zipcd::Packed);
    }
    // Straight writing goes back to correct each local header, so a spanned set or a drive that
    // does not count as direct takes the way through a temporary file.
    const bool throughTemp = spanning || !DirectDrive(newName);
    // Small members are compressed ahead, many at once, where the data goes straight into the
    // archive; through a temporary file each member waits for the one before.
    ZipReadAhead ahead(level, throughTemp ? 0 : ZipAheadMembersFor(ZipPackProcessors()), list->SourceRoot);
    for (std::size_t i = 0; i < list->Items.size(); ++i) {
        tZipFileItem& it = *list->Items[i];
        // Cleared before the attempt, so a mark from an earlier pass cannot bring an entry into
        // the directory.
        it.Written = 0;
        if (!it.Source.empty() && it.New)
            PackRun().Progress().ShowNames(it.Source, std::string(newName) + "/" + EntryAnsiName(it));
        // Called before the entry is written, so that it and entries behind it can be compressed
        // ahead by the time PackNewEntry asks for them.
        if (it.New)
            ahead.Fill(list->Items, i);
        PackResult r = it.New ? PackNewEntry(f, list, it, level, throughTemp, tempFolder, ahead)
                              : CopyOldEntry(f, list, it);
        it.Written = r == PackOk;
        // A skipped source leaves Written at 0: the archive goes on without it and the directory
        // omits it. Any other failure ends the write.
        if (r == PackSkipped)
            continue;
        if (r != PackOk)
            return r;
    }
    // Gathered members must be in the file before the directory, whose offset is read from the
    // file position.
    if (PackResult r = f.batch.Write(f.out))
        return r;
    if (PackResult r = WriteDirectory(f, list))
        return r;
    // ChangeDisk labels each disk as it fills up, so the last one is labelled here. A set that
    // fits on one disk gets no label.
    if (spanning && list->CurrentDisk != 0)
        ZipLabelDisk(list->CurrentDisk, newName[0]);
    // Flushing and closing are checked separately, since a write error may show up only then.
    // After the close the handle is cleared to keep the destructor from closing it again.
    FsFlush(f.out.Handle);
    if (LastFileError != 0)
        return PackWriteError;
    FsClose(f.out.Handle);
    f.out.Handle = FsNoHandle;
    return LastFileError == 0 ? PackOk : PackWriteError;
}

PackResult DeflateFileData(FsHandle source, FsHandle output, DWORD& crc, int level, std::int64_t& bytesRead)
{
    const std::int64_t size = FsFileSize64(source);
    if (size >= PackMaxFileSize)
        return PackTooLarge;
    std::vector<BYTE> in(DeflateBlock), out(DeflateBlock);
    DeflateStream stream {};
    crc = 0;
    bytesRead = 0;
    const bool deflating = level > 0;
    // Level 0 or below copies the data unchanged and just computes the CRC; a level above 9 is
    // treated as 9. StartDeflate is tested because it is missing until the library has been
    // loaded.
    if (deflating) {
        if (!StartDeflate || StartDeflate(&stream, std::int16_t(std::min(level, 9)), &crc) != 0)
            return PackDeflateError;
    } else {
        UpdateOnlyCrc(nullptr, 0, &crc);
    }
    // Ends the compressor on every way out of the loop, including a cancel or a read error.
    struct Done {
        DeflateStream& s;
        bool on;
        ~Done()
        {
            if (on)
                DoneDeflate(&s);
        }
    } done {stream, deflating};
    // The bytes from inUsed to inFill wait in the input block, and outFill bytes wait in the
    // output block.
    std::size_t inFill = 0, inUsed = 0, outFill = 0;
    bool finished = false, eof = false;
    while (!finished) {
        // An empty source shows no percentage, as its size would be the divisor.
        if (size > 0) {
            PackRun().Progress().ShowPercent(int(bytesRead * 100 / size), false);
            if (ZipState.TotalBytes > 0)
                PackRun().Progress().ShowPercent2(int((ZipState.BytesDone + bytesRead) * 100 / ZipState.TotalBytes));
        }
        if (PackCancelRequested())
            return PackCancelled;
        // New data goes behind what is still waiting. A read of 0 bytes marks the end of the
        // source, whatever size it had at the start.
        if (inFill < in.size() && !eof) {
            DWORD got = FsReadLong(source, in.data() + inFill, DWORD(in.size() - inFill));
            if (LastFileError != 0)
                return PackSourceRead;
            if (got == 0)
                eof = true;
            inFill += got;
            bytesRead += got;
            // A source that grew past the 32-bit limit while it was read is refused, not wrapped.
            if (bytesRead >= PackMaxFileSize)
                return PackTooLarge;
        }
        if (!deflating) {
            std::size_t n = std::min(inFill - inUsed, out.size() - outFill);
            // Stored data is finished when the source has ended and nothing was left to move in
            // this round.
            if (n == 0 && eof)
                finished = true;
            std::memcpy(out.data() + outFill, in.data() + inUsed, n);
            UpdateOnlyCrc(in.data() + inUsed, WORD(n), &crc);
            inUsed += n;
            outFill += n;
        } else {
            // The counts are passed as 16-bit values, so DeflateBlock must stay below 65536. After
            // the end of the source the compressor goes on being called, with no new input once
            // the rest is used up, until it reports DeflateFinished.
            WORD consumed = 0, produced = 0;
            WORD r = DeflateChunk(&stream, in.data() + inUsed, WORD(inFill - inUsed), &consumed,
                                  out.data() + outFill, WORD(out.size() - outFill), &produced, &crc);
            if (r == DeflateFinished)
                finished = true;
            else if (r != DeflateMore)
                return PackDeflateError;
            inUsed += consumed;
            outFill += produced;
        }
        // Output is written when the block is full, or at the end if anything is left in it.
        if (outFill == out.size() || (finished && outFill > 0)) {
            if (!WriteAll(output, out.data(), outFill))
                return PackWriteError;
            outFill = 0;
        }
        // The input block starts again from the front only when it is used up, so waiting bytes
        // need not be moved.
        if (inUsed == inFill) {
            inUsed = inFill = 0;
        }
    }
    // Added only after success; while the loop runs, the display adds bytesRead by itself.
    ZipState.BytesDone += bytesRead;
    return PackOk;
}

void ZipSetDateToNewest(tzipcollection* list, const char* archiveName)
{
    if (!list)
        return;
    DWORD newest = 0;
    bool any = false;
    // The date is in the high word and the time in the low word, so a plain comparison of the
    // numbers finds the later one. Folders and entries that were not written do not count.
    for (auto& p : list->Items)
        if (p->Written && !p->IsDirectory() && (!any || p->Get32(zipcd::Time) > newest)) {
            newest = p->Get32(zipcd::Time);
            any = true;
        }
    // Without a written file the archive keeps the date it has, and so it does when it cannot be
    // opened below.
    if (!any)
        return;
    FsHandle h = FsOpen(archiveName, fmOpenWrite | fmShareDenyNone);
    if (LastFileError != 0)
        return;
    FsSetFileTime(h, newest);
    FsClose(h);
}

PackResult ZipVerifyArchive(tzipcollection*& list, const char* archiveName, bool spanning)
{
    ZipState.BytesDone = 0;
    if (!list)
        return PackOk;
    {
        EngineProgress& progress = PackRun().Progress();
        progress.ShowPercent2(0);
        progress.ShowTotal(ZipState.TotalBytes);
        progress.ShowAction(PackText(1139));
    }
    char path[MAX_PATH] = {};
    std::snprintf(path, sizeof path, "%s", archiveName);
    if (spanning)
        AskForZipVolume(path, -1, PackRun().Progress().Window());
    // The handle stays open from one member to the next, so the archive is not opened again for
    // each of them.
    FsHandle kept = FsNoHandle;
    PackResult result = PackOk;
    int lastDisk = -1;
    for (auto& p : list->Items) {
        tZipFileItem& it = *p;
        // Only files added in this run are tested; entries copied from the old archive and folders
        // are passed over.
        if (!it.Written || it.Source.empty() || !it.New || it.IsDirectory())
            continue;
        PackRun().Progress().ShowText(std::string(archiveName) + "/" + EntryAnsiName(it));
        const int disk = it.Get16(zipcd::Disk);
        if (disk != lastDisk) {
            // The volume has to be closed before another one is asked for, or the medium could not
            // be changed.
            CloseZipArchive(kept);
            if (spanning && !AskForZipVolume(path, disk + 1, PackRun().Progress().Window()))
                break;
            lastDisk = disk;
        }
        PackRun().Progress().ShowFileBytes(ZipState.BytesDone, it.Get32(zipcd::Size));
        DWORD crc = 0;
        UnpackResult r = TestZipFile(path, it.Get32(zipcd::LocalOffset), PackRun().Progress().Window(), 120, crc, kept);
        ZipState.BytesDone += it.Get32(zipcd::Size);
        // A member that unpacks without an error must also give the CRC noted while packing.
        // UnpackBusy does not count as a failure, and the first real failure ends the check.
        if (r == UnpackOk && crc != it.Get32(zipcd::Crc))
            result = PackDeflateError;
        else if (r == UnpackCancelled)
            result = PackVerifyCancelled;
        else if (r != UnpackOk && r != UnpackBusy)
            result = PackVerifyFailed;
        if (result != PackOk)
            break;
    }
    CloseZipArchive(kept);
    return result;
}

PackResult ZipDeleteMovedSources(tzipcollection*& list, const char* existingArchive)
{
    if (!list)
        return PackOk;
    char root[4] = {char('A' + 0), ':', '\\', 0};
    char current[MAX_PATH] = {};
    FsGetDir(current, 0, sizeof current);
    // The current directory moves to the root of its drive, so that it does not lie inside a
    // folder about to be deleted. It is not set back afterwards.
    if (current[0] && current[1] == ':') {
        root[0] = current[0];
        FsChDir(root);
    }
    return DeleteMovedPackSources(
        *list, existingArchive, [](const tZipFileItem& it) { return it.IsDirectory(); },
        [](const tZipFileItem& it) {
            char shortPath[300] = {};
            ShortenPath(shortPath, it.Source.c_str());
            PackRun().Progress().ShowText(std::string("\r") + "Delete: " + shortPath);
        });
}

void ZipFreeList(tzipcollection*& list)
{
    // Deleting a null list does nothing, and the pointer is cleared, so a second call does no
    // harm.
    delete list;
    list = nullptr;
}
