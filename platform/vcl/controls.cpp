// Components, controls and windowed controls over Qt widgets.
#include "platform/vcl/controls.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>

#include "platform/vcl/bridge.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win16/keystate.h"
#include "platform/win16/messages.h"
#include "platform/win16/user.h"

// ---- helpers ----

TShiftState KeysToShiftState(WPARAM keys)
{
    // The button and key bits of a mouse message have no Alt among them, so ssAlt is never set
    // here. MK_SHIFT with MK_LBUTTON gives ssShift | ssLeft.
    TShiftState s = 0;
    if (keys & MK_SHIFT) s |= ssShift;
    if (keys & MK_CONTROL) s |= ssCtrl;
    if (keys & MK_LBUTTON) s |= ssLeft;
    if (keys & MK_RBUTTON) s |= ssRight;
    if (keys & MK_MBUTTON) s |= ssMiddle;
    return s;
}

namespace vcl {

// Takes Qt's keyboard modifiers as a plain int. The result holds no mouse buttons, so key events
// carry Shift, Ctrl and Alt alone.
TShiftState ShiftOfModifiers(int m)
{
    TShiftState s = 0;
    if (m & Qt::ShiftModifier) s |= ssShift;
    if (m & Qt::ControlModifier) s |= ssCtrl;
    if (m & Qt::AltModifier) s |= ssAlt;
    return s;
}

}  // namespace vcl

namespace {

// Qt's buttons() is the state after the event, so on a release the released button is already
// missing from the result, while other buttons still held stay in it.
WPARAM MouseKeys(const QMouseEvent* e)
{
    WPARAM k = 0;
    if (e->buttons() & Qt::LeftButton) k |= MK_LBUTTON;
    if (e->buttons() & Qt::RightButton) k |= MK_RBUTTON;
    if (e->buttons() & Qt::MiddleButton) k |= MK_MBUTTON;
    if (e->modifiers() & Qt::ShiftModifier) k |= MK_SHIFT;
    if (e->modifiers() & Qt::ControlModifier) k |= MK_CONTROL;
    return k;
}

// Whatever is neither a press nor a double click counts as a release, so callers must pass one of
// those three event types. Zero means a button with no message here, such as a side button, and
// QtEvent then leaves the event to Qt.
UINT MouseMessage(const QMouseEvent* e)
{
    const bool dbl = e->type() == QEvent::MouseButtonDblClick;
    const bool down = e->type() == QEvent::MouseButtonPress || dbl;
    switch (e->button()) {
    case Qt::LeftButton: return dbl ? WM_LBUTTONDBLCLK : down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case Qt::RightButton: return dbl ? WM_RBUTTONDBLCLK : down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case Qt::MiddleButton: return dbl ? WM_MBUTTONDBLCLK : down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    default: return 0;
    }
}

}  // namespace

// ---- TComponent ----

TComponent::TComponent(TComponent* owner) : owner_(owner)
{
    // Being in the owner's list is what makes the owner delete this component in
    // DestroyComponents.
    if (owner_ != nullptr)
        owner_->components_.push_back(this);
}

