// The list box: its state machine (ListBoxState) and its control (TCustomListBox).
#include "platform/vcl/listbox.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "platform/vcl/bridge.h"
#include "platform/vcl/forms.h"
#include "platform/win16/keystate.h"

// ---- ListBoxState: layout ----

int ListBoxState::RowsPerColumn() const
{
    return std::max(1, clientHeight / std::max(1, itemHeight));
}

int ListBoxState::VisibleColumns() const
{
    return std::max(1, clientWidth / std::max(1, columnWidth));
}

int ListBoxState::VisibleRows() const
{
    return RowsPerColumn();
}

int ListBoxState::MaxTop() const
{
    const int rows = RowsPerColumn();
    if (MultiColumn()) {
        const int columns = (Count() + rows - 1) / rows;
        return std::max(0, columns - VisibleColumns()) * rows;
    }
    return std::max(0, Count() - rows);
}

// Windows scrolls only as far as the last page is full; a multi-column list scrolls by columns.
void ListBoxState::SetTop(int index)
{
    index = std::clamp(index, 0, std::max(0, Count() - 1));
    if (MultiColumn())
        index = index / RowsPerColumn() * RowsPerColumn();
    top_ = std::min(index, MaxTop());
}

RECT ListBoxState::ItemRect(int index) const
{
    if (!MultiColumn()) {
        const int y = (index - top_) * itemHeight;
        const int width = (style & WS_HSCROLL) != 0 ? std::max(clientWidth, extent_) : clientWidth;
        return RECT{-hpos_, y, width - hpos_, y + itemHeight};
    }
    const int rows = RowsPerColumn();
    const int rel = index - top_;
    // Column-major: down the first column, then the next; floor division for items above the top.
    const int col = rel >= 0 ? rel / rows : -((-rel + rows - 1) / rows);
    const int row = rel - col * rows;
    return RECT{col * columnWidth, row * itemHeight, (col + 1) * columnWidth, (row + 1) * itemHeight};
}

int ListBoxState::ItemAt(int x, int y) const
{
    if (Count() == 0)
        return -1;
    int index;
    if (MultiColumn()) {
        const int rows = RowsPerColumn();
        const int row = std::clamp(y / std::max(1, itemHeight), 0, rows - 1);
        index = top_ + std::max(0, x / std::max(1, columnWidth)) * rows + row;
    } else {
        index = top_ + std::max(0, y) / std::max(1, itemHeight);
    }
    return std::clamp(index, 0, Count() - 1);
}

void ListBoxState::EnsureVisible(int index)
{
    if (index < 0 || index >= Count())
        return;
    if (MultiColumn()) {
        const int rows = RowsPerColumn();
        const int span = VisibleColumns() * rows;
        if (index < top_)
            SetTop(index);
        else if (index >= top_ + span)
            SetTop((index / rows - VisibleColumns() + 1) * rows);
        return;
    }
    if (index < top_)
        SetTop(index);
    else if (index >= top_ + VisibleRows())
        SetTop(index - VisibleRows() + 1);
}

// ---- ListBoxState: sideways ----

// Only a one-column list with WS_HSCROLL scrolls by its extent; a multi-column list scrolls
// sideways by its columns instead.
int ListBoxState::MaxHorizontalPos() const
{
    if (MultiColumn() || (style & WS_HSCROLL) == 0)
        return 0;
    return std::max(0, extent_ - clientWidth);
}

void ListBoxState::SetHorizontalPos(int pos)
{
    hpos_ = std::clamp(pos, 0, MaxHorizontalPos());
}

// WM_HSCROLL of a one-column list: Windows scrolls a line by the average character of the list's
// font and a page by two thirds of the client width.
void ListBoxState::ScrollSideways(WPARAM code, int thumb)
{
    int pos = hpos_;
    switch (code) {
    case SB_LINEUP: pos -= charWidth; break;
    case SB_LINEDOWN: pos += charWidth; break;
    case SB_PAGEUP: pos -= clientWidth / 3 * 2; break;
    case SB_PAGEDOWN: pos += clientWidth / 3 * 2; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pos = thumb; break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = MaxHorizontalPos(); break;
    default: return;
    }
    SetHorizontalPos(pos);
}

// ---- ListBoxState: rows ----

std::uintptr_t ListBoxState::DataAt(int index) const
{
    return static_cast<size_t>(index) < data_.size() ? data_[static_cast<size_t>(index)] : 0;
}

const std::string& ListBoxState::TextAt(int index) const
{
    static const std::string none;
    return static_cast<size_t>(index) < text_.size() ? text_[static_cast<size_t>(index)] : none;
}

