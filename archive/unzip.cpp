// The unzip engine: local header, method dispatch, stored copy, data descriptor, CRC and the
// output's fate.
#include "archive/unzip.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "archive/explode.h"
#include "archive/inflate.h"
#include "foundation/checksum.h"
#include "archive/unreduce.h"
#include "archive/unshrink.h"
#include "archive/zipdir.h"
#include "foundation/datetime.h"
#include "foundation/enginequestions.h"
#include "foundation/langunit.h"
#include "foundation/timefuncs.h"
#include "platform/host/hostlink.h"
#include "platform/win16/messages.h"

int ZipCurrentVolume = -1;

// ---- constants (APPNOTE 4.3.7, 4.3.9, 4.5) ----

namespace unzipdetail {

constexpr DWORD LocalSignature = 0x04034B50;
constexpr std::size_t LocalHeaderSize = 30;
constexpr DWORD Unknown32 = 0xFFFFFFFFu;
constexpr std::uint64_t UnknownSize = 214748364700ull;   // sizes known only from a descriptor
constexpr WORD TagZip64 = 0x0001, TagAes = 0x9901;
constexpr WORD MethodAes = 99, MethodUnsupported98 = 98;
constexpr std::size_t StoredChunk = 32768;
constexpr std::uint64_t DescriptorReadSize = 16;   // signature, CRC and the two 32-bit sizes
constexpr WORD FlagEncrypted = 1, FlagDescriptor = 8;

std::string password;

WORD Word(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
DWORD Long(const BYTE* p) { return Word(p) | (static_cast<DWORD>(Word(p + 2)) << 16); }
std::uint64_t Long64(const BYTE* p) { return Long(p) | (static_cast<std::uint64_t>(Long(p + 4)) << 32); }

// What the local header (with its extra field) says about a member.
struct LocalHeader {
    WORD flags = 0, method = 0;
    DWORD dosTime = 0;   // DOS time low, date high
    DWORD crc = 0;
    std::uint64_t packed = 0, unpacked = 0;
    std::uint64_t dataOffset = 0;
};

bool ReadExact(FsHandle h, void* buffer, WORD count)
{
    WORD got = 0;
    FsRead(h, buffer, count, got);
    return LastFileError == 0 && got == count;
}

// Zip64 sizes and the real method behind an AES entry.
void WalkExtraField(const BYTE* extra, std::size_t length, LocalHeader& lh)
{
    std::size_t at = 0;
    while (at + 4 <= length) {
        const WORD tag = Word(extra + at), size = Word(extra + at + 2);
        if (size == 0)
            break;
        const BYTE* data = extra + at + 4;
        const std::size_t room = length - at - 4;
        if (tag == TagZip64 && size <= room) {
            if (size >= 16 && lh.packed == Unknown32 && lh.unpacked == Unknown32) {
                lh.unpacked = Long64(data);
                lh.packed = Long64(data + 8);
            } else if (size >= 8) {
                if (lh.unpacked == Unknown32)
                    lh.unpacked = Long64(data);
                else if (lh.packed == Unknown32)
                    lh.packed = Long64(data);
            }
        } else if (tag == TagAes && lh.method == MethodAes && size >= 7 && size <= room) {
            const WORD version = Word(data);
            if ((version == 1 || version == 2) && data[2] == 'A' && data[3] == 'E')
                lh.method = Word(data + 5);
        }
        at += 4 + static_cast<std::size_t>(size);
    }
}

// Steps 3 to 6: 0, or the result that ends the member.
UnpackResult ReadLocalHeader(FsHandle h, std::uint64_t offset, LocalHeader& lh)
{
    BYTE head[LocalHeaderSize];
    if (FsSeek64(h, static_cast<std::int64_t>(offset), 0) < 0 || LastFileError != 0 ||
        !ReadExact(h, head, LocalHeaderSize) || Long(head) != LocalSignature)
        return UnpackBadHeader;
    lh.flags = Word(head + 6);
    lh.method = Word(head + 8);
    lh.dosTime = Long(head + 10);
    lh.crc = Long(head + 14);
    lh.packed = Long(head + 18);
    lh.unpacked = Long(head + 22);
    const WORD nameLength = Word(head + 26), extraLength = Word(head + 28);
    if ((lh.packed == Unknown32 || lh.unpacked == Unknown32 || lh.method == MethodAes) && extraLength >= 11) {
        std::vector<BYTE> extra(extraLength);
        if (FsSeek64(h, static_cast<std::int64_t>(offset + LocalHeaderSize + nameLength), 0) >= 0 &&
            ReadExact(h, extra.data(), extraLength))
            WalkExtraField(extra.data(), extra.size(), lh);
    }
    lh.dataOffset = offset + LocalHeaderSize + nameLength + extraLength;
    return UnpackOk;
}

// The path of disk n of a spanned set: the extension becomes "z" and two digits (from disk
// 100 on three digits, the first replacing the "z").
std::string VolumeName(const std::string& path, int disk)
{
    const std::size_t dot = path.find_last_of('.');
    const std::size_t slash = path.find_last_of("\\/");
    const std::string base = (dot == std::string::npos || (slash != std::string::npos && dot < slash))
                                 ? path + "."
                                 : path.substr(0, dot + 1);
    char ext[16];
    if (disk < 100)
        std::snprintf(ext, sizeof ext, "z%02d", disk);
    else
        std::snprintf(ext, sizeof ext, "%03d", disk);
    return base + ext;
}

// Method dispatch (step 11).
DecodeResult DecodeMember(UnzipDriver& d, const LocalHeader& lh)
{
    switch (lh.method) {
    case 1: return Unshrink(d);
    case 2: case 3: case 4: case 5: return Unreduce(d, lh.method - 1, lh.unpacked);
    case 6: return Explode(d, lh.flags, lh.unpacked);
    case 8: return Inflate(d, false);
    case 9: return Inflate(d, true);
    default: return static_cast<DecodeResult>(UnpackNotSupported);
    }
}

// The stored copy: chunks straight from the archive.
DecodeResult CopyStored(UnzipDriver& d)
{
    std::vector<BYTE> chunk(StoredChunk);
    std::uint64_t done = 0;
    while (done < d.packedSize) {
        if (d.stopRequested)
            return DecodeStopped;
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(StoredChunk, d.packedSize - done));
        const std::size_t got = d.ReadStored(chunk.data(), want);
        if (got < want)
            return DecodeInputExhausted;
        if (!d.WriteThrough(chunk.data(), got))
            return DecodeWriteFailed;
        done += got;
        d.consumedCount = done;
        PumpMessages();
        if (d.reporter.ReportConsumed(done, d.packedSize))
            d.stopRequested = true;
    }
    return DecodeOk;
}

// Step 12: the CRC from the data descriptor behind the data.
DWORD DescriptorCrc(UnzipDriver& d, const LocalHeader& lh, DWORD fallback)
{
    if (lh.method == 0 || lh.method == 12 || lh.method == MethodUnsupported98) {
        BYTE desc[64];
        WORD got = 0;
        FsRead(d.archive, desc, sizeof desc, got);
        return (LastFileError == 0 && got == sizeof desc) ? Long(desc + 4) : fallback;
    }
    d.ExtendInput(DescriptorReadSize);
    d.AlignToByte();
    const unsigned w1 = d.GetBits(16), w2 = d.GetBits(16);
    if (w1 == 0x4B50 && (w2 == 0x0807 || w2 == 0x0007)) {
        const unsigned low = d.GetBits(16), high = d.GetBits(16);
        return low | (static_cast<DWORD>(high) << 16);
    }
    return w1 | (static_cast<DWORD>(w2) << 16);
}

struct MemberResult {
    UnpackResult result = UnpackOk;
    DWORD crc = 0;
};

// The common body of UnzipFile and TestZipFile.
MemberResult UnzipMember(char* archivePath, const char* targetPath, const char* memberName, WORD attributes,
                         std::uint64_t headerOffset, PercentProgressMessage progress, FsHandle& kept, bool testRun)
{
    MemberResult m;
    UnpackBusyGuard guard;
    if (!guard.Entered()) {
        m.result = UnpackBusy;
        return m;
    }
    char path[MAX_PATH];
    std::snprintf(path, sizeof path, "%s", archivePath);

    FsHandle h = kept;
    if (h == FsNoHandle) {
        h = FsOpen(path, fmOpenRead | fmShareDenyWrite);
        if (LastFileError != 0)
            h = FsOpen(path, fmOpenRead | fmShareDenyWrite);
        if (LastFileError != 0) {
            kept = FsNoHandle;
            m.result = UnpackReadError;
            return m;
        }
    }
    kept = h;

    LocalHeader lh;
    if ((m.result = ReadLocalHeader(h, headerOffset, lh)) != UnpackOk)
        return m;
    DWORD expectedCrc = lh.crc;
    if ((lh.flags & FlagDescriptor) && lh.method != 0 && (lh.crc == 0 || lh.packed == 0)) {
        lh.packed = lh.unpacked = UnknownSize;
        expectedCrc = 0;
    }
    if ((lh.method >= 32 || !(ZipSupportedMethods & (1u << lh.method))) && lh.method != MethodUnsupported98) {
        m.result = UnpackNotSupported;
        return m;
    }
    if (FsSeek64(h, static_cast<std::int64_t>(lh.dataOffset), 0) < 0 || LastFileError != 0) {
        m.result = UnpackReadError;
        return m;
    }

    std::string target = targetPath ? targetPath : "";
    UnpackOutput output;
    std::size_t root = 0;
    // A link's text is read whole into memory and becomes the link when its CRC is right.
    const bool link = !testRun && (attributes & faReparse32) && !(attributes & faDirectory);
    std::string linkText;
    if (link && lh.unpacked > kvhost::kMaxLinkText) {
        m.result = UnpackUnsafeName;
        return m;
    }
    if (!testRun) {
        if ((attributes & faDirectory) && (target.empty() || target.back() != '\\'))
            target += '\\';
        root = memberName ? UnpackRootLength(target, memberName) : 0;
        if (!target.empty() && target.back() == '\\') {
            m.result = MakeUnpackFolder(target, root, attributes);
            return m;
        }
        if (!link && (m.result = output.Create(target, root, lh.unpacked)) != UnpackOk)
            return m;
        output.SetAttributes(attributes);
    }

    auto d = std::make_unique<UnzipDriver>(progress);
    d->archive = h;
    d->archivePath = path;
    d->diskChanges = true;
    d->output = testRun || link ? nullptr : &output;
    d->capture = link ? &linkText : nullptr;
    d->testRun = testRun;
    const bool deflate64 = lh.method == 9;
    d->BeginMember(lh.packed, lh.method >= 2 && lh.method <= 5 ? UnreduceWindow : deflate64 ? 65536 : 32768);
    d->outputLimit = lh.unpacked;
    PumpMessages();
    d->reporter.Start();

    DecodeResult r = lh.method == 0 ? CopyStored(*d) : DecodeMember(*d, lh);
    if (d->overLimit)
        r = DecodeBadData;   // more data than the member declares
    else if (r == DecodeOk && lh.unpacked != UnknownSize && d->bytesWritten < lh.unpacked)
        r = DecodeBadData;   // the data ends before the declared size, whatever its CRC says
    m.crc = ~d->crc;
    if (r == DecodeOk && (lh.flags & FlagDescriptor) && m.crc != expectedCrc)
        expectedCrc = DescriptorCrc(*d, lh, expectedCrc);

    kept = d->archive;
    if (std::strcmp(path, archivePath) != 0)
        std::snprintf(archivePath, MAX_PATH, "%s", path);
    if (!testRun && !link)
        output.SetTime(lh.dosTime);

    const bool keepFailed = nodelete;
    if (r != DecodeOk) {
        m.result = static_cast<UnpackResult>(r);
        if (!testRun && !link && (keepFailed || (r != DecodeBadTables && OpenPartial)))
            output.KeepPartial();
        return m;   // the output's destructor drops it otherwise
    }
    if (m.crc != expectedCrc) {
        m.result = UnpackCrcError;
        if (!testRun && !link && keepFailed)
            output.KeepPartial();
        return m;
    }
    if (d->reporter.Finish()) {
        m.result = UnpackCancelled;
        return m;
    }
    if (link) {
        m.result = MakeUnpackLink(target, root, linkText);
        return m;
    }
    if (!testRun) {
        // The time was set on the open file above and survives the rename, as the attributes do;
        // the check below then only marks the drive as one whose files keep their times.
        if (!output.Commit()) {
            m.result = UnpackWriteError;
            return m;
        }
        SetExtractedFileTime(target.c_str(), lh.dosTime);
    }
    return m;
}

}  // namespace unzipdetail

