// The ARJ local file header and the decoders of methods 0 to 4.
//
// Local header (little-endian, offsets from the header id):
//   0 id 0xEA60   2 basic header size   4 first header size   5 version   6 minimum version
//   7 host system (2 = Unix: the time is seconds since 1970)   8 flags (bit 0: garbled)
//   9 method   10 file type (3 = directory)   12 time   16 compressed size   20 original size
//   24 CRC-32 of the original data
// Behind the basic header lie its own CRC (4 bytes) and a chain of extended headers, each a
// 16-bit size, its data and a 4-byte CRC; a size of 0 ends the chain and the data follows.
// Method 0 is stored; 1 to 3 are static Huffman blocks (huffblock.h) over a 26,624-byte
// dictionary; 4 is the fast mode with unary-prefixed lengths and positions.
#include "codecs/arjdecode.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "codecs/bitinput.h"
#include "codecs/huffblock.h"
#include "codecs/slidewindow.h"
#include "codecs/unpackframe.h"
#include "foundation/checksum.h"

namespace kvcodecs {

// ---- constants ----
namespace {

constexpr std::uint16_t kHeaderId = 0xEA60;
constexpr std::size_t kFixedHeader = 34;
constexpr unsigned kMaxBasicHeader = 2600;  // the largest basic header ARJ writes
constexpr std::uint32_t kInputBlock = 4096;
constexpr std::uint8_t kHostUnix = 2;
constexpr std::uint8_t kFlagGarbled = 0x01;
constexpr std::uint8_t kTypeDirectory = 3;

// Wraps the member's output and keeps the running CRC-32 of everything written.
class Crc32Output final : public DecodeOutput {
public:
    explicit Crc32Output(DecodeOutput& out) : out_(out) {}
    bool Write(std::span<const std::uint8_t> data) override
    {
        Crc32Update(data.data(), data.size(), crc);
        return out_.Write(data);
    }
    DWORD crc = 0xFFFFFFFFu;

private:
    DecodeOutput& out_;
};

// Runs one of the dictionary decoders over the member and writes the dictionary's rest.
template <typename Decode>
UnpackResult DecodeThroughWindow(DecodeInput& in, DecodeOutput& out, DecodeWatcher& watcher,
                                 const MemberInfo& m, Decode decode)
{
    SlideWindow window(out, kArjDictionary, m.originalSize);
    BitInput bits(in, watcher, m.compressedSize, kInputBlock);
    const UnpackResult r = decode(bits, window);
    if (r != UnpackOk)
        return r;
    return window.Finish() ? UnpackOk : UnpackWriteError;
}

// The stored path: the text behind the basic header's fixed part, up to its zero byte.
std::string StoredName(std::span<const std::uint8_t> basic)
{
    const std::size_t from = 4u + basic[4];
    if (from >= basic.size())
        return {};
    const auto* text = reinterpret_cast<const char*>(basic.data() + from);
    return StoredNameToAnsi(std::string_view(text, basic.size() - from));
}

}  // namespace

// ---- public functions ----

UnpackResult ArjReadHeader(DecodeInput& in, std::uint64_t offset, bool callerDirectory,
                           MemberInfo& m)
{
    std::array<std::uint8_t, 4 + kMaxBasicHeader> h{};
    if (!in.Seek(offset))
        return UnpackBadHeader;
    const std::int64_t got = in.Read(h);
    if (got < static_cast<std::int64_t>(kFixedHeader) || ReadLe16(&h[0]) != kHeaderId)
        return UnpackBadHeader;
    const unsigned basicSize = ReadLe16(&h[2]);
    if (basicSize < kFixedHeader - 4 || basicSize > kMaxBasicHeader)
        return UnpackBadHeader;
    const std::size_t basicRead =
        std::min<std::size_t>(4u + basicSize, static_cast<std::size_t>(got));

    // Skip the extended headers: size, data and CRC each, until a size of 0.
    std::uint64_t at = offset + 4 + basicSize + 4;
    for (;;) {
        std::array<std::uint8_t, 2> size{};
        if (!in.Seek(at) || in.Read(size) != 2)
            return UnpackBadHeader;
        const auto extended = static_cast<std::int16_t>(ReadLe16(size.data()));
        if (extended == 0)
            break;
        if (extended < 0)
            return UnpackBadHeader;
        at += 2 + static_cast<std::uint64_t>(extended) + 4;
    }

    m = MemberInfo{};
    m.method = h[9];
    m.dataStart = at + 2;
    m.compressedSize = ReadLe32(&h[16]);
    m.originalSize = ReadLe32(&h[20]);
    m.hasCrc = true;
    m.crc = ReadLe32(&h[24]);
    const std::uint32_t time = ReadLe32(&h[12]);
    m.dosDateTime = h[7] == kHostUnix ? UnixTimeToDosDateTime(time) : time;
    m.directory = h[10] == kTypeDirectory || callerDirectory;
    m.name = StoredName(std::span<const std::uint8_t>(h.data(), basicRead));
    if (m.method > 31 || !(kArjSupportedMethods & (1u << m.method)))
        return UnpackNotSupported;
    if (h[8] & kFlagGarbled)
        return UnpackEncrypted;
    return UnpackOk;
}

UnpackResult ArjExtract(const char* archive, const char* target, WORD flags,
                        std::uint64_t headerOffset, HWND progressWindow, WORD commandId)
{
    return ExtractMember(ArchiveFormat::Arj, archive, target, flags, headerOffset, progressWindow,
                         commandId);
}

UnpackResult ArjDecodeMember(DecodeInput& in, DecodeOutput& out, DecodeWatcher& watcher,
                             const MemberInfo& m, std::uint32_t& crc)
{
    Crc32Output checked(out);
    UnpackResult r = UnpackOk;
    if (!in.Seek(m.dataStart)) {
        r = UnpackReadError;
    } else if (m.method == 0) {
        r = ArjCopyStored(in, checked, watcher, m);
    } else if (m.method == 4) {
        r = ArjDecodeMethod4(in, checked, watcher, m);
    } else {
        r = ArjDecodeMethods1To3(in, checked, watcher, m);
    }
    crc = ~checked.crc;
    return r;
}

// Method 0: pieces of 4096 bytes aligned to the archive's 4096-byte boundaries; never more than
// the member's original size is written (a larger stored size is bad data).
UnpackResult ArjCopyStored(DecodeInput& in, DecodeOutput& out, DecodeWatcher& watcher,
                           const MemberInfo& m)
{
    if (m.compressedSize > m.originalSize)
        return UnpackBadHeader;
    std::vector<std::uint8_t> piece(kInputBlock);
    std::uint64_t done = 0;
    std::uint32_t want = kInputBlock - static_cast<std::uint32_t>(m.dataStart % kInputBlock);
    while (done < m.compressedSize) {
        if (want > m.compressedSize - done)
            want = static_cast<std::uint32_t>(m.compressedSize - done);
        if (in.Read(std::span(piece.data(), want)) != want)
            return UnpackReadError;
        if (watcher.BlockRead(done + want, m.compressedSize))
            return UnpackCancelled;
        if (!out.Write(std::span(piece.data(), want)))
            return UnpackWriteError;
        done += want;
        want = kInputBlock;
    }
    return UnpackOk;
}

// Methods 1 to 3: static Huffman blocks (huffblock.h).
UnpackResult ArjDecodeMethods1To3(DecodeInput& in, DecodeOutput& out, DecodeWatcher& watcher,
                                  const MemberInfo& m)
{
    return DecodeThroughWindow(in, out, watcher, m, [](BitInput& bits, SlideWindow& w) {
        return DecodeHuffBlocks(bits, w, kArjBlocks);
    });
}

// Method 4: a length in a unary-prefixed code (0 = literal), then a position in another.
UnpackResult ArjDecodeMethod4(DecodeInput& in, DecodeOutput& out, DecodeWatcher& watcher,
                              const MemberInfo& m)
{
    return DecodeThroughWindow(in, out, watcher, m, [](BitInput& bits, SlideWindow& w) {
        while (!w.Done()) {
            bits.Refill();
            // Length: up to 7 one bits adding 1, 2, 4, ...; a 0 ends the prefix; then as many bits.
            unsigned ones = 0, sum = 0;
            while (ones < 7 && bits.GetNoRefill(1))
                sum += 1u << ones++;
            sum += bits.GetNoRefill(ones);
            if (sum == 0) {
                w.Literal(static_cast<std::uint8_t>(bits.GetNoRefill(8)));
            } else {
                // Position: up to 4 one bits adding 512, 1024, ...; a 0 ends it; then 9 + ones
                // bits.
                unsigned pones = 0, distance = 0;
                while (pones < 4 && bits.GetNoRefill(1))
                    distance += 512u << pones++;
                distance += bits.GetNoRefill(9 + pones);
                static_assert(512 + 1024 + 2048 + 4096 + 8191 < kArjDictionary,
                              "every distance fits");
                w.Match(distance, sum + 2);
            }
            if (w.WriteFailed())
                return UnpackWriteError;
            if (bits.Cancelled())
                return UnpackCancelled;
        }
        return UnpackOk;
    });
}

}  // namespace kvcodecs
