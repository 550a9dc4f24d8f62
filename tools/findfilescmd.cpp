#include "tools/findfilescmd.h"

#include "tools/matchfile.h"

void InstallFindFilesCommands()
{
    InstallMatchFileSeams();
}
