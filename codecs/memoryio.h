// Archive input from memory and member output into memory, for callers that decode without
// files (the tests, the fuzz targets and the benchmarks drive the decoders through these).
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "codecs/decodeio.h"

namespace kvcodecs {

class MemoryInput final : public DecodeInput {
public:
    explicit MemoryInput(std::span<const std::uint8_t> data) : data_(data) {}
    std::int64_t Read(std::span<std::uint8_t> buffer) override
    {
        const std::size_t n =
            pos_ >= data_.size() ? 0 : std::min(buffer.size(), data_.size() - pos_);
        if (n)
            std::memcpy(buffer.data(), data_.data() + pos_, n);
        pos_ += n;
        return static_cast<std::int64_t>(n);
    }
    bool Seek(std::uint64_t position) override
    {
        pos_ = position;
        return true;
    }
    std::uint64_t Tell() override { return pos_; }

private:
    std::span<const std::uint8_t> data_;
    std::uint64_t pos_ = 0;
};

// Keeps what is written, up to a limit past which a write fails (as on a full disk).
class MemoryOutput final : public DecodeOutput {
public:
    explicit MemoryOutput(std::size_t limit = SIZE_MAX) : limit_(limit) {}
    bool Write(std::span<const std::uint8_t> data) override
    {
        if (data.size() > limit_ - bytes.size())
            return false;
        bytes.insert(bytes.end(), data.begin(), data.end());
        return true;
    }
    std::vector<std::uint8_t> bytes;

private:
    std::size_t limit_;
};

}  // namespace kvcodecs
