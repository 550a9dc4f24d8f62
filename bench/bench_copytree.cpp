// Copying a tree of small files (100 to 3,100 bytes, in folders of 100) against `cp -a` at 1,000,
// 10,000 and 100,000 files, within the disk and within tmpfs (goal: at most 0.9 on the disk, 1.0 on
// tmpfs). Ours is F5's whole front at the default settings, as a drop of the folder runs it: the
// target resolved, the selection counted for the progress window's total and the free space, the
// progress window shown (offscreen), then the copy. Neither side flushes. Sizes may be given as
// arguments. The peak resident memory of ours is that of one copy in a process of its own, against
// cp's.
#include <QApplication>

#include "bench/fileops_bench.h"
#include "panels/copymove.h"
#include "panels/overwrite.h"
#include "platform/vcl/forms.h"

namespace {

// One copy of `drive`\src\tree into `drive`\dst\tree, as F5 on the folder does it.
void CopyTree(const std::string& drive)
{
    CopyDroppedFiles(fokCopy, drive + "\\src", {"tree"}, drive + "\\dst", 0);
}

long FilesBelow(const std::string& folder)
{
    long count = 0;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        count += it->is_regular_file(error) ? 1 : 0;
    return count;
}

void QuietQt(QtMsgType, const QMessageLogContext&, const QString&) {}

// The window system the progress window needs, offscreen.
void StartWindows(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qInstallMessageHandler(&QuietQt);
    Application->Initialize(argc, argv);
}

}  // namespace

int main(int argc, char** argv)
{
    // kOursAlone root drive: one copy, in a process of its own.
    if (benchkit::RunsOursAlone(argc, argv)) {
        if (argc < 4)
            return 2;
        fobench::UseHome(argv[2]);
        StartWindows(argc, argv);
        CopyTree(argv[3]);
        return 0;
    }
    const std::vector<long> sizes = benchkit::Sizes(argc, argv, {1000, 10000, 100000});
    StartWindows(argc, argv);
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
            bool checked = false;
            fobench::Compare(
                "copy " + std::to_string(files) + " files " + p.what, 5,
                [&] {
                    std::filesystem::remove_all(target);
                    ::sync();
                },
                [&] {
                    CopyTree(p.drive);
                    // The first run (the untimed one) is checked: a copy that made nothing is no figure.
                    if (!checked && (checked = true, FilesBelow(target) != files))
                        std::printf("ours copied %ld of %ld files\n", FilesBelow(target), files);
                },
                [&] { fobench::RunTool({"cp", "-a", p.host + "/src/tree", target}); },
                "cp -a", {fobench::RootOf(home), p.drive});
            std::filesystem::remove_all(p.host + "/src");
            std::filesystem::remove_all(target);
        }
    }
    fobench::RemoveFolder(fobench::RootOf(home));
    fobench::RemoveFolder(shm);
    return 0;
}
