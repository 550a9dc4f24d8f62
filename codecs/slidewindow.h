// The sliding dictionary of the ARJ and LZH decoders, which is also their output buffer.
//
// Decoded bytes go to dict[pos]; whenever pos reaches the dictionary size the whole dictionary is
// written out and pos restarts at 0, as the formats' own decoders do. A match copies byte by byte
// from pos - distance - 1 (modulo the size), so an overlapping match repeats bytes.
//
// Invariants: pos < size between calls; left = bytes still owed to the original size. Output past
// the original size is never produced: a match that would overrun it is cut short, and the CRC
// then decides whether the data was sound.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "codecs/decodeio.h"

namespace kvcodecs {

class SlideWindow {
public:
    SlideWindow(DecodeOutput& output, std::uint32_t size, std::uint64_t originalSize)
        : dict(size, 0x20), size(size), left(originalSize), output_(output)
    {}

    void Literal(std::uint8_t c)
    {
        dict[pos++] = c;
        --left;
        if (pos == size)
            Flush();
    }

    // Copies a match; `distance` is below the size (the callers check it).
    void Match(std::uint32_t distance, std::uint32_t length)
    {
        if (length > left)
            length = static_cast<std::uint32_t>(left);
        left -= length;
        std::uint32_t src = pos >= distance + 1 ? pos - distance - 1 : pos + size - distance - 1;
        if (pos + length < size && src + length <= size) {
            // Fast path: neither side wraps.
            std::uint8_t* d = dict.data() + pos;
            const std::uint8_t* s = dict.data() + src;
            if (src + length <= pos || src >= pos + length)
                CopyApart(d, s, length);
            else
                CopyForward(d, s, length, pos - src);
            pos += length;
            return;
        }
        while (length--) {
            dict[pos] = dict[src];
            if (++src == size)
                src = 0;
            if (++pos == size)
                Flush();
        }
    }

    // Copies a match of n bytes to d from step bytes back (s = d - step), neither side wrapping.
    static void CopyUnwrapped(std::uint8_t* d, const std::uint8_t* s, std::uint32_t n,
                              std::uint32_t step)
    {
        if (step >= n)
            CopyApart(d, s, n);
        else
            CopyForward(d, s, n, step);
    }

    // Writes what is left in the dictionary; false after any failed write.
    bool Finish()
    {
        if (pos > 0 && ok_)
            ok_ = output_.Write(std::span(dict.data(), pos));
        pos = 0;
        return ok_;
    }
    [[nodiscard]] bool WriteFailed() const { return !ok_; }
    [[nodiscard]] bool Done() const { return left == 0; }

    std::vector<std::uint8_t> dict;
    std::uint32_t size;
    std::uint32_t pos = 0;
    std::uint64_t left;

private:
    // Copies n bytes between places that do not overlap, in words whose last one ends exactly at
    // n: nothing past the match is written, since the bytes after it are still history.
    static void CopyApart(std::uint8_t* d, const std::uint8_t* s, std::uint32_t n)
    {
        if (n >= 16) {
            for (std::uint32_t i = 0; i + 16 < n; i += 16)
                std::memcpy(d + i, s + i, 16);
            std::memcpy(d + n - 16, s + n - 16, 16);
        } else if (n >= 8) {
            std::uint64_t head, tail;
            std::memcpy(&head, s, 8);
            std::memcpy(&tail, s + n - 8, 8);
            std::memcpy(d, &head, 8);
            std::memcpy(d + n - 8, &tail, 8);
        } else if (n >= 4) {
            std::uint32_t head, tail;
            std::memcpy(&head, s, 4);
            std::memcpy(&tail, s + n - 4, 4);
            std::memcpy(d, &head, 4);
            std::memcpy(d + n - 4, &tail, 4);
        } else {
            for (std::uint32_t i = 0; i < n; ++i)
                d[i] = s[i];
        }
    }

    // Copies n bytes from `step` bytes back (step < n): each byte may repeat one just written, so
    // the copy goes forward, eight bytes at a time once the step allows it.
    static void CopyForward(std::uint8_t* d, const std::uint8_t* s, std::uint32_t n,
                            std::uint32_t step)
    {
        if (step == 1) {
            std::memset(d, *s, n);
            return;
        }
        std::uint32_t i = 0;
        if (step >= 8)
            for (; i + 8 <= n; i += 8)
                std::memcpy(d + i, s + i, 8);
        for (; i < n; ++i)
            d[i] = s[i];
    }

    void Flush()
    {
        if (ok_)
            ok_ = output_.Write(std::span(dict.data(), size));
        pos = 0;
    }

    DecodeOutput& output_;
    bool ok_ = true;
};

}  // namespace kvcodecs
