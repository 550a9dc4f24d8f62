// Packing with the built-in writers as a user would compare them: a file of mixed text, binary
// and random blocks packed to ZIP at level 6 (VerifyZip off) against zlib's deflate at level 6
// on the same data, against `zip -6`, and against `7z a -tzip -mx=5` on every processor (ours
// deflates on a thread per processor too); the mixed file as TGZ against tar through pigz; TGZ of
// trees of 1,000, 10,000 and 100,000 small files against tar through pigz and against `tar czf`. A last line per size sets ours on all
// processors against ours on one (the gain of the threads).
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

} // namespace

int main(int argc, char** argv)
{
    char rootTemplate[] = "/tmp/kvbenchXXXXXX";
    if (!mkdtemp(rootTemplate))
        return 1;
    const std::string root = rootTemplate;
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

    // TGZ of trees of small files at three sizes 10x apart ("bench_zippack tgzonly N R" packs a
    // tree of N files R times, ours alone, for a profiler).
    const bool onlyOurs = argc > 3 && std::string(argv[1]) == "tgzonly";
    const std::vector<int> treeSizes = onlyOurs ? std::vector<int>{std::atoi(argv[2])} : std::vector<int>{1000, 10000, 100000};
    for (int files : treeSizes) {
        MakeTree(root + "/tree", files);
        // Warm for both: every file read once (tar skips reading when it writes to /dev/null), so
        // no side pays the first read's access-time updates.
        Run({"tar", "cf", "warm.tar", "tree"}, root);
        fs::remove(root + "/warm.tar");
        PackListEntry tree;
        tree.Name = "tree";
        tree.Attr = faDirectory;
        std::vector<PackListEntry> treeList = {tree};
        PackDriverArgs t;
        t.SourceFolder = "C:\\";
        t.Archive = "C:\\ours.tgz";
        t.List = &treeList;
        auto ours = [&] {
            fs::remove(root + "/ours.tgz");
            return Seconds([&] { return PackTarInternal(t, PackerTgz) == 0; });
        };
        if (onlyOurs) {
            for (int i = std::atoi(argv[3]); i > 0; --i) {
                const double thread0 = ThreadSeconds(), process0 = ProcessSeconds();
                rusage u0 {}, u1 {};
                getrusage(RUSAGE_THREAD, &u0);
                const double wall = ours();
                getrusage(RUSAGE_THREAD, &u1);
                const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
                std::printf("ours %.3f s, this thread %.3f s of processor (user %.3f, system %.3f; %ld waits, %ld "
                            "preempted), all threads %.3f s\n",
                            wall, ThreadSeconds() - thread0, seconds(u1.ru_utime) - seconds(u0.ru_utime),
                            seconds(u1.ru_stime) - seconds(u0.ru_stime), u1.ru_nvcsw - u0.ru_nvcsw,
                            u1.ru_nivcsw - u0.ru_nivcsw, ProcessSeconds() - process0);
            }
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
    fs::remove_all(root);
    return 0;
}
