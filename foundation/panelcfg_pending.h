// The panels' settings and controls as the start-up configuration and the main form need them,
// until the panel unit provides them: the per-panel view settings, the panel-wide switches that
// the start-up configuration fills, and the seam through which the main form hands each side its
// controls.
// FIXME: replaced by the panels' own declarations (panel state, accessors) when they land; the
// names and defaults here are theirs.
#pragma once

#include <string>

#include "platform/win16/wintypes.h"

class TMyListBox;
class TMyComboBox;
class TMyPanel;

// A panel side: 1 the left panel, 0 the right one.
enum class PanelSide : BYTE { Right = 0, Left = 1 };

// The side that has the focus (1 left, 0 right); written only by the main form.
extern BYTE ActivePanel;

// ---- per-panel view settings ([left] and [right]), indexed by the side ----
// 0 brief, 1 full, 2 tree.
extern BYTE PanelViewMode[2];
// The view a side returns to from tree view.
extern BYTE PanelRestoreViewMode[2];
// 0 programs, 1 all files, 2 the user mask.
extern BYTE PanelFilterKind[2];
// 0 name, 1 extension, 2 size, 3 time, 4 unsorted; 100 and up are never written back.
extern WORD PanelSortColumn[2];
extern BYTE PanelDescending[2];
// The side shows a search result (its list names carry paths).
extern BYTE PanelShowsSearchResult[2];
// The side's directory as set by SetPanelPath.
extern char PanelPath[2][260];

// ---- panel-wide switches the start-up configuration reads ----
extern char NoRereadDrives[32];      // [Configuration] noreread, upper-cased
extern char DrivesAreCD[27];         // [Configuration] driveisCD, upper-cased
extern bool AlwaysToRoot;
extern bool UseFindForTime;
extern bool OldStyleTree;
extern bool OldStyleDir;
extern bool BrushForCursor;
extern WORD BriefViewWidthLimit;
extern bool DirBrackets;
extern bool DirsInFooter;
extern bool CountMarked;
extern BYTE CountSpace;
extern bool MarkDirectories;
extern bool AutoTreeChange;
extern bool NetwareBugFix;
extern bool ZipLikeDirectory;
extern BYTE ListAttributeMask;       // 0x21, or 0x27 with ShowHiddenSystem = 1
extern WORD ShowIcons;
extern BYTE ShowExeAndLnkIcons;
extern bool LongNamesToDos;

// What the main form hands a panel: its controls.
struct TPanelControls {
    TMyListBox* list = nullptr;
    TMyComboBox* drives = nullptr;
    TMyPanel* status = nullptr;
    TMyPanel* pathBar = nullptr;
    TMyPanel* info = nullptr;
    TMyPanel* prompt = nullptr;
};

// The one seam through which the form gives each side its controls. The default keeps them
// (PanelControlsOf) and does nothing more.
// FIXME: filled by the panels: they draw into these controls.
using TAttachPanelControls = void (*)(PanelSide side, const TPanelControls& controls);
void AttachPanelControls(PanelSide side, const TPanelControls& controls);
void SetAttachPanelControlsHook(TAttachPanelControls hook);
const TPanelControls& PanelControlsOf(PanelSide side);

// The side's directory (no trailing backslash except at a root) and setting it.
void SetPanelPath(int side, const char* path);
std::string GetPanelDir(int side);

// Puts every value above back to its default (tests and a settings reload).
void ResetPanelConfigDefaults();
