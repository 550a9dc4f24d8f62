// Split of a file into ten parts against split -b, and combining them again against cat, at
// 10, 100 and 1,000 MiB (sizes in MiB may be given as arguments), within the disk and within tmpfs
// (goal: at most 1.0 of split everywhere). Ours runs as a process of its own, the tool's engine at
// its default settings, timed from the command to the process's end in a process that has already
// started (as the running program has when the user splits; benchkit::OursInWaiting), against the
// anchor's whole process; rounds
// alternate the two (benchkit::Compare), after one untimed round of each side.
//
// Two series of each figure, printed apart:
//   cold: before every run the written data is flushed and the folder's files are dropped from
//         the cache, so that each side reads its input from the disk and pays for no other writes;
//   warm: before every run the written data is flushed and the input read once, so that each side
//         finds its input in the cache (on tmpfs, whose files never leave it, only this one).
// The peak resident memory of ours is that of one run in a process of its own.
//   bench_splitcombine [MiB ...]
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/fileops_bench.h"
#include "foundation/enginequestions.h"
#include "tools/combinefile.h"
#include "tools/splitfile.h"

namespace fs = std::filesystem;

namespace {

void MakeInput(const std::string& path, long mib)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::mt19937_64 gen(7);
    std::vector<std::uint64_t> block(1 << 17);
    for (long i = 0; i < mib; ++i) {
        for (auto& v : block)
            v = gen();
        out.write(reinterpret_cast<const char*>(block.data()), 1 << 20);
    }
}

void Fresh(const std::string& folder)
{
    fs::remove_all(folder);
    fs::create_directories(folder);
}

// Ours splits `drive`\split_input.bin into `drive`\split_ours; its result (0 for done).
int SplitByOurs(const std::string& drive, long partKiB)
{
    TSplitFile s;
    s.InputName = drive + "\\split_input.bin";
    s.OutputPath = drive + "\\split_ours";
    s.BytesPerFile = partKiB * 1024L;
    CancelAllQuestions q;
    EngineRun run(q);
    return static_cast<int>(s.Execute(run));
}

// Ours combines the parts in `drive`\split_ours into `drive`\split_ours\out; its result.
int CombineByOurs(const std::string& drive)
{
    TCombineFile c;
    c.InputName = drive + "\\split_ours\\split_input.001";
    c.OutputPath = drive + "\\split_ours\\out";
    CancelAllQuestions q;
    EngineRun run(q);
    return static_cast<int>(c.Execute(run));
}

// kOursAlone root drive split KiB-per-part, or kOursAlone root drive combine: one run of ours in a
// process of its own.
int OursAlone(int argc, char** argv)
{
    if (argc < 5)
        return 2;
    fobench::UseHome(argv[2]);
    benchkit::AwaitGo();
    const std::string drive = argv[3], what = argv[4];
    if (what == "split" && argc > 5)
        return benchkit::CommandDone(SplitByOurs(drive, std::atol(argv[5])) == 0);
    if (what == "combine")
        return benchkit::CommandDone(CombineByOurs(drive) == 0);
    return benchkit::CommandDone(false) + 1;
}

struct Place {
    const char* what;
    std::string host;
    std::string drive;
};

// The split and the combine of one size in one place, in one series.
bool MeasureSeries(const std::string& root, const Place& p, long mib, bool cold)
{
    const std::string input = p.host + "/split_input.bin";
    const std::string ours = p.host + "/split_ours";
    const std::string theirs = p.host + "/split_theirs";
    const long partKiB = mib * 1024 / 10;
    const std::string series = cold ? "cold" : "warm";
    // Before every run: the writes of the run before on the disk, and the input out of the cache
    // (cold) or in it (warm).
    const auto settle = [&] {
        if (cold) {
            benchkit::FlushAndDrop(p.host);
        } else {
            ::sync();
            (void)benchkit::Run({"cat", input});
        }
    };
    bool ok = true;
    benchkit::OursInWaiting waiting;
    const std::vector<std::string> splitArgs = {root, p.drive, "split", std::to_string(partKiB)};
    benchkit::Compare({.what = "split " + std::to_string(mib) + " MiB into 10 parts " + p.what + ", " + series,
                       .rounds = 5,
                       .prepare =
                           [&] {
                               Fresh(ours);
                               Fresh(theirs);
                               settle();
                           },
                       .forget = [&] { ok = waiting.Start(splitArgs) && ok; },
                       .ours = [&] { ok = waiting.Go() && ok; },
                       .after = [&] { ok = waiting.End() && ok; },
                       .anchors = {{"split",
                                    [&] {
                                        (void)benchkit::Run({"split", "-b", std::to_string(partKiB) + "K", "-a", "3",
                                                             "--numeric-suffixes=1", input, theirs + "/split_input."});
                                    }}},
                       .oursAlone = splitArgs});
    // The combine's inputs: both sides' parts, made once.
    Fresh(ours);
    Fresh(theirs);
    ok = SplitByOurs(p.drive, partKiB) == 0 && ok;
    (void)benchkit::Run({"split", "-b", std::to_string(partKiB) + "K", "-a", "3", "--numeric-suffixes=1", input,
                         theirs + "/split_input."});
    const std::vector<std::string> combineArgs = {root, p.drive, "combine"};
    // cat of the parts into one file, through a shell's redirection as a user would type it.
    const std::vector<std::string> catArgs = {"sh", "-c", "cat \"$0\"/split_input.[0-9][0-9][0-9] > \"$0\"/joined",
                                              theirs};
    benchkit::Compare({.what = "combine " + std::to_string(mib) + " MiB " + p.what + ", " + series,
                       .rounds = 5,
                       .prepare =
                           [&] {
                               Fresh(ours + "/out");
                               fs::remove(theirs + "/joined");
                               settle();
                           },
                       .forget = [&] { ok = waiting.Start(combineArgs) && ok; },
                       .ours = [&] { ok = waiting.Go() && ok; },
                       .after = [&] { ok = waiting.End() && ok; },
                       .anchors = {{"cat", [&] { (void)benchkit::Run(catArgs); }}},
                       .oursAlone = combineArgs});
    std::error_code ec;
    return ok && fs::file_size(ours + "/out/split_input.bin", ec) == static_cast<std::uintmax_t>(mib) * 1048576u;
}

} // namespace

int main(int argc, char** argv)
{
    if (benchkit::RunsOursAlone(argc, argv))
        return OursAlone(argc, argv);
    const std::vector<long> sizes = benchkit::Sizes(argc, argv, {10, 100, 1000});
    const std::string shm = fobench::MakeShmFolder();
    if (shm.empty())
        return 1;
    const std::string home = fobench::MakeHome("E=" + shm + "\n");
    const std::string root = fobench::RootOf(home);
    const Place places[] = {{"on the disk", home, "C:"}, {"on tmpfs", shm, "E:"}};
    bool ok = true;
    for (const long mib : sizes) {
        for (const Place& p : places) {
            MakeInput(p.host + "/split_input.bin", mib);
            // tmpfs keeps its files in the cache: only the warm series means anything there.
            ok = MeasureSeries(root, p, mib, false) && ok;
            if (p.drive == "C:")
                ok = MeasureSeries(root, p, mib, true) && ok;
            fs::remove_all(p.host + "/split_ours");
            fs::remove_all(p.host + "/split_theirs");
            fs::remove(p.host + "/split_input.bin");
        }
    }
    fobench::RemoveFolder(root);
    fobench::RemoveFolder(shm);
    if (!ok)
        std::printf("a split or combine of ours failed\n");
    return ok ? 0 : 1;
}
