// Drives and volumes of the file-system layer: drive types, free space, cluster size, volume
// labels, the CD-ROM test, the floppy services and the CMOS.
#include <cstring>
#include <string>

#include "foundation/fileio_internal.h"
#include "foundation/general.h"
#include "platform/dos/dos.h"
#include "platform/dos/doskernel.h"
#include "platform/mci/mcistring.h"
#include "platform/win16/codepage.h"

using namespace fsdetail;

namespace {

// Drives asked, and drives that are CD-ROM drives, once each since the layer was bound.
DWORD g_cdAsked = 0, g_cdDrives = 0;

// Space as DOS reports it, in clusters. On false the three results are left as they were, so
// callers set them to 0 beforehand.
bool DosSpace(char letter, std::uint64_t& freeBytes, std::uint64_t& totalBytes, DWORD& cluster)
{
    letter = AsciiUpperChar(letter);
    if (letter < 'A' || letter > 'Z')
        return false;
    WORD spc = 0, avail = 0, bps = 0, total = 0;
    if (!DosGetDiskFree(static_cast<BYTE>(letter - 'A' + 1), spc, avail, bps, total))
        return false;
    cluster = DWORD(spc) * bps;
    // With 64 sectors of 512 bytes a cluster has 32768 bytes, and 1000 free clusters are
    // 32,768,000. The product is made in 64 bits, which a 32-bit cluster size times a 16-bit count
    // can't overflow.
    freeBytes = std::uint64_t(cluster) * avail;
    totalBytes = std::uint64_t(cluster) * total;
    return true;
}

// Stops at the largest DWORD instead of wrapping: 4,294,967,296 becomes 4,294,967,295, not 0.
DWORD Clamp32(std::uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(v); }

// The volume label entry of a drive's root, by DOS.
bool DosLabel(char letter, std::string& label)
{
    const std::string mask = std::string(1, letter) + ":\\*.*";
    DosFindData dta {};
    for (WORD err = DosFindFirst(mask.c_str(), faVolumeID, dta); err == 0; err = DosFindNext(dta)) {
        // The attribute is tested for each entry, so one without the volume bit is never taken for
        // the label.
        if (dta.attr & faVolumeID) {
            // One byte longer than the DOS field, so the text is terminated even when the name
            // fills the field.
            char name[sizeof dta.name + 1] = {};
            std::memcpy(name, dta.name, sizeof dta.name);
            label = ToAnsi(name);
            // Runs the search to its end. The label has to be copied before this, because each
            // step overwrites dta.
            while (DosFindNext(dta) == 0) {
            }
            return true;
        }
    }
    return false;
}

// A name in file-control-block form: 8 characters, then the extension, blank-padded to 11.
std::string FcbName(const std::string& label)
{
    // "MYDISKLA.BEL" becomes "MYDISKLABEL", and "A.B" becomes A, seven blanks, B and two blanks.
    // The dot itself is not stored, since the position tells name from extension.
    const size_t dot = label.find('.');
    std::string base = label.substr(0, dot);
    base.resize(8, ' ');
    std::string s = dot == std::string::npos ? base : base + label.substr(dot + 1);
    s.resize(11, ' ');
    return s;
}

// One FCB call on a volume label: an extended FCB (FFh, attribute 8) for the drive and name.
bool FcbCall(BYTE function, BYTE* block, WORD segment, BYTE drive, const std::string& name11)
{
    // The same block serves several calls in a row, so what DOS left in it is cleared first. It
    // must have at least 44 bytes, and name11 at least 11 characters.
    std::memset(block, 0, 44);
    block[0] = 0xFF;
    block[6] = faVolumeID;
    block[7] = drive;
    std::memcpy(block + 8, name11.data(), 11);
    RealModeRegisters regs {};
    // DOS takes the function number in AH: 13h gives AX = 1300h.
    regs.AX = static_cast<WORD>(function << 8);
    // DS:DX must point to the block in real mode, so this is the segment and not the selector the
    // program writes through. The block starts at offset 0.
    regs.DS = segment;
    regs.DX = 0;
    // Two things must hold: the interrupt could be simulated, and DOS returned 0 in AL, its sign
    // of success for these calls.
    return RealModeInterrupt(regs, 0x21) && LOBYTE(regs.AX) == 0;
}

}  // namespace

