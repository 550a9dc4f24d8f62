// Hand-built ARJ and LZH members: each rule of the headers and each check of the decoders on a
// minimal stream, with one comment per field.
#include <gtest/gtest.h>
#include <zlib.h>

#include "codecs/codectestkit.h"
#include "codecs/huffblock.h"
#include "codecs/lzhdecode.h"
#include "codecs/memoryio.h"
#include "codecs/slidewindow.h"

using namespace codectest;

namespace {

// A watcher that records the compressed bytes read after each block.
struct RecordingWatcher : kvcodecs::DecodeWatcher {
  std::vector<std::uint64_t> reads;
  bool BlockRead(std::uint64_t done, std::uint64_t) override {
    reads.push_back(done);
    return false;
  }
};

std::uint16_t Crc16(const Bytes& b) { return kvcodecs::Crc16Update(0, b); }
std::uint32_t Crc32(const Bytes& b) { return static_cast<std::uint32_t>(crc32(0, b.data(), static_cast<uInt>(b.size()))); }

// Block header start: code count, then a precode of `n` 3-bit lengths (all below 7).
void PutBlockStart(MsbBitWriter& w, unsigned count, std::initializer_list<unsigned> precode) {
  w.Put(count, 16);                                   // codes in the block
  w.Put(static_cast<unsigned>(precode.size()), 5);    // precode lengths
  unsigned i = 0;
  for (unsigned len : precode) {
    w.Put(len, 3);
    if (++i == 3) w.Put(0, 2);                        // no zero run after the third
  }
}

UnpackResult DecodeLh5Stream(const Bytes& packed, std::uint32_t original) {
  const Bytes a = LzhLevel0("-lh5-", packed, original, 0);
  return DecodeLzh(a, 0).data;
}

// CRC-16/ARC bit by bit, the way its definition reads.
std::uint16_t Crc16ByBits(const std::uint8_t* p, std::size_t n) {
  unsigned c = 0;
  while (n--) {
    c ^= *p++;
    for (int k = 0; k < 8; ++k)
      c = (c & 1) ? (c >> 1) ^ 0xA001 : c >> 1;
  }
  return static_cast<std::uint16_t>(c);
}

TEST(LzhStreams, Crc16AgreesWithItsDefinitionAtEveryLengthAndStart) {
  const std::uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(kvcodecs::Crc16Update(0, check), 0xBB3D);  // the published check value
  Bytes data(100);
  std::uint32_t x = 12345;
  for (auto& b : data)
    b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 24);
  for (std::size_t start = 0; start < 9; ++start)
    for (std::size_t n = 0; start + n <= data.size(); ++n) {
      const std::span<const std::uint8_t> piece(data.data() + start, n);
      ASSERT_EQ(kvcodecs::Crc16Update(0, piece), Crc16ByBits(piece.data(), n)) << start << " " << n;
      // A running value carried from one call into the next.
      const std::size_t half = n / 2;
      ASSERT_EQ(kvcodecs::Crc16Update(kvcodecs::Crc16Update(0, piece.first(half)), piece.subspan(half)),
                Crc16ByBits(piece.data(), n));
    }
}

// Every match length up to a long match at every distance up to past it gives what a byte-by-byte
// copy gives, and writes nothing past the match: the bytes after it are still history.
TEST(LzhStreams, MatchesCopyLikeByteByByte) {
  constexpr std::uint32_t size = 1024;
  for (std::uint32_t distance = 0; distance < 40; ++distance)
    for (std::uint32_t length = 1; length <= 40; ++length) {
      kvcodecs::MemoryOutput out;
      kvcodecs::SlideWindow w(out, size, size);
      std::vector<std::uint8_t> model(size);
      for (std::uint32_t i = 0; i < size; ++i)
        w.dict[i] = model[i] = static_cast<std::uint8_t>(i * 7 + i / 13);
      w.pos = 100;
      for (std::uint32_t i = 0; i < length; ++i)
        model[100 + i] = model[100 - distance - 1 + i];
      w.Match(distance, length);
      ASSERT_EQ(w.pos, 100 + length);
      ASSERT_EQ(w.dict, model) << "distance " << distance << " length " << length;
    }
}

