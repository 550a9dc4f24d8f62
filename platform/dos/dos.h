// The DOS file functions (INT 21h) the program calls, by their DOS meanings, over the host
// model. Each returns 0 or the DOS error number (what DOS leaves in AX with the carry flag set).
// Names are in the OEM character set; the names DOS reports are 8.3 aliases.
#pragma once

#include <cstdint>

#include "platform/win16/wintypes.h"

// The disk-transfer area that find first/next fill (43 bytes, DOS's layout).
#pragma pack(push, 1)
struct DosFindData {
    BYTE reserved[21];  // DOS's search state
    BYTE attr;
    WORD time;
    WORD date;
    DWORD size;
    char name[13];
};
#pragma pack(pop)
static_assert(sizeof(DosFindData) == 43, "the DOS disk-transfer area is 43 bytes");

// 4Eh / 4Fh: find first / next. DOS's attribute rule: normal files always; hidden, system and
// directories only when the mask has their bit; read-only and archive never exclude; mask 08h
// alone finds only the volume label. Error 18 at the end, 2 or 3 when nothing is found.
WORD DosFindFirst(LPCSTR oemMask, WORD attrMask, DosFindData& dta);
WORD DosFindNext(DosFindData& dta);

// 3Dh open (AL = access in bits 0-2, sharing in 4-6), 3Ch create or truncate, 5Bh create new.
WORD DosOpen(LPCSTR oemName, BYTE mode, WORD& handle);
WORD DosCreate(LPCSTR oemName, WORD attributes, WORD& handle);
WORD DosCreateNew(LPCSTR oemName, WORD attributes, WORD& handle);
// 3Fh read, 40h write (a count of 0 cuts or extends the file at the current position).
WORD DosRead(WORD handle, void* buffer, WORD count, WORD& got);
WORD DosWrite(WORD handle, const void* buffer, WORD count, WORD& written);
// 42h: origin 0 start, 1 current, 2 end; the new position in 32 bits.
WORD DosSeek(WORD handle, LONG offset, BYTE origin, DWORD& position);
// 3Eh close.
WORD DosClose(WORD handle);
// 5700h / 5701h: last-write time of an open file.
WORD DosGetFileTime(WORD handle, WORD& time, WORD& date);
WORD DosSetFileTime(WORD handle, WORD time, WORD date);
// 4300h / 4301h: attributes of a name.
WORD DosGetAttr(LPCSTR oemName, WORD& attributes);
WORD DosSetAttr(LPCSTR oemName, WORD attributes);
// 56h rename (also moves within a drive; the target must not exist), 41h delete.
WORD DosRename(LPCSTR oemOld, LPCSTR oemNew);
WORD DosDelete(LPCSTR oemName);
// 39h, 3Ah, 3Bh: make, remove and change directory (change leaves the current drive alone).
WORD DosMkDir(LPCSTR oemName);
WORD DosRmDir(LPCSTR oemName);
WORD DosChDir(LPCSTR oemName);
// 19h current drive (0 = A); 0Eh select drive (returns the number of drive letters).
BYTE DosGetCurrentDrive();
BYTE DosSelectDrive(BYTE drive);
// 47h: current directory of a drive (0 = default, 1 = A) without drive and leading "\", in
// 8.3 form, into a 64-byte buffer; 15 for a drive that does not exist.
WORD DosGetCurrentDir(BYTE drive, char* buffer64);
// 4409h: is the drive remote (1 = A)? deviceAttributes gets bit 0x1000 for a network drive (from
// the mount of the drive's folder); 15 for a drive that does not exist.
WORD DosIoctlIsRemote(BYTE drive, WORD& deviceAttributes);
// 36h: free space (0 = default drive, 1 = A); false for a drive that does not exist. DOS counts
// in 16 bits, so at most 64 sectors per cluster and 65535 clusters (just under 2 GB) are shown.
bool DosGetDiskFree(BYTE drive, WORD& sectorsPerCluster, WORD& availableClusters,
                    WORD& bytesPerSector, WORD& totalClusters);

// KERNEL's DOS memory: GlobalDosAlloc gives a block that DOS can see (selector in the low word,
// real-mode segment in the high word; 0 on failure), GlobalDosFree releases it by selector.
DWORD GlobalDosAlloc(DWORD size);
WORD GlobalDosFree(WORD selector);
// The program's view of a block by its selector or segment (nothing when unknown).
BYTE* DosMemoryOf(WORD selectorOrSegment);

// The registers of a real-mode interrupt.
struct DosRealModeRegs {
    WORD ax, bx, cx, dx, bp, si, di, ds, es, flags;
};
// DPMI 0300h: simulate a real-mode interrupt. The FCB functions of INT 21h (10h close, 13h delete,
// 16h create) are offered for volume labels only, and refused (AL = FFh): labels of Linux
// volumes cannot be written here. Other interrupts fail (false).
bool DpmiSimulateRealModeInterrupt(BYTE number, DosRealModeRegs& regs);

// INT 2Fh 1500h / 150Bh: the MSCDEX answers, from the drive table's CD-ROM drives.
WORD MscdexDriveCount();
bool MscdexIsCdRom(BYTE drive);  // 0 = A

// INT 13h 08h: the BIOS floppy type of a drive (1-6), or 0 when there is none; Linux gives no
// BIOS drive parameters, so there is none. INT 13h 00h / 04h (reset, verify) succeed.
BYTE BiosFloppyType(BYTE drive);
bool BiosVerifySector(BYTE drive);
void BiosResetDrive(BYTE drive);

// Ports 70h/71h: the CMOS registers the program reads (base memory 15h-16h, extended memory
// 17h-18h and 30h-31h, in KB), from the host's memory size; other registers read 0.
BYTE CmosReadRegister(BYTE reg);
