// Counting a tree of 10,000, 100,000 and 1,000,000 empty files in folders of 100 (or the counts
// given as arguments) with CountDirectoryTree, as the folder-size command does, against `du -s` of
// the same tree. Both warm; rounds alternate; the median ratio ours/theirs with p25-p75 and our
// peak heap. Goal: at most 1.3.
#include "bench/fileops_bench.h"
#include "panels/dirsize.h"

int main(int argc, char** argv)
{
    const std::string home = fobench::MakeHome();
    const std::string tree = home + "/tree";
    for (const long files : benchkit::Sizes(argc, argv)) {
        std::filesystem::remove_all(tree);
        fobench::MakeTree(tree, files, false);
        ::sync();
        DWORD counted = 0;
        fobench::Compare(("count " + std::to_string(files) + " files").c_str(), 5, [] {},
                         [&] {
                             std::int64_t bytes = 0, s = 0, t = 0;
                             DWORD dirs = 0;
                             counted = 0;
                             CountDirectoryTree("C:\\tree", "", bytes, counted, dirs, s, t, 4096, 0,
                                                false);
                         },
                         [&] {
                             fobench::RunTool({"du", "-s", tree});
                         },
                         "du -s");
        if (fobench::OnlySide() == nullptr && counted != static_cast<DWORD>(files))
            std::printf("count %ld files: ours counted %lu\n", files,
                        static_cast<unsigned long>(counted));
    }
    fobench::RemoveFolder(std::filesystem::path(home).parent_path());
    return 0;
}
