// The ACE directory reader: the main header, then blocks of header size + 4 + packed size;
// file blocks (type 1) carry the members.
#include "archive/acedir.h"

#include "archive/arcfile.h"

// ---- constants ----

namespace {

using arcfile::Dword;
using arcfile::Word;

constexpr std::uint32_t aceBufferSize = 2600;
constexpr std::uint32_t minBlockRead = 36;     // more than 35 bytes must arrive
constexpr std::uint32_t nameOffset = 35;
constexpr BYTE blockFile = 1;
constexpr WORD aceEncrypted = 0x4000;
constexpr WORD aceSplitBefore = 0x1000;
constexpr WORD aceSplitAfter = 0x2000;

// ---- helpers ----

bool ReadBlockAt(ArchiveSearchRecord& record, std::int64_t offset)
{
    std::uint32_t got = 0;
    bool ok = arcfile::ReadAt(record.Handle, offset, record.Buffer.data(), aceBufferSize, got);
    // A failed read sets the fill to 0, so the length checks of the callers reject whatever the
    // buffer still holds.
    record.BufferFill = ok ? got : 0;
    return ok;
}

// Reads the block at the position: 0 entry, 1 end, -2 bad data, -3 passed over.
int ReadAceBlock(ArchiveSearchRecord& record)
{
    if (!ReadBlockAt(record, record.Position) || record.BufferFill < minBlockRead)
        return ArcListEnd;
    const BYTE* h = record.Buffer.data();
    // The stored size leaves out the first four bytes of the block: a stored 32 gives 36, the
    // smallest header accepted here.
    std::uint32_t headerLength = Word(h + 2) + 4u;
    if (headerLength < minBlockRead)
        return ArcListEnd;
    // A block at 100 with a 60-byte header and 1000 packed bytes puts the next one at 1160. The
    // position has to grow with each block, or the listing would never end.
    std::int64_t next = record.Position + headerLength + Dword(h + 7);
    std::int64_t position = record.Position;
    if (next <= position)
        return ArcListNotArchive;
    // Moved on before the type is checked, so that a block passed over is not read again.
    record.Position = next;
    if (h[4] != blockFile)
        return ArcListSkip;

    WORD flags = Word(h + 5);
    record.Size = Dword(h + 11);
    record.PackSize = Dword(h + 7);
    record.SizeHigh = record.PackSizeHigh = 0;
    record.DateTime = Dword(h + 15);
    record.Attr = h[19];
    record.Method = h[28];
    // A split on either side marks a multi-volume member, but only a split after it marks a
    // continued one: 0x6000 gives encrypted, multi-volume and continued.
    record.Flags = BYTE(((flags & aceEncrypted) ? ArcFlagEncrypted : 0) |
                        ((flags & (aceSplitBefore | aceSplitAfter)) ? ArcFlagMultiVolume : 0) |
                        ((flags & aceSplitAfter) ? ArcFlagContinued : 0));
    // The name is taken only within the header and the bytes read.
    std::uint32_t limit = std::min(headerLength, record.BufferFill);
    // The stored length is cut twice, to MAX_PATH - 1 and to the bytes behind offset 35: a 45-byte
    // header yields at most 10 characters of name.
    std::uint32_t nameLength = std::min<std::uint32_t>(Word(h + 33), MAX_PATH - 1);
    nameLength = std::min(nameLength, limit > nameOffset ? limit - nameOffset : 0);
    std::string name = OemNameToAnsi(h + nameOffset, nameLength);
    SanitizeArchiveName(name.data());
    SetListingName(record, name);
    record.HeaderOffset = position;
    record.Type = PackerAce;
    return record.Name[0] ? ArcListOk : ArcListEnd;
}

} // namespace

// ---- the reader ----

int AceListFirst(const char* archivePath, ArchiveSearchRecord& record)
{
    if (!OpenListingFile(archivePath, aceBufferSize, record))
        return ArcListReadError;
    std::int64_t start = std::int64_t(EmbeddedArchiveOffset);
    // A partly filled buffer is accepted only where the file itself ends within these 2600 bytes;
    // otherwise the read counts as failed.
    if (!ReadBlockAt(record, start) ||
        (record.BufferFill < aceBufferSize && start + aceBufferSize < record.FileSize)) {
        ReleaseListing(record);
        return ArcListReadError;
    }
    const BYTE* h = record.Buffer.data();
    std::uint32_t mainLength = record.BufferFill >= 4 ? Word(h + 2) + 4u : 0;
    if (record.BufferFill < 4 || (h[0] == 'M' && h[1] == 'Z') || mainLength > record.BufferFill) {
        ReleaseListing(record);
        return ArcListNotArchive;
    }
    record.Position = start + mainLength;
    return FirstListedEntry(record, ReadAceBlock);
}

int AceListNext(ArchiveSearchRecord& record)
{
    return NextListedEntry(record, ReadAceBlock, 0);
}
