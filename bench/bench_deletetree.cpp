// Deleting a tree for good as Shift+F8 on the folder does it (F8 itself sends it to the trash at
// the default [Configuration] UseTrash=1), against `rm -rf`, at 1,000, 10,000 and 100,000
// empty files in folders of 100, on the disk and on tmpfs (goal: at most 1.0). At the default
// settings ([Configuration] CountMarked=1) the files are counted first for the percent bar; the
// delete without the count is printed beside it as such, and so is the delete with the questions
// about read-only, hidden and system files turned off ([Confirmation] OverwriteReadonly=0 and
// OverwriteHidSys=0), where no file's attributes are read. Sizes may be given as arguments. The peak
// resident memory of ours is that of one delete in a process of its own, against rm's.
#include "bench/fileops_bench.h"
#include "foundation/filelist.h"
#include "foundation/startconfig.h"
#include "panels/deletecmd.h"
#include "panels/dirsize.h"
#include "panels/fileopservices.h"

namespace {

// One way of running the delete: the files counted first (as the delete front does with
// CountMarked), the questions about protected files asked (the default).
struct Settings {
    bool counted;
    bool asks;
    const char* what;
};
constexpr Settings kSettings[] = {
    {true, true, "[Configuration] CountMarked=1 (the default)"},
    {false, true, "CountMarked=0 (not the default)"},
    {true, false, "OverwriteReadonly=0 OverwriteHidSys=0 (not the default)"},
};

// The delete of `drive`\tree with the folder's question answered as by "All": the files counted
// first when counted is set, then the delete loop, and the removed folders handed to the tree
// file as the delete front does at its end (so that no round's queue is left to the next).
void DeleteTree(const std::string& drive, const Settings& settings)
{
    const bool counted = settings.counted;
    CancelAllQuestions noUser;
    RunStart start;
    start.deleteDirsNoAsk = true;
    start.readOnlyNoAsk = start.hidSysNoAsk = !settings.asks;
    EngineRun run(noUser, start);
    const std::string base = drive + "\\";
    DWORD total = 0;
    if (counted)
        total = CountFilesBelow((base + "tree").c_str());
    tfileitem item("tree", nullptr, 0, 0, 0, 0, 0x10, 0, 0);
    EntryReport report;
    if (!RunDeleteLoop(run, base, {LoopEntry{0, &item}}, false, total, report))
        std::fprintf(stderr, "the delete ended early\n");
    ApplyQueuedTreeChanges();
}

}  // namespace

int main(int argc, char** argv)
{
    // kOursAlone root drive settings: one delete, in a process of its own.
    if (benchkit::RunsOursAlone(argc, argv)) {
        if (argc < 5 || std::atoi(argv[4]) < 0 || std::atoi(argv[4]) >= int(std::size(kSettings)))
            return 2;
        fobench::UseHome(argv[2]);
        DeleteTree(argv[3], kSettings[std::atoi(argv[4])]);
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
            const std::string tree = p.host + "/tree";
            auto make = [&] {
                std::filesystem::remove_all(tree);
                fobench::MakeTree(tree, files, false);
                ::sync();
            };
            for (size_t k = 0; k < std::size(kSettings); ++k) {
                const std::string what = "delete " + std::to_string(files) + " files " + p.what + ", " +
                                         kSettings[k].what;
                fobench::Compare(
                    what, 5, make, [&] { DeleteTree(p.drive, kSettings[k]); },
                    [&] { fobench::RunTool({"rm", "-rf", tree}); }, "rm -rf",
                    {fobench::RootOf(home), p.drive, std::to_string(k)});
            }
            std::filesystem::remove_all(tree);
        }
    }
    fobench::RemoveFolder(fobench::RootOf(home));
    fobench::RemoveFolder(shm);
    return 0;
}
