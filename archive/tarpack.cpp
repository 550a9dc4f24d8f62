/*
 * Builds and updates TAR archives, plain or gzip-compressed, from a list of entries held in
 * memory. Opening an archive fills the list through the directory reader, and adding, replacing or
 * removing entries changes that list without touching a file. Writing walks the list once in
 * order: new entries get a fresh header and their source's data, while old ones are copied as byte
 * spans from the existing archive. Output goes through one sink, which either writes straight to
 * the file or feeds a deflate stream. The adding and writing steps share the progress totals in
 * ZipState, and setting the archive's date must follow the write, which marks the entries it
 * stored.
 */
#include "archive/tarpack.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "archive/arclist.h"
#include "archive/codecbind.h"
#include "archive/packentry.h"
#include "archive/packsource.h"
#include "archive/unzip.h"
#include "foundation/datetime.h"
#include "foundation/general.h"
#include "foundation/generalmisc.h"
#include "foundation/timefuncs.h"
#include "foundation/treequeue.h"
#include "platform/host/hostcopy.h"
#include "platform/host/hostpath.h"
#include "platform/win16/codepage.h"

// Set by TarOpenArchive and read when headers are built. When false, a name over 100 bytes must
// fit the POSIX prefix split and a link text over 100 bytes is refused.
bool TarLongNames = true;

// ---- constants ----

namespace {

constexpr std::size_t Block = 512;
// Also the threshold for progress within a file: one that fits a single piece reports no
// percentages.
constexpr std::size_t DataPiece = 32768;
constexpr std::size_t GzOutBlock = 65535;   // the largest output one deflate call takes

// ---- file-local helpers ----

// Names are compared in their host bytes ('\\' separating the parts): a name from the host
// finds the entry that stores its bytes.
std::string TarSearchForm(const std::string& name) { return kvwin::AnsiUpperText(StoredHostName(name, '\\')); }

// A header's number field: width - 1 octal digits, zero-padded, then a zero byte.
void Octal(BYTE* field, std::size_t width, std::uint64_t value)
{
    LongToOctal(static_cast<int>(width), value, reinterpret_cast<LPSTR>(field));
}

// Must run after the last change to any other header field, since the sum covers the whole block.
void Checksum(BYTE* h)
{
    // The TAR format counts the checksum field itself as eight spaces. Blanking it first also lets
    // a header be summed again after a later change, as BuildTarLinkHeader does.
    std::memset(h + 148, ' ', 8);
    // The sum of the block's bytes, eight at a time: each word adds its bytes into four 16-bit
    // lanes. A lane gets 128 bytes of at most 255, 32,640 in all, so no carry crosses lanes.
    std::uint64_t lanes = 0;
    for (std::size_t i = 0; i < Block; i += 8) {
        std::uint64_t word;
        // Copying into a word avoids relying on the alignment of the header buffer, which is a
        // plain byte array.
        std::memcpy(&word, h + i, 8);
        lanes += (word & 0x00FF00FF00FF00FFull) + ((word >> 8) & 0x00FF00FF00FF00FFull);
    }
    // The top lane needs no mask because the shift leaves nothing above it. The largest sum is 512
    // * 255 = 130,560, six octal digits, so it fits the field's seven.
    const std::uint64_t sum = (lanes & 0xFFFF) + ((lanes >> 16) & 0xFFFF) + ((lanes >> 32) & 0xFFFF) + (lanes >> 48);
    Octal(h + 148, 8, sum);
}

// Fills the fields this writer uses, apart from the checksum, the link text and the prefix;
// callers add those and then call Checksum.
void BaseHeader(BYTE* h, const std::string& name, std::int64_t size, std::int64_t unixTime, char type,
                const char* mode, bool posix)
{
    // Fields that are not set below, such as the owner numbers, stay as zero bytes.
    std::memset(h, 0, Block);
    // A name of exactly 100 bytes fills the field without a closing zero, which the format allows;
    // a longer one is cut here, so the caller must store the full name elsewhere.
    std::memcpy(h, name.data(), std::min<std::size_t>(name.size(), 100));
    // The mode text has to supply eight bytes: six octal digits, a space and a zero.
    std::memcpy(h + 100, mode, 8);
    // A width of 12 leaves eleven octal digits, enough for 8,589,934,591 bytes.
    Octal(h + 124, 12, std::uint64_t(size));
    // A negative time would turn into a huge unsigned number, so times before 1970 are stored as
    // 0.
    Octal(h + 136, 12, std::uint64_t(std::max<std::int64_t>(0, unixTime)));
    h[156] = BYTE(type);
    // GNU magic "ustar  \0"; the prefix split needs the POSIX magic "ustar\0" "00", as GNU tar
    // ignores the prefix field under the GNU magic.
    std::memcpy(h + 257, posix ? "ustar\0" "00" : "ustar  ", 8);
}

// The TAR stream's one writer: plain bytes for TAR, one deflate stream for TGZ.
class TarSink {
public:
    // Opened and closed by TarWriteArchive; the sink just writes to it.
    FsHandle out = FsNoHandle;
    bool gzip = false;
    DeflateStream stream {};
    // Handed to the deflate calls by address, which keep it running over the uncompressed data; it
    // ends up in the gzip trailer.
    DWORD crc = 0;
    // Uncompressed bytes so far. It wraps at 4 GiB, as the gzip trailer wants the length modulo
    // 2^32.
    DWORD count = 0;
    // True while the deflate stream is open and still has to be released.
    bool started = false;
    std::vector<BYTE> buffer = std::vector<BYTE>(GzOutBlock);
    // One read buffer for every entry's data.
    std::vector<BYTE> readBuffer = std::vector<BYTE>(DataPiece);

