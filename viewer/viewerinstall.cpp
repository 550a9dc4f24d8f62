#include "viewer/viewerinstall.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "foundation/commands.h"
#include "foundation/ftpbar.h"
#include "foundation/mainport.h"
#include "foundation/usercmd.h"
#include "mainwin/dispatch.h"
#include "mainwin/quickview.h"
#include "mainwin/syscmds.h"
#include "panels/treedlg.h"
#include "viewer/htmltext.h"
#include "viewer/listerservices.h"
#include "viewer/listunit.h"
#include "viewer/lstcnf.h"
#include "viewer/printit.h"
#include "viewer/viewmedia.h"
#include "viewer/viewsettings.h"

namespace {

// The main window's print commands pass the panel's view form as the kind.
void PrintPanelList(HWND owner, tfilecollection& list, const std::string& path, BYTE viewMode)
{
    ShowPrintDirDialog(owner, list, path, viewMode);
}

TLister* Pane(void* viewer) { return static_cast<TLister*>(viewer); }

// A viewer on a file given by its full path, kept in the main window's list of viewers.
HWND OpenViewerOnPath(HWND owner, const std::string& path, bool temporary, bool ignoreStart = false)
{
    const size_t slash = path.find_last_of('\\');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!temporary)
        return OpenViewer(owner, std::string(), path, ignoreStart);
    return OpenViewer(owner, "\t" + folder, name, ignoreStart);
}

// The launcher's list text: a leading TAB for temporary copies, the first file's full path, then
// the further names of the same folder each after a TAB. A single full path is the plain case.
HWND OpenViewerOnList(HWND owner, const std::string& text, bool ignoreStart)
{
    const bool temporary = !text.empty() && text[0] == '\t';
    const std::string list = temporary ? text.substr(1) : text;
    const size_t tab = list.find('\t');
    if (tab == std::string::npos)
        return OpenViewerOnPath(owner, list, temporary, ignoreStart);
    const std::string first = list.substr(0, tab);
    const size_t slash = first.find_last_of('\\');
    const std::string folder = slash == std::string::npos ? std::string() : first.substr(0, slash + 1);
    const std::string names = first.substr(slash == std::string::npos ? 0 : slash + 1) + list.substr(tab);
    return OpenViewer(owner, temporary ? "\t" + folder : folder, names, ignoreStart);
}

bool OpenViewerKept(HWND owner, const std::string& path, bool ignoreStart)
{
    const HWND viewer = OpenViewerOnList(owner, path, ignoreStart);
    if (viewer != 0)
        ViewerWindowList.push_back(viewer);
    return viewer != 0;
}

bool OpenViewerSeam(HWND owner, const std::string& path)
{
    return OpenViewerKept(owner, path, false);
}

bool OpenViewerIgnoringStartSeam(HWND owner, const std::string& path)
{
    return OpenViewerKept(owner, path, true);
}

void InstallQuickViewPane()
{
    TQuickViewer& q = QuickViewer();
    if (q.CreateQuickView)
        return;  // a stand-in is in place
    q.CreateQuickView = [](HWND parent, const std::string& folder, const std::string& files) -> void* {
        return CreateQuickView(parent, folder, files);
    };
    q.ShowQuickFile = [](void* v, const std::string& folder, const std::string& name) {
        Pane(v)->ShowQuickFile(folder, name);
    };
    q.CloseQuickFile = [](void* v) { Pane(v)->CloseQuickFile(); };
    q.FocusQuickView = [](void* v) { Pane(v)->SetFocus(); };
    // The outside picture viewer's name when it converted the shown picture, else empty.
    q.ImageViewerName = [](void* v) {
        return Pane(v)->picture.convertedByImageViewer ? kvviewer::ImageViewerName() : std::string();
    };
    q.ShowsFile = [](void* v) { return Pane(v)->file.valid; };
    q.HasFocus = [](void* v) { return Pane(v)->Focused(); };
    q.SetVisible = [](void* v, bool visible) {
        Pane(v)->SetVisible(visible);
        if (visible)
            Pane(v)->BringToFront();
    };
    q.SetBounds = [](void* v, const RECT& r) {
        Pane(v)->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
        Pane(v)->WMSize();
    };
    // The pane goes once the messages in hand are handled: a key of its own may have closed it.
    q.Close = [](void* v) {
        TLister* pane = Pane(v);
        pane->CloseQuickFile();
        pane->SetVisible(false);
        QPointer<QWidget> widget = pane->Widget();
        QTimer::singleShot(0, [pane, widget] {
            if (widget)
                delete pane;
        });
    };
    q.Window = [](void* v) { return Pane(v)->Handle(); };
}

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

void ReloadViewerColors()
{
    LoadListerColors();
    for (HWND window : ViewerWindowList)
        if (TLister* pane = ListerOfWindow(window))
            pane->Invalidate();
}

void InstallViewerPrinting()
{
    SystemCommandSeams().ShowPrintDirDialog = &PrintPanelList;
    TreeDialogServices().ShowPrintDirDialog = [](HWND owner, const tfilecollection& tree, const std::string& root,
                                                 int kind) { ShowPrintDirDialog(owner, tree, root, kind); };
}

void InstallViewerWindow()
{
    InstallQuickViewPane();
    ListerServices().htmlToText = &ConvertHtmlFile;
    SystemCommandSeams().OpenViewer = &OpenViewerSeam;
    SystemCommandSeams().OpenViewerIgnoringStart = &OpenViewerIgnoringStartSeam;
    UserCommandHooks().openViewer = &OpenViewerSeam;
    MainFormPort().openViewerOnTempFile = [](const std::string& file) {
        return OpenViewerOnPath(MainFormPortWindow(), file, true);
    };
    MainFormPort().viewerSearchRunning = [] { return kvviewer::RunningSearchCount != 0; };
    const WORD left = PanelCommand(CmQuickViewIn, CommandSide::Left);
    const WORD right = PanelCommand(CmQuickViewIn, CommandSide::Right);
    RegisterCommandRows({{left, left, &QuickViewInCommand},
                         {right, right, &QuickViewInCommand},
                         {CmQuickViewPanel, CmQuickViewPanel, &QuickViewPanelCommand}});
    // Sound and video: around the picture step, so it comes after the pictures' install.
    kvviewer::InstallViewerMedia();
}
