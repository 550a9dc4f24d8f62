// The quick view: opening, closing and following the cursor.
#include "mainwin/quickview.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstring>
#include <strings.h>

#include "archive/arclist.h"
#include "archive/arctemp.h"
#include "archive/arctype.h"
#include "archive/unpackdispatch.h"
#include "archive/arcfront.h"
#include "archive/unpacksel.h"
#include "foundation/commands.h"
#include "foundation/entrynames.h"
#include "foundation/fileio.h"
#include "foundation/layoutcfg.h"
#include "foundation/mainform.h"
#include "mainwin/maintimer.h"
#include "foundation/menuwalk.h"
#include "foundation/panelaccess.h"
#include "foundation/treequeue.h"
#include "mainwin/dispatch.h"
#include "mainwin/mainwin.h"
#include "mainwin/panelevents.h"
#include "platform/host/globalreset.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/kernelsvc.h"
#include "platform/win16/keystate.h"
#include "platform/win16/timers.h"
#include "platform/win16/user.h"
#include "viewer/listunit.h"
#include "viewer/viewpicture.h"

namespace {

// The first size that is too large: a member of 32767 bytes still gets a rank, one of 32768 gets
// none.
constexpr std::uint64_t kMaxDescriptionSize = 32768;
constexpr size_t kMaxPath = 259;
constexpr size_t kMaxCaption = 255;

// The one quick view there can be. A viewer that is not null means open, and the pane then lies
// over OtherSide(side), not over side itself.
struct TQuickViewState {
    TLister* viewer = nullptr;          // the pane, an object of the file viewer
    PanelSide side = LeftPanel;          // the side whose entries it shows
    std::string shown;                   // the full name last shown
    DWORD shownTime = 0;
    bool busy = false;                   // an update runs
    // Set while OpenQuickView or CloseQuickView runs, so a call that comes back in through focus
    // or layout changes returns at once.
    bool opening = false, closing = false;
    std::string coveredPathText;         // the covered side's path bar before the quick view
};
TQuickViewState qv;

const kvhost::GlobalReset kReset(kvhost::ResetStage::Subsystem, &ResetQuickView);

bool ContainsAny(const std::string& text, const char* a, const char* b)
{
    return text.find(a) != std::string::npos || text.find(b) != std::string::npos;
}

bool IsNetworkRootPath(const std::string& path) { return path.rfind("\\\\\\", 0) == 0; }

// The quick view's temporary folder, made when missing ("" when there is none).
std::string QuickTempFolder()
{
    const std::string base = GetArchiveTempDir();
    if (base.empty() || base.back() != '\\')
        return std::string();
    const std::string folder = base + "$q";
    if (!FsIsDirectory(folder.c_str()))
        FsMkDir(folder.c_str());
    // The result of making the folder is not looked at; this second check decides whether there is
    // one.
    return FsIsDirectory(folder.c_str()) ? folder : std::string();
}

void Show(const std::string& folder, const std::string& name)
{
    qv.viewer->ShowQuickFile(folder, name);
}

void CloseShownFile()
{
    qv.viewer->CloseQuickFile();
}

bool ViewerHasFocus() { return qv.viewer->Focused(); }

// The outside picture viewer's name when it converted the shown picture.
std::string ImageViewerSuffix()
{
    return qv.viewer->picture.convertedByImageViewer ? " - " + kvviewer::ImageViewerName() : std::string();
}

void ShowPane(TLister& pane)
{
    pane.SetVisible(true);
    pane.BringToFront();
}

// The pane goes once the messages in hand are handled: a key of its own may have closed it.
void ClosePane(TLister* pane)
{
    pane->CloseQuickFile();
    pane->SetVisible(false);
    QPointer<QWidget> widget = pane->Widget();
    // The widget may be destroyed by its parent before the timer fires. The QPointer is null then,
    // and the pane is not deleted a second time.
    QTimer::singleShot(0, [pane, widget] {
        if (widget)
            delete pane;
    });
}

// An archive's best description member unpacked into the temporary folder and shown; true when it was.
bool ShowDescription(const std::string& archive, const std::string& entryName, std::string& caption)
{
    const PackerTypeCode type = GetArchiveType(archive.c_str());
    // Other archive types get no description, and the caller then shows the archive file itself.
    if (type != PackerZip && type != PackerArj && type != PackerLzh && type != PackerGz && type != PackerTar)
        return false;
    TDescriptionMember best;
    if (!FindDescriptionMember(archive.c_str(), best))
        return false;
    const std::string folder = QuickTempFolder();
    if (folder.empty())
        return false;
    const HCURSOR old = SetCursor(LoadCursor(0, IDC_WAIT));
    // The pane lets go of its file before the unpacker writes, since the target may be the very
    // copy it shows.
    CloseShownFile();
    std::string path = archive;
    // Only the name part is used, so a member from a subfolder of the archive lands directly in
    // the temporary folder.
    const std::string target = folder + "\\" + PathNamePart(best.name);
    HWND progress = 0;
    FsHandle kept = FsNoHandle;
    const UnpackResult r =
        UnpackArchiveFile(type, path.data(), best.name.c_str(), target.c_str(), 32, best.headerOffset, progress, 27, kept);
    if (r != UnpackBusy)
        DoneUnpackArchive(type, kept);
    const bool shown = r == UnpackOk;
    if (shown) {
        // Temporary copies are shown with a tab before the folder, here and in ShowArchiveMember;
        // UpdateQuickView passes ordinary folders without it.
        Show("\t" + folder, PathNamePart(best.name));
        // For pack.zip with file_id.diz the path bar reads pack.zip/file_id.diz. When nothing is
        // shown, the caller's caption stays as it was.
        caption = entryName + "/" + best.name;
    }
    SetCursor(old);
    return shown;
}

// A member of an archive panel: unpacked into the temporary folder and shown there.
void ShowArchiveMember(const std::string& name)
{
    const std::string folder = QuickTempFolder();
    const HCURSOR old = SetCursor(LoadCursor(0, IDC_WAIT));
    CloseShownFile();
    // UnpackFiles gets the archive view and not the name, which only serves to find the copy
    // afterwards. When one of these conditions fails, the pane stays without a file.
    if (!folder.empty() && IsArchivePanel(qv.side) && UnpackFiles(ActiveArchivePanelView(), folder, true, false, 0, MainFormHandle()))
        Show("\t" + folder, PathNamePart(name));
    SetCursor(old);
}

void CheckQuickViewItems(TKORVANE& form, PanelSide covered, bool open)
{
    if (form.MainMenu == nullptr)
        return;
    TMenuItem* menu = form.MainMenu->Items();
    // Item 104 stands for the quick view; otherwise the covered panel's own mode is ticked, so
    // ViewMode 1 gives 102.
    const int viewTag = open ? 104 : 101 + PanelState[covered].ViewMode;
    CheckMenuCommands(menu, 101, 104, viewTag, 0, covered == RightPanel);
    CheckMenuCommands(menu, 304, 304, open ? 304 : 0, 0, false);
}

}  // namespace

