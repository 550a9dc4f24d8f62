// The archive listing interface: detection, then the reader of the archive's kind.
#include "archive/arclist.h"

#include <cstdlib>
#include <cstring>

#include "archive/acedir.h"
#include "archive/arcfile.h"
#include "archive/arjdir.h"
#include "archive/gzdir.h"
#include "archive/lzhdir.h"
#include "archive/rardir.h"
#include "archive/tardir.h"
#include "archive/uc2dir.h"
#include "archive/zipdir.h"
#include "foundation/unpacktarget.h"
#include "platform/win16/codepage.h"

// ---- the record ----

ArchiveSearchRecord::~ArchiveSearchRecord()
{
    ArchiveFindClose(*this);
}

void ArchiveSearchRecord::Clear()
{
    // The close must come first: it decides by Type, ArchivePath and HasBuffer what to release,
    // and the lines below wipe these.
    ArchiveFindClose(*this);
    Type = 0;
    DateTime = Size = PackSize = SizeHigh = PackSizeHigh = 0;
    HeaderOffset = 0;
    std::memset(Name, 0, sizeof Name);
    Method = 0;
    Attr = Flags = 0;
    DiskNumber = 0;
    UnsafeName = false;
    Link = false;
    BufferSize = 0;
    Position = CentralDirPos = 0;
    LocalWalk = OtherDisk = false;
    FileSize = DataShift = 0;
    StartDisk = 0;
    ArchivePath.clear();
    VolumeFlag = 0;
    MemberStart = 0;
    ArjVolume = 0;
    ArjDualName = false;
    TarLongNamePending = false;
    TarLongName.clear();
    TarPendingLinkSpan = 0;
    TarPendingNameSpan = 0;
    TarPaxSize = -1;
    Uc2Folder.clear();
    Uc2ArchiveTime = 0;
    Uc2FileOffset = 0;
    Uc2PushedLine.clear();
    Uc2HasPushedLine = false;
}

// ---- shared reader helpers ----

void SanitizeArchiveName(char* name)
{
    // UTF-8 continuation bytes are never ASCII, so stepping byte by byte steps by character for
    // every byte that is replaced here.
    for (std::size_t i = 0; name[i]; ++i) {
        switch (name[i]) {
        case '/': name[i] = '\\'; break;
        case '*': case '<': case '>': case '?': case '|': name[i] = '_'; break;
        // C:\x keeps its colon, while c:\x becomes c_\x and log:1 becomes log_1.
        case ':':
            // Kept only where it can be a drive prefix: early in the name, after a capital.
            if (i > 2 || (i > 0 && (name[i - 1] < 'A' || name[i - 1] > 'Z')))
                name[i] = '_';
            break;
        default: break;
        }
    }
}

bool IsUnsafeArchiveName(const char* name)
{
    return IsUnsafeMemberPath(name);
}

// Clearing a vector keeps its memory, so shrink_to_fit asks for it back. HasBuffer is what
// NextListedEntry tests to see whether a listing is still running.
void FreeListingBuffer(ArchiveSearchRecord& record)
{
    record.Buffer.clear();
    record.Buffer.shrink_to_fit();
    record.HasBuffer = false;
    record.BufferFill = 0;
}

void CloseListingFile(ArchiveSearchRecord& record)
{
    if (record.Handle != FsNoHandle)
        FsClose(record.Handle);
    // Resetting the handle lets this be called again without closing the file twice.
    record.Handle = FsNoHandle;
}

bool OpenListingFile(const char* archivePath, std::uint32_t bufferSize, ArchiveSearchRecord& record)
{
    record.ArchivePath = archivePath;
    record.Handle = FsOpen(archivePath, fmOpenRead);
    if (LastFileError != 0) {
        record.Handle = FsNoHandle;
        return false;
    }
    record.FileSize = FsFileSize64(record.Handle);
    // An empty file is refused as well, since it cannot hold a header. Everything opened so far is
    // released, so a caller has nothing to clean up after false.
    if (LastFileError != 0 || record.FileSize <= 0) {
        ReleaseListing(record);
        return false;
    }
    record.BufferSize = bufferSize;
    // The spare zero byte lies beyond BufferSize, so text in a full buffer still ends, as long as
    // readers fill no more than BufferSize bytes.
    record.Buffer.assign(bufferSize + 1, 0);
    record.HasBuffer = true;
    return true;
}

void ReleaseListing(ArchiveSearchRecord& record)
{
    CloseListingFile(record);
    FreeListingBuffer(record);
}

namespace {

// A reader that answers ArcListSkip must have moved the record on, or this loop would not end.
int ReadUntilEntry(ArchiveSearchRecord& record, ArchiveEntryReader readEntry)
{
    int result;
    do {
        result = readEntry(record);
    } while (result == ArcListSkip);
    return result;
}

} // namespace

// A failure on the first entry comes back with the reader's own code, whereas NextListedEntry
// turns every later failure into ArcListEnd.
int FirstListedEntry(ArchiveSearchRecord& record, ArchiveEntryReader readEntry)
{
    int result = ReadUntilEntry(record, readEntry);
    if (result != ArcListOk)
        ReleaseListing(record);
    return result;
}

