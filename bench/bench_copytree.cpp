// Copying a tree of small files (100 to 3,100 bytes, in folders of 100) with CopyDirectoryTree
// against `cp -a` at 1,000, 10,000 and 100,000 files (goal: at most 1.15). Sizes may be given as
// arguments.
#include "bench/fileops_bench.h"
#include "panels/copytree.h"

int main(int argc, char** argv)
{
    const std::vector<long> sizes = benchkit::Sizes(argc, argv, {1000, 10000, 100000});
    const std::string home = fobench::MakeHome();
    std::filesystem::create_directories(home + "/dst");
    const std::string target = home + "/dst/tree";
    for (const long files : sizes) {
        std::filesystem::remove_all(home + "/src");
        fobench::MakeTree(home + "/src/tree", files, true);
        fobench::Compare(
            ("copy " + std::to_string(files) + " files").c_str(), 5,
            [&] {
                std::filesystem::remove_all(target);
                ::sync();
            },
            [&] {
                CancelAllQuestions noUser;
                EngineRun run(noUser);
                std::int64_t total = 0;
                (void)CopyDirectoryTree(run, "C:\\src", "C:\\dst", "tree", "tree", "", 1, true, total, false,
                                        nullptr);
            },
            [&] { fobench::RunTool({"cp", "-a", home + "/src/tree", target}); }, "cp -a");
    }
    fobench::RemoveFolder(std::filesystem::path(home).parent_path());
    return 0;
}