// ---- drive types and space ----------------------------------------------------------------

WORD FsDriveType(int drive) { return static_cast<WORD>(GetDriveType(drive)); }

WORD FsPathDriveType(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return 0;
    // GetDriveType counts from A = 0, so "C:\" asks for drive 2.
    return FsDriveType(AsciiUpperChar(path[0]) - 'A');
}

bool DiskFreeSpace32(const char* root, DWORD& sectorsPerCluster, DWORD& bytesPerSector,
                     DWORD& freeClusters, DWORD& totalClusters)
{
    // False means either that the function is not bound or that the call failed. Callers treat
    // both alike and go on to ask DOS.
    if (!Bound(FsWin32.GetDiskFreeSpace))
        return false;
    return Call32(FsWin32.GetDiskFreeSpace, P(root), P(&sectorsPerCluster), P(&bytesPerSector),
                  P(&freeClusters), P(&totalClusters)) != 0;
}

bool FsDiskSpace(const char* path, std::int64_t& freeBytes, std::int64_t& totalBytes)
{
    DWORD spc = 0, bps = 0, freeC = 0, totalC = 0;
    if (path != nullptr && DiskFreeSpace32(path, spc, bps, freeC, totalC)) {
        // The first factor is widened before multiplying: 8 sectors of 512 bytes and 2,000,000
        // clusters give 8,192,000,000, which 32 bits can't hold.
        freeBytes = static_cast<std::int64_t>(std::uint64_t(spc) * bps * freeC);
        totalBytes = static_cast<std::int64_t>(std::uint64_t(spc) * bps * totalC);
        return true;
    }
    freeBytes = totalBytes = 0;
    // DOS is asked by drive letter, so a path starting with a backslash ends here with both
    // results 0.
    if (path == nullptr || path[0] == '\\' || path[0] == '\0')
        return false;
    std::uint64_t f = 0, t = 0;
    DWORD cluster = 0;
    if (!DosSpace(path[0], f, t, cluster))
        return false;
    freeBytes = static_cast<std::int64_t>(f);
    totalBytes = static_cast<std::int64_t>(t);
    return true;
}

bool FsDiskSpaceKB(const char* path, LONG& freeKB, LONG& totalKB)
{
    std::int64_t f = 0, t = 0;
    if (!FsDiskSpace(path, f, t)) {
        freeKB = totalKB = 0;
        return false;
    }
    // Whole kilobytes, rounded down: 1,048,575 bytes give 1023.
    freeKB = CompToLongint(static_cast<std::int64_t>(static_cast<std::uint64_t>(f) / 1024));
    totalKB = CompToLongint(static_cast<std::int64_t>(static_cast<std::uint64_t>(t) / 1024));
    return true;
}

bool FsDriveSpaceKB(char letter, LONG& freeKB, LONG& totalKB)
{
    const std::string root = std::string(1, letter) + ":\\";
    return FsDiskSpaceKB(root.c_str(), freeKB, totalKB);
}

DWORD FsDiskFreeBlocks(const char* path)
{
    char root[MAX_PATH];
    CopyTo(root, path != nullptr ? path : "", sizeof root);
    // The space call wants the root of a drive, so a longer path is shortened in the local copy
    // first.
    CutToRoot(root);
    DWORD spc = 0, bps = 0, freeC = 0, totalC = 0;
    // Counted in blocks of 512 bytes: 8 sectors of 512 and 1000 free clusters give 8000. From 2 TB
    // on, the count stays at the largest DWORD.
    if (DiskFreeSpace32(root, spc, bps, freeC, totalC))
        return Clamp32(std::uint64_t(spc) * bps * freeC / 512);
    std::uint64_t f = 0, t = 0;
    DWORD cluster = 0;
    return root[0] != '\0' && DosSpace(root[0], f, t, cluster) ? Clamp32(f / 512) : 0;
}

