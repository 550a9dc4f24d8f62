// Fuzz target of the ARJ decoders: the input is a local file header at offset 0 with its data
// (methods 0 to 4). Output is kept to 64 KB, as in the LZH target.
#include <cstddef>
#include <cstdint>

#include "codecs/arjdecode.h"
#include "codecs/memoryio.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kvcodecs::MemoryInput in(std::span(data, size));
  kvcodecs::MemberInfo member;
  if (kvcodecs::ArjReadHeader(in, 0, false, member) != UnpackOk || member.directory) return 0;
  kvcodecs::MemoryOutput out(1 << 16);
  kvcodecs::SilentWatcher watcher;
  std::uint32_t crc = 0;
  (void)kvcodecs::ArjDecodeMember(in, out, watcher, member, crc);
  return 0;
}
