// The class library's standard controls: label, edit, button, check box, radio button, combo
// box, group box and scroll bar, each over its Qt widget.
#pragma once

#include <string>
#include <vector>

#include "platform/vcl/controls.h"
#include "platform/vcl/vclmsgs.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QCheckBox;
class QRadioButton;
class QComboBox;
class QGroupBox;
class QScrollBar;

class TLabel : public TControl {
public:
    explicit TLabel(TComponent* owner);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool v);
    bool ShowAccelChar = true;
    bool AutoSize = false;
    // The control that the label's accelerator (Alt and the letter after "&") focuses; without
    // one, the next control after the label that takes the tab.
    TWinControl* FocusControl = nullptr;
    // The control the accelerator focuses now; nullptr when none can take the focus.
    TWinControl* AccelTarget() const;
    bool Transparent = false;

protected:
    void CaptionChanged() override;

private:
    QLabel* label_;
    TAlignment alignment_ = TAlignment::taLeftJustify;
    bool wordWrap_ = false;
};

class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent* owner);
    const char* WindowClassName() const override { return "TEdit"; }
    std::string Text() const;
    void SetText(const std::string& text);
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int n);   // 0 = no limit
    void SetPasswordChar(char c);
    bool ReadOnly() const;
    void SetReadOnly(bool v);
    int SelStart() const;
    int SelLength() const;
    void SetSelStart(int pos);
    void SetSelLength(int len);
    void SelectAll();
    TNotifyEvent OnChange;
    void DefaultHandler(TMessage& message) override;
    QLineEdit* LineEdit() const { return edit_; }

protected:
    void CaptionChanged() override;

private:
    QLineEdit* edit_;
    int maxLength_ = 0;
};

// A multi-line edit: its text as lines, read-only and word-wrap switches.
class TMemo : public TWinControl {
public:
    explicit TMemo(TComponent* owner);
    const char* WindowClassName() const override { return "TMemo"; }
    // The whole text, lines separated by CR LF as the class library gives it.
    std::string Text() const;
    void SetText(const std::string& text);
    int LineCount() const;
    std::string Line(int index) const;   // empty past the last line
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool v);
    TNotifyEvent OnChange;

protected:
    void CaptionChanged() override;

private:
    QPlainTextEdit* memo_;
    bool wordWrap_ = true;
};

// A button window its owner draws (the system "BUTTON" class with BS_OWNERDRAW): each paint
// sends WM_DRAWITEM (ODT_BUTTON, the control's canvas as the context) to the parent window,
// which draws it or hands it back as CN_DRAWITEM to DrawItem. While the left mouse button is held
// on it the button is selected (ODS_SELECTED); a change of that comes as ODA_SELECT.
class TButtonControl : public TCustomControl {
public:
    explicit TButtonControl(TComponent* owner);
    const char* WindowClassName() const override { return "BUTTON"; }
    void WndProc(TMessage& message) override;
    bool Selected() const { return selected_; }

protected:
    void CreateParams(TCreateParams& params) override;
    void Paint() override;
    virtual void DrawItem(const DRAWITEMSTRUCT&) {}
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    void SetSelected(bool selected);
    bool selected_ = false;
    bool selectChanged_ = false;
};

class TButton : public TWinControl {
public:
    explicit TButton(TComponent* owner);
    const char* WindowClassName() const override { return "TButton"; }
    int ModalResult = 0;
    bool Default() const { return default_; }
    void SetDefault(bool v);
    bool Cancel() const { return cancel_; }
    void SetCancel(bool v);
    void Click() override;

protected:
    void CaptionChanged() override;

private:
    QPushButton* button_;
    bool default_ = false;
    bool cancel_ = false;
};

enum class TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TCheckBox : public TWinControl {
public:
    explicit TCheckBox(TComponent* owner);
    const char* WindowClassName() const override { return "TCheckBox"; }
    TCheckBoxState State() const { return state_; }
    void SetState(TCheckBoxState s);
    bool Checked() const { return state_ == TCheckBoxState::cbChecked; }
    void SetChecked(bool v) { SetState(v ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked); }
    bool AllowGrayed = false;
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);
    // A click: the class library's order is unchecked, grayed (when allowed), checked.
    virtual void Toggle();

