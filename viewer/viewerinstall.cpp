#include "viewer/viewerinstall.h"

#include "foundation/ftpbar.h"
#include "foundation/mainport.h"
#include "foundation/usercmd.h"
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
    ListerServices().htmlToText = &ConvertHtmlFile;
    SystemCommandSeams().OpenViewer = &OpenViewerSeam;
    SystemCommandSeams().OpenViewerIgnoringStart = &OpenViewerIgnoringStartSeam;
    UserCommandHooks().openViewer = &OpenViewerSeam;
    MainFormPort().openViewerOnTempFile = [](const std::string& file) {
        return OpenViewerOnPath(MainFormPortWindow(), file, true);
    };
    MainFormPort().viewerSearchRunning = [] { return kvviewer::RunningSearchCount != 0; };
    // Sound and video: around the picture step, so it comes after the pictures' install.
    kvviewer::InstallViewerMedia();
}
