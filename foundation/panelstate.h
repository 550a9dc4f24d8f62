// The two file panels' shared state: one PanelState record per side (1 = left, 0 = right), the
// globals that belong to the panels and the controls the main form hands each side (the panel
// code above is reached through the main-form port, mainport.h).
//
// Everything that shows, reads, sorts or changes a panel goes through these records; the main
// form owns the windows, the panels own the lists and the bookkeeping.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/filelist.h"
#include "foundation/mainmsgs.h"
#include "platform/vcl/graphics.h"
#include "platform/win16/wintypes.h"

class TMyListBox;
class THeaderClick;
class TComboBox;
class TControl;
class TDrivePanel;

// A panel side: 1 = left, 0 = right; the other side is 1 - side.
using PanelSide = BYTE;
constexpr PanelSide LeftPanel = 1;
constexpr PanelSide RightPanel = 0;
inline PanelSide OtherSide(PanelSide side) { return static_cast<PanelSide>(side == 0 ? 1 : 0); }

// View modes of a panel.
enum : BYTE { vmBrief = 0, vmFull = 1, vmTree = 2 };
// Filter kinds of a panel.
enum : BYTE { fkPrograms = 0, fkAllFiles = 1, fkUser = 2 };

// What the main form (or a test) hands each side when it creates the panel windows. Any of them
// may be nil: the accessors then skip that control.
struct TPanelControls {
    TMyListBox* List = nullptr;        // LeftList / RightList
    TComboBox* DriveCombo = nullptr;   // LeftDrives / RightDrives
    TControl* StatusLine = nullptr;    // LeftSize / RightSize
    TControl* PathBar = nullptr;       // the path bar above the header
    TControl* InfoLine = nullptr;      // LeftInfo / RightInfo, beside the drive combo
    TControl* Prompt = nullptr;        // the prompt in front of the command line (may be shared)
    THeaderClick* Header = nullptr;    // the column header
};

// The per-panel record.
struct TPanelState {
    std::unique_ptr<tfilecollection> FileList;        // the entries shown; row i shows entry i
    std::unique_ptr<tfilecollection> ArchiveListing;  // the whole archive listing, or nil
    std::int32_t ArchiveListingKey = -1;
    HWND ListWindow = 0;
    TPanelControls Controls;
    BYTE Descending = 0;
    std::int16_t SortColumn = 0;                      // smName .. smUnsorted
    std::int32_t ListingCheckValue = -1;              // -1 forces the next read to rebuild
    BYTE FilterKind = fkAllFiles;
    std::int32_t VisibleRows = 0;
    std::int32_t CursorIndex = 0;
    BYTE ResultListMark = 0;                          // 0 listing; 2 fresh search result; 1 re-sorted
    std::int32_t SelectedCount = 0;
    BYTE ViewMode = vmBrief;
    BYTE RestoreViewMode = vmBrief;
    std::string Path;                                 // at most 511 characters
    std::string FilterText = "*.*";                   // at most 259 characters
    std::string UserFilter = "*.*";                   // at most 259 characters
};

extern std::array<TPanelState, 2> PanelState;
// The active (source) side; written only by the main form.
extern PanelSide ActivePanel;
// Set while a panel read has a modal question open; a read that starts then does nothing.
extern BYTE PanelReadBusy;
// When not empty, the next ShowPanelList puts the cursor on the entry of that name and empties it.
extern std::string PendingFocusName;
// The tree-view entry that carries the open mark.
extern std::int32_t TreeOpenMarkIndex;
// Set while a drag from a panel is in progress (entries under the drag carry ExtFlags 0x40).
extern BYTE PanelDragActive;

// Hands a side its controls: stores them, takes the list's handle as ListWindow and makes an
// empty file list when the side has none.
void AttachPanelControls(PanelSide side, const TPanelControls& controls);
// The drive bars: one (second nil) or two.
void AttachDriveBars(TDrivePanel* first, TDrivePanel* second);
TDrivePanel* DriveBar(int index);
// Empties both records and the globals (tests, program end).
void ResetPanelState();

// The drawing measures of the panels, set by the main form from its fonts (and by tests).
struct TPanelMetrics {
    int PictureSize = 16;      // 16 or the configured icon size
    // Full view column stops, measured from a row's left edge: the right edge of the size column
    // (t0), the left edges of the date (t1) and attribute (t2) columns, a fourth stop (t3), and
    // the aligned extension column (-1 = extensions are not aligned).
    int SizeEdge = 250;
    int DateColumn = 260;
    int AttrColumn = 370;
    int Stop3 = 420;
    int ExtColumn = -1;
    int LayoutWidth = 0;       // the main form's width at the last header layout
    bool AdjustWidth = true;   // [Tabstops] AdjustWidth: the columns follow the form's width
    TFont Font;                // the panel font the rows are drawn with
};
extern TPanelMetrics PanelMetrics;

// The panel colours (section [Colors]); the values of a program that has read no settings.
struct TPanelColors {
    std::int32_t BackColor = 0xFFFFFF;
    std::int32_t ForeColor = 0x000000;
    std::int32_t MarkColor = 0x0000FF;
    std::int32_t CursorColor = -1;      // -1: none
    std::int32_t CursorText = 0xFFFFFF;
    bool InverseCursor = false;
    bool InverseSelection = false;
    // The cursor's brush and pen as the colours ask for them (a brush with an inverse cursor or
    // selection, a pen around the cursor row with a cursor colour).
    bool HasCursorBrush = false;
    std::int32_t CursorBrush = 0;
    bool HasCursorPen = false;
    std::int32_t CursorPen = 0;
};
extern TPanelColors PanelColors;

// The main window the panels post to (the application's main form; 0 when there is none).
HWND PanelMainWindow();
