// The TAR directory reader: one 512-byte header per member (old-style, ustar, GNU and pax),
// long names from GNU 'L' headers and pax extended headers, devices and other special entries
// passed over.
#include "archive/tardir.h"

#include <cstring>

#include "foundation/timefuncs.h"
#include "archive/arcfile.h"
#include "foundation/general.h"

// ---- constants ----

namespace {

constexpr std::uint32_t block = TarBlockSize;
constexpr std::uint32_t paxReadLimit = 65536;   // extended headers are read this far at most
constexpr std::size_t nameField = 0, nameFieldLength = 100;
constexpr std::size_t sizeField = 124, sizeFieldLength = 12;
constexpr std::size_t timeField = 136, timeFieldLength = 12;
constexpr std::size_t typeField = 156;
constexpr std::size_t prefixField = 345, prefixFieldLength = 155;

// ---- helpers ----

void ClearPending(ArchiveSearchRecord& record)
{
    record.TarLongNamePending = false;
    record.TarLongName.clear();
    record.TarPendingLinkSpan = 0;
    record.TarPendingNameSpan = 0;
    record.TarPaxSize = -1;
}

std::string Field(const BYTE* h, std::size_t at, std::size_t length)
{
    const char* p = reinterpret_cast<const char*>(h + at);
    return std::string(p, strnlen(p, length));
}

} // namespace

std::int64_t TarNumberField(const BYTE* h, std::size_t at, std::size_t length)
{
    if (h[at] & 0x80) {
        std::uint64_t value = h[at] & 0x3F;
        for (std::size_t i = 1; i < length; ++i) {
            if (value >> 55)
                return -1;
            value = (value << 8) | h[at + i];
        }
        return std::int64_t(value);
    }
    char field[sizeFieldLength + 1] = {};
    std::memcpy(field, h + at, std::min(length, sizeFieldLength));
    return OctalStrToInt(field);
}

