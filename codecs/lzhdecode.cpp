// The LZH member header and the decoders of the accepted methods.
//
// Header (little-endian, offsets from the header's first byte):
//   0  size: levels 0/1 one byte (header length - 2), level 2 a 16-bit total length
//   1  levels 0/1: header checksum (not checked)
//   2  method id, 5 characters ("-lh5-")      7  compressed size (32)    11 original size (32)
//   15 time (32): DOS date-time, level 2 seconds since 1970               20 header level
//   levels 0/1: 21 name length n, 22 name, then the CRC-16 of the data when the header holds it;
//     level 1 ends its basic header with the size of the first extended header, and the
//     compressed size counts the extended headers, which lie before the data.
//   level 2: 21 the CRC-16 of the data; extended headers are part of the 16-bit header size.
#include "codecs/lzhdecode.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "codecs/bitinput.h"
#include "codecs/huffblock.h"
#include "codecs/lzhadaptive.h"
#include "codecs/slidewindow.h"
#include "codecs/unpackframe.h"

namespace kvcodecs {

// ---- constants ----
namespace {

constexpr std::size_t kMinimumHeader = 23;
constexpr std::uint32_t kInputBlock = 8192;
constexpr std::uint32_t kStoredPiece = 8192;

enum LzhEntry { kLh0 = 0, kLh1 = 1, kLh4 = 4, kLh5 = 5, kLz5 = 7, kLz4 = 8 };

// Slice k gives the CRC of a byte followed by k zero bytes, so that eight bytes fold into the
// running value with eight independent look-ups; slice 0 is the byte table.
using Crc16Slices = std::array<std::array<std::uint16_t, 256>, 8>;

constexpr Crc16Slices kCrc16Slices = [] {
    Crc16Slices t{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned r = i;
        for (int k = 0; k < 8; ++k)
            r = (r & 1) ? (r >> 1) ^ 0xA001 : r >> 1;
        t[0][i] = static_cast<std::uint16_t>(r);
    }
    for (std::size_t k = 1; k < t.size(); ++k)
        for (unsigned i = 0; i < 256; ++i)
            t[k][i] = static_cast<std::uint16_t>((t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF]);
    return t;
}();
constexpr const std::array<std::uint16_t, 256>& kCrc16Table = kCrc16Slices[0];

// Wraps the member's output and keeps the CRC-16 and the count of everything written.
class Crc16Output final : public DecodeOutput {
public:
    explicit Crc16Output(DecodeOutput& out) : out_(out) {}
    bool Write(std::span<const std::uint8_t> data) override
    {
        crc = Crc16Update(crc, data);
        written += data.size();
        return out_.Write(data);
    }
    std::uint16_t crc = 0;
    std::uint64_t written = 0;

private:
    DecodeOutput& out_;
};

// ---- header ----

UnpackResult ReadLevel1Extensions(std::span<const std::uint8_t> h, unsigned basicSize,
                                  std::uint64_t& extensions)
{
    // Each extended header ends with the size of the next one; a size of 0 ends the chain.
    std::size_t sizeAt = basicSize - 2;
    std::size_t start = basicSize;
    extensions = 0;
    for (;;) {
        if (sizeAt + 2 > h.size())
            return UnpackBadHeader;  // the chain leaves the header buffer
        const unsigned next = ReadLe16(&h[sizeAt]);
        if (next == 0)
            return UnpackOk;
        if (next < 3)
            return UnpackBadHeader;  // too short to hold its own next-size field
        extensions += next;
        sizeAt = start + next - 2;
        start += next;
    }
}

// The stored path: the directory (extended header 2, parts separated by 0xFF) and the file name
// (the base header's name, or extended header 1), walked as the listing walks them: from `at`,
// each extended header is a 16-bit size, a type and size - 3 bytes of data.
std::string StoredName(std::span<const std::uint8_t> h, unsigned level, unsigned headerLength)
{
    std::string dir, file;
    const unsigned nameLength = h[21];
    if (level < 2 && 22u + nameLength <= headerLength && 22u + nameLength <= h.size())
        file.assign(reinterpret_cast<const char*>(&h[22]), nameLength);
    std::size_t at = level == 2 ? 24 : (level == 1 && h[0] >= 24u + nameLength ? h[0] : h.size());
    const std::size_t limit = level == 2 ? std::min<std::size_t>(headerLength, h.size()) : h.size();
    while (at + 2 <= limit) {
        const unsigned size = ReadLe16(&h[at]);
        if (size < 3 || at + 2 + size > limit)
            break;
        const auto* data = reinterpret_cast<const char*>(&h[at + 3]);
        if (h[at + 2] == 0x01)
            file.assign(data, size - 3u);
        if (h[at + 2] == 0x02)
            dir.assign(data, size - 3u);
        at += size;
    }
    return StoredNameToAnsi(dir + file);
}

int FindMethod(const std::uint8_t* id)
{
    for (std::size_t i = 0; i < kLzhMethods.size(); ++i)
        if (std::memcmp(id, kLzhMethods[i], 5) == 0)
            return static_cast<int>(i);
    return -1;
}

// ---- decoders ----

// LArc's dictionary starts preset, so that early matches can copy runs and ramps.
void PresetLz5(SlideWindow& w)
{
    std::uint8_t* d = w.dict.data() + 18;
    for (unsigned c = 0; c < 256; ++c, d += 13)
        std::memset(d, static_cast<int>(c), 13);
    for (unsigned c = 0; c < 256; ++c)
        *d++ = static_cast<std::uint8_t>(c);
    for (unsigned c = 0; c < 256; ++c)
        *d++ = static_cast<std::uint8_t>(255 - c);
    std::memset(d, 0, 128);
    d += 128;
    std::memset(d, ' ', 110);
    static_assert(18 + 13 * 256 + 256 + 256 + 128 + 110 == 4096);
}

// -lz5-: a flag byte for every 8 items (bit 0 first, 1 = literal byte); a match is the low 8
// bits of a dictionary position, then its high 4 bits (upper nibble) and length - 3.
UnpackResult DecodeLz5(BitInput& in, SlideWindow& w)
{
    PresetLz5(w);
    unsigned flags = 0, flagsLeft = 0;
    while (!w.Done()) {
        in.Refill();
        if (flagsLeft == 0) {
            flags = in.GetNoRefill(8);
            flagsLeft = 8;
        }
        const bool literal = flags & 1;
        flags >>= 1;
        --flagsLeft;
        if (literal) {
            w.Literal(static_cast<std::uint8_t>(in.GetNoRefill(8)));
        } else {
            const unsigned low = in.GetNoRefill(8), high = in.GetNoRefill(8);
            const unsigned position = low | ((high & 0xF0) << 4);
            const std::uint32_t distance = (w.pos - position - 19) & 0xFFF;
            w.Match(distance, (high & 0x0F) + 3);
        }
        if (w.WriteFailed())
            return UnpackWriteError;
        if (in.Cancelled())
            return UnpackCancelled;
    }
    return UnpackOk;
}

}  // namespace

// ---- public functions ----

std::array<std::uint16_t, 256> MakeCrc16Table()
{
    return kCrc16Table;
}

std::uint16_t Crc16Update(std::uint16_t crc, std::span<const std::uint8_t> data)
{
    const std::uint8_t* p = data.data();
    std::size_t n = data.size();
    const Crc16Slices& t = kCrc16Slices;
    unsigned c = crc;
    for (; n >= 8; p += 8, n -= 8) {
        // The running value meets the first two bytes; each byte then goes through the slice of
        // the bytes that still follow it.
        const unsigned lo = (p[0] | (p[1] << 8)) ^ c;
        c = t[7][lo & 0xFF] ^ t[6][lo >> 8] ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^
            t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    }
    for (; n > 0; --n)
        c = t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    return static_cast<std::uint16_t>(c);
}

UnpackResult LzhReadHeader(DecodeInput& in, std::uint64_t offset, bool callerDirectory,
                           MemberInfo& m)
{
    std::array<std::uint8_t, kLzhHeaderBuffer> buffer{};
    if (!in.Seek(offset))
        return UnpackBadHeader;
    const std::int64_t got = in.Read(buffer);
    if (got < static_cast<std::int64_t>(kMinimumHeader))
        return UnpackBadHeader;
    const std::span<const std::uint8_t> h(buffer.data(), static_cast<std::size_t>(got));

    m = MemberInfo{};
    m.method = FindMethod(&h[2]);
    if (m.method < 0) {
        if (std::memcmp(&h[2], "-lhd-", 5) != 0 && !callerDirectory)
            return UnpackNotSupported;
        m.method = kLh0;
        m.directory = true;
    }
    m.directory = m.directory || callerDirectory;
    m.compressedSize = ReadLe32(&h[7]);
    m.originalSize = ReadLe32(&h[11]);
    const std::uint32_t time = ReadLe32(&h[15]);
    const unsigned level = h[20];

    if (level == 0 || level == 1) {
        const unsigned basicSize = h[0] + 2u;
        const unsigned nameLength = h[21];
        // The name must lie inside the header, and the header inside what was read.
        if (h[0] < 20u + nameLength || basicSize > h.size())
            return UnpackBadHeader;
        m.dosDateTime = time;
        const bool hasTail = h[0] >= 22u + nameLength;
        if (hasTail) {
            m.hasCrc = true;
            m.crc = ReadLe16(&h[22 + nameLength]);
        }
        std::uint64_t extensions = 0;
        if (level == 1 && hasTail) {
            if (UnpackResult r = ReadLevel1Extensions(h, basicSize, extensions); r != UnpackOk)
                return r;
            if (extensions > m.compressedSize)
                return UnpackBadHeader;
            m.compressedSize -= extensions;
        }
        m.dataStart = offset + basicSize + extensions;
    } else if (level == 2) {
        const unsigned size = ReadLe16(&h[0]);
        if (size < 24)
            return UnpackBadHeader;  // the fixed part alone is longer
        m.dosDateTime = UnixTimeToDosDateTime(time);
        m.hasCrc = true;
        m.crc = ReadLe16(&h[21]);
        m.dataStart = offset + size;
    } else {
        return UnpackBadHeader;
    }
    const unsigned headerLength = level == 2 ? ReadLe16(&h[0]) : h[0] + 2u;
    m.name = StoredName(h, level, headerLength);
    if (!m.directory && !(kLzhSupportedMethods & (1u << m.method)))
        return UnpackNotSupported;
    return UnpackOk;
}

UnpackResult LzhExtract(const char* archive, const char* target, WORD flags,
                        std::uint64_t headerOffset, HWND progressWindow, WORD commandId)
{
    return ExtractMember(ArchiveFormat::Lzh, archive, target, flags, headerOffset, progressWindow,
                         commandId);
}

UnpackResult LzhDecodeMember(DecodeInput& in, DecodeOutput& out, DecodeWatcher& watcher,
                             const MemberInfo& m, std::uint32_t& crc)
{
    Crc16Output checked(out);
    UnpackResult r = UnpackOk;
    if (!in.Seek(m.dataStart)) {
        r = UnpackReadError;
    } else if (m.method == kLh0 || m.method == kLz4) {
        r = LzhCopyStored(in, checked, watcher, m);
    } else {
        r = LzhDecodeSlide(in, checked, watcher, m);
    }
    crc = checked.crc;
    // A member that ends short of its original size is bad data, even where no CRC is stored.
    if (r == UnpackOk && checked.written != m.originalSize)
        r = UnpackBadHeader;
    return r;
}

// Entries 0 and 8: pieces of 8192 bytes; never more than the member's original size is written
// (a larger stored size is bad data).
UnpackResult LzhCopyStored(DecodeInput& in, DecodeOutput& out, DecodeWatcher& watcher,
                           const MemberInfo& m)
{
    if (m.compressedSize > m.originalSize)
        return UnpackBadHeader;
    const std::uint64_t size = m.compressedSize;
    std::vector<std::uint8_t> piece(kStoredPiece);
    std::uint64_t done = 0;
    while (done < size) {
        const std::uint32_t want =
            size - done < kStoredPiece ? static_cast<std::uint32_t>(size - done) : kStoredPiece;
        if (in.Read(std::span(piece.data(), want)) != want)
            return UnpackReadError;
        if (!out.Write(std::span(piece.data(), want)))
            return UnpackWriteError;
        done += want;
        if (watcher.BlockRead(done, size))
            return UnpackCancelled;
    }
    return UnpackOk;
}

// Entries 1, 4, 5 and 7: the sliding dictionary with the method's coding.
UnpackResult LzhDecodeSlide(DecodeInput& in, DecodeOutput& out, DecodeWatcher& watcher,
                            const MemberInfo& m)
{
    const unsigned dictBits = (m.method == kLh4 || m.method == kLh5) ? 13 : 12;
    SlideWindow window(out, 1u << dictBits, m.originalSize);
    BitInput bits(in, watcher, m.compressedSize, kInputBlock);
    UnpackResult r = UnpackOk;
    switch (m.method) {
    case kLh1:
        r = DecodeAdaptiveLh1(bits, window);
        break;
    case kLh4:
    case kLh5:
        r = DecodeHuffBlocks(bits, window, kLzhBlocks);
        break;
    case kLz5:
        r = DecodeLz5(bits, window);
        break;
    default:
        return UnpackNotSupported;
    }
    if (r != UnpackOk)
        return r;
    return window.Finish() ? UnpackOk : UnpackWriteError;
}

}  // namespace kvcodecs