// Derived destructors such as ~TControl have already emptied the list by their own call, while
// their parts still existed; the call here serves plain components. Leaving the owner's list comes
// last and is what lets the owner's loop move on.
TComponent::~TComponent()
{
    destroying_ = true;
    DestroyComponents();
    if (owner_ != nullptr) {
        auto& v = owner_->components_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
}

void TComponent::DestroyComponents()
{
    // Newest first. The list is read afresh on each turn because a delete takes at least one entry
    // out of it, and may take more if that component's destructor deletes others.
    while (!components_.empty()) {
        TComponent* c = components_.back();
        // Set before the delete, so the flag already holds while the most derived destructor runs,
        // long before ~TComponent would set it.
        c->destroying_ = true;
        delete c;   // removes itself from the list
    }
}

// Searches the direct components alone, not what they own in turn. The match is exact, case
// included, and among equal names the one created first wins.
TComponent* TComponent::FindComponent(const std::string& name) const
{
    for (TComponent* c : components_)
        if (c->Name == name)
            return c;
    return nullptr;
}

// ---- TControl ----

TControl::TControl(TComponent* owner, QWidget* widget) : TComponent(owner), widget_(widget)
{
    // A widget that is no Bridge has nothing to connect, and then its Qt events do not reach
    // QtEvent by this way.
    if (vcl::BridgeBase* b = vcl::BridgeOf(widget_))
        b->control = this;
    widget_->setFont(font_.ToQFont());
}

TControl::~TControl()
{
    // The order matters: owned components go while this control is still whole, then the bridge is
    // cut so that deleting the widget sends no event back here, then the parent forgets the
    // control, and the widget goes last.
    destroying_ = true;
    DestroyComponents();
    if (vcl::BridgeBase* b = vcl::BridgeOf(widget_))
        b->control = nullptr;
    if (parent_ != nullptr)
        parent_->RemoveControl(this);
    // A child widget may already be gone with its parent widget.
    QPointer<QWidget> w(widget_);
    delete w.data();
}

QWidget* TControl::Widget() const
{
    return widget_;
}

void TControl::SetParent(TWinControl* parent)
{
    if (parent == parent_)
        return;
    if (parent_ != nullptr)
        parent_->RemoveControl(this);
    parent_ = parent;
    // Qt moves a widget to (0, 0) and hides it when its parent changes, so the geometry is kept
    // here and put back below, and the visibility is set again from visible_.
    const QRect g = widget_->geometry();
    if (parent_ != nullptr) {
        parent_->AddControl(this);
        widget_->setParent(parent_->Widget());
        widget_->setGeometry(g);
        // A control that follows its parent's font takes the new parent's font at once, before it
        // is shown.
        if (parentFont_)
            ParentFontChanged();
        widget_->setVisible(visible_);
    } else {
        widget_->setParent(nullptr);
    }
}

int TControl::Left() const { return widget_->x(); }
int TControl::Top() const { return widget_->y(); }
int TControl::Width() const { return widget_->width(); }
int TControl::Height() const { return widget_->height(); }

void TControl::SetBounds(int left, int top, int width, int height)
{
    // Negative sizes become 0, so a width computed as -5 gives an empty control. Position and size
    // are kept in the Qt widget alone, where Left, Top, Width and Height read them back.
    widget_->setGeometry(left, top, std::max(0, width), std::max(0, height));
}

TPoint TControl::ClientToScreen(TPoint p) const
{
    const QPoint q = widget_->mapToGlobal(QPoint(p.x, p.y));
    return {q.x(), q.y()};
}

TPoint TControl::ScreenToClient(TPoint p) const
{
    const QPoint q = widget_->mapFromGlobal(QPoint(p.x, p.y));
    return {q.x(), q.y()};
}

void TControl::SetVisible(bool visible)
{
    // The wish is stored apart from Qt's own state, because SetParent needs it to show the widget
    // again and CanFocus and Showing test it up the parent chain.
    visible_ = visible;
    if (parent_ != nullptr || widget_->isWindow())
        widget_->setVisible(visible);
}

bool TControl::Showing() const
{
    // Every control up to the topmost must want to be visible; Qt's answer then also covers a
    // window that has not been shown yet.
    for (const TControl* c = this; c != nullptr; c = c->parent_)
        if (!c->visible_)
            return false;
    return widget_->isVisible();
}

void TControl::SetEnabled(bool enabled)
{
    enabled_ = enabled;
    widget_->setEnabled(enabled);
}

void TControl::SetCaption(const std::string& text)
{
    // Stored before CaptionChanged runs, so an override can read the new text from the control.
    caption_ = text;
    CaptionChanged();
    Invalidate();
}

void TControl::SetFont(const TFont& font)
{
    font_ = font;
    // A font of its own ends the tie to the parent: later font changes there stop at this control
    // until SetParentFont(true).
    parentFont_ = false;
    FontChanged();
}

void TControl::SetParentFont(bool v)
{
    parentFont_ = v;
    if (v)
        ParentFontChanged();
}

void TControl::ParentFontChanged()
{
    if (!parentFont_ || parent_ == nullptr)
        return;
    // Copies the parent's font and goes on through FontChanged, which calls this for the children
    // in turn.
    font_ = parent_->font_;
    FontChanged();
}

void TControl::FontChanged()
{
    widget_->setFont(font_.ToQFont());
    canvas_.Font = font_;
    // The change runs down the tree. If a form's font changes, a panel that follows it takes the
    // font and passes it to its own children; a panel with its own font ignores the call, and so
    // its children keep theirs.
    if (auto* w = dynamic_cast<TWinControl*>(this))
        for (int i = 0; i < w->ControlCount(); ++i)
            w->Controls(i)->ParentFontChanged();
    Invalidate();
}

void TControl::SetColor(TColor c)
{
    color_ = c;
    Invalidate();
}

void TControl::Invalidate()
{
    // Only asks for a paint; Qt joins several requests and paints when control returns to its
    // event loop. Update paints at once instead.
    widget_->update();
}

void TControl::Update()
{
    if (widget_->isVisible())
        widget_->repaint();
}

void TControl::Repaint()
{
    Invalidate();
    Update();
}

void TControl::BringToFront()
{
    widget_->raise();
}

LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Runs the message straight through WndProc without needing a window handle. The result starts
    // at 0, which is the answer when no handler sets one.
    TMessage m{msg, wParam, lParam, 0};
    WndProc(m);
    return m.Result;
}