namespace {

bool ReadBlock(ArchiveSearchRecord& record, std::int64_t offset)
{
    std::uint32_t got = 0;
    bool ok = arcfile::ReadAt(record.Handle, offset, record.Buffer.data(), block, got);
    record.BufferFill = ok ? got : 0;
    return ok && got == block;
}

// The records of a pax extended header ("length key=value\n"): path and size are taken.
void ReadPaxHeader(ArchiveSearchRecord& record, std::int64_t dataOffset, std::int64_t size)
{
    std::uint32_t want = std::uint32_t(std::min<std::int64_t>(size, paxReadLimit));
    std::string data(want, '\0');
    std::uint32_t got = 0;
    if (!arcfile::ReadAt(record.Handle, dataOffset, data.data(), want, got))
        return;
    data.resize(got);
    std::size_t at = 0;
    while (at < data.size()) {
        std::size_t space = data.find(' ', at);
        if (space == std::string::npos)
            return;
        std::size_t length = 0;
        for (std::size_t i = at; i < space; ++i) {
            if (data[i] < '0' || data[i] > '9' || length > data.size())
                return;
            length = length * 10 + std::size_t(data[i] - '0');
        }
        if (length <= space - at || at + length > data.size())
            return;
        std::string entry = data.substr(space + 1, at + length - space - 2);   // without the LF
        std::size_t eq = entry.find('=');
        if (eq != std::string::npos) {
            std::string key = entry.substr(0, eq);
            std::string value = entry.substr(eq + 1);
            if (key == "path") {
                record.TarLongName = value;
                record.TarLongNamePending = true;
            } else if (key == "size") {
                char* end = nullptr;
                long long v = std::strtoll(value.c_str(), &end, 10);
                if (end && *end == 0 && v >= 0)
                    record.TarPaxSize = v;
            }
        }
        at += length;
    }
}

// GNU tar writes "./m.txt" for a file given as "./m.txt" and strips the "./" (and leading '/')
// when it unpacks; so does the listing. Only that harmless prefix goes: a "." or ".." further in
// stays and the unpack gate refuses the member.
void StripTarNamePrefix(std::string& name)
{
    for (;;) {
        if (!name.empty() && name[0] == '/')
            name.erase(0, 1);
        else if (name.size() >= 2 && name[0] == '.' && name[1] == '/')
            name.erase(0, 2);
        else if (name == ".")
            name.clear();
        else
            return;
    }
}

// The name of an ordinary header: the ustar prefix, a separator and the name field.
std::string HeaderName(const BYTE* h)
{
    std::string name;
    if (h[prefixField] != 0) {
        char prefix[prefixFieldLength + 2] = {};
        std::memcpy(prefix, h + prefixField, prefixFieldLength);
        AddPathSeparator(prefix);
        name = prefix;
    }
    name += Field(h, nameField, nameFieldLength);
    return name;
}

// Reads the header at the position: 0 entry, 1 end, -3 passed over.
int ReadTarHeader(ArchiveSearchRecord& record)
{
    if (!ReadBlock(record, record.Position) ||
        !IsTarHeader(std::span<const BYTE, TarBlockSize>(record.Buffer.data(), block))) {
        ClearPending(record);
        return ArcListEnd;
    }
    const BYTE* h = record.Buffer.data();
    BYTE type = h[typeField];
    std::int64_t size = TarNumberField(h, sizeField, sizeFieldLength);
    if (record.TarPaxSize >= 0 && type != 'x' && type != 'g')
        size = record.TarPaxSize;
    if (size < 0 || size > INT64_MAX / 4)
        return ArcListEnd;
    record.Size = DWORD(size);
    record.SizeHigh = DWORD(std::uint64_t(size) >> 32);
    record.PackSize = record.Size;
    record.PackSizeHigh = record.SizeHigh;
    record.HeaderOffset = record.Position;
    record.Attr = type == '5' ? 0x10 : 0x20;
    record.Link = type == '2';
    record.Flags = 0;
    record.Method = 0;
    record.DateTime = UnixToDosTime(TarNumberField(h, timeField, timeFieldLength), true);
    record.MemberStart = record.Position - record.TarPendingNameSpan - record.TarPendingLinkSpan;

    std::string name = record.TarLongNamePending ? record.TarLongName : HeaderName(h);
    const bool hadName = !name.empty();
    StripTarNamePrefix(name);
    SanitizeArchiveName(name.data());   // SetListingName cuts it, on a character boundary
    name.resize(std::strlen(name.c_str()));
    SetListingName(record, name);
    if (record.Name[0] == 0 && !hadName) {
        ClearPending(record);
        return ArcListEnd;
    }

    std::int64_t span = (type == '1' || type == '2') ? block : block + (size + block - 1) / block * block;
    std::int64_t dataOffset = record.Position + block;
    record.Position += span;
    if (type == 'L' || type == 'x') {
        std::int64_t nameSpan = span;
        record.TarLongName.clear();
        if (type == 'L') {
            if (ReadBlock(record, dataOffset)) {
                record.TarLongName = Field(record.Buffer.data(), 0, block);
                record.TarLongNamePending = true;
            }
        } else {
            ReadPaxHeader(record, dataOffset, size);
        }
        record.TarPendingNameSpan += nameSpan;
        return ArcListSkip;
    }
    if (type == 'K') {
        record.TarPendingLinkSpan += span;
        return ArcListSkip;
    }
    ClearPending(record);
    if (record.Name[0] == 0)
        return ArcListSkip;   // "./" itself: the archive's root folder, nothing to list
    switch (type) {
    case 0: case '0': case '1': case '2': case '5': case '6': case '7':
        return ArcListOk;
    default:
        return ArcListSkip;   // devices, global extended headers and anything unknown
    }
}

} // namespace

// ---- the reader ----

int TarListFirst(const char* archivePath, ArchiveSearchRecord& record)
{
    if (!OpenListingFile(archivePath, block, record))
        return ArcListReadError;
    if (record.FileSize < block || !ReadBlock(record, 0)) {
        ReleaseListing(record);
        return ArcListReadError;
    }
    record.Position = 0;
    ClearPending(record);
    return FirstListedEntry(record, ReadTarHeader);
}

int TarListNext(ArchiveSearchRecord& record)
{
    return NextListedEntry(record, ReadTarHeader, -1);
}
