/*
 * Writes an archive's bytes onto one file or onto a series of removable volumes. ZipWriteStructure
 * keeps a header whole on one volume, while ZipCopyData lets entry data run across volumes; both
 * notice a full volume by a short WriteSome and then go through ChangeDisk, which advances the
 * caller's currentDisk and reopens the same path. ZipCopyPrefix and ZipWriteSfxHead put a program
 * head in front of the archive and write straight to the handle without changing disks, so they
 * belong before the first entry.
 */
#include "archive/zipspan.h"

#include <algorithm>
#include <cstring>

#include "foundation/strtable.h"
#include "platform/win16/sysinfo.h"
#include "platform/win16/ticks.h"

// ---- constants ----

namespace {

constexpr std::size_t CopyPiece = 32768;
constexpr std::size_t HeadPiece = 8192;

std::int64_t VolumeCap = 0;

// ---- file-local helpers ----

std::string PackText(int number)
{
    // The buffer starts zeroed and the loader is offered one byte less, so the text stays
    // terminated even at full length.
    char buffer[512] = {};
    LoadBuiltinText(number, buffer, sizeof buffer - 1);
    return buffer;
}

// The room left on the volume: the test cap, else what the medium reports free.
std::int64_t VolumeRoom(const ZipVolume& out)
{
    const std::int64_t cap = VolumeCap;
    // With a cap of 1000 and 600 bytes written the room is 400; a position past the cap gives 0,
    // not a negative count.
    if (cap > 0)
        return std::max<std::int64_t>(0, cap - out.Position());
    return std::int64_t(FsDiskFreeBlocks(out.Path.c_str())) * 512;
}

// Closes the full volume, labels it when it holds data of the set, asks for the next medium and
// creates the archive on it. PackCancelled at the prompt, PackWriteError when it cannot be made
// (retryCreate: ask for the same disk again instead).
PackResult ChangeDisk(ZipVolume& out, WORD& currentDisk, bool holdsData, bool retryCreate)
{
    // The label carries the number of the disk just filled, so it is written before the number
    // goes up: currentDisk 0 labels "pkback# 001" and the prompt then asks for disk 2. A disk
    // without data of the set keeps its number and is asked for again.
    if (holdsData) {
        ZipLabelDisk(currentDisk, out.Path[0]);
        ++currentDisk;
    }
    // The file is closed before the question because the medium is taken out while it stands. The
    // handle is cleared so that its owner does not close it a second time after a cancel.
    FsFlush(out.Handle);
    FsClose(out.Handle);
    out.Handle = FsNoHandle;
    for (;;) {
        if (!ZipAskForDisk(currentDisk))
            return PackCancelled;
        out.Handle = FsCreateNew(out.Path.c_str(), faArchive);
        if (LastFileError == 0)
            return PackOk;
        out.Handle = FsNoHandle;
        if (!retryCreate)
            return PackWriteError;
    }
}

void CutAt(ZipVolume& out, std::int64_t at)
{
    FsSeek64(out.Handle, at, 0);
    FsTruncate(out.Handle);
}

void ReportCopy(std::int64_t copied, std::int64_t count, bool last)
{
    if (PackRun().Progress().Window() == 0)
        return;
    if (ZipState.TotalFromList) {
        DWORD now = GetTickCount();
        // Shown at most once in 100 ms, except for the last call. The unsigned difference stays
        // right when the tick count wraps.
        if (ZipState.TotalBytes > 0 && (last || now - ZipState.LastProgressTime >= 100)) {
            ZipState.LastProgressTime = now;
            PackRun().Progress().ShowPercent(int((ZipState.BytesDone + copied) * 100 / ZipState.TotalBytes), false);
        }
    } else if (count > std::int64_t(CopyPiece)) {
        PackRun().Progress().ShowPercent(last ? 100 : int(copied * 100 / count), false);
    }
}

PackResult CopyHead(FsHandle from, ZipVolume& out, std::int64_t count)
{
    std::vector<BYTE> buffer(HeadPiece);
    while (count > 0) {
        const std::size_t n = std::size_t(std::min<std::int64_t>(count, std::int64_t(buffer.size())));
        if (!ReadAll(from, buffer.data(), n))
            return PackReadError;
        if (!WriteAll(out.Handle, buffer.data(), n))
            return PackWriteError;
        count -= std::int64_t(n);
        if (count > 0 && PackCancelRequested())
            return PackCancelled;
    }
    return PackOk;
}

} // namespace

// ---- public functions ----

std::int64_t ZipVolume::Position() const
{
    return FsTell64(Handle);
}

std::size_t ZipVolume::WriteSome(const void* data, std::size_t count)
{
    std::size_t n = count;
    if (Spanning && VolumeCap > 0)
        n = std::size_t(std::min<std::int64_t>(std::int64_t(count), VolumeRoom(*this)));
    if (n == 0)
        return 0;
    DWORD written = FsWriteLong(Handle, data, DWORD(n));
    return LastFileError == 0 ? std::size_t(written) : 0;
}

