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
// Tree layout: nodes 0..kNodes-1 ordered by count, the root last; son[n] is the left child (the
// right child is son[n] + 1), or kNodes + character for a leaf; parent[] is indexed by node and,
// from kNodes on, by leaf.
#include "codecs/lzhadaptive.h"

#include <array>
#include <cstring>
#include <memory>

namespace kvcodecs {

namespace {

constexpr unsigned kChars = 256 + 60 - 2;   // literals and match lengths 3..60
constexpr unsigned kNodes = 2 * kChars - 1;
constexpr unsigned kRoot = kNodes - 1;
constexpr std::uint32_t kMaxCount = 0x8000;
constexpr unsigned kMatchBias = 253;
static_assert(kChars == 314);

// The fixed prefix code of the position's high 6 bits: how many of the 64 codes have each
// length, shortest first; codes are assigned in order (canonical).
constexpr std::array<std::pair<unsigned, unsigned>, 6> kPositionCodeGroups{
    {{1, 3}, {3, 4}, {8, 5}, {12, 6}, {24, 7}, {16, 8}}};

struct PositionTable {
  std::array<std::uint8_t, 256> high{};
  std::array<std::uint8_t, 256> length{};
};

constexpr PositionTable MakePositionTable() {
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

class AdaptiveTree {
 public:
  AdaptiveTree() {
    for (unsigned i = 0; i < kChars; ++i) {
      count_[i] = 1;
      son_[i] = i + kNodes;
      parent_[i + kNodes] = i;
    }
    for (unsigned i = 0, j = kChars; j <= kRoot; i += 2, ++j) {
      count_[j] = count_[i] + count_[i + 1];
      son_[j] = i;
      parent_[i] = parent_[i + 1] = j;
    }
    count_[kNodes] = 0xFFFF;  // sentinel: no node ever passes it
    parent_[kRoot] = 0;
  }

  // Walks from the root to a leaf, one bit per level, and updates the tree.
  unsigned DecodeChar(BitInput& in) {
    unsigned c = son_[kRoot];
    while (c < kNodes) {
      if (in.Available() == 0) in.Refill();
      c = son_[c + in.GetNoRefill(1)];
    }
    c -= kNodes;
    Update(c);
    return c;
  }

 private:
  void Update(unsigned c) {
    if (count_[kRoot] == kMaxCount) Rebuild();
    c = parent_[c + kNodes];
    do {
      const std::uint32_t k = ++count_[c];
      unsigned l = c + 1;
      if (k > count_[l]) {
        // Swap the node with the last one that still has a smaller count.
        while (k > count_[++l]) {
        }
        --l;
        count_[c] = count_[l];
        count_[l] = k;
        const unsigned i = son_[c];
        parent_[i] = l;
        if (i < kNodes) parent_[i + 1] = l;
        const unsigned j = son_[l];
        son_[l] = i;
        parent_[j] = c;
        if (j < kNodes) parent_[j + 1] = c;
        son_[c] = j;
        c = l;
      }
      c = parent_[c];
    } while (c != 0);
  }

  void Rebuild() {
    // Gather the leaves at the front with halved counts.
    unsigned j = 0;
    for (unsigned i = 0; i < kNodes; ++i) {
      if (son_[i] >= kNodes) {
        count_[j] = (count_[i] + 1) / 2;
        son_[j] = son_[i];
        ++j;
      }
    }
    // Join pairs into inner nodes, each inserted where its count keeps the order.
    for (unsigned i = 0, n = kChars; n < kNodes; i += 2, ++n) {
      const std::uint32_t f = count_[i] + count_[i + 1];
      unsigned k = n;
      while (k > 0 && f < count_[k - 1]) --k;
      std::memmove(&count_[k + 1], &count_[k], (n - k) * sizeof(count_[0]));
      count_[k] = f;
      std::memmove(&son_[k + 1], &son_[k], (n - k) * sizeof(son_[0]));
      son_[k] = i;
    }
    for (unsigned i = 0; i < kNodes; ++i) {
      const unsigned k = son_[i];
      parent_[k] = i;
      if (k < kNodes) parent_[k + 1] = i;
    }
  }

  std::array<std::uint32_t, kNodes + 1> count_{};
  std::array<unsigned, kNodes> son_{};
  std::array<unsigned, kNodes + kChars> parent_{};
};

}  // namespace

UnpackResult DecodeAdaptiveLh1(BitInput& in, SlideWindow& window) {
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
      window.Match(position, c - kMatchBias);
    }
    if (window.WriteFailed()) return UnpackWriteError;
    if (in.Cancelled()) return UnpackCancelled;
  }
  return UnpackOk;
}

}  // namespace kvcodecs