// Returns 0 when neither the 32-bit function nor DOS knows the drive, so a caller must test it
// before dividing by it.
DWORD FsClusterSize(const char* path)
{
    char root[MAX_PATH];
    CopyTo(root, path != nullptr ? path : "", sizeof root);
    CutToRoot(root);
    DWORD spc = 0, bps = 0, freeC = 0, totalC = 0;
    if (DiskFreeSpace32(root, spc, bps, freeC, totalC))
        return spc * bps;
    std::uint64_t f = 0, t = 0;
    DWORD cluster = 0;
    return root[0] != '\0' && DosSpace(root[0], f, t, cluster) ? cluster : 0;
}

// ---- volume labels ------------------------------------------------------------------------

bool FsGetDriveLabel(char letter, char* out, int size)
{
    // Emptied first, so a drive without a label leaves an empty text and not the caller's old one.
    if (out != nullptr && size > 0)
        out[0] = '\0';
    std::string label;
    if (!DosLabel(letter, label))
        return false;
    // DOS shows an 11-character label split like a name (MYDISKLA.BEL): the dot goes.
    const size_t dot = label.find('.');
    if (dot != std::string::npos)
        label.erase(dot, 1);
    AnsiLowerBuff(label.data(), static_cast<UINT>(label.size()));
    CopyTo(out, label, static_cast<size_t>(size));
    return true;
}

bool FsGetVolumeLabel(const char* path, char* out, int size)
{
    if (path == nullptr || path[0] == '\\' || path[0] == '\0') {
        if (out != nullptr && size > 0)
            out[0] = '\0';
        return false;
    }
    return FsGetDriveLabel(path[0], out, size);
}

bool FsSetDriveLabel(char letter, const char* label)
{
    const std::string root = std::string(1, letter) + ":\\";
    return FsSetVolumeLabel(root.c_str(), label);
}

bool FsSetVolumeLabel(const char* root, const char* label)
{
    // DOS is used when the 32-bit function is not bound; a failure of the bound function is final.
    if (Bound(FsWin32.SetVolumeLabel))
        return Call32(FsWin32.SetVolumeLabel, P(root), P(label)) != 0;
    return FsSetVolumeLabelDos(root, label);
}

bool FsSetVolumeLabelDos(const char* path, const char* label)
{
    if (path == nullptr || path[0] == '\0')
        return false;
    // DOS reads the block in real mode, so it must lie in memory below 1 MB, which GlobalDosAlloc
    // provides. The result holds the selector in the low word and the real-mode segment in the
    // high word.
    const DWORD block = GlobalDosAlloc(44);
    if (block == 0)
        return false;
    const WORD selector = LOWORD(block), segment = HIWORD(block);
    BYTE* memory = DosMemoryOf(selector);
    std::memset(memory, 0, 44);
    const BYTE drive = static_cast<BYTE>(AsciiUpperChar(path[0]) - 'A' + 1);
    bool ok = true;
    std::string old;
    // The old label is removed before the new one is created, so that the root doesn't end up with
    // two.
    if (DosLabel(AsciiUpperChar(path[0]), old)) {
        std::string name = FcbName(old);
        AnsiLowerBuff(name.data(), static_cast<UINT>(name.size()));
        ok = FcbCall(0x13, memory, segment, drive, ToOem(name.c_str(), 11)) && ok;
    }
    const std::string newLabel = ToOem(label != nullptr ? label : "", 11);
    // A null or empty label stops after the removal, which is how a label is deleted.
    if (!newLabel.empty()) {
        std::string name = newLabel;
        name.resize(11, ' ');
        // FcbCall stands to the left of &&, so it runs even after an earlier step has failed; ok
        // just collects the results. 16h creates the entry and 10h closes it.
        ok = FcbCall(0x16, memory, segment, drive, name) && ok;
        ok = FcbCall(0x10, memory, segment, drive, name) && ok;
    }
    // From the allocation on, all ways lead through here, so the block is freed after a failed
    // call too.
    GlobalDosFree(selector);
    return ok;
}

