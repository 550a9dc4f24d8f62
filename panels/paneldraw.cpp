// Panel drawing.
#include "panels/paneldraw.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "foundation/datetime.h"
#include "foundation/entrynames.h"
#include "foundation/fileio.h"
#include "foundation/filelistbox.h"
#include "foundation/general.h"
#include "foundation/layoutcfg.h"
#include "foundation/mainport.h"
#include "foundation/registrations.h"
#include "foundation/panelaccess.h"
#include "foundation/masks.h"
#include "foundation/smallsvc.h"
#include "foundation/startconfig.h"
#include "foundation/startup.h"
#include "panels/columnfit.h"
#include "panels/fileicons.h"
#include "panels/treefile.h"
#include "platform/vcl/controls.h"

// Draws the rows of a file panel and its status line, and lays out the column header above them.
// DrawPanelItem turns a draw request and the panel's state into a TRow, then either moves the
// cursor frame with DrawFocusOnly or paints everything with DrawFullRow, which calls
// DrawFullColumns for size, date and attributes. Both panels share the column stops in
// PanelMetrics; LayoutPanelHeader shifts and fits them, and the rows use them as offsets from
// their left edge. Entry colours are cached in the entries until ForgetCachedColors resets them.
int PanelFormWidth = 0;

// ---- helpers ----

