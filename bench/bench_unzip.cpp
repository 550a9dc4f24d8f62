// Unzipping one deflated member as a user runs it, against `igzip -d` (the fastest inflate there
// is, as a program) on the same data: a mix of this machine's own files (benchkit::MixedData) at
// 10, 100 and 1,000 MiB (sizes in MiB may be given as arguments), packed once by `zip -6` for ours
// and by `gzip -6` for igzip. Ours runs as a process of its own that has already started (as the
// running program has when the user unpacks; benchkit::OursInWaiting), timed from the command: the
// built-in unzip engine extracting the member to a file, CRC-32 checked, as the unpack command
// runs it at the default settings. igzip writes its output to a file too. Both inputs are warm,
// both outputs are removed before every run; rounds alternate the two (benchkit::Compare), after
// one untimed round of each side. The goal is at most 0.95 of igzip. A first line times both sides
// on an empty member: what each side spends besides the data (for igzip its whole process, for
// ours the command and the process's end), which weighs on the small sizes.
//   bench_unzip [MiB ...]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/unzip.h"
#include "bench/fileops_bench.h"

namespace fs = std::filesystem;

namespace {

// kOursAlone root name: C:\name.zip's first member unpacked to C:\out\name, in a process of its
// own. 0 when the engine reported the member whole.
int OursAlone(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    fobench::UseHome(argv[2]);
    benchkit::AwaitGo();
    const std::string name = argv[3];
    char archive[MAX_PATH] = {};
    std::snprintf(archive, sizeof archive, "C:\\%s.zip", name.c_str());
    const std::string target = "C:\\out\\" + name;
    FsHandle kept = FsNoHandle;
    const UnpackResult r = UnzipFile(archive, target.c_str(), 0x20, 0, 0, 0, kept, name.c_str());
    CloseZipArchive(kept);
    return benchkit::CommandDone(r == UnpackOk);
}

// The input of one size, packed both ways in the home folder: name.zip and name.gz.
void MakeInputs(const std::string& home, const std::string& name, std::size_t size)
{
    const std::vector<std::uint8_t> mix = benchkit::MixedData(size);
    std::ofstream(home + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(mix.data()), static_cast<std::streamsize>(mix.size()));
    (void)benchkit::Run({"zip", "-6", "-q", "-j", name + ".zip", name}, home);
    (void)benchkit::Run({"gzip", "-6", "-n", "-k", "-f", name}, home);
}

// mib 0: an empty member.
bool MeasureSize(const std::string& root, const std::string& home, long mib)
{
    const std::string name = "unzip" + std::to_string(mib) + "m";
    const std::size_t size = static_cast<std::size_t>(mib) << 20;
    MakeInputs(home, name, size);
    const std::string what = mib == 0 ? "unzip of an empty member (the fixed cost) vs igzip -d"
                                      : "unzip of a " + std::to_string(mib) + " MiB member (a started process, from the command) vs igzip -d";
    fs::remove(home + "/" + name);
    const std::string ours = home + "/out/" + name, theirs = home + "/theirs/" + name;
    bool ok = true;
    const std::vector<std::string> args = {root, name};
    benchkit::OursInWaiting waiting;
    benchkit::Compare({.what = what,
                       .rounds = 5,
                       .prepare =
                           [&] {
                               fs::remove_all(home + "/out");
                               fs::remove_all(home + "/theirs");
                               fs::create_directories(home + "/out");
                               fs::create_directories(home + "/theirs");
                               // Both inputs warm, the last run's writes on the disk.
                               (void)benchkit::Run({"sh", "-c", "sync; cat \"$0\".zip \"$0\".gz > /dev/null",
                                                    home + "/" + name});
                           },
                       .forget = [&] { ok = waiting.Start(args) && ok; },
                       .ours = [&] { ok = waiting.Go() && ok; },
                       .after = [&] { ok = waiting.End() && ok; },
                       .anchors = {{"igzip -d",
                                    [&] {
                                        ok = benchkit::Run({"igzip", "-d", "-k", "-f", "-o", theirs,
                                                            home + "/" + name + ".gz"}) &&
                                             ok;
                                    }}},
                       .oursAlone = args});
    // The last run (ours alone, for its memory) leaves ours' output.
    std::error_code ec;
    ok = ok && fs::file_size(ours, ec) == size;
    fs::remove_all(home + "/out");
    fs::remove_all(home + "/theirs");
    fs::remove(home + "/" + name + ".zip");
    fs::remove(home + "/" + name + ".gz");
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (benchkit::RunsOursAlone(argc, argv))
        return OursAlone(argc, argv);
    const std::vector<long> sizes = benchkit::Sizes(argc, argv, {10, 100, 1000});
    const std::string home = fobench::MakeHome();
    const std::string root = fobench::RootOf(home);
    bool ok = MeasureSize(root, home, 0);
    for (long mib : sizes)
        ok = MeasureSize(root, home, mib) && ok;
    if (!ok)
        std::printf("a run failed or its output has the wrong size\n");
    fs::remove_all(root);
    return ok ? 0 : 1;
}