void ListBoxState::Insert(int index, std::uintptr_t data, const std::string& text)
{
    const bool wasEmpty = sel_.empty();
    data_.resize(sel_.size(), 0);
    text_.resize(sel_.size());
    data_.insert(data_.begin() + index, data);
    text_.insert(text_.begin() + index, text);
    sel_.insert(sel_.begin() + index, false);
    if (!wasEmpty) {
        if (index <= caret_) ++caret_;
        if (index <= anchor_) ++anchor_;
        if (curSel_ >= index) ++curSel_;
    }
}

void ListBoxState::Delete(int index)
{
    if (static_cast<size_t>(index) < data_.size())
        data_.erase(data_.begin() + index);
    if (static_cast<size_t>(index) < text_.size())
        text_.erase(text_.begin() + index);
    sel_.erase(sel_.begin() + index);
    if (index < caret_) --caret_;
    if (index < anchor_) --anchor_;
    if (curSel_ == index) curSel_ = -1;
    else if (curSel_ > index) --curSel_;
    caret_ = std::clamp(caret_, 0, std::max(0, Count() - 1));
    anchor_ = std::clamp(anchor_, 0, std::max(0, Count() - 1));
    SetTop(top_);
}

void ListBoxState::SelectOnly(int index)
{
    std::fill(sel_.begin(), sel_.end(), false);
    if (index >= 0 && index < Count())
        sel_[static_cast<size_t>(index)] = true;
    curSel_ = index;
}

void ListBoxState::SelectRange(int a, int b, bool on)
{
    if (a > b)
        std::swap(a, b);
    a = std::max(a, 0);
    b = std::min(b, Count() - 1);
    for (int i = a; i <= b; ++i)
        sel_[static_cast<size_t>(i)] = on;
}

// ---- ListBoxState: messages ----

// The LB_ messages, answered as USER's list box answers them. Each group below answers its own
// messages and tells whether the message was one of them; any other message gives 0.
LRESULT ListBoxState::Message(UINT msg, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (ItemMessage(msg, wParam, lParam, result) || SelectionMessage(msg, wParam, lParam, result) ||
        ViewMessage(msg, wParam, lParam, result))
        return result;
    return 0;
}

// LB_ADDSTRING, LB_INSERTSTRING: a string list keeps the text (sorted in by LB_ADDSTRING with
// LBS_SORT, case ignored), any other list the item data; an index out of range appends.
LRESULT ListBoxState::InsertString(UINT msg, int index, LPARAM lParam)
{
    const int n = Count();
    const bool strings = (style & LBS_HASSTRINGS) != 0;
    const std::string text = strings && lParam ? reinterpret_cast<const char*>(lParam) : "";
    const std::uintptr_t data = strings ? 0 : static_cast<std::uintptr_t>(lParam);
    if (msg != LB_INSERTSTRING || index < 0 || index > n)
        index = n;
    if (msg == LB_ADDSTRING && strings && (style & LBS_SORT)) {
        index = 0;
        while (index < n && strcasecmp(TextAt(index).c_str(), text.c_str()) <= 0)
            ++index;
    }
    Insert(index, data, text);
    return index;
}

// LB_RESETCONTENT: no rows, nothing selected, the view at the start.
void ListBoxState::ResetContent()
{
    data_.clear();
    text_.clear();
    sel_.clear();
    top_ = caret_ = anchor_ = 0;
    curSel_ = -1;
}

// LB_SETCOUNT: the list holds count rows; rows beyond it go with their data, text and selection.
LRESULT ListBoxState::SetCount(int count)
{
    if (count < 0)
        return LB_ERR;
    if (data_.size() > static_cast<size_t>(count))
        data_.resize(static_cast<size_t>(count));
    if (text_.size() > static_cast<size_t>(count))
        text_.resize(static_cast<size_t>(count));
    sel_.resize(static_cast<size_t>(count), false);
    caret_ = std::clamp(caret_, 0, std::max(0, count - 1));
    anchor_ = std::clamp(anchor_, 0, std::max(0, count - 1));
    if (curSel_ >= count)
        curSel_ = -1;
    SetTop(top_);
    return 0;
}

// LB_GETTEXT: a string list copies the text with its zero, any other list the item data.
LRESULT ListBoxState::GetText(int index, LPARAM buffer) const
{
    if (index < 0 || index >= Count())
        return LB_ERR;
    if ((style & LBS_HASSTRINGS) == 0) {
        const std::uintptr_t data = DataAt(index);
        if (buffer)
            std::memcpy(reinterpret_cast<void*>(buffer), &data, sizeof data);
        return sizeof(std::uintptr_t);
    }
    const std::string& t = TextAt(index);
    if (buffer)
        std::memcpy(reinterpret_cast<char*>(buffer), t.c_str(), t.size() + 1);
    return static_cast<LRESULT>(t.size());
}

