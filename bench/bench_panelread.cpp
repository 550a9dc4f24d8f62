// Reading a folder of 100,000 entries (mixed names, sizes and folders) into a panel in full view
// sorted by name, with the first offscreen paint, against `LC_ALL=C ls -l` of the same folder to
// /dev/null. Both warm; rounds alternate, best of three each. Prints both times, the ratio (goal:
// at most 1.0) and the heap the listing holds per entry.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <malloc.h>
#include <string>
#include <unistd.h>

#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include "foundation/fileio.h"
#include "foundation/filelistbox.h"
#include "foundation/panelstate.h"
#include "foundation/startup.h"
#include "panels/paneldraw.h"
#include "panels/panelread.h"
#include "platform/host/hostpath.h"
#include "platform/vcl/forms.h"

namespace {

constexpr int kEntries = 100000;

double Seconds(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Names of mixed length and form; every 20th entry a folder; sizes up to a few megabytes
// (sparse, so the folder is made quickly).
void MakeFolder(const std::string& dir)
{
    std::filesystem::create_directories(dir);
    unsigned seed = 12345;
    for (int i = 0; i < kEntries; ++i) {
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

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    char tmpl[] = "/tmp/kvbenchXXXXXX";
    const std::string root = mkdtemp(tmpl);
    const std::string dir = root + "/home/big";
    std::filesystem::create_directories(root + "/config");
    setenv("HOME", (root + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    MakeFolder(dir);
    kvhost::ReloadHostState();
    InitCall32();
    BindWin32Functions();
    FsSetLongNameMode(true);
    Application->Initialize(argc, argv);

    TPanelForm form(nullptr);
    form.SetBounds(0, 0, 800, 600);
    auto* list = new TMyListBox(&form);
    list->SetParent(&form);
    list->SetBounds(0, 0, 780, 560);
    list->SetItemHeight(16);
    TPanelControls controls;
    controls.List = list;
    AttachPanelControls(LeftPanel, controls);
    PanelState[LeftPanel].ViewMode = vmFull;
    PanelState[LeftPanel].VisibleRows = 34;
    InitPanelUnit();
    form.Show();
    Application->MainForm = &form;

    const std::string cmd = "LC_ALL=C ls -l '" + dir + "' > /dev/null";
    auto readPanel = [&] {
        PanelState[LeftPanel].FileList = std::make_unique<tfilecollection>(1, 1, smName, false, true, 0, 0);
        PanelState[LeftPanel].ListingCheckValue = -1;
        const auto start = std::chrono::steady_clock::now();
        ReadPanelDir("C:\\big", "*.*", LeftPanel, false, false, false);
        const QPixmap shot = list->Widget()->grab();
        const double t = Seconds(start);
        return shot.isNull() ? 1e9 : t;
    };
    auto runLs = [&] {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(cmd.c_str()) != 0)
            std::fprintf(stderr, "ls failed\n");
        return Seconds(start);
    };
    readPanel();  // warm both
    runLs();
    double ours = 1e9, ls = 1e9;
    for (int round = 0; round < 3; ++round) {
        ours = std::min(ours, readPanel());
        ls = std::min(ls, runLs());
    }
    // The heap the listing holds: an empty panel, then the read one.
    PanelState[LeftPanel].FileList = std::make_unique<tfilecollection>(1, 1, smName, false, true, 0, 0);
    PanelState[LeftPanel].ListingCheckValue = -1;
    malloc_trim(0);
    const std::size_t before = HeapInUse();
    ReadPanelDir("C:\\big", "*.*", LeftPanel, false, false, false);
    const std::size_t after = HeapInUse();
    const int count = PanelState[LeftPanel].FileList->Count();
    std::printf("ReadPanelDir + first paint (full view, by name): %d entries in %.3f s; LC_ALL=C ls -l: %.3f s; "
                "ratio %.2f (goal <= 1.0); memory %.0f bytes per entry\n",
                count, ours, ls, ours / ls, static_cast<double>(after - before) / std::max(count, 1));
    Application->MainForm = nullptr;
    std::filesystem::remove_all(root);
    return 0;
}
