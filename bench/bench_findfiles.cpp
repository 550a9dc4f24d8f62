// Find Files without its window: a search by a name mask over trees of 2,000, 20,000 and
// 200,000 files against `find DIR -iname MASK` (goal: ratio at most 1.3), and a search for a text
// over 10 MiB, 100 MiB and 1 GiB of files (the text in few of them) against `grep -rlF` (goal: at
// most 1.5). Arguments: "names N..." or "text MiB..." measure only those sizes.
//
// The trees are made in a folder under TMPDIR and removed at the end. Both sides are warmed by
// one untimed run each; then ours and the anchor run in turn, the order turned round every round;
// the median of the per-round ratios is printed with its spread, the load, and the peak heap of
// ours.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/benchkit.h"
#include "foundation/fileio.h"
#include "foundation/startconfig.h"
#include "foundation/thunks.h"
#include "platform/host/hostpath.h"
#include "tools/searchengine.h"

namespace {

constexpr int kFilesPerFolder = 40;

// n files in folders of 40, two levels deep; every 50th is a ".log".
std::string MakeNameTree(const std::string& data, long n)
{
    const std::string dir = data + "/names" + std::to_string(n);
    const std::string done = dir + ".done";
    if (std::filesystem::exists(done))
        return dir;
    std::fprintf(stderr, "making %ld files in %s ...\n", n, dir.c_str());
    for (long i = 0; i < n; ++i) {
        const long folder = i / kFilesPerFolder;
        const std::string sub = dir + "/d" + std::to_string(folder / 40) + "/e" + std::to_string(folder % 40);
        if (i % kFilesPerFolder == 0)
            std::filesystem::create_directories(sub);
        const std::string name = sub + "/file " + std::to_string(i) + (i % 50 == 0 ? ".log" : ".dat");
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT, 0644);
        if (fd >= 0)
            ::close(fd);
    }
    std::ofstream(done) << n << "\n";
    return dir;
}

// mib MiB of text in files of 1 MiB; one file in 64 holds the needle near its end.
std::string MakeTextTree(const std::string& data, long mib)
{
    const std::string dir = data + "/text" + std::to_string(mib);
    const std::string done = dir + ".done";
    if (std::filesystem::exists(done))
        return dir;
    std::fprintf(stderr, "making %ld MiB of text in %s ...\n", mib, dir.c_str());
    std::filesystem::create_directories(dir);
    std::mt19937 gen(static_cast<unsigned>(mib));
    std::string block(1 << 20, ' ');
    for (long i = 0; i < mib; ++i) {
        for (char& c : block)
            c = "abcdefghij klmnopqrst\n"[gen() % 22];
        if (i % 64 == 7)
            std::memcpy(&block[block.size() - 100], "Rare_Needle", 11);
        std::ofstream(dir + "/f" + std::to_string(i) + ".txt", std::ios::binary) << block;
    }
    std::ofstream(done) << mib << "\n";
    return dir;
}

long Search(const std::string& start, const char* mask, const char* text)
{
    TSearchState state;
    state.criteria.SetMask(mask);
    state.criteria.DepthLimit = -1;
    state.criteria.StartPath = start;
    if (text != nullptr) {
        state.criteria.TextCriterion = true;
        state.criteria.CaseSensitive = true;
        state.criteria.TextPattern = text;
    }
    RunSearch(state);
    return state.results ? state.results->Count() : 0;
}

std::vector<long> Args(int argc, char** argv, const char* kind, std::vector<long> fallback)
{
    if (argc < 2)
        return fallback;
    if (std::strcmp(argv[1], kind) != 0)
        return {};
    std::vector<long> sizes;
    for (int i = 2; i < argc; ++i)
        sizes.push_back(std::atol(argv[i]));
    return sizes;
}

// One figure: an untimed run of each side, then rounds of both, the order turned round every
// round. The ratio per round (ours / theirs).
void Rounds(int rounds, benchkit::Pair& pair, long long& peak, const std::function<void()>& ours,
            const std::function<void()>& theirs)
{
    ours();
    theirs();
    for (int round = 0; round < rounds; ++round) {
        double tOurs = 0, tTheirs = 0;
        const auto timeOurs = [&] {
            const long long before = benchkit::Heap().now;
            benchkit::ResetHeapPeak();
            tOurs = benchkit::Time(ours);
            peak = std::max(peak, benchkit::HeapPeakSince(before));
        };
        benchkit::InTurn(round, timeOurs, [&] { tTheirs = benchkit::Time(theirs); });
        pair.Add(tOurs, tTheirs);
    }
}

double Load()
{
    double load[3] = {};
    getloadavg(load, 3);
    return load[0];
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string data = benchkit::ScratchFolder();
    if (data.empty())
        return 1;
    std::filesystem::create_directories(data + "/config");
    setenv("HOME", data.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (data + "/config").c_str(), 1);
    const std::vector<long> nameSizes = Args(argc, argv, "names", {2000, 20000, 200000});
    const std::vector<long> textSizes = Args(argc, argv, "text", {10, 100, 1024});
    std::vector<std::string> nameTrees, textTrees;
    for (long n : nameSizes)
        nameTrees.push_back(MakeNameTree(data, n));
    for (long m : textSizes)
        textTrees.push_back(MakeTextTree(data, m));
    kvhost::ReloadHostState();
    InitCall32();
    BindWin32Functions();
    FsSetLongNameMode(true);
    ShowHiddenSystem = 0x27;

    for (size_t s = 0; s < nameSizes.size(); ++s) {
        const std::string win = "C:\\names" + std::to_string(nameSizes[s]);
        benchkit::Pair pair;
        long found = 0;
        long long peak = 0;
        Rounds(7, pair, peak, [&] { found = Search(win, "*.log", nullptr); },
               [&] { benchkit::Run({"find", nameTrees[s], "-iname", "*.log"}); });
        std::printf("name search, %ld files (%ld found): %s (goal <= 1.0; load %.2f); peak heap %lld bytes\n",
                    nameSizes[s], found, pair.Figures("find -iname").c_str(), Load(), peak);
        std::fflush(stdout);
    }
    for (size_t s = 0; s < textSizes.size(); ++s) {
        const std::string win = "C:\\text" + std::to_string(textSizes[s]);
        benchkit::Pair pair;
        long found = 0;
        long long peak = 0;
        Rounds(5, pair, peak, [&] { found = Search(win, "*.*", "Rare_Needle"); },
               [&] { benchkit::Run({"grep", "-rlF", "Rare_Needle", textTrees[s]}); });
        std::printf("text search, %ld MiB (%ld found): %s (goal <= 1.5; load %.2f); peak heap %lld bytes\n",
                    textSizes[s], found, pair.Figures("grep -rlF").c_str(), Load(), peak);
        std::fflush(stdout);
    }
    return 0;
}
