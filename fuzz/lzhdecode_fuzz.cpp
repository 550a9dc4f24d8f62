// Fuzz target of the LZH decoders: the input is an archive whose first member is read and decoded
// (header levels 0 to 2; -lh0-, -lh1-, -lh4-, -lh5-, -lz5-, -lz4-). Output is kept to 64 KB so
// that a header claiming gigabytes ends as a write failure instead of a slow run.
#include <cstddef>
#include <cstdint>

#include "codecs/lzhdecode.h"
#include "codecs/memoryio.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kvcodecs::MemoryInput in(std::span(data, size));
  kvcodecs::MemberInfo member;
  if (kvcodecs::LzhReadHeader(in, 0, false, member) != UnpackOk || member.directory) return 0;
  kvcodecs::MemoryOutput out(1 << 16);
  kvcodecs::SilentWatcher watcher;
  std::uint32_t crc = 0;
  (void)kvcodecs::LzhDecodeMember(in, out, watcher, member, crc);
  return 0;
}