    // Releases the deflate stream when a write stops early. After a complete Finish the flag is
    // already clear, so the stream is not released twice.
    ~TarSink()
    {
        if (started)
            DoneDeflate(&stream);
    }
    // Call after gzip is set and before the first Put.
    PackResult Start(int level)
    {
        if (!gzip)
            return PackOk;
        if (StartDeflate(&stream, std::int16_t(std::min(level, 9)), &crc) != 0)
            return PackDeflateError;
        started = true;
        return PackOk;
    }
    // Success for TGZ may only mean that the bytes were gathered; they can still be in the staging
    // buffer until Finish.
    PackResult Put(const BYTE* data, std::size_t n)
    {
        if (!gzip)
            return WriteAll(out, data, n) ? PackOk : PackWriteError;
        count += DWORD(n);
        // Small pieces (headers, padding, small files) are gathered first: one library call per
        // 32 KiB instead of three per entry.
        while (n > 0) {
            // Never zero: a full staging buffer is flushed at the end of each round, so there is
            // room when the next one begins.
            const std::size_t take = std::min(n, staging.size() - staged);
            std::memcpy(staging.data() + staged, data, take);
            staged += take;
            data += take;
            n -= take;
            if (staged == staging.size())
                if (PackResult r = Flush())
                    return r;
        }
        return PackOk;
    }
    // Ends the output and must be the last call, after the archive's end blocks. For plain TAR
    // there is nothing left to do.
    PackResult Finish()
    {
        if (!gzip)
            return PackOk;
        // The gathered remainder has to enter the stream before the stream is told to end.
        if (PackResult r = Flush())
            return r;
        // Empty input asks the stream to end. What is still held inside may need more than one
        // output buffer, so the call repeats until it reports the finish.
        for (;;) {
            WORD consumed = 0, produced = 0;
            WORD r = DeflateChunk(&stream, nullptr, 0, &consumed, buffer.data(), WORD(buffer.size()), &produced, &crc);
            if (r != DeflateMore && r != DeflateFinished)
                return PackDeflateError;
            if (!WriteAll(out, buffer.data(), produced))
                return PackWriteError;
            if (r == DeflateFinished)
                break;
        }
        DoneDeflate(&stream);
        started = false;
        BYTE trailer[8];
        // Both trailer numbers are little-endian, the CRC first: a count of 0x00012345 is stored
        // as 45 23 01 00.
        for (int i = 0; i < 4; ++i) {
            trailer[i] = BYTE(crc >> (8 * i));
            trailer[4 + i] = BYTE(count >> (8 * i));
        }
        return WriteAll(out, trailer, 8) ? PackOk : PackWriteError;
    }

private:
    std::vector<BYTE> staging = std::vector<BYTE>(32768);
    std::size_t staged = 0;

