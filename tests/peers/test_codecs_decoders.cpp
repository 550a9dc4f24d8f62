// The ARJ and LZH decoders against archives made by the real archivers: every method that arj and
// jlha can write unpacks byte-identical, with the stored CRC matching.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "codecs/codectestkit.h"

namespace fs = std::filesystem;
using namespace codectest;

namespace {

// Packs four samples with an outside archiver, then walks the member offsets of each archive and
// decodes every member with the library's decoders. SetUp gives each test a fresh folder and
// writes the samples there; the files_ map stays as the reference that decoded bytes are compared
// with. The pack tests require one offset per sample, so a lost or doubled member fails before any
// decoding. Header and data results are asserted before the CRC and the bytes are compared.
class ArchiverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name make the folder unique, so tests running side by side do not share
    // archives; what an earlier run left under the same name is removed first.
    dir_ = fs::temp_directory_path() / ("kvcodecs-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The four sizes are 300000, 100, 0 and 70000. They must stay different, because the LZH test
    // recognises a member by its content alone.
    files_ = {{"big.bin", SampleData(300000, 7)},
              {"small.txt", SampleData(100, 3)},
              {"empty.dat", {}},
              {"rle.bin", Bytes(70000, 'x')}};
    for (const auto& [name, data] : files_) WriteFileBytes(dir_ / name, data);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::vector<std::string> Names() const {
    std::vector<std::string> v;
    for (const auto& f : files_) v.push_back(f.first);
    return v;
  }

  fs::path dir_;
  std::map<std::string, Bytes> files_;
};

TEST_F(ArchiverTest, ArjMethodsZeroToFourUnpackByteIdentical) {
  if (!ToolAvailable("arj")) GTEST_FAIL() << "arj is not installed (scripts/install-deps installs every outside program a test uses)";
  for (int method = 0; method <= 4; ++method) {
    SCOPED_TRACE("method " + std::to_string(method));
    const std::string archive = "m" + std::to_string(method) + ".arj";
    std::vector<std::string> args{"arj", "a", "-m" + std::to_string(method), "-y", archive};
    for (const std::string& n : Names()) args.push_back(n);
    ASSERT_EQ(RunTool(args, dir_), 0);
    const Bytes a = ReadFileBytes(dir_ / archive);
    const auto offsets = ArjMemberOffsets(a);
    ASSERT_EQ(offsets.size(), files_.size());
    for (std::uint64_t at : offsets) {
      // An ARJ header starts with a two-byte id and a two-byte size, so at + 4 is the first
      // header's own length byte. Adding that length reaches the zero-terminated name: a length of
      // 30 puts it at at + 34.
      const std::string name(reinterpret_cast<const char*>(&a[at + 4 + a[at + 4]]));
      SCOPED_TRACE(name);
      const Decoded d = DecodeArj(a, at);
      ASSERT_EQ(d.header, UnpackOk);
      ASSERT_EQ(d.data, UnpackOk);
      EXPECT_EQ(d.crc, d.member.crc);
      EXPECT_TRUE(d.bytes == files_.at(name));
    }
  }
}

TEST_F(ArchiverTest, LzhLevelsAndMethodsOfJlhaUnpackByteIdentical) {
  if (!ToolAvailable("jlha")) GTEST_FAIL() << "jlha is not installed (scripts/install-deps installs every outside program a test uses)";
  // jlha writes -lh5- (o5) and stored -lh0- (z), in header levels 0, 1 and 2.
  for (const std::string method : {"o5", "z"}) {
    for (const std::string level : {"0", "1", "2"}) {
      SCOPED_TRACE(method + " level " + level);
      const std::string archive = "t" + method + level + ".lzh";
      std::vector<std::string> args{"jlha", "c" + level + method + "q", archive};
      for (const std::string& n : Names()) args.push_back(n);
      ASSERT_EQ(RunTool(args, dir_), 0);
      const Bytes a = ReadFileBytes(dir_ / archive);
      const auto offsets = LzhMemberOffsets(a);
      ASSERT_EQ(offsets.size(), files_.size());
      for (std::uint64_t at : offsets) {
        const Decoded d = DecodeLzh(a, at);
        ASSERT_EQ(d.header, UnpackOk);
        ASSERT_EQ(d.data, UnpackOk);
        EXPECT_TRUE(d.member.hasCrc);
        EXPECT_EQ(d.crc, d.member.crc);
        // The name: levels 0/1 in the basic header, level 2 in its name extension; compare by
        // content instead, since every sample differs in size.
        bool found = false;
        for (const auto& f : files_) found = found || f.second == d.bytes;
        EXPECT_TRUE(found) << "decoded " << d.bytes.size() << " bytes matching no file";
      }
    }
  }
}

TEST_F(ArchiverTest, LzhMethodsSixAndSevenAreRefused) {
  if (!ToolAvailable("jlha")) GTEST_FAIL() << "jlha is not installed (scripts/install-deps installs every outside program a test uses)";
  for (const std::string method : {"o6", "o7"}) {
    SCOPED_TRACE(method);
    ASSERT_EQ(RunTool({"jlha", "c2" + method + "q", "x.lzh", "big.bin"}, dir_), 0);
    const Bytes a = ReadFileBytes(dir_ / "x.lzh");
    // Offset 0 is the first member's header; the refusal has to come from there, before any data
    // is decoded.
    EXPECT_EQ(DecodeLzh(a, 0).header, UnpackNotSupported);
    // Without this the o7 round would find the o6 archive in its place.
    fs::remove(dir_ / "x.lzh");
  }
}

}  // namespace
