#include "tools/findfilescmd.h"

#include "foundation/inputdlg.h"
#include "mainwin/syscmds.h"
#include "tools/colorfilters.h"
#include "tools/findfiledlg.h"
#include "tools/matchfile.h"

void InstallFindFilesCommands()
{
    InstallMatchFileSeams();
    InstallColorFilterSeams();
    SystemCommandSeams().ShowFindFilesDialog = [](HWND owner, const std::string& start, std::string& result,
                                                  tfilecollection*& list, bool inArchive) {
        return ShowFindFilesDialog(owner, start, result, list, inArchive);
    };
    inputdlg::SetDefineSelectionDialog([](tTovinForm* owner, const std::string& name) {
        return ShowDefineSelectionDialog(owner != nullptr ? owner->Handle() : 0, name);
    });
}