    // Compresses what was gathered and empties the staging buffer.
    PackResult Flush()
    {
        const BYTE* data = staging.data();
        std::size_t n = staged;
        staged = 0;
        // A deflate call may take just part of its input, so the rest is offered again until
        // nothing is left.
        while (n > 0)
            if (PackResult r = Chunk(data, n))
                return r;
        return PackOk;
    }
    // One deflate call. It moves data and n past the consumed bytes, which is what lets Flush loop
    // on them.
    PackResult Chunk(const BYTE*& data, std::size_t& n)
    {
        WORD consumed = 0, produced = 0;
        // The library counts in 16-bit words, so a piece must stay below 65,536 bytes.
        const WORD piece = WORD(std::min<std::size_t>(n, 32768));
        WORD r = DeflateChunk(&stream, data, piece, &consumed, buffer.data(), WORD(buffer.size()), &produced, &crc);
        // In mid-stream the only good answer is that more may follow; a finish belongs to the
        // empty input given by Finish.
        if (r != DeflateMore)
            return PackDeflateError;
        data += consumed;
        n -= consumed;
        return WriteAll(out, buffer.data(), produced) ? PackOk : PackWriteError;
    }
};

// Writes the gzip member header by hand, ahead of the deflate data. The inner name is the
// archive's own name without its folder and with the extension replaced: "C:\out\docs.tgz" gives
// "docs.tar", and a name without a dot stays as it is.
PackResult WriteGzipHeader(FsHandle out, const char* newName, int level)
{
    std::string base = newName;
    std::size_t cut = base.find_last_of("\\/:");
    if (cut != std::string::npos)
        base = base.substr(cut + 1);
    std::size_t dot = base.rfind('.');
    if (dot != std::string::npos)
        base = base.substr(0, dot) + ".tar";
    // Taken from the output file's own time; TarSetDateToNewest may later overwrite these four
    // bytes.
    const std::int64_t mtime = DosToUnixTime(FsGetFileTime(out), true);
    // The two magic bytes, method 8 for deflate, and flag 8, which announces the zero-ended file
    // name after the fixed ten bytes.
    std::string h = {'\x1F', '\x8B', 8, 8};
    for (int i = 0; i < 4; ++i)
        h.push_back(char(BYTE(std::uint64_t(mtime) >> (8 * i))));
    // The gzip extra-flags byte: 2 marks the strongest compression, 4 the fastest.
    h.push_back(char(level >= 9 ? 2 : level == 1 ? 4 : 0));
    h.push_back(0);
    h += base;
    h.push_back(0);
    return WriteAll(out, h.data(), h.size()) ? PackOk : PackWriteError;
}

// Finds an entry by its search form and returns its position, or -1. A negative limit searches the
// whole list through the hash index; otherwise the first limit entries are compared one by one.
// Both ways give the first of several equal entries.
int FindItem(ttarcollection* list, const std::string& search, int limit)
{
    if (!list)
        return -1;
    if (limit < 0) {
        // Removing entries shifts the positions stored in the index, so it is rebuilt here, once,
        // at the next full search instead of at each removal.
        if (list->IndexDirty) {
            list->Index.Clear();
            for (int i = 0; i < list->Count(); ++i)
                list->Index.Add(list->Items, i);
            list->IndexDirty = false;
        }
        return list->Index.Find(list->Items, search);
    }
    int n = std::min(limit, list->Count());
    // The first byte kept in Key rules out most entries without a string comparison.
    for (int i = 0; i < n; ++i)
        if (list->At(i)->Key == search[0] && list->At(i)->Search == search)
            return i;
    return -1;
}

// The size of a file just opened for reading: one status call on the host file where the handle
// is one, else by seeking.
std::int64_t OpenFileSize(FsHandle h)
{
    kvhost::EntryIdentity id;
    if (LongNameMode && kvhost::IdentifyHandle(int(h), id) && id.kind == kvhost::EntryKind::File) {
        // The file layer was not asked, so an error left over from an earlier call is cleared.
        LastFileError = 0;
        return id.size;
    }
    return FsFileSize64(h);
}

// The Unix times of the entries' DOS times. Each one asks the time zone twice; the files of a
// tree often share their time (an unpacked archive, a checkout), so the last answer is kept for
// the next entry of the same run.
class HeaderTimes {
public:
    std::int64_t UnixTimeOf(DWORD dosDateTime)
    {
        // A DOS time of 0 can be a real argument, so a flag and not the value tells whether an
        // answer is kept.
        if (!known_ || dosDateTime != dos_) {
            unix_ = DosToUnixTime(dosDateTime, true);
            dos_ = dosDateTime;
            known_ = true;
        }
        return unix_;
    }

private:
    bool known_ = false;
    DWORD dos_ = 0;
    std::int64_t unix_ = 0;
};

// An entry's name as the header stores it: '/' separators, the host's own bytes.
std::string TarStoredName(const tTarFileItem& item)
{
    std::string name(item.Name);
    std::replace(name.begin(), name.end(), '\\', '/');
    return StoredHostName(name, '/');
}

// A link's entry: its header (and long-link blocks), no data; the file it names is never read.
PackResult PackTarLink(TarSink& sink, HeaderTimes& times, const tTarFileItem& item)
{
    const std::string name = TarStoredName(item);
    std::string longBlocks;
    BYTE header[Block];
    // Fails only with long names off, when the name cannot be split or the link text exceeds 100
    // bytes.
    if (!BuildTarLinkHeader(name, std::string(item.LinkText), times.UnixTimeOf(item.DateTime), TarLongNames,
                            longBlocks, header))
        return PackNoMemory;
    // The long-name blocks must come directly before the header they describe, as readers apply
    // them to the next one.
    if (PackResult r = sink.Put(reinterpret_cast<const BYTE*>(longBlocks.data()), longBlocks.size()))
        return r;
    return sink.Put(header, Block);
}

// Opens the source, writes its header, then its data and the padding. A skip is returned before
// anything reaches the sink, so the caller can go on with the next entry.
PackResult PackNewTarEntry(TarSink& sink, SourceFolder& folders, HeaderTimes& times, tTarFileItem& item)
{
    if (item.Link)
        return PackTarLink(sink, times, item);
    // The source is read through either this host descriptor or the handle src below; each has its
    // own guard, so every return path closes the one in use.
    int hostFd = -1;
    struct HostCloser {
        int& fd;
        ~HostCloser()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } hostCloser {hostFd};
    FsHandle src = FsNoHandle;
    struct Closer {
        FsHandle& h;
        ~Closer()
        {
            if (h != FsNoHandle)
                FsClose(h);
        }
    } closer {src};
    std::int64_t size = 0;
    if (!item.Directory) {
        if (item.Source.empty())
            return PackSourceOpen;
        hostFd = folders.OpenFile(item.Source, size, item.ReadFrom);
        item.ReadKnown = hostFd >= 0;
        // Reached only if the direct open failed. Each round tries the other way of opening; if
        // that fails too, or the source is a special file, the error question decides: PackOk
        // tries again, anything else leaves.
        for (; hostFd < 0;) {
            const std::string source(item.Source);
            if (!IsSpecialSourceFile(source)) {
                src = OpenPackSource(source, folders.Root(), item.ReadFrom, item.ReadKnown);
                if (LastFileError == 0)
                    break;
            }
            src = FsNoHandle;
            PackResult r = AskSourceReadError(source);
            // A skipped file counts as done, or the overall progress could not reach its end.
            if (r == PackSkipped)
                ZipState.BytesDone += item.Size;
            if (r != PackOk)
                return r;
        }
        // Taken from the open file and not from the list, because the header must state what is
        // about to be read.
        if (hostFd < 0)
            size = OpenFileSize(src);
        if (size >= PackMaxFileSize)
            return PackTooLarge;
    }
    const std::string name = TarStoredName(item);
    std::string longBlocks;
    BYTE header[Block];
    if (!BuildTarHeader(name, size, times.UnixTimeOf(item.DateTime), item.Directory, TarLongNames,
                        longBlocks, header))
        return PackNoMemory;
    if (PackResult r = sink.Put(reinterpret_cast<const BYTE*>(longBlocks.data()), longBlocks.size()))
        return r;
    if (PackResult r = sink.Put(header, Block))
        return r;
    // Exactly the header's size goes into the archive, whatever the file does meanwhile.
    std::vector<BYTE>& buffer = sink.readBuffer;
    std::int64_t left = size;
    while (left > 0) {
        const std::size_t n = std::size_t(std::min<std::int64_t>(left, std::int64_t(DataPiece)));
        // The header has already promised size bytes, so a file that has become shorter ends the
        // write with an error; one that has grown is cut at the promised size.
        if (!(hostFd >= 0 ? ReadHostAll(hostFd, buffer.data(), n) : ReadAll(src, buffer.data(), n)))
            return PackSourceRead;
        if (PackResult r = sink.Put(buffer.data(), n))
            return r;
        left -= std::int64_t(n);
        // For a file of 100,000 bytes the first piece gives 32768 * 100 / 100000 = 32 percent.
        if (size > std::int64_t(DataPiece)) {
            PackRun().Progress().ShowPercent(int((size - left) * 100 / size), false);
            if (ZipState.TotalBytes > 0)
                PackRun().Progress().ShowPercent2(int((ZipState.BytesDone + size - left) * 100 / ZipState.TotalBytes));
        }
        if (PackCancelRequested())
            return PackCancelled;
    }
    // Adds the listed size, not the size just read, because the total was summed from listed
    // sizes.
    ZipState.BytesDone += item.Size;
    static const BYTE zeros[Block] = {};
    // Data is padded to whole blocks: 1000 bytes leave 488 in the last block, so 24 zeros follow.
    // An exact multiple gets none.
    if (size % Block)
        return sink.Put(zeros, Block - std::size_t(size % Block));
    return PackOk;
}

// Copies an old entry unchanged: its long-name blocks, header, data and padding, Extent bytes from
// Start on. Nothing is parsed, so fields this writer does not know survive.
PackResult CopyOldTarEntry(TarSink& sink, FsHandle existing, const tTarFileItem& item)
{
    FsSeek64(existing, item.Start, 0);
    if (LastFileError != 0)
        return PackBadArchive;
    std::vector<BYTE>& buffer = sink.readBuffer;
    std::int64_t left = item.Extent;
    while (left > 0) {
        const std::size_t n = std::size_t(std::min<std::int64_t>(left, std::int64_t(DataPiece)));
        if (!ReadAll(existing, buffer.data(), n))
            return PackReadError;
        if (PackResult r = sink.Put(buffer.data(), n))
            return r;
        left -= std::int64_t(n);
    }
    return PackOk;
}

} // namespace

