// Scanning a drive's directory tree (ScanDriveTree, writing its tree file included) against
// `find TREE -type d` and `find TREE -type d -printf '%P\n'` (the names the tree file holds) to
// /dev/null: trees of 1,000, 10,000 and 100,000 directories three levels deep (or the counts given
// as arguments), each mapped as drive T: of the benchmark's own drive table. The trees are made
// under TMPDIR, in bench_treescan.data, and removed at the end; 100,000 directories take about 400 MiB of an
// ext4 disk (a block each), so 1,000,000 (4 GiB, several minutes to make) is measured only when
// asked for. Both warm; each of our rounds starts with no folder listing kept; rounds alternate;
// the median ratio ours/theirs with p25-p75 and our peak heap. Goal: ratio at most 1.3.
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/benchkit.h"
#include "foundation/fileio.h"
#include "foundation/thunks.h"
#include "panels/treefile.h"
#include "platform/host/hostfolder.h"
#include "platform/host/hostpath.h"

namespace {

// `count` directories in all, three levels of k = ceil(cbrt(count)) each, the last level cut where
// the count is reached.
std::string MakeTree(const std::string& data, long count)
{
    const std::string dir = data + "/tree-" + std::to_string(count);
    const std::string done = dir + ".done";
    if (std::filesystem::exists(done))
        return dir;
    std::filesystem::remove_all(dir);
    std::fprintf(stderr, "making %ld directories in %s ...\n", count, dir.c_str());
    long k = 1;
    while (k * k * k < count)
        ++k;
    long made = 0;
    std::filesystem::create_directories(dir);
    for (long a = 0; a < k && made < count; ++a) {
        const std::string pa = dir + "/level one " + std::to_string(a);
        std::filesystem::create_directory(pa);
        ++made;
        for (long b = 0; b < k && made < count; ++b) {
            const std::string pb = pa + "/level two " + std::to_string(b);
            std::filesystem::create_directory(pb);
            ++made;
            for (long c = 0; c < k && made < count; ++c) {
                std::filesystem::create_directory(pb + "/leaf " + std::to_string(c));
                ++made;
            }
        }
    }
    std::ofstream(done) << made << "\n";
    return dir;
}

benchkit::Anchor Find(const char* name, const std::vector<std::string>& args)
{
    return {name, [args] {
                if (!benchkit::Run(args))
                    std::fprintf(stderr, "find failed\n");
            }};
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const std::string data = benchkit::ScratchFolder() + "/bench_treescan.data";
    std::filesystem::create_directories(data + "/config/korvane");
    setenv("HOME", data.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (data + "/config").c_str(), 1);
    bool bound = false;
    for (const long count : benchkit::Sizes(argc, argv, {1000, 10000, 100000})) {
        const std::string tree = MakeTree(data, count);
        std::ofstream(data + "/config/korvane/platform.ini")
            << "[Windows]\nVersion=NT 4.0\n\n[Drives]\nC=" << data << "\nT=" << tree << "\n";
        kvhost::ReloadHostState();
        if (!bound) {
            InitCall32();
            BindWin32Functions();
            FsSetLongNameMode(true);
            bound = true;
        }
        long entries = 0;
        auto ours = [&] {
            tfilecollection* list = nullptr;
            ScanDriveTree(0, "T:\\", list, "%3i");
            entries = list->Count() - 1;
            delete list;
        };
        benchkit::Compare(
            {.what = "tree scan of " + std::to_string(count) + " directories",
             .rounds = 5,
             .forget = [] { kvhost::ForgetFolderListings(); },
             .ours = ours,
             .anchors = {Find("find -type d", {"find", tree, "-type", "d"}),
                         Find("find -printf", {"find", tree, "-type", "d", "-printf", "%P\n"})}});
        if (entries != count)
            std::printf("tree scan of %ld directories found %ld\n", count, entries);
    }
    return 0;
}
