// The deflate library: its raw streams inflate (with zlib and with the program's own inflate) to
// the input, its CRC is the ZIP CRC, and the whole-file call appends, reports and guards itself.
#include <gtest/gtest.h>
#include <zlib.h>

#include <dirent.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "archive/codecbind.h"
#include "archive/inflate.h"
#include "archive/memstream.h"
#include "archive/oneprocessor.h"
#include "codecs/codectestkit.h"
#include "codecs/libraryworld.h"
#include "platform/win16/messages.h"
#include "platform/win16/module.h"
#include "platform/win16/user.h"

namespace fs = std::filesystem;
using namespace codectest;

namespace {

// Only an absolute host path gives a rooted result: /tmp/a becomes Z:\tmp\a, while a relative one
// would come out as Z:a.
std::string WinPath(const fs::path& host) {
  std::string s = "Z:" + host.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

// The window bits of -15 select raw deflate, with no zlib header or checksum. The 16 spare bytes
// let a stream that runs slightly past the expected size show up as a longer result, which the
// callers' comparison rejects; one that runs further cannot reach Z_STREAM_END in a single call.
// They also keep the buffer non-empty when nothing is expected.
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

// A second decoder beside zlib, so a stream has to satisfy both. The output belongs to the stream
// object and is copied out before that goes away.
Bytes OwnInflate(const Bytes& packed) {
  MemoryUnzipStream s(packed);
  s.BeginMember(packed.size(), 32768);
  EXPECT_EQ(Inflate(s, false), DecodeOk);
  return s.output;
}

// Starts from 0, so empty data gives 0, the value the empty-input tests expect.
DWORD ZipCrc(const Bytes& data) { return static_cast<DWORD>(crc32(0, data.data(), static_cast<uInt>(data.size()))); }

class DeflateLibraryTest : public LibraryWorld {
 protected:
  DeflateLibraryTest() : LibraryWorld("kvdefl-") {}
  void SetUp() override {
    LibraryWorld::SetUp();
    ASSERT_TRUE(LoadDeflateLibrary());
    // The export is looked up by name and cast, so the compiler cannot check FileCompressProc
    // against the real signature. The library must be loaded first, since DeflateHandle is what
    // the lookup uses.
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
      // The length must fit a WORD, so piece may be at most 65535. Once all input is taken the
      // length becomes 0, which tells the library that the input has ended. If each piece is taken
      // whole, 300000 bytes in pieces of 32768 make nine full calls, one of 5088 bytes and then
      // the empty ones.
      const WORD n = static_cast<WORD>(std::min(piece, data.size() - at));
      WORD used = 0, made = 0;
      r = DeflateChunk(&s, data.data() + at, n, &used, buffer.data(), room, &made, &crc);
      EXPECT_NE(r, DeflateFailed);
      // Leaves before the counts of a failed call are used, and still reaches DoneDeflate so the
      // stream is closed.
      if (r == DeflateFailed) break;
      // Advances by what was taken, not by what was offered: a call may leave input over, and
      // those bytes are offered again next time.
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
    // A non-zero start value shows that opening the stream resets the CRC; if it did not, 12345
    // would leak into the result.
    DWORD crc = 12345;
    const Bytes packed = Stream(data, row.level, row.piece, row.room, crc);
    EXPECT_EQ(crc, ZipCrc(data));
    EXPECT_TRUE(ZlibInflateRaw(packed, data.size()) == data);
    EXPECT_TRUE(OwnInflate(packed) == data);
  }
}

// Raw deflate by zlib in one call, with the library's settings.
Bytes ZlibDeflateRaw(const Bytes& data, int level) {
  // The buffer is sized by deflateBound, so one call with Z_FINISH can end the stream. The tests
  // compare these bytes with the library's own, so level, window bits, memory level and strategy
  // all have to match the library's.
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  Bytes out(deflateBound(&z, data.size()) + 16);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// The fixed seed gives the same bytes on each run, so a failure can be repeated.
Bytes RandomData(std::size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes out(size);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

// Threads of this process.
int TaskCount() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

constexpr std::size_t Block = 128 * 1024;   // the library's block

TEST_F(DeflateLibraryTest, ManyThreadsGiveTheOneThreadBytesForEveryInputSize) {
  struct Row { const char* note; std::size_t size; int level; bool random; };
  // The sizes straddle the block limit: 131071, 131072 and 131073 bytes are the last size below
  // it, the exact fit and the first that needs a second block.
  const Row rows[] = {{"empty", 0, 6, false},
                      {"one byte", 1, 6, false},
                      {"one block less one", Block - 1, 6, false},
                      {"one block", Block, 9, false},
                      {"one block and one", Block + 1, 1, false},
                      {"three blocks and a bit, level 0", 3 * Block + 5, 0, false},
                      {"incompressible", 5 * Block + 3, 6, true},
                      {"twenty blocks", 20 * Block + 777, 6, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.note);
    const Bytes data = row.random ? RandomData(row.size, 7) : SampleData(row.size, 5);
    DWORD oneCrc = 0, manyCrc = 0;
    Bytes one;
    {
      // The braces end the life of single before the second stream runs, while the bytes it
      // produced stay in one for the comparison.
      OneProcessor single;
      ASSERT_TRUE(single.Ok());
      one = Stream(data, row.level, 32768, 16384, oneCrc);
    }
    // Other cuts of the input and of the output room, on every processor.
    const Bytes many = Stream(data, row.level, 65535, 100, manyCrc);
    // Compares the bytes, not just what they inflate to: neither the number of threads nor the way
    // input and output are cut may change the stream.
    EXPECT_TRUE(one == many);
    EXPECT_EQ(oneCrc, ZipCrc(data));
    EXPECT_EQ(manyCrc, ZipCrc(data));
    EXPECT_TRUE(ZlibInflateRaw(many, data.size()) == data);
    EXPECT_TRUE(OwnInflate(many) == data);
    if (row.size <= Block) {
      EXPECT_TRUE(many == ZlibDeflateRaw(data, row.level));   // one block is zlib's own stream
    } else if (!row.random && row.level > 0) {
      // Random data does not shrink and level 0 only stores, so the size is checked for the
      // remaining rows alone.
      EXPECT_LT(many.size(), data.size() / 2);
    }
  }
}

// Waits until the process has this many threads (a joined or ended thread leaves the task list a
// moment after it stops); false when it never gets there. True as soon as the count is seen: a
// second look could meet a thread that another part of the process starts or ends meanwhile.
bool TasksBecome(int count, std::chrono::seconds most) {
  // The steady clock keeps a change of the system time from stretching or cutting the wait. The
  // count is looked at once even if the time allowed is zero.
  const auto deadline = std::chrono::steady_clock::now() + most;
  do {
    if (TaskCount() == count)
      return true;
    std::this_thread::yield();
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

// The workers start with the first stream and serve every stream after it: many streams in a
// row, and several open at once, start no thread more. A stream abandoned with blocks on the
// workers ends at once, and the workers end a while after the last stream.
TEST_F(DeflateLibraryTest, WorkersStartOnceForManyStreamsAndEndWhenNoneIsOpen) {
  cpu_set_t set;
  ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  // Counts the processors this process may run on, not those installed, and caps them at 16. With
  // 8 allowed, working is before + 8; with 64 it is before + 16; with a single one no worker is
  // expected and it equals before.
  const int threads = std::min(CPU_COUNT(&set), 16);
  const int before = TaskCount();
  const int working = before + (threads > 1 ? threads : 0);
  const Bytes small = SampleData(20000, 4);
  for (int round = 0; round < 50; ++round) {
    DWORD crc = 0;
    const Bytes packed = Stream(small, 6, 32768, 16384, crc);
    // Checked after the round's stream is closed, so the workers must outlive it; a new set for
    // each stream would show up as a different count.
    ASSERT_EQ(TaskCount(), working) << round;
    ASSERT_EQ(crc, ZipCrc(small));
  }
  // Several streams ended before any is waited for.
  std::vector<DeflateStream> streams(8);
  std::vector<DWORD> crcs(streams.size());
  std::vector<Bytes> outputs(streams.size());
  Bytes buffer(16384);
  for (std::size_t i = 0; i < streams.size(); ++i) {
    ASSERT_EQ(StartDeflate(&streams[i], 6, &crcs[i]), 0);
    WORD used = 0, made = 0;
    // 20000 bytes are less than one block of 131072, so the call takes them all and has nothing to
    // give out yet.
    ASSERT_EQ(DeflateChunk(&streams[i], small.data(), WORD(small.size()), &used, buffer.data(), WORD(buffer.size()), &made, &crcs[i]),
              DeflateMore);
    ASSERT_EQ(used, small.size());
    ASSERT_EQ(made, 0);
    // The empty call ends the input. Whether the worker is done by now depends on timing, so both
    // DeflateMore and DeflateFinished are accepted, and any bytes made are kept.
    const WORD r = DeflateChunk(&streams[i], nullptr, 0, &used, buffer.data(), WORD(buffer.size()), &made, &crcs[i]);
    ASSERT_NE(r, DeflateFailed);
    outputs[i].assign(buffer.begin(), buffer.begin() + made);
  }
  EXPECT_EQ(TaskCount(), working);
  for (std::size_t i = 0; i < streams.size(); ++i) {
    // Starts at DeflateMore even if the stream already finished in the loop above. An empty call
    // after the end must therefore answer DeflateFinished again and add no bytes, or the
    // comparison below fails.
    WORD r = DeflateMore;
    while (r == DeflateMore) {
      WORD used = 0, made = 0;
      r = DeflateChunk(&streams[i], nullptr, 0, &used, buffer.data(), WORD(buffer.size()), &made, &crcs[i]);
      outputs[i].insert(outputs[i].end(), buffer.begin(), buffer.begin() + made);
    }
    EXPECT_EQ(r, DeflateFinished);
    EXPECT_EQ(DoneDeflate(&streams[i]), 0);
    EXPECT_TRUE(outputs[i] == ZlibDeflateRaw(small, 6)) << i;
    EXPECT_EQ(crcs[i], ZipCrc(small));
  }
  // Stop with blocks still being compressed: Done waits for them and drops them.
  DeflateStream s{};
  DWORD crc = 0;
  ASSERT_EQ(StartDeflate(&s, 6, &crc), 0);
  const Bytes data = SampleData(40 * Block, 9);
  Bytes out(16384);
  std::size_t at = 0;
  // Twelve calls offer at most 12 * 32768 = 393216 bytes, three blocks out of forty, and none of
  // them is empty, so the stream is dropped before its input has ended.
  for (int call = 0; call < 12; ++call) {
    WORD used = 0, made = 0;
    ASSERT_EQ(DeflateChunk(&s, data.data() + at, 32768, &used, out.data(), WORD(out.size()), &made, &crc),
              DeflateMore);
    at += used;
  }
  EXPECT_EQ(DoneDeflate(&s), 0);
  EXPECT_EQ(s.state, nullptr);
  EXPECT_EQ(TaskCount(), working);
  // With no stream open the workers end after their idle time.
  EXPECT_TRUE(TasksBecome(before, std::chrono::seconds(30)));
}

TEST_F(DeflateLibraryTest, EmptyStreamIsTheEmptyFinalBlock) {
  DeflateStream s{};
  DWORD crc = 77;
  ASSERT_EQ(StartDeflate(&s, 6, &crc), 0);
  EXPECT_EQ(crc, 0u);
  BYTE out[16];
  // The counts start at 9 so that the values checked below prove the call wrote them.
  WORD used = 9, made = 9;
  EXPECT_EQ(DeflateChunk(&s, nullptr, 0, &used, out, sizeof out, &made, &crc), DeflateFinished);
  ASSERT_EQ(made, 2);
  // The low three bits of 0x03 are the final-block flag (1) and the type for fixed codes (01).
  // Seven zero bits for the end-of-block code follow, ten bits in all, padded to two bytes.
  EXPECT_EQ(out[0], 0x03);
  EXPECT_EQ(out[1], 0x00);
  EXPECT_EQ(used, 0);
  EXPECT_EQ(crc, 0u);
  // Input after the end is refused.
  BYTE late[3] = {1, 2, 3};
  EXPECT_EQ(DeflateChunk(&s, late, sizeof late, &used, out, sizeof out, &made, &crc), DeflateFailed);
  EXPECT_EQ(used, 0);
  EXPECT_EQ(DoneDeflate(&s), 0);
}

TEST_F(DeflateLibraryTest, NoOutputRoomFailsAndLeavesTheCountsAtZero) {
  DeflateStream s{};
  DWORD crc = 0;
  ASSERT_EQ(StartDeflate(&s, 6, &crc), 0);
  BYTE in[10] = {1, 2, 3}, out[1];
  WORD used = 9, made = 9;
  // With no room the call must fail before it takes input: the CRC stays 0 as well as both counts.
  EXPECT_EQ(DeflateChunk(&s, in, sizeof in, &used, out, 0, &made, &crc), DeflateFailed);
  EXPECT_EQ(used, 0);
  EXPECT_EQ(made, 0);
  EXPECT_EQ(crc, 0u);
  DoneDeflate(&s);
  // A zeroed stream that was never started is refused by both calls, whereas closing a started one
  // returns 0 even after a failed chunk.
  DeflateStream never{};
  EXPECT_EQ(DeflateChunk(&never, in, sizeof in, &used, out, 1, &made, &crc), DeflateFailed);
  EXPECT_NE(DoneDeflate(&never), 0);
}

TEST_F(DeflateLibraryTest, CrcOnlyCallAndItsReset) {
  DWORD crc = 0;
  EXPECT_EQ(UpdateOnlyCrc(reinterpret_cast<const BYTE*>("abc"), 3, &crc), 0x352441C2u);
  EXPECT_EQ(crc, 0x352441C2u);
  // A null pointer with length 0 clears the running CRC. Plain CRC arithmetic over no bytes would
  // have left 0x352441C2 in place.
  EXPECT_EQ(UpdateOnlyCrc(nullptr, 0, &crc), 0u);
  EXPECT_EQ(crc, 0u);
}

TEST_F(DeflateLibraryTest, FileCompressAppendsARawStreamAtTheDefaultLevelForLevelZero) {
  const Bytes data = SampleData(150000, 4);
  WriteFileBytes(dir_ / "in.bin", data);
  const Bytes head{'H', 'E', 'A', 'D'};
  WriteFileBytes(dir_ / "out.bin", head);
  DWORD crc = 0;
  // The last three arguments are the level, the window that receives progress and the command
  // number sent to it; zeros for the latter two ask for no reports.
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

// A window that records the progress reports. Each arrives as WM_COMMAND with a pointer to the
// percentage in its LPARAM, so the receiver can answer by overwriting the value. The handler
// captures this, so a probe must stay where it is once Create has run.
struct PercentProbe {
  std::vector<DWORD> seen;
  std::function<void(DWORD&)> answer;
  HWND window = 0;
  void Create() {
    window = kvwin::CreateHandle("TestProgress", "", [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == WM_COMMAND && w == 120) {
        auto* value = reinterpret_cast<DWORD*>(l);
        // Recorded before answer runs, so the answer sees a count that includes the current
        // report, and seen keeps the value as sent.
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
  // An empty input has no size to divide by, yet exactly one report of 0 is expected.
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
      // Runs from inside the first call's progress report, while that call is still at work, which
      // is how a second call can arrive on the same thread.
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
  // Whole-number division: 409600 / 40000 gives 10.
  EXPECT_EQ(probe.seen[0], 4096u * 100 / data.size());
}

TEST_F(DeflateLibraryTest, FileCompressReportsMissingInputAndOutputFolder) {
  DWORD crc = 0;
  EXPECT_EQ(fileCompress_(WinPath(dir_ / "none").c_str(), WinPath(dir_ / "o").c_str(), &crc, 6, 0, 0),
            FileCompressOpenInputError);
  WriteFileBytes(dir_ / "in", {1, 2, 3});
  // The input exists here, so only the missing folder "no" can make the call fail; the library
  // does not create it.
  EXPECT_EQ(fileCompress_(WinPath(dir_ / "in").c_str(), WinPath(dir_ / "no" / "o").c_str(), &crc, 6, 0, 0),
            FileCompressOpenOutputError);
}

}  // namespace
