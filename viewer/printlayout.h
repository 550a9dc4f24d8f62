// The page layout of a printed list: the printer's page measured in tenths of a millimetre, the
// margins turned into a text area, the list measured into columns and broken into logical pages,
// several logical pages side by side on one sheet, and a sheet drawn on the printer or scaled
// into the preview.
//
// Distances down the page are positive here; on a context in the metric mode they are drawn at
// negative y (the mode's y grows upwards), and the preview's mapping is set up the same way.
#pragma once

#include <string>
#include <vector>

#include "foundation/filelist.h"
#include "platform/vcl/graphics.h"
#include "platform/win16/gdi.h"

// The kinds of list: a panel in brief form (names), a panel in full form (name, size, date and
// time, attributes), a directory tree, the synchronize list.
enum : int { kPrintBrief = 0, kPrintFull = 1, kPrintTree = 2, kPrintCompare = 4 };

// Margins as [PrintDir] keeps them.
struct TPrintMargins {
    int Left = 200, Right = 200, Top = 200, Bottom = 200, Header = 50;
};

struct TPrintLayout {
    int Kind = kPrintBrief;
    const tfilecollection* List = nullptr;
    std::string HeaderPath;
    double Aspect = 1.0;
    int OffsetX = 0, OffsetY = 0;
    int PaperWidth = 0, PaperHeight = 0;
    int TextX = 0, TextY = 0;
    int PrintableWidth = 0, PrintableHeight = 0;
    int TextWidth = 0, TextHeight = 0;
    TPrintMargins Settings;   // as read from [PrintDir]
    TPrintMargins Effective;  // after the printer's limits
    int FirstLineTop = 0;
    int LineHeight = 100;
    int UsableHeight = 0, LinesPerPage = 1;
    int SizeWidth = 0, DateWidth = 0, AttrWidth = 0, Gap = 0;
    int FixedWidth = 0, NameWidth = 0;
    int WidestName = 0, WidestRightName = 0, WidestLeftName = 0;
    int LogicalPages = 0, ColumnsPerSheet = 1, Sheets = 0;
    int ColumnWidth = 0, ColumnLimit = 0;
    // The first entry of each logical page, then the entry count (32-bit, any number of pages).
    std::vector<int> PageStarts;
    bool TwoLineRows = false;
    std::string HeaderText = "%d - Page %p/%t";
    LOGFONT ListFont;         // the list font on the printer's metric page
    bool Printing = false;
    bool AbortRequested = false;
    // Run between the entries of a printed page (the progress window's Cancel is read there).
    void (*PumpMessages)() = nullptr;
};

// Margins given in tenths of a millimetre are held within what [PrintDir] can keep.
int ClampMargin(long long tenths);

// The printer's offset, paper and printable size, the effective margins and the text area.
void ComputePageGeometry(TPrintLayout& layout, HDC printer);
// The list font (spec "face,size[,B][,I]", size in points) on the printer, the line height, the
// first line's top and the lines per page (at least one).
void ComputeLineMetrics(TPrintLayout& layout, HDC printer, const std::string& fontSpec);
// Measures the list and breaks it into logical pages and sheets.
void Paginate(TPrintLayout& layout, HDC printer);
// The header text of a sheet with its placeholders replaced (%p sheet, %t sheets, %d header
// path, %D date, %T time, %% a percent sign; another "%" and its character are dropped).
std::string FormatHeaderText(const TPrintLayout& layout, int sheet);
// Draws the header of a sheet, and one logical page, at x and the distance y from the top of the
// target; the printer context measures. clip: the band of distances to draw (none: all).
void DrawHeader(const TPrintLayout& layout, HDC target, HDC printer, int sheet, int x, int y);
void DrawLogicalPage(TPrintLayout& layout, HDC target, HDC printer, int page, int x, int y,
                     const RECT* clip);
// Maps a preview context of that client size onto the paper, y growing downwards on screen.
void SetupPreviewMapping(const TPrintLayout& layout, HDC preview, int clientWidth, int clientHeight);

// The entries one logical page holds (page from 1): [first, end).
std::pair<int, int> PageEntries(const TPrintLayout& layout, int page);

// The comparison symbols of the synchronize list: eight 30 x 30 cells.
HBITMAP CompareSymbolsBitmap();
// The cell of an entry of the synchronize list.
int CompareSymbolCell(const tCompareFileItem& entry);