void TControl::WndProc(TMessage& m)
{
    // Read for every message but meaningful for the mouse ones alone; for others, such as
    // WM_SETTEXT, LParam is no point and the values go unused.
    const int x = PointParamX(m.LParam), y = PointParamY(m.LParam);
    const TShiftState s = KeysToShiftState(m.WParam);
    switch (m.Msg) {
    case WM_LBUTTONDOWN: MouseDown(TMouseButton::mbLeft, s, x, y); break;
    case WM_RBUTTONDOWN: MouseDown(TMouseButton::mbRight, s, x, y); break;
    case WM_MBUTTONDOWN: MouseDown(TMouseButton::mbMiddle, s, x, y); break;
    case WM_LBUTTONDBLCLK:
        // A double click is also a button press, so OnMouseDown comes first, marked with ssDouble,
        // and OnDblClick after it.
        MouseDown(TMouseButton::mbLeft, s | ssDouble, x, y);
        DblClick();
        break;
    case WM_LBUTTONUP: MouseUp(TMouseButton::mbLeft, s, x, y); break;
    case WM_RBUTTONUP: MouseUp(TMouseButton::mbRight, s, x, y); break;
    case WM_MBUTTONUP: MouseUp(TMouseButton::mbMiddle, s, x, y); break;
    case WM_MOUSEMOVE: MouseMove(s, x, y); break;
    default: break;
    }
    // Mouse messages come here after their events too. That sets passToWidget_, so Qt's widget
    // still acts on the mouse unless an override of WndProc stops the message earlier.
    DefaultHandler(m);
}

void TControl::DefaultHandler(TMessage& m)
{
    switch (m.Msg) {
    case WM_SETTEXT:
        SetCaption(m.LParam ? reinterpret_cast<const char*>(m.LParam) : "");
        m.Result = TRUE;
        return;
    case WM_GETTEXTLENGTH:
        m.Result = static_cast<LRESULT>(caption_.size());
        return;
    case WM_GETTEXT: {
        char* buf = reinterpret_cast<char*>(m.LParam);
        const size_t room = m.WParam;
        if (buf == nullptr || room == 0)
            return;
        // One place is kept for the closing zero. With room for 5 and the caption "Harbour",
        // "Harb" is copied and the result is 4.
        const size_t n = std::min(room - 1, caption_.size());
        caption_.copy(buf, n);
        buf[n] = '\0';
        m.Result = static_cast<LRESULT>(n);
        return;
    }
    default:
        // Tells the Qt side that no one kept the message, so the widget should handle the event
        // itself. The text messages above are answered here in full and leave the flag alone.
        passToWidget_ = true;
        return;
    }
}