// headerRoom is the least space another header needs: at position 990 of a 1000-byte file, a room
// of 30 ends the listing without a read. A negative value turns this test off for readers that
// find the end themselves.
int NextListedEntry(ArchiveSearchRecord& record, ArchiveEntryReader readEntry, std::int64_t headerRoom)
{
    if (!record.HasBuffer || record.Handle == FsNoHandle ||
        (headerRoom >= 0 && record.Position + headerRoom >= record.FileSize)) {
        ReleaseListing(record);
        return ArcListEnd;
    }
    if (ReadUntilEntry(record, readEntry) != ArcListOk) {
        ReleaseListing(record);
        return ArcListEnd;
    }
    return ArcListOk;
}

std::string OemNameToAnsi(const BYTE* field, std::size_t length)
{
    std::string oem(reinterpret_cast<const char*>(field), length);
    // Header fields may be padded with zeros, so the name stops at the first one.
    oem.resize(std::strlen(oem.c_str()));
    // One OEM character may need up to three bytes after conversion, so a 10-byte name gets 31
    // with the terminator.
    std::string ansi(oem.size() * 3 + 1, '\0');
    OemToAnsi(oem.c_str(), ansi.data());
    ansi.resize(std::strlen(ansi.c_str()));
    return ansi;
}

// The bytes C3 A9 pass; C0 AF fails because a lead byte below C2 would encode ASCII in two bytes,
// and a character cut off by the end of the field fails too. Empty and plain ASCII text count as
// valid.
bool IsValidUtf8(const BYTE* text, std::size_t length)
{
    for (std::size_t i = 0; i < length;) {
        BYTE b = text[i];
        std::size_t extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2
                          : (b & 0xF8) == 0xF0 ? 3 : 4;
        if (extra == 4 || (extra == 1 && b < 0xC2) || i + extra >= length)
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            if ((text[i + k] & 0xC0) != 0x80)
                return false;
        }
        i += extra + 1;
    }
    return true;
}

void SetListingName(ArchiveSearchRecord& record, const std::string& name)
{
    std::size_t length = name.size();
    if (length > MAX_PATH - 1) {
        // If a two-byte character starts at byte 258, the cut at 259 would split it, so the length
        // steps back to 258 and the whole character is dropped.
        length = MAX_PATH - 1;
        while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
            --length;   // never cut a character in two
    }
    std::memcpy(record.Name, name.data(), length);
    record.Name[length] = 0;
    record.UnsafeName = IsUnsafeArchiveName(record.Name);
}

// ---- the interface ----

int ArchiveFindFirst(const char* archivePath, ArchiveSearchRecord& record)
{
    // Saved before Clear sets Type to 0; the caller's preset decides when detection finds nothing.
    PackerTypeCode preset = record.Type;
    record.Clear();
    PackerTypeCode type = DetectArchiveType(archivePath, record.VolumeFlag);
    if (type == PackerNone)
        type = preset;
    else if (type == PackerArj && preset == -PackerArj)
        type = -PackerArj;   // an ARJ volume: a continued member may come first
    record.Type = type;
    switch (std::abs(type)) {
    case PackerZip: return ZipListFirst(archivePath, record);
    case PackerArj: return ArjListFirst(archivePath, record);
    case PackerLzh: return LzhListFirst(archivePath, record);
    case PackerRar: return RarListFirst(archivePath, record);
    case PackerUc2: return Uc2ListFirst(archivePath, record);
    case PackerGz: return GzListFirst(archivePath, record);
    case PackerTar: return TarListFirst(archivePath, record);
    case PackerAce: return AceListFirst(archivePath, record);
    default: return ArcListNotArchive;
    }
}

int ArchiveFindNext(ArchiveSearchRecord& record)
{
    // Reset before each entry: a high word of 1 left from a large member would add 4 GB to the
    // next one's size.
    record.SizeHigh = 0;
    record.PackSizeHigh = 0;
    record.Link = false;
    switch (record.Type) {
    case PackerZip: return ZipListNext(record);
    case PackerArj: return ArjListNext(record);
    case PackerLzh: return LzhListNext(record);
    case PackerRar: return RarListNext(record);
    case PackerUc2: return Uc2ListNext(record);
    case PackerGz: return ArcListEnd;
    case PackerTar: return TarListNext(record);
    case PackerAce: return AceListNext(record);
    default: return ArcListReadError;
    }
}

void ArchiveFindClose(ArchiveSearchRecord& record)
{
    if (record.Type == PackerGz)
        return;
    // The file is closed before it is deleted, as an open file may refuse deletion. The buffer
    // goes last because HasBuffer is part of the test for the temporary file, and clearing it
    // keeps a second call from deleting again.
    CloseListingFile(record);
    if (record.Type == PackerUc2 && !record.ArchivePath.empty() && record.HasBuffer) {
        arcfile::DeleteTempFile(record.ArchivePath.c_str());   // the temporary list file
    }
    FreeListingBuffer(record);
}
