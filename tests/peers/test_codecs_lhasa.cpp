// The LZH methods that no Debian archiver writes: members made by the tests' own encoders (-lh1-,
// -lz5-) or relabelled (-lz4- from stored data, -lh4- from a -lh5- member whose matches stay within
// 4 KB) are checked by lhasa first, then unpacked by the library's decoders.
#include <gtest/gtest.h>

#include <filesystem>

#include "codecs/codectestkit.h"
#include "codecs/lzhencoders.h"

namespace fs = std::filesystem;
using namespace codectest;

namespace {

class HandBuiltLzh : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kvlhasa-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "x");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // lhasa unpacks the archive and its FILE.BIN equals the data.
  void ExpectLhasaAgrees(const Bytes& archive, const Bytes& data) {
    if (!ToolAvailable("lhasa")) return;
    Bytes ended = archive;
    ended.push_back(0);  // the end of the archive
    WriteFileBytes(dir_ / "a.lzh", ended);
    EXPECT_EQ(RunTool({"lhasa", "xf", (dir_ / "a.lzh").string()}, dir_ / "x"), 0);
    // lhasa gives names from DOS headers in lower case.
    EXPECT_TRUE(ReadFileBytes(dir_ / "x" / "file.bin") == data) << "lhasa disagrees";
    fs::remove(dir_ / "x" / "file.bin");
  }

  void ExpectOursAgrees(const Bytes& archive, const Bytes& data) {
    const Decoded d = DecodeLzh(archive, 0);
    ASSERT_EQ(d.header, UnpackOk);
    ASSERT_EQ(d.data, UnpackOk);
    EXPECT_EQ(d.crc, d.member.crc);
    EXPECT_TRUE(d.bytes == data);
  }

  fs::path dir_;
};

// Data that reaches the encoders' interesting cases: runs, ramps from the LArc preset, repeats
// near and far, noise, and enough characters to make the -lh1- tree rebuild its counts.
Bytes Samples(std::size_t size) {
  Bytes b = SampleData(size, 21);
  for (unsigned c = 0; c < 40; ++c) b.push_back(static_cast<std::uint8_t>(c + 100));  // a ramp
  b.insert(b.end(), 30, 0);                                                           // zeros
  return b;
}

TEST_F(HandBuiltLzh, Lh1MembersAgreeWithLhasa) {
  for (std::size_t size : {0u, 1u, 700u, 40000u}) {
    SCOPED_TRACE(size);
    const Bytes data = size ? Samples(size) : Bytes{};
    const Bytes a = LzhLevel0("-lh1-", EncodeLh1(data), static_cast<std::uint32_t>(data.size()),
                              kvcodecs::Crc16Update(0, data));
    ExpectLhasaAgrees(a, data);
    ExpectOursAgrees(a, data);
  }
}

TEST_F(HandBuiltLzh, Lh1TreeRebuildAgreesWithLhasa) {
  // 40000 literals of noise: the root's count passes 0x8000 and the counts are halved.
  Bytes noise(40000);
  std::mt19937 rng(5);
  for (auto& b : noise) b = static_cast<std::uint8_t>(rng() % 200);
  const Bytes a = LzhLevel0("-lh1-", EncodeLh1(noise), static_cast<std::uint32_t>(noise.size()),
                            kvcodecs::Crc16Update(0, noise));
  ExpectLhasaAgrees(a, noise);
  ExpectOursAgrees(a, noise);
}

TEST_F(HandBuiltLzh, Lz5MembersAgreeWithLhasa) {
  for (std::size_t size : {1u, 3000u}) {
    SCOPED_TRACE(size);
    const Bytes data = Samples(size);
    const Bytes a = LzhLevel0("-lz5-", EncodeLz5(data), static_cast<std::uint32_t>(data.size()),
                              kvcodecs::Crc16Update(0, data));
    ExpectLhasaAgrees(a, data);
    ExpectOursAgrees(a, data);
  }
}

TEST_F(HandBuiltLzh, Lz4StoredMembersAgreeWithLhasa) {
  const Bytes data = Samples(5000);
  const Bytes a = LzhLevel0("-lz4-", data, static_cast<std::uint32_t>(data.size()), kvcodecs::Crc16Update(0, data));
  ExpectLhasaAgrees(a, data);
  ExpectOursAgrees(a, data);
}

TEST_F(HandBuiltLzh, Lh4MembersAgreeWithLhasa) {
  if (!ToolAvailable("jlha")) GTEST_FAIL() << "jlha is not installed (scripts/install-deps installs every outside program a test uses)";
  const Bytes data = Samples(3500);  // under 4 KB: every match fits the 4 KB window of -lh4-
  WriteFileBytes(dir_ / "FILE.BIN", data);
  ASSERT_EQ(RunTool({"jlha", "c0o5q", "five.lzh", "FILE.BIN"}, dir_), 0);
  fs::remove(dir_ / "FILE.BIN");
  Bytes a = ReadFileBytes(dir_ / "five.lzh");
  ASSERT_EQ(std::memcmp(&a[2], "-lh5-", 5), 0);
  a[5] = '4';
  a[1] = static_cast<std::uint8_t>(a[1] - 1);  // the header checksum follows the method id
  ExpectLhasaAgrees(a, data);
  ExpectOursAgrees(a, data);
}

// A long run packed by lha: one literal, then matches of 256 bytes at distance 0, across many
// window flushes, and a last short match that ends the member. Every byte must come back.
TEST_F(HandBuiltLzh, LongRunFromLhaComesBackWhole) {
  if (!ToolAvailable("lha")) GTEST_FAIL() << "lha is not installed (scripts/install-deps installs every outside program a test uses)";
  for (const char* command : {"c0o5q", "c1o5q", "c2o5q"})
  for (std::size_t size : {70000u, 8193u}) {
    SCOPED_TRACE(std::string(command) + " " + std::to_string(size));
    const Bytes data(size, 'd');
    WriteFileBytes(dir_ / "FILE.BIN", data);
    fs::remove(dir_ / "run.lzh");
    ASSERT_EQ(RunTool({"lha", command, "run.lzh", "FILE.BIN"}, dir_), 0);
    fs::remove(dir_ / "FILE.BIN");
    const Bytes a = ReadFileBytes(dir_ / "run.lzh");
    ASSERT_EQ(std::memcmp(&a[2], "-lh5-", 5), 0);
    EXPECT_EQ(RunTool({"lha", "t", "run.lzh"}, dir_), 0);
    if (ToolAvailable("lhasa")) EXPECT_EQ(RunTool({"lhasa", "t", "run.lzh"}, dir_), 0);
    const Decoded d = DecodeLzh(a, 0);
    ASSERT_EQ(d.header, UnpackOk);
    EXPECT_EQ(d.data, UnpackOk);
    EXPECT_EQ(d.bytes.size(), size);
    EXPECT_EQ(d.crc, d.member.crc);
    EXPECT_TRUE(d.bytes == data);
  }
}

}  // namespace