// ---- the data path ----

UnzipDriver::UnzipDriver(PercentProgressMessage progress) : reporter(progress) {}

int UnzipDriver::ReadInput(BYTE* buffer, int room)
{
    PumpMessages();
    if (reporter.ReportConsumed(consumedCount, packedSize))
        stopRequested = true;
    for (;;) {
        if (archive == FsNoHandle)
            return 0;
        WORD got = 0;
        FsRead(archive, buffer, static_cast<WORD>(room), got);
        if (LastFileError != 0) {
            readError = true;
            return 0;
        }
        if (got > 0)
            return got;
        // The slack read past the member's data never changes disks: a member that ends on a
        // disk's last byte is whole without the next one.
        if (consumedCount >= dataSize || !NextVolume())
            return 0;
    }
}

std::size_t UnzipDriver::ReadStored(BYTE* buffer, std::size_t count)
{
    std::size_t done = 0;
    while (done < count && archive != FsNoHandle) {
        const DWORD got = FsReadLong(archive, buffer + done, static_cast<DWORD>(count - done));
        if (LastFileError != 0) {
            readError = true;
            break;
        }
        done += got;
        if (got == 0 && !NextVolume())
            break;
    }
    return done;
}

// The archive ended: in a spanned set, the next disk continues the member.
bool UnzipDriver::NextVolume()
{
    // Only a set with a known disk number has a next disk; anywhere else the end of the file is
    // the end of the data (reopening would read the archive again from its start).
    if (!diskChanges || archivePath == nullptr || ZipCurrentVolume < 1)
        return false;
    FsClose(archive);
    archive = FsNoHandle;
    if (archivePath[0] != 0 && archivePath[1] == ':')
        ResetFloppyDrive(archivePath[0]);
    if (!AskForZipVolume(archivePath, ZipCurrentVolume + 1, 0))
        return false;
    const FsHandle h = FsOpen(archivePath, fmOpenRead | fmShareDenyWrite);
    if (LastFileError != 0)
        return false;
    archive = h;
    return true;
}

