// The file panels' list area: the owner-drawn list box (Lbox), the column header (Headclk) and
// the in-place edit for renaming (inedit). They know nothing of files; the panels keep the data
// and draw the rows.
#pragma once

#include <string>

#include "platform/vcl/extctrls.h"
#include "platform/vcl/listbox.h"
#include "platform/vcl/stdctrls.h"

using TMyMouseEvent = std::function<void(TObject* sender, TMessage& message)>;
using TMyScrollEvent = std::function<void(TObject* sender, TMessage& message)>;

class TMyListBox : public TCustomListBox {
public:
    explicit TMyListBox(TComponent* owner);
    TNotifyEvent OnChange;
    TKeyPressEvent OnKeyPress1;
    WORD TrueColumnWidth = 0;
    TMyMouseEvent OnRButtonDown, OnRButtonUp, OnLButtonDown, OnLButtonUp;
    TMyScrollEvent OnHScroll;
    void SetTrueColumnWidth(WORD width);
    void WndProc(TMessage& message) override;
    void DefaultHandler(TMessage& message) override;
    void SetBounds(int left, int top, int width, int height) override;
    void Click() override;

protected:
    // Rows are drawn by the main window (WM_DRAWITEM).
    void DrawItem(const DRAWITEMSTRUCT& item) override;

private:
    int lastCurrent_ = -1;
};

using TSectionClickEvent = std::function<void(TObject* sender, int section)>;
using TRMouseEvent = std::function<void(TObject* sender, int x, int y)>;

class THeaderClick : public THeader {
public:
    explicit THeaderClick(TComponent* owner) : THeader(owner) {}
    using THeader::Sizing;
    TSectionClickEvent OnSectionClick;
    WORD SelectedHeader() const { return selected_; }
    void SetSelectedHeader(int index);
    SHORT Arrow() const { return arrow_; }
    void SetArrow(int direction);
    bool FlatButtons() const { return flat_; }
    void SetFlatButtons(bool flag);
    TRMouseEvent OnRButtonUp;
    void WndProc(TMessage& message) override;

protected:
    void Paint() override;
    void Sizing(int section, int width) override;

private:
    void ButtonUp(int x, int y);
    void EndResize();
    WORD selected_ = 0xFFFF;
    SHORT arrow_ = 0;
    bool flat_ = false;
    bool pressed_ = false;
    bool resized_ = false;
    bool cancelled_ = false;
    HWND focusBefore_ = 0;
    int saved_[50] = {};
};

enum class TGoingOffReason {
    FocusLost, LeftAtStart, RightAtEnd, Up, Down, Tab, ShiftTab, Enter, Esc, PageUp, PageDown,
    CtrlHome, CtrlEnd
};
// The text is the edit's text cut to 255 characters; textCut tells that it was longer. A cut
// text is only something to show: it must never be used as a name, a path or a command.
using TGoingOffEvent = std::function<void(TObject* sender, TGoingOffReason reason, const std::string& text,
                                          bool textCut, bool& allowExit)>;

class TInEdit : public TEdit {
public:
    explicit TInEdit(TComponent* owner);
    TGoingOffEvent OnGoingOff;
    bool Entered() const { return entered_; }
    void WndProc(TMessage& message) override;

private:
    bool ReasonOfKey(WORD key, TShiftState shift, TGoingOffReason& reason);
    // OnGoingOff with the text cut to 255 characters; AllowExit as the handler leaves it.
    bool GoingOff(TGoingOffReason reason);
    void SelectNamePart();
    bool entered_ = false;
};