// LB_SETITEMDATA.
LRESULT ListBoxState::SetItemData(int index, LPARAM data)
{
    if (index < 0 || index >= Count())
        return LB_ERR;
    if (static_cast<size_t>(index) >= data_.size())
        data_.resize(sel_.size(), 0);
    data_[static_cast<size_t>(index)] = static_cast<std::uintptr_t>(data);
    return 0;
}

// The messages of the rows themselves: adding, deleting, counting, their texts and data.
bool ListBoxState::ItemMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    const int n = Count();
    const int w = static_cast<int>(static_cast<LONG>(wParam));
    switch (msg) {
    case LB_GETCOUNT: result = n; return true;
    case LB_ADDSTRING:
    case LB_INSERTSTRING: result = InsertString(msg, w, lParam); return true;
    case LB_DELETESTRING:
        if (w < 0 || w >= n) {
            result = LB_ERR;
            return true;
        }
        Delete(w);
        result = Count();
        return true;
    case LB_RESETCONTENT: ResetContent(); result = 0; return true;
    case LB_SETCOUNT: result = SetCount(w); return true;
    case LB_GETTEXTLEN: result = w >= 0 && w < n ? static_cast<LRESULT>(TextAt(w).size()) : LB_ERR; return true;
    case LB_GETTEXT: result = GetText(w, lParam); return true;
    case LB_GETITEMDATA: result = w >= 0 && w < n ? static_cast<LRESULT>(DataAt(w)) : LB_ERR; return true;
    case LB_SETITEMDATA: result = SetItemData(w, lParam); return true;
    default: return false;
    }
}

// LB_SETSEL: several-selection lists only; index -1 means every item.
LRESULT ListBoxState::SetSel(bool on, int index)
{
    if (!multipleSel)
        return LB_ERR;
    if (index == -1) {
        std::fill(sel_.begin(), sel_.end(), on);
        return 0;
    }
    if (index < 0 || index >= Count())
        return LB_ERR;
    sel_[static_cast<size_t>(index)] = on;
    return 0;
}

// LB_GETSELITEMS: the indexes of the selected rows, at most room of them.
LRESULT ListBoxState::GetSelItems(int room, LPARAM buffer) const
{
    if (!multipleSel)
        return LB_ERR;
    int* out = reinterpret_cast<int*>(buffer);
    int k = 0;
    for (int i = 0; i < Count() && k < room; ++i)
        if (sel_[static_cast<size_t>(i)])
            out[k++] = i;
    return k;
}

// LB_SETCURSEL: single-selection lists only; -1 removes the selection.
LRESULT ListBoxState::SetCurSel(int index)
{
    if (multipleSel)
        return LB_ERR;
    if (index < -1 || index >= Count()) {
        SelectOnly(-1);
        return LB_ERR;
    }
    SelectOnly(index);
    if (index >= 0) {
        caret_ = index;
        EnsureVisible(index);
    }
    return index;
}

// LB_SETCARETINDEX and LB_SETANCHORINDEX: the row must exist; the caret is scrolled into view.
LRESULT ListBoxState::SetMark(UINT msg, int index)
{
    if (index < 0 || index >= Count())
        return LB_ERR;
    if (msg == LB_SETANCHORINDEX) {
        anchor_ = index;
        return 0;
    }
    caret_ = index;
    EnsureVisible(index);
    return 0;
}

// LB_SELITEMRANGE (the range in lParam's two words) and LB_SELITEMRANGEEX (first and last
// index: selected when first <= last, else cleared): several-selection lists only.
LRESULT ListBoxState::SelItemRange(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!multipleSel)
        return LB_ERR;
    if (msg == LB_SELITEMRANGE) {
        SelectRange(LOWORD(static_cast<DWORD>(lParam)), HIWORD(static_cast<DWORD>(lParam)), wParam != 0);
        return 0;
    }
    const int first = static_cast<int>(static_cast<LONG>(wParam));
    const int last = static_cast<int>(lParam);
    SelectRange(first, last, first <= last);
    return 0;
}

// The messages of the selection, the caret and the anchor.
bool ListBoxState::SelectionMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    const int n = Count();
    const int w = static_cast<int>(static_cast<LONG>(wParam));
    switch (msg) {
    case LB_GETSEL: result = w >= 0 && w < n ? (sel_[static_cast<size_t>(w)] ? 1 : 0) : LB_ERR; return true;
    case LB_SETSEL: result = SetSel(wParam != 0, static_cast<int>(lParam)); return true;
    case LB_GETSELCOUNT: result = multipleSel ? std::count(sel_.begin(), sel_.end(), true) : LB_ERR; return true;
    case LB_GETSELITEMS: result = GetSelItems(w, lParam); return true;
    case LB_SELITEMRANGE:
    case LB_SELITEMRANGEEX: result = SelItemRange(msg, wParam, lParam); return true;
    case LB_SETCURSEL: result = SetCurSel(w); return true;
    // A several-selection list answers the caret.
    case LB_GETCURSEL: result = multipleSel ? (n == 0 ? LB_ERR : caret_) : curSel_; return true;
    case LB_SETCARETINDEX:
    case LB_SETANCHORINDEX: result = SetMark(msg, w); return true;
    case LB_GETCARETINDEX: result = caret_; return true;
    case LB_GETANCHORINDEX: result = anchor_; return true;
    default: return false;
    }
}