protected:
    void CaptionChanged() override;

private:
    QCheckBox* box_;
    TCheckBoxState state_ = TCheckBoxState::cbUnchecked;
    TAlignment alignment_ = TAlignment::taRightJustify;
};

class TRadioButton : public TWinControl {
public:
    explicit TRadioButton(TComponent* owner);
    const char* WindowClassName() const override { return "TRadioButton"; }
    bool Checked() const;
    void SetChecked(bool v);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);

protected:
    void CaptionChanged() override;

private:
    QRadioButton* radio_;
    TAlignment alignment_ = TAlignment::taRightJustify;
};

enum class TComboBoxStyle { csDropDown, csDropDownList };

class TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent* owner);
    const char* WindowClassName() const override { return "TComboBox"; }
    TComboBoxStyle Style() const { return style_; }
    void SetStyle(TComboBoxStyle s);
    std::string Text() const;
    void SetText(const std::string& text);
    int ItemCount() const;
    std::string Item(int index) const;
    void SetItem(int index, const std::string& text);
    void AddItem(const std::string& text);
    void InsertItem(int index, const std::string& text);
    void DeleteItem(int index);
    void ClearItems();
    int ItemIndex() const;
    void SetItemIndex(int index);
    void SetMaxLength(int n);
    int DropDownCount = 8;
    bool Sorted = false;
    bool DroppedDown() const;
    void SetDroppedDown(bool v);
    TNotifyEvent OnChange;
    // The drop-down list is about to open (CBN_DROPDOWN).
    TNotifyEvent OnDropDown;
    void WndProc(TMessage& message) override;
    QComboBox* Combo() const { return combo_; }

protected:
    // The drop-down list is about to open; the default calls OnDropDown.
    virtual void DropDown();
    // The drop-down list closed (CBN_CLOSEUP); the default does nothing more.
    virtual void CloseUp() {}
    virtual void Change();

private:
    void WatchEditPart();
    QComboBox* combo_;
    QLineEdit* watchedEdit_ = nullptr;
    // The current entry changed since the list opened (or since the last choice).
    bool indexChanged_ = false;
    TComboBoxStyle style_ = TComboBoxStyle::csDropDown;
    friend class ComboBridge;
};

class TGroupBox : public TWinControl {
public:
    explicit TGroupBox(TComponent* owner);
    const char* WindowClassName() const override { return "TGroupBox"; }

protected:
    void CaptionChanged() override;
};

enum class TScrollBarKind { sbHorizontal, sbVertical };
using TScrollEvent = std::function<void(TObject* sender, WPARAM code, int& pos)>;

class TScrollBar : public TWinControl {
public:
    TScrollBar(TComponent* owner, TScrollBarKind kind);
    int Position() const;
    void SetPosition(int p);
    void SetParams(int position, int min, int max);
    int LargeChange = 1;
    TScrollEvent OnScroll;
    TNotifyEvent OnChange;

private:
    QScrollBar* bar_;
};

// An edit's dialog code: a move of the focus by key selects its whole text (EM_SETSEL).
constexpr LRESULT DLGC_HASSETSEL = 0x0008;
// Selects from wParam to lParam; 0 and -1 select all, a start of -1 removes the selection.
constexpr UINT EM_SETSEL = 0x00B1;

namespace vcl {
// Focuses the control as a key of the dialog does (Tab, Shift+Tab, a label's accelerator): an
// edit (DLGC_HASSETSEL) has its whole text selected, so that what the user types replaces it.
void SetFocusByKey(TWinControl* control);
// The dialog code of an edit window (WM_GETDLGCODE), and EM_SETSEL on a Qt line edit.
LRESULT EditDialogCode();
void SetEditSelection(QLineEdit* edit, WPARAM start, LPARAM end);
}  // namespace vcl

// The accelerator character of a caption (the character after a single "&"), upper-cased; 0 when
// it has none.
char32_t AccelCharOf(const std::string& caption);

// Strips the accelerator marks of a caption ("&&" stays one "&").
std::string StripAccelChars(const std::string& caption);
// A label's caption with its line ends as Qt breaks lines: CR LF, CR and LF each become one LF.
std::string LabelLines(const std::string& caption);
