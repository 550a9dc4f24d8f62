// The archive listing interface: one find-first / find-next / find-close walk over the members
// of any listed archive, filling one ArchiveSearchRecord per member.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/arctype.h"
#include "foundation/fileio.h"
#include "platform/win16/wintypes.h"

// ArchiveSearchRecord.Flags bits.
constexpr BYTE ArcFlagEncrypted = 0x01;
constexpr BYTE ArcFlagMultiVolume = 0x02;   // the archive belongs to a spanned or multi-volume set
constexpr BYTE ArcFlagContinued = 0x04;     // an ARJ (or ACE) member continues in the next volume

// ArchiveFindFirst / ArchiveFindNext answers.
constexpr int ArcListOk = 0;          // a member is in the record
constexpr int ArcListEnd = 1;         // no (more) members; the reader has released everything
constexpr int ArcListReadError = -1;  // cannot open or read (first call); no reader (next call)
constexpr int ArcListNotArchive = -2; // not a listable archive, or a disk prompt was cancelled
constexpr int ArcListSkip = -3;       // inside the readers: a block that is passed over

// One member of an archive listing. The caller owns it (usually on its stack); the listing calls
// fill it. The reader's state lives in the same record and is released by ArchiveFindClose, by
// the reader itself when it answers anything but 0, or at the latest by the destructor.
// The ExtFlags bit of a panel's entry for an archive's member that is a symbolic link (Link).
constexpr BYTE efArchiveLink = 0x02;

struct ArchiveSearchRecord {
    ArchiveSearchRecord() = default;
    ~ArchiveSearchRecord();
    ArchiveSearchRecord(const ArchiveSearchRecord&) = delete;
    ArchiveSearchRecord& operator=(const ArchiveSearchRecord&) = delete;

    // The member.
    PackerTypeCode Type = 0;   // may be preset by the caller before ArchiveFindFirst
    DWORD DateTime = 0;        // DOS time in the low word, date in the high word
    DWORD Size = 0;            // unpacked size, low half
    DWORD PackSize = 0;        // packed size, low half
    DWORD SizeHigh = 0;        // unpacked size, high half (ZIP with Zip64, RAR, TAR)
    DWORD PackSizeHigh = 0;
    std::int64_t HeaderOffset = 0;  // the member's header as its unpacker expects it
    char Name[MAX_PATH] = {};  // UTF-8, '\' as separator, at most 259 bytes
    WORD Method = 0;           // the format's own method number
    BYTE Attr = 0;             // DOS attributes (0x10 directory)
    BYTE Flags = 0;            // ArcFlag* bits
    WORD DiskNumber = 0;       // ZIP: disk the member starts on; ARJ: volume number
    // The name would leave the target folder if used as it stands (a ".." component, an
    // absolute path, a drive prefix, see IsUnsafeMemberPath). It is listed as it is; unpackers
    // and drops refuse it.
    bool UnsafeName = false;
    // The member is a symbolic link: a ZIP entry of a Unix host whose mode (the high half of its
    // external attributes) says so, its data the link's text; a TAR member of type '2'. Only the
    // unpack commands ask for it as a link (faReparse32 in the attributes they pass).
    bool Link = false;

    std::uint64_t UnpackedSize() const { return (std::uint64_t(SizeHigh) << 32) | Size; }
    std::uint64_t PackedSize() const { return (std::uint64_t(PackSizeHigh) << 32) | PackSize; }

    // Reader state, private to the readers.
    std::uint32_t BufferSize = 0;
    FsHandle Handle = FsNoHandle;
    std::vector<BYTE> Buffer;        // BufferSize + 1 bytes while a listing holds a buffer
    std::uint32_t BufferFill = 0;    // bytes of the buffer that hold data read from the file
    bool HasBuffer = false;
    std::int64_t Position = 0;       // in the buffer or in the file
    std::int64_t CentralDirPos = 0;  // ZIP: the directory's position on its start disk
    bool LocalWalk = false;          // ZIP: walking local headers of a damaged archive
    bool OtherDisk = false;          // ZIP: part of the directory is on another disk
    std::int64_t FileSize = 0;
    std::int64_t DataShift = 0;      // ZIP: data in front of the archive not counted by offsets
    WORD StartDisk = 0;              // ZIP: 1-based disk on which the directory starts
    std::string ArchivePath;         // UC2: the temporary list file instead
    BYTE VolumeFlag = 0;             // ArchiveVolumeFlag from detection
    std::int64_t MemberStart = 0;    // TAR: where the member's blocks begin (long names included)
    // Per-format reader values.
    WORD ArjVolume = 0;
    bool ArjDualName = false;
    bool TarLongNamePending = false;
    std::string TarLongName;
    std::int64_t TarPendingLinkSpan = 0;
    std::int64_t TarPendingNameSpan = 0;  // the long-name (or extended) header and its data
    std::int64_t TarPaxSize = -1;         // a size from an extended header, -1 when none
    std::string Uc2Folder;
    DWORD Uc2ArchiveTime = 0;
    std::int64_t Uc2FileOffset = 0;
    std::string Uc2PushedLine;       // a line read ahead that belongs to the next entry
    bool Uc2HasPushedLine = false;

    // Clears the member and the reader state (closing what is open).
    void Clear();
};

int ArchiveFindFirst(const char* archivePath, ArchiveSearchRecord& record);
int ArchiveFindNext(ArchiveSearchRecord& record);
void ArchiveFindClose(ArchiveSearchRecord& record);

// Shared reader helpers.
// In place: '/' -> '\', * < > ? | -> '_', ':' -> '_' unless among the first three characters
// right after a capital letter (a drive prefix such as "D:", which IsUnsafeArchiveName flags).
void SanitizeArchiveName(char* name);
// True when a name from an archive cannot be unpacked as it stands: the unpackers' gate refuses
// it (a ".." component, a root, a drive prefix, see IsUnsafeMemberPath).
bool IsUnsafeArchiveName(const char* name);
void FreeListingBuffer(ArchiveSearchRecord& record);
void CloseListingFile(ArchiveSearchRecord& record);
// Opens an archive for a reader: the file, its size (an empty file is refused) and a zeroed
// buffer of bufferSize bytes plus one. False with nothing left open when any step fails.
bool OpenListingFile(const char* archivePath, std::uint32_t bufferSize, ArchiveSearchRecord& record);
// Closes the archive and frees the reader's buffer.
void ReleaseListing(ArchiveSearchRecord& record);

// A reader's step: reads the header at record.Position and moves past it; answers ArcListOk for an
// entry, ArcListSkip for a block that lists nothing, or the end or an error.
using ArchiveEntryReader = int (*)(ArchiveSearchRecord& record);
// Steps until an entry (or the end or an error); a failure releases the archive.
int FirstListedEntry(ArchiveSearchRecord& record, ArchiveEntryReader readEntry);
// The next entry; at the end, or on any failure, the archive is released and ArcListEnd answered.
// No header can start within the last headerRoom bytes of the file (no such test when negative).
int NextListedEntry(ArchiveSearchRecord& record, ArchiveEntryReader readEntry, std::int64_t headerRoom);

// An OEM (CP437) name field, cut at its first zero byte, as UTF-8.
std::string OemNameToAnsi(const BYTE* field, std::size_t length);
// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(const BYTE* text, std::size_t length);

// Copies a converted, sanitised name into the record (cut to 259 bytes on a character
// boundary) and sets UnsafeName.
void SetListingName(ArchiveSearchRecord& record, const std::string& name);
