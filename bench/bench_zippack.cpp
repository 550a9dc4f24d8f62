// Packing with the built-in writers as a user would compare them: a file of mixed text, binary
// and random blocks packed to ZIP at level 6 (VerifyZip off) against zlib's deflate at level 6
// on the same data, against `zip -6`, and against `7z a -tzip -mx=5` on every processor (ours
// deflates on a thread per processor too); the mixed file as TGZ against tar through pigz; TGZ of
// trees of 1,000, 10,000 and 100,000 small files against tar through pigz and against `tar czf`. A last line per size sets ours on all
// processors against ours on one (the gain of the threads).
// ZIP of a real tree, the way a user packs a folder: at least 10,000 of this machine's own files
// (from /usr/share and /usr/lib, copied under TMPDIR and removed after) against
// `7z a -tzip -mx=5 -mmt=<processors>` and `zip -6 -r`, ours at the default settings (VerifyZip
// on: the archive is read back and checked), in rounds whose order turns round every round, with the cores each side kept busy ("bench_zippack ziptree [files] [rounds]" measures only
// this row; "bench_zippack ziptreeonly files runs" packs it by ours alone, for a profiler).
// Ours and the anchors alternate round by round; each line prints the median ratio (ours/theirs)
// with its spread and the peak memory of the process.
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>
#include <zlib.h>

#include "archive/codecbind.h"
#include "bench/benchkit.h"
#include "archive/packdrivers.h"
#include "foundation/fileio.h"
#include "foundation/settings.h"
#include "foundation/thunks.h"
#include "platform/win16/module.h"