// LB_SETHORIZONTALEXTENT: the list keeps the extent it is given (it never measures its rows
// itself); a multi-column list ignores it. The rows scroll back as far as the new extent needs.
void ListBoxState::SetHorizontalExtent(int extent)
{
    if (MultiColumn())
        return;
    extent_ = std::max(0, extent);
    SetHorizontalPos(hpos_);
}

// LB_GETITEMRECT: an empty list still answers for row 0.
LRESULT ListBoxState::GetItemRect(int index, LPARAM rect) const
{
    const int n = Count();
    if (index < 0 || (index >= n && !(n == 0 && index == 0)))
        return LB_ERR;
    if (rect)
        *reinterpret_cast<RECT*>(rect) = ItemRect(index);
    return 1;
}

// LB_ITEMFROMPOINT: the nearest row in the low word, 1 in the high word when the point lies
// outside the client area or on no row.
LRESULT ListBoxState::ItemFromPoint(LPARAM point) const
{
    const int x = static_cast<SHORT>(LOWORD(static_cast<DWORD>(point)));
    const int y = static_cast<SHORT>(HIWORD(static_cast<DWORD>(point)));
    const bool outside = x < 0 || y < 0 || x >= clientWidth || y >= clientHeight;
    const int i = ItemAt(x, y);
    const RECT r = i >= 0 ? ItemRect(i) : RECT{};
    const bool onItem = i >= 0 && x >= r.left && x < r.right && y >= r.top && y < r.bottom;
    return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(std::max(i, 0)), (outside || !onItem) ? 1 : 0));
}

// The messages of the view: the top row, the rows' sizes, sideways scrolling, where rows stand.
bool ListBoxState::ViewMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    const int n = Count();
    const int w = static_cast<int>(static_cast<LONG>(wParam));
    result = 0;
    switch (msg) {
    case LB_SETTOPINDEX:
        if (w < 0 || (w >= n && n > 0))
            result = LB_ERR;
        else
            SetTop(w);
        return true;
    case LB_GETTOPINDEX: result = top_; return true;
    case LB_SETITEMHEIGHT:
        if (lParam <= 0 || lParam > 255) {
            result = LB_ERR;
            return true;
        }
        itemHeight = static_cast<int>(lParam);
        SetTop(top_);
        return true;
    case LB_GETITEMHEIGHT: result = itemHeight; return true;
    case LB_GETHORIZONTALEXTENT: result = extent_; return true;
    case LB_SETHORIZONTALEXTENT: SetHorizontalExtent(w); return true;
    case LB_SETCOLUMNWIDTH:
        columnWidth = std::max(1, w);
        SetTop(top_);
        return true;
    case LB_GETITEMRECT: result = GetItemRect(w, lParam); return true;
    case LB_ITEMFROMPOINT: result = ItemFromPoint(lParam); return true;
    default: return false;
    }
}

// ---- ListBoxState: the user ----

void ListBoxState::Click(int index, TShiftState shift)
{
    if (index < 0 || index >= Count())
        return;
    if (!multipleSel) {
        SelectOnly(index);
        caret_ = anchor_ = index;
        EnsureVisible(index);
        return;
    }
    if ((style & LBS_EXTENDEDSEL) == 0) {
        // LBS_MULTIPLESEL: each click toggles.
        sel_[static_cast<size_t>(index)] = !sel_[static_cast<size_t>(index)];
        caret_ = anchor_ = index;
        return;
    }
    const bool ctrl = (shift & ssCtrl) != 0, sh = (shift & ssShift) != 0;
    if (sh) {
        if (!ctrl)
            std::fill(sel_.begin(), sel_.end(), false);
        SelectRange(anchor_, index, ctrl ? static_cast<bool>(sel_[static_cast<size_t>(anchor_)]) : true);
    } else if (ctrl) {
        sel_[static_cast<size_t>(index)] = !sel_[static_cast<size_t>(index)];
        anchor_ = index;
    } else {
        SelectOnly(index);
        anchor_ = index;
    }
    caret_ = index;
    EnsureVisible(index);
}

