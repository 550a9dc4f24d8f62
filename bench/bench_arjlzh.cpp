// ARJ method 1 and LZH -lh5- unpacking of a 64 MiB file by the ARJ/LZH library, against `arj x`
// and `lhasa x` unpacking the same archives. Prints each time and the ratio (tool / ours; above
// 1 means the library is faster). The archives are made once by arj and jlha.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "../tests/codecs/codectestkit.h"
#include "codecs/unpackframe.h"

namespace fs = std::filesystem;
using namespace codectest;

namespace {

double Seconds(const std::function<bool()>& run, bool& ok) {
  const auto start = std::chrono::steady_clock::now();
  ok = run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string WinPath(const fs::path& host) {
  std::string s = "Z:" + host.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

void Compare(const char* title, kvcodecs::ArchiveFormat format, const fs::path& dir,
             const std::string& archive, std::uint64_t offset, const std::vector<std::string>& tool,
             const Bytes& original) {
  bool ok = false;
  const double ours = Seconds([&] {
    return kvcodecs::ExtractMember(format, WinPath(dir / archive).c_str(), WinPath(dir / "ours.bin").c_str(),
                                   0, offset, 0, 0) == UnpackOk;
  }, ok);
  const bool same = ok && ReadFileBytes(dir / "ours.bin") == original;
  fs::create_directories(dir / "tool");
  bool toolOk = false;
  const double theirs = Seconds([&] { return RunTool(tool, dir / "tool") == 0; }, toolOk);
  std::printf("%-16s ours %.3f s%s, %s %.3f s%s, ratio %.2f\n", title, ours, same ? "" : " (WRONG OUTPUT)",
              tool[0].c_str(), theirs, toolOk ? "" : " (failed)", theirs / ours);
  fs::remove_all(dir / "tool");
  fs::remove(dir / "ours.bin");
}

}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / ("kvbench-arjlzh-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  kvcodecs::StartArjLzhLibrary();
  const Bytes data = SampleData(64u << 20, 17);
  WriteFileBytes(dir / "big.bin", data);
  if (ToolAvailable("arj") && RunTool({"arj", "a", "-m1", "-y", "big.arj", "big.bin"}, dir) == 0) {
    const auto at = ArjMemberOffsets(ReadFileBytes(dir / "big.arj"));
    Compare("ARJ method 1", kvcodecs::ArchiveFormat::Arj, dir, "big.arj", at.at(0),
            {"arj", "x", "-y", (dir / "big.arj").string()}, data);
  } else {
    std::printf("ARJ method 1: arj is not installed\n");
  }
  if (ToolAvailable("jlha") && ToolAvailable("lhasa") &&
      RunTool({"jlha", "c2o5q", "big.lzh", "big.bin"}, dir) == 0) {
    Compare("LZH -lh5-", kvcodecs::ArchiveFormat::Lzh, dir, "big.lzh", 0,
            {"lhasa", "xf", (dir / "big.lzh").string()}, data);
  } else {
    std::printf("LZH -lh5-: jlha or lhasa is not installed\n");
  }
  fs::remove_all(dir);
  return 0;
}