void ZipLabelDisk(int diskIndex, char driveLetter)
{
    char label[24];
    std::snprintf(label, sizeof label, "pkback# %03i", diskIndex + 1);
    // The platform may refuse label writes (no label on this file system): no error.
    FsSetDriveLabel(driveLetter, label);
}

void SetZipVolumeCapForTests(std::int64_t bytes)
{
    VolumeCap = bytes;
}

bool ZipAskForDisk(int diskIndex)
{
    char text[300];
    std::snprintf(text, sizeof text, PackText(184).c_str(), diskIndex + 1);
    NextDiskQuestion q;
    q.caption = "Zip";
    q.prompt = text;
    q.disk = diskIndex + 1;
    return PackRun().NextDisk(q, nullptr);
}

PackResult ZipWriteStructure(ZipVolume& out, WORD& currentDisk, const std::string& bytes, bool& moved)
{
    moved = false;
    if (!out.Spanning)
        return WriteAll(out.Handle, bytes.data(), bytes.size()) ? PackOk : PackWriteError;
    for (int emptyTries = 0;; ) {
        const std::int64_t start = out.Position();
        if (out.WriteSome(bytes.data(), bytes.size()) == bytes.size())
            return PackOk;
        // Part of the structure may already be on the volume. With 30 bytes of room for a 46-byte
        // header, those 30 are cut off again and all 46 go to the next volume.
        CutAt(out, start);
        // A structure that does not fit even an empty medium never will.
        if (start == 0 && ++emptyTries > 1)
            return PackWriteError;
        if (PackResult r = ChangeDisk(out, currentDisk, start > 0, false))
            return r;
        // Callers take moved to mean that the structure now starts at offset 0 of a fresh volume.
        moved = true;
    }
}

PackResult ZipCopyData(ZipVolume& out, WORD& currentDisk, std::int64_t count, FsHandle source)
{
    std::vector<BYTE> buffer(CopyPiece);
    const std::int64_t total = count;
    std::int64_t copied = 0;
    bool first = true;
    while (count > 0) {
        std::size_t piece = std::size_t(std::min<std::int64_t>(count, std::int64_t(CopyPiece)));
        // The first piece is shortened so that later ones start on a 512-byte boundary: at
        // position 1000 the remainder is 488, the piece 32280, and the next write begins at 33280,
        // which is 65 * 512.
        if (out.Spanning && first && count > std::int64_t(CopyPiece))
            piece = CopyPiece - std::size_t(out.Position() % 512);
        first = false;
        if (!ReadAll(source, buffer.data(), piece))
            return PackReadError;
        std::size_t written = out.WriteSome(buffer.data(), piece);
        if (written != piece) {
            if (!out.Spanning)
                return PackWriteError;
            CutAt(out, out.Position());
            const std::int64_t room = VolumeRoom(out);
            if (room > 0) {
                std::size_t more = std::size_t(std::min<std::int64_t>(room, std::int64_t(piece - written)));
                written += out.WriteSome(buffer.data() + written, more);
            }
            if (PackResult r = ChangeDisk(out, currentDisk, true, true))
                return r;
            // The source has been read further than the volume could take. With 20000 of 32768
            // bytes written it goes back 12768, and the next round reads those bytes again for the
            // new volume.
            FsSeek64(source, -std::int64_t(piece - written), 1);
            if (LastFileError != 0)
                return PackSourceRead;
        }
        count -= std::int64_t(written);
        copied += std::int64_t(written);
        ReportCopy(copied, total, false);
        if (PackCancelRequested())
            return PackCancelled;
    }
    ReportCopy(copied, total, true);
    if (ZipState.TotalFromList)
        ZipState.BytesDone += copied;
    return PackOk;
}

PackResult ZipCopyPrefix(tzipcollection* list, FsHandle existing, ZipVolume& out)
{
    BYTE magic[4] = {};
    FsSeek64(existing, 0, 0);
    if (LastFileError != 0 || !ReadAll(existing, magic, 4))
        return PackReadError;
    const bool dos = magic[0] == 'M' && magic[1] == 'Z';
    const bool elf = magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
    if (!dos && !elf)
        return PackOk;   // a head of another kind is dropped
    if (!WriteAll(out.Handle, magic, 4))
        return PackWriteError;
    // The four signature bytes are already read and written, so both files stand just behind them.
    return CopyHead(existing, out, list->PrefixSize - 4);
}

std::string SfxHeadPath()
{
    char module[MAX_PATH] = {};
    GetModuleFileName(0, module, 247);
    std::string path = module;
    std::size_t cut = path.find_last_of("\\/");
    path = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    return path + "sfxhead.sfx";
}

PackResult ZipWriteSfxHead(ZipVolume& out)
{
    const std::string stub = SfxHeadPath();
    FsHandle h = FsOpen(stub.c_str(), fmOpenRead | fmShareDenyWrite);
    if (LastFileError != 0) {
        PackRun().Report(Notice{PackText(612), "sfxhead.sfx", NoticeIcon::Warning, false});
        return PackOk;
    }
    PackResult r = CopyHead(h, out, FsFileSize64(h));
    FsClose(h);
    return r;
}