bool TControl::QtEvent(QEvent* e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(e);
        const UINT msg = MouseMessage(me);
        if (msg == 0)
            return false;
        WPARAM keys = MouseKeys(me);
        // Windows reports the button of a down message as held.
        if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) keys |= MK_LBUTTON;
        if (msg == WM_RBUTTONDOWN) keys |= MK_RBUTTON;
        TMessage m{msg, keys, MakePointParam(me->position().x(), me->position().y()), 0};
        // Cleared before the dispatch, so that afterwards it shows whether this message got as far
        // as DefaultHandler. If it did not, the event counts as taken and Qt's widget never sees
        // it.
        passToWidget_ = false;
        WndProc(m);
        return !passToWidget_;
    }
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(e);
        TMessage m{WM_MOUSEMOVE, MouseKeys(me),
                   MakePointParam(me->position().x(), me->position().y()), 0};
        passToWidget_ = false;
        WndProc(m);
        return !passToWidget_;
    }
    default:
        return false;
    }
}

void TControl::PaintFromQt()
{
    QPainter p(widget_);
    // The canvas borrows a painter that lives only for this call, so it must be taken away again
    // before returning. The call has to come from the widget's paint event, the time when Qt
    // allows painting on it.
    canvas_.SetPainter(&p);
    canvas_.Font = font_;
    Paint();
    canvas_.SetPainter(nullptr);
}

void TControl::Click()
{
    if (OnClick)
        OnClick(this);
}

void TControl::DblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

void TControl::MouseDown(TMouseButton b, TShiftState s, int x, int y)
{
    if (OnMouseDown)
        OnMouseDown(this, b, s, x, y);
}

void TControl::MouseUp(TMouseButton b, TShiftState s, int x, int y)
{
    if (OnMouseUp)
        OnMouseUp(this, b, s, x, y);
}

void TControl::MouseMove(TShiftState s, int x, int y)
{
    if (OnMouseMove)
        OnMouseMove(this, s, x, y);
}

// ---- TWinControl ----

TWinControl::TWinControl(TComponent* owner, QWidget* widget) : TControl(owner, widget)
{
    widget->setFocusPolicy(Qt::StrongFocus);
}

TWinControl::~TWinControl()
{
    destroying_ = true;
    DestroyComponents();
    // The controls left here belong to other owners and outlive this one. Without a parent pointer
    // their destructors will not call RemoveControl on an object that is gone.
    for (TControl* c : controls_)
        c->parent_ = nullptr;
    controls_.clear();
    if (handle_ != 0) {
        // The window goes without calling back into an object that is half gone.
        kvwin::SetWindowProcedure(handle_, nullptr);
        DestroyWindow(handle_);
        handle_ = 0;
    }
}

void TWinControl::CreateParams(TCreateParams& params)
{
    params.Caption = Caption();
    params.Style = WS_CHILD | (Visible() ? WS_VISIBLE : 0);
    // Asking for the parent's handle creates it if needed, so handles come into being from the top
    // of the tree down to this control.
    if (Parent() != nullptr)
        params.WndParent = Parent()->Handle();
}

HWND TWinControl::Handle()
{
    // The handle is made on first use. While it is being made, a message handler that asks for it
    // gets 0 rather than starting a second creation, and a control being destroyed gets no new
    // one.
    if (handle_ != 0 || destroying_ || creatingHandle_)
        return handle_;
    TCreateParams params;
    CreateParams(params);
    creatingHandle_ = true;
    handle_ = kvwin::CreateHandle(
        WindowClassName(), params.Caption.c_str(),
        [this](HWND, UINT msg, WPARAM w, LPARAM l) {
            TMessage m{msg, w, l, 0};
            WndProc(m);
            return m.Result;
        },
        params.WndParent, Widget());
    creatingHandle_ = false;
    SetWindowLong(handle_, GWL_STYLE, static_cast<LONG>(params.Style));
    SetWindowLong(handle_, GWL_EXSTYLE, static_cast<LONG>(params.ExStyle));
    return handle_;
}

