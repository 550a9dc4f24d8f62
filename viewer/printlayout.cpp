/*
 * Divides a list into pages and sheets and draws them through GDI, on the printer itself or on
 * another target that borrows the printer's text widths. All results are kept in one TPrintLayout,
 * in tenths of a millimetre, and each stage reads what the one before it stored. So the order is
 * ComputePageGeometry for paper and margins, ComputeLineMetrics for font and line height, then
 * Paginate for columns, page starts and sheets. A changed margin, font or list makes the later
 * stages stale. DrawHeader and DrawLogicalPage then work from these results, taking distances that
 * grow down the page and negating them just before the GDI call.
 */
#include "viewer/printlayout.h"

#include <QDate>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/datetime.h"
#include "foundation/smallsvc.h"
#include "foundation/startconfig.h"
#include "panels/paneldraw.h"
#include "viewer/listerfont.h"

namespace {

constexpr BYTE kDirectory = 0x10;
constexpr BYTE kPrintTextLine = 0x40;  // ExtFlags of the print list's header and summary lines

// The printer's metric page: tenths of a millimetre.
void MetricMode(HDC printer)
{
    SetMapMode(printer, MM_LOMETRIC);
}

// The origin is converted along with the point and subtracted, so a shifted window or viewport
// origin cancels out. The absolute value is needed because a device distance down the page becomes
// a negative y in the metric mode.
POINT DeviceToPage(HDC printer, POINT device)
{
    POINT p[2] = {{0, 0}, device};
    DPtoLP(printer, p, 2);
    return POINT{std::abs(p[1].x - p[0].x), std::abs(p[1].y - p[0].y)};
}

// Measures with whatever font is selected in the printer context and in its current map mode, so
// callers run inside WithListFont after the metric mode has been set.
int Width(HDC printer, const std::string& text)
{
    SIZE size;
    GetTextExtentPoint(printer, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

bool IsTextLine(const tfileitem& e)
{
    return (e.ExtFlags & kPrintTextLine) != 0;
}

bool IsDirectory(const tfileitem& e)
{
    return (e.Attr & kDirectory) != 0;
}

std::string SizeText(const TPrintLayout& l, const tfileitem& e)
{
    // A directory whose size is not zero falls through and shows that size as a number.
    if (IsDirectory(e) && e.Size() == 0)
        return "<DIR>  ";
    char text[64] = "";
    if (l.Kind == kPrintCompare)
        FormatThousands64(static_cast<std::int64_t>(e.Size()), text);
    else
        FormatFileSize64(e.Size(), text, SizeStyle);
    return text;
}

std::string SizeTextOf(const TPrintLayout& l, std::uint64_t size)
{
    char text[64] = "";
    if (l.Kind == kPrintCompare)
        FormatThousands64(static_cast<std::int64_t>(size), text);
    else
        FormatFileSize64(size, text, SizeStyle);
    return text;
}

// The four-digit year widens the text, so the flag used for measuring the date column has to match
// the one used for drawing it.
std::string DateText(DWORD packed, bool fourDigitYear)
{
    char date[32] = "", time[32] = "";
    FormatDosDate(packed, date, fourDigitYear);
    FormatDosTime(packed, time, false);
    return std::string(date) + " " + time;
}

// A name without a backslash is returned whole, and one that ends in a backslash gives an empty
// string.
std::string LastPart(const std::string& name)
{
    const size_t slash = name.find_last_of('\\');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Tree entries carry their depth in Time, not a date, and it is read as a signed number.
int TreeLevel(const tfileitem& e)
{
    return static_cast<int>(static_cast<std::int32_t>(e.Time));
}

// The text an entry shows in the name column.
std::string ShownName(const TPrintLayout& l, int index, const tfileitem& e)
{
    // Entry 0 of a tree is its root and shows the whole header path without brackets; the entries
    // below it show just their last path part.
    if (l.Kind == kPrintTree) {
        if (index == 0)
            return l.HeaderPath;
        std::string name = LastPart(e.Name);
        return DirBrackets ? "[" + name + "]" : name;
    }
    if (IsDirectory(e) && !IsTextLine(e) && DirBrackets && e.Name != "..")
        return "[" + e.Name + "]";
    return e.Name;
}

// Level 0 is already indented by one line height, which leaves room for its connector. With a line
// height of 40, level 2 starts at 120, exactly where the horizontal stroke of DrawTreeLines ends.
int Indent(const TPrintLayout& l, int index, const tfileitem& e)
{
    return l.Kind == kPrintTree && index > 0 ? l.LineHeight * (TreeLevel(e) + 1) : 0;
}

// The free part of the size column beside an entry.
int FreeSizeSpace(const TPrintLayout& l, HDC printer, const tfileitem& e)
{
    // Sizes are right-aligned, so the blank part lies on the left, next to the name, and a long
    // name may run into it.
    return l.Kind == kPrintFull ? l.SizeWidth - Width(printer, SizeText(l, e)) : 0;
}

// The longest prefix (whole UTF-8 characters) narrower than width.
std::string PrefixNarrowerThan(HDC printer, const std::string& text, int width)
{
    size_t cut = 0;
    size_t i = 0;
    while (i < text.size()) {
        size_t next = i + 1;
        // UTF-8 continuation bytes have the form 10xxxxxx; stepping over them keeps a cut from
        // falling inside a character.
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
            ++next;
        // The test is strict, so a prefix exactly as wide as the limit is refused. If even the
        // first character does not fit, the result is empty.
        if (Width(printer, text.substr(0, next)) >= width)
            break;
        cut = next;
        i = next;
    }
    return text.substr(0, cut);
}

// Cut with ".." when the text is not narrower than width.
std::string CutToFit(HDC printer, const std::string& text, int width)
{
    if (Width(printer, text) < width)
        return text;
    // The room for the dots is taken off first. When width leaves no room for a character beside
    // them, the result is the two dots alone.
    return PrefixNarrowerThan(printer, text, width - Width(printer, "..")) + "..";
}

// Gives the entry's line count and, in measured, its indented name width. Ordinary entries pass
// the same test as in DrawName, so paging and drawing agree on the height. With NameWidth 600 and
// 80 free in the size column, a name 650 wide takes one line and one 690 wide takes two.
int LinesOf(const TPrintLayout& l, HDC printer, int index, const tfileitem& e, int& measured)
{
    const std::string name = ShownName(l, index, e);
    measured = Indent(l, index, e) + Width(printer, name);
    if (measured <= l.NameWidth)
        return 1;
    if (l.Kind == kPrintFull && !IsTextLine(e) && measured <= l.NameWidth + FreeSizeSpace(l, printer, e))
        return 1;
    return 2;
}

// Text at a page distance: the metric page's y grows upwards. On a target other than the printer
// each character is placed by the printer's widths, so that the preview breaks lines and columns
// as the printer does.
void PutText(HDC target, HDC printer, int x, int y, const std::string& text)
{
    // The printer's own spacing is the reference here, so the text goes out in one call.
    if (target == printer) {
        TextOut(target, x, -y, text.c_str(), static_cast<int>(text.size()));
        return;
    }
    size_t i = 0;
    while (i < text.size()) {
        size_t next = i + 1;
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
            ++next;
        // The position comes from the width of the whole text before the character, so rounding
        // errors of single characters do not add up along the line.
        const int at = x + Width(printer, text.substr(0, i));
        TextOut(target, at, -y, text.c_str() + i, static_cast<int>(next - i));
        i = next;
    }
}

void PutRight(HDC target, HDC printer, int right, int y, const std::string& text)
{
    PutText(target, printer, right - Width(printer, text), y, text);
}

void Line(HDC dc, int x1, int y1, int x2, int y2)
{
    MoveTo(dc, x1, -y1);
    LineTo(dc, x2, -y2);
}

}  // namespace

// The wide parameter lets a large computed value arrive intact and be limited before it is
// narrowed: -5 becomes 0 and 40000 becomes 32767.
int ClampMargin(long long tenths)
{
    return static_cast<int>(std::clamp<long long>(tenths, 0, 32767));
}

// Derives the margins that can really be printed and the text area from the settings. It leaves
// Settings untouched and writes the result to Effective, so a later call with another printer
// starts again from the wanted values.
void ComputePageGeometry(TPrintLayout& l, HDC printer)
{
    MetricMode(printer);
    POINT offset{0, 0}, paper{0, 0};
    l.OffsetX = l.OffsetY = 0;
    // The escape returns a positive value when the driver answers it. Otherwise both offsets stay
    // 0 and the printable area is taken to begin at the paper's edge.
    if (Escape(printer, GETPRINTINGOFFSET, 0, nullptr, &offset) > 0) {
        const POINT o = DeviceToPage(printer, offset);
        l.OffsetX = o.x;
        l.OffsetY = o.y;
    }
    if (Escape(printer, GETPHYSPAGESIZE, 0, nullptr, &paper) > 0) {
        const POINT p = DeviceToPage(printer, paper);
        l.PaperWidth = p.x;
        l.PaperHeight = p.y;
    } else {
        // HORZSIZE and VERTSIZE are in whole millimetres, hence the factor 10.
        l.PaperWidth = GetDeviceCaps(printer, HORZSIZE) * 10;
        l.PaperHeight = GetDeviceCaps(printer, VERTSIZE) * 10;
    }
    const POINT printable = DeviceToPage(printer, POINT{GetDeviceCaps(printer, HORZRES), GetDeviceCaps(printer, VERTRES)});
    l.PrintableWidth = printable.x;
    l.PrintableHeight = printable.y;
    // The ratio is kept away from zero and from a division by zero: a missing width or height
    // gives 1.0.
    l.Aspect = l.PaperWidth == 0 ? 1.0 : std::abs(static_cast<double>(l.PaperHeight) / l.PaperWidth);
    if (l.Aspect == 0.0)
        l.Aspect = 1.0;
    const TPrintMargins& s = l.Settings;
    TPrintMargins& e = l.Effective;
    // A margin cannot be smaller than the strip the printer leaves blank, and the text cannot
    // begin above the header. With Settings.Left 20 and OffsetX 42, Effective.Left becomes 42.
    e.Header = std::max(s.Header, l.OffsetY);
    e.Top = std::max(s.Top, e.Header);
    e.Left = std::max(s.Left, l.OffsetX);
    // The blank strip on the right is what remains of the paper: width 2100, printable 2016 and
    // offset 42 leave 42. The bottom is worked out the same way.
    e.Right = std::max(s.Right, l.PaperWidth - l.PrintableWidth - l.OffsetX);
    e.Bottom = std::max(s.Bottom, l.PaperHeight - l.PrintableHeight - l.OffsetY);
    // Margins count from the paper's edge, but text positions count from the printable area's
    // corner, so the offset is taken off. A left margin of 200 with offset 42 gives TextX 158.
    l.TextX = e.Left - l.OffsetX;
    l.TextY = e.Top - l.OffsetY;
    l.TextWidth = std::min(l.PaperWidth - e.Right - e.Left, l.PrintableWidth + l.OffsetX - e.Left);
    l.TextHeight = std::min(l.PaperHeight - e.Top - e.Bottom, l.PrintableHeight - l.TextY);
}

void ComputeLineMetrics(TPrintLayout& l, HDC printer, const std::string& fontSpec)
{
    MetricMode(printer);
    HFONT font = CreateListerFont(5, fontSpec.c_str(), true);
    // The font's description is kept, not its handle. The drawing and measuring functions create a
    // font from it when they need one and delete it again.
    GetObject(font, sizeof l.ListFont, &l.ListFont);
    FreeListerFont(font);
    // GDI uses a negative lfHeight for a character height, so the sign is dropped. Zero is
    // replaced because the height is a divisor further down.
    l.LineHeight = std::abs(l.ListFont.lfHeight);
    if (l.LineHeight == 0)
        l.LineHeight = 100;
    // The list moves down when a header line would run into it. With Header 100, Top 120 and line
    // height 40, 120 - 40 is less than 100, so the first line starts at 140 and the usable height
    // shrinks by 20.
    l.FirstLineTop = l.Effective.Top;
    if (!l.HeaderText.empty() && l.Effective.Top - l.LineHeight < l.Effective.Header)
        l.FirstLineTop = l.Effective.Header + l.LineHeight;
    l.UsableHeight = l.TextHeight + l.Effective.Top - l.FirstLineTop;
    // At least one line per page, also when the font is larger than the page.
    l.LinesPerPage = std::max(1, l.UsableHeight / l.LineHeight);
}

namespace {

// Runs a function with the list font selected into the printer context.
template <class F>
void WithListFont(const TPrintLayout& l, HDC printer, F f)
{
    const HFONT font = CreateFontIndirect(&l.ListFont);
    const HGDIOBJ old = SelectObject(printer, font);
    f();
    // A font must not be deleted while a context still has it selected, so the old one goes back
    // first.
    SelectObject(printer, old);
    DeleteObject(font);
}

// Expects the list font in the printer context. Brief and tree lists have no further columns, so
// their names get the whole text width.
void MeasureColumns(TPrintLayout& l, HDC printer)
{
    l.Gap = Width(printer, "  ");
    l.SizeWidth = l.DateWidth = l.AttrWidth = l.FixedWidth = 0;
    if (l.Kind != kPrintFull && l.Kind != kPrintCompare) {
        l.NameWidth = l.TextWidth;
        return;
    }
    // This starting value gives the size column a minimum width, also when the list is empty or
    // holds small files.
    std::uint64_t largest = SizeStyle >= 2 && l.Kind != kPrintCompare ? 1073741824ull : 1000000ull;
    for (int i = 0; i < l.List->Count(); ++i) {
        const tfileitem& e = *l.List->At(i);
        largest = std::max(largest, e.Size());
        // Synchronize entries hold a second size for the right side, in two 32-bit halves. It
        // shares the column width with the left one and so has to be counted too.
        if (const auto* c = dynamic_cast<const tCompareFileItem*>(&e))
            largest = std::max(largest, (static_cast<std::uint64_t>(c->RightSizeHigh) << 32) | c->RightSizeLow);
    }
    l.SizeWidth = std::max(Width(printer, SizeTextOf(l, largest)), Width(printer, "<DIR>  "));
    // The date column takes its width from this one sample, not from the dates in the list.
    const DWORD sample = (0x069Fu << 16) | 0x6BC7u;
    l.DateWidth = Width(printer, DateText(sample, ShowCentury && l.Kind != kPrintCompare));
    l.AttrWidth = Width(printer, "aaaa");
    // A one-line compare row has seven gaps: two in each half and three around the symbol. Five
    // are in FixedWidth and two are taken off below. With TextWidth 1700, gap 20, size 200 and
    // date 250, a block is 490, FixedWidth is 1000 and each name gets (1700 - 1000 - 40) / 2 =
    // 330.
    const int block = l.SizeWidth + l.Gap + l.DateWidth + l.Gap;
    l.FixedWidth = l.Kind == kPrintFull ? block + l.AttrWidth : 2 * block + l.Gap;
    l.NameWidth = l.TextWidth - l.FixedWidth - 2 * l.Gap;
    if (l.Kind == kPrintCompare)
        l.NameWidth /= 2;
}

// Records the index of the first entry of each page; an entry is not split between pages. With
// three lines per page and entries of 1, 2 and 1 lines, the third would be line four, so
// PageStarts becomes 0, 2.
void PaginateLines(TPrintLayout& l, HDC printer)
{
    int lines = 0;
    for (int i = 0; i < l.List->Count(); ++i) {
        const tfileitem& e = *l.List->At(i);
        int measured = 0;
        const int n = LinesOf(l, printer, i, e, measured);
        // A text line in a full list may run across the size, date and attribute columns. Their
        // width is taken off here because Paginate adds it again to the column width.
        l.WidestName = std::max(l.WidestName, measured - (l.Kind == kPrintFull && IsTextLine(e) ? l.FixedWidth : 0));
        if (i == 0 || lines + n > l.LinesPerPage) {
            l.PageStarts.push_back(i);
            lines = 0;
        }
        lines += n;
    }
}

// First tests how many rows fit on one line with the name width from MeasureColumns, then picks
// one row height for the whole list and pages by a fixed number of entries.
void PaginateCompare(TPrintLayout& l, HDC printer)
{
    const int count = l.List->Count();
    int fitting = 0;
    for (int i = 0; i < count; ++i) {
        const auto* c = dynamic_cast<const tCompareFileItem*>(l.List->At(i));
        const std::string left = LastPart(l.List->At(i)->Name);
        // An empty right name means that both sides have the same name.
        const std::string right = c != nullptr && !c->RightName.empty() ? LastPart(c->RightName) : left;
        const int lw = Width(printer, left), rw = Width(printer, right);
        l.WidestLeftName = std::max(l.WidestLeftName, lw);
        l.WidestRightName = std::max(l.WidestRightName, rw);
        l.WidestName = std::max(l.WidestName, lw);
        const int freeSpace = l.SizeWidth - Width(printer, SizeText(l, *l.List->At(i)));
        if (rw <= l.NameWidth && (lw <= l.NameWidth || lw <= l.NameWidth + freeSpace))
            ++fitting;
    }
    // Fewer than 80 % of the rows on one line: every row takes two.
    l.TwoLineRows = count == 0 || fitting * 5 < count * 4;
    // Left and right now stand on separate lines, so a name shares its line with a single size and
    // date block. With the widths 200 and 250 and gap 20, it gets 1700 - 490 = 1210.
    if (l.TwoLineRows)
        l.NameWidth = l.TextWidth - (l.SizeWidth + l.Gap + l.DateWidth + l.Gap);
    const int perEntry = l.TwoLineRows ? 2 : 1;
    // A leftover line stays blank: 45 lines hold 22 two-line rows. The minimum of one keeps the
    // loop below advancing.
    const int perPage = std::max(1, l.LinesPerPage / perEntry);
    // An empty list still passes once and gets one page.
    for (int i = 0; i < std::max(count, 1); i += perPage)
        l.PageStarts.push_back(i);
}

}  // namespace

// Needs the text width from ComputePageGeometry and the lines per page from ComputeLineMetrics.
// Without a list it leaves one empty page, so a sheet count of zero cannot occur.
void Paginate(TPrintLayout& l, HDC printer)
{
    MetricMode(printer);
    l.PageStarts.clear();
    l.WidestName = l.WidestRightName = l.WidestLeftName = 0;
    l.TwoLineRows = false;
    if (l.List == nullptr) {
        l.PageStarts = {0, 0};
        l.LogicalPages = l.Sheets = l.ColumnsPerSheet = 1;
        return;
    }
    WithListFont(l, printer, [&] {
        MeasureColumns(l, printer);
        if (l.Kind == kPrintCompare)
            PaginateCompare(l, printer);
        else
            PaginateLines(l, printer);
    });
    if (l.PageStarts.empty())
        l.PageStarts.push_back(0);
    l.LogicalPages = static_cast<int>(l.PageStarts.size());
    // The closing entry is the list's length, so the last page finds its end in the same way as
    // the others.
    l.PageStarts.push_back(l.List->Count());
    l.ColumnWidth = l.WidestName + l.FixedWidth;
    if (l.Kind == kPrintFull)
        l.ColumnWidth += l.Gap;
    if (l.Kind == kPrintCompare)
        l.ColumnWidth += 2 * l.Gap + l.WidestLeftName;
    l.ColumnsPerSheet = 1;
    // Each further column needs its own width and a gap. With TextWidth 1700, column width 500 and
    // gap 20, the rest goes from 1180 to 660 to 140, which makes three columns.
    int rest = l.TextWidth - l.ColumnWidth - l.Gap;
    while (l.ColumnWidth > 0 && rest >= l.ColumnWidth) {
        ++l.ColumnsPerSheet;
        rest -= l.ColumnWidth + l.Gap;
    }
    // Taken before the columns are spread, so frames and cut names keep the natural width and do
    // not reach into the added space. In the example the spreading then adds 140 / 2 = 70 to
    // ColumnWidth.
    l.ColumnLimit = std::min(l.ColumnWidth, l.PrintableWidth);
    if (l.ColumnsPerSheet > 1 && rest > 0)
        l.ColumnWidth += rest / (l.ColumnsPerSheet - 1);
    // Rounds up, so a partly filled sheet counts: 7 logical pages in 3 columns make 3 sheets.
    l.Sheets = (l.LogicalPages + l.ColumnsPerSheet - 1) / l.ColumnsPerSheet;
}

// Pages count from 1, and the second index is one past the last entry. A page out of range gives
// an empty span, so drawing it does nothing.
std::pair<int, int> PageEntries(const TPrintLayout& l, int page)
{
    if (page < 1 || page > l.LogicalPages || static_cast<int>(l.PageStarts.size()) <= page)
        return {0, 0};
    return {l.PageStarts[static_cast<size_t>(page - 1)], l.PageStarts[static_cast<size_t>(page)]};
}

// Replaces the percent codes: on sheet 2 of 5, "%p/%t" gives "2/5". An unknown code disappears
// together with its letter, and a single percent sign at the end is dropped.
std::string FormatHeaderText(const TPrintLayout& l, int sheet)
{
    std::string out;
    const std::string& t = l.HeaderText;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] != '%') {
            out += t[i];
            continue;
        }
        if (++i >= t.size())
            break;
        char text[32] = "";
        switch (t[i]) {
        case 'p': out += std::to_string(sheet); break;
        case 't': out += std::to_string(l.Sheets); break;
        case 'd': out += l.HeaderPath; break;
        case 'D': {
            // Today as a date value: days since 30 December 1899.
            FormatDateValue(static_cast<double>(QDate(1899, 12, 30).daysTo(QDate::currentDate())), text);
            out += text;
            break;
        }
        case 'T': out += QLocale().toString(QTime::currentTime(), QLocale::LongFormat).toStdString(); break;
        case '%': out += '%'; break;
        default: break;
        }
    }
    return out.substr(0, 258);
}