void ListBoxState::DragTo(int index)
{
    if (index < 0 || index >= Count() || index == caret_)
        return;
    if (!multipleSel) {
        SelectOnly(index);
    } else if (style & LBS_EXTENDEDSEL) {
        std::fill(sel_.begin(), sel_.end(), false);
        SelectRange(anchor_, index, true);
    }
    caret_ = index;
    EnsureVisible(index);
}

void ListBoxState::MoveCaretTo(int index, TShiftState shift)
{
    index = std::clamp(index, 0, Count() - 1);
    if (!multipleSel) {
        SelectOnly(index);
        caret_ = anchor_ = index;
    } else if ((style & LBS_EXTENDEDSEL) == 0 || (shift & ssCtrl) != 0) {
        // Ctrl moves the caret alone; so does every key in a LBS_MULTIPLESEL list.
        caret_ = index;
    } else if (shift & ssShift) {
        std::fill(sel_.begin(), sel_.end(), false);
        SelectRange(anchor_, index, true);
        caret_ = index;
    } else {
        SelectOnly(index);
        caret_ = anchor_ = index;
    }
    EnsureVisible(caret_);
}

bool ListBoxState::Key(WORD key, TShiftState shift)
{
    if (Count() == 0)
        return false;
    const int rows = RowsPerColumn();
    const int page = MultiColumn() ? VisibleColumns() * rows : std::max(1, VisibleRows() - 1);
    switch (key) {
    case VK_UP: MoveCaretTo(caret_ - 1, shift); return true;
    case VK_DOWN: MoveCaretTo(caret_ + 1, shift); return true;
    case VK_LEFT: MoveCaretTo(caret_ - (MultiColumn() ? rows : 1), shift); return true;
    case VK_RIGHT: MoveCaretTo(caret_ + (MultiColumn() ? rows : 1), shift); return true;
    case VK_PRIOR: MoveCaretTo(caret_ - page, shift); return true;
    case VK_NEXT: MoveCaretTo(caret_ + page, shift); return true;
    case VK_HOME: MoveCaretTo(0, shift); return true;
    case VK_END: MoveCaretTo(Count() - 1, shift); return true;
    case VK_SPACE:
        if (multipleSel) {
            if ((style & LBS_EXTENDEDSEL) && !(shift & ssCtrl)) {
                SelectOnly(caret_);
                anchor_ = caret_;
            } else {
                sel_[static_cast<size_t>(caret_)] = !sel_[static_cast<size_t>(caret_)];
                anchor_ = caret_;
            }
        }
        return true;
    default:
        return false;
    }
}

// ---- TCustomListBox ----

namespace {

// A row is as high as a line of its font: the underscore of a name shows also where the desktop's
// hinting draws it below the font's descent, and the next row's background does not cover it.
int RowHeightOf(const TFont& font)
{
    return std::max(1, vcl::TextLineHeight(font.ToQFont()));
}

int CharWidthOf(const TFont& font)
{
    return std::max(1, QFontMetrics(font.ToQFont()).averageCharWidth());
}

// The thickness of a scroll bar.
constexpr int kBarSize = 16;

}  // namespace

TCustomListBox::TCustomListBox(TComponent* owner) : TWinControl(owner, new vcl::Bridge<QWidget>())
{
    SetColor(clWindow);
    QWidget* w = Widget();
    vbar_ = new QScrollBar(Qt::Vertical, w);
    hbar_ = new QScrollBar(Qt::Horizontal, w);
    vbar_->hide();
    hbar_->hide();
    vbar_->setFocusPolicy(Qt::NoFocus);
    hbar_->setFocusPolicy(Qt::NoFocus);
    state_.itemHeight = RowHeightOf(Font());
    state_.charWidth = CharWidthOf(Font());
    QObject::connect(vbar_, &QScrollBar::valueChanged, w, [this](int v) {
        if (syncingBars_ || Destroying())
            return;
        Perform(WM_VSCROLL, MAKELONG(SB_THUMBPOSITION, static_cast<WORD>(v)), 0);
    });
    QObject::connect(hbar_, &QScrollBar::valueChanged, w, [this](int v) {
        if (syncingBars_ || Destroying())
            return;
        Perform(WM_HSCROLL, MAKELONG(SB_THUMBPOSITION, static_cast<WORD>(v)), 0);
    });
    Layout();
}

// A list box measures its rows by its font, as the system's list box does: the rows of a list
// that draws its own strings follow each font it is given; an owner-drawn list whose owner set the
// height keeps it (a dialog scaled to its font scales it, vcl::ScaleFormToFont).
void TCustomListBox::FontChanged()
{
    TWinControl::FontChanged();
    state_.charWidth = CharWidthOf(Font());
    if (heightSet_ && Style != TListBoxStyle::lbStandard)
        return;
    state_.itemHeight = RowHeightOf(Font());
    state_.SetTop(state_.Top());
    Changed();
}

