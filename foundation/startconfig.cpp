// The in-memory settings and their defaults.
#include "foundation/startconfig.h"

bool ShowCentury = true;
bool AlwaysToRoot = false;
bool LongInStatus = false;
bool ZipMagic = true;
bool oldstyledir = false;
bool BrushForCursor = false;
std::int16_t SizeStyle = 0;
std::int16_t SizeFooter = 1;
bool ColorFiltersOff = false;
bool DirsInFooter = true;
bool SortDirsByName = true;
bool DirBrackets = true;
bool PanelsVertical = false;
bool UseRightButton = true;
std::int16_t BriefViewWidthLimit = 0;
BYTE ShowHiddenSystem = 0x21;
std::int16_t Showicons = 2;
std::string AllowedDrives;
std::string NoRereadDrives;
std::string CDDrives;

void ResetStartConfig()
{
    ShowCentury = true;
    AlwaysToRoot = false;
    LongInStatus = false;
    ZipMagic = true;
    oldstyledir = false;
    BrushForCursor = false;
    SizeStyle = 0;
    SizeFooter = 1;
    ColorFiltersOff = false;
    DirsInFooter = true;
    SortDirsByName = true;
    DirBrackets = true;
    PanelsVertical = false;
    UseRightButton = true;
    BriefViewWidthLimit = 0;
    ShowHiddenSystem = 0x21;
    Showicons = 2;
    AllowedDrives.clear();
    NoRereadDrives.clear();
    CDDrives.clear();
}
