#include "tools/findfilescmd.h"

#include "tools/colorfilters.h"
#include "tools/matchfile.h"

void InstallFindFilesCommands()
{
    InstallMatchFileSeams();
    InstallColorFilterSeams();
}