// True means that the interrupt was carried out, not that its service succeeded; that has to be
// read from the registers, as FcbCall does with AL. On false regs is unchanged.
bool RealModeInterrupt(RealModeRegisters& regs, BYTE number)
{
    // Both structures are filled by position, so the order here must follow the order of their
    // fields.
    DosRealModeRegs r{regs.AX, regs.BX, regs.CX, regs.DX, regs.BP, regs.SI, regs.DI, regs.DS, regs.ES, regs.Flags};
    if (!DpmiSimulateRealModeInterrupt(number, r))
        return false;
    regs = RealModeRegisters{r.ax, r.bx, r.cx, r.dx, r.bp, r.si, r.di, r.ds, r.es, r.flags};
    return true;
}

// ---- CD-ROM, floppy, CMOS -----------------------------------------------------------------

bool IsCdRomByMscdex(char letter)
{
    letter = AsciiUpperChar(letter);
    if (letter < 'A' || letter > 'Z')
        return false;
    // One bit for each drive: A is bit 0, and D is 1 shifted by 3, which is 8.
    const DWORD bit = 1u << (letter - 'A');
    // Two masks are needed to tell "not a CD-ROM drive" from "not asked yet". The answer, yes or
    // no, is kept until ResetDriveCaches.
    if (!(g_cdAsked & bit)) {
        g_cdAsked |= bit;
        if (MscdexDriveCount() != 0 && MscdexIsCdRom(static_cast<BYTE>(letter - 'A')))
            g_cdDrives |= bit;
    }
    return (g_cdDrives & bit) != 0;
}

// Called when the functions are bound and on a global reset, so that drives are asked afresh.
void fsdetail::ResetDriveCaches()
{
    g_cdAsked = 0;
    g_cdDrives = 0;
}

bool SendMciCommand(const char* command)
{
    // MCI returns 0 for success. Neither a reply text nor a notification is asked for.
    return mciSendString(command, nullptr, 0, 0) == 0;
}

void CloseDriveDoor(char letter)
{
    if (!IsWin95OrLater)
        return;
    // A drive that is no CD drive refuses the open, and nothing more is sent.
    const std::string open = std::string("open ") + letter + ": type cdaudio alias ding";
    if (SendMciCommand(open.c_str())) {
        // "wait" holds the call until the door has closed, so the search FsSwitchToDir makes next
        // doesn't start while it is still moving.
        SendMciCommand("set ding door closed wait");
        // Frees the alias, which the next open needs again.
        SendMciCommand("close ding");
    }
}

int FsFloppyType(char letter)
{
    letter = AsciiUpperChar(letter);
    if (letter < 'A' || letter > 'Z')
        return 0;
    const BYTE type = BiosFloppyType(static_cast<BYTE>(letter - 'A'));
    // 0 stands both for a letter outside A to Z and for a type not in these two groups.
    return (type == 1 || type == 2) ? 1 : (type >= 3 && type <= 6) ? 2 : 0;
}

void ResetFloppyDrive(char letter)
{
    letter = AsciiUpperChar(letter);
    if (letter != 'A' && letter != 'B')
        return;
    const BYTE drive = static_cast<BYTE>(letter - 'A');
    // The reset is sent only when a sector can't be verified, so a drive that answers is left
    // alone.
    if (!BiosVerifySector(drive))
        BiosResetDrive(drive);
}

BYTE ReadCmosByte(BYTE reg) { return CmosReadRegister(reg); }