TEST(LzhStreams, TableFaultsAreBadData) {
  struct Row {
    const char* note;
    std::function<void(MsbBitWriter&)> build;
  };
  const Row rows[] = {
      {"over-subscribed precode: three codes of length 1",
       [](MsbBitWriter& w) { PutBlockStart(w, 1, {1, 1, 1}); }},
      {"precode count above 19",
       [](MsbBitWriter& w) { w.Put(1, 16); w.Put(20, 5); }},
      {"single precode symbol out of range",
       [](MsbBitWriter& w) { w.Put(1, 16); w.Put(0, 5); w.Put(25, 5); }},
      {"precode length above 16: 111 and ten more ones",
       [](MsbBitWriter& w) { w.Put(1, 16); w.Put(1, 5); w.Put(7, 3); w.Put(0x3FF, 10); w.Put(0, 1); }},
      {"character count above 510",
       [](MsbBitWriter& w) { w.Put(1, 16); w.Put(0, 5); w.Put(3, 5); w.Put(511, 9); }},
      {"single character out of range",
       [](MsbBitWriter& w) { w.Put(1, 16); w.Put(0, 5); w.Put(3, 5); w.Put(0, 9); w.Put(510, 9); }},
      {"zero run past the 510 characters",
       [](MsbBitWriter& w) {
         w.Put(1, 16); w.Put(0, 5); w.Put(2, 5);      // precode: every item is "20 + 9 bits zeros"
         w.Put(510, 9); w.Put(511, 9);                // 531 zeros
       }},
      {"incomplete character code: one length-1 code",
       [](MsbBitWriter& w) {
         w.Put(1, 16); w.Put(0, 5); w.Put(3, 5);      // precode: every item is length 1
         w.Put(1, 9);                                 // one character length
       }},
      {"position count above 14",
       [](MsbBitWriter& w) {
         w.Put(1, 16); w.Put(0, 5); w.Put(0, 5); w.Put(0, 9); w.Put(65, 9);  // single char 'A'
         w.Put(15, 4);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.note);
    MsbBitWriter w;
    row.build(w);
    w.Put(0, 32);
    EXPECT_EQ(DecodeLh5Stream(w.Done(), 10), UnpackBadHeader);
  }
}

TEST(LzhStreams, SingleCodeBlocksDecodeWithoutBits) {
  // Five codes go the careful way; 60000 mostly the fast way, which then refills nothing.
  for (unsigned count : {5u, 60000u}) {
    MsbBitWriter w;
    w.Put(count, 16);             // codes in the block
    w.Put(0, 5); w.Put(0, 5);     // precode: single symbol 0
    w.Put(0, 9); w.Put('k', 9);   // characters: single symbol 'k', no bits per code
    w.Put(0, 4); w.Put(0, 4);     // positions: single symbol 0
    for (int i = 0; i < 4; ++i)
      w.Put(0, 32);               // unused bytes: the fast way needs 8 read ahead
    const Bytes a = LzhLevel0("-lh5-", w.Done(), count, Crc16(Bytes(count, 'k')));
    const Decoded d = DecodeLzh(a, 0);
    ASSERT_EQ(d.data, UnpackOk) << count;
    EXPECT_TRUE(d.bytes == Bytes(count, 'k'));
    EXPECT_EQ(d.crc, d.member.crc);
  }
}

TEST(ArjStreams, DistanceBeyondTheDictionaryIsBadData) {
  // A member of 47 bytes is decoded the careful way to its end; a long one the fast way.
  for (std::uint32_t original : {47u, 100000u}) {
    MsbBitWriter w;
    w.Put(2, 16);                   // two codes
    w.Put(0, 5); w.Put(0, 5);       // precode: single symbol
    w.Put(0, 9); w.Put(300, 9);     // characters: single symbol 300, a match of 47 bytes
    w.Put(0, 5); w.Put(16, 5);      // positions: single symbol 16
    w.Put(0x7FFF, 15);              // distance 32768 + 32767
    for (int i = 0; i < 4; ++i)
      w.Put(0, 32);                 // unused bytes: the fast way needs 8 read ahead
    const Bytes a = ArjArchive(1, 0, w.Done(), original, 0);
    EXPECT_EQ(DecodeArj(a, ArjMemberOffsets(a)[0]).data, UnpackBadHeader) << original;
  }
}

TEST(ArjStreams, GarbledMembersAndMethodsBeyondFour) {
  const Bytes data(10, 'a');
  const Bytes garbled1 = ArjArchive(1, 0x01, data, 10, Crc32(data));
  const Bytes garbled5 = ArjArchive(5, 0x01, data, 10, Crc32(data));
  const Bytes method7 = ArjArchive(7, 0, data, 10, Crc32(data));
  EXPECT_EQ(DecodeArj(garbled1, ArjMemberOffsets(garbled1)[0]).header, UnpackEncrypted);
  EXPECT_EQ(DecodeArj(garbled5, ArjMemberOffsets(garbled5)[0]).header, UnpackNotSupported);
  EXPECT_EQ(DecodeArj(method7, ArjMemberOffsets(method7)[0]).header, UnpackNotSupported);
}

TEST(ArjStreams, HeaderSizesAreChecked) {
  const Bytes data{1, 2, 3};
  Bytes a = ArjArchive(0, 0, data, 3, Crc32(data));
  const std::uint64_t at = ArjMemberOffsets(a)[0];
  const std::size_t extAt = at + 4 + kvcodecs::ReadLe16(&a[at + 2]) + 4;
  Bytes negative = a;
  negative[extAt] = 0x00;
  negative[extAt + 1] = 0x80;  // extended header size -32768
  EXPECT_EQ(DecodeArj(negative, at).header, UnpackBadHeader);
  Bytes oversized = a;
  oversized[at + 2] = 0x29;
  oversized[at + 3] = 0x0A;  // basic header of 2601 bytes
  EXPECT_EQ(DecodeArj(oversized, at).header, UnpackBadHeader);
  Bytes wrongId = a;
  wrongId[at] = 0x61;
  EXPECT_EQ(DecodeArj(wrongId, at).header, UnpackBadHeader);
}

TEST(ArjStreams, StoredDataIsReadOnTheArchivesBlockBoundaries) {
  const Bytes data = SampleData(10000, 1);
  Bytes a = ArjArchive(0, 0, data, static_cast<std::uint32_t>(data.size()), Crc32(data));
  // Move the member so that its data starts at archive position 5000.
  const std::uint64_t at = ArjMemberOffsets(a)[0];
  const std::size_t dataStart = at + 4 + kvcodecs::ReadLe16(&a[at + 2]) + 4 + 2;
  a.insert(a.begin() + static_cast<long>(at), 5000 - dataStart, 0);
  kvcodecs::MemoryInput in(a);
  kvcodecs::MemberInfo m;
  ASSERT_EQ(kvcodecs::ArjReadHeader(in, at + 5000 - dataStart, false, m), UnpackOk);
  ASSERT_EQ(m.dataStart, 5000u);
  kvcodecs::MemoryOutput out;
  RecordingWatcher watcher;
  std::uint32_t crc = 0;
  ASSERT_EQ(kvcodecs::ArjDecodeMember(in, out, watcher, m, crc), UnpackOk);
  EXPECT_EQ(crc, m.crc);
  EXPECT_EQ(watcher.reads, (std::vector<std::uint64_t>{3192, 3192 + 4096, 10000}));
}

// A Unix host's seconds since 1970 become the local time of their own date, as `arj v` shows
// them: summer and winter in Berlin differ by the daylight-saving hour.
TEST(ArjStreams, UnixHostTimesAreLocalTimesOfTheirDate) {
  const std::string saved = getenv("TZ") ? getenv("TZ") : "";
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  struct Row {
    std::uint32_t seconds;
    DWORD expected;
  } rows[] = {
      // 2001-09-09 01:46:40 UTC is 03:46:40 summer time
      {1000000000u, ((2001u - 1980) << 25) | (9u << 21) | (9u << 16) | (3u << 11) | (46u << 5) | 20},
      // 2001-01-15 12:00:00 UTC is 13:00:00 winter time
      {979560000u, ((2001u - 1980) << 25) | (1u << 21) | (15u << 16) | (13u << 11) | (0u << 5) | 0},
      // before 1980: clamped to 1980-01-01 00:00:00
      {0u, (0u << 25) | (1u << 21) | (1u << 16)},
  };
  const Bytes data{1};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.seconds);
    const Bytes a = ArjArchive(0, 0, data, 1, Crc32(data), 2, row.seconds);
    EXPECT_EQ(DecodeArj(a, ArjMemberOffsets(a)[0]).member.dosDateTime, row.expected);
  }
  if (saved.empty()) unsetenv("TZ"); else setenv("TZ", saved.c_str(), 1);
  tzset();
}