void DrawHeader(const TPrintLayout& l, HDC target, HDC printer, int sheet, int x, int y)
{
    if (l.HeaderText.empty())
        return;
    const std::string text = FormatHeaderText(l, sheet);
    WithListFont(l, printer, [&] {
        const HFONT font = CreateFontIndirect(&l.ListFont);
        // The printer context already has the font from WithListFont. Another target needs it
        // selected as well, through a second handle.
        const HGDIOBJ old = target == printer ? 0 : SelectObject(target, font);
        SetBkMode(target, TRANSPARENT);
        const int width = Width(printer, text);
        // Centred over the text area: with TextWidth 1700, a text 500 wide starts 600 to the right
        // of x.
        PutText(target, printer, x + (l.TextWidth - width) / 2, y, text);
        if (target != printer)
            SelectObject(target, old);
        DeleteObject(font);
    });
}

namespace {

// Bit j of SizeLow tells whether the branch at level j goes on below this row. At level 2 with
// bits 001, column 0 gets a full vertical line, column 1 stays empty, and column 2 gets a half
// line that turns towards the name.
void DrawTreeLines(const TPrintLayout& l, HDC target, const tfileitem& e, int x, int y)
{
    const int level = TreeLevel(e);
    const DWORD bits = e.SizeLow;
    const int h = l.LineHeight;
    for (int j = 0; j < level && j < 32; ++j)
        if (bits & (1u << j))
            Line(target, x + h / 2 + j * h, y, x + h / 2 + j * h, y + h);
    const int at = x + h / 2 + level * h;
    // A clear bit at the entry's own level ends the branch at mid-height. The level is tested
    // first because shifting a 32-bit value by 32 or more is undefined.
    if (level < 32 && (bits & (1u << level)) == 0)
        Line(target, at, y, at, y + h / 2);
    else
        Line(target, at, y, at, y + h);
    Line(target, at, y + h / 2, x + h * (level + 1), y + h / 2);
}

// A name on one line, or broken onto two, the second cut with "..".
int DrawName(const TPrintLayout& l, HDC target, HDC printer, const std::string& name, int x, int y, int nameWidth,
             int freeSpace)
{
    const int width = Width(printer, name);
    if (width <= nameWidth || width <= nameWidth + freeSpace) {
        PutText(target, printer, x, y, name);
        return 1;
    }
    const std::string first = PrefixNarrowerThan(printer, name, l.TextWidth - (x - l.TextX));
    const std::string second = CutToFit(printer, name.substr(first.size()), nameWidth);
    PutText(target, printer, x, y, first);
    PutText(target, printer, x, y + l.LineHeight, second);
    return 2;
}

void DrawCompareRow(TPrintLayout& l, HDC target, HDC printer, const tfileitem& e, int x, int y)
{
    const auto* c = dynamic_cast<const tCompareFileItem*>(&e);
    const int rowHeight = l.LineHeight * (l.TwoLineRows ? 2 : 1);
    // GDI draws dotted lines only with a pen one device pixel wide, which width 0 gives in
    // whatever map mode is set.
    const HPEN pen = CreatePen(PS_DOT, 0, 0);
    const HGDIOBJ oldPen = SelectObject(target, pen);
    // Presence 0 is a heading across the whole row, 1 is left only, 2 right only and 3 both sides.
    // An entry of another type is drawn as left only.
    const BYTE presence = c != nullptr ? c->Presence : 1;
    if (presence == 0) {
        const HBRUSH grey = CreateSolidBrush(static_cast<DWORD>(RGB(224, 224, 224)));
        const HGDIOBJ oldBrush = SelectObject(target, grey);
        Rectangle(target, x, -y, x + l.ColumnLimit, -(y + rowHeight));
        SelectObject(target, oldBrush);
        DeleteObject(grey);
        PutText(target, printer, x, y, CutToFit(printer, e.Name, l.ColumnLimit));
    } else {
        Line(target, x, y, x + l.ColumnLimit, y);
        Line(target, x, y + rowHeight, x + l.ColumnLimit, y + rowHeight);
        const std::string leftName = LastPart(e.Name);
        int at = x;
        if (presence == 1 || presence == 3) {
            PutText(target, printer, at, y, CutToFit(printer, leftName, l.NameWidth));
            at += l.NameWidth + l.Gap;
            PutRight(target, printer, at + l.SizeWidth, y, SizeText(l, e));
            at += l.SizeWidth + l.Gap;
            PutText(target, printer, at, y, DateText(e.Time, false));
            at += l.DateWidth;
        } else {
            // Moves as far as the filled left half would, so the symbol and the right half stay in
            // their columns.
            at += l.NameWidth + l.Gap + l.SizeWidth + l.Gap + l.DateWidth;
        }
        const int space = 3 * l.Gap;
        if (c != nullptr && (c->Newer != 0 || presence == 3)) {
            static const HBITMAP symbols = CompareSymbolsBitmap();
            // The symbol is a square at most two gaps wide and four fifths of a line high. Gap 20
            // and line height 40 give min(40, 32) = 32, placed 14 into the space of 60 and 4 below
            // the top of the line.
            const int side = std::max(1, std::min(2 * l.Gap, l.LineHeight * 8 / 10));
            // The height is negative because the image extends downwards while y grows upwards.
            StretchBitmap(target, at + (space - side) / 2, -(y + (l.LineHeight - side) / 2), side, -side, symbols,
                          CompareSymbolCell(*c) * 30, 0, 30, 30);
        }
        int ry = y;
        if (l.TwoLineRows) {
            ry += l.LineHeight;
            // On the second line the right half is set against the right edge, with room for the
            // widest right name. With a printable width of 2016, that name 500, gap 20, size 200
            // and date 250, it starts at 1026.
            at = std::max(l.Gap, l.PrintableWidth - l.WidestRightName - l.Gap - l.SizeWidth - l.Gap - l.DateWidth);
            at += x - l.TextX;
        } else {
            at += space;
        }
        if (c != nullptr && (presence == 2 || presence == 3)) {
            PutText(target, printer, at, ry, DateText(c->RightTime, false));
            at += l.DateWidth + l.Gap;
            const std::uint64_t rightSize = (static_cast<std::uint64_t>(c->RightSizeHigh) << 32) | c->RightSizeLow;
            PutRight(target, printer, at + l.SizeWidth, ry, SizeTextOf(l, rightSize));
            at += l.SizeWidth + l.Gap;
            const std::string rightName = c->RightName.empty() ? leftName : LastPart(c->RightName);
            PutText(target, printer, at, ry, CutToFit(printer, rightName, l.NameWidth));
        }
    }
    SelectObject(target, oldPen);
    DeleteObject(pen);
}

}  // namespace

