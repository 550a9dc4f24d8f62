// Moving to another file system as a user does it with F6 (the copy loop over one selected entry):
// a tree of 10,000 files and one file of 256 MiB, from tmpfs to the disk and back, against
// `mv` followed by `sync` (mv alone leaves the data in memory; a move must not lose it). `mv`
// alone is shown beside it: what the flush costs. `bench_movetree FILES MIB` measures a tree of
// FILES files and a file of MIB MiB instead. The shared rounds: alternating, the median ratio
// ours/theirs with p25-p75 and our peak heap. Goal: at most 1.2 against `mv; sync`, both ways.
#include "bench/fileops_bench.h"
#include "foundation/filelist.h"
#include "panels/copyloop.h"

#include <fcntl.h>

namespace {

// One side of the move: its host folder and the drive's Windows path of it.
struct Side {
    std::string host;
    std::string windows;  // ends in "\"
};

// Moves host entry `name` from one side to the other through the copy loop.
void MoveEntry(const Side& from, const Side& to, const std::string& name, bool folder, std::int64_t size)
{
    CancelAllQuestions noUser;
    EngineRun run(noUser);
    tfileitem item(name.c_str(), nullptr, static_cast<DWORD>(size), static_cast<DWORD>(size >> 32), 0, 0,
                   folder ? 0x10 : 0x20, 0, 0);
    CopyLoop loop;
    loop.kind = 3;
    loop.sourceDir = from.windows;
    loop.targetDir = to.windows;
    loop.mask = "*.*";
    EntryReport report;
    if (!RunCopyLoop(run, loop, {LoopEntry{0, &item}}, report))
        std::fprintf(stderr, "the move of %s ended early\n", name.c_str());
}

void WriteBigFile(const std::string& path, std::int64_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string block(1 << 20, '\0');
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>((i * 2654435761u) >> 13);
    for (std::int64_t done = 0; done < size; done += static_cast<std::int64_t>(block.size()))
        if (::write(fd, block.data(), block.size()) < 0)
            std::perror("write");
    ::close(fd);
}

}  // namespace

int main(int argc, char** argv)
{
    const long files = argc > 1 ? std::atol(argv[1]) : 10000;
    const std::int64_t bigMib = argc > 2 ? std::atol(argv[2]) : 256;
    char shmTemplate[] = "/dev/shm/kvbenchXXXXXX";
    const char* shmMade = mkdtemp(shmTemplate);
    if (shmMade == nullptr) {
        std::perror("/dev/shm");
        return 1;
    }
    const std::string shm = shmMade;
    const std::string home = fobench::MakeHome("E=" + shm + "\n");
    std::filesystem::create_directories(home + "/disk");
    const Side disk{home + "/disk", "C:\\disk\\"};
    const Side memory{shm, "E:\\"};
    const std::int64_t kBig = bigMib << 20;
    const struct Way {
        const char* what;
        Side from, to;
    } ways[] = {{"tmpfs -> disk", memory, disk}, {"disk -> tmpfs", disk, memory}};
    for (const Way& w : ways) {
        const std::string treeFrom = w.from.host + "/tree", treeTo = w.to.host + "/tree";
        fobench::Compare(
            ("move a tree of " + std::to_string(files) + " files, " + w.what).c_str(), 5,
            [&] {
                std::filesystem::remove_all(treeTo);
                std::filesystem::remove_all(treeFrom);
                fobench::MakeTree(treeFrom, files, true);
                ::sync();
            },
            [&] { MoveEntry(w.from, w.to, "tree", true, 0); },
            [&] {
                fobench::RunTool({"mv", treeFrom, treeTo});
                fobench::RunTool({"sync"});
            },
            "mv; sync");
        fobench::Compare(
            ("move a tree of " + std::to_string(files) + " files (no flush for mv), " + w.what).c_str(), 5,
            [&] {
                std::filesystem::remove_all(treeTo);
                std::filesystem::remove_all(treeFrom);
                fobench::MakeTree(treeFrom, files, true);
                ::sync();
            },
            [&] { MoveEntry(w.from, w.to, "tree", true, 0); },
            [&] { fobench::RunTool({"mv", treeFrom, treeTo}); }, "mv");
        const std::string bigFrom = w.from.host + "/big.bin", bigTo = w.to.host + "/big.bin";
        fobench::Compare(
            ("move a file of " + std::to_string(bigMib) + " MiB, " + w.what).c_str(), 5,
            [&] {
                std::filesystem::remove(bigTo);
                WriteBigFile(bigFrom, kBig);
                ::sync();
            },
            [&] { MoveEntry(w.from, w.to, "big.bin", false, kBig); },
            [&] {
                fobench::RunTool({"mv", bigFrom, bigTo});
                fobench::RunTool({"sync"});
            },
            "mv; sync");
    }
    fobench::RemoveFolder(std::filesystem::path(home).parent_path());
    fobench::RemoveFolder(shm);
    return 0;
}