TEST(LzhHeaders, LevelZeroWithoutCrcIsNotChecked) {
  const Bytes data{'x', 'y'};
  const Bytes a = LzhLevel0("-lh0-", data, 2, 0, false);
  const Decoded d = DecodeLzh(a, 0);
  ASSERT_EQ(d.data, UnpackOk);
  EXPECT_FALSE(d.member.hasCrc);
  EXPECT_TRUE(d.bytes == data);
}

TEST(LzhHeaders, EmptyLh5MemberPassesItsCrc) {
  const Bytes a = LzhLevel0("-lh5-", {}, 0, 0);
  const Decoded d = DecodeLzh(a, 0);
  ASSERT_EQ(d.data, UnpackOk);
  EXPECT_TRUE(d.bytes.empty());
  EXPECT_EQ(d.crc, d.member.crc);
}

// A level-1 header: basic part, then extended headers whose sizes the compressed size counts.
Bytes LzhLevel1(const Bytes& data, std::initializer_list<std::uint16_t> extensions) {
  Bytes h(22);
  std::memcpy(&h[2], "-lh0-", 5);
  std::uint32_t extTotal = 0;
  for (auto e : extensions) extTotal += e;
  const std::uint32_t packed = static_cast<std::uint32_t>(data.size()) + extTotal;
  for (int i = 0; i < 4; ++i) h[7 + i] = static_cast<std::uint8_t>(packed >> (8 * i));
  for (int i = 0; i < 4; ++i) h[11 + i] = static_cast<std::uint8_t>(data.size() >> (8 * i));
  h[20] = 1;
  h[21] = 1;
  h.push_back('F');                                     // name
  const std::uint16_t crc = Crc16(data);
  h.push_back(static_cast<std::uint8_t>(crc));
  h.push_back(static_cast<std::uint8_t>(crc >> 8));     // CRC-16 of the data
  h.push_back('U');                                     // host system
  std::vector<std::uint16_t> sizes(extensions);
  sizes.push_back(0);
  h.push_back(static_cast<std::uint8_t>(sizes[0]));
  h.push_back(static_cast<std::uint8_t>(sizes[0] >> 8));  // size of the first extension
  h[0] = static_cast<std::uint8_t>(h.size() - 2);
  for (std::size_t k = 0; k + 1 < sizes.size(); ++k) {
    h.push_back(0x7F);                                  // extension type
    for (unsigned i = 3; i < sizes[k]; ++i) h.push_back(0xEE);
    h.push_back(static_cast<std::uint8_t>(sizes[k + 1]));
    h.push_back(static_cast<std::uint8_t>(sizes[k + 1] >> 8));  // size of the next
  }
  h.insert(h.end(), data.begin(), data.end());
  return h;
}

