// Reading a folder of 10,000, 100,000 and 1,000,000 entries (mixed names, sizes and folders) into a
// panel in full view sorted by name, with the first offscreen paint, against `LC_ALL=C ls -l` and
// `ls -U -l` of the same folder to /dev/null. Both warm; each of our rounds starts with an empty
// panel and no folder listing kept; rounds alternate; the median ratio ours/theirs with its spread
// (goal: at most 0.9), the peak resident memory of one read and paint in a process of its own
// beside that of ls (process against process; goal: not above ls -l's), and the heap the listing
// holds per entry. Sizes may be given as arguments.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <malloc.h>
#include <string>
#include <unistd.h>

#include "benchkit.h"

#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include "foundation/fileio.h"
#include "foundation/filelistbox.h"
#include "foundation/panelstate.h"
#include "foundation/startup.h"
#include "panels/paneldraw.h"
#include "panels/panelread.h"
#include "platform/host/hostfolder.h"
#include "platform/host/hostpath.h"
#include "platform/vcl/forms.h"

namespace {

constexpr int kRounds = 7;

// Names of mixed length and form; every 20th entry a folder; sizes up to a few megabytes
// (sparse, so the folder is made quickly).
void MakeFolder(const std::string& dir, long entries)
{
    std::filesystem::create_directories(dir);
    unsigned seed = 12345;
    for (long i = 0; i < entries; ++i) {
        seed = seed * 1103515245u + 12345u;
        std::string name;
        switch (i % 4) {
        case 0: name = "IMG_" + std::to_string(i) + ".JPG"; break;
        case 1: name = "report " + std::to_string(seed % 997) + " draft " + std::to_string(i) + ".docx"; break;
        case 2: name = "x" + std::to_string(i); break;
        default: name = "Übersicht-" + std::to_string(i) + ".tar.gz"; break;
        }
        const std::string path = dir + "/" + name;
        if (i % 20 == 0) {
            std::filesystem::create_directory(path);
            continue;
        }
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd >= 0) {
            if (::ftruncate(fd, static_cast<off_t>((seed >> 8) % 4000000)) != 0)
                std::perror("ftruncate");
            ::close(fd);
        }
    }
}

std::size_t HeapInUse() { return mallinfo2().uordblks; }

// The form whose rows the panel drawing paints (the list's owner-draw message).
class TPanelForm : public TForm {
public:
    using TForm::TForm;
    void WndProc(TMessage& m) override
    {
        if (m.Msg == WM_DRAWITEM) {
            const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(m.LParam);
            DrawPanelItem(d->hwndItem, *d, false);
            m.Result = 1;
            return;
        }
        TForm::WndProc(m);
    }
};

// The program as at its start with its home (drive C:) in root/home, and the form with the left
// panel in full view.
struct PanelWindow {
    TPanelForm form {nullptr};
    TMyListBox* list = nullptr;
};

void StartAt(const std::string& root, int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("HOME", (root + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    kvhost::ReloadHostState();
    InitCall32();
    BindWin32Functions();
    FsSetLongNameMode(true);
    Application->Initialize(argc, argv);
}

void ShowPanel(PanelWindow& w)
{
    w.form.SetBounds(0, 0, 800, 600);
    w.list = new TMyListBox(&w.form);
    w.list->SetParent(&w.form);
    w.list->SetBounds(0, 0, 780, 560);
    w.list->SetItemHeight(16);
    TPanelControls controls;
    controls.List = w.list;
    AttachPanelControls(LeftPanel, controls);
    PanelState[LeftPanel].ViewMode = vmFull;
    PanelState[LeftPanel].VisibleRows = 34;
    InitPanelUnit();
    w.form.Show();
    Application->MainForm = &w.form;
}

// What the user waits for: the folder read into the panel, sorted, and the panel painted.
void ReadAndPaint(const PanelWindow& w, const std::string& panelPath)
{
    ReadPanelDir(panelPath.c_str(), "*.*", LeftPanel, false, false, false);
    if (w.list->Widget()->grab().isNull())
        std::fprintf(stderr, "the panel was not painted\n");
}

}  // namespace

int main(int argc, char** argv)
{
    // kOursAlone root folder: one read and paint of C:\folder, in a process of its own.
    if (benchkit::RunsOursAlone(argc, argv)) {
        if (argc < 4)
            return 2;
        StartAt(argv[2], argc, argv);
        PanelWindow window;
        ShowPanel(window);
        ReadAndPaint(window, std::string("C:\\") + argv[3]);
        Application->MainForm = nullptr;
        return 0;
    }
    const std::vector<long> sizes = benchkit::Sizes(argc, argv);
    // The folders are made in the benchmark's own folder under TMPDIR, removed when it ends.
    const std::string root = benchkit::ScratchFolder();
    if (root.empty())
        return 1;
    std::filesystem::create_directories(root + "/config");
    std::filesystem::create_directories(root + "/home");
    StartAt(root, argc, argv);
    PanelWindow window;
    ShowPanel(window);

    auto emptyPanel = [] {
        PanelState[LeftPanel].FileList =
            std::make_unique<tfilecollection>(1, 1, smName, false, true, 0, 0);
        PanelState[LeftPanel].ListingCheckValue = -1;
    };
    for (const long entries : sizes) {
        const std::string name = "big" + std::to_string(entries);
        const std::string dir = root + "/home/" + name;
        const std::string panelPath = "C:\\" + name;
        MakeFolder(dir, entries);
        auto ours = [&] { ReadAndPaint(window, panelPath); };
        auto ls = [&](const char* flags) {
            return [&dir, flags] {
                if (!benchkit::Run({"ls", flags, dir}))
                    std::fprintf(stderr, "ls failed\n");
            };
        };
        benchkit::Compare(
            {.what = "panel read + first paint (by name), " + std::to_string(entries) + " entries",
             .rounds = kRounds,
             .forget =
                 [&] {
                     emptyPanel();
                     kvhost::ForgetFolderListings();
                 },
             .ours = ours,
             .anchors = {{"ls -l", ls("-l")}, {"ls -U -l", ls("-Ul")}},
             .oursAlone = {root, name}});
        // The heap the listing holds: an empty panel, then the read one.
        emptyPanel();
        kvhost::ForgetFolderListings();
        malloc_trim(0);
        const std::size_t before = HeapInUse();
        ReadPanelDir(panelPath.c_str(), "*.*", LeftPanel, false, false, false);
        const std::size_t after = HeapInUse();
        const int count = PanelState[LeftPanel].FileList->Count();
        std::printf("panel read, %d entries: the listing holds %.0f bytes per entry\n", count,
                    static_cast<double>(after - before) / std::max(count, 1));
        std::fflush(stdout);
        emptyPanel();
        std::filesystem::remove_all(dir);
    }
    Application->MainForm = nullptr;
    return 0;
}