namespace {

// The special sizes count only while SizeHigh is 0. A file with SizeHigh 1 and SizeLow 0xFFFFFFFF
// is formatted as an ordinary size.
constexpr std::uint32_t kNoSize = 0xFFFFFFFFu;
constexpr std::uint32_t kHiddenSize = 0xFFFFFFFEu;
constexpr DWORD kNoTime = 0xFFFFFFFFu;
constexpr DWORD kHiddenTime = 0xFFFFFFFEu;

// One row's drawing state.
struct TRow {
    PanelSide side = 0;
    const TPanelState* panel = nullptr;
    const tfileitem* entry = nullptr;
    TCanvas* canvas = nullptr;
    TRect rect{};
    bool status = false;
    bool brief = false;     // name-only style
    bool full = false;      // size, date and attribute columns
    bool pictures = false;
    bool remote = false;
    bool archive = false;
    bool selected = false;
    bool focused = false;
    // Copied from ResultListMark, but 0 for the status line. The value 2 adds the folder after the
    // name and, in two sort modes, the dotted lines between groups.
    BYTE mark = 0;
    TColor back = 0;
    TColor fore = 0;
    // Filled by DrawFullRow; SizeRoom and DrawFullColumns depend on it, so it must be set before
    // either is called.
    std::string size;  // the size column's text, as it fits the row (FittedSizeText)
};

// The lower bound of 1 keeps the offsets built on this unit from collapsing to zero.
int AverageCharWidth(const TCanvas& canvas) { return std::max(1, canvas.TextWidth("x")); }

// A zero handle is ruled out first, since it would match a ListWindow that is still 0.
PanelSide SideOfWindow(HWND window) { return window != 0 && window == PanelState[1].ListWindow ? LeftPanel : RightPanel; }

bool AllUpperNoBlank(const std::string& s)
{
    // Digits and punctuation pass, and so does an empty string; that lets a name without an
    // extension qualify for lower-casing.
    for (char c : s)
        if (c == ' ' || (c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

bool HoldsMoreThanBlanks(const std::string& s) { return s.find_first_not_of(' ') != std::string::npos; }

// The size text of the size column; empty for a hidden size.
std::string SizeText(const tfileitem& e)
{
    // A directory shows "<DIR>" just while its size is zero; once a size has been stored in the
    // entry, that size is shown.
    if (e.IsDirectory() && e.SizeLow == 0 && e.SizeHigh == 0)
        return "<DIR>";
    // The blanks push the mark left of the edge, as the column is right-aligned. FittedSizeText
    // compares with this exact text, so the two must change together.
    if (e.SizeHigh == 0 && e.SizeLow == kNoSize)
        return "?   ";
    if (e.SizeHigh == 0 && e.SizeLow == kHiddenSize)
        return "";
    char text[48];
    FormatFileSize(e.SizeLow, e.SizeHigh, text, SizeStyle);
    return text;
}

// The size text of a full-view row. A size whose bytes would reach into the aligned extension
// column (and over the row's extension: at most three of its characters, a longer one is cut to
// its room) is written in whole units instead ("1,177 M" for 1,234,567,890 bytes), so that the
// size column never covers the extension or the name.
std::string FittedSizeText(const TRow& row, const std::string& ext)
{
    const tfileitem& e = *row.entry;
    std::string text = SizeText(e);
    // The texts without digits, the views without a separate extension column and the styles from
    // 2 up are left as they are.
    if (!row.full || row.mark != 0 || PanelMetrics.ExtColumn < 0 || SizeStyle >= 2 ||
        text == "<DIR>" || text == "?   " || text.empty())
        return text;
    TCanvas& c = *row.canvas;
    // With SizeEdge 200, ExtColumn 120, an extension 18 wide and a blank of 4, the room is 80 - 22
    // = 58; a size text 65 wide is then replaced by the short form.
    int room = PanelMetrics.SizeEdge - PanelMetrics.ExtColumn;
    if (HoldsMoreThanBlanks(ext))
        room -= c.TextWidth(ext.substr(0, 3)) + c.TextWidth(" ");
    if (c.TextWidth(text) <= room)
        return text;
    char shorter[48];
    FormatFileSize(e.SizeLow, e.SizeHigh, shorter, 2);
    return shorter;
}

// The room the size text takes before the size edge.
int SizeRoom(const TRow& row)
{
    const tfileitem& e = *row.entry;
    // The seven character widths are the same offset at which DrawFullColumns places "<DIR>"; if
    // they differed, a name could run into it.
    if (e.IsDirectory() && e.SizeLow == 0 && e.SizeHigh == 0)
        return 7 * AverageCharWidth(*row.canvas);
    return row.canvas->TextWidth(row.size);
}

TColor EntryColor(const TRow& row)
{
    // Drawing receives the entry as const, but the colour cache is written here. -1 means not yet
    // asked and -2 means that no filter colour applies, so the row's own text colour is used.
    tfileitem& e = const_cast<tfileitem&>(*row.entry);
    // The status line returns before the cache is read or filled, so its colour never ends up in
    // the entry.
    if (row.status)
        return row.fore;
    if (e.CachedColor == -1) {
        if (ColorFiltersOff || !FilterServices().colorFilterColor) {
            e.CachedColor = -2;
        } else {
            e.CachedColor = FilterServices().colorFilterColor(GetPanelFullPath(row.side), e);
        }
    }
    return e.CachedColor == -2 ? row.fore : e.CachedColor;
}

void DrawTreeLinesOf(const TRow& row, TColor penColor)
{
    const tfilecollection& list = *row.panel->FileList;
    const int index = list.CollectionIndexOf(row.entry);
    const tfileitem* next = list.At(index + 1);
    // In the tree view Time holds the entry's depth, not a date. The next entry being deeper means
    // that this one has children listed below it; the last entry has no next one.
    const bool deeper = next != nullptr && next->Time > row.entry->Time;
    row.canvas->Pen.Color = penColor;
    DrawTreeLines(*row.canvas, row.rect, static_cast<int>(row.entry->Time), row.entry->SizeLow, deeper);
}

void DrawPicture(const TRow& row, int x, bool highlighted)
{
    const TMyListBox* list = PanelState[row.side & 1].Controls.List;
    // Before the list box exists, the picture size stands in for the row height.
    const int rowHeight = list != nullptr ? list->ItemHeight() : PanelMetrics.PictureSize;
    DrawEntryIcon(*row.canvas, x, row.rect.top, rowHeight, *row.entry, row.side, highlighted);
}

// The focus-only request: the cursor frame moves without the row being drawn again.
void DrawFocusOnly(TRow& row)
{
    TCanvas& c = *row.canvas;
    const TRect r = row.rect;
    // A selected row may lie on a bar in the mark colour, so the old frame must be wiped with that
    // colour and not with the panel's background.
    const bool barUnder = PanelColors.InverseSelection && row.selected;
    if (BrushForCursor) {
        c.Brush.Style = TBrushStyle::bsSolid;
        c.Brush.Color = barUnder ? PanelColors.MarkColor : row.back;
        // Four strips one pixel wide cover the old frame and leave the text inside untouched.
        c.FillRect(Rect(r.left, r.top, r.right, r.top + 1));
        c.FillRect(Rect(r.left, r.bottom - 1, r.right, r.bottom));
        c.FillRect(Rect(r.left, r.top, r.left + 1, r.bottom));
        c.FillRect(Rect(r.right - 1, r.top, r.right, r.bottom));
    } else {
        c.Brush.Style = TBrushStyle::bsClear;
        c.Pen.Color = barUnder ? PanelColors.MarkColor : row.back;
        c.Rectangle(r.left, r.top, r.right, r.bottom);
    }
    if (row.focused) {
        if (PanelColors.CursorColor >= 0) {
            c.Brush.Style = TBrushStyle::bsClear;
            c.Pen.Color = PanelColors.CursorColor;
            c.Rectangle(r.left, r.top, r.right, r.bottom);
        } else {
            c.DrawFocusRect(r);
        }
    } else {
        // Wiping the frame also cut through the tree lines and the picture at the row's edge, so
        // both are drawn again when the cursor leaves.
        if (row.panel->ViewMode == vmTree)
            DrawTreeLinesOf(row, row.fore);
        if (row.pictures) {
            c.Brush.Style = TBrushStyle::bsSolid;
            c.Brush.Color = barUnder ? PanelColors.MarkColor : row.back;
            c.FillRect(Rect(r.left, r.top, r.left + PanelMetrics.PictureSize + 1, r.bottom));
            DrawPicture(row, r.left + 1, false);
        }
    }
    const int sort = row.panel->FileList->SortMode;
    // The dotted line lies on the bottom pixel row, which the frame has just overwritten, so it is
    // restored in either case.
    if (row.mark == 2 && (sort == smNameOnly || sort == smSize) && (row.entry->UnixMode & 1)) {
        c.Pen.Color = row.fore;
        c.Pen.Style = TPenStyle::psDot;
        c.MoveTo(r.left, r.bottom - 1);
        c.LineTo(r.right, r.bottom - 1);
        c.Pen.Style = TPenStyle::psSolid;
    }
}

// Draws the row's text: selected rows in the mark colour, or bold on a mark colour equal to the
// entry's colour.
void DrawRowText(TCanvas& c, int x, int y, const std::string& text, const TRow& row, TColor color, bool inverted)
{
    c.Brush.Style = TBrushStyle::bsClear;
    // An inverted row already arrives with the text colour for its bar, so the mark colour is not
    // applied to it.
    if (row.selected && !inverted) {
        if (PanelColors.MarkColor == color) {
            c.Font.Color = color;
            c.TextOut(x, y, text);
            // The second pass one pixel to the right makes the text look bold, as the colour alone
            // would not show the selection.
            c.TextOut(x + 1, y, text);
        } else {
            c.Font.Color = PanelColors.MarkColor;
            c.TextOut(x, y, text);
        }
        return;
    }
    c.Font.Color = color;
    c.TextOut(x, y, text);
}

void DrawFullColumns(TRow& row, TColor color, bool inverted)
{
    TCanvas& c = *row.canvas;
    const tfileitem& e = *row.entry;
    const int left = row.rect.left;
    // Centres the text: a row of 20 with text 16 high starts 2 pixels down. Text higher than the
    // row starts at its top instead of above it.
    const int y = row.rect.top + std::max(0, (row.rect.bottom - row.rect.top - c.TextHeight("X")) / 2);
    const int sizeEdge = left + PanelMetrics.SizeEdge;
    const std::string& size = row.size;
    if (size == "<DIR>")
        DrawRowText(c, sizeEdge - 7 * AverageCharWidth(c), y, size, row, color, inverted);
    else if (!size.empty())
        DrawRowText(c, sizeEdge - c.TextWidth(size), y, size, row, color, inverted);
    std::string date;
    // An unknown time shows a question mark, while a hidden time leaves both the date and the
    // attribute column blank.
    if (e.Time == kNoTime) {
        date = "   ?";
    } else if (e.Time != kHiddenTime) {
        char d[32], t[32];
        FormatDosDate(e.Time, d, ShowCentury);
        FormatDosTime(e.Time, t, false);
        date = std::string(d) + " " + t;
    }
    if (!date.empty())
        DrawRowText(c, left + PanelMetrics.DateColumn, y, date, row, color, inverted);
    if (e.Time != kHiddenTime)
        DrawRowText(c, left + PanelMetrics.AttrColumn, y, FormatAttributes(e, row.remote, row.archive), row, color,
                    inverted);
}

void DrawFullRow(TRow& row)
{
    TCanvas& c = *row.canvas;
    const tfileitem& e = *row.entry;
    const TPanelState& p = *row.panel;
    std::string name = PathNamePart(e.Name);
    if (row.status)
        name = row.archive && !p.FileList->NamesHavePaths ? PathNamePart(e.Name) : e.Name;
    else if (row.full && row.mark != 0)
        name = e.Name;
    std::string base = name, ext;
    // The split is at the last dot: "a.tar.gz" gives "a.tar" and "gz". A leading dot does not
    // count, so ".profile" keeps its whole name, and directories are not split.
    if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0 && !e.IsDirectory()) {
        base = name.substr(0, dot);
        ext = name.substr(dot + 1);
    }
    if (!row.remote)
        LowerCase83Name(*p.FileList, e, base, ext, e.Attr, p.ViewMode);
    const TColor entryColor = EntryColor(row);
    TColor textColor = entryColor;
    bool inverted = false;
    c.Brush.Style = TBrushStyle::bsSolid;
    TRect fill = row.rect;
    // The selection wins over the cursor when both would invert the row. The bar must be filled
    // before anything else, since it covers the whole row.
    if (PanelColors.InverseSelection && row.selected) {
        c.Brush.Color = PanelColors.MarkColor;
        textColor = PanelColors.CursorText;
        inverted = true;
    } else if (PanelColors.InverseCursor && row.focused) {
        c.Brush.Color = PanelColors.CursorColor >= 0 ? PanelColors.CursorColor : row.fore;
        textColor = PanelColors.CursorText;
        inverted = true;
    } else {
        c.Brush.Color = row.back;
    }
    c.FillRect(fill);
    int left = row.rect.left;
    if (p.ViewMode == vmTree && !row.status) {
        TRow treeRow = row;
        DrawTreeLinesOf(treeRow, row.focused ? PanelColors.CursorText : row.fore);
        // Each level indents by one row height: with rows of 16 and depth 2 the content starts 16
        // * 3 = 48 further right.
        left += (row.rect.bottom - row.rect.top) * (static_cast<int>(e.Time) + 1);
    }
    int textStart = left + 1;
    if (row.pictures) {
        DrawPicture(row, left + 1, row.focused || inverted);
        textStart = left + PanelMetrics.PictureSize + 2;
    }
    const int y = row.rect.top + std::max(0, (row.rect.bottom - row.rect.top - c.TextHeight("X")) / 2);
    if ((e.ExtFlags & efHighlight) && PanelDragActive) {
        c.Brush.Color = row.fore;
        c.FrameRect(row.rect);
    }
    if (e.ExtFlags & efQuickSearchHit)
        c.DrawFocusRect(row.rect);
    // Names that begin with a drive such as "C:" or with two backslashes keep their extension
    // attached, since their last dot may belong to a path.
    const bool driveOrUnc = (base.size() >= 2 && base[1] == ':') || base.rfind("\\\\", 0) == 0;
    const bool separateExt = PanelMetrics.ExtColumn >= 0 && !driveOrUnc;
    const int sort = p.FileList->SortMode;
    const bool groups = row.mark == 2 && (sort == smNameOnly || sort == smSize);
    std::string text = base;
    if (!separateExt && HoldsMoreThanBlanks(ext))
        text += "." + ext;
    if (groups) {
        const std::string dir = e.Name.rfind('\\') != std::string::npos ? e.Name.substr(0, e.Name.rfind('\\')) : "";
        // A group row shows the name first and then its folder: "C:\a\x.txt" becomes "x.txt  -
        // C:\a" when the extension has no column of its own.
        text = PathNamePart(text) + "  -  " + dir;
        if (e.UnixMode & 1) {
            c.Pen.Color = row.fore;
            c.Pen.Style = TPenStyle::psDot;
            c.MoveTo(row.rect.left, row.rect.bottom - 1);
            c.LineTo(row.rect.right, row.rect.bottom - 1);
            c.Pen.Style = TPenStyle::psSolid;
        }
    }
    // The brackets go on before the shortening, because ShortenNameToFit looks for the closing one
    // to keep it.
    if (e.IsDirectory() && DirBrackets)
        text = "[" + text + "]";
    // Long names are shortened to their room; 8.3 names always fit.
    const int w0 = textStart - row.rect.left;
    const int width = row.rect.right - row.rect.left;
    const bool extSeparateShown = separateExt && HoldsMoreThanBlanks(ext);
    const int extWidth = extSeparateShown ? c.TextWidth(ext) : 0;
    // This must come before the room for the name is worked out: SizeRoom measures row.size.
    row.size = FittedSizeText(row, extSeparateShown ? ext : std::string());
    // The end of the name area.
    const int r = row.full && row.mark == 0 && PanelMetrics.ExtColumn >= 0
                      ? PanelMetrics.ExtColumn
                      : width - 1 - (row.pictures ? 0 : PanelMetrics.PictureSize);
    // The name keeps at least this much, capped at 64 pixels, so that a long extension in a narrow
    // column cannot squeeze it out.
    const int minRoom = std::min(64, w0 + c.TextWidth(text) + 2);
    const bool shorten = LongNameMode || row.archive || row.remote;
    int nameRoom = r;
    // The extension is right-aligned in the brief view, so its width is taken off the name: 120 -
    // 20 leaves 100, unless minRoom is larger.
    if (row.brief && extSeparateShown)
        nameRoom = std::max(r - extWidth, minRoom);
    else if (row.brief && ext.empty())
        nameRoom = r + 2;
    if (shorten) {
        int allowed;
        if (extSeparateShown || (separateExt && row.brief))
            allowed = nameRoom - w0;
        else if (row.full)
            allowed = PanelMetrics.SizeEdge - w0 - SizeRoom(row);
        else
            allowed = nameRoom - w0 + 2;
        // With no room left the text stays whole; ShortenNameToFit would reduce it to its dots.
        if (allowed >= 1)
            ShortenNameToFit(c, text, e.Attr, allowed, 0);
    }
    DrawRowText(c, textStart, y, text, row, textColor, inverted);
    if (extSeparateShown) {
        std::string shownExt = ext;
        int x;
        if (row.full) {
            x = row.rect.left + PanelMetrics.ExtColumn;
            // Extensions of four or more characters are cut to the room before the size text;
            // shorter ones and those of search hits are not.
            if (LongNameMode && ext.size() >= 4 && !(e.Attr & faSearchHit))
                ShortenNameToFit(c, shownExt, 0, PanelMetrics.SizeEdge - PanelMetrics.ExtColumn - SizeRoom(row), 0);
        } else if (!shorten || r - extWidth > minRoom) {
            // With the name area ending at 120 and an extension 20 wide, the extension starts at
            // 100. If the area ended at 70, 50 would fall below a minRoom of 64 and it would start
            // at 64.
            x = row.rect.left + r - extWidth;
        } else {
            x = row.rect.left + minRoom;
        }
        DrawRowText(c, x, y, shownExt, row, textColor, inverted);
    }
    // A search result's rows show their files' sizes and dates too.
    if (row.full)
        DrawFullColumns(row, textColor, inverted);
}

}  // namespace

// ---- rows ----

void DrawPanelItem(HWND listWindow, const DRAWITEMSTRUCT& item, bool statusMode)
{
    TRow row;
    row.side = SideOfWindow(listWindow);
    row.panel = &PanelState[row.side];
    const TPanelState& p = *row.panel;
    if (!p.FileList || item.hDC == 0)
        return;
    const int index = static_cast<int>(item.itemID);
    row.entry = p.FileList->At(index);
    if (row.entry == nullptr)
        return;
    const int count = p.FileList->Count();
    const bool focusOnly = item.itemAction == ODA_FOCUS && !statusMode;
    // In a long list outside NT, focus requests for rows out of view are dropped before any
    // drawing is set up. The brief view has several columns, so its range is ten times the visible
    // rows: from top 100 with 20 rows it reaches to 300.
    if (!IsWinNT && count > 1000 && focusOnly) {
        const int top = PanelListTopIndex(row.side);
        const int rows = std::max(p.VisibleRows, 1) * (p.ViewMode == vmBrief ? 10 : 1);
        if (index < top || index > top + rows)
            return;
    }
    row.canvas = TCanvas::FromHandle(item.hDC);
    row.canvas->Font = PanelMetrics.Font;
    row.rect = item.rcItem;
    row.status = statusMode;
    row.mark = statusMode ? 0 : p.ResultListMark;
    row.pictures = !statusMode && Showicons > 0;
    // The status line fills in what the list leaves out: it shows the columns when the list is
    // brief or holds results. The list itself shows them just in full view.
    if (statusMode)
        row.full = p.ViewMode == vmBrief || p.ResultListMark != 0;
    else
        row.full = p.ViewMode == vmFull;
    row.brief = !row.full;
    row.remote = IsConnectionPath(p.Path.c_str());
    row.archive = p.FileList->ArchivePathLen > 0;
    row.selected = !statusMode && (item.itemState & ODS_SELECTED) != 0;
    row.focused = !statusMode && (item.itemState & ODS_FOCUS) != 0;
    row.back = statusMode ? clBtnFace : PanelColors.BackColor;
    row.fore = statusMode ? clBtnText : PanelColors.ForeColor;
    // Taken after the panel font was set, so restoring it undoes the text colours set during the
    // drawing.
    const TFont saved = row.canvas->Font;
    // With an inverse cursor the focus changes the background of the whole row, so moving a frame
    // is not enough and the row is drawn in full.
    if (focusOnly && !PanelColors.InverseCursor)
        DrawFocusOnly(row);
    else
        DrawFullRow(row);
    // DrawFocusOnly has drawn its own frame, and an inverse cursor needs none; in the remaining
    // case the frame goes on last, over the finished row.
    if (row.focused && !PanelColors.InverseCursor && !focusOnly) {
        if (PanelColors.CursorColor >= 0) {
            row.canvas->Brush.Style = TBrushStyle::bsClear;
            row.canvas->Pen.Color = PanelColors.CursorColor;
            row.canvas->Rectangle(row.rect.left, row.rect.top, row.rect.right, row.rect.bottom);
        } else {
            row.canvas->DrawFocusRect(row.rect);
        }
    }
    row.canvas->Font = saved;
}

void LowerCase83Name(const tfilecollection& list, const tfileitem& entry, std::string& name, std::string& ext,
                     BYTE attr, BYTE viewMode)
{
    // An entry with a SecondName keeps its case, as does every entry while long names or this
    // option are off.
    if (!LongNameMode || !Small83Names || !entry.SecondName.empty())
        return;
    const bool pathNames = list.ArchivePathLen > 0 || viewMode == vmTree;
    const size_t start = pathNames ? (name.rfind('\\') == std::string::npos ? 0 : name.rfind('\\') + 1) : 0;
    const std::string base = name.substr(start);
    // A directory's extension is not split off, so its name may have 12 characters, 8 + 1 + 3,
    // where a file's base may have 8.
    const size_t limit = (attr & faDirectory) ? 12 : 8;
    if (base.empty() || base.size() > limit || ext.size() > 3 || !AllUpperNoBlank(base) || !AllUpperNoBlank(ext))
        return;
    // The first letter stays upper case: "README" and "TXT" become "Readme" and "txt". Where names
    // hold paths, the part up to the last backslash is left alone: "DOCS\README" becomes
    // "DOCS\Readme".
    for (size_t i = start + 1; i < name.size(); ++i)
        name[i] = AsciiLowerChar(name[i]);
    for (char& c : ext)
        c = AsciiLowerChar(c);
}

int ShortenNameToFit(TCanvas& canvas, std::string& text, BYTE attr, int width, int)
{
    // The text needs two pixels to spare. -1 tells the caller that nothing was changed; otherwise
    // the new width is returned.
    if (canvas.TextWidth(text) + 2 <= width)
        return -1;
    // A bracketed directory keeps its closing bracket after the dots: "[Documents]" may become
    // "[Docum..]".
    const bool bracket = (attr & faDirectory) && !text.empty() && text.back() == ']';
    std::string body = bracket ? text.substr(0, text.size() - 1) : text;
    const std::string tail = bracket ? "..]" : "..";
    std::string shown;
    int w = 0;
    while (!body.empty()) {
        // Drop one whole character (UTF-8 continuation bytes go with it).
        do
            body.pop_back();
        while (!body.empty() && (static_cast<unsigned char>(body.back()) & 0xC0) == 0x80);
        shown = body + tail;
        w = canvas.TextWidth(shown);
        if (w + 2 <= width)
            break;
    }
    // If nothing fits, the dots alone remain, even when they are wider than the room.
    text = shown.empty() ? tail : shown;
    return canvas.TextWidth(text);
}

std::string FormatAttributes(const tfileitem& e, bool remote, bool archive)
{
    std::string s = "----";
    // A remote entry with mode bits shows them in octal, three bits per digit: mode 0755 gives
    // "-755", and "L755" for a link. With a mode of 0 the DOS letters are used instead.
    if (remote && e.UnixMode != 0) {
        if (e.ExtFlags & efReparse)
            s[0] = 'L';
        s[1] = static_cast<char>('0' + ((e.UnixMode >> 6) & 7));
        s[2] = static_cast<char>('0' + ((e.UnixMode >> 3) & 7));
        s[3] = static_cast<char>('0' + (e.UnixMode & 7));
    } else {
        if (e.Attr & faReadOnly)
            s[0] = 'r';
        if (e.Attr & faArchive)
            s[1] = 'a';
        if (e.Attr & faHidden)
            s[2] = 'h';
        if (e.Attr & faSysFile)
            s[3] = 's';
    }
    if (e.ExtFlags & efEncrypted)
        s += 'e';
    // Inside an archive the compressed bit is set by ListingEntryOf from the packer's supported
    // methods, so it says nothing about the file on disk and gets no letter.
    if ((e.ExtFlags & efCompressed) && !archive)
        s += 'c';
    return s;
}

// ---- list layout ----

void FitBriefColumnWidth(PanelSide side)
{
    TPanelState& p = PanelState[side & 1];
    TMyListBox* list = p.Controls.List;
    if (p.ViewMode != vmBrief || list == nullptr || !p.FileList)
        return;
    TCanvas& c = list->Canvas();
    c.Font = PanelMetrics.Font;
    // The width of an 8.3 name is the starting value, so a list of short names does not give
    // narrow columns.
    int width = c.TextWidth("wwwwwwww.www");
    const int brackets = c.TextWidth("[]");
    for (int i = 0; i < p.FileList->Count(); ++i) {
        const tfileitem* e = p.FileList->At(i);
        int w = c.TextWidth(PathNamePart(e->Name)) + PanelMetrics.PictureSize + 2 + 1;
        if (e->IsDirectory())
            w += brackets;
        width = std::max(width, w);
        // The width can only grow in this loop, so once the limit is passed the remaining names
        // need no measuring.
        if (BriefViewWidthLimit > 0 && width > BriefViewWidthLimit) {
            width = BriefViewWidthLimit;
            break;
        }
    }
    list->SetTrueColumnWidth(static_cast<WORD>(width));
}

void LayoutPanelHeader(PanelSide side)
{
    TPanelState& p = PanelState[side & 1];
    THeaderClick* header = p.Controls.Header;
    if (header == nullptr || header->SectionCount() < 5)
        return;
    TCanvas& c = header->Canvas();
    c.Font = PanelMetrics.Font;
    // This is seven average character widths: 28 * 6 / 4 = 42 for a width of 6. It is the space
    // kept before the size edge for the size heading.
    const int d = MulDiv(28, AverageCharWidth(c), 4);
    if (p.ViewMode == vmBrief) {
        // Rounded up, so that four sections cover the whole header: a width of 401 gives 101 each.
        const int w = (header->Width() + 3) / 4;
        for (int i = 0; i < 4; ++i)
            header->SetSectionWidth(i, w);
        header->AllowResize = false;
        return;
    }
    TPanelMetrics& m = PanelMetrics;
    // Until the form's width is known, two headers side by side stand in for it. With the panels
    // one above the other a panel spans the form, so the width is doubled to keep the same
    // measure.
    int formWidth = PanelFormWidth > 0 ? PanelFormWidth : header->Width() * 2;
    if (PanelsVertical)
        formWidth *= 2;
    if (m.AdjustWidth && m.LayoutWidth != 0 && formWidth != m.LayoutWidth) {
        const int shift = ColumnShiftForWidth(m.SizeEdge, m.LayoutWidth, formWidth);
        m.SizeEdge += shift;
        m.DateColumn += shift;
        // All stops move by the same amount, which keeps the distances between the columns; the
        // name takes the gain or the loss.
        m.AttrColumn += shift;
        if (m.ExtColumn >= 0)
            m.ExtColumn += shift;
        // Two panels share the form, so a shift of 20 accounts for 40 of its width. Adding the
        // applied shift, not storing formWidth, leaves any remainder for a later call and keeps
        // the second panel's call from shifting again.
        m.LayoutWidth += 2 * shift;
    } else if (m.LayoutWidth == 0) {
        // The first call merely records the width to which the current stops belong.
        m.LayoutWidth = formWidth;
    }
    // The stored stops are the font's quarter characters: they hold another font's texts only
    // where its digits and the time's form are as wide. Each column is fitted to its text.
    FitPanelColumns(side);
    if (m.ExtColumn < 0) {
        header->SetSectionWidth(0, m.SizeEdge / 2);
        header->SetSectionWidth(1, m.SizeEdge / 2 - d);
    } else {
        // The first two sections end at SizeEdge - d in both branches: with SizeEdge 200,
        // ExtColumn 120 and d 42 they are 122 and 36, together 158. The third then ends exactly at
        // DateColumn.
        header->SetSectionWidth(0, m.ExtColumn + 2);
        header->SetSectionWidth(1, m.SizeEdge - m.ExtColumn - d - 2);
    }
    header->SetSectionWidth(2, m.DateColumn + d - m.SizeEdge);
    header->SetSectionWidth(3, m.AttrColumn - m.DateColumn);
    header->AllowResize = true;
}

void SetPanelListStyle(PanelSide side, bool brief)
{
    TPanelState& p = PanelState[side & 1];
    if (TMyListBox* list = p.Controls.List) {
        list->SetColumns(brief ? 2 : 0);
        // ListWindow is read again after the column change, because SideOfWindow finds the side by
        // comparing it with the handle of the draw request.
        p.ListWindow = list->Handle();
    }
}

void ForgetCachedColors(PanelSide side)
{
    if (tfilecollection* list = PanelFileList(side))
        for (int i = 0; i < list->Count(); ++i)
            list->At(i)->CachedColor = -1;
    InvalidatePanelList(side, nullptr, true);
}