TEST(LzhHeaders, LevelOneExtendedHeadersAreSkipped) {
  const Bytes data{'d', 'a', 't', 'a'};
  const Decoded d = DecodeLzh(LzhLevel1(data, {7, 12}), 0);
  ASSERT_EQ(d.data, UnpackOk);
  EXPECT_EQ(d.member.compressedSize, 4u);
  EXPECT_TRUE(d.bytes == data);
  for (std::uint16_t bad : {1, 2}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(DecodeLzh(LzhLevel1(data, {bad}), 0).header, UnpackBadHeader);
  }
  Bytes tooLong = LzhLevel1(data, {7});
  tooLong[7] = 3;  // compressed size smaller than the extended headers
  tooLong[8] = tooLong[9] = tooLong[10] = 0;
  EXPECT_EQ(DecodeLzh(tooLong, 0).header, UnpackBadHeader);
}

TEST(LzhHeaders, LevelTwoHeaderLongerThan255BytesFindsItsData) {
  const Bytes data{'z', 'z', 'z'};
  Bytes h(24);
  const std::uint16_t size = 400;
  h[0] = static_cast<std::uint8_t>(size);
  h[1] = static_cast<std::uint8_t>(size >> 8);           // total header size
  std::memcpy(&h[2], "-lh0-", 5);
  h[7] = 3;                                              // compressed size
  h[11] = 3;                                             // original size
  h[20] = 2;                                             // level
  const std::uint16_t crc = Crc16(data);
  h[21] = static_cast<std::uint8_t>(crc);
  h[22] = static_cast<std::uint8_t>(crc >> 8);
  h.resize(size, 0x41);                                  // a long extension (a path, say)
  h.insert(h.end(), data.begin(), data.end());
  const Decoded d = DecodeLzh(h, 0);
  ASSERT_EQ(d.data, UnpackOk);
  EXPECT_TRUE(d.bytes == data);
}

