// Building and sorting file lists, against `LC_ALL=C sort -f` of the same names.
//
// A panel list holds at most 16380 entries (the collection's hard limit) and is built by sorted
// inserts; a listing of 100,000 entries can only be ordered with the list's comparison. Both are
// measured: 100,000 entries made and ordered by CompareFileItems in each of the four panel
// orders, and one full panel list of 16380 entries built by inserts. Each prints the ratio to
// sort's time for the same names; the goal is at most 1.5.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/filelist.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Spec {
    std::string name;
    bool dir;
    std::uint64_t size;
    DWORD time;
};

std::vector<Spec> MakeSpecs(int n)
{
    static const char* const kWords[] = {"report", "Invoice", "photo", "backup", "readme",
                                         "setup", "Data", "notes", "song", "draft", "img",
                                         "archive", "Letter", "summary", "budget", "test"};
    static const char* const kExts[] = {"txt", "doc", "jpg", "zip", "exe", "c", "h", "pdf",
                                        "mp3", "tar.gz", "", "html"};
    std::mt19937 rng(12345);
    std::vector<Spec> specs;
    specs.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const bool dir = rng() % 20 == 0;
        std::string name = kWords[rng() % 16];
        name += "_" + std::to_string(rng() % 100000);
        const char* ext = kExts[rng() % 12];
        if (!dir && *ext != '\0')
            name += std::string(".") + ext;
        specs.push_back({name, dir, dir ? 0 : (std::uint64_t(rng()) << 4) % 5000000000ULL,
                         static_cast<DWORD>(0x40000000u + rng() % 0x20000000u)});
    }
    return specs;
}

tfileitem* MakeItem(const Spec& s, std::int64_t order)
{
    return new tfileitem(s.name.c_str(), nullptr, static_cast<DWORD>(s.size),
                         static_cast<DWORD>(s.size >> 32), s.time, order,
                         s.dir ? faDirectory : faArchive, 0, 0);
}

double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// `LC_ALL=C sort -f` of the names, read from a file, the result thrown away.
double SortTime(const std::vector<Spec>& specs)
{
    char path[] = "/tmp/kvbenchXXXXXX";
    const int fd = mkstemp(path);
    close(fd);
    {
        std::ofstream out(path);
        for (const Spec& s : specs)
            out << s.name << '\n';
    }
    std::vector<std::string> env = {"LC_ALL=C", "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string a0 = "sort", a1 = "-f", a2 = "-o", a3 = "/dev/null", a4 = path;
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), nullptr};
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        const auto t0 = Clock::now();
        pid_t pid = 0;
        if (posix_spawnp(&pid, "sort", nullptr, nullptr, argv, envp.data()) != 0)
            break;
        int status = 0;
        waitpid(pid, &status, 0);
        best = std::min(best, Seconds(t0, Clock::now()));
    }
    std::remove(path);
    return best;
}

// Items made and ordered by the list's comparison, as a re-sort of a listing does it.
double ModelSortTime(const std::vector<Spec>& specs, int mode)
{
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        const auto t0 = Clock::now();
        tfilecollection order(0, 0, mode, false, true, 0, 0);
        std::vector<std::unique_ptr<tfileitem>> items;
        items.reserve(specs.size());
        for (size_t i = 0; i < specs.size(); ++i)
            items.emplace_back(MakeItem(specs[i], static_cast<std::int64_t>(i)));
        std::stable_sort(items.begin(), items.end(), [&](const auto& a, const auto& b) {
            return order.CompareFileItems(a.get(), b.get()) < 0;
        });
        best = std::min(best, Seconds(t0, Clock::now()));
        items.clear();  // freeing the entries is no part of building and sorting
    }
    return best;
}

// A full panel list built by sorted inserts, as the panel reader builds it.
double PanelBuildTime(const std::vector<Spec>& specs)
{
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        const auto t0 = Clock::now();
        tfilecollection list(50, 100, smName, false, true, 0, 0);
        list.Duplicates = true;
        for (size_t i = 0; i < specs.size(); ++i) {
            tfileitem* item = MakeItem(specs[i], static_cast<std::int64_t>(i));
            if (list.Insert(item) < 0)
                delete item;
        }
        best = std::min(best, Seconds(t0, Clock::now()));
        list.CollectionFreeAll();
    }
    return best;
}

}  // namespace

int main()
{
    const std::vector<Spec> specs = MakeSpecs(100000);
    const double sortAll = SortTime(specs);
    std::printf("sort -f of 100000 names: %.1f ms\n", sortAll * 1000);
    const char* const modes[] = {"name", "extension", "size", "date"};
    for (int mode = smName; mode <= smDate; ++mode) {
        const double t = ModelSortTime(specs, mode);
        std::printf("file list of 100000 by %-9s: %7.1f ms, ratio %.2f (goal <= 1.5)\n",
                    modes[mode], t * 1000, t / sortAll);
    }
    // The other name comparisons of [Configuration] SortUpper, for information.
    const char* const uppers[] = {"", "upper-case", "natural"};
    for (int upper : {1, 2}) {
        SortUpper = upper;
        const double t = ModelSortTime(specs, smName);
        std::printf("file list of 100000 by name, %s order: %7.1f ms, ratio %.2f\n",
                    uppers[upper], t * 1000, t / sortAll);
    }
    SortUpper = 0;
    const std::vector<Spec> panel(specs.begin(), specs.begin() + MaxCollectionSize);
    const double sortPanel = SortTime(panel);
    const double build = PanelBuildTime(panel);
    std::printf("panel list of %d by inserts: %.1f ms, sort -f %.1f ms, ratio %.2f\n",
                MaxCollectionSize, build * 1000, sortPanel * 1000, build / sortPanel);
    return 0;
}
