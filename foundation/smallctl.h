// Small controls placed on the program's forms: the tooltip window, the edit-height fix for other
// screen resolutions, panels with a paint hook, list boxes for owner-drawn lists, an edit that
// keeps Tab, an edit that reads like a label, a tabbed notebook, a check box with its own click
// cycle and a combo box with two more events.
#pragma once

#include <string>

#include "platform/vcl/extctrls.h"
#include "platform/vcl/listbox.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win16/codepage.h"

// ---- TToolTip (kdtoltip) ----

struct TWMMouseRecord {
    WORD Msg = 0;
    WORD Keys = 0;
    SHORT XPos = 0;
    SHORT YPos = 0;
    LONG Result = 0;
};

class TToolTip : public TCustomControl {
public:
    explicit TToolTip(TComponent* owner);
    ~TToolTip() override;
    const char* WindowClassName() const override { return "TToolTip"; }
    TWMMouseRecord SavedMouseMessage;
    bool ForwardClickWaiting = false;
    // Shows the tip at a screen point: Align 0 left, 1 centre, 2 right; a nil text keeps the text.
    virtual void ShowTip(WORD align, const char* text, int x, int y);
    void WndProc(TMessage& message) override;

protected:
    void Paint() override;
    void CreateParams(TCreateParams& params) override;

private:
    HWND HideAndFindTarget(int& x, int& y);
};

// ---- TResolutionFix (Resfix) ----

class TResolutionFix : public TComponent {
public:
    explicit TResolutionFix(TComponent* owner) : TComponent(owner) {}
    WORD DesignRes = 96;
    bool Applied = false;
    void SetDesignRes(WORD value) { DesignRes = value; }
    void Loaded() override;
    void RescaleEdits();
};

// ---- panels ----

using TMyPanelPaintEvent = std::function<void(TObject* sender, bool& selfDrawn)>;

class TMyPanel : public TCustomPanel {
public:
    explicit TMyPanel(TComponent* owner) : TCustomPanel(owner) {}
    bool RightLine() const { return rightLine_; }
    void SetRightLine(bool v);
    TMyPanelPaintEvent OnPaint;

protected:
    void Paint() override;

private:
    bool rightLine_ = false;
};

using TOwnPanelPaintEvent = std::function<void(TObject* sender, TRect& rect, TRect& clipRect)>;

class TOwnerdrawPanel : public TCustomPanel {
public:
    explicit TOwnerdrawPanel(TComponent* owner) : TCustomPanel(owner) {}
    TOwnPanelPaintEvent OnPaint;

protected:
    void Paint() override;
};

// ---- list boxes ----

class TBkGndListBox : public TCustomListBox {
public:
    explicit TBkGndListBox(TComponent* owner);
    bool PaintBelowItems = false;
    void DefaultHandler(TMessage& message) override;
};

class TWidthListBox : public TCustomListBox {
public:
    explicit TWidthListBox(TComponent* owner);
};

// The file panels' list style: no strings, LBS_NOTIFY, LBS_SORT, visible, horizontal scroll bar.
DWORD OwnerDrawnListStyle(DWORD style);

// ---- edits ----

class TTabEdit : public TEdit {
public:
    explicit TTabEdit(TComponent* owner);
    void WndProc(TMessage& message) override;
};

class TCopyLabel : public TEdit {
public:
    explicit TCopyLabel(TComponent* owner);
    void SetCaption(const std::string& text) override;
    std::string GetCaption() const { return kvwin::CutUtf8(Text(), 255); }
    bool ShowAccelChar = false;
    bool WordWrap = false;
};

// ---- notebook, check box, combo box ----

class TMyTabbedNotebook : public TTabbedNotebook {
public:
    explicit TMyTabbedNotebook(TComponent* owner) : TTabbedNotebook(owner) {}
    const char* WindowClassName() const override { return "TMyTabbedNotebook"; }

protected:
    void CreateParams(TCreateParams& params) override;
};

class TMyCheckBox : public TCheckBox {
public:
    explicit TMyCheckBox(TComponent* owner) : TCheckBox(owner) {}
    // Unchecked -> checked -> grayed (when allowed) -> unchecked.
    void Toggle() override;
};

using TCboxMouseEvent = std::function<void(TObject* sender, TMessage& message)>;

class TMyComboBox : public TComboBox {
public:
    explicit TMyComboBox(TComponent* owner) : TComboBox(owner) {}
    TNotifyEvent OnCloseup;
    TCboxMouseEvent OnRButtonUp;
    void WndProc(TMessage& message) override;

protected:
    void CloseUp() override;
};

// ---- spin buttons ----

// What a spin button beside a number edit makes of its text: up adds 1, down subtracts 1 but not
// below 0; a text that is no whole number becomes "1".
std::string SpinText(const std::string& text, bool up);

// A spin button for edit (a vertical scroll bar resting between its two arrows): each click on
// an arrow changes the edit's number by SpinText.
TScrollBar* MakeSpinButton(TComponent* owner, TWinControl* parent, const char* name, TEdit* edit, int left, int top,
                           int height);
