/*
 * Holds the panel settings as plain globals with their start values, plus the controls attached to
 * each side. Two-element arrays are indexed by side, 0 right and 1 left, and
 * ResetPanelConfigDefaults puts the settings back but leaves attached controls and the hook alone.
 * Attaching stores the controls first and then tells an optional hook.
 */
#include "foundation/panelcfg_pending.h"

#include <cstring>

BYTE ActivePanel = 1;
BYTE PanelViewMode[2] = {1, 1};
BYTE PanelRestoreViewMode[2] = {1, 1};
BYTE PanelFilterKind[2] = {1, 1};
WORD PanelSortColumn[2] = {0, 0};
BYTE PanelDescending[2] = {0, 0};
BYTE PanelShowsSearchResult[2] = {0, 0};
char PanelPath[2][260] = {};

char NoRereadDrives[32] = {};
char DrivesAreCD[27] = {};
bool AlwaysToRoot = false;
bool UseFindForTime = false;
bool OldStyleTree = false;
bool OldStyleDir = false;
bool BrushForCursor = false;
WORD BriefViewWidthLimit = 0;
bool DirBrackets = true;
bool DirsInFooter = true;
bool CountMarked = true;
BYTE CountSpace = 1;
bool MarkDirectories = false;
bool AutoTreeChange = false;
bool NetwareBugFix = false;
bool ZipLikeDirectory = true;
BYTE ListAttributeMask = 0x21;
WORD ShowIcons = 2;
BYTE ShowExeAndLnkIcons = 2;
bool LongNamesToDos = false;

namespace {

TPanelControls attached[2];
TAttachPanelControls attachHook = nullptr;

}  // namespace

void AttachPanelControls(PanelSide side, const TPanelControls& controls)
{
    // The copy is stored before the hook runs, so a hook that calls PanelControlsOf already sees
    // the new controls.
    attached[static_cast<int>(side)] = controls;
    if (attachHook != nullptr)
        attachHook(side, controls);
}

void SetAttachPanelControlsHook(TAttachPanelControls hook) { attachHook = hook; }

const TPanelControls& PanelControlsOf(PanelSide side) { return attached[static_cast<int>(side)]; }

void SetPanelPath(int side, const char* path)
{
    // strncpy writes no terminator when the path has 259 characters or more, so the last byte is
    // set by hand; longer paths are cut.
    std::strncpy(PanelPath[side & 1], path, 259);
    PanelPath[side & 1][259] = '\0';
}

std::string GetPanelDir(int side) { return PanelPath[side & 1]; }

void ResetPanelConfigDefaults()
{
    ActivePanel = 1;
    for (int s = 0; s < 2; ++s) {
        PanelViewMode[s] = 1;
        PanelRestoreViewMode[s] = 1;
        PanelFilterKind[s] = 1;
        PanelSortColumn[s] = 0;
        PanelDescending[s] = 0;
        PanelShowsSearchResult[s] = 0;
        PanelPath[s][0] = '\0';
    }
    // Clearing the first character is enough to make both strings empty; the bytes behind it keep
    // their old values.
    NoRereadDrives[0] = DrivesAreCD[0] = '\0';
    AlwaysToRoot = UseFindForTime = OldStyleTree = OldStyleDir = BrushForCursor = false;
    BriefViewWidthLimit = 0;
    DirBrackets = DirsInFooter = CountMarked = true;
    CountSpace = 1;
    MarkDirectories = AutoTreeChange = NetwareBugFix = false;
    ZipLikeDirectory = true;
    ListAttributeMask = 0x21;
    ShowIcons = 2;
    ShowExeAndLnkIcons = 2;
    LongNamesToDos = false;
}
