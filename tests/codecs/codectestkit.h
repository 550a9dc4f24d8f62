// Helpers of the codec tests: sample data, running an outside archiver, walking ARJ and LZH
// archives to their member headers, and decoding a member in memory.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "codecs/arjdecode.h"
#include "codecs/lzhdecode.h"
#include "codecs/memberinfo.h"
#include "codecs/memoryio.h"

extern char** environ;

namespace codectest {

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives an empty result, not an error.
inline Bytes ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::filesystem::path& path, const Bytes& data) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// Text-like data with long and short repeats, then noise, so that every code path of the
// compressors is taken: literals, near and far matches, long matches and incompressible runs.
inline Bytes SampleData(std::size_t size, unsigned seed = 1) {
  // The generator's sequence is fixed by the C++ standard, so the same size and seed give the same
  // bytes on each run.
  std::mt19937 rng(seed);
  static const char* words[] = {"korvane ", "archive ", "panel ", "deflate ", "\r\n", "the ",
                                "0123456789", "ARJ LZH ", "        ", "window "};
  Bytes out;
  out.reserve(size);
  while (out.size() < size) {
    // Of 16 kinds, 0 to 10 append a word, 11 to 13 copy earlier data and 14 and 15 add noise.
    // Until more than 300 bytes exist, the copy kinds fall through to noise as well.
    const unsigned kind = rng() % 16;
    if (kind < 11) {
      for (const char* w = words[rng() % 10]; *w && out.size() < size; ++w) out.push_back(*w);
    } else if (kind < 14 && out.size() > 300) {
      const std::size_t back = 1 + rng() % std::min<std::size_t>(out.size(), 20000);
      const std::size_t len = 3 + rng() % 300;
      // The source is looked up again after each push, so the distance stays back and a copy may
      // overlap itself: back 1 with len 5 repeats the last byte five times.
      for (std::size_t i = 0; i < len && out.size() < size; ++i) out.push_back(out[out.size() - back]);
    } else {
      const std::size_t len = rng() % 200;
      for (std::size_t i = 0; i < len && out.size() < size; ++i) out.push_back(rng() & 0xFF);
    }
  }
  return out;
}