// ---- the list's texts and index ----

std::string_view TarTextStore::Keep(std::string_view text)
{
    // Blocks of 256 KiB; a longer text gets a block of its own.
    constexpr std::size_t BlockBytes = 256 * 1024;
    // One more byte for the closing zero, which the returned view does not count.
    const std::size_t need = text.size() + 1;
    // Text never moves once stored: a new block is added and the rest of the last one is given up.
    // Views handed out earlier therefore stay valid, which the entries' names, sources and search
    // forms depend on.
    if (need > room_ - used_ || blocks_.empty()) {
        room_ = std::max(BlockBytes, need);
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(room_));
        used_ = 0;
    }
    char* at = blocks_.back().get() + used_;
    std::memcpy(at, text.data(), text.size());
    at[text.size()] = 0;
    used_ += need;
    return {at, text.size()};
}

void TarSearchIndex::Clear()
{
    slots_.clear();
    used_ = 0;
}

// A hash table with linear probing. A slot holds the entry's position plus one, so that 0 can mean
// empty.
void TarSearchIndex::Add(const std::vector<tTarFileItem>& items, int at)
{
    // At most half the slots are in use, so a probe is sure to meet an empty one and end.
    if (2 * (used_ + 1) > slots_.size())
        Grow(items);
    const std::string_view search = items[std::size_t(at)].Search;
    // The mask replaces a division and requires the slot count to be a power of two.
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t s = std::hash<std::string_view> {}(search) & mask;; s = (s + 1) & mask) {
        if (slots_[s] == 0) {
            slots_[s] = at + 1;
            ++used_;
            return;
        }
        // An equal search form is already present: the earlier entry stays, so Find returns the
        // first one.
        if (items[std::size_t(slots_[s] - 1)].Search == search)
            return;
    }
}

int TarSearchIndex::Find(const std::vector<tTarFileItem>& items, std::string_view search) const
{
    // Without slots the mask below would wrap around and the probe would read outside the table.
    if (slots_.empty())
        return -1;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t s = std::hash<std::string_view> {}(search) & mask; slots_[s] != 0; s = (s + 1) & mask)
        if (items[std::size_t(slots_[s] - 1)].Search == search)
            return slots_[s] - 1;
    return -1;
}

// Doubles the table and enters the kept positions again, since each entry's slot depends on the
// size.
void TarSearchIndex::Grow(const std::vector<tTarFileItem>& items)
{
    std::vector<int> old = std::move(slots_);
    // Starts at 64 and doubles, which keeps the size a power of two. With 64 slots in use, the
    // 33rd search form brings 128.
    slots_.assign(std::max<std::size_t>(64, old.size() * 2), 0);
    // Add counts the entries again. The new table is at most a quarter full, so those calls cannot
    // grow it again.
    used_ = 0;
    // Each slot holds a different search form, so the order they go in again does not matter.
    for (int slot : old)
        if (slot != 0)
            Add(items, slot - 1);
}

