#include "tools/findfilescmd.h"

#include "foundation/filelist.h"
#include "foundation/inputdlg.h"
#include "foundation/mainprocs.h"
#include "panels/copytree.h"
#include "panels/panelseams.h"
#include "tools/colorfilters.h"
#include "tools/findfiledlg.h"
#include "tools/matchfile.h"

namespace {

void InstallMatchFileSeams()
{
    PanelServices().LoadSavedSearch = [](const char* name) -> std::unique_ptr<TPanelCriteria> {
        auto criteria = std::make_unique<TMatchFile>();
        if (!criteria->LoadSearch(name != nullptr ? name : ""))
            return nullptr;
        return criteria;
    };
    SetCreateMatchFileFromText([](LPCSTR text) -> std::unique_ptr<TPanelCriteria> {
        return CreateMatchFileFromText(text != nullptr ? text : "");
    });
}

void InstallColorFilterSeams()
{
    PanelServices().GetColorFilterColor = [](const char* path, const tfileitem& e) {
        return GetColorFilterColor(path != nullptr ? path : "", e.Name, "", e.Size(), e.Time, e.Attr,
                                   (e.ExtFlags & efCompressed) != 0, (e.ExtFlags & efEncrypted) != 0);
    };
    PanelServices().RefreshColorFilterDates = [] { return RefreshColorFilterDates(); };
    AddExitTableClearer(&FreeColorFilters);
}

}  // namespace

void InstallFindFilesCommands()
{
    InstallMatchFileSeams();
    InstallColorFilterSeams();
    inputdlg::SetDefineSelectionDialog([](tTovinForm* owner, const std::string& name) {
        return ShowDefineSelectionDialog(owner != nullptr ? owner->Handle() : 0, name);
    });
}
