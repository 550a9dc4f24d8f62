// The list box: Windows list-box behaviour as the file panels rely on it, drawn through Qt.
//
// ListBoxState is the list without a window: rows (with or without strings), item data, the
// selection, the caret (the item with the focus rectangle) and the anchor (where a Shift range
// starts) kept apart as Windows keeps them, the top index, the item height, the column-major
// layout of a multi-column list and the sideways scrolling of a one-column list (its horizontal
// extent). TCustomListBox puts it on the screen and answers the LB_
// messages with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/vcl/controls.h"

class ListBoxState {
public:
    // Styles that change behaviour: LBS_HASSTRINGS, LBS_SORT, LBS_MULTICOLUMN, LBS_MULTIPLESEL,
    // LBS_EXTENDEDSEL, and the window style WS_HSCROLL (a one-column list scrolls sideways).
    DWORD style = LBS_HASSTRINGS | LBS_NOTIFY;
    bool multipleSel = false;   // LBS_MULTIPLESEL or LBS_EXTENDEDSEL: several items selected
    int itemHeight = 13;
    int columnWidth = 64;       // of a multi-column list
    int charWidth = 6;          // the font's average character: a line of sideways scrolling
    int clientWidth = 100;
    int clientHeight = 100;

    // Answers an LB_ message as a list box does; redrawing is the caller's.
    LRESULT Message(UINT msg, WPARAM wParam, LPARAM lParam);

    int Count() const { return static_cast<int>(sel_.size()); }
    int Top() const { return top_; }
    int Caret() const { return caret_; }
    int Anchor() const { return anchor_; }
    bool Selected(int i) const { return i >= 0 && i < Count() && sel_[static_cast<size_t>(i)]; }
    bool MultiColumn() const { return (style & LBS_MULTICOLUMN) != 0; }
    // Rows in one column (at least one), and the columns or rows fully in view.
    int RowsPerColumn() const;
    int VisibleColumns() const;
    int VisibleRows() const;
    // The highest top index the list scrolls to.
    int MaxTop() const;
    // A row's rectangle; a one-column list scrolled sideways moves it left by HorizontalPos, and
    // rows are as wide as the horizontal extent where that is wider than the client area.
    RECT ItemRect(int index) const;
    // Sideways scrolling of a one-column list with WS_HSCROLL: the extent in pixels the program
    // set (LB_SETHORIZONTALEXTENT), how far the rows are scrolled left, and the farthest they go
    // (0: the extent fits, no horizontal scroll bar).
    int HorizontalExtent() const { return extent_; }
    int HorizontalPos() const { return hpos_; }
    int MaxHorizontalPos() const;
    void SetHorizontalPos(int pos);
    // WM_HSCROLL of a one-column list: an SB_ code, with the thumb's place for SB_THUMBPOSITION.
    void ScrollSideways(WPARAM code, int thumb);
    // The item under a client point (clamped to the last item), -1 for an empty list.
    int ItemAt(int x, int y) const;

    // The user's actions, as Windows handles them for the list's selection style.
    void Click(int index, TShiftState shift);
    void DragTo(int index);
    // A navigation key; false when the key is not one.
    bool Key(WORD key, TShiftState shift);
    void EnsureVisible(int index);
    void SetTop(int index);

private:
    // The LB_ messages by group; each answers its own messages in result and gives true.
    bool ItemMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    bool SelectionMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    bool ViewMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    LRESULT InsertString(UINT msg, int index, LPARAM lParam);
    void ResetContent();
    LRESULT SetCount(int count);
    LRESULT GetText(int index, LPARAM buffer) const;
    LRESULT SetItemData(int index, LPARAM data);
    LRESULT SetSel(bool on, int index);
    LRESULT GetSelItems(int room, LPARAM buffer) const;
    LRESULT SetCurSel(int index);
    LRESULT SetMark(UINT msg, int index);
    LRESULT SelItemRange(UINT msg, WPARAM wParam, LPARAM lParam);
    void SetHorizontalExtent(int extent);
    LRESULT GetItemRect(int index, LPARAM rect) const;
    LRESULT ItemFromPoint(LPARAM point) const;
    void Insert(int index, std::uintptr_t data, const std::string& text);
    void Delete(int index);
    void SelectOnly(int index);
    void SelectRange(int a, int b, bool on);
    void MoveCaretTo(int index, TShiftState shift);

    // The item data and texts of the first rows; the rows after them hold 0 and "". A list given
    // only its count (LB_SETCOUNT: an owner-drawn list of a million files draws every row from
    // its owner's data) keeps nothing per row but its selection bit.
    std::uintptr_t DataAt(int index) const;
    const std::string& TextAt(int index) const;
    std::vector<std::uintptr_t> data_;
    std::vector<std::string> text_;
    std::vector<bool> sel_;     // one per row: the row count
    int top_ = 0;
    int extent_ = 0;
    int hpos_ = 0;
    int caret_ = 0;
    int anchor_ = 0;
    int curSel_ = -1;   // the single selection of a single-selection list
};

