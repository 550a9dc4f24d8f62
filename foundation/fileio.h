// The file-system layer: every file, directory and drive call of the program goes through these
// plain functions. Each exists in two branches, chosen by LongNameMode at every call: the 32-bit
// functions reached through the generic thunks (long names), or DOS (8.3 names in OEM). Nothing
// throws; every operation sets LastFileError (0 = success, else a DOS or 32-bit error number),
// which the caller tests right after the call.
//
// Handles are 32-bit values; sizes and positions beyond 2 GB are 64-bit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/thunks.h"
#include "platform/win16/wintypes.h"

namespace kvhost {
class FolderScan;
}

// ---- Mode, error word and readiness -------------------------------------------------------

// 1 = long-name branch (32-bit functions), 0 = DOS branch. Written only by FsSetLongNameMode.
extern BYTE LongNameMode;
// The one error word of the layer: 0 = success, else the DOS or 32-bit error number.
extern WORD LastFileError;
// 1 once BindWin32Functions has run.
extern BYTE FsLayerReady;

// DOS attribute bits of the search record and of FsGetAttr/FsSetAttr.
constexpr BYTE faReadOnly = 0x01;
constexpr BYTE faHidden = 0x02;
constexpr BYTE faSysFile = 0x04;
constexpr BYTE faVolumeID = 0x08;
constexpr BYTE faDirectory = 0x10;
constexpr BYTE faArchive = 0x20;
constexpr BYTE faAnyFile = 0x3F;
// Bits of the 32-bit attributes beyond the DOS ones.
constexpr DWORD faNormal32 = 0x80;
constexpr DWORD faReparse32 = 0x400;
constexpr DWORD faCompressed32 = 0x800;
constexpr DWORD faEncrypted32 = 0x4000;

// A file handle of the layer. After a failed open the value is not a handle: callers test
// LastFileError, not the handle.
using FsHandle = DWORD;
constexpr FsHandle FsNoHandle = 0xFFFFFFFFu;

// The DOS open mode (access in bits 0-3, sharing in bits 4-6), taken by FsOpen in both branches.
using FsOpenMode = BYTE;
constexpr FsOpenMode fmOpenRead = 0x00;
constexpr FsOpenMode fmOpenWrite = 0x01;
constexpr FsOpenMode fmOpenReadWrite = 0x02;
constexpr FsOpenMode fmShareCompat = 0x00;
constexpr FsOpenMode fmShareExclusive = 0x10;
constexpr FsOpenMode fmShareDenyWrite = 0x20;
constexpr FsOpenMode fmShareDenyRead = 0x30;
constexpr FsOpenMode fmShareDenyNone = 0x40;

// ---- Search record (FsFindFirst / FsFindNext / FsFindClose) --------------------------------

// The head is the DOS disk-transfer area of the DOS find functions, so the DOS branch hands the
// record itself to DOS; the 32-bit branch keeps its search handle and attribute mask there.
struct SearchRecord {
    BYTE Fill[21];      // DOS search state, or the 32-bit search handle (-1 = closed) and mask
    BYTE Attr;          // DOS attribute bits 0-5
    DWORD Time;         // packed DOS time (low word) and date (high word), local time
    DWORD SizeLow;      // low half of the size
    char Name[260];     // long name (DOS branch: 8.3 name)
    WORD Attr32;        // low 16 bits of the 32-bit attributes; 0 in the DOS branch
    DWORD SizeHigh;     // high half of the size; 0 for directories and in the DOS branch
    char ShortName[14]; // 8.3 alternate name when it differs from Name, else empty
    std::uint64_t LastWrite;  // 32-bit last-write time (UTC, 100 ns units); 0 in the DOS branch

    std::uint64_t Size() const { return (std::uint64_t(SizeHigh) << 32) | SizeLow; }
};

// Off always switches to DOS; on switches to long names only when FsWin32Available.
void FsSetLongNameMode(bool on);
// The 32-bit functions are bound (also when long-name mode is switched off).
bool FsWin32Available();

void FsFindFirst(const char* mask, WORD attrMask, SearchRecord& rec);
void FsFindNext(SearchRecord& rec);
void FsFindClose(SearchRecord& rec);
// The DOS times of one walk's entries: the time zone's answer for one second is kept for the
// next entry of the same second (the files of a tree often share it). A memo lives for one walk
// only, so a time zone changed between walks is always seen.
struct DosTimeMemo {
    std::uint64_t second = ~std::uint64_t(0);   // the UTC second (FILETIME / 10^7) answered last
    DWORD time = 0;
};
// The record FsFindFirst gives in long-name mode for entry i of a folder the caller reads itself
// (its status and attributes are read now); false when the entry is gone or its name does not fit.
// times: a walk's memo for the DOS time, or none. Without storedBits the attributes leave out the
// stored hidden, system and archive bits (kvhost::AttributesAtWithoutStored), for a walk that
// needs only the folder and link bits. Without alias the record's 8.3 alias is left empty, for a
// reader that uses only the long name (the folder's alias table is then not made for it).
bool FsScanEntryRecord(kvhost::FolderScan& scan, std::size_t i, SearchRecord& rec, DosTimeMemo* times = nullptr,
                       bool storedBits = true, bool alias = true);

// ---- Files ---------------------------------------------------------------------------------

FsHandle FsOpen(const char* name, FsOpenMode mode, WORD ignored = 0);
FsHandle FsCreateFile(const char* name, DWORD attributes, DWORD ignored = 0);
FsHandle FsCreateNewFile(const char* name, DWORD attributes, DWORD ignored = 0);
FsHandle FsCreate(const char* name, DWORD attributes = 0, DWORD ignored = 0);
FsHandle FsCreateNew(const char* name, DWORD attributes = 0, DWORD ignored = 0);

