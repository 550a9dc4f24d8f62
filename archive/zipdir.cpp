// The ZIP directory reader. The end-of-central-directory record is searched backwards from the
// end of the file; the directory is then held whole (small archives) or streamed through a fixed
// buffer. Every length and offset taken from the file is checked against the bytes read.
#include "archive/zipdir.h"

#include <algorithm>
#include <cstring>

#include "archive/arcfile.h"
#include "foundation/enginequestions.h"
#include "foundation/langunit.h"
#include "platform/win16/codepage.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/user.h"


// ---- constants ----

namespace {

constexpr std::uint32_t endWindowSize = 4096;
constexpr std::uint32_t endRecordSize = 22;
constexpr std::uint32_t centralEntrySize = 46;
constexpr std::uint32_t localHeaderSize = 30;
constexpr std::uint32_t streamBufferSize = 14919;   // directories this long or longer stream
constexpr std::int64_t endSearchLimit = 65586;      // 22 + a comment of at most 65535 + 29
constexpr std::uint32_t zip64RecordSize = 56;
constexpr std::uint32_t zip64LocatorSize = 20;
constexpr std::uint32_t shiftBlockSize = 16384;
constexpr std::uint32_t shiftCarry = 10;
// A Unix host keeps the file's mode in the high half of the external attributes (bytes 40-41).
constexpr BYTE unixHost = 3;
constexpr WORD unixTypeMask = 0xF000;   // S_IFMT
constexpr WORD unixLinkType = 0xA000;   // S_IFLNK
constexpr WORD flagUtf8Name = 0x0800;

// The disk question, titled "Unzip", through the engines' questions.
bool AskDiskQuestion(int textNumber, int diskNumber)
{
    char text[1024];
    wsprintf(text, LangStr(WORD(textNumber)), diskNumber);
    return TheEngineQuestions().AskNextDisk({"Unzip", text, diskNumber, GetActiveWindow()}, nullptr);
}

// ---- helpers ----

using arcfile::Dword;
using arcfile::Word;
using arcfile::Qword;

bool IsSig(const BYTE* p, BYTE a, BYTE b) { return p[0] == 'P' && p[1] == 'K' && p[2] == a && p[3] == b; }

void AllocateBuffer(ArchiveSearchRecord& record, std::uint32_t size)
{
    record.BufferSize = size;
    record.Buffer.assign(std::size_t(size) + 1, 0);
    record.HasBuffer = true;
    record.BufferFill = 0;
}

void ReleaseAll(ArchiveSearchRecord& record)
{
    FreeListingBuffer(record);
    CloseListingFile(record);
}

// Reads buffer-size bytes at an offset into the record's buffer.
bool FillBufferAt(ArchiveSearchRecord& record, std::int64_t offset)
{
    std::uint32_t got = 0;
    bool ok = arcfile::ReadAt(record.Handle, offset, record.Buffer.data(), record.BufferSize, got);
    record.BufferFill = ok ? got : 0;
    return ok;
}

bool ReopenArchive(ArchiveSearchRecord& record)
{
    CloseListingFile(record);
    SearchRecord rec;
    if (!arcfile::FindPath(record.ArchivePath.c_str(), rec))
        return false;
    FsHandle file = FsOpen(record.ArchivePath.c_str(), fmOpenRead);
    if (LastFileError != 0)
        return false;
    record.Handle = file;
    return true;
}

bool AskForDisk(ArchiveSearchRecord& record, int textNumber, int disk)
{
    CloseListingFile(record);
    // A floppy that was swapped is reset first, so the next disk's directory is read afresh.
    const std::string& path = record.ArchivePath;
    if (path.size() >= 2 && path[1] == ':')
        ResetFloppyDrive(path[0]);
    return AskDiskQuestion(textNumber, disk);
}

// The bytes of a Unix name that is not UTF-8: each byte outside UTF-8 becomes the private-use
// character that stands for that host byte (U+F000 + the byte), as for a file of the host.
std::string HostBytesName(const BYTE* field, std::size_t length)
{
    std::string out;
    for (std::size_t i = 0; i < length;) {
        const BYTE b = field[i];
        const std::size_t extra = b < 0x80                ? 0
                                  : (b & 0xE0) == 0xC0 ? 1
                                  : (b & 0xF0) == 0xE0 ? 2
                                  : (b & 0xF8) == 0xF0 ? 3
                                                       : 9;   // no lead byte
        if (extra != 9 && i + extra < length && IsValidUtf8(field + i, extra + 1)) {
            out.append(reinterpret_cast<const char*>(field + i), extra + 1);
            i += extra + 1;
            continue;
        }
        const unsigned code = 0xF000u + b;
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
        ++i;
    }
    return out;
}

// A ZIP name: UTF-8 when the entry says so, else OEM; names from NTFS hosts are taken as they
// are when they are valid UTF-8 (the system is DBCS-enabled). A Unix entry whose name is not
// UTF-8 holds the bytes of a host name: they are kept, so that unpacking gives that name again.
std::string ZipEntryName(const BYTE* field, std::size_t length, BYTE host, WORD gpFlags)
{
    // The whole field is converted; SetListingName cuts the result on a character boundary (a cut
    // of the raw bytes could split a UTF-8 character and turn the name into OEM text).
    const BYTE* zero = static_cast<const BYTE*>(std::memchr(field, 0, length));
    if (zero)
        length = std::size_t(zero - field);
    bool takeAsIs = (gpFlags & flagUtf8Name) || host == 11;
    if (takeAsIs && IsValidUtf8(field, length))
        return std::string(reinterpret_cast<const char*>(field), length);
    if (host == 3 && !(gpFlags & flagUtf8Name) && !IsValidUtf8(field, length))
        return HostBytesName(field, length);
    return OemNameToAnsi(field, length);
}

void SetZipName(ArchiveSearchRecord& record, const BYTE* field, std::size_t length, BYTE host, WORD gpFlags)
{
    std::string name = ZipEntryName(field, length, host, gpFlags);
    SanitizeArchiveName(name.data());
    SetListingName(record, name);
}

struct EndRecord {
    std::int64_t position = -1;    // of the end record in the file
    DWORD thisDisk = 0;
    DWORD startDisk = 0;
    std::int64_t dirOffset = 0;
};

// Searches the end record backwards in windows of 4096 bytes. 1 found, 0 not found, -1 error.
int FindEndRecord(ArchiveSearchRecord& record, EndRecord& end)
{
    std::int64_t size = record.FileSize;
    std::int64_t windowStart = size > endWindowSize ? size - endWindowSize : 0;
    for (;;) {
        if (!FillBufferAt(record, windowStart) || record.BufferFill < record.BufferSize)
            return -1;
        for (long i = long(record.BufferSize) - long(endRecordSize); i >= 0; --i) {
            if (IsSig(&record.Buffer[i], 5, 6)) {
                const BYTE* p = &record.Buffer[i];
                end.position = windowStart + i;
                end.thisDisk = Word(p + 4);
                end.startDisk = Word(p + 6);
                end.dirOffset = Dword(p + 16);
                return 1;
            }
        }
        if (windowStart == 0)
            return 0;
        windowStart -= record.BufferSize - endRecordSize;
        if (windowStart < size - endSearchLimit || windowStart < 0)
            windowStart = 0;
        if (record.VolumeFlag == VolumeFirst)
            return 0;
    }
}

// Takes the disks and the directory offset of an end record (or of its Zip64 form).
void TakeDisks(ArchiveSearchRecord& record, EndRecord& end, std::int64_t statedOffset)
{
    if (end.thisDisk != 0)
        record.VolumeFlag = VolumeByName;
    if (end.thisDisk != end.startDisk) {
        record.CentralDirPos = statedOffset;
        record.StartDisk = WORD(end.startDisk + 1);
        record.OtherDisk = true;
        end.dirOffset = 0;   // the part of the directory on this disk starts the file
    } else {
        record.OtherDisk = false;
        end.dirOffset = statedOffset;
        if (end.thisDisk == 0)
            record.VolumeFlag = VolumeNone;
    }
}

// The Zip64 end record, found through the locator right before the end record. Any failure
// keeps what the end record said. False only when a disk prompt was cancelled.
bool ApplyZip64End(ArchiveSearchRecord& record, EndRecord& end)
{
    if (end.position < zip64LocatorSize)
        return true;
    BYTE locator[zip64LocatorSize];
    std::uint32_t got = 0;
    if (!arcfile::ReadAt(record.Handle, end.position - zip64LocatorSize, locator, sizeof locator, got) ||
        got < sizeof locator || !IsSig(locator, 6, 7))
        return true;
    DWORD disk = Dword(locator + 4);
    std::uint64_t recordOffset = Qword(locator + 8);
    if (disk != end.thisDisk) {
        if (!AskForDisk(record, 184, int(disk + 1)) || !ReopenArchive(record))
            return false;
    }
    BYTE z[zip64RecordSize];
    if (recordOffset > std::uint64_t(INT64_MAX) ||
        !arcfile::ReadAt(record.Handle, std::int64_t(recordOffset), z, sizeof z, got) ||
        got < sizeof z || !IsSig(z, 6, 6))
        return true;
    std::uint64_t dirOffset = Qword(z + 48);
    if (dirOffset > std::uint64_t(INT64_MAX))
        return true;
    end.thisDisk = Dword(z + 16);
    end.startDisk = Dword(z + 20);
    TakeDisks(record, end, std::int64_t(dirOffset));
    return true;
}

// Reads the directory (or its first part) into a buffer of its own size, or of the streaming
// size. False on a read error.
bool LoadDirectory(ArchiveSearchRecord& record, const EndRecord& end, std::int64_t dirOffset)
{
    std::int64_t length = end.position - dirOffset + 4;
    std::uint32_t size = (length >= streamBufferSize || record.OtherDisk) ? streamBufferSize
                                                                           : std::uint32_t(length);
    AllocateBuffer(record, size);
    return FillBufferAt(record, dirOffset);
}

// The streaming refill: moves the unread rest to the front and tops the buffer up.
bool RefillDirectory(ArchiveSearchRecord& record)
{
    std::uint32_t pos = std::uint32_t(record.Position);
    std::uint32_t rest = record.BufferFill > pos ? record.BufferFill - pos : 0;
    std::memmove(record.Buffer.data(), record.Buffer.data() + pos, rest);
    std::uint32_t got = 0;
    if (!arcfile::Read(record.Handle, record.Buffer.data() + rest, record.BufferSize - rest, got))
        return false;
    record.BufferFill = rest + got;
    record.Position = 0;
    return true;
}

// After the end of the directory part on this disk: the rest starts on the start disk.
bool ContinueOnStartDisk(ArchiveSearchRecord& record)
{
    if (!AskForDisk(record, 184, record.StartDisk) || !ReopenArchive(record))
        return false;
    if (!FillBufferAt(record, record.CentralDirPos))
        return false;
    record.OtherDisk = false;
    record.Position = 0;
    return true;
}

int ReadWithSecondChance(ArchiveSearchRecord& record)
{
    int result = ZipReadCentralEntry(record);
    if (result == ArcListEnd)
        result = ZipReadCentralEntry(record);   // an entry with an empty name is skipped once
    return result;
}

} // namespace