// ---- public functions ----

namespace {

// The GNU long-name ('L') or long-link ('K') header of ././@LongLink and the blocks of text that
// follow it; the name's one block holds at most 511 characters, a link's text goes whole.
std::string GnuLongBlocks(const std::string& text, char type, std::int64_t unixTime)
{
    // 511 bytes and a closing zero fill the single block that TarListNext's reader takes a name
    // from.
    const std::size_t stored = type == 'L' ? std::min<std::size_t>(text.size(), 511) : text.size();
    BYTE head[Block];
    // The size includes the closing zero: a name of 120 bytes is given as 121.
    BaseHeader(head, "././@LongLink", std::int64_t(type == 'L' ? std::min<std::size_t>(512, text.size() + 1)
                                                                  : text.size() + 1),
               unixTime, type, "000000 \0", false);
    Checksum(head);
    std::string out(reinterpret_cast<const char*>(head), Block);
    std::string data = text.substr(0, stored);
    // Rounds up to whole blocks with room for the zero: 120 bytes take 512, a link text of 600
    // takes 1024.
    data.resize((stored + 1 + Block - 1) / Block * Block, '\0');
    return out + data;
}

// BuildTarHeader's body, for any type and mode.
bool BuildHeaderOf(const std::string& name, std::int64_t size, std::int64_t unixTime, char type, const char* mode,
                   bool directory, bool longNames, std::string& longBlocks, BYTE header[512])
{
    // The caller may pass a string that was used before, and a short name must leave it empty.
    longBlocks.clear();
    if (name.size() <= 100) {
        BaseHeader(header, name, size, unixTime, type, mode, false);
    } else if (longNames) {
        longBlocks = GnuLongBlocks(name, 'L', unixTime);
        // The header still carries the first 100 bytes, for readers that do not know the long-name
        // entry.
        BaseHeader(header, name.substr(0, 100), size, unixTime, type, mode, false);
    } else {
        std::string body = name;
        // A folder's closing slash is set aside so that the split cannot fall on it and leave an
        // empty name.
        const bool trailing = directory && !body.empty() && body.back() == '/';
        if (trailing)
            body.pop_back();
        // The last slash at or before position 154 gives the longest prefix and so the shortest
        // rest. If that rest does not fit 100 bytes, no earlier slash would help. A body of 150
        // bytes with slashes at 40 and 60 is cut at 60: prefix 60, rest 89.
        std::size_t cut = body.rfind('/', 154);
        if (cut == std::string::npos || body.size() - cut - 1 + (trailing ? 1 : 0) > 100)
            return false;
        // The slash at the cut is stored in neither field; readers put it back when they join the
        // two.
        std::string rest = body.substr(cut + 1) + (trailing ? "/" : "");
        BaseHeader(header, rest, size, unixTime, type, mode, true);
        std::memcpy(header + 345, body.data(), cut);
    }
    Checksum(header);
    return true;
}

}  // namespace

// longBlocks receives what must be written before the header, or nothing. False means that long
// names are off and the name cannot be split; the header is then not filled.
bool BuildTarHeader(const std::string& name, std::int64_t size, std::int64_t unixTime, bool directory,
                    bool longNames, std::string& longBlocks, BYTE header[512])
{
    return BuildHeaderOf(name, size, unixTime, directory ? '5' : '0', directory ? "000755 \0" : "000644 \0",
                         directory, longNames, longBlocks, header);
}

bool BuildTarLinkHeader(const std::string& name, const std::string& linkText, std::int64_t unixTime, bool longNames,
                        std::string& longBlocks, BYTE header[512])
{
    constexpr std::size_t LinkField = 100;   // bytes 157-256
    // A shortened target would point somewhere else, so it is refused and not cut.
    if (linkText.size() > LinkField && !longNames)
        return false;
    if (!BuildHeaderOf(name, 0, unixTime, '2', "000777 \0", false, longNames, longBlocks, header))
        return false;
    std::memcpy(header + 157, linkText.data(), std::min(linkText.size(), LinkField));
    // The link text was added after the first sum, so the checksum is computed again.
    Checksum(header);
    // The link blocks go in front of any name blocks; both then apply to the header that follows
    // them.
    if (linkText.size() > LinkField)
        longBlocks = GnuLongBlocks(linkText, 'K', unixTime) + longBlocks;
    return true;
}

// Begins a run: resets the shared packer state, then reads the existing archive. An empty or null
// name means a new archive and succeeds with a nil list; a failed read also leaves the list nil.
PackResult TarOpenArchive(const char* name, ttarcollection*& list, bool replaceAll, bool longNames)
{
    ResetPackWriterState(replaceAll);
    TarLongNames = longNames;
    list = nullptr;
    if (!name || !*name)
        return PackOk;
    PackResult r = TarReadExisting(name, list);
    if (r != PackOk)
        TarFreeList(list);
    return r;
}

