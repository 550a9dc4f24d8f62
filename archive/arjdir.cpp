// The ARJ directory reader: the main header, then one basic header per member, each followed
// by its extended headers and the packed data. Every field is taken only from the bytes read.
#include "archive/arjdir.h"

#include <cctype>
#include <cstring>

#include "foundation/timefuncs.h"
#include "archive/arcfile.h"

// ---- constants ----

namespace {

using arcfile::Dword;
using arcfile::Word;

constexpr std::uint32_t arjBufferSize = 2600;
constexpr std::uint32_t minHeaderRead = 34;
constexpr WORD minBasicHeaderSize = 30;
constexpr BYTE arjFlagGarbled = 0x01;
constexpr BYTE arjFlagVolume = 0x04;     // continues in the next volume
constexpr BYTE arjFlagExtFile = 0x08;    // began in a previous volume
constexpr BYTE arjFlagDualName = 0x80;
constexpr BYTE arjHostDos = 0;
constexpr BYTE arjHostUnix = 2;
constexpr BYTE arjHostWin95 = 10;
constexpr BYTE arjTypeDirectory = 3;

// ---- helpers ----

bool IsArjId(const BYTE* p) { return p[0] == 0x60 && p[1] == 0xEA; }

bool ReadHeaderAt(ArchiveSearchRecord& record, std::int64_t offset)
{
    std::uint32_t got = 0;
    bool ok = arcfile::ReadAt(record.Handle, offset, record.Buffer.data(), arjBufferSize, got);
    record.BufferFill = ok ? got : 0;
    return ok;
}

// The volume number of a part: the digits after the letter A of the extension (A01 gives 1).
WORD VolumeNumber(const std::string& path)
{
    std::size_t dot = path.rfind('.');
    std::size_t slash = path.find_last_of("\\/");
    if (dot == std::string::npos || (slash != std::string::npos && slash > dot))
        return 0;
    std::string ext = path.substr(dot + 1);
    if (ext.size() < 2 || (ext[0] | 0x20) != 'a')
        return 0;
    WORD n = 0;
    for (std::size_t i = 1; i < ext.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(ext[i])))
            return 0;
        n = WORD(n * 10 + (ext[i] - '0'));
    }
    return n;
}

// The end of a header's extended headers (each: size, data, CRC; a size of 0 ends the chain),
// counted from the start of the buffer. 0 when the chain leaves the bytes read.
std::uint32_t SkipExtendedHeaders(const ArchiveSearchRecord& record, std::uint32_t at)
{
    for (;;) {
        if (at + 2 > record.BufferFill || at > arjBufferSize - 2)
            return 0;
        WORD size = Word(&record.Buffer[at]);
        at += 2;
        if (size == 0)
            return at;
        at += size + 4u;
    }
}

// A zero-terminated text inside the basic header; empty when it does not end there.
std::string HeaderText(const BYTE* from, const BYTE* end)
{
    const BYTE* zero = static_cast<const BYTE*>(std::memchr(from, 0, std::size_t(end - from)));
    if (!zero)
        return {};
    std::size_t length = std::min<std::size_t>(std::size_t(zero - from), MAX_PATH - 1);
    return std::string(reinterpret_cast<const char*>(from), length);
}