TEST(LzhHeaders, UnknownAndRefusedMethods) {
  const Bytes data{1};
  EXPECT_EQ(DecodeLzh(LzhLevel0("-lh2-", data, 1, 0), 0).header, UnpackNotSupported);
  EXPECT_EQ(DecodeLzh(LzhLevel0("-abc-", data, 1, 0), 0).header, UnpackNotSupported);
  EXPECT_EQ(DecodeLzh(Bytes(20, 0), 0).header, UnpackBadHeader);
  // The caller's directory flag wins over an unknown method.
  const Bytes unknown = LzhLevel0("-abc-", data, 1, 0);
  kvcodecs::MemoryInput in(unknown);
  kvcodecs::MemberInfo m;
  EXPECT_EQ(kvcodecs::LzhReadHeader(in, 0, true, m), UnpackOk);
  EXPECT_TRUE(m.directory);
}

TEST(LzhStreams, TruncatedMemberEndsInCrcOrDataError) {
  const Bytes data = SampleData(20000, 2);
  if (!ToolAvailable("jlha")) GTEST_FAIL() << "jlha is not installed (scripts/install-deps installs every outside program a test uses)";
  // A real -lh5- member, cut in half: zeros are read past the end.
  const auto dir = std::filesystem::temp_directory_path() / ("kvtrunc-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  WriteFileBytes(dir / "f.bin", data);
  ASSERT_EQ(RunTool({"jlha", "c0o5q", "t.lzh", "f.bin"}, dir), 0);
  Bytes a = ReadFileBytes(dir / "t.lzh");
  std::filesystem::remove_all(dir);
  a.resize(a.size() / 2);
  const Decoded d = DecodeLzh(a, 0);
  EXPECT_TRUE(d.data == UnpackBadHeader || (d.data == UnpackOk && d.crc != d.member.crc));
}

// The tables lha writes for a long run of one byte: characters 'd' (code 10), a match of 111
// (code 11) and a match of 256 (code 0); positions: the single symbol 0 (distance 0, no bits).
void PutRunTables(MsbBitWriter& w, unsigned count) {
  PutBlockStart(w, count, {0, 0, 1, 2, 2});  // precode: 2 -> 0, 3 -> 10, 4 -> 11
  w.Put(510, 9);                              // character lengths
  w.Put(0, 1); w.Put(80, 9);                  // 100 zeros
  w.Put(3, 2);                                // 'd': length 2
  w.Put(0, 1); w.Put(243, 9);                 // 263 zeros
  w.Put(3, 2);                                // 364, a match of 111: length 2
  w.Put(0, 1); w.Put(124, 9);                 // 144 zeros
  w.Put(2, 2);                                // 509, a match of 256: length 1
  w.Put(0, 4); w.Put(0, 4);                   // positions: single symbol 0
}

// 70000 bytes of 'd': one literal, 273 matches of 256 at distance 0 across eight window flushes,
// then a last match of 111 bytes, in one block or with the last match alone in a second block.
TEST(LzhStreams, LongRunEndsWithItsLastMatch) {
  const Bytes data(70000, 'd');
  for (bool split : {false, true}) {
    SCOPED_TRACE(split);
    MsbBitWriter w;
    PutRunTables(w, split ? 274 : 275);
    w.Put(2, 2);                              // 'd'
    for (int i = 0; i < 273; ++i) w.Put(0, 1);  // matches of 256
    if (split) {
      w.Put(1, 16);                           // one code
      w.Put(0, 5); w.Put(0, 5);               // precode: single symbol 0
      w.Put(0, 9); w.Put(364, 9);             // characters: single symbol 364, no bits
      w.Put(0, 4); w.Put(0, 4);               // positions: single symbol 0
    } else {
      w.Put(3, 2);                            // the match of 111
    }
    for (bool withCrc : {true, false}) {
      const Decoded d = DecodeLzh(LzhLevel0("-lh5-", w.Done(), 70000, Crc16(data), withCrc), 0);
      ASSERT_EQ(d.data, UnpackOk);
      EXPECT_EQ(d.bytes.size(), data.size());
      EXPECT_TRUE(d.bytes == data);
      EXPECT_EQ(d.crc, Crc16(data));
    }
  }
}

// A member whose data ends before its original size is reached is an error, CRC or not.
TEST(LzhStreams, MemberShortOfItsOriginalSizeIsAnError) {
  const Bytes data{'a', 'b'};
  for (const char* method : {"-lh0-", "-lz4-"}) {
    SCOPED_TRACE(method);
    Bytes a = LzhLevel0(method, data, 5, 0, false);  // stored 2 bytes, original size 5
    EXPECT_EQ(DecodeLzh(a, 0).data, UnpackBadHeader);
  }
}

}  // namespace