// Timer 6: the quick view follows the cursor once the arrow keys rest.
void QuickViewTimer(HWND window)
{
    KillTimer(window, 6);
    // The timer was stopped above, so while an arrow key is down it is started again for another
    // 500 ms, and a long scroll does not load the entries it passes.
    if (kvwin::KeyHeld(VK_UP) || kvwin::KeyHeld(VK_DOWN)) {
        SetTimer(window, 6, 500, nullptr);
        return;
    }
    if (Korvane != nullptr)
        Korvane->SetTimerRunning(6, false);
    // A disabled main window, as under a modal dialog, gets no update.
    if (IsWindowEnabled(window))
        UpdateQuickView();
}

void ResetQuickView()
{
    // Only the record is dropped; taking the pane down is the work of CloseQuickView.
    qv = TQuickViewState();
}

bool QuickViewOpen() { return qv.viewer != nullptr; }
HWND QuickViewWindow() { return qv.viewer != nullptr ? qv.viewer->Handle() : HWND(0); }
bool QuickViewCovers(PanelSide side) { return qv.viewer != nullptr && OtherSide(qv.side) == side; }
// Keeps the last side after a close, so the answer means something only while QuickViewOpen is
// true.
PanelSide QuickViewSide() { return qv.side; }

// Gives 1 for the best kind down to 5, and 0 for no description. The tests run in order of rank,
// so readme.nfo is 2 and not 3, while readme.com fails the second test and ends at 0.
int DescriptionRank(const std::string& memberName, std::uint64_t size)
{
    if (size >= kMaxDescriptionSize)
        return 0;
    const std::string name = PathNamePart(memberName);
    if (strcasecmp(name.c_str(), "file_id.diz") == 0)
        return 1;
    if (strncasecmp(name.c_str(), "read", 4) == 0 && !ContainsAny(name, ".com", ".COM"))
        return 2;
    if (ContainsAny(name, ".nfo", ".NFO"))
        return 3;
    if (ContainsAny(name, ".txt", ".TXT"))
        return 4;
    if (ContainsAny(name, ".doc", ".DOC"))
        return 5;
    return 0;
}

