// The class library's component and control classes over Qt Widgets.
//
// A component has an owner, which frees it, and owns its components in creation order. A control
// shows a Qt widget at an absolute place inside its parent (96 dpi sizes, no layouts). A windowed
// control also has a window handle in the window table of the USER stand-in, so that SendMessage
// and PostMessage reach its message procedure (WndProc) as they reach any window.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/graphics.h"
#include "platform/vcl/object.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/wintypes.h"

class QWidget;
class QEvent;
class TWinControl;
class TForm;

// ---- basic types and events ----

struct TMessage {
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};

using TShiftState = unsigned;
constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32,
                      ssDouble = 64;
enum class TMouseButton { mbLeft, mbRight, mbMiddle };
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TCloseAction { caNone, caHide, caFree, caMinimize };

class TObject;
using TNotifyEvent = std::function<void(TObject* sender)>;
using TKeyEvent = std::function<void(TObject* sender, WORD& key, TShiftState shift)>;
// The character typed, as a Unicode code point; setting it to 0 swallows it.
using TKeyPressEvent = std::function<void(TObject* sender, char32_t& key)>;
using TMouseEvent =
    std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState shift, int x, int y)>;
using TCloseQueryEvent = std::function<void(TObject* sender, bool& canClose)>;
using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;

// The key flags of a mouse message (MK_) and the shift state of an event.
constexpr WPARAM MK_LBUTTON = 0x0001, MK_RBUTTON = 0x0002, MK_SHIFT = 0x0004,
                 MK_CONTROL = 0x0008, MK_MBUTTON = 0x0010;
TShiftState KeysToShiftState(WPARAM keys);
inline LPARAM MakePointParam(int x, int y)
{
    return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y)));
}
inline int PointParamX(LPARAM l) { return static_cast<SHORT>(LOWORD(static_cast<DWORD>(l))); }
inline int PointParamY(LPARAM l) { return static_cast<SHORT>(HIWORD(static_cast<DWORD>(l))); }

// ---- objects and components ----


class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    std::string Name;
    LONG Tag = 0;

    TComponent* Owner() const { return owner_; }
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const { return components_.at(static_cast<size_t>(index)); }
    TComponent* FindComponent(const std::string& name) const;

    // Loaded: called once the owner form has made and set up all its components.
    virtual void Loaded() {}
    // Whether the component is being designed; never here (no form designer at run time).
    bool Designing() const { return false; }
    bool Destroying() const { return destroying_; }

protected:
    // Frees the owned components, the last made first.
    void DestroyComponents();
    bool destroying_ = false;

private:
    TComponent* owner_ = nullptr;
    std::vector<TComponent*> components_;
};

// ---- controls ----

class TControl : public TComponent {
public:
    // The widget is made by the derived class and handed over; the control owns it.
    TControl(TComponent* owner, QWidget* widget);
    ~TControl() override;

    TWinControl* Parent() const { return parent_; }
    virtual void SetParent(TWinControl* parent);

    int Left() const;
    int Top() const;
    virtual int Width() const;
    virtual int Height() const;
    void SetLeft(int v) { SetBounds(v, Top(), Width(), Height()); }
    void SetTop(int v) { SetBounds(Left(), v, Width(), Height()); }
    void SetWidth(int v) { SetBounds(Left(), Top(), v, Height()); }
    void SetHeight(int v) { SetBounds(Left(), Top(), Width(), v); }
    virtual void SetBounds(int left, int top, int width, int height);
    TRect BoundsRect() const { return Bounds(Left(), Top(), Width(), Height()); }
    virtual TRect ClientRect() const { return Rect(0, 0, ClientWidth(), ClientHeight()); }
    virtual int ClientWidth() const { return Width(); }
    virtual int ClientHeight() const { return Height(); }
    virtual void SetClientWidth(int v) { SetWidth(v); }
    virtual void SetClientHeight(int v) { SetHeight(v); }
    TPoint ClientToScreen(TPoint p) const;
    TPoint ScreenToClient(TPoint p) const;

