// Hand-built compressed streams for the decoder tests: an LSB-first bit writer and canonical codes.
#pragma once

#include <cstdint>
#include <vector>

struct BitWriter {
    std::vector<std::uint8_t> bytes;
    std::uint32_t acc = 0;
    unsigned count = 0;

    // value's low n bits, least significant first (header fields and extra bits)
    void Put(std::uint32_t value, unsigned n)
    {
        for (unsigned i = 0; i < n; ++i) {
            acc |= ((value >> i) & 1u) << count;
            if (++count == 8)
                Flush();
        }
    }
    // a prefix code, most significant bit first (RFC 1951 3.1.1)
    void PutCode(std::uint32_t code, unsigned n)
    {
        for (unsigned i = n; i-- > 0;)
            Put((code >> i) & 1u, 1);
    }
    void Align()
    {
        if (count)
            Flush();
    }
    void Flush()
    {
        bytes.push_back(static_cast<std::uint8_t>(acc));
        acc = 0;
        count = 0;
    }
    std::vector<std::uint8_t> Done()
    {
        Align();
        return bytes;
    }
};

// Canonical codes for the given lengths (RFC 1951 3.2.2).
inline std::vector<std::uint32_t> CanonicalCodes(const std::vector<std::uint8_t>& lengths)
{
    unsigned count[17] = {};
    for (auto l : lengths)
        ++count[l];
    count[0] = 0;
    std::uint32_t next[17] = {};
    std::uint32_t code = 0;
    for (unsigned bits = 1; bits <= 16; ++bits) {
        code = (code + count[bits - 1]) << 1;
        next[bits] = code;
    }
    std::vector<std::uint32_t> codes(lengths.size());
    for (std::size_t i = 0; i < lengths.size(); ++i)
        if (lengths[i])
            codes[i] = next[lengths[i]]++;
    return codes;
}