bool FindDescriptionMember(const char* archive, TDescriptionMember& best)
{
    ArchiveSearchRecord record;
    int bestRank = 0;
    for (int r = ArchiveFindFirst(archive, record); r == ArcListOk; r = ArchiveFindNext(record)) {
        // A folder or a name that would leave the target is nothing to show.
        if ((record.Attr & faDirectory) != 0 || record.UnsafeName)
            continue;
        const int rank = DescriptionRank(record.Name, record.UnpackedSize());
        // A lower rank wins, and on a tie the first member stays, except that a later file_id.diz
        // replaces an earlier one. With readme.txt (2), a.nfo (3) and file_id.diz (1) in that
        // order, the first is taken, the second skipped and the third taken.
        if (rank == 0 || (bestRank != 0 && rank > bestRank) || (rank == bestRank && rank != 1))
            continue;
        bestRank = rank;
        best.name = record.Name;
        best.size = record.UnpackedSize();
        best.headerOffset = static_cast<std::uint64_t>(record.HeaderOffset);
    }
    ArchiveFindClose(record);
    return bestRank != 0;
}

WORD UpdateQuickView()
{
    if (qv.viewer == nullptr)
        return 0;
    const PanelSide side = qv.side;
    const tfilecollection* list = PanelFileList(side);
    const int cursor = GetCursorIndex(side);
    // An empty panel or a cursor outside the list leaves the pane as it is.
    if (list == nullptr || cursor < 0 || cursor >= list->Count())
        return 0;
    const tfileitem& entry = *list->At(cursor);
    std::string name = entry.Name;
    if (entry.IsDirectory())
        name += "\\";
    // Showing an entry can lead back here; the inner call gives up, and the outer one finishes its
    // entry.
    if (qv.busy)
        return 0;
    qv.busy = true;
    const std::string panelPath = GetPanelPath(side);
    const std::string full = (panelPath + name).substr(0, kMaxPath);
    // The time counts too, so a file rewritten under the same name is loaded again.
    if (full == qv.shown && entry.Time == qv.shownTime) {
        qv.busy = false;
        return 0;
    }
    qv.shown.clear();
    // Both focus answers are taken before anything is shown, as loading a file may move the focus;
    // it is put back at the end.
    const bool viewerFocus = ViewerHasFocus();
    const bool listFocus = Korvane != nullptr && Korvane->ListOf(ActivePanel)->Focused();
    std::string caption = entry.IsDirectory() ? entry.Name : name;
    if (entry.IsDirectory() || (!IsArchivePanel(side) && !IsNetworkRootPath(panelPath))) {
        // A directory whose full name begins with three backslashes has no content to read, so the
        // pane is emptied.
        if (IsNetworkRootPath(full)) {
            Show(std::string(), std::string());
        } else if (entry.IsDirectory() || !ShowDescription(full, name, caption)) {
            Show(panelPath, name);
        }
    } else {
        // Reached by files of an archive panel and of a network root. For the latter
        // ShowArchiveMember merely closes the shown file, as its archive test fails.
        ShowArchiveMember(entry.Name);
    }
    // The cut to 255 comes first, so the picture viewer's name is added whole.
    caption = caption.substr(0, kMaxCaption) + ImageViewerSuffix();
    SetPathLabel(OtherSide(side), caption.c_str());
    qv.shown = full;
    qv.shownTime = entry.Time;
    if (viewerFocus) {
        qv.viewer->SetFocus();
        if (Korvane != nullptr)
            Korvane->ColorPathBars(OtherSide(side));
    } else if (listFocus && Korvane != nullptr) {
        Korvane->ListOf(ActivePanel)->SetFocus();
    }
    qv.busy = false;
    return 0;
}

