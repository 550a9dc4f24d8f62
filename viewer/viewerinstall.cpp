#include "viewer/viewerinstall.h"

#include "foundation/entrynames.h"
#include "foundation/ftptoolbar.h"
#include "foundation/registrations.h"
#include "viewer/listunit.h"
#include "viewer/lstcnf.h"
#include "viewer/printit.h"
#include "viewer/viewsettings.h"

HWND OpenViewerOnList(HWND owner, const ViewerFileList& files)
{
    if (files.names.empty())
        return 0;
    // The first name may be a full name of its own (a search result's row): the list's folder is
    // that file's folder, and the further names lie in it.
    const std::string first = EntryFullName(files.directory, files.names[0]);
    const size_t slash = first.find_last_of('\\');
    const std::string folder = slash == std::string::npos ? std::string() : first.substr(0, slash + 1);
    std::string names = slash == std::string::npos ? first : first.substr(slash + 1);
    for (size_t i = 1; i < files.names.size(); ++i)
        names += "\t" + files.names[i];
    // One local file goes by its full name.
    const bool single = files.names.size() == 1 && !files.temporary;
    const HWND viewer = single ? OpenViewer(owner, std::string(), first, files.ignoreStartSettings)
                               : OpenViewer(owner, (files.temporary ? "\t" : "") + folder, names,
                                            files.ignoreStartSettings);
    if (viewer != 0)
        ViewerWindowList.push_back(viewer);
    return viewer;
}

void ReloadViewerColors()
{
    LoadListerColors();
    for (HWND window : ViewerWindowList)
        if (TLister* pane = ListerOfWindow(window))
            pane->Invalidate();
}

void InstallViewerWindow()
{
    ViewerServices().printTree = [](HWND owner, const tfilecollection& tree, const std::string& root, int kind) {
        ShowPrintDirDialog(owner, tree, root, kind);
    };
}