// ---- the reader ----

int OpenZipForListing(const char* archivePath, ArchiveSearchRecord& record)
{
    ReleaseAll(record);
    record.ArchivePath = archivePath;
    if (!ReopenArchive(record))
        return ArcListReadError;
    record.FileSize = FsFileSize64(record.Handle);
    if (LastFileError != 0 || record.FileSize <= 0) {
        CloseListingFile(record);
        return ArcListReadError;
    }
    AllocateBuffer(record, record.FileSize > endWindowSize ? endWindowSize : std::uint32_t(record.FileSize));
    return ArcListOk;
}

int ZipListFirst(const char* archivePath, ArchiveSearchRecord& record)
{
    if (OpenZipForListing(archivePath, record) != ArcListOk)
        return ArcListReadError;
    EndRecord end;
    for (;;) {
        int found = FindEndRecord(record, end);
        if (found < 0) {
            ReleaseAll(record);
            return ArcListReadError;
        }
        if (found > 0)
            break;
        if (record.VolumeFlag != VolumeNone && arcfile::IsRemovablePath(archivePath)) {
            FreeListingBuffer(record);
            record.VolumeFlag = VolumeByName;
            if (!AskForDisk(record, 185, 0))
                return ArcListNotArchive;
            if (OpenZipForListing(archivePath, record) != ArcListOk)
                return ArcListReadError;
            continue;
        }
        if (OpenPartial)
            return ZipStartLocalWalk(record);
        ReleaseAll(record);
        return ArcListNotArchive;
    }

    std::int64_t stated = end.dirOffset;
    TakeDisks(record, end, stated);
    if (stated == 0xFFFFFFFF && !ApplyZip64End(record, end)) {
        ReleaseAll(record);
        return ArcListNotArchive;
    }
    FreeListingBuffer(record);
    if (end.position < centralEntrySize) {
        bool empty = record.FileSize == endRecordSize;
        ReleaseAll(record);
        return empty ? ArcListEnd : ArcListNotArchive;
    }
    if (end.dirOffset > end.position) {
        ReleaseAll(record);   // a directory said to lie behind its own end record
        return ArcListNotArchive;
    }

    std::int64_t dirOffset = end.dirOffset;
    if (!LoadDirectory(record, end, dirOffset)) {
        ReleaseAll(record);
        return ArcListReadError;
    }
    record.DataShift = 0;
    if (record.BufferFill < 4 || !IsSig(record.Buffer.data(), 1, 2)) {
        FreeListingBuffer(record);
        std::int64_t shift = FindZipDataShift(record.Handle, dirOffset);
        if (shift < 0 || dirOffset + shift > end.position) {
            ReleaseAll(record);
            return ArcListReadError;
        }
        dirOffset += shift;
        record.DataShift = shift;
        if (!LoadDirectory(record, end, dirOffset)) {
            ReleaseAll(record);
            return ArcListReadError;
        }
    }
    if (record.BufferSize < streamBufferSize)
        CloseListingFile(record);   // the whole directory is in memory

    record.Position = 0;
    int result = ReadWithSecondChance(record);
    if (result == ArcListEnd)
        result = ArcListNotArchive;
    if (result != ArcListOk)
        ArchiveFindClose(record);
    return result;
}