void OpenQuickView(TKORVANE& form, PanelSide side)
{
    if (qv.opening)
        return;
    qv.opening = true;
    // A quick view of the other side is closed first, which clears qv.viewer and lets the code
    // below open a new one. One already open for this side stays.
    if (qv.viewer != nullptr && qv.side != side)
        CloseQuickView();
    if (side != ActivePanel) {
        form.ActivatePanel(side);
        form.ListOf(side)->SetFocus();
    }
    if (qv.viewer == nullptr) {
        const PanelSide shownSide = ActivePanel;
        const tfilecollection* list = PanelFileList(shownSide);
        const int cursor = GetCursorIndex(shownSide);
        const std::string name =
            list != nullptr && cursor >= 0 && cursor < list->Count() ? list->At(cursor)->Name : std::string();
        const std::string folder = GetPanelPath(shownSide);
        const std::string path = (folder + name).substr(0, kMaxPath);
        TLister* viewer = CreateQuickView(form.Handle(), folder, name);
        if (viewer == nullptr) {
            qv.opening = false;
            return;
        }
        qv.viewer = viewer;
        qv.side = shownSide;
        // Left empty for archive and remote panels, so the next UpdateQuickView cannot take the
        // entry for one already shown.
        qv.shown = IsArchivePanel(shownSide) || PanelIsRemote(shownSide) ? std::string() : path;
        const PanelSide covered = OtherSide(shownSide);
        char pathText[600] = "";
        // The covered side's text has to be saved before SetPathLabel overwrites it below;
        // CloseQuickView puts it back.
        GetPathLabel(covered, pathText, sizeof pathText - 1);
        qv.coveredPathText = pathText;
        qv.shownTime = list != nullptr && cursor >= 0 && cursor < list->Count() ? list->At(cursor)->Time : 0;
        Divider = form.CurrentDivider();
        form.UpdateDivider();
        ShowPane(*viewer);
        // The layout hides the covered side's list, header and status line and puts the pane there.
        form.FormResize();
        form.SplitPanel->BringToFront();
        SetPathLabel(covered, (name + ImageViewerSuffix()).c_str());
        const bool showsFile = viewer->file.valid;
        // When the new pane got no file of its own and the entry is an archive or lies in a
        // network root, UpdateQuickView does the showing. Clearing qv.shown keeps it from
        // returning early on an equal name.
        if (!showsFile && (GetArchiveType(path.c_str()) != PackerNone || IsNetworkRootPath(path))) {
            qv.shown.clear();
            UpdateQuickView();
        }
        CheckQuickViewItems(form, covered, true);
    }
    qv.opening = false;
}

