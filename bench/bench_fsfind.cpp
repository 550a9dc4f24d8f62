// Listing a folder through FsFindFirst/FsFindNext, in long-name mode and in DOS mode, against
// `ls -U -l` of the same folder (goal: ratio at most 1.0 at every size), and against the floor of
// a plain readdir + fstatat + getxattr loop (printed, no goal), at 10,000, 100,000 and 1,000,000
// entries (or the sizes given as arguments).
//
// The folders are made under TMPDIR, in bench_fsfind.data, and removed at the end.
// Their names share the first two letters and the extension ("file name 123.document"), the
// hardest case for the 8.3 aliases. Every run of ours starts as a user's first listing does: no
// listing is kept from one run to the next. Ours and the anchors run in turn, round by round; the
// median of the per-round ratios is printed with its spread, and the peak heap of ours per entry.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/benchkit.h"
#include "foundation/fileio.h"
#include "platform/host/hostpath.h"

namespace {

// The folder of n entries, made when it is missing or incomplete.
std::string MakeFolder(const std::string& data, long n)
{
    const std::string dir = data + "/n" + std::to_string(n);
    const std::string done = data + "/n" + std::to_string(n) + ".done";
    if (std::filesystem::exists(done))
        return dir;
    std::fprintf(stderr, "making %ld files in %s ...\n", n, dir.c_str());
    std::filesystem::create_directories(dir);
    for (long i = 0; i < n; ++i) {
        const std::string name = dir + "/file name " + std::to_string(i) + ".document";
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT, 0644);
        if (fd >= 0)
            ::close(fd);
    }
    std::ofstream(done) << n << "\n";
    return dir;
}

// One listing through the file-system layer; the number of entries it gave.
long ListOurs(const std::string& windowsDir, bool longNames)
{
    FsSetLongNameMode(longNames);
    long count = 0;
    SearchRecord rec {};
    FsFindFirst((windowsDir + "\\*.*").c_str(), 0x37, rec);
    while (LastFileError == 0) {
        ++count;
        FsFindNext(rec);
    }
    FsFindClose(rec);
    return count;
}

// The floor: what any listing with attributes must ask the system for each entry.
long ListFloor(const std::string& dir)
{
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr)
        return 0;
    long count = 0;
    std::string path = dir + "/";
    const size_t base = path.size();
    char value[64];
    while (dirent* e = ::readdir(d)) {
        struct stat st {};
        if (::fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        path.resize(base);
        path += e->d_name;
        ::lgetxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value);
        ++count;
    }
    ::closedir(d);
    return count;
}

int Rounds(long n) { return n >= 1000000 ? 5 : n >= 100000 ? 7 : 11; }

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<long> sizes = benchkit::Sizes(argc, argv);
    const std::string data = benchkit::ScratchFolder() + "/bench_fsfind.data";
    std::filesystem::create_directories(data + "/config");
    setenv("HOME", data.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (data + "/config").c_str(), 1);
    std::vector<std::string> folders;
    for (long n : sizes)
        folders.push_back(MakeFolder(data, n));
    kvhost::ReloadHostState();
    InitCall32();
    BindWin32Functions();

    for (size_t s = 0; s < sizes.size(); ++s) {
        const long n = sizes[s];
        const std::string& dir = folders[s];
        const std::string windowsDir = "C:\\n" + std::to_string(n);
        // Warm for everybody: the folder's entries are in the system's caches before timing.
        ListFloor(dir);
        benchkit::Run({"ls", "-U", "-l", dir});
        benchkit::Pair longVsLs, dosVsLs, longVsFloor, dosVsFloor;
        long longCount = 0, dosCount = 0;
        long long peak = 0;
        for (int round = 0; round < Rounds(n); ++round) {
            double ours = 0, ls = 0, dos = 0, floor = 0;
            const auto runOurs = [&] {
                const long long before = benchkit::Heap().now;
                benchkit::ResetHeapPeak();
                ours = benchkit::Time([&] { longCount = ListOurs(windowsDir, true); });
                peak = std::max(peak, benchkit::HeapPeakSince(before));
                dos = benchkit::Time([&] { dosCount = ListOurs(windowsDir, false); });
            };
            const auto runTheirs = [&] {
                ls = benchkit::Time([&] { benchkit::Run({"ls", "-U", "-l", dir}); });
                floor = benchkit::Time([&] { ListFloor(dir); });
            };
            benchkit::InTurn(round, runOurs, runTheirs);
            longVsLs.Add(ours, ls);
            dosVsLs.Add(dos, ls);
            longVsFloor.Add(ours, floor);
            dosVsFloor.Add(dos, floor);
        }
        const double perEntry = static_cast<double>(peak) / static_cast<double>(n);
        std::printf("listing %ld entries, long names (%ld listed): %s (goal <= 1.0); peak heap %.0f bytes/entry\n",
                    n, longCount, longVsLs.Figures("ls -U -l").c_str(), perEntry);
        std::printf("listing %ld entries, long names: %s\n", n, longVsFloor.Figures("readdir+fstatat+getxattr").c_str());
        std::printf("listing %ld entries, DOS mode (%ld listed): %s (goal <= 1.0)\n", n, dosCount,
                    dosVsLs.Figures("ls -U -l").c_str());
        std::printf("listing %ld entries, DOS mode: %s\n", n, dosVsFloor.Figures("readdir+fstatat+getxattr").c_str());
        std::fflush(stdout);
    }
    return 0;
}