void TWinControl::AddControl(TControl* c)
{
    // Tab order is the order of adding, so a control that leaves a parent and returns goes to the
    // end of both lists.
    controls_.push_back(c);
    if (auto* w = dynamic_cast<TWinControl*>(c))
        tabList_.push_back(w);
}

void TWinControl::RemoveControl(TControl* c)
{
    controls_.erase(std::remove(controls_.begin(), controls_.end(), c), controls_.end());
    tabList_.erase(std::remove(tabList_.begin(), tabList_.end(), c), tabList_.end());
}

// ---- tab order ----

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) const
{
    // Each control is followed directly by its own children. A panel holding edits A and B, then a
    // button, gives panel, A, B, button.
    for (TWinControl* c : tabList_) {
        list.push_back(c);
        c->GetTabOrderList(list);
    }
}

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool forward, bool checkTabStop,
                                          bool checkParent) const
{
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    if (list.empty())
        return nullptr;
    const int n = static_cast<int>(list.size());
    const auto it = std::find(list.begin(), list.end(), current);
    // Without a current control the walk starts at the end, so the first one comes first.
    int i = it != list.end() ? static_cast<int>(it - list.begin()) : (forward ? n - 1 : 0);
    const int start = i;
    // Steps round the ring and tries the current control last. With three controls and the second
    // current, forward tries the third, the first, then the second itself, so the answer may be
    // the control the walk began from. Null means that none qualifies.
    do {
        i = forward ? (i + 1) % n : (i + n - 1) % n;
        TWinControl* c = list[static_cast<size_t>(i)];
        if (c->CanFocus() && (!checkTabStop || c->TabStop) && (!checkParent || c->Parent() == this))
            return c;
    } while (i != start);
    return nullptr;
}

void TWinControl::SelectNext(TWinControl* current, bool forward, bool checkTabStop)
{
    if (TWinControl* next = FindNextControl(current, forward, checkTabStop, false))
        vcl::SetFocusByKey(next);
}