// Runs a program with its arguments (no shell) in a folder; returns its exit code or -1.
inline int RunTool(const std::vector<std::string>& args, const std::filesystem::path& folder) {
  // The pointers lead into the strings of args, whose first entry must be the program;
  // posix_spawnp needs the closing null to find the end.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The folder changes in the child only; the test process keeps its own current directory.
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  // With empty input, a tool that asks a question reads end of file instead of waiting for a key.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  // A child ended by a signal has no exit code, so it also counts as -1.
  if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

inline bool ToolAvailable(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "";
  std::size_t start = 0;
  // The test is <= because a trailing colon puts start at p.size(); that last part is empty and is
  // skipped like other empty parts.
  while (start <= p.size()) {
    const std::size_t end = p.find(':', start);
    const std::string dir = p.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

// The header offsets of an ARJ archive's members (the main header is skipped).
inline std::vector<std::uint64_t> ArjMemberOffsets(const Bytes& a) {
  std::vector<std::uint64_t> out;
  // Returns the offset just past the header at at: 4 bytes of id and size, the basic header, its
  // 4-byte CRC, then extended headers of size, data and CRC up to a zero size. A basic size of 0
  // marks the archive's end. For ArjArchive's main header, 4 + 40 + 4 + 2 gives 50, the first
  // member's offset.
  auto next = [&](std::uint64_t at, bool& end) -> std::uint64_t {
    const unsigned basic = kvcodecs::ReadLe16(&a[at + 2]);
    end = basic == 0;
    if (end) return at + 4;
    std::uint64_t p = at + 4 + basic + 4;
    while (unsigned ext = kvcodecs::ReadLe16(&a[p])) p += 2 + ext + 4;
    return p + 2;
  };
  bool end = false;
  std::uint64_t at = next(0, end);
  while (at + 4 <= a.size() && kvcodecs::ReadLe16(&a[at]) == 0xEA60) {
    bool last = false;
    const std::uint64_t data = next(at, last);
    if (last) break;
    out.push_back(at);
    at = data + kvcodecs::ReadLe32(&a[at + 16]);
  }
  return out;
}

// The header offsets of an LZH archive's members (levels 0 to 2).
inline std::vector<std::uint64_t> LzhMemberOffsets(const Bytes& a) {
  std::vector<std::uint64_t> out;
  std::uint64_t at = 0;
  while (at + 22 <= a.size() && a[at] != 0) {
    out.push_back(at);
    const unsigned level = a[at + 20];
    const std::uint64_t packed = kvcodecs::ReadLe32(&a[at + 7]);
    // Level 2 stores the whole header size in 16 bits. The others store one byte that leaves out
    // itself and the checksum, hence the 2: LzhLevel0 with a CRC writes 30 for a 32-byte header.
    if (level == 2) at += kvcodecs::ReadLe16(&a[at]) + packed;
    else at += a[at] + 2u + packed;  // level 1's packed size counts its extended headers
  }
  return out;
}

// Check header first: when it is not UnpackOk, decoding was not tried, and data still reads
// UnpackOk with bytes empty.
struct Decoded {
  UnpackResult header = UnpackOk;
  UnpackResult data = UnpackOk;
  kvcodecs::MemberInfo member;
  std::uint32_t crc = 0;
  Bytes bytes;
};

inline Decoded DecodeArj(const Bytes& archive, std::uint64_t offset) {
  Decoded d;
  kvcodecs::MemoryInput in(archive);
  d.header = kvcodecs::ArjReadHeader(in, offset, false, d.member);
  if (d.header != UnpackOk) return d;
  kvcodecs::MemoryOutput out;
  kvcodecs::SilentWatcher watcher;
  d.data = kvcodecs::ArjDecodeMember(in, out, watcher, d.member, d.crc);
  // Taken whatever the result, so a test can also look at what was written before a failure.
  d.bytes = std::move(out.bytes);
  return d;
}

inline Decoded DecodeLzh(const Bytes& archive, std::uint64_t offset) {
  Decoded d;
  kvcodecs::MemoryInput in(archive);
  d.header = kvcodecs::LzhReadHeader(in, offset, false, d.member);
  if (d.header != UnpackOk) return d;
  kvcodecs::MemoryOutput out;
  kvcodecs::SilentWatcher watcher;
  d.data = kvcodecs::LzhDecodeMember(in, out, watcher, d.member, d.crc);
  d.bytes = std::move(out.bytes);
  return d;
}

}  // namespace codectest

namespace codectest {

// Writes bits most significant first, as ARJ and LZH read them.
class MsbBitWriter {
 public:
  // Takes the low bits of value, at most 32; Put(5, 3) appends 1, 0, 1.
  void Put(std::uint32_t value, unsigned bits) {
    for (unsigned i = bits; i-- > 0;) {
      acc_ = static_cast<std::uint8_t>((acc_ << 1) | ((value >> i) & 1));
      if (++n_ == 8) {
        out_.push_back(acc_);
        acc_ = 0;
        n_ = 0;
      }
    }
  }
  // Fills the last byte with zero bits on the right, so Put(5, 3) alone gives 0xA0. It works on a
  // copy, so the writer itself is unchanged.
  Bytes Done() {
    Bytes b = out_;
    if (n_) b.push_back(static_cast<std::uint8_t>(acc_ << (8 - n_)));
    return b;
  }

 private:
  Bytes out_;
  std::uint8_t acc_ = 0;
  unsigned n_ = 0;
};

// A level-0 LZH header with a name and (optionally) the data's CRC-16, followed by the data.
inline Bytes LzhLevel0(const char* method, const Bytes& packed, std::uint32_t original,
                       std::uint16_t crc, bool withCrc = true, std::uint32_t dosTime = 0x5A210000) {
  const std::string name = "FILE.BIN";
  Bytes h(22);
  // Exactly five characters are copied, as in -lh1-, without the closing zero.
  std::memcpy(&h[2], method, 5);
  auto le32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) h[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  le32(7, static_cast<std::uint32_t>(packed.size()));
  le32(11, original);
  le32(15, dosTime);
  h[19] = 0x20;
  h[20] = 0;
  h[21] = static_cast<std::uint8_t>(name.size());
  h.insert(h.end(), name.begin(), name.end());
  if (withCrc) {
    h.push_back(static_cast<std::uint8_t>(crc));
    h.push_back(static_cast<std::uint8_t>(crc >> 8));
  }
  // Has to wait until the name and CRC are in: 22 + 8 + 2 - 2 gives 30, or 28 without the CRC.
  h[0] = static_cast<std::uint8_t>(h.size() - 2);
  unsigned sum = 0;
  // The checksum covers everything after the first two bytes, modulo 256, so the fields must be
  // final and the packed data not yet appended.
  for (std::size_t i = 2; i < h.size(); ++i) sum += h[i];
  h[1] = static_cast<std::uint8_t>(sum);
  h.insert(h.end(), packed.begin(), packed.end());
  return h;
}

// A minimal ARJ archive: main header, one local header with the given fields, the data, the end.
inline Bytes ArjArchive(std::uint8_t method, std::uint8_t flags, const Bytes& packed,
                        std::uint32_t original, std::uint32_t crc, std::uint8_t host = 0,
                        std::uint32_t time = 0x5A210000) {
  auto header = [](std::uint8_t type, std::uint8_t method, std::uint8_t flags, std::uint8_t host,
                   std::uint32_t time, std::uint32_t packed, std::uint32_t original, std::uint32_t crc) {
    Bytes b(34, 0);
    b[0] = 0x60;
    b[1] = 0xEA;
    b[4] = 30;
    // The fixed fields from this byte on: 34 less the four bytes of id and basic size.
    b[5] = 11;
    b[6] = 1;
    b[7] = host;
    b[8] = flags;
    b[9] = method;
    b[10] = type;
    auto le32 = [&](std::size_t at, std::uint32_t v) {
      for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    le32(12, time);
    le32(16, packed);
    le32(20, original);
    le32(24, crc);
    const char name[] = "FILE.BIN";
    b.insert(b.end(), name, name + sizeof name);  // name and its zero
    b.push_back(0);                               // empty comment
    // Counts what follows the id and size: 34 + 9 + 1 - 4 gives 40. It must be taken before the
    // CRC is appended, which the size leaves out.
    const std::size_t basic = b.size() - 4;
    b[2] = static_cast<std::uint8_t>(basic);
    b[3] = static_cast<std::uint8_t>(basic >> 8);
    for (int i = 0; i < 4; ++i) b.push_back(0);  // header CRC (not checked)
    b.push_back(0);
    b.push_back(0);  // no extended header
    return b;
  };
  // Type 2 makes the main header, type 0 the member's.
  Bytes a = header(2, 0, 0, host, time, 0, 0, 0);
  Bytes local = header(0, method, flags, host, time, static_cast<std::uint32_t>(packed.size()), original, crc);
  a.insert(a.end(), local.begin(), local.end());
  a.insert(a.end(), packed.begin(), packed.end());
  // An id followed by a basic size of 0 ends the archive; ArjMemberOffsets stops here.
  a.push_back(0x60);
  a.push_back(0xEA);
  a.push_back(0);
  a.push_back(0);
  return a;
}

}  // namespace codectest
