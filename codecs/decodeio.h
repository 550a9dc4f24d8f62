// What the ARJ and LZH decoders read from and write to.
//
// The decoders never touch files themselves: the library's frame hands them an archive reader
// positioned anywhere, a writer for the member's output and a watcher that lets messages run and
// reports the percentage after every block read. Tests and fuzz targets hand them memory.
#pragma once

#include <cstdint>
#include <span>

#include "foundation/unpackresult.h"

namespace kvcodecs {

// The archive, read from the position of the last Seek on.
class DecodeInput {
public:
    virtual ~DecodeInput() = default;
    // Reads up to buffer.size() bytes; returns the count (short at the end of the archive) or -1.
    virtual std::int64_t Read(std::span<std::uint8_t> buffer) = 0;
    virtual bool Seek(std::uint64_t position) = 0;
    virtual std::uint64_t Tell() = 0;
};

// The member's output. Write returns false when not every byte could be written.
class DecodeOutput {
public:
    virtual ~DecodeOutput() = default;
    virtual bool Write(std::span<const std::uint8_t> data) = 0;
};

// Called after every block of compressed data read: lets messages run and updates the
// percentage. Returns true when the user asked to stop.
class DecodeWatcher {
public:
    virtual ~DecodeWatcher() = default;
    virtual bool BlockRead(std::uint64_t compressedRead, std::uint64_t compressedSize) = 0;
};

// A watcher for callers that neither report nor cancel.
class SilentWatcher final : public DecodeWatcher {
public:
    bool BlockRead(std::uint64_t, std::uint64_t) override { return false; }
};

}  // namespace kvcodecs