void vcl::SetFocusByKey(TWinControl* control)
{
    control->SetFocus();
    // As in Windows dialogs, a control that says it has selectable text gets all of it selected
    // when the keyboard brings the focus; 0 to -1 means the whole text.
    if ((control->Perform(WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) != 0)
        control->Perform(EM_SETSEL, 0, -1);
}

bool vcl::TabFromInside(TWinControl* control, bool forward)
{
    TForm* form = control->ParentForm();
    if (form == nullptr)
        return false;
    // When the key comes from inside the form's own widget, the walk starts from the active
    // control, since the form is not in its own tab list.
    form->SelectNext(form == control ? form->ActiveControl() : control, forward, true);
    return true;
}

bool TWinControl::Focused() const
{
    return Widget()->hasFocus();
}

bool TWinControl::CanFocus() const
{
    // One hidden or disabled ancestor is enough to refuse the focus, even if this control itself
    // is visible and enabled.
    for (const TControl* c = this; c != nullptr; c = c->Parent())
        if (!c->Visible() || !c->Enabled())
            return false;
    return true;
}

void TWinControl::SetFocus()
{
    // The form learns of the new active control before Qt moves the focus. The reason given below
    // is one that QtEvent counts as a real change, so OnEnter follows when the focus arrives.
    if (TForm* f = ParentForm(); f != nullptr && f != this)
        f->SetActiveControl(this);
    Widget()->setFocus(Qt::OtherFocusReason);
}

TForm* TWinControl::ParentForm() const
{
    // The form is the topmost parent. A control whose chain ends in something other than a TForm
    // has none, and callers must be ready for null.
    const TControl* c = this;
    while (c->Parent() != nullptr)
        c = c->Parent();
    return dynamic_cast<TForm*>(const_cast<TControl*>(c));
}

void TWinControl::KeyDown(WORD& key, TShiftState shift)
{
    if (OnKeyDown)
        OnKeyDown(this, key, shift);
}

void TWinControl::KeyUp(WORD& key, TShiftState shift)
{
    if (OnKeyUp)
        OnKeyUp(this, key, shift);
}

void TWinControl::KeyPress(char32_t& key)
{
    if (OnKeyPress)
        OnKeyPress(this, key);
}

void TWinControl::DoEnter()
{
    if (OnEnter)
        OnEnter(this);
}

void TWinControl::DoExit()
{
    if (OnExit)
        OnExit(this);
}

void TWinControl::WndProc(TMessage& m)
{
    switch (m.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        WORD key = static_cast<WORD>(m.WParam);
        // The handler gets the key by reference: 0 swallows it, and another value replaces it for
        // the rest of the way. LParam holds the shift state here.
        KeyDown(key, static_cast<TShiftState>(m.LParam));
        if (key == 0 || TabToForm(key, static_cast<TShiftState>(m.LParam))) {
            // Swallowed; whoever delivered the key sees that in WParam.
            m.WParam = 0;
            m.Result = 1;
            return;
        }
        m.WParam = key;
        break;
    }
    case WM_KEYUP: {
        WORD key = static_cast<WORD>(m.WParam);
        KeyUp(key, static_cast<TShiftState>(m.LParam));
        // A swallowed key returns before DefaultHandler, so passToWidget_ stays false and Qt's
        // widget does not get the event. WM_CHAR below works the same way.
        if (key == 0)
            return;
        break;
    }
    case WM_CHAR: {
        char32_t ch = static_cast<char32_t>(m.WParam);
        KeyPress(ch);
        if (ch == 0)
            return;
        m.WParam = ch;
        break;
    }
    case CM_ENTER:
        DoEnter();
        return;
    case CM_EXIT:
        DoExit();
        return;
    default:
        break;
    }
    TControl::WndProc(m);
}

// Tab (without Ctrl and Alt) that the control does not want (WM_GETDLGCODE) is the form's, which
// moves the focus (DialogKey); a posted Tab does the same. True when the form took it.
bool TWinControl::TabToForm(WORD key, TShiftState shift)
{
    // Shift is not excluded, so Shift+Tab goes to the form as well and can walk backwards.
    if (key != VK_TAB || (shift & (ssAlt | ssCtrl)) != 0 || (Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTTAB) != 0)
        return false;
    TForm* form = ParentForm();
    return form != nullptr && form->DialogKey(this, key, shift);
}

// A key goes first to the form when it previews keys, then to the control; the Windows way the
// lParam here carries the shift state instead of the repeat count and scan code.
//
// As the class library did, a key down that the control itself took does not stop the character
// of the key, which Windows made from the key before the control saw it. Only a key that an
// event swallowed (set to 0), or a Tab that moved the focus, makes no character.
bool TWinControl::DeliverKey(WORD key, TShiftState shift, char32_t character)
{
    TForm* form = ParentForm();
    bool keyPassed = true;
    if (key != 0) {
        MSG queued{};
        // Input filters see the key as if it came from a message queue, before the form or the
        // control. If one takes it, nothing follows, not even the character.
        queued.hwnd = Handle();
        queued.message = (shift & ssAlt) ? WM_SYSKEYDOWN : WM_KEYDOWN;
        queued.wParam = key;
        queued.lParam = static_cast<LPARAM>(shift);
        if (kvwin::FilterInputMessage(queued))
            return false;
        // The form is skipped when it is itself the target, or its handler would run twice for one
        // key.
        if (form != nullptr && form != this && form->KeyPreview) {
            form->KeyDown(key, shift);
            if (key == 0)
                return false;
        }
        TMessage m{(shift & ssAlt) ? WM_SYSKEYDOWN : WM_KEYDOWN, key, static_cast<LPARAM>(shift), 0};
        passToWidget_ = false;
        WndProc(m);
        if (m.WParam == 0)
            return false;
        // False when the control kept the key. The character below is still sent, but the final
        // result then keeps the event from Qt's widget, even if nobody took the character.
        keyPassed = passToWidget_;
        // Only a Tab the control wants gets this far (TabToForm gave the form the others): it is
        // the control's own key, which moves the focus neither by the form nor by Qt's widget.
        if (keyPassed && m.WParam == VK_TAB && (shift & (ssAlt | ssCtrl)) == 0)
            return false;
        // The form gets a key that the control let through, in the form the handlers left it, so a
        // replaced key counts here and not the one pressed.
        if (keyPassed && form != nullptr && form->DialogKey(this, static_cast<WORD>(m.WParam), shift))
            return false;
    }
    if (character != 0) {
        if (form != nullptr && form != this && form->KeyPreview) {
            form->KeyPress(character);
            if (character == 0)
                return false;
        }
        TMessage m{WM_CHAR, character, 0, 0};
        passToWidget_ = false;
        WndProc(m);
        if (!passToWidget_)
            return false;
    }
    return keyPassed;
}