// Turns the directory listing into entries that know their byte span in the file, so that they can
// be copied later. An archive without usable entries succeeds and leaves the list as it was passed
// in.
PackResult TarReadExisting(const char* name, ttarcollection*& list)
{
    SearchRecord find {};
    FsFindFirst(name, 0x37, find);
    const bool found = LastFileError == 0;
    const std::int64_t fileSize = std::int64_t(find.Size());
    FsFindClose(find);
    if (!found)
        return PackReadError;
    ArchiveSearchRecord rec;
    rec.Type = PackerTar;
    int r = ArchiveFindFirst(name, rec);
    tTarFileItem* previous = nullptr;   // the item before, for its extent (the list only grows here)
    while (r == ArcListOk) {
        std::string n = rec.Name;
        if (!n.empty()) {
            const bool dir = n.back() == '\\' || (rec.Attr & faDirectory);
            // Trailing separators are taken off before the name is checked, and exactly one is put
            // back for a folder.
            while (!n.empty() && n.back() == '\\')
                n.pop_back();
            n = SafeEntryName(n, '\\');
            // An entry with no usable name is not listed; if one precedes it, its bytes fall into
            // that entry's span.
            if (!n.empty()) {
                if (!list)
                    list = new ttarcollection;
                tTarFileItem item;
                if (dir)
                    n += '\\';
                item.Name = list->Texts.Keep(n);
                item.Size = std::int64_t(rec.UnpackedSize());
                item.DateTime = rec.DateTime;
                item.Start = rec.MemberStart;
                // The bytes of long-name or extended headers before the entry's own header: 0 for
                // a plain entry, 1024 after one GNU name header and its block.
                item.HeaderLength = rec.HeaderOffset - rec.MemberStart;
                item.Directory = dir;
                item.Search = list->Texts.Keep(TarSearchForm(n));
                item.Key = item.Search[0];
                // The span reaches to the next listed entry, so members the reader passed over in
                // between are copied along with this one.
                if (previous)
                    previous->Extent = item.Start - previous->Start;
                list->Items.push_back(item);
                // Taken again after each push_back, which may have moved the items.
                previous = &list->Items.back();
            }
        }
        r = ArchiveFindNext(rec);
    }
    ArchiveFindClose(rec);
    if (r != ArcListEnd)
        return PackBadArchive;
    // The last entry has no successor, so its span is computed: 1000 bytes of data without extra
    // headers give 512 + 1024 = 1536. The old end blocks stay out, as the writer adds its own.
    if (previous)
        previous->Extent = previous->HeaderLength + 512 + (previous->Size + 511) / 512 * 512;
    // Every span must lie within the file, in order: anything else is a damaged archive.
    if (list)
        for (const tTarFileItem& it : list->Items)
            if (it.Start < 0 || it.HeaderLength < 0 || it.Extent < 512 || it.Start + it.Extent > fileSize)
                return PackBadArchive;
    return PackOk;
}

namespace {

// A link's fields in an item (none when link is nil).
void SetTarLink(ttarcollection& list, tTarFileItem& item, const PackLink* link)
{
    // Both fields are set in either case, so replacing a link with an ordinary file clears the old
    // link text.
    item.Link = link != nullptr;
    item.LinkText = link ? list.Texts.Keep(link->text) : std::string_view();
    if (link) {
        // A link is not opened when it is packed, so its identity has to be recorded here.
        item.ReadFrom = link->identity;
        item.ReadKnown = true;
    }
}

// TarAddFile and TarAddLink: a file (link nil) or a link added under entryName.
PackResult AddTarEntry(ttarcollection*& list, const char* source, const char* entryName, std::int64_t size,
                       DWORD dosDateTime, BYTE attributes, int searchLimit, const PackLink* link)
{
    // The TAR side of the shared AddPackEntry routine: it works on the list through these calls.
    // The list is held by reference because the first new entry creates it.
    struct Ops {
        ttarcollection*& list;
        const char* source;
        std::int64_t size;
        DWORD time;
        bool directory;
        int searchLimit;
        const PackLink* link;
        std::string Search(const std::string& name) { return TarSearchForm(name); }
        int Find(const std::string& search) { return FindItem(list, search, searchLimit); }
        void AddNew(const std::string& name, const std::string& search)
        {
            if (!list)
                list = new ttarcollection;
            tTarFileItem item;
            item.Name = list->Texts.Keep(name);
            item.Source = list->Texts.Keep(source ? source : "");
            item.Size = directory ? 0 : size;
            item.DateTime = time;
            item.New = 1;
            item.Directory = directory;
            item.Key = search[0];
            item.Search = list->Texts.Keep(search);
            if (!directory)
                SetTarLink(*list, item, link);
            // Only added entries count here; Replace relies on that when it corrects the total.
            ZipState.TotalBytes += item.Size;
            list->Items.push_back(item);
            // A clean index is extended with the new position; a dirty one is left for FindItem to
            // rebuild.
            if (!list->IndexDirty)
                list->Index.Add(list->Items, list->Count() - 1);
        }
        // A folder already in the list keeps its entry and, if it came from the archive, its
        // bytes; it gains a source only if it had none.
        void KeepFolder(int at)
        {
            tTarFileItem& old = *list->At(at);
            old.Present = 1;
            if (old.Source.empty() && source)
                old.Source = list->Texts.Keep(source);
        }
        // True for two files added in this run whose names differ but share a search form, such as
        // "Readme.txt" and "README.TXT".
        bool AddedUnderOtherName(int at, const std::string& name)
        {
            const tTarFileItem& old = *list->At(at);
            return old.New && old.Name != name;
        }
        void Describe(int at, OverwriteQuestion& q)
        {
            const tTarFileItem& old = *list->At(at);
            q.target = std::string(old.Name);
            q.existingSize = std::uint64_t(old.Size);
            q.existingTime = old.DateTime;
        }
        void Replace(int at, const std::string& name, const std::string& search)
        {
            tTarFileItem& old = *list->At(at);
            // An entry read from the archive was never added to the total, so only a new one is
            // taken off.
            if (old.New)
                ZipState.TotalBytes -= old.Size;
            old.Name = list->Texts.Keep(name);
            // The index is not marked dirty here, which holds only as long as the new search form
            // equals the one the entry was found under.
            old.Search = list->Texts.Keep(search);
            old.Source = list->Texts.Keep(source ? source : "");
            old.Directory = 0;
            old.DateTime = time;
            old.Size = size;
            // From now on the entry is packed from its source; the old position and span are no
            // longer used for copying.
            old.New = 1;
            SetTarLink(*list, old, link);
            ZipState.TotalBytes += size;
        }
    } ops{list, source, size, dosDateTime, (attributes & faDirectory) != 0, searchLimit, link};
    return AddPackEntry(source, entryName, size, dosDateTime, attributes, '\\', ops);
}

}  // namespace

