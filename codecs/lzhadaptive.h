// The -lh1- decoder: LZ77 over a 4096-byte dictionary with adaptive Huffman characters.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "codecs/bitinput.h"
#include "codecs/decodeio.h"
#include "codecs/slidewindow.h"

namespace kvcodecs {

inline constexpr unsigned kLh1Chars = 256 + 60 - 2;  // literals and match lengths 3..60
inline constexpr unsigned kLh1Nodes = 2 * kLh1Chars - 1;
inline constexpr unsigned kLh1Root = kLh1Nodes - 1;
inline constexpr std::uint32_t kLh1MaxCount = 0x8000;
inline constexpr unsigned kLh1MatchBias = 253;
static_assert(kLh1Chars == 314);

// The adaptive Huffman tree of -lh1- (its rules are described in lzhadaptive.cpp). Nodes
// 0..kLh1Nodes-1 are kept ordered by count, the root last; son[n] is the left child (the right
// child is son[n] + 1), or kLh1Nodes + character for a leaf; parent[] is indexed by node and, from
// kLh1Nodes on, by leaf.
class AdaptiveTree {
public:
    AdaptiveTree()
    {
        for (unsigned i = 0; i < kLh1Chars; ++i) {
            count_[i] = 1;
            son_[i] = i + kLh1Nodes;
            parent_[i + kLh1Nodes] = i;
        }
        for (unsigned i = 0, j = kLh1Chars; j <= kLh1Root; i += 2, ++j) {
            count_[j] = count_[i] + count_[i + 1];
            son_[j] = i;
            parent_[i] = parent_[i + 1] = j;
        }
        count_[kLh1Nodes] = 0xFFFF;  // sentinel: no node ever passes it
        parent_[kLh1Root] = 0;
    }

    // Walks from the root to a leaf, one bit per level, and updates the tree.
    // The tree's links, for an encoder that walks from a leaf to the root.
    [[nodiscard]] unsigned Parent(unsigned node) const { return parent_[node]; }
    [[nodiscard]] unsigned Son(unsigned node) const { return son_[node]; }

    unsigned DecodeChar(BitInput& in)
    {
        unsigned c = son_[kLh1Root];
        while (c < kLh1Nodes) {
            if (in.Available() == 0)
                in.Refill();
            c = son_[c + in.GetNoRefill(1)];
        }
        c -= kLh1Nodes;
        Update(c);
        return c;
    }

    // Counts one more of character c and restores the order (the encoder does the same).
    void Update(unsigned c)
    {
        if (count_[kLh1Root] == kLh1MaxCount)
            Rebuild();
        c = parent_[c + kLh1Nodes];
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
                if (i < kLh1Nodes)
                    parent_[i + 1] = l;
                const unsigned j = son_[l];
                son_[l] = i;
                parent_[j] = c;
                if (j < kLh1Nodes)
                    parent_[j + 1] = c;
                son_[c] = j;
                c = l;
            }
            c = parent_[c];
        } while (c != 0);
    }

private:
    void Rebuild()
    {
        // Gather the leaves at the front with halved counts.
        unsigned j = 0;
        for (unsigned i = 0; i < kLh1Nodes; ++i) {
            if (son_[i] >= kLh1Nodes) {
                count_[j] = (count_[i] + 1) / 2;
                son_[j] = son_[i];
                ++j;
            }
        }
        // Join pairs into inner nodes, each inserted where its count keeps the order.
        for (unsigned i = 0, n = kLh1Chars; n < kLh1Nodes; i += 2, ++n) {
            const std::uint32_t f = count_[i] + count_[i + 1];
            unsigned k = n;
            while (k > 0 && f < count_[k - 1])
                --k;
            std::memmove(&count_[k + 1], &count_[k], (n - k) * sizeof(count_[0]));
            count_[k] = f;
            std::memmove(&son_[k + 1], &son_[k], (n - k) * sizeof(son_[0]));
            son_[k] = i;
        }
        for (unsigned i = 0; i < kLh1Nodes; ++i) {
            const unsigned k = son_[i];
            parent_[k] = i;
            if (k < kLh1Nodes)
                parent_[k + 1] = i;
        }
    }

    std::array<std::uint32_t, kLh1Nodes + 1> count_{};
    std::array<unsigned, kLh1Nodes> son_{};
    std::array<unsigned, kLh1Nodes + kLh1Chars> parent_{};
};

// Decodes into the window until the original size is reached. Returns UnpackOk, UnpackWriteError
// or UnpackCancelled (every bit pattern is a valid code here, so there is no data error).
UnpackResult DecodeAdaptiveLh1(BitInput& in, SlideWindow& window);

}  // namespace kvcodecs
