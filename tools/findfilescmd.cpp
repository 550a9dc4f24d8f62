/*
 * Plugs match criteria, colour filters and the selection editor into the hooks that
 * FilterServices() hands out, so callers of those hooks need not include these headers.
 * InstallFindFilesCommands sets them all and has to run before a hook is used.
 */
#include "tools/findfilescmd.h"

#include "foundation/filelist.h"
#include "foundation/registrations.h"
#include "foundation/mainprocs.h"
#include "panels/copytree.h"
#include "panels/matchfile.h"
#include "tools/colorfilters.h"
#include "tools/findfiledlg.h"

namespace {

void InstallMatchFileSeams()
{
    // Null text counts as empty; the caller owns the returned criteria.
    FilterServices().filterCriteria = [](const char* text) -> std::unique_ptr<TPanelCriteria> {
        return CreateMatchFileFromText(text != nullptr ? text : "");
    };
}

void InstallColorFilterSeams()
{
    FilterServices().colorFilterColor = [](const char* path, const tfileitem& e) {
        // The masks become plain bools here.
        return GetColorFilterColor(path != nullptr ? path : "", e.Name, "", e.Size(), e.Time, e.Attr,
                                   (e.ExtFlags & efCompressed) != 0, (e.ExtFlags & efEncrypted) != 0);
    };
    FilterServices().refreshColorFilterDates = [] { return RefreshColorFilterDates(); };
    AddExitTableClearer(&FreeColorFilters);
}

}  // namespace

void InstallFindFilesCommands()
{
    InstallMatchFileSeams();
    InstallColorFilterSeams();
    FilterServices().defineSelectionDialog = [](tTovinForm* owner, const std::string& name) {
        // Without an owner form the dialog gets window handle 0; true means a search was stored.
        return ShowDefineSelectionDialog(owner != nullptr ? owner->Handle() : 0, name);
    };
}
