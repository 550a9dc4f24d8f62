// An unzip stream over memory, for the decoder tests, the fuzz targets and the benchmarks:
// compressed data from a buffer (handed out in refills of a chosen size), output into a vector.
#pragma once

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "archive/unzipstream.h"

class MemoryUnzipStream : public UnzipStream {
public:
    explicit MemoryUnzipStream(std::span<const BYTE> input, int chunk = UnzipInputSize)
        : input_(input), chunk_(chunk) {}

    // Reads the next member's data from input, as an archive's next member follows its last.
    void NextInput(std::span<const BYTE> input)
    {
        input_ = input;
        at_ = 0;
    }

    int ReadInput(BYTE* buffer, int room) override
    {
        const std::size_t n = std::min<std::size_t>({static_cast<std::size_t>(room),
                                                     static_cast<std::size_t>(chunk_), input_.size() - at_});
        std::memcpy(buffer, input_.data() + at_, n);
        at_ += n;
        ++reads;
        return static_cast<int>(n);
    }
    bool WriteOutput(const BYTE* data, std::size_t count) override
    {
        if (failWritesAfter >= 0 && output.size() + count > static_cast<std::size_t>(failWritesAfter))
            return false;
        if (keepOutput)
            output.insert(output.end(), data, data + count);
        else
            discarded += count;
        return true;
    }

    std::vector<BYTE> output;
    bool keepOutput = true;
    std::size_t discarded = 0;
    long failWritesAfter = -1;
    int reads = 0;

private:
    std::span<const BYTE> input_;
    std::size_t at_ = 0;
    int chunk_;
};
