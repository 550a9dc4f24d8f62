// The -lh1- decoder.
//
// Format: a stream of codes in an adaptive Huffman code over 314 characters (256 literals and the
// match lengths 3 to 60, as character 253 + length). The code tree starts with every character
// at count 1 and is updated after every character: the leaf's count and those of its ancestors go
// up by one, and a node whose count passes its right neighbour's swaps places with the last node of
// its old count, so the node list stays ordered by count (the sibling property). When the root's
// count reaches 0x8000 every count is halved (rounded up) and the tree is rebuilt.
// A match is followed by its position in 12 bits: the high 6 bits in a fixed prefix code of 3 to
// 8 bits (64 codes), then the low 6 bits plain; the source lies at dictionary position -
// position - 1.
//
#include "codecs/lzhadaptive.h"

#include <memory>

namespace kvcodecs {

namespace {

// The fixed prefix code of the position's high 6 bits: how many of the 64 codes have each
// length, shortest first; codes are assigned in order (canonical).
constexpr std::array<std::pair<unsigned, unsigned>, 6> kPositionCodeGroups{
    {{1, 3}, {3, 4}, {8, 5}, {12, 6}, {24, 7}, {16, 8}}};

struct PositionTable {
    std::array<std::uint8_t, 256> high{};
    std::array<std::uint8_t, 256> length{};
};

constexpr PositionTable MakePositionTable()
{
    PositionTable t;
    unsigned index = 0, code = 0;
    for (auto [count, length] : kPositionCodeGroups) {
        for (unsigned k = 0; k < count; ++k, ++code) {
            for (unsigned i = 0; i < (1u << (8 - length)); ++i, ++index) {
                t.high[index] = static_cast<std::uint8_t>(code);
                t.length[index] = static_cast<std::uint8_t>(length);
            }
        }
    }
    return t;
}
constexpr PositionTable kPositionTable = MakePositionTable();
static_assert(kPositionTable.high[255] == 63 && kPositionTable.length[255] == 8,
              "the position code fills the 8-bit space exactly");

}  // namespace

UnpackResult DecodeAdaptiveLh1(BitInput& in, SlideWindow& window)
{
    auto tree = std::make_unique<AdaptiveTree>();
    while (!window.Done()) {
        in.Refill();
        const unsigned c = tree->DecodeChar(in);
        if (c < 256) {
            window.Literal(static_cast<std::uint8_t>(c));
        } else {
            in.Refill();
            const unsigned index = in.Peek(8);
            in.Skip(kPositionTable.length[index]);
            const std::uint32_t position = (kPositionTable.high[index] << 6) | in.GetNoRefill(6);
            window.Match(position, c - kLh1MatchBias);
        }
        if (window.WriteFailed())
            return UnpackWriteError;
        if (in.Cancelled())
            return UnpackCancelled;
    }
    return UnpackOk;
}

}  // namespace kvcodecs