bool UnzipDriver::WriteOutput(const BYTE* data, std::size_t count)
{
    if (capture != nullptr)
        capture->append(reinterpret_cast<const char*>(data), count);
    if (output == nullptr)
        return true;
    if (output->Write(data, count))
        return true;
    // The beep the user hears when a member cannot be written (the box telling why is the caller's).
    TheEngineQuestions().Report(Notice{std::string(), std::string(), NoticeIcon::None, true});
    return false;
}

// ---- public ----

UnpackResult UnzipFile(char* archivePath, const char* targetPath, WORD attributes, std::uint64_t headerOffset,
                       HWND progressWindow, WORD commandId, FsHandle& keptHandle, const char* memberName)
{
    return unzipdetail::UnzipMember(archivePath, targetPath, memberName, attributes, headerOffset,
                                    {progressWindow, commandId}, keptHandle, false)
        .result;
}

UnpackResult TestZipFile(char* archivePath, std::uint64_t headerOffset, HWND progressWindow, WORD commandId,
                         DWORD& crc, FsHandle& keptHandle)
{
    const auto m = unzipdetail::UnzipMember(archivePath, nullptr, nullptr, 0, headerOffset,
                                            {progressWindow, commandId}, keptHandle, true);
    crc = m.crc;
    return TestRunResult(m.result);
}