// Reads the member header at the position: 0 entry, 1 end, -2 bad data, -3 passed over.
int ReadArjEntry(ArchiveSearchRecord& record)
{
    if (!ReadHeaderAt(record, record.Position) || record.BufferFill < minHeaderRead)
        return ArcListEnd;
    const BYTE* h = record.Buffer.data();
    WORD basicSize = Word(h + 2);
    if (!IsArjId(h) || basicSize < minBasicHeaderSize)
        return ArcListEnd;
    std::uint32_t basicEnd = 4u + basicSize;   // the header's CRC follows
    BYTE firstSize = h[4];
    if (basicEnd + 4 > record.BufferFill || 4u + firstSize >= basicEnd)
        return ArcListEnd;

    BYTE host = h[7];
    BYTE arjFlags = h[8];
    record.Size = Dword(h + 20);
    record.PackSize = Dword(h + 16);
    record.SizeHigh = record.PackSizeHigh = 0;
    record.HeaderOffset = record.Position;
    record.DiskNumber = record.ArjVolume;
    if (h[10] == arjTypeDirectory)
        record.Attr = 0x10;
    else
        record.Attr = (host == arjHostDos || host == arjHostWin95) ? h[30] : 0;
    record.Flags = BYTE((arjFlags & arjFlagGarbled) | (record.VolumeFlag ? ArcFlagMultiVolume : 0) |
                        ((arjFlags & arjFlagVolume) ? ArcFlagContinued : 0));
    // A Unix time takes the daylight saving of its own date, as `arj v` shows it and as the
    // unpacked file gets it.
    record.DateTime = host == arjHostUnix ? UnixToDosTime(Dword(h + 12), true) : Dword(h + 12);
    record.Method = h[9];

    const BYTE* nameStart = h + 4 + firstSize;
    const BYTE* end = h + basicEnd;
    std::string oem = HeaderText(nameStart, end);
    if (LongNameMode && record.ArjDualName) {
        const BYTE* second = nameStart + std::strlen(reinterpret_cast<const char*>(nameStart)) + 1;
        if (second < end) {
            std::string longName = HeaderText(second, end);
            if (!longName.empty())
                oem = longName;
        }
    }
    std::string name = OemNameToAnsi(reinterpret_cast<const BYTE*>(oem.data()), oem.size());
    SanitizeArchiveName(name.data());
    SetListingName(record, name);
    if (record.Name[0] == 0)
        return ArcListEnd;

    std::uint32_t dataStart = SkipExtendedHeaders(record, basicEnd + 4);
    if (dataStart == 0)
        return ArcListNotArchive;
    record.Position += std::int64_t(dataStart) + record.PackSize;

    if ((arjFlags & arjFlagExtFile) && record.Type != -PackerArj)
        return ArcListSkip;
    record.Type = PackerArj;
    return ArcListOk;
}

} // namespace

// ---- the reader ----

int ArjListFirst(const char* archivePath, ArchiveSearchRecord& record)
{
    if (!OpenListingFile(archivePath, arjBufferSize, record))
        return ArcListReadError;

    std::int64_t base = 0;
    if (!ReadHeaderAt(record, 0) || (record.BufferFill < arjBufferSize && record.FileSize >= arjBufferSize)) {
        ReleaseListing(record);
        return ArcListReadError;
    }
    if (record.BufferFill >= 2 && record.Buffer[0] == 'M' && record.Buffer[1] == 'Z') {
        base = std::int64_t(EmbeddedArchiveOffset);
        if (!ReadHeaderAt(record, base) || record.BufferFill < minHeaderRead) {
            ReleaseListing(record);
            return ArcListReadError;
        }
        if (!IsArjId(record.Buffer.data())) {
            base += 2;
            if (!ReadHeaderAt(record, base) || record.BufferFill < minHeaderRead) {
                ReleaseListing(record);
                return ArcListReadError;
            }
        }
    }
    const BYTE* h = record.Buffer.data();
    if (record.BufferFill < minHeaderRead || !IsArjId(h)) {
        ReleaseListing(record);
        return ArcListNotArchive;
    }
    record.ArjDualName = (h[8] & arjFlagDualName) != 0;
    record.ArjVolume = VolumeNumber(record.ArchivePath);
    std::uint32_t first = SkipExtendedHeaders(record, 4u + Word(h + 2) + 4u);
    if (first == 0 || first > arjBufferSize + 1) {
        ReleaseListing(record);
        return ArcListNotArchive;
    }
    record.Position = base + first;

    return FirstListedEntry(record, ReadArjEntry);
}

int ArjListNext(ArchiveSearchRecord& record)
{
    return NextListedEntry(record, ReadArjEntry, 0);
}

std::string NextArjVolumeName(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    const std::size_t slash = name.find_last_of("\\/");
    if (dot == std::string::npos || (slash != std::string::npos && slash > dot) || dot + 1 == name.size())
        return {};
    const std::string ext = name.substr(dot + 1);
    // The volumes are counted in the extension (A01 to A99); the first volume's own extension
    // (ARJ, or EXE of a self-extractor) gives A01, the letter in its case.
    const bool counted = ext.size() == 3 && (ext[0] | 0x20) == 'a' && std::isdigit(static_cast<unsigned char>(ext[1])) &&
                         std::isdigit(static_cast<unsigned char>(ext[2]));
    const int number = counted ? (ext[1] - '0') * 10 + (ext[2] - '0') + 1 : 1;
    if (number > 99)
        return {};
    const char letter = std::isupper(static_cast<unsigned char>(ext[0])) ? 'A' : 'a';
    return name.substr(0, dot + 1) + letter + char('0' + number / 10) + char('0' + number % 10);
}
