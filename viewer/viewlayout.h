// The viewer's line model: where display lines start, forward and backward, in every display mode,
// from the bytes around a position in the file window (TViewerFile), never laying out the whole
// file. Also the table of the last page that bounds scrolling, the hex row format, the characters a
// painter draws for one display line, the mapping of a point to a file position and back, and the
// link table's look-ups. No window here: the viewer window owns the font, the device context and
// the scroll bars and hands their measures in through ViewerLayout.
//
// Character sets: the ANSI and variable fonts show UTF-8 text, a byte that starts no valid UTF-8
// sequence as its Windows-1252 character; the ASCII font shows every byte as its CP437 character;
// binary and hex rows show one cell per byte; control codes show their CP437 pictures. Widths
// count characters, not bytes.
// UTF-16 (mode 6) is laid out in 2-byte units (line starts even, a surrogate pair one character),
// UTF-8 (mode 7) by code points; their byte-order marks at position 0 take no cell.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win16/gdi.h"
#include "viewer/viewfile.h"

namespace kvviewer {

// Farthest a backward step looks for the line end before a position.
constexpr int kLookBack = 4000;
// A read done to look backward starts this far before the position.
constexpr int kReadBackDistance = 6000;
// Character cells of a hex row: offset digits + this.
constexpr int kHexRowExtraCells = 68;
// Cells before the character column of a hex row: offset digits + this.
constexpr int kHexCharColumn = 52;

// The measures of the screen font the window selected (its kind: TViewerFile::fontKind).
struct ListerFontMetrics {
    int charWidth = 0;   // average character width
    int lineHeight = 0;  // height + external leading
    int charSet = 0;     // the font's character set (255 = OEM)
};
// Selects the font into the context, reads its measures and selects the old font back.
ListerFontMetrics MeasureListerFont(HDC dc, HFONT font);

// Characters per display line of a mode: the text width when Wrap is on (2..512, UTF-16 at most
// 256), else 256; the binary width (2..256) in binary mode; 16 in hex mode.
int LineWidthForMode(WORD mode, bool wrap, int textWidth, int binaryWidth);

// The window's measures and the layout settings that lines depend on.
struct ViewerLayout {
    int lineWidth = 81;   // LineWidthForMode
    bool wordWrap = false;
    int tabWidth = 8;     // characters between tab stops
    int charWidth = 8;    // ListerFontMetrics
    int lineHeight = 16;
    int lines = 0;                  // rows of the last page table: screen height / line height + 1
    int screenHeight = 0;           // client height in pixels
    int clientWidth = 0;            // client width in pixels
    int horzScrollBarHeight = 0;    // taken off the screen height for the last page
    int horzScroll = 0;             // first visible column
    // Line starts of the last page counted back from the end (lines + 1 entries); empty = none.
    std::vector<std::int64_t> lastPage;
};

// One display line found in the buffer: `length` characters (a byte-order mark not counted),
// `bytes` from `offset` to the end of its text (the line end left out), and `next` the buffer
// offset of the following line.
struct LaidOutLine {
    int length = 0;
    int bytes = 0;
    int next = 0;
};
// Lays out the display line at buffer offset `offset` of the window as the mode, font and Wrap
// settings ask (looks no further than the bytes read).
LaidOutLine LayoutLine(const TViewerFile& v, const ViewerLayout& l, int offset);

// The file position of the display line after the one that starts at `position` (reads the window
// there when the line is not all in it); the window position when that read fails.
std::int64_t NextLineStart(TViewerFile& v, const ViewerLayout& l, std::int64_t position);
// The file position of the display line before `position` (0 for 0); looks back at most
// kLookBack bytes for a line end, a longer line is stepped back by line widths.
std::int64_t PrevLineStart(TViewerFile& v, const ViewerLayout& l, std::int64_t position);

// Fills the last page table: from the file size back, one display line per entry.
void FillLastPageTable(TViewerFile& v, ViewerLayout& l);
// The highest top position: the entry of the page the screen holds; 0 without a table.
std::int64_t MaxTopPosition(const ViewerLayout& l);
// The vertical scroll box for `top`: 0..1000 of the way to the maximum top.
int VertScrollPos(std::int64_t top, std::int64_t maxTop);

// Columns a row holds for the horizontal scroll bar: 76 in hex mode (106 with the variable font),
// else the line width; and the largest horizontal scroll for the client width.
int HorizontalColumns(const TViewerFile& v, const ViewerLayout& l);
int HorizontalMaximum(const TViewerFile& v, const ViewerLayout& l);

// The share of the file above `position` (the position behind the last line painted), 0..100;
// and the caption of the menu's percent item ("42 &%").
int PercentAt(const TViewerFile& v, std::int64_t position);
std::string PercentCaption(int percent);

// ---- what a painter draws per display line ----

// The cells of one display line: one character per cell, tabs expanded to blanks up to the next
// stop of tabWidth columns, a byte-order mark left out. cellPos[i] is the file position of the
// byte that makes cell i; cellPos[cells.size()] is `end`.
struct ViewerLineCells {
    std::int64_t start = 0;  // file position of the display line
    std::int64_t end = 0;    // behind its text (its line end left out)
    std::int64_t next = 0;   // start of the following display line
    std::u32string cells;
    std::vector<std::int64_t> cellPos;
};
// The cells of the display line at `position` (reads the window when needed); hex rows give the
// whole row text (HexRowCells).
ViewerLineCells LineCellsAt(TViewerFile& v, const ViewerLayout& l, std::int64_t position);

// The cells [first, first + count) of a line that show the bytes [from, to): a selection, a search
// hit or a link clipped to the line. count 0 when the range misses the line. In hex mode the cells
// of the character column.
struct CellRange {
    int first = 0;
    int count = 0;
};
CellRange CellsOfRange(const TViewerFile& v, const ViewerLineCells& line, std::int64_t from,
                       std::int64_t to);

// The character one byte shows: CP437 for the ASCII font, else Windows-1252 (ASCII as itself);
// a control code shows its CP437 picture in both, NUL a blank, so every byte keeps one cell.
char32_t CharOfByte(BYTE b, int fontKind);

// Width in pixels of a run of cells as the screen font draws it; empty = cells x char width.
using CellWidthFn = std::function<int(std::u32string_view)>;

// A run of a row's cells and the x (from the row's left edge) it is drawn at.
struct CellPiece {
    int first = 0;
    int count = 0;
    int x = 0;
};
// Where the pieces of a hex row (HexRowCells) go with the variable font, so that its columns line
// up from row to row: the offset and ":", each byte's two digits at a column as wide as the widest
// digits, the "|" separator, the "| " before the characters and the characters themselves, whose
// x is left in textX. With a fixed font every piece lands on its cell.
std::vector<CellPiece> HexRowPieces(int offsetDigits, const CellWidthFn& width, int& textX);
// The x of a hex row's character column from the row's left edge, where the painter draws it: with
// the variable font where HexRowPieces puts it, with the other fonts (the row drawn in one piece)
// behind the width of the row's cells before it; without a width, those cells x the char width.
int HexTextX(const TViewerFile& v, const ViewerLayout& l, std::u32string_view row, const CellWidthFn& width);

// A hex row of up to 16 bytes at `position`: the offset in `offsetDigits` upper-case digits
// (the high 32 bits' last digits first when above 8), ": ", 16 cells of two digits and a blank
// ("|" after the 8th; blanks behind the row's end), "| " and the bytes as characters of the font
// kind. offset digits + 68 cells.
std::u32string HexRowCells(const BYTE* bytes, int count, std::int64_t position, int offsetDigits,
                           int fontKind);


// ---- points and positions ----

// What a point names: 0 the exact character (links), 1 a text selection, 2 a binary/hex selection.
enum class PointKind { exact = 0, text = 1, binary = 2 };
// The file position under the point x of display line `line` below `top`; -1 for an exact point
// beyond the line's end. x counts from the client's left edge (one character of margin, then the
// horizontal scroll).
std::int64_t TextPosAt(TViewerFile& v, const ViewerLayout& l, std::int64_t top, int line, int x,
                       PointKind kind, const CellWidthFn& width = {});

// ---- links of an HTML page shown as text ----

struct ViewerLink {
    std::int64_t start = 0;
    std::int64_t length = 0;
};
// -1 when the link ends before the line, 1 when it starts after the line's end, else 0 with the
// part inside the line (a part of length 0 counts as -1).
int ClipLinkToLine(std::int64_t lineStart, std::int64_t lineLength, const ViewerLink& link,
                   std::int64_t& partStart, std::int64_t& partLength);
// The first link that ends after `position`; links.size() when none.
std::size_t FirstLinkAtOrAfter(const std::vector<ViewerLink>& links, std::int64_t position);
// The link under `position`, or -1.
int LinkAtPosition(const std::vector<ViewerLink>& links, std::int64_t position);

}  // namespace kvviewer
