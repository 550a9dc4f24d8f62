// The LZH directory reader: headers of level 0, 1 and 2, names from the base header or from
// the extended headers (directory name with 0xFF as separator, then the file name).
#include "archive/lzhdir.h"

#include <cstring>

#include "foundation/timefuncs.h"
#include "archive/arcfile.h"

// ---- constants ----

namespace {

using arcfile::Dword;
using arcfile::Word;

constexpr std::uint32_t lzhBufferSize = 2600;
constexpr std::uint32_t minHeaderRead = 22;
constexpr BYTE extFileName = 0x01;
constexpr BYTE extDirName = 0x02;
constexpr BYTE extAttribute = 0x40;
constexpr WORD methodUnknown = 31;
constexpr const char* methods[] = {"-lh0-", "-lh1-", "-lh2-", "-lh3-", "-lh4-",
                                   "-lh5-", "-lzs-", "-lz5-", "-lz4-"};

// ---- helpers ----

bool ReadHeaderAt(ArchiveSearchRecord& record, std::int64_t offset)
{
    std::uint32_t got = 0;
    bool ok = arcfile::ReadAt(record.Handle, offset, record.Buffer.data(), lzhBufferSize, got);
    record.BufferFill = ok ? got : 0;
    return ok;
}

WORD MethodIndex(const BYTE* text)
{
    for (WORD i = 0; i < sizeof methods / sizeof methods[0]; ++i) {
        if (std::memcmp(text, methods[i], 5) == 0)
            return i;
    }
    return methodUnknown;
}

// The size of the whole header: byte 0 plus its two leading bytes for levels 0 and 1; the
// 16-bit size field for level 2.
std::uint32_t HeaderLength(const BYTE* h)
{
    return h[20] == 2 ? Word(h) : std::uint32_t(h[0]) + 2;
}

struct LzhNames {
    std::string dir;
    std::string file;
};

// Walks the extended headers from `at` (each: 16-bit size, type, data of size - 3 bytes) within
// the header and the bytes read. Returns their total length.
std::uint32_t WalkExtendedHeaders(ArchiveSearchRecord& record, std::uint32_t at, std::uint32_t limit,
                                  LzhNames& names)
{
    const BYTE* h = record.Buffer.data();
    std::uint32_t total = 0;
    while (at + 2 <= limit && at < lzhBufferSize) {
        WORD size = Word(h + at);
        if (size == 0 || size < 3 || at + 2 + size > limit)
            break;
        BYTE type = h[at + 2];
        const char* data = reinterpret_cast<const char*>(h + at + 3);
        std::size_t length = size - 3u;
        if (type == extFileName)
            names.file.assign(data, length);
        else if (type == extDirName)
            names.dir.assign(data, length);
        else if (type == extAttribute && length >= 1)
            record.Attr = h[at + 3];
        total += size;
        at += size;
    }
    return total;
}

// Reads the header at the position: 0 entry, 1 end, -2 bad data.
int ReadLzhEntry(ArchiveSearchRecord& record)
{
    if (!ReadHeaderAt(record, record.Position) || record.BufferFill < minHeaderRead)
        return ArcListEnd;
    const BYTE* h = record.Buffer.data();
    std::uint32_t headerLength = HeaderLength(h);
    if (record.BufferFill < headerLength ||
        !IsLzhHeader(std::span<const BYTE>(h, record.BufferFill)))
        return ArcListEnd;

    BYTE level = h[20];
    record.PackSize = Dword(h + 7);
    record.Size = Dword(h + 11);
    record.SizeHigh = record.PackSizeHigh = 0;
    record.Attr = h[19];
    // A level-2 Unix time takes the daylight saving of its own date, as `lha v` shows it and as
    // the unpacked file gets it.
    record.DateTime = level == 2 ? UnixToDosTime(Dword(h + 15), true) : Dword(h + 15);
    record.Method = MethodIndex(h + 2);
    record.HeaderOffset = record.Position;
    record.Flags = 0;

    LzhNames names;
    BYTE nameLength = h[21];
    bool baseName = level < 2 && 22u + nameLength <= headerLength;
    if (baseName)
        names.file.assign(reinterpret_cast<const char*>(h + 22), nameLength);
    if (level == 2) {
        WalkExtendedHeaders(record, 24, headerLength, names);
    } else if (level == 1 && std::int32_t(h[0]) - nameLength >= 24) {
        // The last two bytes of the base header hold the size of the first extended header;
        // the extended headers are counted in the packed size.
        std::uint32_t extended = WalkExtendedHeaders(record, h[0], record.BufferFill, names);
        record.PackSize = extended <= record.PackSize ? record.PackSize - extended : 0;
    }
    std::string oem = names.dir + names.file;
    oem.resize(std::strlen(oem.c_str()));
    if (oem.size() > MAX_PATH - 1)
        oem.resize(MAX_PATH - 1);
    SanitizeArchiveName(oem.data());
    for (char& c : oem) {
        if (static_cast<BYTE>(c) == 0xFF)
            c = '\\';
    }
    std::string name = OemNameToAnsi(reinterpret_cast<const BYTE*>(oem.data()), oem.size());
    SetListingName(record, name);
    if (record.Name[0] == 0)
        return ArcListEnd;
    std::size_t length = std::strlen(record.Name);
    if ((record.Attr & 0x10) && record.Size != 0 && record.Name[length - 1] != '\\')
        record.Attr &= BYTE(~0x10);

    std::int64_t next = record.Position + headerLength + Dword(h + 7);
    if (next <= record.Position)
        return ArcListNotArchive;
    record.Position = next;
    return ArcListOk;
}

} // namespace

// ---- the reader ----

int LzhListFirst(const char* archivePath, ArchiveSearchRecord& record)
{
    if (!OpenListingFile(archivePath, lzhBufferSize, record))
        return ArcListReadError;
    if (!ReadHeaderAt(record, 0) || (record.BufferFill < lzhBufferSize && record.FileSize >= lzhBufferSize)) {
        ReleaseListing(record);
        return ArcListReadError;
    }
    const BYTE* h = record.Buffer.data();
    bool embedded = record.BufferFill >= 5 &&
                    ((h[0] == 'M' && h[1] == 'Z') || std::memcmp(h, "-com-", 5) == 0);
    record.Position = embedded ? std::int64_t(EmbeddedArchiveOffset) : 0;
    return FirstListedEntry(record, ReadLzhEntry);
}

int LzhListNext(ArchiveSearchRecord& record)
{
    return NextListedEntry(record, ReadLzhEntry, 22);
}
