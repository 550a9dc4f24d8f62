// Small encoders for the LZH methods no Debian archiver writes (-lh1-, -lz5-), so that the tests
// can make members of them; lhasa checks what they make. Greedy matching, no speed goals.
#pragma once

#include <algorithm>
#include <memory>

#include "codecs/codectestkit.h"
#include "codecs/lzhadaptive.h"

namespace codectest {

// -lz5-: flag bytes (bit 0 first, 1 = literal), matches as 12-bit position and length - 3, over
// LArc's preset 4096-byte ring, in the decoder's frame (writing starts at 0, the preset at 18).
inline Bytes EncodeLz5(const Bytes& data) {
  std::vector<std::uint8_t> ring(4096, ' ');
  // The 18 bytes before the preset are not the same in every unpacker: never copy them unwritten.
  std::vector<bool> known(4096, true);
  for (unsigned k = 0; k < 18; ++k) known[k] = false;
  std::uint8_t* d = ring.data() + 18;
  for (unsigned c = 0; c < 256; ++c, d += 13) std::memset(d, static_cast<int>(c), 13);
  for (unsigned c = 0; c < 256; ++c) *d++ = static_cast<std::uint8_t>(c);
  for (unsigned c = 0; c < 256; ++c) *d++ = static_cast<std::uint8_t>(255 - c);
  std::memset(d, 0, 128);
  unsigned pos = 0;
  Bytes out, group;
  unsigned flags = 0, items = 0;
  auto flush = [&] {
    out.push_back(static_cast<std::uint8_t>(flags));
    out.insert(out.end(), group.begin(), group.end());
    group.clear();
    flags = 0;
    items = 0;
  };
  for (std::size_t i = 0; i < data.size();) {
    unsigned bestLen = 0, bestSrc = 0;
    const unsigned maxLen = static_cast<unsigned>(std::min<std::size_t>(18, data.size() - i));
    for (unsigned src = 0; src < 4096 && maxLen >= 3; ++src) {
      const unsigned back = (pos - src) & 4095;
      unsigned len = 0;
      while (len < maxLen && len < back && known[(src + len) & 4095] &&
             ring[(src + len) & 4095] == data[i + len])
        ++len;
      if (len > bestLen) bestLen = len, bestSrc = src;
    }
    if (bestLen >= 3) {
      const unsigned p = (bestSrc - 18) & 0xFFF;
      group.push_back(static_cast<std::uint8_t>(p));
      group.push_back(static_cast<std::uint8_t>(((p >> 4) & 0xF0) | (bestLen - 3)));
      for (unsigned k = 0; k < bestLen; ++k) {
        ring[(pos + k) & 4095] = data[i + k];
        known[(pos + k) & 4095] = true;
      }
      pos = (pos + bestLen) & 4095;
      i += bestLen;
    } else {
      flags |= 1u << items;
      group.push_back(data[i]);
      ring[pos] = data[i];
      known[pos] = true;
      pos = (pos + 1) & 4095;
      ++i;
    }
    if (++items == 8) flush();
  }
  if (items) flush();
  return out;
}

// -lh1-: characters in the adaptive Huffman code, positions as a fixed code of their high 6 bits
// and 6 plain bits, over a 4096-byte dictionary of spaces.
inline Bytes EncodeLh1(const Bytes& data) {
  using namespace kvcodecs;
  auto tree = std::make_unique<AdaptiveTree>();
  MsbBitWriter w;
  std::vector<std::uint8_t> ring(4096, ' ');
  unsigned pos = 0;
  auto putChar = [&](unsigned c) {
    std::vector<unsigned> bits;
    // From the character's leaf node up to the root; each node is its parent's left (0) or
    // right (1) child.
    for (unsigned child = tree->Parent(c + kLh1Nodes); child != kLh1Root;) {
      const unsigned node = tree->Parent(child);
      bits.push_back(tree->Son(node) == child ? 0 : 1);
      child = node;
    }
    for (auto it = bits.rbegin(); it != bits.rend(); ++it) w.Put(*it, 1);
    tree->Update(c);
  };
  auto putPosition = [&](unsigned distance) {
    static constexpr std::pair<unsigned, unsigned> groups[] = {{1, 3}, {3, 4}, {8, 5}, {12, 6}, {24, 7}, {16, 8}};
    const unsigned high = distance >> 6;
    unsigned index = 0, code = 0, prevLen = 3;
    for (auto [count, len] : groups) {
      code <<= (len - prevLen);
      prevLen = len;
      for (unsigned k = 0; k < count; ++k, ++index, ++code)
        if (index == high) w.Put(code, len);
    }
    w.Put(distance & 63, 6);
  };
  for (std::size_t i = 0; i < data.size();) {
    unsigned bestLen = 0, bestDist = 0;
    const unsigned maxLen = static_cast<unsigned>(std::min<std::size_t>(60, data.size() - i));
    for (unsigned dist = 0; dist < 4096 && maxLen >= 3; ++dist) {
      const unsigned src = (pos - dist - 1) & 4095;
      unsigned len = 0;
      while (len < maxLen && len <= dist && ring[(src + len) & 4095] == data[i + len]) ++len;
      if (len > bestLen) bestLen = len, bestDist = dist;
    }
    if (bestLen >= 3) {
      putChar(253 + bestLen);
      putPosition(bestDist);
      for (unsigned k = 0; k < bestLen; ++k) ring[(pos + k) & 4095] = data[i + k];
      pos = (pos + bestLen) & 4095;
      i += bestLen;
    } else {
      putChar(data[i]);
      ring[pos] = data[i];
      pos = (pos + 1) & 4095;
      ++i;
    }
  }
  return w.Done();
}

}  // namespace codectest
