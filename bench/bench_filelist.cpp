// Making and sorting file lists of 10,000, 100,000 and 1,000,000 entries (or the sizes given as
// arguments) as a panel lists a folder: every entry made, collected, and the list sorted once.
// Against `LC_ALL=C sort -f` of the same names, with the threads sort picks, for the name order
// (goal: ratio at most 1.0; also against `sort -f --parallel=1`, one thread as ours), each of the
// extension, size and date orders against sort in that same order (the key, then the name), and
// against `LC_ALL=C sort -V` for the natural order (goal: at most 1.5).
//
// The names (with the key of each order) are written under TMPDIR, in bench_filelist.data, for sort
// to read, and removed at the end.
// The shared rounds: one untimed round of each side, then ours and the anchors in turn (the order
// turned round every round); the
// median of the per-round ratios with its spread, the peak heap of ours and per entry.
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/benchkit.h"
#include "foundation/filelist.h"

namespace {

struct Spec {
    std::string name;
    bool dir;
    std::uint64_t size;
    DWORD time;
};

std::vector<Spec> MakeSpecs(long n)
{
    static const char* const kWords[] = {"report", "Invoice", "photo", "backup", "readme",
                                         "setup", "Data", "notes", "song", "draft", "img",
                                         "archive", "Letter", "summary", "budget", "test"};
    static const char* const kExts[] = {"txt", "doc", "jpg", "zip", "exe", "c", "h", "pdf",
                                        "mp3", "tar.gz", "", "html"};
    std::mt19937 rng(12345);
    std::vector<Spec> specs;
    specs.reserve(static_cast<size_t>(n));
    for (long i = 0; i < n; ++i) {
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

// The names, one a line, for sort, each after the key of the order (tab-separated): nothing for
// the name orders, the extension, the size or the date; written when missing.
std::string NamesFile(const std::string& data, const std::vector<Spec>& specs, int mode)
{
    const std::string path = data + "/names-" + std::to_string(specs.size()) + "-" + std::to_string(mode) + ".txt";
    if (!std::filesystem::exists(path)) {
        std::ofstream out(path + ".part");
        for (const Spec& s : specs) {
            const std::size_t dot = s.name.rfind('.');
            if (mode == smExtension)
                out << (dot == std::string::npos ? std::string() : s.name.substr(dot + 1)) << '\t';
            else if (mode == smSize)
                out << s.size << '\t';
            else if (mode == smDate)
                out << s.time << '\t';
            out << s.name << '\n';
        }
        out.close();
        std::filesystem::rename(path + ".part", path);
    }
    return path;
}

// sort's options for the same order as a panel's: by the key (numbers as numbers), then the name
// without case.
std::vector<std::string> SortOptions(int mode, const char* nameOption)
{
    if (mode == smExtension)
        return {"-t", "\t", "-k1,1f", "-k2,2f"};
    if (mode == smSize || mode == smDate)
        return {"-t", "\t", "-k1,1n", "-k2,2f"};
    return {nameOption};
}

// A listing made and sorted as a panel builds it; the list is handed back so that freeing it is
// no part of the time.
std::unique_ptr<tfilecollection> MakeList(const std::vector<Spec>& specs, int mode)
{
    auto list = std::make_unique<tfilecollection>(50, 100, mode, false, true, 0, 0);
    list->CollectionUnbounded();
    list->Duplicates = true;
    for (size_t i = 0; i < specs.size(); ++i) {
        const Spec& s = specs[i];
        auto* item = new tfileitem(s.name.c_str(), nullptr, static_cast<DWORD>(s.size),
                                   static_cast<DWORD>(s.size >> 32), s.time, static_cast<std::int64_t>(i),
                                   s.dir ? faDirectory : faArchive, 0, 0);
        if (!list->Collect(item))
            delete item;
    }
    list->SortedSortCollected();
    return list;
}

int Rounds(long n)
{
    return n >= 1000000 ? 5 : n >= 100000 ? 7 : 11;
}

benchkit::Anchor Sort(const char* name, std::vector<std::string> args, const std::string& names)
{
    args.insert(args.end(), {"-o", "/dev/null", names});
    return {name, [args] {
                if (!benchkit::Run(args))
                    std::fprintf(stderr, "sort failed\n");
            }};
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string data = benchkit::ScratchFolder() + "/bench_filelist.data";
    std::filesystem::create_directories(data);
    for (long n : benchkit::Sizes(argc, argv)) {
        const std::vector<Spec> specs = MakeSpecs(n);
        struct Line {
            const char* what;
            int mode;
            int sortUpper;
            const char* option;
            const char* anchor;
            const char* goal;
        };
        const Line lines[] = {
            {"by name", smName, 0, "-f", "sort -f", " (goal <= 1.0)"},
            {"by extension", smExtension, 0, "-f", "sort by extension, name", ""},
            {"by size", smSize, 0, "-f", "sort -n by size, name", ""},
            {"by date", smDate, 0, "-f", "sort -n by date, name", ""},
            {"by name, natural order", smName, 2, "-V", "sort -V", " (goal <= 1.5)"},
        };
        for (const Line& l : lines) {
            // sort in the same order, with the threads it picks itself, as a user runs it; by name
            // also tied to one thread, the way ours sorts.
            const std::string names = NamesFile(data, specs, l.mode);
            std::vector<std::string> args = {"sort"};
            for (const std::string& o : SortOptions(l.mode, l.option))
                args.push_back(o);
            std::vector<benchkit::Anchor> anchors = {Sort(l.anchor, args, names)};
            if (l.mode == smName && l.sortUpper == 0)
                anchors.push_back(
                    Sort("sort -f --parallel=1", {"sort", l.option, "--parallel=1"}, names));
            std::unique_ptr<tfilecollection> list;
            SortUpper = l.sortUpper;
            benchkit::Compare(
                {.what = "file list of " + std::to_string(n) + " entries " + l.what + l.goal,
                 .rounds = Rounds(n),
                 .forget = [&] { list.reset(); },
                 .ours = [&] { list = MakeList(specs, l.mode); },
                 .anchors = anchors});
            list.reset();
            const long long before = benchkit::Heap().now;
            benchkit::ResetHeapPeak();
            list = MakeList(specs, l.mode);
            const double perEntry =
                static_cast<double>(benchkit::HeapPeakSince(before)) / static_cast<double>(n);
            list.reset();
            SortUpper = 0;
            std::printf("file list of %ld entries %s: peak heap %.0f bytes/entry\n", n, l.what,
                        perEntry);
        }
    }
    return 0;
}
