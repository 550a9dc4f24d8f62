// The frame of the ARJ/LZH library's extraction calls, driven directly with an injected clock:
// the busy guard and its 30-second rule.
#include <gtest/gtest.h>

#include <optional>
#include <filesystem>

#include "codecs/codectestkit.h"
#include "codecs/unpackframe.h"
#include "testworld.h"

namespace fs = std::filesystem;
using namespace codectest;

namespace {

DWORD fakeTicks = 0;
// Time moves only when a test changes fakeTicks, so the 30-second limit can be hit to the
// millisecond without waiting.
DWORD FakeClock() { return fakeTicks; }

std::string WinPath(const fs::path& host) {
  std::string s = "Z:" + host.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

struct Nested {
  DWORD advance = 0;
  UnpackResult result = 99;
  std::string archive, target;
  bool done = false;
};
// The pump hook takes no arguments, so the running row hands over its data through this pointer.
// It is null when no nested call is wanted.
Nested* nested = nullptr;

void NestedCall() {
  if (!nested || nested->done) return;
  // Set before the call, because the nested extraction may pump too and would otherwise start yet
  // another one. The clock moves next, so the nested call finds the time already passed.
  nested->done = true;
  fakeTicks += nested->advance;
  nested->result = kvcodecs::ExtractMember(kvcodecs::ArchiveFormat::Arj, nested->archive.c_str(),
                                           nested->target.c_str(), 0, 50, 0, 0);
}

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world_.emplace();
    dir_ = world_->Root();
    kvcodecs::StartArjLzhLibrary();
    kvcodecs::SetFrameTickSource(FakeClock);
    kvcodecs::SetFramePumpHook(NestedCall);
    fakeTicks = 1000;
    const Bytes data = SampleData(20000, 4);
    // A stored ARJ member at offset 50 (behind the 50-byte main header ArjArchive writes).
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::uint8_t b : data) {
      c ^= b;
      // The ZIP CRC worked out bit by bit, starting from all ones; it is inverted when handed to
      // ArjArchive.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    }
    archive_ = ArjArchive(0, 0, data, static_cast<std::uint32_t>(data.size()), ~c);
    // The calls below pass 50 as the member's offset, so a change in the header's size is noticed
    // here.
    EXPECT_EQ(ArjMemberOffsets(archive_).at(0), 50u);
    WriteFileBytes(dir_ / "a.arj", archive_);
    data_ = data;
  }
  void TearDown() override {
    // The clock and the hook are global and would outlast the fixture. They are removed, and the
    // pointer to the test's local Nested cleared, before the world goes.
    kvcodecs::SetFrameTickSource(nullptr);
    kvcodecs::SetFramePumpHook(nullptr);
    nested = nullptr;
    world_.reset();
  }

  std::optional<kvtest::World> world_;
  fs::path dir_;
  Bytes archive_, data_;
};

TEST_F(FrameTest, RunningCallRefusesAnotherUntilThirtySecondsOfSilence) {
  struct Row { DWORD advance; UnpackResult expected; const char* note; };
  // The clock is not reset between rows: it goes from 1000 to 11000, 41000 and 71001, and the last
  // row's wrapped DWORD brings it back to 41000.
  const Row rows[] = {{10000, UnpackBusy, "10 s after the last pump: still busy"},
                      {30000, UnpackBusy, "exactly 30 s: still busy"},
                      {30001, UnpackOk, "more than 30 s: taken for dead, the new call runs"},
                      {static_cast<DWORD>(-30001), UnpackOk, "the clock went back 30 s: also taken for dead"}};
  int i = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.note);
    Nested n;
    n.advance = row.advance;
    n.archive = WinPath(dir_ / "a.arj");
    const fs::path nestedOut = dir_ / ("nested" + std::to_string(i));
    n.target = WinPath(nestedOut);
    // Must be set before the outer call, whose pump runs NestedCall.
    nested = &n;
    const fs::path outer = dir_ / ("outer" + std::to_string(i++));
    EXPECT_EQ(kvcodecs::ExtractMember(kvcodecs::ArchiveFormat::Arj, n.archive.c_str(),
                                      WinPath(outer).c_str(), 0, 50, 0, 0),
              UnpackOk);
    EXPECT_EQ(n.result, row.expected);
    EXPECT_EQ(fs::exists(nestedOut), row.expected == UnpackOk);
    // The outer call has to deliver its whole file even when the nested one was let in.
    EXPECT_TRUE(ReadFileBytes(outer) == data_);
    // The guard must be free again here, or the next row's outer call would be refused.
    EXPECT_EQ(kvcodecs::StateOf(kvcodecs::ArchiveFormat::Arj).busy, 0);
  }
}

}  // namespace
