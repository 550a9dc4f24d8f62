// Find Files without its window: a search by a name mask over trees of 2,000, 20,000 and
// 200,000 files against `find DIR -iname MASK` (goal: ratio at most 0.8), and a search for a text
// over 10 MiB, 100 MiB and 1 GiB of files (the text in few of them) against `grep -rlF` (goal: at
// most 1.5). Arguments: "names N..." or "text MiB..." measure only those sizes.
//
// The name search is measured at the program's default hidden and system setting and, printed as
// such, at the one that lists hidden and system files. The trees are made in a folder under TMPDIR
// and removed at the end. The rounds are benchkit::Compare's; the peak resident memory of ours is
// that of one search in a process of its own, against find's and grep's.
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
#include "bench/benchstart.h"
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

// The program's state as at its start, with the home (drive C:) in data.
void StartAsTheProgram(const std::string& data) { benchkit::StartAsTheProgram(data, data + "/config"); }

// The hidden and system setting as [Configuration] ShowHiddenSystem gives it: 0, the default,
// lists neither; 1 lists both.
BYTE ShownFor(int key) { return key == 1 ? 0x27 : 0x21; }

// One search by ourselves in a process of its own, for its peak resident memory:
// kOursAlone data win-folder key mask [text].
int OursAlone(int argc, char** argv)
{
    if (argc < 6)
        return 2;
    StartAsTheProgram(argv[2]);
    ShowHiddenSystem = ShownFor(std::atoi(argv[4]));
    Search(argv[3], argv[5], argc > 6 ? argv[6] : nullptr);
    return 0;
}

// One figure: ours against the anchor at one hidden and system setting.
void Figure(const std::string& what, const std::string& data, const std::string& win, int key, const char* mask,
            const char* text, const benchkit::Anchor& anchor)
{
    ShowHiddenSystem = ShownFor(key);
    const long found = Search(win, mask, text);
    std::vector<std::string> alone = {data, win, std::to_string(key), mask};
    if (text != nullptr)
        alone.push_back(text);
    char setting[160];
    std::snprintf(setting, sizeof setting, " (%ld found), [Configuration] ShowHiddenSystem=%d%s", found, key,
                  key == 0 ? " (the default)" : " (not the default)");
    benchkit::Compare({.what = what + setting,
                       .rounds = text != nullptr ? 5 : 7,
                       .ours = [&] { Search(win, mask, text); },
                       .anchors = {anchor},
                       .oursAlone = alone});
}

}  // namespace

int main(int argc, char** argv)
{
    if (benchkit::RunsOursAlone(argc, argv))
        return OursAlone(argc, argv);
    const std::string data = benchkit::ScratchFolder();
    if (data.empty())
        return 1;
    std::filesystem::create_directories(data + "/config");
    const std::vector<long> nameSizes = Args(argc, argv, "names", {2000, 20000, 200000});
    const std::vector<long> textSizes = Args(argc, argv, "text", {10, 100, 1024});
    std::vector<std::string> nameTrees, textTrees;
    for (long n : nameSizes)
        nameTrees.push_back(MakeNameTree(data, n));
    for (long m : textSizes)
        textTrees.push_back(MakeTextTree(data, m));
    StartAsTheProgram(data);
    std::printf("files on %s; goals: name search <= 0.8, text search <= 1.5\n", data.c_str());

    for (size_t s = 0; s < nameSizes.size(); ++s) {
        const std::string win = "C:\\names" + std::to_string(nameSizes[s]);
        const std::string tree = nameTrees[s];
        for (const int key : {0, 1})
            Figure("name search, " + std::to_string(nameSizes[s]) + " files", data, win, key, "*.log", nullptr,
                   {"find -iname", [&] { benchkit::Run({"find", tree, "-iname", "*.log"}); }});
    }
    for (size_t s = 0; s < textSizes.size(); ++s) {
        const std::string win = "C:\\text" + std::to_string(textSizes[s]);
        const std::string tree = textTrees[s];
        Figure("text search, " + std::to_string(textSizes[s]) + " MiB", data, win, 0, "*.*", "Rare_Needle",
               {"grep -rlF", [&] { benchkit::Run({"grep", "-rlF", "Rare_Needle", tree}); }});
    }
    return 0;
}
