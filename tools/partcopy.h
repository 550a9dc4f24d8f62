// Moving the bytes of one part of a split file, for split and combine alike: count bytes from the
// current position of an open input into a new file, folded into the running CRC-32 on the way.
//
// With the long-name functions a handle is the host's descriptor: the kernel copies the bytes
// (no pass through the program's memory), while a second reader of the same file, at offsets of
// its own, folds them into the CRC on another core. Otherwise the bytes pass through one buffer
// of ChunkSize bytes, read, written and folded while they are in the cache.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/fileio.h"
#include "foundation/unpacktarget.h"
#include "platform/win16/wintypes.h"

namespace tools {

// The buffer of the copy through the program's memory: few calls, and the CRC taken on each
// piece while it is in the cache.
constexpr std::size_t PartChunkSize = std::size_t(1) << 20;

enum class PartCopyResult { Done, ReadError, WriteError, Stopped };

// Called after each piece with the bytes of the part copied so far; true stops the copy.
using PartCopyProgress = std::function<bool(std::uint64_t copied)>;

// Copies count bytes from `from` (at its current position, which moves on by what was copied)
// to `to`, and folds them into crc; `start` is that position, where the CRC's reader begins.
// buffer serves the copy through memory (PartChunkSize bytes or more). Stopped leaves crc
// undefined: a stopped run writes no CRC.
PartCopyResult CopyPartWithCrc(FsHandle from, std::uint64_t start, std::uint64_t count, UnpackOutput& to,
                               std::vector<BYTE>& buffer, DWORD& crc, const PartCopyProgress& progress);

} // namespace tools