namespace {

namespace fs = std::filesystem;

double Seconds(const std::function<bool()>& work)
{
    auto start = std::chrono::steady_clock::now();
    if (!work())
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool Run(const std::vector<std::string>& argv, const std::string& dir)
{
    std::fflush(stdout);   // a child must not write our buffered lines again
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0 || !freopen("/dev/null", "w", stdout))
            _exit(126);
        std::vector<char*> args;
        for (auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Text, binary (structured, compressible) and random blocks of 64 KiB in turn.
void WriteMixed(const std::string& path, std::size_t size)
{
    std::mt19937 g(42);
    std::ofstream out(path, std::ios::binary);
    std::string block(65536, '\0');
    for (std::size_t done = 0, n = 0; done < size; done += block.size(), ++n) {
        if (n % 3 == 0) {
            block.clear();
            while (block.size() < 65536)
                block += "Line " + std::to_string(g() % 100000) + " of the report: the quick brown fox.\n";
            block.resize(65536);
        } else if (n % 3 == 1) {
            for (std::size_t i = 0; i < block.size(); i += 4) {
                std::uint32_t v = std::uint32_t(i * 7 + (g() & 0xFF));
                std::memcpy(&block[i], &v, 4);
            }
        } else {
            for (char& c : block)
                c = char(g());
        }
        out.write(block.data(), std::streamsize(std::min(block.size(), size - done)));
    }
}

bool ZlibDeflate(const std::string& in, const std::string& out)
{
    std::ifstream src(in, std::ios::binary);
    std::ofstream dst(out, std::ios::binary);
    z_stream z {};
    if (deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    std::vector<char> ib(65536), ob(65536);
    int flush = Z_NO_FLUSH;
    uLong crc = crc32(0, nullptr, 0);
    do {
        src.read(ib.data(), std::streamsize(ib.size()));
        z.avail_in = uInt(src.gcount());
        z.next_in = reinterpret_cast<Bytef*>(ib.data());
        crc = crc32(crc, z.next_in, z.avail_in);
        flush = src.eof() ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.avail_out = uInt(ob.size());
            z.next_out = reinterpret_cast<Bytef*>(ob.data());
            deflate(&z, flush);
            dst.write(ob.data(), std::streamsize(ob.size() - z.avail_out));
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&z);
    (void)crc;   // the CRC-32 is part of the work a ZIP writer does
    return true;
}

// Runs work with this thread on one processor (the deflate library then uses one thread).
double OnOneProcessor(const std::function<double()>& work)
{
    cpu_set_t saved, one;
    if (sched_getaffinity(0, sizeof saved, &saved) != 0)
        return -1;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &saved)) {
            CPU_SET(cpu, &one);
            break;
        }
    sched_setaffinity(0, sizeof one, &one);
    const double t = work();
    sched_setaffinity(0, sizeof saved, &saved);
    return t;
}

unsigned DeflateThreadsOfThisProcess()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return unsigned(CPU_COUNT(&set));
}

double ThreadSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double ProcessSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A tree of small text files, 100 to a folder (the same tree for a given count).
void MakeTree(const std::string& top, int files)
{
    std::mt19937 g(7);
    for (int i = 0; i < files; ++i) {
        const std::string dir = top + "/d" + std::to_string(i / 100);
        if (i % 100 == 0)
            fs::create_directories(dir);
        std::ofstream f(dir + "/f" + std::to_string(i) + ".txt", std::ios::binary);
        for (unsigned n = g() % 40 + 1; n > 0; --n)
            f << "entry " << g() % 1000 << " of the tree\n";
    }
}

struct Figure {
    std::vector<double> ratios;
    double ours = 0, theirs = 0;
};

void Print(const char* what, const Figure& f)
{
    std::vector<double> r = f.ratios;
    std::sort(r.begin(), r.end());
    auto at = [&](double q) { return r[std::size_t(q * double(r.size() - 1) + 0.5)]; };
    rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("%s: ours %.3f s, theirs %.3f s, ratio R %.3f (p25 %.3f, p75 %.3f), peak %ld MiB\n", what,
                f.ours / double(r.size()), f.theirs / double(r.size()), at(0.5), at(0.25), at(0.75),
                ru.ru_maxrss / 1024);
}

void Measure(Figure& f, int rounds, const std::function<double()>& ours, const std::function<double()>& theirs)
{
    for (int i = 0; i < rounds; ++i) {
        double a = ours(), b = theirs();
        if (a < 0 || b < 0) {
            std::printf("a run failed\n");
            std::exit(1);
        }
        f.ours += a;
        f.theirs += b;
        f.ratios.push_back(a / b);
    }
}

// Copies this machine's own files into top until it holds `files` of them: regular files of at
// most 8 MiB from /usr/share and then /usr/lib, taken in name order. Their count and bytes.
std::pair<int, std::uintmax_t> CopyRealTree(const std::string& top, int files)
{
    int count = 0;
    std::uintmax_t bytes = 0;
    for (const char* from : {"/usr/share", "/usr/lib"}) {
        std::vector<fs::path> found;
        std::error_code ec;
        for (fs::recursive_directory_iterator it(from, fs::directory_options::skip_permission_denied, ec), end;
             it != end && int(found.size()) < files - count; it.increment(ec)) {
            if (ec)
                break;
            std::error_code e2;
            if (it->is_symlink(e2) || !it->is_regular_file(e2) || it->file_size(e2) > 8u * 1024 * 1024)
                continue;
            if (::access(it->path().c_str(), R_OK) == 0)
                found.push_back(it->path());
        }
        for (const fs::path& p : found) {
            const fs::path to = fs::path(top) / fs::path(from).filename() / fs::relative(p, from);
            std::error_code e2;
            fs::create_directories(to.parent_path(), e2);
            if (fs::copy_file(p, to, e2)) {
                ++count;
                bytes += fs::file_size(to, e2);
            }
        }
        if (count >= files)
            break;
    }
    return {count, bytes};
}

// The processor time of the children waited for so far (the anchors' processes).
double ChildrenSeconds()
{
    rusage u {};
    getrusage(RUSAGE_CHILDREN, &u);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(u.ru_utime) + seconds(u.ru_stime);
}

// A folder of root packed whole by ours, as a user packs a folder; warm (every file read once, tar
// skips reading when it writes to /dev/null), so that no side pays the first read's access-time
// updates.
struct FolderPack {
    std::vector<PackListEntry> list;
    PackDriverArgs args;
    FolderPack(const std::string& root, const std::string& folder, const std::string& archive)
    {
        Run({"tar", "cf", "warm.tar", folder}, root);
        fs::remove(root + "/warm.tar");
        PackListEntry tree;
        tree.Name = folder;
        tree.Attr = faDirectory;
        list = {tree};
        args.SourceFolder = "C:\\";
        args.Archive = "C:\\" + archive;
        args.List = &list;
    }
    FolderPack(const FolderPack&) = delete;
    FolderPack& operator=(const FolderPack&) = delete;
};

// One run of ours alone, for a profiler: its wall time, the processor time of this (the writing)
// thread and of all threads, and the cores busy on average, with the machine's load.
void PrintOursAlone(const std::function<double()>& ours)
{
    const double thread0 = ThreadSeconds(), process0 = ProcessSeconds();
    rusage u0 {}, u1 {};
    getrusage(RUSAGE_THREAD, &u0);
    const double wall = ours();
    getrusage(RUSAGE_THREAD, &u1);
    const double all = ProcessSeconds() - process0;
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    double load[3] = {};
    getloadavg(load, 3);
    std::printf("ours %.3f s, this thread %.3f s of processor (user %.3f, system %.3f; %ld waits, %ld preempted), "
                "all threads %.3f s, %.2f cores busy (load %.2f)\n",
                wall, ThreadSeconds() - thread0, seconds(u1.ru_utime) - seconds(u0.ru_utime),
                seconds(u1.ru_stime) - seconds(u0.ru_stime), u1.ru_nvcsw - u0.ru_nvcsw, u1.ru_nivcsw - u0.ru_nivcsw,
                all, wall > 0 ? all / wall : 0.0, load[0]);
    std::fflush(stdout);
}

// The packer's VerifyZip at its default (on) while the real tree is packed, as a user packs a
// folder; the rows that set ours against the deflate library alone keep it off.
struct DefaultVerify {
    DefaultVerify() { WriteIniInt(1, "VerifyZip", "Packer"); }
    ~DefaultVerify() { WriteIniInt(0, "VerifyZip", "Packer"); }
    DefaultVerify(const DefaultVerify&) = delete;
    DefaultVerify& operator=(const DefaultVerify&) = delete;
};

// One side of a round of the real-tree row.
struct Side {
    const char* name;
    const char* archive;
    std::function<double()> run;
    std::vector<double> times;
    std::vector<double> coresBusy;   // processor time over wall time, per round
};

// The real-tree row: rounds of ours and the two anchors, the order turned round every round, each
// side's median with p25-p75 and the cores it kept busy (which the machine's load moves less than
// the times), and a ratio line per anchor.
void RealTreeRow(const std::string& root, int files, int rounds)
{
    // At the default settings a user packs with: the archive is read back and checked.
    const DefaultVerify verify;
    const auto [count, bytes] = CopyRealTree(root + "/real", files);
    const FolderPack pack(root, "real", "ours.zip");
    const unsigned processors = DeflateThreadsOfThisProcess();
    const std::string mmt = "-mmt=" + std::to_string(processors);
    std::vector<Side> sides = {
        {"ours", "ours.zip", [&] {
             fs::remove(root + "/ours.zip");
             return Seconds([&] { return PackZipInternal(pack.args) == 0; });
         }, {}, {}},
        {"7z a -tzip -mx=5", "theirs7.zip", [&] {
             fs::remove(root + "/theirs7.zip");
             return Seconds([&] { return Run({"7z", "a", "-tzip", "-mx=5", mmt, "-bd", "theirs7.zip", "real"}, root); });
         }, {}, {}},
        {"zip -6 -r", "theirs.zip", [&] {
             fs::remove(root + "/theirs.zip");
             return Seconds([&] { return Run({"zip", "-q", "-6", "-r", "theirs.zip", "real"}, root); });
         }, {}, {}}};
    for (int round = 0; round <= rounds; ++round) {
        for (std::size_t k = 0; k < sides.size(); ++k) {
            Side& side = sides[round % 2 == 0 ? k : sides.size() - 1 - k];
            // Ours runs in this process, an anchor as a child: each side's processor time is the
            // sum of both.
            const double cpu0 = ProcessSeconds() + ChildrenSeconds();
            const double t = side.run();
            const double cpu = ProcessSeconds() + ChildrenSeconds() - cpu0;
            if (t < 0) {
                std::printf("a run of %s failed\n", side.name);
                std::exit(1);
            }
            if (round > 0) {   // round 0 only warms every side
                side.times.push_back(t);
                side.coresBusy.push_back(t > 0 ? cpu / t : 0.0);
            }
        }
    }
    double load[3] = {};
    getloadavg(load, 3);
    std::printf("ZIP level 6 of a real tree, %d files, %.1f MiB (%u processors, load %.2f):\n", count,
                double(bytes) / 1048576.0, processors, load[0]);
    for (const Side& side : sides)
        std::printf("  %s %.3f s (p25-p75 %.3f-%.3f), %.2f cores busy (p25-p75 %.2f-%.2f), archive %.1f MiB\n",
                    side.name, benchkit::Quantile(side.times, 0.5), benchkit::Quantile(side.times, 0.25),
                    benchkit::Quantile(side.times, 0.75), benchkit::Quantile(side.coresBusy, 0.5),
                    benchkit::Quantile(side.coresBusy, 0.25), benchkit::Quantile(side.coresBusy, 0.75),
                    double(fs::file_size(root + "/" + side.archive)) / 1048576.0);
    for (std::size_t k = 1; k < sides.size(); ++k) {
        benchkit::Pair pair;
        for (std::size_t i = 0; i < sides[0].times.size(); ++i)
            pair.Add(sides[0].times[i], sides[k].times[i]);
        std::printf("ZIP of a real tree of %d files vs %s: %s\n", count, sides[k].name,
                    pair.Figures(sides[k].name).c_str());
    }
    std::fflush(stdout);
    fs::remove_all(root + "/real");
    for (const Side& side : sides)
        fs::remove(root + "/" + side.archive);
}

// The real tree packed by ours alone, `runs` times, for a profiler (PrintOursAlone).
void ZipTreeOursAlone(const std::string& root, int files, int runs)
{
    const DefaultVerify verify;
    const auto [count, bytes] = CopyRealTree(root + "/real", files);
    const FolderPack pack(root, "real", "ours.zip");
    std::printf("ZIP level 6 of a real tree, %d files, %.1f MiB, ours alone:\n", count, double(bytes) / 1048576.0);
    for (int i = 0; i < runs; ++i)
        PrintOursAlone([&] {
            fs::remove(root + "/ours.zip");
            return Seconds([&] { return PackZipInternal(pack.args) == 0; });
        });
    fs::remove_all(root + "/real");
    fs::remove(root + "/ours.zip");
}

} // namespace