// x and y are the page's top left corner as page distances, and clip uses the same downward
// distances. A null clip draws all entries of the page.
void DrawLogicalPage(TPrintLayout& l, HDC target, HDC printer, int page, int x, int y, const RECT* clip)
{
    const auto [first, end] = PageEntries(l, page);
    WithListFont(l, printer, [&] {
        const HFONT font = CreateFontIndirect(&l.ListFont);
        const HGDIOBJ old = target == printer ? 0 : SelectObject(target, font);
        SetBkMode(target, TRANSPARENT);
        const HPEN treePen = CreatePen(PS_SOLID, 2, 0);
        int at = y;
        // The abort flag counts only during a print run and is read before each entry, so a
        // cancelled page stops between two rows.
        for (int i = first; i < end && !(l.Printing && l.AbortRequested); ++i) {
            const tfileitem& e = *l.List->At(i);
            const int lines = l.Kind == kPrintCompare ? (l.TwoLineRows ? 2 : 1) : 0;
            // An entry may take two lines, so one that starts above the clip can still reach into
            // it. With the top at 500 and line height 40, an entry at 430 reaches 510 and is
            // drawn.
            const bool visible = clip == nullptr || (at + 2 * l.LineHeight >= clip->top && at <= clip->bottom);
            if (l.Kind == kPrintCompare) {
                if (visible)
                    DrawCompareRow(l, target, printer, e, x, at);
                at += lines * l.LineHeight;
            } else if (!visible) {
                int measured = 0;
                // A skipped entry is still measured, or the visible ones below it would move up.
                at += LinesOf(l, printer, i, e, measured) * l.LineHeight;
            } else {
                int nameX = x;
                if (l.Kind == kPrintTree && i > 0) {
                    const HGDIOBJ oldPen = SelectObject(target, treePen);
                    DrawTreeLines(l, target, e, x, at);
                    SelectObject(target, oldPen);
                    nameX = x + Indent(l, i, e);
                }
                const bool fullLine = l.Kind == kPrintFull && IsTextLine(e);
                const int nameWidth = fullLine ? l.ColumnLimit : l.NameWidth - (nameX - x);
                const int freeSpace = fullLine ? 0 : FreeSizeSpace(l, printer, e);
                const int n = DrawName(l, target, printer, ShownName(l, i, e), nameX, at, nameWidth, freeSpace);
                if (l.Kind == kPrintFull && !fullLine) {
                    // The columns follow the widest name found, not the widest allowed. If that is
                    // 400 of a possible 1110, with gap 20, the size column starts at x + 420.
                    const int x2 = x + std::min(l.WidestName, l.NameWidth) + l.Gap;
                    PutRight(target, printer, x2 + l.SizeWidth, at, SizeText(l, e));
                    PutText(target, printer, x2 + l.SizeWidth + l.Gap, at, DateText(e.Time, ShowCentury));
                    PutText(target, printer, x2 + l.SizeWidth + l.Gap + l.DateWidth + l.Gap, at,
                            FormatAttributes(e, false, false));
                }
                at += n * l.LineHeight;
            }
            // Runs after each entry while printing, so that a cancel can be noticed before the
            // next one.
            if (l.Printing && l.PumpMessages != nullptr)
                l.PumpMessages();
        }
        DeleteObject(treePen);
        if (target != printer)
            SelectObject(target, old);
        DeleteObject(font);
    });
}