void TCustomListBox::SetListStyle(DWORD style)
{
    state_.style = style;
    if (style & (LBS_EXTENDEDSEL | LBS_MULTIPLESEL)) {
        state_.multipleSel = true;
        extendedSelect_ = (style & LBS_EXTENDEDSEL) != 0;
    }
    Layout();
}

// The class library's window style from MultiSelect and ExtendedSelect.
void TCustomListBox::ApplySelectionStyle()
{
    state_.style &= ~(LBS_EXTENDEDSEL | LBS_MULTIPLESEL);
    if (state_.multipleSel)
        state_.style |= extendedSelect_ ? LBS_EXTENDEDSEL : LBS_MULTIPLESEL;
}

void TCustomListBox::SetMultiSelect(bool v)
{
    state_.multipleSel = v;
    ApplySelectionStyle();
}

void TCustomListBox::SetExtendedSelect(bool v)
{
    extendedSelect_ = v;
    ApplySelectionStyle();
}

void TCustomListBox::SetColumns(int n)
{
    state_.style = n > 0 ? (state_.style | LBS_MULTICOLUMN) : (state_.style & ~LBS_MULTICOLUMN);
    Layout();
}

void TCustomListBox::SetItemIndex(int i)
{
    if (state_.multipleSel)
        Perform(LB_SETCARETINDEX, static_cast<WPARAM>(i), 0);
    else
        Perform(LB_SETCURSEL, static_cast<WPARAM>(i), 0);
}