void CloseQuickView()
{
    if (qv.closing || qv.viewer == nullptr)
        return;
    qv.closing = true;
    qv.shown.clear();
    TKORVANE* form = Korvane;
    const PanelSide covered = OtherSide(qv.side);
    if (form != nullptr) {
        const int divider = form->CurrentDivider();
        // Stored relative to the side that stays visible: a divider of 600 is kept as 600 when the
        // right panel is covered and as 400 when the left one is.
        DividerQuickView = covered == RightPanel ? divider : 1000 - divider;
    }
    // Asked while the pane still exists; the focus then goes to the list of the side it was
    // showing.
    const bool viewerFocus = ViewerHasFocus();
    if (form != nullptr) {
        form->ListOf(covered)->Show();
        if (viewerFocus)
            form->ListOf(qv.side)->SetFocus();
    }
    CloseShownFile();
    ClosePane(qv.viewer);
    // Cleared before the layout runs below, since PlaceQuickViewPane would otherwise hide the
    // covered list again and place a pane that is about to be deleted.
    qv.viewer = nullptr;
    if (form != nullptr) {
        form->UpdateDivider();
        SetPathLabel(covered, qv.coveredPathText.c_str());
        CheckQuickViewItems(*form, covered, false);
        form->FormResize();
    }
    // The copies the quick view unpacked go with it, and the archive folder when nothing else is left.
    const std::string base = GetArchiveTempDir();
    if (!base.empty() && base.back() == '\\') {
        const std::string folder = base + "$q";
        if (FsIsDirectory(folder.c_str()) && RemoveTempTree(folder))
            TreeDirRemoved(folder.c_str());
        // The folder's name without its closing backslash. A directory that still holds files
        // cannot be removed, so copies made by others keep it in place, and the tree is told only
        // after a removal that worked.
        std::string archiveDir = base.substr(0, base.size() - 1);
        FsRmDir(archiveDir.c_str());
        if (LastFileError == 0)
            TreeDirRemoved(archiveDir.c_str());
    }
    qv.closing = false;
}

bool FocusQuickViewOver(TKORVANE& form, PanelSide covered)
{
    if (!QuickViewCovers(covered))
        return false;
    qv.viewer->SetFocus();
    form.ColorPathBars(covered);
    return true;
}

void PlaceQuickViewPane(TKORVANE& form)
{
    if (qv.viewer == nullptr)
        return;
    const PanelSide covered = OtherSide(qv.side);
    TMyPanel* panel = form.PanelOf(covered);
    THeaderClick* header = form.HeaderOf(covered);
    TMyPanel* status = form.SizeOf(covered);
    // Header and status line are placed relative to their panel, so the panel's top is added. With
    // the panel at 40, the header at 20 and a status line at 300 that is 18 high, the pane reaches
    // from 60 to 358.
    const RECT pane{panel->Left(), panel->Top() + header->Top(), panel->Left() + panel->Width(),
                    panel->Top() + status->Top() + status->Height()};
    header->Hide();
    status->Hide();
    form.ListOf(covered)->Hide();
    qv.viewer->SetBounds(pane.left, pane.top, pane.right - pane.left, pane.bottom - pane.top);
    qv.viewer->WMSize();
}

namespace {

// 104 and 204 open the quick view in that panel, showing the other panel's entry; 304 closes an
// open quick view, else opens it for the active panel.
void QuickViewInCommand(TKORVANE& form, WORD command, LONG)
{
    OpenQuickView(form, command == PanelCommand(CmQuickViewIn, CommandSide::Left) ? RightPanel : LeftPanel);
}

void QuickViewPanelCommand(TKORVANE& form, WORD, LONG)
{
    if (QuickViewOpen())
        CloseQuickView();
    else
        OpenQuickView(form, ActivePanel);
}

}  // namespace

void InstallQuickViewCommands()
{
    // QuickViewInCommand tells the sides apart by making the same PanelCommand call, so both
    // places must build the number alike.
    const WORD left = PanelCommand(CmQuickViewIn, CommandSide::Left);
    const WORD right = PanelCommand(CmQuickViewIn, CommandSide::Right);
    RegisterCommandRows({{left, left, &QuickViewInCommand},
                         {right, right, &QuickViewInCommand},
                         {CmQuickViewPanel, CmQuickViewPanel, &QuickViewPanelCommand}});
}
