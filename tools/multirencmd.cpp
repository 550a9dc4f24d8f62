#include "tools/multirencmd.h"

#include "foundation/commandrows.h"
#include "foundation/commands.h"
#include "foundation/mainform.h"
#include "foundation/mainmsgs.h"
#include "foundation/mainport.h"
#include "foundation/panelaccess.h"
#include "foundation/panelstate.h"
#include "foundation/selection.h"
#include "platform/win16/messages.h"
#include "platform/win16/msgbox.h"
#include "tools/multirenwin.h"

namespace {

// The folder text of a panel path, ending with its separator.
std::string FolderText(const char* path)
{
    std::string folder = path != nullptr ? path : "";
    const char separator = !folder.empty() && folder[0] >= '0' && folder[0] <= '9' ? '/' : '\\';
    if (!folder.empty() && folder.back() != separator)
        folder += separator;
    return folder;
}

}  // namespace

void MultiRenameCommand(TKORVANE&, WORD, LONG)
{
    if (IsArchivePanel(ActivePanel)) {
        MessageBeep(0);
        return;
    }
    std::unique_ptr<tfilecollection> list =
        CollectSelectedFiles(MainFormPortWindow(), ActivePanel, 0, -1, false);
    if (!list || list->Count() == 0)
        return;
    // A search result's names are full names: they lie in no one folder.
    const bool fullNames = PanelState[ActivePanel].ResultListMark != 0;
    ShowMultiRename(MainFormPortWindow(), std::move(list), fullNames ? std::string() : FolderText(GetPanelPath(ActivePanel)));
    // The progress window of a run handed the focus to the tool, which is gone now.
    FocusPanelListControl(ActivePanel);
    PostMessage(MainFormPortWindow(), WM_REREADPANELS, 3, 0);
}

void InstallMultiRenameCommands()
{
    RegisterCommandRows({{CmMultiRename, CmMultiRename, &MultiRenameCommand}});
}