// searchLimit has FindItem's meaning: negative looks through the whole list, otherwise only that
// many entries from the start.
PackResult TarAddFile(ttarcollection*& list, const char* source, const char* entryName, std::int64_t size,
                      DWORD dosDateTime, BYTE attributes, int searchLimit)
{
    return AddTarEntry(list, source, entryName, size, dosDateTime, attributes, searchLimit, nullptr);
}

PackResult TarAddLink(ttarcollection*& list, const char* source, const char* entryName, const PackLink& link,
                      DWORD dosDateTime, int searchLimit)
{
    // A link has no data in the archive: it counts no bytes.
    return AddTarEntry(list, source, entryName, 0, dosDateTime, faArchive, searchLimit, &link);
}

PackResult TarAddPath(ttarcollection*& list, const char* sourceFolder, const char* entryFolder, DWORD dosDateTime,
                      BYTE attributes, bool recurse, bool storePaths, int searchLimit, bool use83,
                      std::int64_t& runningTotal)
{
    std::string folder = sourceFolder ? sourceFolder : "";
    std::string entry = entryFolder ? entryFolder : "";
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    if (!entry.empty() && entry.back() != '\\' && entry.back() != '/')
        entry += '\\';
    // The folder gets its own entry ahead of its contents. The trailing separators were added
    // above, and an empty entry folder adds none.
    if (!entry.empty())
        if (PackResult r = TarAddFile(list, folder.c_str(), entry.c_str(), 0, dosDateTime, BYTE(attributes | faDirectory),
                                      searchLimit))
            return r;
    // The shared tree walk knows the list only as an untyped pointer. It is written back after
    // each call because the first entry may create the list.
    PackAddFileFn add = [](void*& l, const char* s, const char* e, std::int64_t size, DWORD t, BYTE a, int lim) {
        ttarcollection* tl = static_cast<ttarcollection*>(l);
        PackResult r = TarAddFile(tl, s, e, size, t, a, lim);
        l = tl;
        return r;
    };
    PackAddLinkFn addLink = [](void*& l, const char* s, const char* e, const PackLink& link, DWORD t, int lim) {
        ttarcollection* tl = static_cast<ttarcollection*>(l);
        PackResult r = TarAddLink(tl, s, e, link, t, lim);
        l = tl;
        return r;
    };
    void* l = list;
    // A TAR entry keeps no attributes but the folder bit: the stored ones are not read.
    PackResult r = WalkPackTree(l, add, addLink, folder, entry, recurse, storePaths, searchLimit, use83, runningTotal,
                                false);
    // Copied back before the result is looked at, so a list created during a failed walk still
    // reaches the caller, who owns it.
    list = static_cast<ttarcollection*>(l);
    return r;
}

// Removes the first entry with this name, compared in its search form; a name that is not found is
// no error.
PackResult TarRemoveEntry(ttarcollection* list, const char* name)
{
    if (!list || !name)
        return PackOk;
    std::string s = name;
    std::replace(s.begin(), s.end(), '/', '\\');
    const std::string search = TarSearchForm(s);
    for (int i = 0; i < list->Count(); ++i)
        if (list->At(i)->Search == search) {
            list->Items.erase(list->Items.begin() + i);
            // The later entries have moved down by one, so the indexed positions no longer match.
            list->IndexDirty = true;
            break;
        }
    return PackOk;
}

PackResult TarRemoveByPrefix(ttarcollection* list, const char* folder)
{
    if (!list || !folder)
        return PackOk;
    std::string prefix = folder;
    std::replace(prefix.begin(), prefix.end(), '/', '\\');
    // The closing separator keeps "docs" from matching "docs2\a.txt", while the folder's own entry
    // "docs\" still goes.
    if (prefix.empty() || prefix.back() != '\\')
        prefix += '\\';
    prefix = TarSearchForm(prefix);
    std::erase_if(list->Items, [&](const tTarFileItem& it) { return it.Search.starts_with(prefix); });
    list->IndexDirty = true;
    return PackOk;
}

// Removes an old entry by the offset of its own header, which tells apart entries that share a
// name.
PackResult TarRemoveEntryAt(ttarcollection* list, std::int64_t mainHeaderOffset)
{
    if (!list)
        return PackOk;
    // New entries are passed over: a replaced one still carries its old position and would match
    // wrongly.
    for (int i = 0; i < list->Count(); ++i)
        if (!list->At(i)->New && list->At(i)->Start + list->At(i)->HeaderLength == mainHeaderOffset) {
            list->Items.erase(list->Items.begin() + i);
            list->IndexDirty = true;
            break;
        }
    return PackOk;
}