int ZipListNext(ArchiveSearchRecord& record)
{
    if (!record.HasBuffer)
        return ArcListEnd;
    int result = ReadWithSecondChance(record);
    if (result != ArcListOk)
        ArchiveFindClose(record);
    return result;
}

int ZipReadCentralEntry(ArchiveSearchRecord& record)
{
    if (record.LocalWalk)
        return ZipReadLocalEntry(record);
    if (!record.HasBuffer)
        return ArcListEnd;

    bool streaming = record.BufferSize == streamBufferSize && record.Handle != FsNoHandle;
    auto pos = [&] { return std::size_t(record.Position); };
    if (streaming) {
        std::size_t need = centralEntrySize;
        if (pos() + centralEntrySize <= record.BufferFill) {
            const BYTE* p = &record.Buffer[pos()];
            need += std::size_t(Word(p + 28)) + Word(p + 30) + Word(p + 32);
        }
        if (pos() + need > record.BufferSize && !RefillDirectory(record))
            return ArcListEnd;
    }

    if (pos() + 4 <= record.BufferFill && IsSig(&record.Buffer[pos()], 5, 6)) {
        if (!record.OtherDisk || !ContinueOnStartDisk(record))
            return ArcListEnd;
    }

    if (pos() + centralEntrySize > record.BufferFill || !IsSig(&record.Buffer[pos()], 1, 2))
        return ArcListEnd;
    const BYTE* p = &record.Buffer[pos()];
    std::size_t nameLength = Word(p + 28);
    std::size_t extraLength = Word(p + 30);
    std::size_t commentLength = Word(p + 32);
    std::size_t total = centralEntrySize + nameLength + extraLength + commentLength;
    if (pos() + total > record.BufferFill)
        return ArcListEnd;

    BYTE host = p[5];
    WORD gpFlags = Word(p + 8);
    record.Size = Dword(p + 24);
    record.PackSize = Dword(p + 20);
    record.SizeHigh = record.PackSizeHigh = 0;
    record.HeaderOffset = Dword(p + 42);
    ApplyZip64Extra(p + centralEntrySize + nameLength, extraLength, record);
    record.HeaderOffset += record.DataShift;
    record.Attr = (host == 0 || host == 6 || host == 11 || host == 14) ? p[38] : 0;
    record.Link = host == unixHost && (Word(p + 40) & unixTypeMask) == unixLinkType;
    record.Flags = BYTE((gpFlags & 1) | (record.VolumeFlag != VolumeNone ? ArcFlagMultiVolume : 0));
    record.DateTime = Dword(p + 12);
    record.Method = Word(p + 10);
    record.DiskNumber = Word(p + 34);
    SetZipName(record, p + centralEntrySize, nameLength, host, gpFlags);

    record.Position += std::int64_t(total);
    return record.Name[0] == 0 ? ArcListEnd : ArcListOk;
}