// 16-bit counts; a short read at the end of the file is not an error.
void FsRead(FsHandle handle, void* buffer, WORD count, WORD& got);
void FsWrite(FsHandle handle, const void* buffer, WORD count, WORD& written);
// Counts of any size, moved in as many calls as the mode needs: the bytes moved. A read stops
// short only at the end of the file or on an error, a write only on an error or a full disk.
std::size_t FsReadLong(FsHandle handle, void* buffer, std::size_t count);
std::size_t FsWriteLong(FsHandle handle, const void* buffer, std::size_t count);

// Origin 0 start, 1 current, 2 end.
LONG FsSeek(FsHandle handle, LONG offset, WORD origin);
std::int64_t FsSeek64(FsHandle handle, std::int64_t offset, WORD origin);
LONG FsTell(FsHandle handle);
std::int64_t FsTell64(FsHandle handle);
LONG FsFileSize(FsHandle handle);
std::int64_t FsFileSize64(FsHandle handle);
void FsTruncate(FsHandle handle);
void FsFlush(FsHandle handle);
void FsClose(FsHandle handle);

// Last-write time of an open file as a packed DOS date-time (date in the high word).
void FsSetFileTime(FsHandle handle, DWORD dosDateTime);
DWORD FsGetFileTime(FsHandle handle);

void FsSetAttr(const char* name, WORD attributes);
WORD FsGetAttr(const char* name);  // 0 on error

// Renames or moves within a drive; fails when the target exists.
void FsRename(const char* oldName, const char* newName);
void FsDeleteFile(const char* name, bool toRecycleBin);
// Whether a delete can go to the recycle bin (the 32-bit shell's, on Windows 95 or later); when
// not, a delete meant for it fails with 5 and the file stays.
bool FsRecycleBinAvailable();
void FsMkDir(const char* name);
void FsRmDir(const char* name);

// ---- Paths and directories -----------------------------------------------------------------

int FsPathKind(const char* path);  // 0 nothing, 1 file, 2 directory
bool FsIsDirectory(const char* path);
bool FsExists(const char* path);
bool FsHasSubdirs(const char* dir);

// drive 0 = current, 1 = A ...; the buffer gets "X:\dir".
char* FsGetDir(char* buffer, BYTE drive, int size);
char* FsGetDirRemember(char* buffer, BYTE drive, int size);
void FsChDir(const char* path);
void FsChDirRemember(const char* path);
void FsChDirPath(const char* path);
void FsChDirPathRemember(const char* path);
// The remembered current directory of a drive (owned by the table; "" for a bad letter).
const char* FsGetDriveDir(char letter, bool check);
void FsSetDriveDir(const char* path);
void FreeDriveDirTable();
// 0 done, 1 drive not ready, 3 the resulting directory is on another drive, else an error.
int FsSwitchToDir(char* path, int size);
// "~" + prefix + four hex digits + ".TMP" in the temporary folder; unique 0 creates a new empty
// file with a fresh number. Returns the number used, 0 on failure.
WORD FsGetTempFileName(BYTE drive, const char* prefix, WORD unique, char* out);

// ---- Path forms and comparisons ------------------------------------------------------------

char* FsShortPathName(const char* path, char* out);  // out: 260 bytes
char* FsLongPathName(const char* path, char* out);   // out: 260 bytes
void FsMakeShortName(char* name);
int FsComparePaths(const char* a, const char* b);
bool FsSamePath(const char* a, const char* b);
const char* FsPathContains(const char* a, const char* b);
// Flags: 4 directory part, 2 name not empty, 1 extension has characters, 8 wildcards present.
int FsSplitPath(const char* path, char* dir, char* name, char* ext);
void FsExpandSystemRoot(char* path, int size);

// ---- Drives, space and volumes -------------------------------------------------------------

// GetDriveType result: 0 unknown/none, 2 removable, 3 fixed, 4 remote, 5 CD-ROM, 6 RAM disk.
WORD FsDriveType(int drive);  // 0 = A
WORD FsPathDriveType(const char* path);
bool FsDiskSpace(const char* path, std::int64_t& freeBytes, std::int64_t& totalBytes);
bool FsDiskSpaceKB(const char* path, LONG& freeKB, LONG& totalKB);
bool FsDriveSpaceKB(char letter, LONG& freeKB, LONG& totalKB);
DWORD FsDiskFreeBlocks(const char* path);  // 512-byte units, clamped
DWORD FsClusterSize(const char* path);
bool DiskFreeSpace32(const char* root, DWORD& sectorsPerCluster, DWORD& bytesPerSector,
                     DWORD& freeClusters, DWORD& totalClusters);

bool FsGetDriveLabel(char letter, char* out, int size);
bool FsGetVolumeLabel(const char* path, char* out, int size);
bool FsSetDriveLabel(char letter, const char* label);
bool FsSetVolumeLabel(const char* root, const char* label);
bool FsSetVolumeLabelDos(const char* path, const char* label);

// The registers of a real-mode interrupt issued through DPMI, in this order.
struct RealModeRegisters {
    WORD AX, BX, CX, DX, BP, SI, DI, DS, ES, Flags;
};
bool RealModeInterrupt(RealModeRegisters& regs, BYTE number);

bool IsCdRomByMscdex(char letter);
void CloseDriveDoor(char letter);
bool SendMciCommand(const char* command);
int FsFloppyType(char letter);  // 1 5.25-inch, 2 3.5-inch, 0 otherwise
void ResetFloppyDrive(char letter);
BYTE ReadCmosByte(BYTE reg);