// Scales the whole paper onto the client area. With paper 2100 by 2970 and a client area of 420 by
// 594, the page point (1000, -1000) lands on pixel (200, 200). The mode is set first because GDI
// ignores extents in the fixed modes, and the minimum of 1 avoids a zero extent.
void SetupPreviewMapping(const TPrintLayout& l, HDC preview, int clientWidth, int clientHeight)
{
    SetMapMode(preview, MM_ANISOTROPIC);
    SetWindowExt(preview, std::max(1, l.PaperWidth), std::max(1, l.PaperHeight));
    // Page distances are drawn at negative y, as on the printer's metric page.
    SetViewportExt(preview, std::max(1, clientWidth), -std::max(1, clientHeight));
    SetWindowOrg(preview, 0, 0);
    SetViewportOrg(preview, 0, 0);
}

// A chosen action comes before Newer, and Newer before Detail. Detail is read as signed, so a
// stored 0xFF is -1 and gives cell 6.
int CompareSymbolCell(const tCompareFileItem& c)
{
    if (c.Action == 2)
        return 0;
    if (c.Action == 1)
        return 1;
    if (c.Action == 4)
        return 7;
    if (c.Newer != 0)
        return 2;
    const auto detail = static_cast<signed char>(c.Detail);
    if (detail >= 2)
        return 3;
    if (detail == 1)
        return 4;
    if (detail == 0)
        return 5;
    return 6;
}

