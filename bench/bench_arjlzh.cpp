// Unpacking ARJ (method 1) and LZH (-lh5-) as a user meets them: one member of this machine's own
// files mixed (headers, libraries, icons) at 1, 10 and 100 MiB (or the sizes in MiB given as
// arguments), packed once by `arj a -m1` and `lha c2o5`.
//
// Ours: the ARJ/LZH library's ExtractMember, as the program calls it, from the archive file to a
// file. Anchors, in the same alternating rounds, each unpacking the same archive to a folder:
// `7z x` for both and bsdtar for LZH (the strongest unpackers; libarchive reads no ARJ), `arj x`,
// `lhasa x` and unar as extra rows. Every side's output is checked once against the original
// before the rounds. The ratio is ours/theirs per round, median and p25-p75 (below 1 means ours is
// faster); goal: at most 1.0 against bsdtar and 7z. At 1 MiB the tools' start-up weighs most.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/benchkit.h"
#include "codecs/unpackframe.h"
#include "tests/codecs/codectestkit.h"

namespace fs = std::filesystem;
using codectest::Bytes;

namespace {

constexpr int kRounds = 5;

std::string WinPath(const fs::path& host)
{
    std::string s = "Z:" + host.string();
    for (char& c : s)
        if (c == '/')
            c = '\\';
    return s;
}

// One size's folder: mixed.bin, packed once into mixed.arj and mixed.lzh; out/ is where every side
// unpacks to.
struct Inputs {
    fs::path dir;
    Bytes original;
    bool arj = false;
    bool lzh = false;
};

Inputs MakeInputs(const fs::path& data, long mib)
{
    Inputs in;
    in.dir = data / (std::to_string(mib) + "MiB");
    fs::create_directories(in.dir);
    const fs::path bin = in.dir / "mixed.bin";
    if (fs::exists(bin) && fs::file_size(bin) == static_cast<std::uintmax_t>(mib) << 20) {
        in.original = codectest::ReadFileBytes(bin);
    } else {
        in.original = benchkit::MixedData(static_cast<std::size_t>(mib) << 20);
        codectest::WriteFileBytes(bin, in.original);
        fs::remove(in.dir / "mixed.arj");
        fs::remove(in.dir / "mixed.lzh");
    }
    const std::string folder = in.dir.string();
    in.arj = fs::exists(in.dir / "mixed.arj") ||
             benchkit::Run({"arj", "a", "-m1", "-y", "mixed.arj", "mixed.bin"}, folder);
    in.lzh = fs::exists(in.dir / "mixed.lzh") ||
             benchkit::Run({"lha", "c2o5q", "mixed.lzh", "mixed.bin"}, folder);
    return in;
}

// The anchors that unpack `archive` into `out`: bsdtar and lhasa only for LZH (libarchive reads
// no ARJ), arj only for ARJ.
std::vector<benchkit::Anchor> AnchorsFor(const std::string& archive, const std::string& out,
                                         bool isArj)
{
    std::vector<benchkit::Anchor> anchors;
    auto add = [&](const char* name, std::vector<std::string> args) {
        if (benchkit::Installed(args[0]))
            anchors.push_back({name, [args, out] {
                                   if (!benchkit::Run(args, out))
                                       std::fprintf(stderr, "%s failed\n", args[0].c_str());
                               }});
        else
            std::printf("%s is not installed: no row for it\n", args[0].c_str());
    };
    if (!isArj)
        add("bsdtar", {"bsdtar", "-xf", archive});
    add("7z x", {"7z", "x", "-y", "-bd", archive});
    if (isArj)
        add("arj x", {"arj", "x", "-y", archive});
    else
        add("lhasa x", {"lhasa", "xfq", archive});
    add("unar", {"unar", "-q", "-f", archive});
    return anchors;
}

void CompareFormat(const char* title, kvcodecs::ArchiveFormat format, const Inputs& in,
                   const fs::path& archive, std::uint64_t offset, bool isArj, long mib)
{
    const fs::path out = in.dir / "out";
    const fs::path unpacked = out / "mixed.bin";
    auto prepare = [&] {
        fs::remove_all(out);
        fs::create_directories(out);
    };
    const std::string from = WinPath(archive), to = WinPath(unpacked);
    auto ours = [&] {
        if (kvcodecs::ExtractMember(format, from.c_str(), to.c_str(), 0, offset, 0, 0) != UnpackOk)
            std::fprintf(stderr, "ours failed on %s\n", from.c_str());
    };
    // Each side once, its output checked: an anchor that unpacks wrongly has no figure.
    prepare();
    ours();
    if (codectest::ReadFileBytes(unpacked) != in.original)
        std::printf("%s, %ld MiB: ours gave WRONG OUTPUT\n", title, mib);
    std::vector<benchkit::Anchor> anchors;
    for (const benchkit::Anchor& anchor : AnchorsFor(archive.string(), out.string(), isArj)) {
        prepare();
        anchor.run();
        if (codectest::ReadFileBytes(unpacked) == in.original)
            anchors.push_back(anchor);
        else
            std::printf("%s, %ld MiB: %s gave wrong output: no figure\n", title, mib,
                        anchor.name.c_str());
    }
    benchkit::Compare({.what = std::string(title) + ", " + std::to_string(mib) + " MiB",
                       .rounds = kRounds,
                       .prepare = prepare,
                       .ours = ours,
                       .anchors = anchors});
    fs::remove_all(out);
}

}  // namespace

int main(int argc, char** argv)
{
    kvcodecs::StartArjLzhLibrary();
    const fs::path data = benchkit::ScratchFolder() + "/bench_arjlzh.data";
    for (const long mib : benchkit::Sizes(argc, argv, {1, 10, 100})) {
        const Inputs in = MakeInputs(data, mib);
        if (in.arj) {
            const auto at =
                codectest::ArjMemberOffsets(codectest::ReadFileBytes(in.dir / "mixed.arj"));
            CompareFormat("ARJ method 1 unpack", kvcodecs::ArchiveFormat::Arj, in,
                          in.dir / "mixed.arj", at.at(0), true, mib);
        } else {
            std::printf("ARJ method 1: arj could not pack the input\n");
        }
        if (in.lzh) {
            const auto at =
                codectest::LzhMemberOffsets(codectest::ReadFileBytes(in.dir / "mixed.lzh"));
            CompareFormat("LZH -lh5- unpack", kvcodecs::ArchiveFormat::Lzh, in,
                          in.dir / "mixed.lzh", at.at(0), false, mib);
        } else {
            std::printf("LZH -lh5-: lha could not pack the input\n");
        }
    }
    return 0;
}