// Writes the whole archive to newName; level 0 gives plain TAR, 1 and above TGZ. Old entries are
// read from existing, so it must be the archive the list was read from.
PackResult TarWriteArchive(ttarcollection* list, const char* existing, const char* newName, int level,
                           bool, const char*, std::int64_t totalBytes, const char* finalName)
{
    const bool tgz = level >= 1;
    // Checked before any file is created.
    if (tgz && !LoadDeflateLibrary())
        return PackNoLibrary;
    ZipState.TotalBytes = totalBytes;
    ZipState.BytesDone = 0;
    // With no total from the caller, the sizes in the list are summed further down.
    ZipState.TotalFromList = totalBytes == 0;
    if (!list)
        return PackOk;
    FsHandle old = FsNoHandle;
    TarSink sink;
    SourceFolder folders(list->SourceRoot);
    HeaderTimes times;
    // Declared after the sink, so it runs before the sink's destructor and closes the files while
    // sink.out still exists.
    struct Closer {
        FsHandle& a;
        FsHandle& b;
        ~Closer()
        {
            if (a != FsNoHandle)
                FsClose(a);
            if (b != FsNoHandle)
                FsClose(b);
        }
    } closer {old, sink.out};
    if (existing && *existing) {
        old = FsOpen(existing, fmOpenRead | fmShareDenyWrite);
        if (LastFileError != 0) {
            // The guard closes whatever is not FsNoHandle, so a failed open must be put back to
            // that value.
            old = FsNoHandle;
            return PackReadError;
        }
    }
    sink.out = FsCreateNew(newName, 0);
    if (LastFileError != 0) {
        sink.out = FsNoHandle;
        return PackWriteError;
    }
    sink.gzip = tgz;
    if (tgz) {
        // The name inside the gzip header comes from finalName if given, as the file being written
        // may bear another name.
        if (PackResult r = WriteGzipHeader(sink.out, finalName && *finalName ? finalName : newName, level))
            return r;
        if (PackResult r = sink.Start(level))
            return r;
    }
    if (ZipState.TotalFromList) {
        ZipState.TotalBytes = 0;
        for (const tTarFileItem& it : list->Items)
            ZipState.TotalBytes += it.Size;
    }
    for (tTarFileItem& it : list->Items) {
        if (!it.Source.empty() && it.New) {
            std::string to = std::string(newName) + "/";
            to += it.Name;
            PackRun().Progress().ShowNames(std::string(it.Source), to);
        }
        PackResult r = it.New ? PackNewTarEntry(sink, folders, times, it) : CopyOldTarEntry(sink, old, it);
        // TarSetDateToNewest reads this mark, so skipped entries do not influence the archive's
        // date.
        it.Written = r == PackOk;
        if (r == PackSkipped)
            continue;
        if (r != PackOk)
            return r;
    }
    // The end of the archive is two zero blocks; a lone one makes tar warn of a damaged end.
    static const BYTE endBlocks[2 * Block] = {};
    if (PackResult r = sink.Put(endBlocks, sizeof endBlocks))
        return r;
    // Must follow the end blocks, which belong to the compressed data.
    if (PackResult r = sink.Finish())
        return r;
    FsFlush(sink.out);
    if (LastFileError != 0)
        return PackWriteError;
    // Closed here and not by the guard, because a close can report a failed write; clearing the
    // handle keeps the guard from closing it again.
    FsClose(sink.out);
    sink.out = FsNoHandle;
    return LastFileError == 0 ? PackOk : PackWriteError;
}

// Gives the archive the time of its newest stored file; folders and entries not written do not
// count. Call it after TarWriteArchive, with the same level.
void TarSetDateToNewest(ttarcollection* list, const char* archiveName, int level)
{
    if (!list)
        return;
    DWORD newest = 0;
    // DOS times hold the year in the highest bits and the seconds in the lowest, so they compare
    // as plain numbers.
    for (const tTarFileItem& it : list->Items)
        if (it.Written && !it.Directory && it.DateTime > newest)
            newest = it.DateTime;
    if (newest == 0)
        return;
    FsHandle h = FsOpen(archiveName, fmOpenReadWrite | fmShareDenyWrite);
    if (LastFileError != 0)
        return;
    if (level >= 1) {
        BYTE head[10];
        if (ReadAll(h, head, 10)) {
            const std::uint64_t t = std::uint64_t(DosToUnixTime(newest, true));
            // Bytes 4 to 7 of the gzip header hold the time, lowest byte first, so it agrees with
            // the file's own date.
            for (int i = 0; i < 4; ++i)
                head[4 + i] = BYTE(t >> (8 * i));
            FsSeek64(h, 0, 0);
            WriteAll(h, head, 10);
        }
    }
    // Set after the header is rewritten, since writing would change the file's time again.
    FsSetFileTime(h, newest);
    FsClose(h);
}

PackResult TarDeleteMovedSources(ttarcollection*& list, const char* archiveName)
{
    if (!list)
        return PackOk;
    // The first callback tells folders from files; the second has nothing to do for TAR.
    return DeleteMovedPackSources(
        *list, archiveName, [](const tTarFileItem& it) { return it.Directory; }, [](const tTarFileItem&) {});
}

// The texts are stored in the list, so views into its names and sources end here too. A nil list
// is fine.
void TarFreeList(ttarcollection*& list)
{
    delete list;
    list = nullptr;
}