int main(int argc, char** argv)
{
    // Everything is made in the benchmark's own folder under TMPDIR, removed when it ends.
    const std::string root = benchkit::ScratchFolder();
    if (root.empty())
        return 1;
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/.config").c_str(), 1);
    fs::create_directories(root + "/.config/korvane");
    kvwin::SetLibraryFolderForTests((fs::canonical(fs::path(argv[0])).parent_path().parent_path() / "bin").string());
    InitCall32();
    BindWin32Functions();
    FsSetLongNameMode(true);
    if (!LoadDeflateLibrary()) {
        std::printf("the deflate library is missing\n");
        return 1;
    }
    WriteIniInt(0, "VerifyZip", "Packer");
    WriteIniInt(6, "InternalZipRate", "Packer");
    CancelAllQuestions noUser;  // a bench asks nobody
    SetEngineQuestions(&noUser);

    if (argc > 3 && std::string(argv[1]) == "ziptreeonly") {
        ZipTreeOursAlone(root, std::max(1000, std::atoi(argv[2])), std::max(1, std::atoi(argv[3])));
        return 0;
    }
    if (argc > 1 && std::string(argv[1]) == "ziptree") {
        RealTreeRow(root, argc > 2 ? std::max(10000, std::atoi(argv[2])) : 14000, argc > 3 ? std::max(5, std::atoi(argv[3])) : 5);
        return 0;
    }
    // ZIP of one mixed file at three sizes ("bench_zippack tgz" measures only the TGZ trees).
    const bool zipFigures = !(argc > 1 && std::string(argv[1]).starts_with("tgz"));
    for (std::size_t mib10 : {26, 256, 2560}) {
        if (!zipFigures)
            break;
        const std::size_t size = mib10 * 1024 * 1024 / 10;
        WriteMixed(root + "/mixed.bin", size);
        Run({"cat", "mixed.bin"}, root);   // warm for both
        PackListEntry e;
        e.Name = "mixed.bin";
        e.Size = size;
        std::vector<PackListEntry> list = {e};
        PackDriverArgs a;
        a.SourceFolder = "C:\\";
        a.Archive = "C:\\ours.zip";
        a.List = &list;
        auto ours = [&] {
            fs::remove(root + "/ours.zip");
            return Seconds([&] { return PackZipInternal(a) == 0; });
        };
        const int rounds = mib10 > 1000 ? 3 : 5;
        Figure vsZlib, vsZip, vs7z, vsOne;
        for (int round = 0; round < rounds; ++round) {
            Measure(vsZlib, 1, ours, [&] { return Seconds([&] { return ZlibDeflate(root + "/mixed.bin", root + "/z.raw"); }); });
            Measure(vsZip, 1, ours, [&] {
                fs::remove(root + "/theirs.zip");
                return Seconds([&] { return Run({"zip", "-q", "-6", "theirs.zip", "mixed.bin"}, root); });
            });
            Measure(vs7z, 1, ours, [&] {
                fs::remove(root + "/theirs7.zip");
                return Seconds([&] { return Run({"7z", "a", "-tzip", "-mx=5", "-mmt=on", "-bd", "theirs7.zip", "mixed.bin"}, root); });
            });
            Measure(vsOne, 1, ours, [&] { return OnOneProcessor(ours); });
        }
        char what[128];
        std::snprintf(what, sizeof what, "ZIP level 6, %.1f MiB mixed vs zlib deflate 6", double(mib10) / 10);
        Print(what, vsZlib);
        std::snprintf(what, sizeof what, "ZIP level 6, %.1f MiB mixed vs zip -6", double(mib10) / 10);
        Print(what, vsZip);
        std::snprintf(what, sizeof what, "ZIP level 6, %.1f MiB mixed vs 7z a -tzip -mx=5 (all processors)", double(mib10) / 10);
        Print(what, vs7z);
        std::snprintf(what, sizeof what, "ZIP level 6, %.1f MiB mixed, ours on all processors vs ours on one", double(mib10) / 10);
        Print(what, vsOne);
        if (mib10 == 256) {
            // The same file as TGZ, against tar through pigz.
            PackDriverArgs g = a;
            g.Archive = "C:\\ours.tgz";
            Figure vsPigz;
            Measure(vsPigz, rounds,
                    [&] {
                        fs::remove(root + "/ours.tgz");
                        return Seconds([&] { return PackTarInternal(g, PackerTgz) == 0; });
                    },
                    [&] {
                        fs::remove(root + "/theirs.tgz");
                        return Seconds([&] { return Run({"tar", "--use-compress-program=pigz", "-cf", "theirs.tgz", "mixed.bin"}, root); });
                    });
            Print("TGZ of 25.6 MiB mixed vs tar | pigz", vsPigz);
        }
        fs::remove(root + "/mixed.bin");
    }

    if (zipFigures)
        RealTreeRow(root, 14000, 5);

    // TGZ of trees of small files at three sizes 10x apart ("bench_zippack tgzonly N R" packs a
    // tree of N files R times, ours alone, for a profiler).
    const bool onlyOurs = argc > 3 && std::string(argv[1]) == "tgzonly";
    const std::vector<int> treeSizes = onlyOurs ? std::vector<int>{std::atoi(argv[2])} : std::vector<int>{1000, 10000, 100000};
    for (int files : treeSizes) {
        MakeTree(root + "/tree", files);
        const FolderPack pack(root, "tree", "ours.tgz");
        auto ours = [&] {
            fs::remove(root + "/ours.tgz");
            return Seconds([&] { return PackTarInternal(pack.args, PackerTgz) == 0; });
        };
        if (onlyOurs) {
            for (int i = std::atoi(argv[3]); i > 0; --i)
                PrintOursAlone(ours);
            break;
        }
        const int rounds = files >= 100000 ? 5 : files >= 10000 ? 7 : 11;
        Figure vsPigzTree, vsTar;
        for (int round = 0; round < rounds; ++round) {
            Measure(vsPigzTree, 1, ours, [&] {
                fs::remove(root + "/theirs.tgz");
                return Seconds([&] { return Run({"tar", "--use-compress-program=pigz", "-cf", "theirs.tgz", "tree"}, root); });
            });
            Measure(vsTar, 1, ours, [&] {
                fs::remove(root + "/theirs.tgz");
                return Seconds([&] { return Run({"tar", "czf", "theirs.tgz", "tree"}, root); });
            });
        }
        char what[128];
        std::snprintf(what, sizeof what, "TGZ of %d files vs tar | pigz", files);
        Print(what, vsPigzTree);
        std::snprintf(what, sizeof what, "TGZ of %d files vs tar czf", files);
        Print(what, vsTar);
        fs::remove_all(root + "/tree");
    }
    return 0;
}
