// The ARJ/LZH library as the program reaches it: loaded at run time through the binding, called
// with Windows paths, reporting to a progress window and refusing a second call while busy.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "archive/codecbind.h"
#include "codecs/codectestkit.h"
#include "codecs/libraryworld.h"
#include "codecs/lzhdecode.h"
#include "platform/host/safeopen.h"
#include "platform/win16/keystate.h"
#include "platform/win16/messages.h"
#include "platform/win16/module.h"
#include "platform/win16/user.h"

namespace fs = std::filesystem;
using namespace codectest;

namespace {

// Puts the Z: drive before a host path and turns its slashes round, so "/tmp/a" becomes
// "Z:\tmp\a". The path must be absolute: a relative "a" would become "Z:a", which names no root.
std::string WinPath(const fs::path& host) {
  std::string s = "Z:" + host.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

class CodecLibraryTest : public LibraryWorld {
 protected:
  CodecLibraryTest() : LibraryWorld("kvlib-") {}

  // An ARJ archive of one sample file made by arj with a method; the member's header offset.
  std::uint64_t MakeArj(const std::string& name, int method, const Bytes& data) {
    // The sample is always packed under the name member.bin and removed again afterwards, so
    // successive calls can share dir_ and differ only in the archive's name.
    WriteFileBytes(dir_ / "member.bin", data);
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns one. After a failure the helper therefore goes on.
    EXPECT_EQ(RunTool({"arj", "a", "-m" + std::to_string(method), "-y", name, "member.bin"}, dir_), 0);
    fs::remove(dir_ / "member.bin");
    const auto offsets = ArjMemberOffsets(ReadFileBytes(dir_ / name));
    // The check keeps an archive without members from indexing an empty vector.
    return offsets.empty() ? 0 : offsets[0];
  }

  fs::path Fixture(const std::string& name) { return fs::path(KV_TEST_DATA) / "codecs" / name; }

};

TEST_F(CodecLibraryTest, BindsByOrdinalAndReportsTheMethodMasks) {
  EXPECT_EQ(GetArjMethods(), 0x1Fu);
  EXPECT_EQ(GetLzhMethods(), 0x1B3u);
  // Win16 library handles below 32 are error codes, so this bound is what tells a loaded library
  // from a failed load.
  EXPECT_GE(ArjLzhHandle, 32u);
  // MAKEINTRESOURCE puts the ordinal in place of a name pointer, so this lookup goes through the
  // library's ordinal table and not through its exported names.
  const auto version = reinterpret_cast<GetUnpackDllVersionProc>(
      GetProcAddress(ArjLzhHandle, MAKEINTRESOURCE(1)));
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version(), 0x0101);
}

TEST_F(CodecLibraryTest, ExtractsArjMembersOfEveryMethodIntoNewFolders) {
  if (!ToolAvailable("arj")) GTEST_FAIL() << "arj is not installed (scripts/install-deps installs every outside program a test uses)";
  const Bytes data = SampleData(120000, 5);
  for (int method = 0; method <= 4; ++method) {
    SCOPED_TRACE(method);
    const std::string name = "m" + std::to_string(method) + ".arj";
    const std::uint64_t at = MakeArj(name, method, data);
    // Neither "outN" nor "deep" exists yet, so the call itself has to make both levels before it
    // can write the file.
    const fs::path out = dir_ / ("out" + std::to_string(method)) / "deep" / "member.bin";
    ASSERT_EQ(UnarjFile(WinPath(dir_ / name).c_str(), WinPath(out).c_str(), 0, at, 0, 0), UnpackOk);
    EXPECT_TRUE(ReadFileBytes(out) == data);
  }
}

TEST_F(CodecLibraryTest, ExtractsLzhMembersAndDirectoriesOfEveryHeaderLevel) {
  for (const char* file : {"lha-header0.lzh", "lha-header1.lzh", "lha-header2.lzh"}) {
    SCOPED_TRACE(file);
    const Bytes a = ReadFileBytes(Fixture(file));
    int files = 0, dirs = 0;
    for (std::uint64_t at : LzhMemberOffsets(a)) {
      // Naming each output by its member's offset keeps the members apart without reading their
      // names, and the archive's name as parent folder keeps the three header levels apart.
      const fs::path out = dir_ / file / std::to_string(at);
      // The five-byte method id starts 2 bytes into a member's header, and "-lhd-" marks a
      // directory entry. The call below passes no directory flag, so the library has to see this
      // from the header.
      const bool isDir = std::memcmp(&a[at + 2], "-lhd-", 5) == 0;
      ASSERT_EQ(UnlzhFile(WinPath(Fixture(file)).c_str(), WinPath(out).c_str(), 0, at, 0, 0), UnpackOk);
      if (isDir) {
        EXPECT_TRUE(fs::is_directory(out));
        ++dirs;
      } else {
        const auto size = fs::file_size(out);
        EXPECT_TRUE(size == 60 || size == 78) << size;  // file1 and file2, CRC-checked
        ++files;
      }
    }
    // The counts also guard the loop above: if no member offsets were found, it would check
    // nothing and the test would pass.
    EXPECT_EQ(files, 2);
    EXPECT_GE(dirs, 1);
  }
}

// A long run of one byte packed by lha comes out of the library whole, at every header level.
TEST_F(CodecLibraryTest, LongRunFromLhaIsUnpackedWhole) {
  if (!ToolAvailable("lha")) GTEST_FAIL() << "lha is not installed (scripts/install-deps installs every outside program a test uses)";
  const Bytes data(70000, 'd');
  for (const char* command : {"c0o5q", "c1o5q", "c2o5q"}) {
    SCOPED_TRACE(command);
    WriteFileBytes(dir_ / "FILE.BIN", data);
    const fs::path archive = dir_ / (std::string(command) + ".lzh");
    ASSERT_EQ(RunTool({"lha", command, archive.filename().string(), "FILE.BIN"}, dir_), 0);
    fs::remove(dir_ / "FILE.BIN");
    const fs::path out = dir_ / (std::string(command) + ".out");
    // An LZH archive has no header of its own, so its first member starts at offset 0. ARJ
    // archives begin with a main header, which is why those tests look the offset up.
    ASSERT_EQ(UnlzhFile(WinPath(archive).c_str(), WinPath(out).c_str(), 0, 0, 0, 0), UnpackOk);
    // Compared apart from the contents because a mismatch here prints both sizes, while the byte
    // comparison reports only true or false.
    EXPECT_EQ(fs::file_size(out), data.size());
    EXPECT_TRUE(ReadFileBytes(out) == data);
  }
}

TEST_F(CodecLibraryTest, RefusedMethodLevelThreeAndMissingTargetCreateNothing) {
  const Bytes lh6 = ReadFileBytes(Fixture("lha-lh6.lzh"));
  // The parent folder is missing on purpose: looking for "never" afterwards catches a refused call
  // that made the folder as well as one that left a file.
  const fs::path out = dir_ / "never" / "x";
  for (std::uint64_t at : LzhMemberOffsets(lh6)) {
    if (std::memcmp(&lh6[at + 2], "-lh6-", 5) != 0) continue;
    EXPECT_EQ(UnlzhFile(WinPath(Fixture("lha-lh6.lzh")).c_str(), WinPath(out).c_str(), 0, at, 0, 0),
              UnpackNotSupported);
  }
  EXPECT_EQ(UnlzhFile(WinPath(Fixture("lha-header3.lzh")).c_str(), WinPath(out).c_str(), 0, 0, 0, 0),
            UnpackBadHeader);
  EXPECT_FALSE(fs::exists(dir_ / "never"));
  // This archive is a readable one, so the null target alone accounts for the error.
  EXPECT_EQ(UnlzhFile(WinPath(Fixture("lha-header2.lzh")).c_str(), nullptr, 0, 0, 0, 0),
            UnpackWriteError);
  EXPECT_EQ(UnlzhFile(WinPath(dir_ / "missing.lzh").c_str(), WinPath(out).c_str(), 0, 0, 0, 0),
            UnpackReadError);
  // A target below a plain file cannot be made.
  WriteFileBytes(dir_ / "plain", {1});
  const Bytes a = ReadFileBytes(Fixture("lha-header1.lzh"));
  for (std::uint64_t at : LzhMemberOffsets(a)) {
    if (std::memcmp(&a[at + 2], "-lh5-", 5) != 0) continue;
    EXPECT_EQ(UnlzhFile(WinPath(Fixture("lha-header1.lzh")).c_str(),
                        WinPath(dir_ / "plain" / "sub" / "x").c_str(), 0, at, 0, 0),
              UnpackWriteError);
    break;
  }
}

// A progress window whose answer can stop the call, and which can start other calls while the
// first one runs (as a message handler of the program could).
struct ProgressProbe {
  std::vector<std::int16_t> seen;
  // Reports run from 0 to 100, so -2 matches none of them and a probe left at its default lets the
  // call finish.
  int stopAt = -2;  // the percentage whose report is answered with -1
  // Runs inside the first report, while the reporting call is still on the stack. May be left
  // empty.
  std::function<void()> onFirst;
  HWND window = 0;

