// Archive type detection: signatures at the start of the file, archives appended to DOS and
// Windows executables (self-extractors), and the extension zip as the last resort.
#include "archive/arctype.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/checksum.h"
#include "foundation/general.h"
#include "archive/arcfile.h"

// Names the packer of a file from its first bytes and notes where the archive begins in it.
// DetectArchiveType reads the head once and tries the signatures in a fixed order; an "MZ" head
// goes on to FindEmbeddedArchive, which looks right behind the image, then in the tail for a ZIP
// end record, then through the file in chunks. GetArchiveType and IsMultiVolumeArchive run the
// same detection and keep one half of its answer. EmbeddedArchiveOffset is shared by all of them:
// a kind other than ZIP overwrites it, while a ZIP or no result leaves the earlier value, so read
// it before the next detection.
std::uint64_t EmbeddedArchiveOffset = 0;

// ---- constants ----

namespace {

constexpr BYTE rarSignature[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
constexpr char aceSignature[] = "**ACE**";
// Kept apart from the array, whose sizeof is 8 because it counts the closing zero.
constexpr std::size_t aceSignatureLength = 7;

// The executable scan: the tail read for a ZIP end record, and the chunks of the forward scan.
// Each later chunk starts with the last bytes of the one before, so that a header lying across
// two chunks is still seen whole.
constexpr std::uint32_t tailWindow = 16384;
constexpr std::uint32_t scanBufferSize = 62888;
// The longest ARJ header that IsArjHeaderAt accepts takes 2600 + 8 = 2608 bytes, so 2612 carried
// bytes hold one that the chunk's end cut. Raising that limit needs a larger carry.
constexpr std::uint32_t scanCarry = 2612;
constexpr std::uint32_t scanStep = scanBufferSize - scanCarry;   // 60276
// Eight chunks cover 62888 + 7 * 60276 = 484820 bytes; the scan does not see an archive that
// starts further in.
constexpr int scanChunks = 8;
constexpr std::uint32_t embeddedProbeSize = DetectBufferSize + 1;

// ---- helpers ----

using arcfile::Dword;
using arcfile::Word;

bool BytesAt(std::span<const BYTE> buf, std::size_t pos, const void* pattern, std::size_t length)
{
    return pos + length <= buf.size() && std::memcmp(buf.data() + pos, pattern, length) == 0;
}

bool IsDriveRoot(const char* path)
{
    std::size_t length = std::strlen(path);
    // "C:" and "C:\" match, "C:\a" is too long. With a single character path[1] is the terminating
    // zero, so the index is valid.
    return length > 0 && length <= 3 && path[1] == ':';
}

// The first position in buf[0, limit) where the whole pattern lies, or -1.
long FindFirst(const BYTE* buf, long limit, const void* pattern, std::size_t length, long from = 0)
{
    // The limit can be negative when a chunk is short; it must be caught here, before the
    // difference is turned into an unsigned length.
    if (limit <= from || std::size_t(limit - from) < length)
        return -1;
    const void* hit = memmem(buf + from, std::size_t(limit - from), pattern, length);
    return hit ? static_cast<const BYTE*>(hit) - buf : -1;
}

// An ARJ header candidate: the basic header size is sane and the CRC behind it matches.
bool IsArjHeaderAt(const BYTE* buf, long count, long p)
{
    WORD size = Word(buf + p + 2);
    // The 8 is two id bytes, two size bytes and the four CRC bytes behind the header: size 30 at p
    // = 100 needs count to be at least 138. The test comes first because the CRC step reads all of
    // that.
    if (size < 20 || size > 2600 || p + 8 + long(size) > count)
        return false;
    DWORD crc = 0xFFFFFFFF;
    Crc32Update(buf + p + 4, size, crc);
    return ~crc == Dword(buf + p + 4 + size);
}

// The candidates of one scan chunk; the smallest file offset wins, on a tie the earlier kind in
// the order LZH, RAR, ARJ, ACE.
PackerTypeCode ScanChunk(const BYTE* buf, long count, bool firstChunk, std::uint64_t base,
                         std::uint64_t& offset)
{
    struct Candidate { PackerTypeCode type; std::int64_t at; };
    Candidate found[4] = {{PackerLzh, -1}, {PackerRar, -1}, {PackerArj, -1}, {PackerAce, -1}};

    long lzhLimit = firstChunk ? count - 2616 : count - 4;
    // The "-" found is byte 2 of a header, so the header starts at p - 2. Program code may hold
    // "-l" by chance; such a hit fails IsLzhHeader and the search resumes one byte on.
    for (long p = FindFirst(buf, lzhLimit, "-l", 2, 3); p >= 0; p = FindFirst(buf, lzhLimit, "-l", 2, p + 1)) {
        if (p + 4 < count && buf[p + 4] == '-' &&
            IsLzhHeader(std::span<const BYTE>(buf + p - 2, std::size_t(count - (p - 2))))) {
            found[0].at = std::int64_t(base) + p - 2;
            break;
        }
    }
    long rar = FindFirst(buf, count - 7, rarSignature, 3);
    while (rar >= 0 && (rar + 7 > count || std::memcmp(buf + rar, rarSignature, 7) != 0))
        rar = FindFirst(buf, count - 7, rarSignature, 3, rar + 1);
    if (rar >= 0)
        found[1].at = std::int64_t(base) + rar;
    static constexpr BYTE arjId[2] = {0x60, 0xEA};
    for (long p = FindFirst(buf, count - 4, arjId, 2); p >= 0; p = FindFirst(buf, count - 4, arjId, 2, p + 1)) {
        if (IsArjHeaderAt(buf, count, p)) {
            found[2].at = std::int64_t(base) + p;
            break;
        }
    }
    long ace = FindFirst(buf, count - 4, aceSignature, aceSignatureLength);
    // The signature lies 7 bytes into the header. A hit at position 5 of the file would put the
    // start at -2 and is dropped.
    if (ace >= 0 && std::int64_t(base) + ace >= 7)
        found[3].at = std::int64_t(base) + ace - 7;

    PackerTypeCode result = PackerNone;
    std::int64_t best = -1;
    for (const Candidate& c : found) {
        if (c.at >= 0 && (best < 0 || c.at < best)) {
            best = c.at;
            result = c.type;
        }
    }
    if (result != PackerNone)
        offset = std::uint64_t(best);
    return result;
}

// What lies right behind the executable's image.
PackerTypeCode TestImageEnd(std::span<const BYTE> at, std::uint64_t& offset)
{
    static constexpr BYTE localHeader[4] = {'P', 'K', 3, 4};
    static constexpr BYTE arjId[2] = {0x60, 0xEA};
    // For a ZIP one byte behind the image, offset stays at the image end; DetectArchiveType does
    // not store a ZIP's offset.
    if (BytesAt(at, 0, localHeader, 4) || BytesAt(at, 1, localHeader, 4))
        return PackerZip;
    if (BytesAt(at, 0, arjId, 2))
        return PackerArj;
    // offset arrives as the image end, so only the gap is added: 1124 becomes 1126 here.
    if (BytesAt(at, 2, arjId, 2)) {
        offset += 2;
        return PackerArj;
    }
    if (IsLzhHeader(at))
        return PackerLzh;
    if (BytesAt(at, 7, aceSignature, aceSignatureLength))
        return PackerAce;
    if (BytesAt(at, 0, rarSignature, sizeof rarSignature))
        return PackerRar;
    if (at.size() > 1 && IsLzhHeader(at.subspan(1))) {
        offset += 1;
        return PackerLzh;
    }
    // The loosest test, two bytes at any of up to 33 positions, comes last so that the kinds above
    // are recognised first. The span must hold at least 2 bytes or the subtraction wraps;
    // FindEmbeddedArchive passes 4 or more.
    std::size_t last = std::min<std::size_t>(32, at.size() - 2);
    for (std::size_t pos = 0; pos <= last; ++pos) {
        if (BytesAt(at, pos, arjId, 2)) {
            offset += pos;
            return PackerArj;
        }
    }
    return PackerNone;
}

// A new-style executable may carry a ZIP whose local headers do not follow the image directly:
// its end record lies in the last 16 KB.
bool HasZipEndRecordInTail(FsHandle file)
{
    std::int64_t size = FsFileSize64(file);
    if (LastFileError != 0)
        return false;
    std::int64_t start = std::max<std::int64_t>(0, size - tailWindow);
    std::vector<BYTE> tail(tailWindow);
    std::uint32_t got = 0;
    if (!arcfile::Seek(file, start) || !arcfile::Read(file, tail.data(), tailWindow, got) || got < 22)
        return false;
    // An end record has 22 fixed bytes, so a full 16384-byte tail is searched from position 16362
    // backwards.
    for (long pos = long(got) - 22; pos >= 0; --pos) {
        if (tail[pos] == 'P' && tail[pos + 1] == 'K' && tail[pos + 2] == 5 && tail[pos + 3] == 6)
            return true;
    }
    return false;
}

PackerTypeCode ScanExecutable(FsHandle file, std::uint64_t& offset)
{
    std::vector<BYTE> buf(scanBufferSize);
    if (!arcfile::Seek(file, 0))
        return PackerNone;
    std::uint32_t count = 0;
    for (int chunk = 0; chunk < scanChunks; ++chunk) {
        std::uint32_t carried = 0;
        std::uint32_t want = scanBufferSize;
        if (chunk > 0) {
            // After the move buf[0] stands for file offset chunk * scanStep, the base given to
            // ScanChunk. This relies on the chunk before having been full, which the break below
            // ensures.
            std::memmove(buf.data(), buf.data() + scanStep, scanCarry);
            carried = scanCarry;
            want = scanStep;
        }
        std::uint32_t got = 0;
        if (!arcfile::Read(file, buf.data() + carried, want, got))
            return PackerNone;
        count = carried + got;
        PackerTypeCode found = ScanChunk(buf.data(), long(count), chunk == 0,
                                         std::uint64_t(chunk) * scanStep, offset);
        if (found != PackerNone)
            return found;
        if (got < want)
            break;
    }
    return PackerNone;
}

} // namespace

// ---- signature helpers ----

bool IsLzhHeader(std::span<const BYTE> h)
{
    if (h.size() < 22)
        return false;
    // Level 2 keeps a 16-bit header size and no checksum; levels 0 and 1 an 8-bit size.
    if (h[20] == 2 ? Word(&h[0]) < 22 : h[0] < 22)
        return false;
    if (h[20] != 2) {
        // The first byte counts what follows the first two: 36 gives end 38, and bytes 2 to 37 are
        // summed modulo 256 against h[1]. A header running past the span is refused, so callers
        // must pass it whole.
        std::size_t end = std::size_t(h[0]) + 2;
        if (end > h.size())
            return false;
        BYTE sum = 0;
        for (std::size_t i = 2; i < end; ++i)
            sum = BYTE(sum + h[i]);
        if (sum != h[1])
            return false;
    }
    // Bytes 4 and 5 stay open, so "-lh5-" and "-lzs-" both pass.
    return h[2] == '-' && h[3] == 'l' && h[6] == '-';
}

DWORD TarHeaderChecksum(std::span<const BYTE, TarBlockSize> block)
{
    // The checksum field, bytes 148 to 155, counts as eight blanks: 8 * 32 = 256.
    DWORD sum = 256;
    for (std::size_t i = 0; i < 148; ++i)
        sum += block[i];
    for (std::size_t i = 156; i < TarBlockSize; ++i)
        sum += block[i];
    return sum;
}

bool IsTarHeader(std::span<const BYTE, TarBlockSize> block)
{
    for (std::size_t i = 148; i < 155; ++i) {
        BYTE c = block[i];
        if (c != 0 && c != ' ' && (c < '0' || c > '7'))
            return false;
    }
    // The ninth byte stays zero and ends the text even when all eight field bytes are digits.
    char field[9] = {};
    std::memcpy(field, block.data() + 148, 8);
    std::int64_t stored = OctalStrToInt(field);
    std::int64_t sum = TarHeaderChecksum(block);
    // The second form accepts a sum made with the checksum field counted as zeros instead of
    // blanks.
    return stored == sum || stored == sum - 256;
}

bool IsZeroBlock(std::span<const BYTE, TarBlockSize> block)
{
    return std::all_of(block.begin(), block.end(), [](BYTE b) { return b == 0; });
}

// ---- detection ----

PackerTypeCode FindEmbeddedArchive(std::span<const BYTE> header, FsHandle file, std::uint64_t& offset)
{
    if (header.size() < 26)
        return PackerNone;
    bool newStyle = Word(&header[24]) >= 0x28;
    WORD lastPageBytes = Word(&header[2]);
    // The page count includes a partly filled last page: 3 pages with 100 bytes in the last end at
    // 2 * 512 + 100 = 1124, with 0 at 1536.
    WORD pages = Word(&header[4]);
    std::int64_t imageEnd = lastPageBytes == 0 ? std::int64_t(pages) * 512
                                               : (std::int64_t(pages) - 1) * 512 + lastPageBytes;
    PackerTypeCode result = PackerNone;
    // A page count of 0 gives zero or a negative end; the image-end test is then skipped and the
    // later searches still run.
    if (imageEnd > 0 && arcfile::Seek(file, imageEnd)) {
        offset = std::uint64_t(imageEnd);
        std::vector<BYTE> probe(embeddedProbeSize);
        std::uint32_t got = 0;
        if (arcfile::Read(file, probe.data(), embeddedProbeSize, got) && got >= 4)
            result = TestImageEnd(std::span<const BYTE>(probe.data(), got), offset);
    }
    if (result == PackerNone && newStyle && HasZipEndRecordInTail(file))
        result = PackerZip;
    if (result == PackerNone)
        result = ScanExecutable(file, offset);
    return result;
}

PackerTypeCode DetectArchiveType(const char* name, BYTE& volumeFlag)
{
    // These paths return before volumeFlag is written, so callers must initialise it.
    if (IsTripleBackslashPath(name) || IsDriveRoot(name))
        return PackerNone;
    volumeFlag = VolumeNone;
    std::string path = name;
    if (!path.empty() && path.back() == '\\')
        path.pop_back();

    FsHandle file = FsOpen(path.c_str(), fmOpenRead);
    if (LastFileError != 0)
        return PackerNone;
    BYTE buf[DetectBufferSize + 1] = {};
    std::uint32_t n = 0;
    if (!arcfile::Read(file, buf, DetectBufferSize, n)) {
        FsClose(file);
        return PackerNone;
    }
    std::span<const BYTE> head(buf, n);
    std::uint64_t offset = 0;
    PackerTypeCode result = PackerNone;

    if (n > 10 && buf[0] == 'P' && buf[1] == 'K' &&
        ((buf[2] == 3 && buf[3] == 4) || (buf[2] == '0' && buf[3] == '0'))) {
        result = PackerZip;
    } else if (n > 10 && buf[0] == 'P' && buf[1] == 'K' && buf[2] == 7 && buf[3] == 8) {
        result = PackerZip;
        volumeFlag = VolumeFirst;
    } else if (n > 10 && buf[0] == 0x60 && buf[1] == 0xEA && buf[10] == 2) {
        result = PackerArj;
        if (buf[8] & 0x04)
            volumeFlag = VolumeFirst;
    } else if (n > 10 && IsLzhHeader(head)) {
        result = PackerLzh;
    } else if (n > 10 && std::memcmp(buf, "-com-", 5) == 0) {
        // An LZH archive behind a small loader; nothing else is looked for in such a file.
        const BYTE* zero = static_cast<const BYTE*>(std::memchr(buf + 5, 0, n - 5));
        // Without a zero byte p becomes n, which fails the next test.
        std::size_t p = zero ? std::size_t(zero - buf) + 1 : n;
        if (p + 10 < n && IsLzhHeader(head.subspan(p))) {
            result = PackerLzh;
            offset = p;
        }
    } else if (n > 10 && std::memcmp(buf, rarSignature, sizeof rarSignature) == 0) {
        result = PackerRar;
    } else if (n > 4 && buf[0] == 'U' && buf[1] == 'C' && buf[2] == '2' && buf[3] == 0x1A) {
        result = PackerUc2;
    } else if (n > 2 && buf[0] == 0x1F && buf[1] == 0x8B) {
        result = PackerGz;
    } else if (n >= TarBlockSize && IsTarHeader(std::span<const BYTE, TarBlockSize>(buf, TarBlockSize)) &&
               (!IsZeroBlock(std::span<const BYTE, TarBlockSize>(buf, TarBlockSize)) || n == TarBlockSize)) {
        // A block of zeros gets here only when exactly one block was read.
        result = PackerTar;
    } else if (n >= 14 && std::memcmp(buf + 7, aceSignature, aceSignatureLength) == 0) {
        result = PackerAce;
    } else if (n > 2 && buf[0] == 'M' && buf[1] == 'Z') {
        // This branch ends the chain: an executable without an archive gives PackerNone even when
        // its name ends in "zip".
        result = FindEmbeddedArchive(head, file, offset);
    } else if (const char* dot = StrRScanDbcs(path.c_str(), '.'); dot && CompareTextLower(dot + 1, "zip") == 0) {
        result = PackerZip;
        // Tells the caller that only the name spoke for ZIP; even an empty file gets here.
        volumeFlag = VolumeByName;
    }

    FsClose(file);
    // An archive at the very start stores 0, which clears the offset of an earlier self-extractor.
    if (result != PackerNone && result != PackerZip)
        EmbeddedArchiveOffset = offset;
    return result;
}

PackerTypeCode GetArchiveType(const char* name)
{
    BYTE volumeFlag = 0;
    return DetectArchiveType(name, volumeFlag);
}

bool IsMultiVolumeArchive(const char* name)
{
    // A full detection, so this query too can overwrite EmbeddedArchiveOffset.
    BYTE volumeFlag = 0;
    DetectArchiveType(name, volumeFlag);
    return volumeFlag != VolumeNone;
}
