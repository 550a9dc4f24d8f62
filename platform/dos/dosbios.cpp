// KERNEL's DOS memory, the DPMI real-mode interrupt, MSCDEX, the BIOS disk services and the CMOS
// registers, as far as the program uses them.
#include <map>
#include <sys/sysinfo.h>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/host/hostdrive.h"

namespace {

struct DosBlock {
    WORD selector;
    WORD segment;
    std::vector<BYTE> memory;
};

std::map<WORD, DosBlock>& Blocks()
{
    static std::map<WORD, DosBlock> blocks;
    return blocks;
}

}  // namespace

// GlobalDosAlloc: Windows allocates memory below 1 MB that DOS can reach; the low word is the
// selector, the high word the real-mode segment. Here a block of this process, named by a
// selector and a segment of our own.
DWORD GlobalDosAlloc(DWORD size)
{
    if (size == 0 || size > 0xFFFF0)
        return 0;
    static WORD next = 0x0100;
    const WORD selector = static_cast<WORD>(next += 8);
    const WORD segment = static_cast<WORD>(0x9000 + selector);
    Blocks()[selector] = DosBlock{selector, segment, std::vector<BYTE>(size)};
    return MAKELONG(selector, segment);
}

// GlobalDosFree: releases a block by its selector; 0 on success, the selector on failure.
WORD GlobalDosFree(WORD selector) { return Blocks().erase(selector) ? WORD(0) : selector; }

BYTE* DosMemoryOf(WORD selectorOrSegment)
{
    for (auto& [sel, block] : Blocks())
        if (sel == selectorOrSegment || block.segment == selectorOrSegment)
            return block.memory.data();
    return nullptr;
}

// DPMI 0300h: Windows runs a real-mode interrupt. Only the FCB volume-label calls of INT 21h
// are known here, and they are refused as DOS refuses them on a write-protected disk (AL = FFh).
bool DpmiSimulateRealModeInterrupt(BYTE number, DosRealModeRegs& regs)
{
    if (number != 0x21)
        return false;
    const BYTE ah = HIBYTE(regs.ax);
    if (ah != 0x10 && ah != 0x13 && ah != 0x16)
        return false;
    regs.ax = static_cast<WORD>((regs.ax & 0xFF00) | 0xFF);
    return true;
}

// INT 2Fh 1500h: the number of CD-ROM drives MSCDEX serves.
WORD MscdexDriveCount()
{
    WORD n = 0;
    for (char c = 'A'; c <= 'Z'; ++c)
        n = static_cast<WORD>(n + (kvhost::DriveTypeOf(c) == kvhost::kDriveCdRom));
    return n;
}

// INT 2Fh 150Bh: is a drive (0 = A) a CD-ROM drive.
bool MscdexIsCdRom(BYTE drive)
{
    return drive < 26 && kvhost::DriveTypeOf(static_cast<char>('A' + drive)) == kvhost::kDriveCdRom;
}

BYTE BiosFloppyType(BYTE) { return 0; }
bool BiosVerifySector(BYTE) { return true; }
void BiosResetDrive(BYTE) {}

// CMOS 15h-16h base memory (640 KB), 17h-18h and 30h-31h extended memory in KB (above 1 MB,
// at most 65535 as the registers hold).
BYTE CmosReadRegister(BYTE reg)
{
    struct sysinfo si {};
    std::uint64_t total = 0;
    if (::sysinfo(&si) == 0)
        total = static_cast<std::uint64_t>(si.totalram) * si.mem_unit / 1024;
    const WORD extended = static_cast<WORD>(total > 1024 + 0xFFFF ? 0xFFFF : (total > 1024 ? total - 1024 : 0));
    switch (reg) {
    case 0x15: return LOBYTE(640);
    case 0x16: return HIBYTE(640);
    case 0x17:
    case 0x30: return LOBYTE(extended);
    case 0x18:
    case 0x31: return HIBYTE(extended);
    default: return 0;
    }
}