  // The window procedure captures this, so the probe must stay at its address from here on. The
  // destructor takes the window away before the captured object is gone.
  void Create() {
    window = kvwin::CreateHandle("TestProgress", "", [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      // 120 is the command id the tests pass to the unpack call together with this window. Other
      // messages get the default treatment.
      if (m == WM_COMMAND && w == 120) {
        // The message carries the address of a 16-bit word that serves both ways: it arrives
        // holding the percentage, and a -1 written back into it asks the call to stop.
        auto* word = reinterpret_cast<std::int16_t*>(l);
        seen.push_back(*word);
        // The report is recorded first, so a size of 1 means this is the first one and onFirst
        // cannot run again on later reports.
        if (seen.size() == 1 && onFirst) onFirst();
        if (*word == stopAt) *word = -1;
        return 0;
      }
      return DefWindowProc(h, m, w, l);
    });
  }
  ~ProgressProbe() {
    if (window) DestroyWindow(window);
  }
};

// A full disk while unpacking is a write error and leaves no file, wherever it strikes: in the
// last piece of a small member, or in one of a long member's large pieces or its last one.
TEST_F(CodecLibraryTest, FullDiskAnywhereInTheOutputIsAWriteError) {
  // size is the member's length; room is how many output bytes may be written before writes fail,
  // with -1 for no limit.
  struct Case { std::uint32_t size; std::int64_t room; };
  for (const Case c : {Case{10000, 5000}, Case{300000, 100000}, Case{300000, 290000}, Case{300000, -1}}) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << " room " << c.room);
    Bytes data(c.size);
    // i * 31 alone would repeat every 256 bytes. The added i / 251 shifts the pattern, so byte 0
    // is 0 but byte 256 is 1, and a block written twice or in the wrong place shows up.
    for (std::uint32_t i = 0; i < c.size; ++i)
      data[i] = static_cast<std::uint8_t>(i * 31 + i / 251);
    const fs::path archive = dir_ / "stored.lzh";
    // Stored data with its true CRC leaves nothing in the member itself to fail, so an error can
    // only come from the write. The archive is written before the fault is set, or the fault could
    // hit it too.
    WriteFileBytes(archive, LzhLevel0("-lh0-", data, c.size, kvcodecs::Crc16Update(0, data)));
    const fs::path out = dir_ / "full.out";
    kvhost::SetWriteFaultForTests(c.room);
    const UnpackResult r = UnlzhFile(WinPath(archive).c_str(), WinPath(out).c_str(), 0, 0, 0, 0);
    // Switched off before the result is looked at, because a failing ASSERT leaves the test at
    // once and the limit would stay on for later writes.
    kvhost::SetWriteFaultForTests(-1);
    if (c.room < 0) {  // room enough: the whole member
      ASSERT_EQ(r, UnpackOk);
      EXPECT_TRUE(ReadFileBytes(out) == data);
      // The cases share one output path, and a file left here would make the check for a missing
      // file fail in a case added after this one.
      fs::remove(out);
      continue;
    }
    EXPECT_EQ(r, UnpackWriteError);
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST_F(CodecLibraryTest, SecondCallOfTheSameFormatIsRefusedWhileTheOtherFormatIsServed) {
  if (!ToolAvailable("arj")) GTEST_FAIL() << "arj is not installed (scripts/install-deps installs every outside program a test uses)";
  const Bytes data = SampleData(50000, 9);
  const std::uint64_t arjAt = MakeArj("a.arj", 1, data);
  const std::string lzh = WinPath(Fixture("lha-header1.lzh"));
  const Bytes a = ReadFileBytes(Fixture("lha-header1.lzh"));
  std::uint64_t lzhAt = 0;
  for (std::uint64_t at : LzhMemberOffsets(a))
    if (std::memcmp(&a[at + 2], "-lh5-", 5) == 0) lzhAt = at;
  // 99 is neither of the results expected below, so both checks fail if the callback never runs.
  UnpackResult second = 99, other = 99;
  ProgressProbe probe;
  // Both nested calls pass no window, so their progress does not get into the probe's list and the
  // first and last values checked below belong to the outer call.
  probe.onFirst = [&] {
    second = UnlzhFile(lzh.c_str(), WinPath(dir_ / "second").c_str(), 0, lzhAt, 0, 0);
    other = UnarjFile(WinPath(dir_ / "a.arj").c_str(), WinPath(dir_ / "other").c_str(), 0, arjAt, 0, 0);
  };
  probe.Create();
  EXPECT_EQ(UnlzhFile(lzh.c_str(), WinPath(dir_ / "first").c_str(), 0, lzhAt, probe.window, 120), UnpackOk);
  EXPECT_EQ(second, UnpackBusy);
  EXPECT_EQ(other, UnpackOk);
  EXPECT_TRUE(ReadFileBytes(dir_ / "other") == data);
  EXPECT_FALSE(fs::exists(dir_ / "second"));
  ASSERT_FALSE(probe.seen.empty());
  EXPECT_EQ(probe.seen.front(), 0);
  EXPECT_EQ(probe.seen.back(), 100);
}

TEST_F(CodecLibraryTest, StopAtTheFirstOrTheLastReportDeletesTheOutput) {
  if (!ToolAvailable("arj")) GTEST_FAIL() << "arj is not installed (scripts/install-deps installs every outside program a test uses)";
  const Bytes data = SampleData(200000, 11);
  const std::uint64_t at = MakeArj("s.arj", 1, data);
  // At 0 the call is stopped before the work is done. At 100 the last percentage has already been
  // reported, and the output must still go.
  for (int stopAt : {0, 100}) {
    SCOPED_TRACE(stopAt);
    ProgressProbe probe;
    probe.stopAt = stopAt;
    probe.Create();
    const fs::path out = dir_ / ("stopped" + std::to_string(stopAt));
    EXPECT_EQ(UnarjFile(WinPath(dir_ / "s.arj").c_str(), WinPath(out).c_str(), 0, at, probe.window, 120),
              UnpackCancelled);
    EXPECT_FALSE(fs::exists(out));
    if (stopAt == 0) EXPECT_LT(probe.seen.size(), 4u);  // stopped at the first block read
  }
}

TEST_F(CodecLibraryTest, DirectoryFlagMakesOnlyTheFolderAndSendsNoPercent) {
  if (!ToolAvailable("arj")) GTEST_FAIL() << "arj is not installed (scripts/install-deps installs every outside program a test uses)";
  const std::uint64_t at = MakeArj("d.arj", 1, SampleData(1000, 2));
  ProgressProbe probe;
  probe.Create();
  const fs::path out = dir_ / "made" / "folder";
  // 0x10 is the DOS directory attribute. The member is an ordinary file of 1000 bytes, so the
  // folder results from the caller's flag and not from the archive.
  EXPECT_EQ(UnarjFile(WinPath(dir_ / "d.arj").c_str(), WinPath(out).c_str(), 0x10, at, probe.window, 120),
            UnpackOk);
  EXPECT_TRUE(fs::is_directory(out));
  EXPECT_TRUE(probe.seen.empty());
}

TEST_F(CodecLibraryTest, WithoutWindowTheHeldKeyStopsOnlyWhileOneOfOurWindowsIsActive) {
  if (!ToolAvailable("arj")) GTEST_FAIL() << "arj is not installed (scripts/install-deps installs every outside program a test uses)";
  const Bytes data = SampleData(30000, 6);
  const std::uint64_t at = MakeArj("k.arj", 1, data);
  const HWND own = kvwin::CreateHandle("TestMain", "", [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    return DefWindowProc(h, m, w, l);
  });
  // 27 is the virtual key code of Escape. With no window given, the last argument of the unpack
  // call is the key to watch instead of a command id.
  kvwin::SetKeyDown(27, true);
  // The key is down in both calls and only the active window differs, so the first must run to its
  // end and the second must stop.
  kvwin::SetActiveHandle(0);
  const fs::path free = dir_ / "free", stopped = dir_ / "stopped";
  EXPECT_EQ(UnarjFile(WinPath(dir_ / "k.arj").c_str(), WinPath(free).c_str(), 0, at, 0, 27), UnpackOk);
  kvwin::SetActiveHandle(own);
  EXPECT_EQ(UnarjFile(WinPath(dir_ / "k.arj").c_str(), WinPath(stopped).c_str(), 0, at, 0, 27),
            UnpackCancelled);
  // Key and active window are state outside this test, so they are put back before the window is
  // destroyed. The calls above use EXPECT so that a failure still gets here.
  kvwin::SetKeyDown(27, false);
  kvwin::SetActiveHandle(0);
  DestroyWindow(own);
  EXPECT_TRUE(ReadFileBytes(free) == data);
  EXPECT_FALSE(fs::exists(stopped));
}

TEST_F(CodecLibraryTest, OutputGetsTheMembersTime) {
  if (!ToolAvailable("arj")) GTEST_FAIL() << "arj is not installed (scripts/install-deps installs every outside program a test uses)";
  // Fixes the time zone for this process and for the arj it starts, so that local DOS times and
  // Unix seconds agree without an offset.
  setenv("TZ", "UTC", 1);
  tzset();
  WriteFileBytes(dir_ / "member.bin", SampleData(100, 1));
  // About 400 days back, so a file that merely kept its time of creation cannot pass.
  const auto when = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  fs::last_write_time(dir_ / "member.bin", when);
  ASSERT_EQ(RunTool({"arj", "a", "-y", "t.arj", "member.bin"}, dir_), 0);
  const Bytes a = ReadFileBytes(dir_ / "t.arj");
  const std::uint64_t at = ArjMemberOffsets(a).at(0);
  const std::uint32_t stored = kvcodecs::ReadLe32(&a[at + 12]);  // Unix host: seconds since 1970
  ASSERT_EQ(UnarjFile(WinPath(dir_ / "t.arj").c_str(), WinPath(dir_ / "out").c_str(), 0, at, 0, 0), UnpackOk);
  struct stat st {};
  ASSERT_EQ(::stat((dir_ / "out").c_str(), &st), 0);
  // An odd second is rounded down: a stored 1000000001 is expected as 1000000000.
  EXPECT_EQ(st.st_mtime, static_cast<time_t>(stored - stored % 2));  // DOS times step by 2 s
}

TEST_F(CodecLibraryTest, MissingLibraryIsAbsentAndNotLookedForAgain) {
  kvwin::SetLibraryFolderForTests((dir_ / "empty").string());
  fs::create_directories(dir_ / "empty");
  EXPECT_EQ(GetArjMethods(), 0u);
  EXPECT_EQ(ArjLzhTried, 1);
  // The folder with the real library is set again, yet the calls below must still fail: the first
  // failed load is remembered and not repeated.
  kvwin::SetLibraryFolderForTests(KV_PROGRAM_DIR);
  // Neither path needs to exist, since the missing library is reported ahead of any file error.
  EXPECT_EQ(UnarjFile("Z:\\x.arj", "Z:\\y", 0, 0, 0, 0), UnpackLibraryMissing);
  EXPECT_EQ(GetLzhMethods(), 0u);
}

TEST_F(CodecLibraryTest, LibraryMissingOneEntryPointCountsAsAbsent) {
  kvwin::SetLibraryFolderForTests((fs::path(KV_PROGRAM_DIR).parent_path() / "tests" / "partial-codecs").string());
  EXPECT_EQ(GetArjMethods(), 0u);  // ordinal 9 is missing: absent for ARJ as well
  EXPECT_EQ(UnarjFile("Z:\\x.arj", "Z:\\y", 0, 0, 0, 0), UnpackLibraryMissing);
  EXPECT_LT(ArjLzhHandle, 32u);
  EXPECT_FALSE(LoadDeflateLibrary());  // no UpdateOnlyCrc
  EXPECT_EQ(DeflateHandle, 0u);
}

TEST_F(CodecLibraryTest, DeflateLibraryIsTriedAgainUntilItIsThere) {
  kvwin::SetLibraryFolderForTests((dir_ / "empty").string());
  fs::create_directories(dir_ / "empty");
  EXPECT_FALSE(LoadDeflateLibrary());
  // Unlike the ARJ/LZH binding, a failed load is not remembered here, so the same call succeeds
  // once the folder holds the library.
  kvwin::SetLibraryFolderForTests(KV_PROGRAM_DIR);
  EXPECT_TRUE(LoadDeflateLibrary());
  EXPECT_NE(DeflateHandle, 0u);
  DWORD crc = 0;
  // Calling through the bound pointer shows that the entry point works and not just that the load
  // succeeded. The expected value is the standard CRC-32 of "abc".
  EXPECT_EQ(UpdateOnlyCrc(reinterpret_cast<const BYTE*>("abc"), 3, &crc), 0x352441C2u);
}

// The mapping ignores the case of the name and of its extension, and a name without .DLL gets the
// same prefix and suffix. No library is loaded, so the fixture is not needed.
TEST(LibraryNames, DllNamesMapToSharedObjectsInLowerCase) {
  EXPECT_EQ(kvwin::LibraryFileName("KDARJLZH.DLL"), "libkdarjlzh.so");
  EXPECT_EQ(kvwin::LibraryFileName("kdmzip16.dll"), "libkdmzip16.so");
  EXPECT_EQ(kvwin::LibraryFileName("toolhelp"), "libtoolhelp.so");
}

}  // namespace