    bool Visible() const { return visible_; }
    virtual void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Whether the control and all its parents are visible.
    bool Showing() const;
    bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool enabled);

    std::string Caption() const { return caption_; }
    virtual void SetCaption(const std::string& text);

    const TFont& Font() const { return font_; }
    void SetFont(const TFont& font);
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool v);
    TColor Color() const { return color_; }
    virtual void SetColor(TColor c);

    std::string Hint;
    bool ShowHint = false;
    LONG HelpContext = 0;

    virtual void Invalidate();
    void Update();
    void Repaint();
    void BringToFront();

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;

    // Perform: hands a message straight to the control's WndProc.
    LRESULT Perform(UINT msg, WPARAM wParam, LPARAM lParam);
    virtual void WndProc(TMessage& message);
    // What happens to a message nobody handled: the widget's own handling, when it came from Qt.
    virtual void DefaultHandler(TMessage& message);

    QWidget* Widget() const;
    // The Qt side hands its events here first; true = handled, the widget does nothing more.
    virtual bool QtEvent(QEvent* event);
    // Controls that draw themselves paint through Canvas in Paint.
    virtual bool SelfPainted() const { return false; }
    void PaintFromQt();
    TCanvas& Canvas() { return canvas_; }

    virtual void Click();
    virtual void DblClick();

protected:
    virtual void Paint() {}
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void FontChanged();
    virtual void CaptionChanged() {}
    void ParentFontChanged();
    // Set by DefaultHandler for a message that came from Qt: the widget handles the event.
    bool passToWidget_ = false;

private:
    QWidget* widget_;
    TWinControl* parent_ = nullptr;
    bool visible_ = true;
    bool enabled_ = true;
    bool parentFont_ = true;
    std::string caption_;
    TFont font_;
    TColor color_ = clBtnFace;
    TCanvas canvas_;
    friend class TWinControl;
};

// The window parameters a windowed control is made with (CreateParams).
struct TCreateParams {
    std::string Caption;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    HWND WndParent = 0;
};

class TWinControl : public TControl {
public:
    TWinControl(TComponent* owner, QWidget* widget);
    ~TWinControl() override;

    // The window handle; made on first use.
    HWND Handle();
    bool HandleAllocated() const { return handle_ != 0; }
    virtual const char* WindowClassName() const { return "TWinControl"; }

    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TControl* Controls(int index) const { return controls_.at(static_cast<size_t>(index)); }

    bool Focused() const;
    virtual bool CanFocus() const;
    virtual void SetFocus();
    bool TabStop = true;
    // Every windowed control inside this one, each container before its children, in tab order.
    void GetTabOrderList(std::vector<TWinControl*>& list) const;
    // The control after (or before) `current` that can take the focus, wrapping around; nullptr
    // when there is none. checkTabStop skips controls without TabStop, checkParent those that
    // are not direct children.
    TWinControl* FindNextControl(TWinControl* current, bool forward, bool checkTabStop,
                                 bool checkParent) const;
    // Focuses the control FindNextControl gives (Tab and Shift+Tab of a form).
    void SelectNext(TWinControl* current, bool forward, bool checkTabStop);

    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

    void WndProc(TMessage& message) override;
    bool QtEvent(QEvent* event) override;
    // The form the control sits on (itself for a form).
    TForm* ParentForm() const;

    virtual void KeyDown(WORD& key, TShiftState shift);
    virtual void KeyUp(WORD& key, TShiftState shift);
    virtual void KeyPress(char32_t& key);

protected:
    virtual void CreateParams(TCreateParams& params);
    virtual void DoEnter();
    virtual void DoExit();
    // A key as the control's window sees it; false when the key was swallowed.
    bool DeliverKey(WORD key, TShiftState shift, char32_t character);
    bool TabToForm(WORD key, TShiftState shift);

private:
    void AddControl(TControl* c);
    void RemoveControl(TControl* c);
    HWND handle_ = 0;
    bool creatingHandle_ = false;   // WM_CREATE arrives before the handle is known
    std::vector<TControl*> controls_;
    std::vector<TWinControl*> tabList_;   // the windowed children in tab order
    friend class TControl;
};

// A windowed control that draws itself (the class library's custom control).
class TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TComponent* owner);
    bool SelfPainted() const override { return true; }
};

namespace vcl {
// The Qt key's virtual key and the shift state of the modifiers held.
TShiftState ShiftOfModifiers(int qtModifiers);
}
