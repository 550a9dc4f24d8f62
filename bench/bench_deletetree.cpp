// Deleting a tree with DeleteDirectoryTree against `rm -rf` at 1,000, 10,000 and 100,000 empty
// files in folders of 100 (goal: at most 1.2). Sizes may be given as arguments.
#include "bench/fileops_bench.h"
#include "panels/deletefiles.h"

int main(int argc, char** argv)
{
    const std::vector<long> sizes = benchkit::Sizes(argc, argv, {1000, 10000, 100000});
    const std::string home = fobench::MakeHome();
    const std::string tree = home + "/tree";
    for (const long files : sizes) {
        auto make = [&] {
            std::filesystem::remove_all(tree);
            fobench::MakeTree(tree, files, false);
            ::sync();
        };
        fobench::Compare(
            ("delete " + std::to_string(files) + " files").c_str(), 5, make,
            [&] {
                CancelAllQuestions noUser;
                EngineRun run(noUser);
                DWORD counter = 0;
                (void)DeleteDirectoryTree(run, "C:\\tree", false, counter, 0);
            },
            [&] { fobench::RunTool({"rm", "-rf", tree}); }, "rm -rf");
    }
    fobench::RemoveFolder(std::filesystem::path(home).parent_path());
    return 0;
}
