// The bit reader of the ARJ and LZH decoders.
//
// Both formats read their compressed data most significant bit first. The data is fetched in
// blocks of a fixed size (4096 bytes for ARJ, 8192 for LZH), never past the member's compressed
// size; after every block the watcher runs (messages, percentage, cancel). Bits past the end of
// the compressed data, or past a short read, read as 0, as the formats' own decoders do.
//
// Invariants:
//   - bitbuf holds the next bits left-aligned; its top `bits` bits are valid, and any lower bits
//     are either 0 or the true next bits of the stream (the fast refill may load a byte early;
//     OR-ing it again later changes nothing).
//   - After Refill(), bits >= 56, so one literal or match (at most 16 + 16 + 15 bits) can be
//     decoded without another refill.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "codecs/decodeio.h"

namespace kvcodecs {

class BitInput {
public:
    BitInput(DecodeInput& input, DecodeWatcher& watcher, std::uint64_t compressedSize,
             std::uint32_t blockSize)
        : input_(input), watcher_(watcher), total_(compressedSize), remaining_(compressedSize),
          block_(blockSize + kPad, 0), blockSize_(blockSize)
    {}

    // Makes at least 56 bits available.
    [[gnu::always_inline]] void Refill()
    {
        if (bits_ >= 56)
            return;
        if (end_ - pos_ >= 8) {
            std::uint64_t v;
            std::memcpy(&v, block_.data() + pos_, 8);
            v = __builtin_bswap64(v);
            bitbuf_ |= v >> bits_;
            pos_ += (63 - bits_) >> 3;
            bits_ |= 56;
            return;
        }
        RefillSlow();
    }

    // The next n bits (1 <= n <= 32) without consuming them; needs a refill first.
    [[nodiscard]] std::uint32_t Peek(unsigned n) const
    {
        return static_cast<std::uint32_t>(bitbuf_ >> (64 - n));
    }
    // The bits after the next `skip` ones.
    [[nodiscard]] std::uint32_t PeekAfter(unsigned skip, unsigned n) const
    {
        return static_cast<std::uint32_t>((bitbuf_ << skip) >> (64 - n));
    }
    void Skip(unsigned n)
    {
        bitbuf_ <<= n;
        bits_ -= n;
    }
    // Reads n bits (0 <= n <= 32), refilling as needed.
    std::uint32_t Get(unsigned n)
    {
        if (n == 0)
            return 0;
        Refill();
        std::uint32_t v = Peek(n);
        Skip(n);
        return v;
    }
    // Reads n bits (0 <= n <= 24) that a refill already made available.
    std::uint32_t GetNoRefill(unsigned n)
    {
        if (n == 0)
            return 0;
        std::uint32_t v = Peek(n);
        Skip(n);
        return v;
    }
    [[nodiscard]] std::uint64_t Bits() const { return bitbuf_; }
    [[nodiscard]] unsigned Available() const { return bits_; }
    // True once the watcher asked to stop.
    [[nodiscard]] bool Cancelled() const { return cancelled_; }

    // The reader's state as a decoder's fast loop keeps it in locals (its stores to the output
    // could otherwise alias the reader's fields): the bits and the current block's unread bytes.
    // The loop refills only while at least 8 bytes are left (end - at >= 8), as Refill does, and
    // hands the state back with Resume before any other call.
    struct Local {
        std::uint64_t bitbuf;
        unsigned bits;
        const std::uint8_t* at;
        const std::uint8_t* end;

        // Refill's fast step: needs end - at >= 8.
        void Refill()
        {
            if (bits >= 56)
                return;
            std::uint64_t v;
            std::memcpy(&v, at, 8);
            bitbuf |= __builtin_bswap64(v) >> bits;
            at += (63 - bits) >> 3;
            bits |= 56;
        }
        std::uint32_t GetNoRefill(unsigned n)
        {
            if (n == 0)
                return 0;
            const auto v = static_cast<std::uint32_t>(bitbuf >> (64 - n));
            bitbuf <<= n;
            bits -= n;
            return v;
        }
    };
    [[nodiscard]] Local Suspend() const
    {
        return {bitbuf_, bits_, block_.data() + pos_, block_.data() + end_};
    }
    void Resume(const Local& l)
    {
        bitbuf_ = l.bitbuf;
        bits_ = l.bits;
        pos_ = static_cast<std::size_t>(l.at - block_.data());
    }

private:
    static constexpr std::size_t kPad = 8;

    [[gnu::noinline]] void RefillSlow()
    {
        while (bits_ <= 56) {
            if (pos_ == end_ && !FetchBlock()) {
                // Past the compressed data every bit reads as 0.
                bits_ = 64;
                return;
            }
            bitbuf_ |= static_cast<std::uint64_t>(block_[pos_++]) << (56 - bits_);
            bits_ += 8;
        }
    }

    bool FetchBlock()
    {
        if (remaining_ == 0)
            return false;
        std::uint32_t want =
            remaining_ < blockSize_ ? static_cast<std::uint32_t>(remaining_) : blockSize_;
        std::int64_t got = input_.Read(std::span(block_.data(), want));
        if (got < 0)
            got = 0;
        // A short read leaves zeros in the rest of the block, as the data past the end reads.
        std::memset(block_.data() + got, 0, want - static_cast<std::uint32_t>(got) + kPad);
        remaining_ -= want;
        read_ += want;
        pos_ = 0;
        end_ = want;
        if (watcher_.BlockRead(read_, total_))
            cancelled_ = true;
        return true;
    }

    DecodeInput& input_;
    DecodeWatcher& watcher_;
    std::uint64_t total_;
    std::uint64_t remaining_;
    std::uint64_t read_ = 0;
    std::vector<std::uint8_t> block_;
    std::uint32_t blockSize_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::uint64_t bitbuf_ = 0;
    unsigned bits_ = 0;
    bool cancelled_ = false;
};

}  // namespace kvcodecs
