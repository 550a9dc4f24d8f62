#include "viewer/viewerinstall.h"

#include "mainwin/syscmds.h"
#include "panels/treedlg.h"
#include "viewer/printit.h"

namespace {

// The main window's print commands pass the panel's view form as the kind.
void PrintPanelList(HWND owner, tfilecollection& list, const std::string& path, BYTE viewMode)
{
    ShowPrintDirDialog(owner, list, path, viewMode);
}

}  // namespace

void InstallViewerPrinting()
{
    SystemCommandSeams().ShowPrintDirDialog = &PrintPanelList;
    TreeDialogServices().ShowPrintDirDialog = [](HWND owner, const tfilecollection& tree, const std::string& root,
                                                 int kind) { ShowPrintDirDialog(owner, tree, root, kind); };
}
