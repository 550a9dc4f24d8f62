// The RAR directory reader (the block format of RAR 1.5 to 4): a chain of blocks, each with its
// type, flags and header size; file headers carry the member, every other block is passed over.
#include "archive/rardir.h"

#include <cstring>

#include "archive/arcfile.h"

// ---- constants ----

namespace {

using arcfile::Dword;
using arcfile::Word;

// Room for the largest fixed part of a file header (40 bytes) and a name of 259 characters.
constexpr std::uint32_t rarBufferSize = 512;
constexpr std::uint32_t blockHeadSize = 7;
constexpr BYTE blockArchive = 0x73;
constexpr BYTE blockFile = 0x74;
constexpr WORD archEncryptedHeaders = 0x0080;
constexpr WORD fileSplitBefore = 0x0001;
constexpr WORD fileSplitAfter = 0x0002;
constexpr WORD fileEncrypted = 0x0004;
constexpr WORD fileLarge = 0x0100;
constexpr WORD blockLongData = 0x8000;
constexpr BYTE rarHostUnix = 3;

// ---- helpers ----

// Fills the record from a file header; false when the header is cut short.
bool FillFromFileHeader(ArchiveSearchRecord& record, const BYTE* h, std::uint32_t available, WORD flags)
{
    std::uint32_t nameAt = (flags & fileLarge) ? 40 : 32;
    if (available < nameAt)
        return false;
    record.PackSize = Dword(h + 7);
    record.Size = Dword(h + 11);
    record.PackSizeHigh = (flags & fileLarge) ? Dword(h + 32) : 0;
    record.SizeHigh = (flags & fileLarge) ? Dword(h + 36) : 0;
    record.HeaderOffset = record.Position;
    DWORD attributes = Dword(h + 28);
    if (h[15] == rarHostUnix)
        record.Attr = (attributes & 0x4000) ? 0x10 : 0x20;
    else
        record.Attr = BYTE(attributes);
    record.DateTime = Dword(h + 20);
    record.Method = WORD((h[25] & 0x0F) + (h[24] / 10 == 1 ? 0x10 : 0));
    record.Flags = (flags & fileEncrypted) ? ArcFlagEncrypted : 0;
    if (flags & fileSplitAfter) {
        record.VolumeFlag = VolumeFirst;
        record.Flags |= ArcFlagMultiVolume;
    }
    // The name is taken only within the bytes read (and the header's own size).
    // The whole name is converted before SetListingName cuts it on a character boundary.
    const std::uint32_t nameLength = std::min<std::uint32_t>(Word(h + 26), available - nameAt);
    // Names from Unix hosts are in the packer's locale, UTF-8 when they are well-formed.
    const BYTE* zero = static_cast<const BYTE*>(std::memchr(h + nameAt, 0, nameLength));
    std::uint32_t textLength = zero ? std::uint32_t(zero - (h + nameAt)) : nameLength;
    std::string name = h[15] == rarHostUnix && IsValidUtf8(h + nameAt, textLength)
                           ? std::string(reinterpret_cast<const char*>(h + nameAt), textLength)
                           : OemNameToAnsi(h + nameAt, nameLength);
    SanitizeArchiveName(name.data());
    SetListingName(record, name);
    return true;
}

// Reads the block at the position: 0 entry, 1 end, -2 bad data, -3 passed over.
int ReadRarBlock(ArchiveSearchRecord& record)
{
    std::uint32_t got = 0;
    if (!arcfile::ReadAt(record.Handle, record.Position, record.Buffer.data(), rarBufferSize, got) ||
        got < blockHeadSize)
        return ArcListEnd;
    const BYTE* h = record.Buffer.data();
    BYTE type = h[2];
    WORD flags = Word(h + 3);
    WORD headerSize = Word(h + 5);
    if (type == blockArchive && (flags & archEncryptedHeaders)) {
        record.Flags = ArcFlagEncrypted;
        return ArcListEnd;
    }
    if (headerSize == 0)
        return type == 0 ? ArcListEnd : ArcListNotArchive;
    std::uint32_t available = std::min<std::uint32_t>(got, headerSize);

    bool entry = false;
    std::uint64_t dataSize = 0;
    if (type == blockFile) {
        if (!FillFromFileHeader(record, h, available, flags))
            return ArcListEnd;
        dataSize = record.PackedSize();
        entry = !(flags & fileSplitBefore);
    } else if (flags & blockLongData) {
        if (available < 11)
            return ArcListEnd;
        dataSize = Dword(h + 7);
    }
    // A size that would carry the position past the largest offset is no archive's.
    std::int64_t next = 0;
    if (__builtin_add_overflow(record.Position, std::int64_t(headerSize), &next) ||
        __builtin_add_overflow(next, std::int64_t(dataSize), &next) || next <= record.Position)
        return ArcListNotArchive;
    record.Position = next;
    if (!entry)
        return ArcListSkip;
    return record.Name[0] ? ArcListOk : ArcListEnd;
}

} // namespace

// ---- the reader ----

int RarListFirst(const char* archivePath, ArchiveSearchRecord& record)
{
    record.VolumeFlag = VolumeNone;
    if (!OpenListingFile(archivePath, rarBufferSize, record))
        return ArcListReadError;
    std::uint32_t got = 0;
    if (!arcfile::ReadAt(record.Handle, 0, record.Buffer.data(), rarBufferSize, got)) {
        ReleaseListing(record);
        return ArcListReadError;
    }
    bool executable = got >= 2 && record.Buffer[0] == 'M' && record.Buffer[1] == 'Z';
    record.Position = executable ? std::int64_t(EmbeddedArchiveOffset) : 0;
    return FirstListedEntry(record, ReadRarBlock);
}

int RarListNext(ArchiveSearchRecord& record)
{
    return NextListedEntry(record, ReadRarBlock, 0);
}