int ZipReadLocalEntry(ArchiveSearchRecord& record)
{
    if (!record.HasBuffer || record.Handle == FsNoHandle)
        return ArcListEnd;
    if (!FillBufferAt(record, record.Position) || record.BufferFill < localHeaderSize ||
        !IsSig(record.Buffer.data(), 3, 4))
        return ArcListEnd;
    const BYTE* p = record.Buffer.data();
    WORD gpFlags = Word(p + 6);
    std::size_t nameLength = Word(p + 26);
    std::size_t extraLength = Word(p + 28);
    record.Size = Dword(p + 22);
    record.PackSize = Dword(p + 18);
    record.SizeHigh = record.PackSizeHigh = 0;
    record.HeaderOffset = record.Position;
    if (localHeaderSize + nameLength + extraLength <= record.BufferFill) {
        std::int64_t offset = record.HeaderOffset;
        ApplyZip64Extra(p + localHeaderSize + nameLength, extraLength, record);
        record.HeaderOffset = offset;
    }
    record.Attr = 0;
    record.Flags = BYTE((gpFlags & 1) | (record.VolumeFlag != VolumeNone ? ArcFlagMultiVolume : 0));
    record.DateTime = Dword(p + 10);
    record.Method = Word(p + 8);
    record.DiskNumber = 0;
    if (localHeaderSize + nameLength <= record.BufferFill)
        SetZipName(record, p + localHeaderSize, nameLength, 0, gpFlags);
    else
        SetListingName(record, std::string());
    record.Position += std::int64_t(localHeaderSize + nameLength + extraLength + record.PackedSize());
    return record.Name[0] == 0 ? ArcListEnd : ArcListOk;
}

