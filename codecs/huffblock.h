// The static Huffman block decoder shared by LZH -lh4-/-lh5- and ARJ methods 1 to 3.
//
// Format (both archivers use the same block coding, with their own position code count):
//   block     := count:16  precode  charlens  poslens  code{count}     (count 0 means 65536)
//   precode   := n:5, then n lengths: 3 bits, 7 continued by one 1 bit per extra unit and a 0;
//                after the third length a 2-bit run of zero lengths; n = 0: a single symbol in 5
//                bits
//   charlens  := n:9, then n items in the precode: 0 = one zero, 1 = 3 + 4 bits zeros,
//                2 = 20 + 9 bits zeros, k >= 3 = length k - 2; n = 0: a single symbol in 9 bits
//   poslens   := like precode with `pbit` count bits, `np` codes and no zero run
//   code      := char < 256: literal; char >= 256: match of char - 253 bytes at a distance of
//                position p: 0 for p = 0, else 2^(p-1) + (p - 1) further bits
// Codes are canonical (shorter codes first, then by symbol), at most 16 bits, sent MSB first.
//
// Decode-table entry (32 bits): bits 0-15 symbol, bits 16-23 code length, bit 31 set when bits
// 0-15 instead give the start of a second-level table indexed by the next 16 - tableBits bits.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "codecs/bitinput.h"
#include "codecs/decodeio.h"
#include "codecs/slidewindow.h"

namespace kvcodecs {

inline constexpr unsigned kMaxCodeLength = 16;

class HuffmanTable {
public:
    // Builds the table for canonical code lengths. False when a length exceeds 16 or the lengths do
    // not form a complete prefix code (over-subscribed or with holes): such a table is bad data.
    [[nodiscard]] bool Build(std::span<const std::uint8_t> lengths, unsigned tableBits);
    // Every bit pattern decodes to one symbol that takes no bits (the format's "count 0" case).
    void BuildSingle(std::uint16_t symbol, unsigned tableBits);

    // Decodes one symbol; needs at least 16 bits available.
    std::uint16_t Decode(BitInput& in) const
    {
        std::uint32_t e = entries_[in.Peek(tableBits_)];
        if (e & kSubtable)
            e = entries_[(e & 0xFFFF) + in.PeekAfter(tableBits_, kMaxCodeLength - tableBits_)];
        in.Skip((e >> 16) & 0xFF);
        return static_cast<std::uint16_t>(e & 0xFFFF);
    }

    // The same on a fast loop's bits (BitInput::Local), for a table built with TableBits.
    template <unsigned TableBits>
    std::uint16_t Decode(std::uint64_t& bitbuf, unsigned& bits) const
    {
        std::uint32_t e = entries_[bitbuf >> (64 - TableBits)];
        if (e & kSubtable)
            e = entries_[(e & 0xFFFF) + ((bitbuf << TableBits) >> (64 - (kMaxCodeLength - TableBits)))];
        const unsigned length = (e >> 16) & 0xFF;
        bitbuf <<= length;
        bits -= length;
        return static_cast<std::uint16_t>(e & 0xFFFF);
    }

private:
    static constexpr std::uint32_t kSubtable = 0x80000000u;
    // Worst case: a 12-bit main table and 510 symbols each opening a 16-entry subtable.
    static constexpr std::size_t kMaxEntries = 4096 + 510 * 16;

    std::array<std::uint32_t, kMaxEntries> entries_{};
    unsigned tableBits_ = 8;
};

// Block coding parameters: LZH -lh4-/-lh5- use 14 position codes with a 4-bit count, ARJ 17 with a
// 5-bit count.
struct HuffBlockFormat {
    unsigned positionCodes;
    unsigned positionCountBits;
};
inline constexpr HuffBlockFormat kLzhBlocks{14, 4};
inline constexpr HuffBlockFormat kArjBlocks{17, 5};

// Decodes blocks into the window until the original size is reached. Returns UnpackOk,
// UnpackBadHeader, UnpackWriteError or UnpackCancelled.
UnpackResult DecodeHuffBlocks(BitInput& in, SlideWindow& window, const HuffBlockFormat& format);

}  // namespace kvcodecs