// Prefers the bitmap in the program's resources. If it is missing, a drawn strip is registered
// under the same name, so later calls find it at the first attempt.
HBITMAP CompareSymbolsBitmap()
{
    HBITMAP b = LoadBitmap(kvgdi::ProgramInstance, "cmpbmpsprn");
    if (b != 0)
        return b;
    // Our own strip: copy left, copy right, newer, same (a bigger difference), same date and
    // size, same, line ends only, delete.
    QImage strip(8 * 30, 30, QImage::Format_RGB32);
    strip.fill(Qt::white);
    QPainter p(&strip);
    QFont f;
    f.setPixelSize(22);
    f.setBold(true);
    p.setFont(f);
    // The order has to match the numbers from CompareSymbolCell, and the cell width of 30 has to
    // match the source rectangle in DrawCompareRow.
    const char* const symbols[8] = {"\u2190", "\u2192", "\u2260", "\u2248", "=", "=", "\u223C", "\u00D7"};
    for (int i = 0; i < 8; ++i)
        p.drawText(QRect(i * 30, 0, 30, 30), Qt::AlignCenter, QString::fromUtf8(symbols[i]));
    // The painter has to finish before the image it draws on is handed over.
    p.end();
    kvgdi::RegisterBitmapResource("cmpbmpsprn", strip);
    return LoadBitmap(kvgdi::ProgramInstance, "cmpbmpsprn");
}