int ZipStartLocalWalk(ArchiveSearchRecord& record)
{
    record.Position = 0;
    record.LocalWalk = true;
    if (ZipReadLocalEntry(record) != ArcListOk) {
        ReleaseAll(record);
        return ArcListNotArchive;
    }
    MessageBeep(0);   // the archive is damaged
    return ArcListOk;
}

void ApplyZip64Extra(const BYTE* extra, std::size_t length, ArchiveSearchRecord& record)
{
    std::size_t at = 0;
    while (length >= 4 && at < length - 4) {
        WORD tag = Word(extra + at);
        std::size_t size = Word(extra + at + 2);
        if (size == 0 || at + 4 + size > length)
            return;
        if (tag == 1) {
            const BYTE* data = extra + at + 4;
            std::size_t used = 0;
            if (size >= 8 && record.Size == 0xFFFFFFFF) {
                std::uint64_t v = Qword(data);
                record.Size = DWORD(v);
                record.SizeHigh = DWORD(v >> 32);
                used = 8;
            }
            if (used + 8 <= size && record.PackSize == 0xFFFFFFFF) {
                std::uint64_t v = Qword(data + used);
                record.PackSize = DWORD(v);
                record.PackSizeHigh = DWORD(v >> 32);
                used += 8;
            }
            if (used + 8 <= size && record.HeaderOffset == 0xFFFFFFFF) {
                std::uint64_t v = Qword(data + used);
                record.HeaderOffset = v > std::uint64_t(INT64_MAX) ? INT64_MAX : std::int64_t(v);
            }
            return;
        }
        at += 4 + size;
    }
}

std::int64_t FindZipDataShift(FsHandle file, std::int64_t statedDirOffset)
{
    std::vector<BYTE> buf(shiftBlockSize + shiftCarry);
    std::int64_t base = 0;        // file offset of buf[0]
    std::uint32_t carried = 0;
    if (!arcfile::Seek(file, 0))
        return -1;
    for (;;) {
        std::uint32_t got = 0;
        if (!arcfile::Read(file, buf.data() + carried, shiftBlockSize, got))
            return -1;
        std::uint32_t count = carried + got;
        std::int64_t next = base + count;   // file position after this read
        long limit = long(count) - 6;
        for (long i = 0; i + 4 <= limit; ++i) {
            if (!IsSig(&buf[i], 3, 4) || std::size_t(i) + 10 > count || Word(&buf[i + 8]) > 8)
                continue;
            BYTE sig[4];
            std::uint32_t n = 0;
            if (arcfile::ReadAt(file, base + i + statedDirOffset, sig, 4, n) && n == 4 && IsSig(sig, 1, 2))
                return base + i;
            if (!arcfile::Seek(file, next))
                return -1;
        }
        if (got < shiftBlockSize)
            return -1;
        std::memmove(buf.data(), buf.data() + count - shiftCarry, shiftCarry);
        base = next - shiftCarry;
        carried = shiftCarry;
    }
}

std::string ZipStoredNameText(const BYTE* field, std::size_t length, BYTE host, WORD gpFlags)
{
    return ZipEntryName(field, length, host, gpFlags);
}
