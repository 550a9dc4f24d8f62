// The gzip unpacker, over the unzip engine's data path and inflate.
//
// Header (RFC 1952 2.3): 1F 8B, method 8, flags, MTIME, XFL, OS; FEXTRA (4) a 2-byte length and
// that many bytes, FNAME (8) and FCOMMENT (16) zero-terminated texts, FHCRC (2) two bytes. The
// deflate data follow; the member ends with its CRC-32 and ISIZE (the length modulo 2^32).
#include "archive/gunzip.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/timefuncs.h"
#include "archive/inflate.h"
#include "foundation/checksum.h"
#include "archive/unzip.h"
#include "foundation/fileio.h"

namespace gunzipdetail {

constexpr std::size_t HeaderBuffer = 8192;
constexpr std::size_t MinimumMember = 20;   // header, an empty stream and the trailer
constexpr std::int64_t TrailerSize = 8;     // CRC-32 and size behind the deflate data
constexpr BYTE FlagHeaderCrc = 2, FlagExtra = 4, FlagName = 8, FlagComment = 16;

DWORD Long(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }

// The offset of the deflate data within a member header; 0 when the header does not fit or is
// not a deflate member.
std::size_t DataStart(const BYTE* b, std::size_t n)
{
    if (n < MinimumMember || b[0] != 0x1F || b[1] != 0x8B || b[2] != 8)
        return 0;
    const BYTE flags = b[3];
    std::size_t p = 10;
    if (flags & FlagExtra) {
        p += 2 + (b[10] | (b[11] << 8));
        if (p >= n - 1)
            return 0;
    }
    for (BYTE text : {FlagName, FlagComment}) {
        if (!(flags & text))
            continue;
        const void* end = std::memchr(b + p, 0, n - p);
        if (end == nullptr)
            return 0;
        p = static_cast<std::size_t>(static_cast<const BYTE*>(end) - b) + 1;
    }
    if (flags & FlagHeaderCrc)
        p += 2;
    return p < n ? p : 0;
}

struct GzResult {
    UnpackResult result = UnpackOk;
    DWORD crc = 0;
};

GzResult Ungzip(const char* archivePath, const char* targetPath, const char* memberName, WORD attributes,
                std::uint64_t startOffset, PercentProgressMessage progress, bool testRun)
{
    GzResult g;
    UnpackBusyGuard guard;
    if (!guard.Entered()) {
        g.result = UnpackBusy;
        return g;
    }
    const FsHandle h = FsOpen(archivePath, fmOpenRead | fmShareDenyWrite);
    if (LastFileError != 0) {
        g.result = UnpackReadError;
        return g;
    }
    struct Closer {
        FsHandle h;
        ~Closer() { FsClose(h); }
    } closer{h};
    const std::int64_t fileSize = FsFileSize64(h);
    if (fileSize <= 0) {
        g.result = UnpackBadHeader;
        return g;
    }
    BYTE tail[8];
    WORD got = 0;
    if (fileSize < 8 || FsSeek64(h, fileSize - 8, 0) < 0 || (FsRead(h, tail, 8, got), LastFileError != 0 || got != 8)) {
        g.result = UnpackBadHeader;
        return g;
    }
    if (FsSeek64(h, static_cast<std::int64_t>(startOffset), 0) < 0 || LastFileError != 0) {
        g.result = UnpackBadHeader;
        return g;
    }

    std::vector<BYTE> buffer(static_cast<std::size_t>(std::min<std::int64_t>(HeaderBuffer, fileSize)));
    std::string target = targetPath ? targetPath : "";
    UnpackOutput output;
    auto d = std::make_unique<UnzipDriver>(progress);
    d->archive = h;
    d->testRun = testRun;
    d->output = testRun ? nullptr : &output;
    DWORD memberTime = 0;
    DecodeResult r = DecodeOk;
    bool crcOk = true;
    for (bool first = true;; first = false) {
        const std::int64_t position = FsTell64(h);
        const DWORD n = FsReadLong(h, buffer.data(), static_cast<DWORD>(buffer.size()));
        const std::size_t start = (LastFileError == 0) ? DataStart(buffer.data(), n) : 0;
        if (start == 0) {
            if (first)
                g.result = UnpackBadHeader;
            break;   // no further member: all done
        }
        const DWORD mtime = Long(buffer.data() + 4);
        memberTime = mtime != 0 ? UnixToDosTime(mtime, true) : FsGetFileTime(h);
        const std::int64_t dataStart = position + static_cast<std::int64_t>(start);
        if (FsSeek64(h, dataStart, 0) < 0 || LastFileError != 0) {
            r = DecodeInputExhausted;
            break;
        }
        if (first && !testRun) {
            if ((attributes & faDirectory) && (target.empty() || target.back() != '\\'))
                target += '\\';
            const std::size_t root = memberName ? UnpackRootLength(target, memberName) : 0;
            if (!target.empty() && target.back() == '\\') {
                g.result = MakeUnpackFolder(target, root, 0);
                return g;
            }
            if ((g.result = output.Create(target, root)) != UnpackOk)
                return g;
            output.SetAttributes(attributes);
        }
        if (first)
            d->reporter.Start();
        const std::int64_t packed = fileSize - dataStart - TrailerSize;
        d->BeginMember(static_cast<std::uint64_t>(std::max<std::int64_t>(packed, 0)), 32768);
        d->ExtendInput(TrailerSize);   // read through the bit reader behind the data
        r = Inflate(*d, false);
        if (r != DecodeOk)
            break;
        // The trailer follows the deflate data on the next byte boundary.
        d->AlignToByte();
        const DWORD trailerCrc = d->GetBits(16) | (static_cast<DWORD>(d->GetBits(16)) << 16);
        const DWORD trailerSize = d->GetBits(16) | (static_cast<DWORD>(d->GetBits(16)) << 16);
        if (d->InputOverrun()) {
            r = DecodeInputExhausted;
            break;
        }
        g.crc = ~d->crc;
        if (g.crc != trailerCrc) {
            crcOk = false;
            break;
        }
        // A member whose data ends before (or goes past) the size its trailer declares is broken,
        // even with a matching CRC.
        if (trailerSize != static_cast<DWORD>(d->bytesWritten)) {
            r = DecodeBadData;
            break;
        }
        if (FsSeek64(h, dataStart + static_cast<std::int64_t>(d->BytesConsumed()), 0) < 0)
            break;
    }
    if (g.result != UnpackOk)
        return g;
    if (!testRun)
        output.SetTime(memberTime);
    if (r != DecodeOk) {
        g.result = static_cast<UnpackResult>(r);
        return g;
    }
    if (!crcOk) {
        g.result = UnpackCrcError;
        return g;
    }
    if (d->reporter.Finish()) {
        g.result = UnpackCancelled;
        return g;
    }
    if (!testRun) {
        if (!output.Commit())
            g.result = UnpackWriteError;
    }
    return g;
}

}  // namespace gunzipdetail

UnpackResult UngzipFile(const char* archivePath, const char* targetPath, WORD attributes, std::uint64_t startOffset,
                        HWND progressWindow, WORD commandId, const char* memberName)
{
    return gunzipdetail::Ungzip(archivePath, targetPath, memberName, attributes, startOffset,
                                {progressWindow, commandId}, false)
        .result;
}

UnpackResult TestGzipFile(const char* archivePath, std::uint64_t startOffset, HWND progressWindow, WORD commandId,
                          DWORD& crc)
{
    const auto g =
        gunzipdetail::Ungzip(archivePath, nullptr, nullptr, 0, startOffset, {progressWindow, commandId}, true);
    crc = g.crc;
    return TestRunResult(g.result);
}
