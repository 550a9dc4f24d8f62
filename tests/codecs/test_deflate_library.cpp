// The deflate library: its raw streams inflate (with zlib and with the program's own inflate) to
// the input, its CRC is the ZIP CRC, and the whole-file call appends, reports and guards itself.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>

#include "archive/codecbind.h"
#include "archive/inflate.h"
#include "archive/memstream.h"
#include "codecs/codectestkit.h"
#include "codecs/libraryworld.h"
#include "platform/win16/messages.h"
#include "platform/win16/module.h"
#include "platform/win16/user.h"

namespace fs = std::filesystem;
using namespace codectest;

namespace {

std::string WinPath(const fs::path& host) {
  std::string s = "Z:" + host.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

Bytes ZlibInflateRaw(const Bytes& packed, std::size_t expected) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
  Bytes out(expected + 16);
  z.next_in = const_cast<Bytef*>(packed.data());
  z.avail_in = static_cast<uInt>(packed.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

Bytes OwnInflate(const Bytes& packed) {
  MemoryUnzipStream s(packed);
  s.BeginMember(packed.size(), 32768);
  EXPECT_EQ(Inflate(s, false), DecodeOk);
  return s.output;
}

DWORD ZipCrc(const Bytes& data) { return static_cast<DWORD>(crc32(0, data.data(), static_cast<uInt>(data.size()))); }

class DeflateLibraryTest : public LibraryWorld {
 protected:
  DeflateLibraryTest() : LibraryWorld("kvdefl-") {}
  void SetUp() override {
    LibraryWorld::SetUp();
    ASSERT_TRUE(LoadDeflateLibrary());
    fileCompress_ = reinterpret_cast<FileCompressProc>(GetProcAddress(DeflateHandle, "File_Compress"));
    ASSERT_NE(fileCompress_, nullptr);
  }

  // Streams data through the four bound calls in pieces of `piece` bytes into `room`-byte outputs.
  Bytes Stream(const Bytes& data, int level, std::size_t piece, WORD room, DWORD& crc) {
    DeflateStream s{};
    EXPECT_EQ(StartDeflate(&s, static_cast<std::int16_t>(level), &crc), 0);
    Bytes out, buffer(room);
    std::size_t at = 0;
    WORD r = DeflateMore;
    while (r == DeflateMore) {
      const WORD n = static_cast<WORD>(std::min(piece, data.size() - at));
      WORD used = 0, made = 0;
      r = DeflateChunk(&s, data.data() + at, n, &used, buffer.data(), room, &made, &crc);
      EXPECT_NE(r, DeflateFailed);
      if (r == DeflateFailed) break;
      at += used;
      out.insert(out.end(), buffer.begin(), buffer.begin() + made);
    }
    EXPECT_EQ(DoneDeflate(&s), 0);
    return out;
  }

  FileCompressProc fileCompress_ = nullptr;
};

TEST_F(DeflateLibraryTest, StreamsInflateToTheInputWithTheZipCrc) {
  struct Row { const char* note; std::size_t size; int level; std::size_t piece; WORD room; };
  const Row rows[] = {{"text, default level, big pieces", 300000, 6, 32768, 16384},
                      {"level 1, small output room", 100000, 1, 4096, 100},
                      {"level 9, tiny pieces", 50000, 9, 7, 4096},
                      {"level 0 stores", 70000, 0, 30000, 8192},
                      {"one byte", 1, 6, 1, 64}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.note);
    const Bytes data = SampleData(row.size, 3);
    DWORD crc = 12345;
    const Bytes packed = Stream(data, row.level, row.piece, row.room, crc);
    EXPECT_EQ(crc, ZipCrc(data));
    EXPECT_TRUE(ZlibInflateRaw(packed, data.size()) == data);
    EXPECT_TRUE(OwnInflate(packed) == data);
  }
}

TEST_F(DeflateLibraryTest, EmptyStreamIsTheEmptyFinalBlock) {
  DeflateStream s{};
  DWORD crc = 77;
  ASSERT_EQ(StartDeflate(&s, 6, &crc), 0);
  EXPECT_EQ(crc, 0u);
  BYTE out[16];
  WORD used = 9, made = 9;
  EXPECT_EQ(DeflateChunk(&s, nullptr, 0, &used, out, sizeof out, &made, &crc), DeflateFinished);
  ASSERT_EQ(made, 2);
  EXPECT_EQ(out[0], 0x03);
  EXPECT_EQ(out[1], 0x00);
  EXPECT_EQ(used, 0);
  EXPECT_EQ(crc, 0u);
  EXPECT_EQ(DoneDeflate(&s), 0);
}

TEST_F(DeflateLibraryTest, NoOutputRoomFailsAndLeavesTheCountsAtZero) {
  DeflateStream s{};
  DWORD crc = 0;
  ASSERT_EQ(StartDeflate(&s, 6, &crc), 0);
  BYTE in[10] = {1, 2, 3}, out[1];
  WORD used = 9, made = 9;
  EXPECT_EQ(DeflateChunk(&s, in, sizeof in, &used, out, 0, &made, &crc), DeflateFailed);
  EXPECT_EQ(used, 0);
  EXPECT_EQ(made, 0);
  EXPECT_EQ(crc, 0u);
  DoneDeflate(&s);
  DeflateStream never{};
  EXPECT_EQ(DeflateChunk(&never, in, sizeof in, &used, out, 1, &made, &crc), DeflateFailed);
  EXPECT_NE(DoneDeflate(&never), 0);
}

TEST_F(DeflateLibraryTest, CrcOnlyCallAndItsReset) {
  DWORD crc = 0;
  EXPECT_EQ(UpdateOnlyCrc(reinterpret_cast<const BYTE*>("abc"), 3, &crc), 0x352441C2u);
  EXPECT_EQ(crc, 0x352441C2u);
  EXPECT_EQ(UpdateOnlyCrc(nullptr, 0, &crc), 0u);
  EXPECT_EQ(crc, 0u);
}

TEST_F(DeflateLibraryTest, FileCompressAppendsARawStreamAtTheDefaultLevelForLevelZero) {
  const Bytes data = SampleData(150000, 4);
  WriteFileBytes(dir_ / "in.bin", data);
  const Bytes head{'H', 'E', 'A', 'D'};
  WriteFileBytes(dir_ / "out.bin", head);
  DWORD crc = 0;
  EXPECT_EQ(fileCompress_(WinPath(dir_ / "in.bin").c_str(), WinPath(dir_ / "out.bin").c_str(), &crc,
                          0, 0, 0),
            FileCompressOk);
  EXPECT_EQ(crc, ZipCrc(data));
  const Bytes out = ReadFileBytes(dir_ / "out.bin");
  ASSERT_GT(out.size(), head.size());
  EXPECT_TRUE(Bytes(out.begin(), out.begin() + 4) == head);
  const Bytes packed(out.begin() + 4, out.end());
  EXPECT_TRUE(ZlibInflateRaw(packed, data.size()) == data);
  EXPECT_LT(packed.size(), data.size() / 2);  // compressed, not stored
}

struct PercentProbe {
  std::vector<DWORD> seen;
  std::function<void(DWORD&)> answer;
  HWND window = 0;
  void Create() {
    window = kvwin::CreateHandle("TestProgress", "", [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == WM_COMMAND && w == 120) {
        auto* value = reinterpret_cast<DWORD*>(l);
        seen.push_back(*value);
        if (answer) answer(*value);
        return 0;
      }
      return DefWindowProc(h, m, w, l);
    });
  }
  ~PercentProbe() {
    if (window) DestroyWindow(window);
  }
};

TEST_F(DeflateLibraryTest, FileCompressOfAnEmptyFileReportsZeroAndWritesTheEmptyBlock) {
  WriteFileBytes(dir_ / "empty", {});
  PercentProbe probe;
  probe.Create();
  DWORD crc = 5;
  EXPECT_EQ(fileCompress_(WinPath(dir_ / "empty").c_str(), WinPath(dir_ / "out").c_str(), &crc, 6,
                          probe.window, 120),
            FileCompressOk);
  EXPECT_EQ(crc, 0u);
  EXPECT_TRUE(ReadFileBytes(dir_ / "out") == (Bytes{0x03, 0x00}));
  EXPECT_EQ(probe.seen, std::vector<DWORD>{0});
}

TEST_F(DeflateLibraryTest, FileCompressRefusesASecondCallAndStopsWhenAsked) {
  const Bytes data = SampleData(40000, 8);
  WriteFileBytes(dir_ / "in", data);
  PercentProbe probe;
  WORD second = 99;
  probe.answer = [&](DWORD& value) {
    if (probe.seen.size() == 1) {
      DWORD other = 0;
      second = fileCompress_(WinPath(dir_ / "in").c_str(), WinPath(dir_ / "other").c_str(), &other, 6, 0, 0);
    }
    if (probe.seen.size() == 3) value = 0xFFFF;  // the receiver writes -1 into the low word
  };
  probe.Create();
  DWORD crc = 0;
  EXPECT_EQ(fileCompress_(WinPath(dir_ / "in").c_str(), WinPath(dir_ / "out").c_str(), &crc, 6,
                          probe.window, 120),
            FileCompressCancelled);
  EXPECT_EQ(second, FileCompressBusy);
  EXPECT_FALSE(fs::exists(dir_ / "other"));
  // What was read up to the stop is a complete stream, and the CRC is its CRC.
  const Bytes read(data.begin(), data.begin() + 3 * 4096);
  EXPECT_EQ(crc, ZipCrc(read));
  EXPECT_TRUE(ZlibInflateRaw(ReadFileBytes(dir_ / "out"), read.size()) == read);
  ASSERT_EQ(probe.seen.size(), 3u);
  EXPECT_EQ(probe.seen[0], 4096u * 100 / data.size());
}

TEST_F(DeflateLibraryTest, FileCompressReportsMissingInputAndOutputFolder) {
  DWORD crc = 0;
  EXPECT_EQ(fileCompress_(WinPath(dir_ / "none").c_str(), WinPath(dir_ / "o").c_str(), &crc, 6, 0, 0),
            FileCompressOpenInputError);
  WriteFileBytes(dir_ / "in", {1, 2, 3});
  EXPECT_EQ(fileCompress_(WinPath(dir_ / "in").c_str(), WinPath(dir_ / "no" / "o").c_str(), &crc, 6, 0, 0),
            FileCompressOpenOutputError);
}

}  // namespace