enum class TListBoxStyle { lbStandard, lbOwnerDrawFixed };
using TOwnerDrawState = UINT;   // ODS_ bits
using TDrawItemEvent =
    std::function<void(TWinControl* control, int index, TRect rect, TOwnerDrawState state)>;

class TCustomListBox : public TWinControl {
public:
    explicit TCustomListBox(TComponent* owner);
    const char* WindowClassName() const override { return "TListBox"; }
    bool SelfPainted() const override { return true; }

    // The window style; LBS_ bits as the list box is made with.
    DWORD ListStyle() const { return state_.style; }
    void SetListStyle(DWORD style);
    // MultiSelect lets several items be selected; ExtendedSelect (on unless changed) makes that
    // the extended selection (LBS_EXTENDEDSEL: a click or an arrow key selects the item alone,
    // Shift a range), off the multiple selection (LBS_MULTIPLESEL: a click and Space toggle an
    // item, the keys move only the caret).
    bool MultiSelect() const { return state_.multipleSel; }
    void SetMultiSelect(bool v);
    bool ExtendedSelect() const { return extendedSelect_; }
    void SetExtendedSelect(bool v);
    // Columns > 0 makes it a multi-column list.
    int Columns() const { return state_.MultiColumn() ? 1 : 0; }
    void SetColumns(int n);
    TListBoxStyle Style = TListBoxStyle::lbStandard;

    int Count() { return static_cast<int>(Perform(LB_GETCOUNT, 0, 0)); }
    int ItemIndex() { return static_cast<int>(Perform(state_.multipleSel ? LB_GETCARETINDEX : LB_GETCURSEL, 0, 0)); }
    void SetItemIndex(int i);
    bool Selected(int i) { return Perform(LB_GETSEL, static_cast<WPARAM>(i), 0) > 0; }
    void SetSelected(int i, bool on) { Perform(LB_SETSEL, on, i); }
    int SelCount() { return static_cast<int>(Perform(LB_GETSELCOUNT, 0, 0)); }
    int TopIndex() { return static_cast<int>(Perform(LB_GETTOPINDEX, 0, 0)); }
    void SetTopIndex(int i) { Perform(LB_SETTOPINDEX, static_cast<WPARAM>(i), 0); }
    // The rows' height: the list font's height until the program sets one (LB_SETITEMHEIGHT); the
    // rows of a list whose strings the list draws itself follow every change of its font.
    int ItemHeight() const { return state_.itemHeight; }
    void SetItemHeight(int h) { Perform(LB_SETITEMHEIGHT, 0, h); }
    bool ItemHeightSet() const { return heightSet_; }
    TRect ItemRect(int i);
    int ItemAtPos(TPoint p, bool existing);
    void AddItem(const std::string& text) { Perform(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())); }
    std::string Item(int i);
    void DeleteItem(int i) { Perform(LB_DELETESTRING, static_cast<WPARAM>(i), 0); }
    void Clear() { Perform(LB_RESETCONTENT, 0, 0); }
    bool RedrawOn() const { return redraw_; }

    TDrawItemEvent OnDrawItem;

    const ListBoxState& State() const { return state_; }
    void WndProc(TMessage& message) override;
    void DefaultHandler(TMessage& message) override;
    bool QtEvent(QEvent* event) override;
    void SetBounds(int left, int top, int width, int height) override;
    TRect ClientRect() const override;

protected:
    void Paint() override;
    void FontChanged() override;
    // Draws one row (owner drawing: OnDrawItem; else the string).
    virtual void DrawItem(const DRAWITEMSTRUCT& item);
    // The selection or caret changed by the user (LBN_SELCHANGE): the class library's OnClick.
    virtual void SelChange();
    void Layout();

private:
    void Changed();
    // The scroll bars shown as Layout found them needed, their ranges and places.
    void PlaceBars(bool needV, bool needH);
    void ApplySelectionStyle();
    // A press of the left button at a client point: the focus, and the row under it selected.
    void ButtonDown(int x, int y, WPARAM keys);
    ListBoxState state_;
    bool extendedSelect_ = true;
    bool heightSet_ = false;
    bool redraw_ = true;
    bool dragging_ = false;
    int border_ = 2;
    class QScrollBar* vbar_ = nullptr;
    class QScrollBar* hbar_ = nullptr;
    bool syncingBars_ = false;
};

// The class library's list box with strings.
class TListBox : public TCustomListBox {
public:
    explicit TListBox(TComponent* owner) : TCustomListBox(owner) {}
};