TRect TCustomListBox::ItemRect(int i)
{
    RECT r{};
    Perform(LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    return r;
}

int TCustomListBox::ItemAtPos(TPoint p, bool existing)
{
    const LRESULT r = Perform(LB_ITEMFROMPOINT, 0, MakePointParam(p.x, p.y));
    if (HIWORD(static_cast<DWORD>(r)) != 0 && existing)
        return -1;
    return state_.Count() == 0 ? (existing ? -1 : 0) : LOWORD(static_cast<DWORD>(r));
}

std::string TCustomListBox::Item(int i)
{
    const LRESULT len = Perform(LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    if (len < 0)
        return {};
    std::string s(static_cast<size_t>(len) + 1, '\0');
    Perform(LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
    s.resize(static_cast<size_t>(len));
    return s;
}

TRect TCustomListBox::ClientRect() const
{
    return Rect(0, 0, state_.clientWidth, state_.clientHeight);
}

void TCustomListBox::SetBounds(int left, int top, int width, int height)
{
    TWinControl::SetBounds(left, top, width, height);
    Layout();
}

// The client area is the box inside the sunken border, less the scroll bars that are needed: a
// one-column list's vertical one when its rows do not fit, its horizontal one when its horizontal
// extent is wider than the client area (WS_HSCROLL); a multi-column list's horizontal one when
// its columns do not fit.
void TCustomListBox::Layout()
{
    const int w = std::max(0, Width() - 2 * border_);
    const int h = std::max(0, Height() - 2 * border_);
    state_.clientWidth = w;
    state_.clientHeight = h;
    bool needV = false, needH = false;
    if (state_.MultiColumn()) {
        needH = state_.MaxTop() > 0 || state_.Top() > 0;
        if (needH)
            state_.clientHeight = std::max(0, h - kBarSize);
    } else {
        // Each bar narrows the room the other is measured against: the second round settles both.
        for (int round = 0; round < 2; ++round) {
            needH = state_.MaxHorizontalPos() > 0;
            state_.clientHeight = needH ? std::max(0, h - kBarSize) : h;
            needV = state_.Count() > state_.VisibleRows();
            state_.clientWidth = needV ? std::max(0, w - kBarSize) : w;
        }
    }
    state_.SetTop(state_.Top());
    state_.SetHorizontalPos(state_.HorizontalPos());
    PlaceBars(needV, needH);
}

void TCustomListBox::PlaceBars(bool needV, bool needH)
{
    syncingBars_ = true;
    vbar_->setVisible(needV);
    hbar_->setVisible(needH);
    if (needV) {
        vbar_->setGeometry(border_ + state_.clientWidth, border_, kBarSize, state_.clientHeight);
        vbar_->setRange(0, state_.MaxTop());
        vbar_->setPageStep(state_.VisibleRows());
        vbar_->setValue(state_.Top());
    }
    if (needH) {
        hbar_->setGeometry(border_, border_ + state_.clientHeight, state_.clientWidth, kBarSize);
        if (state_.MultiColumn()) {
            const int rows = state_.RowsPerColumn();
            hbar_->setRange(0, state_.MaxTop() / rows);
            hbar_->setPageStep(state_.VisibleColumns());
            hbar_->setValue(state_.Top() / rows);
        } else {
            // In pixels, stepping as WM_HSCROLL's line and page do.
            hbar_->setRange(0, state_.MaxHorizontalPos());
            hbar_->setSingleStep(state_.charWidth);
            hbar_->setPageStep(std::max(1, state_.clientWidth / 3 * 2));
            hbar_->setValue(state_.HorizontalPos());
        }
    }
    syncingBars_ = false;
}

void TCustomListBox::Changed()
{
    Layout();
    if (redraw_)
        Invalidate();
}

void TCustomListBox::SelChange()
{
    Click();
}

// The list messages that only answer: they change nothing, so the box is not laid out or painted
// again (a draw handler may ask them while the box paints).
static bool IsListQuery(UINT msg)
{
    switch (msg) {
    case LB_GETSEL:
    case LB_GETCURSEL:
    case LB_GETTEXT:
    case LB_GETTEXTLEN:
    case LB_GETCOUNT:
    case LB_GETTOPINDEX:
    case LB_GETSELCOUNT:
    case LB_GETSELITEMS:
    case LB_GETITEMRECT:
    case LB_GETITEMDATA:
    case LB_GETANCHORINDEX:
    case LB_GETCARETINDEX:
    case LB_GETITEMHEIGHT:
    case LB_GETHORIZONTALEXTENT:
    case LB_ITEMFROMPOINT:
        return true;
    default:
        return false;
    }
}

void TCustomListBox::WndProc(TMessage& m)
{
    if (m.Msg == WM_SETREDRAW) {
        redraw_ = m.WParam != 0;
        if (redraw_)
            Changed();
        return;
    }
    if (m.Msg >= LB_ADDSTRING && m.Msg <= LB_ITEMFROMPOINT) {
        const int extent = state_.HorizontalExtent();
        m.Result = state_.Message(m.Msg, m.WParam, m.LParam);
        if (m.Msg == LB_SETITEMHEIGHT && m.Result != LB_ERR)
            heightSet_ = true;
        // An owner may set the extent from its draw handler: the same extent again changes nothing.
        const bool same = m.Msg == LB_SETHORIZONTALEXTENT && state_.HorizontalExtent() == extent;
        if (!IsListQuery(m.Msg) && !same)
            Changed();
        return;
    }
    if (m.Msg == WM_LBUTTONDBLCLK) {
        // The second press of a double click selects the row under the mouse as a press does,
        // and only then is the double click told (LBN_DBLCLK after the selection): its handler
        // acts on the row the user double-clicked.
        ButtonDown(PointParamX(m.LParam), PointParamY(m.LParam), m.WParam);
    }
    TWinControl::WndProc(m);
}

void TCustomListBox::ButtonDown(int x, int y, WPARAM keys)
{
    if (!Focused())
        Widget()->setFocus(Qt::MouseFocusReason);
    const int i = state_.ItemAt(x, y);
    state_.Click(i, KeysToShiftState(keys));
    dragging_ = true;
    Changed();
    if (i >= 0)
        SelChange();
}

// What the list box itself does with mouse, keys and scrolling (after the events had their say).
void TCustomListBox::DefaultHandler(TMessage& m)
{
    const int x = PointParamX(m.LParam), y = PointParamY(m.LParam);
    switch (m.Msg) {
    case WM_LBUTTONDOWN:
        ButtonDown(x, y, m.WParam);
        return;
    case WM_LBUTTONDBLCLK:
        return;   // handled before its events, in WndProc
    case WM_MOUSEMOVE:
        if (dragging_ && (m.WParam & MK_LBUTTON)) {
            const int i = state_.ItemAt(std::clamp(x, 0, std::max(0, state_.clientWidth - 1)),
                                        std::clamp(y, 0, std::max(0, state_.clientHeight - 1)));
            if (i != state_.Caret()) {
                state_.DragTo(i);
                Changed();
                SelChange();
            }
        }
        return;
    case WM_LBUTTONUP:
        dragging_ = false;
        return;
    case WM_KEYDOWN:
        // A list box wants neither Enter nor Esc (its WM_GETDLGCODE has no DLGC_WANTALLKEYS):
        // they are the dialog's, for its default and cancel buttons.
        if (m.WParam == VK_RETURN || m.WParam == VK_ESCAPE) {
            if (TForm* form = ParentForm(); form != nullptr &&
                form->DialogKey(this, static_cast<WORD>(m.WParam), static_cast<TShiftState>(m.LParam)))
                m.Result = 1;
            return;
        }
        if (state_.Key(static_cast<WORD>(m.WParam), static_cast<TShiftState>(m.LParam))) {
            Changed();
            SelChange();
        }
        return;
    case WM_CHAR:
        return;
    case WM_HSCROLL:
        if (!state_.MultiColumn()) {
            state_.ScrollSideways(LOWORD(static_cast<DWORD>(m.WParam)), HIWORD(static_cast<DWORD>(m.WParam)));
            Changed();
            return;
        }
        [[fallthrough]];
    case WM_VSCROLL: {
        const int rows = state_.RowsPerColumn();
        const int unit = m.Msg == WM_HSCROLL && state_.MultiColumn() ? rows : 1;
        const int page = m.Msg == WM_HSCROLL ? state_.VisibleColumns() * unit : state_.VisibleRows();
        int top = state_.Top();
        switch (LOWORD(static_cast<DWORD>(m.WParam))) {
        case SB_LINEUP: top -= unit; break;
        case SB_LINEDOWN: top += unit; break;
        case SB_PAGEUP: top -= page; break;
        case SB_PAGEDOWN: top += page; break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: top = HIWORD(static_cast<DWORD>(m.WParam)) * unit; break;
        case SB_TOP: top = 0; break;
        case SB_BOTTOM: top = state_.MaxTop(); break;
        default: return;
        }
        state_.SetTop(std::max(0, top));
        Changed();
        return;
    }
    case WM_ERASEBKGND: {
        TCanvas* c = TCanvas::FromHandle(static_cast<HDC>(m.WParam));
        if (c != nullptr) {
            c->Brush.Color = Color();
            c->Brush.Style = TBrushStyle::bsSolid;
            c->FillRect(ClientRect());
        }
        m.Result = 1;
        return;
    }
    default:
        TWinControl::DefaultHandler(m);
    }
}

bool TCustomListBox::QtEvent(QEvent* e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        // Mouse points are in client coordinates, inside the border.
        auto* me = static_cast<QMouseEvent*>(e);
        QMouseEvent moved(me->type(), me->position() - QPointF(border_, border_), me->globalPosition(),
                          me->button(), me->buttons(), me->modifiers());
        TWinControl::QtEvent(&moved);
        return true;
    }
    case QEvent::Wheel: {
        const int delta = static_cast<QWheelEvent*>(e)->angleDelta().y();
        const UINT msg = state_.MultiColumn() ? WM_HSCROLL : WM_VSCROLL;
        for (int k = 0; k < 3; ++k)
            Perform(msg, delta > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
        return true;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        Invalidate();
        return TWinControl::QtEvent(e);
    case QEvent::Resize:
        Layout();
        return false;
    default:
        return TWinControl::QtEvent(e);
    }
}

void TCustomListBox::Paint()
{
    if (!redraw_)
        return;
    TCanvas& c = Canvas();
    QPainter* p = c.Painter();
    TRect frame = Rect(0, 0, Width(), Height());
    Frame3D(c, frame, clBtnShadow, clBtnHighlight, 1);
    Frame3D(c, frame, clBlack, clBtnFace, 1);
    p->save();
    p->translate(border_, border_);
    p->setClipRect(0, 0, state_.clientWidth, state_.clientHeight);
    Perform(WM_ERASEBKGND, c.Handle(), 0);
    const int rows = state_.RowsPerColumn();
    const int span = state_.MultiColumn() ? (state_.VisibleColumns() + 1) * rows : rows + 1;
    const HWND h = Handle();
    for (int i = state_.Top(); i < state_.Count() && i < state_.Top() + span; ++i) {
        DRAWITEMSTRUCT d;
        d.CtlID = static_cast<UINT>(Tag);
        d.itemID = static_cast<UINT>(i);
        d.itemState = (state_.Selected(i) ? ODS_SELECTED : 0) |
                      (i == state_.Caret() && Focused() ? ODS_FOCUS : 0) |
                      (Enabled() ? 0 : ODS_DISABLED);
        d.hwndItem = h;
        d.hDC = c.Handle();
        d.rcItem = state_.ItemRect(i);
        d.itemData = static_cast<std::uintptr_t>(state_.Message(LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
        DrawItem(d);
    }
    p->restore();
}

void TCustomListBox::DrawItem(const DRAWITEMSTRUCT& d)
{
    TCanvas& c = Canvas();
    const int i = static_cast<int>(d.itemID);
    const bool selected = (d.itemState & ODS_SELECTED) != 0;
    c.Brush.Style = TBrushStyle::bsSolid;
    c.Brush.Color = selected ? clHighlight : Color();
    c.Font = Font();
    c.Font.Color = selected ? clHighlightText : Font().Color;
    if (Style == TListBoxStyle::lbOwnerDrawFixed && OnDrawItem) {
        OnDrawItem(this, i, d.rcItem, d.itemState);
    } else {
        c.FillRect(d.rcItem);
        c.TextOut(d.rcItem.left + 2, d.rcItem.top, Item(i));
    }
    if (d.itemState & ODS_FOCUS)
        c.DrawFocusRect(d.rcItem);
}