void CloseZipArchive(FsHandle& keptHandle)
{
    if (keptHandle != FsNoHandle)
        FsClose(keptHandle);
    keptHandle = FsNoHandle;
}

DWORD GetZipSupportedMethods() { return ZipSupportedMethods; }

bool UnzipSetPassword(const char*)
{
    unzipdetail::password.clear();
    return false;
}

bool AskForZipVolume(char* archivePath, int disk, HWND owner)
{
    using namespace unzipdetail;
    if (disk == -1 || disk == -2) {
        ZipCurrentVolume = disk;
        return true;
    }
    if (disk <= 0 || disk > 1000)
        return false;
    if (disk == ZipCurrentVolume || ZipCurrentVolume == -2)
        return true;
    char prompt[1024];
    FormatOneArg(prompt, LangStr(184), static_cast<long>(disk));
    if (archivePath != nullptr && archivePath[0] != 0 && disk < 1000) {
        const std::string path = archivePath;
        // A name that does not fit the path buffer is never cut into it (it would name another
        // file, or split a character): such a part counts as not there.
        const std::string part = VolumeName(path, disk);
        if (part.size() < MAX_PATH && FsExists(part.c_str())) {
            std::snprintf(archivePath, MAX_PATH, "%s", part.c_str());
            ZipCurrentVolume = disk;
            return true;
        }
        std::string zip = part.substr(0, part.size() - 3) + "zip";
        if (zip.size() < MAX_PATH && FsExists(zip.c_str()) && !FsSamePath(zip.c_str(), archivePath)) {
            std::snprintf(archivePath, MAX_PATH, "%s", zip.c_str());
            ZipCurrentVolume = disk;
            return true;
        }
        // Neither name exists: the user types where the disk's part is.
        std::string typed = path;
        if (!TheEngineQuestions().AskNextDisk({"Unzip", prompt, disk, owner}, &typed))
            return false;
        if (typed.size() >= MAX_PATH)
            return false;   // a path cut to the buffer would name another file
        std::snprintf(archivePath, MAX_PATH, "%s", typed.c_str());
        ZipCurrentVolume = disk;
        return true;
    }
    if (!TheEngineQuestions().AskNextDisk({"Unzip", prompt, disk, owner}, nullptr))
        return false;
    ZipCurrentVolume = disk;
    return true;
}

void PumpMessages()
{
    UnpackBusyGuard::NotePump();
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}
