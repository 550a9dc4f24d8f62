// Copying a tree of small files (100 to 3,100 bytes, in folders of 100) with CopyDirectoryTree
// against `cp -a` at 1,000, 10,000 and 100,000 files, within the disk and within tmpfs (goal: at
// most 0.9 on the disk, 1.0 on tmpfs). Neither side flushes. Sizes may be given as arguments.
// The peak resident memory of ours is that of one copy in a process of its own, against cp's.
#include "bench/fileops_bench.h"
#include "panels/copytree.h"

namespace {

// One copy of `drive`\src\tree into `drive`\dst\tree, as F5 on the folder does it.
void CopyTree(const std::string& drive)
{
    CancelAllQuestions noUser;
    EngineRun run(noUser);
    std::int64_t total = 0;
    (void)CopyDirectoryTree(run, (drive + "\\src").c_str(), (drive + "\\dst").c_str(), "tree", "tree", "", 1, true,
                            total, false, nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    // kOursAlone root drive: one copy, in a process of its own.
    if (benchkit::RunsOursAlone(argc, argv)) {
        if (argc < 4)
            return 2;
        fobench::UseHome(argv[2]);
        CopyTree(argv[3]);
        return 0;
    }
    const std::vector<long> sizes = benchkit::Sizes(argc, argv, {1000, 10000, 100000});
    const std::string shm = fobench::MakeShmFolder();
    if (shm.empty())
        return 1;
    const std::string home = fobench::MakeHome("E=" + shm + "\n");
    const struct Place {
        const char* what;
        std::string host;
        std::string drive;
    } places[] = {{"on the disk", home, "C:"}, {"on tmpfs", shm, "E:"}};
    for (const long files : sizes) {
        for (const Place& p : places) {
            std::filesystem::create_directories(p.host + "/dst");
            const std::string target = p.host + "/dst/tree";
            std::filesystem::remove_all(p.host + "/src");
            fobench::MakeTree(p.host + "/src/tree", files, true);
            fobench::Compare(
                "copy " + std::to_string(files) + " files " + p.what, 5,
                [&] {
                    std::filesystem::remove_all(target);
                    ::sync();
                },
                [&] { CopyTree(p.drive); }, [&] { fobench::RunTool({"cp", "-a", p.host + "/src/tree", target}); },
                "cp -a", {fobench::RootOf(home), p.drive});
            std::filesystem::remove_all(p.host + "/src");
            std::filesystem::remove_all(target);
        }
    }
    fobench::RemoveFolder(fobench::RootOf(home));
    fobench::RemoveFolder(shm);
    return 0;
}