bool TWinControl::QtEvent(QEvent* e)
{
    switch (e->type()) {
    case QEvent::KeyPress: {
        auto* ke = static_cast<QKeyEvent*>(e);
        const WORD key = static_cast<WORD>(kvwin::VirtualKeyOfQtKey(ke->key()));
        const QString text = ke->text();
        char32_t ch = 0;
        // Enter, Backspace, Tab and Escape give control characters below 0x20 and Delete may give
        // 0x7F; these travel as keys alone, and so do combinations with Ctrl or Alt.
        if (!text.isEmpty() && text.at(0).unicode() >= 0x20 && text.at(0).unicode() != 0x7F &&
            (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0)
            ch = text.toUcs4().value(0);
        // DeliverKey returns true to let Qt's widget have the key, while QtEvent returns true to
        // stop it, hence the negation.
        return !DeliverKey(key, vcl::ShiftOfModifiers(ke->modifiers()), ch);
    }
    case QEvent::KeyRelease: {
        auto* ke = static_cast<QKeyEvent*>(e);
        WORD key = static_cast<WORD>(kvwin::VirtualKeyOfQtKey(ke->key()));
        TForm* form = ParentForm();
        const TShiftState shift = vcl::ShiftOfModifiers(ke->modifiers());
        MSG queued{};
        queued.hwnd = Handle();
        queued.message = WM_KEYUP;
        queued.wParam = key;
        queued.lParam = static_cast<LPARAM>(shift);
        // The same order as for a key press: input filters, then a form that previews keys, then
        // the control. A key without a virtual code skips the filters.
        if (key != 0 && kvwin::FilterInputMessage(queued))
            return true;
        if (form != nullptr && form != this && form->KeyPreview) {
            form->KeyUp(key, shift);
            if (key == 0)
                return true;
        }
        TMessage m{WM_KEYUP, key, static_cast<LPARAM>(shift), 0};
        passToWidget_ = false;
        WndProc(m);
        return !passToWidget_;
    }
    case QEvent::FocusIn: {
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        // Focus that comes back after a popup menu or a switch between windows is no move between
        // controls, so it neither changes the form's active control nor fires OnEnter. FocusOut
        // leaves out the same two reasons.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
            if (TForm* f = ParentForm(); f != nullptr && f != this)
                f->NoteActiveControl(this);
            Perform(CM_ENTER, 0, 0);
        }
        // Qt's widget must still see the focus change to do its own part, such as showing the text
        // cursor.
        return false;
    }
    case QEvent::FocusOut: {
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            Perform(CM_EXIT, 0, 0);
        return false;
    }
    default:
        return TControl::QtEvent(e);
    }
}

// ---- TCustomControl ----

TCustomControl::TCustomControl(TComponent* owner)
    : TWinControl(owner, new vcl::Bridge<QWidget>())
{
}
