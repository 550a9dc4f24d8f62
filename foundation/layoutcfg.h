// Layout switches, window positions, column widths and panel colours. Window positions and
// column widths are stored per screen size, in the section GetScreenSizeSection names, so that
// each screen resolution keeps its own layout; column widths in quarter characters of the panel
// font, so that they survive font changes.
#pragma once

#include <functional>
#include <vector>

#include "foundation/panelstate.h"
#include "platform/vcl/graphics.h"
#include "platform/win16/wintypes.h"

class TControl;

// [Layout]: each flag 1 when the stored number is not 0.
struct TLayoutFlags {
    BYTE ButtonBar = 1;
    BYTE DriveBar1 = 0;
    BYTE DriveBar2 = 0;
    BYTE DriveBarFlat = 1;
    BYTE InterfaceFlat = 1;
    BYTE DriveCombo = 1;
    BYTE CurDir = 1;
    BYTE TabHeader = 1;
    BYTE StatusBar = 1;
    BYTE CmdLine = 1;
    BYTE KeyButtons = 1;
    BYTE HistoryHotlistButtons = 1;
};
extern TLayoutFlags LayoutFlags;
// [Configuration] RestrictInterface bits (read by the main form at creation).
extern WORD RestrictInterface;

void LoadLayoutSettings();

// The panel font's average character width, which the column units are made of.
extern int PanelCharWidth;
int CharUnitsToPixels(int n);
int PixelsToCharUnits(int n);

// Column stops of the full view, in pixels: t0..t3, the aligned-extension stop e (-1 when the
// extension has no column of its own).
struct TColumnStops {
    int t[4] = {0, 0, 0, 0};
    int e = -1;
};
extern TColumnStops ColumnStops;
// The column stops were changed (a header edge dragged, the options) and are saved when the
// options are applied.
extern BYTE ColumnWidthsChanged;
// Whether the user may widen the columns with the window ([Tabstops] AdjustWidth).
extern bool AdjustColumnWidth;
// The move of the full view's stops when the panels' width goes from one width to another: half the
// difference, but the name column keeps its room first: the size edge never comes below 150 pixels.
int ColumnShiftForWidth(int sizeEdge, int fromWidth, int toWidth);

void SaveWindowPos(HWND window, const char* keyPrefix);
bool RestoreWindowPos(HWND window, const char* keyPrefix, int defaultWidth, int defaultHeight);
void SaveColumnWidths(int width);
void WriteColumnWidth(int pixels, const char* key);

// ---- panel colours ([Colors]): LoadColors fills PanelColors (panelstate.h) ----

// What LoadColors colours, and the panel and colour-filter work it hands on.
struct TColorTargets {
    std::vector<TControl*> backOnly;        // the two file lists
    std::vector<TControl*> backAndText;     // the drive lists and the command line
    std::function<void()> forgetCachedColors;        // both panels' entries
    std::function<void(bool firstLoad)> loadColorFilters;
};
// A [Colors] value: "-1" or a text that is no number gives -1.
LONG ReadColorValue(const char* key);
void LoadColors(bool freeOld, const TColorTargets& targets);
