// Small controls.
#include "foundation/smallctl.h"

#include <QLineEdit>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

#include "foundation/startconfig.h"
#include "foundation/startup.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/keystate.h"
#include "platform/win16/profile.h"
#include "platform/win16/timers.h"
#include "platform/win16/user.h"
#include "platform/win16/codepage.h"

// ---- TToolTip ----

namespace {

constexpr UINT_PTR kTipTimer = 1;

// [Configuration] SingleClickStart, kept by the start-up configuration.
bool SingleClickStartOn() { return SingleClickStart; }

}  // namespace

TToolTip::TToolTip(TComponent* owner) : TCustomControl(owner)
{
    Widget()->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    Widget()->setAttribute(Qt::WA_ShowWithoutActivating, true);
    Widget()->setFocusPolicy(Qt::NoFocus);
    SetColor(0x0080FFFF);
    TFont f;
    f.Name = IsWin95OrLater ? "Tahoma" : "MS Sans Serif";
    f.SetSize(8);
    Canvas().Font = f;
    SetFont(f);
    Canvas().Brush.Style = TBrushStyle::bsClear;
    TControl::SetVisible(false);
}

TToolTip::~TToolTip()
{
    if (GetCapture() == (HandleAllocated() ? Handle() : 0))
        ReleaseCapture();
}

void TToolTip::CreateParams(TCreateParams& params)
{
    TCustomControl::CreateParams(params);
    params.Style = WS_POPUP | WS_DISABLED | WS_BORDER;
    params.WndParent = 0;
}

// An align of 1 centres the tip on x, 2 puts its right edge there, any other value its left edge:
// a tip 100 wide at x 300 starts at 250, 200 or 300. A null text keeps caption and size and only
// moves and shows the tip.
void TToolTip::ShowTip(WORD align, const char* text, int x, int y)
{
    bool changed = false;
    if (text != nullptr && Caption() != text) {
        SetCaption(kvwin::CutUtf8(text, 255));
        TCanvas measure;
        measure.Font = Font();
        Widget()->resize(measure.TextWidth(Caption()) + 6, measure.TextHeight(Caption()) + 4);
        changed = true;
    }
    int left = align == 1 ? x - Width() / 2 : align == 2 ? x - Width() : x;
    const int sw = GetSystemMetrics(SM_CXSCREEN);
    // Keeps the tip on the primary screen: with a screen width of 1024, a tip 100 wide due at 980
    // moves to 924. An x of 0 or less, or a start beyond the right edge, is not adjusted, as such
    // points can lie on other monitors.
    if (x > 0 && left < sw)
        left = std::min(std::max(0, left), sw - Width());
    Widget()->move(left, y);
    Handle();
    SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    TControl::SetVisible(true);
    if (changed)
        Invalidate();
}

void TToolTip::Paint()
{
    TCanvas& c = Canvas();
    c.Brush.Style = TBrushStyle::bsSolid;
    c.Brush.Color = Color();
    c.FillRect(ClientRect());
    c.Brush.Style = TBrushStyle::bsClear;
    c.Font = Font();
    TRect r = ClientRect();
    r.left += 1;
    c.DrawText(Caption(), r, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}

// Takes a point in the tip's coordinates and returns it in those of the window below. The screen
// position is worked out first, since the tip then moves away so that WindowFromPoint can find
// what it covered. If the window found has no widget, x and y stay unchanged.
HWND TToolTip::HideAndFindTarget(int& x, int& y)
{
    const TPoint screen = ClientToScreen({x, y});
    Hide();
    Widget()->move(Left(), -100);
    const HWND target = WindowFromPoint(screen);
    if (QWidget* w = kvwin::WidgetOf(target)) {
        const QPoint p = w->mapFromGlobal(QPoint(screen.x, screen.y));
        x = p.x();
        y = p.y();
    }
    return target;
}

// Passes clicks on the tip to the window it covers. A left press is held back until the timer runs
// out, the mouse is dragged or another click decides the matter. ForwardClickWaiting is true
// during that time, and each way out stops the timer and clears it, so the press is not forwarded
// twice.
void TToolTip::WndProc(TMessage& m)
{
    const HWND self = Handle();
    int x = PointParamX(m.LParam), y = PointParamY(m.LParam);
    switch (m.Msg) {
    case WM_LBUTTONDOWN:
        SavedMouseMessage = {static_cast<WORD>(m.Msg), static_cast<WORD>(m.WParam), static_cast<SHORT>(x), static_cast<SHORT>(y), 0};
        if (!ForwardClickWaiting) {
            SetTimer(self, kTipTimer, SingleClickStartOn() ? 50 : GetDoubleClickTime(), nullptr);
            ForwardClickWaiting = true;
            SetCapture(self);
        }
        return;
    case WM_TIMER: {
        KillTimer(self, kTipTimer);
        ForwardClickWaiting = false;
        // The capture ends here also when the owner hid the tip meanwhile.
        if (GetCapture() == self)
            ReleaseCapture();
        // If the tip was hidden meanwhile, the click is dropped.
        if (Visible()) {
            int sx = SavedMouseMessage.XPos, sy = SavedMouseMessage.YPos;
            const HWND target = HideAndFindTarget(sx, sy);
            PostMessage(target, WM_LBUTTONDOWN, SavedMouseMessage.Keys, MakePointParam(sx, sy));
            // A negative result means the button is still down. Otherwise the release has already
            // happened, and the target needs one posted.
            if (GetAsyncKeyState(VK_LBUTTON) >= 0)
                PostMessage(target, WM_LBUTTONUP, SavedMouseMessage.Keys, MakePointParam(sx, sy));
        }
        return;
    }
    case WM_MOUSEMOVE:
        // A drag begins once the pointer has moved half the tip's height in either direction, 8
        // pixels for a height of 17. Only the press is posted, as the button is still held.
        if (ForwardClickWaiting && Visible() && GetAsyncKeyState(VK_LBUTTON) < 0 &&
            (std::abs(x - SavedMouseMessage.XPos) >= Height() / 2 || std::abs(y - SavedMouseMessage.YPos) >= Height() / 2)) {
            KillTimer(self, kTipTimer);
            ForwardClickWaiting = false;
            ReleaseCapture();
            int sx = SavedMouseMessage.XPos, sy = SavedMouseMessage.YPos;
            const HWND target = HideAndFindTarget(sx, sy);
            PostMessage(target, WM_LBUTTONDOWN, SavedMouseMessage.Keys, MakePointParam(sx, sy));
            ::SetFocus(target);
        }
        return;
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (ForwardClickWaiting) {
            KillTimer(self, kTipTimer);
            ForwardClickWaiting = false;
        }
        if (GetCapture() == self)
            ReleaseCapture();
        const HWND target = HideAndFindTarget(x, y);
        if (m.Msg == WM_RBUTTONDOWN) {
            PostMessage(target, m.Msg, m.WParam, MakePointParam(x, y));
        } else {
            // The target has seen nothing of the first click, so the whole sequence is replayed;
            // the final release is the user's own.
            PostMessage(target, WM_LBUTTONDOWN, m.WParam, MakePointParam(x, y));
            PostMessage(target, WM_LBUTTONUP, m.WParam, MakePointParam(x, y));
            PostMessage(target, WM_LBUTTONDBLCLK, m.WParam, MakePointParam(x, y));
        }
        return;
    }
    default:
        TCustomControl::WndProc(m);
    }
}

// ---- TResolutionFix ----

void TResolutionFix::Loaded()
{
    TComponent::Loaded();
    if (!Designing())
        RescaleEdits();
}

void TResolutionFix::RescaleEdits()
{
    if (Applied)
        return;
    // Set before the tests, so a second call does nothing; scaling twice would change the heights
    // again.
    Applied = true;
    if (DesignRes == Screen->PixelsPerInch)
        return;
    // The owner is a form on every form of the program; anything else is left alone.
    auto* form = dynamic_cast<TForm*>(Owner());
    if (form == nullptr)
        return;
    // Goes through the components the form owns, which can include edits placed on panels. Only
    // edits using the parent's font change: with DesignRes 96 on a 120 dpi screen, a height of 24
    // becomes 19.
    for (int i = 0; i < form->ComponentCount(); ++i)
        if (auto* e = dynamic_cast<TEdit*>(form->Components(i)); e != nullptr && e->ParentFont())
            e->SetHeight(MulDiv(e->Height(), DesignRes, Screen->PixelsPerInch));
}

// ---- TMyPanel, TOwnerdrawPanel ----

void TMyPanel::SetRightLine(bool v)
{
    rightLine_ = v;
    if (Visible())
        Repaint();
}

void TMyPanel::Paint()
{
    TCanvas& c = Canvas();
    TRect r = ClientRect();
    // Each Frame3D call shrinks r by the frame it drew, so outer bevel, border and inner bevel
    // nest and r ends as the inner area.
    auto bevel = [&](TPanelBevel b) {
        if (b == TPanelBevel::bvNone)
            return;
        const bool raised = b == TPanelBevel::bvRaised;
        Frame3D(c, r, raised ? clBtnHighlight : clBtnShadow, raised ? clBtnShadow : clBtnHighlight, BevelWidth);
    };
    bevel(BevelOuter);
    Frame3D(c, r, Color(), Color(), BorderWidth);
    bevel(BevelInner);
    // The handler runs after the frames; if it sets selfDrawn, the fill, the caption and the right
    // line are all left out.
    if (OnPaint) {
        bool selfDrawn = false;
        OnPaint(this, selfDrawn);
        if (selfDrawn)
            return;
    }
    c.Brush.Style = TBrushStyle::bsSolid;
    c.Brush.Color = Color();
    c.FillRect(r);
    c.Brush.Style = TBrushStyle::bsClear;
    c.Font = Font();
    const int fh = c.TextHeight("W");
    r.left += 1;
    // Centres one line of text: with r from 2 to 28 and a text height of 13, it runs from 8 to 21.
    r.top = (r.top + r.bottom - fh) / 2;
    r.bottom = r.top + fh;
    if (!Caption().empty()) {
        const UINT align = Alignment == TAlignment::taLeftJustify    ? DT_LEFT
                           : Alignment == TAlignment::taRightJustify ? DT_RIGHT
                                                                     : DT_CENTER;
        c.DrawText(Caption(), r, align | DT_EXPANDTABS | DT_VCENTER | DT_NOPREFIX);
    }
    if (rightLine_) {
        c.Brush.Style = TBrushStyle::bsSolid;
        c.Brush.Color = clBtnHighlight;
        c.FillRect(Rect(Width() - 1, 0, Width(), Height() - 1));
        c.Brush.Color = clBtnShadow;
        c.FillRect(Rect(Width() - 2, 0, Width() - 1, Height() - 1));
    }
}

void TOwnerdrawPanel::Paint()
{
    TCustomPanel::Paint();
    if (OnPaint && !Designing()) {
        TRect rect = ClientRect();
        TRect clip = rect;
        OnPaint(this, rect, clip);
    }
}

// ---- list boxes ----

DWORD OwnerDrawnListStyle(DWORD style)
{
    // Without LBS_HASSTRINGS an owner-drawn box holds a data value for each item and no text, so
    // LBS_SORT depends on comparisons made by the owner.
    return (style & ~LBS_HASSTRINGS) | LBS_NOTIFY | LBS_SORT | WS_VISIBLE | WS_HSCROLL;
}

TBkGndListBox::TBkGndListBox(TComponent* owner) : TCustomListBox(owner)
{
    PaintBelowItems = false;
    SetListStyle(OwnerDrawnListStyle(ListStyle()));
}

void TBkGndListBox::DefaultHandler(TMessage& m)
{
    // Erases only the strip below the last item, so the items must paint their own background. An
    // empty box takes the default path.
    if (m.Msg == WM_ERASEBKGND && PaintBelowItems && Count() > 0) {
        m.Result = 1;
        if (Count() - TopIndex() > 99)
            return;
        const TRect last = ItemRect(Count() - 1);
        if (TCanvas* c = TCanvas::FromHandle(static_cast<HDC>(m.WParam))) {
            c->Brush.Style = TBrushStyle::bsSolid;
            c->Brush.Color = clWindow;
            c->FillRect(Rect(0, last.bottom, ClientRect().right, ClientRect().bottom));
        }
        return;
    }
    TCustomListBox::DefaultHandler(m);
}

TWidthListBox::TWidthListBox(TComponent* owner) : TCustomListBox(owner)
{
    SetListStyle(OwnerDrawnListStyle(ListStyle()));
}

// ---- edits ----

TTabEdit::TTabEdit(TComponent* owner) : TEdit(owner) {}

// The dialog manager leaves Tab to the edit: its key events see it, and the focus stays.
void TTabEdit::WndProc(TMessage& m)
{
    TEdit::WndProc(m);
    if (m.Msg == WM_GETDLGCODE)
        m.Result |= DLGC_WANTTAB;
}

// Acts as a label whose text can be selected and copied: a read-only edit without a frame, reached
// by clicking but not by Tab.
TCopyLabel::TCopyLabel(TComponent* owner) : TEdit(owner)
{
    TabStop = false;
    SetColor(clBtnFace);
    SetReadOnly(true);
    LineEdit()->setFrame(false);
    Widget()->setFocusPolicy(Qt::ClickFocus);
}

void TCopyLabel::SetCaption(const std::string& text)
{
    TEdit::SetCaption(text);
}

// ---- notebook, check box, combo box ----

void TMyTabbedNotebook::CreateParams(TCreateParams& params)
{
    TTabbedNotebook::CreateParams(params);
    params.Style |= 0x0200;
}

void TMyCheckBox::Toggle()
{
    // A grayed box goes to unchecked even when AllowGrayed is off, so it cannot get stuck in that
    // state.
    switch (State()) {
    case TCheckBoxState::cbUnchecked: SetState(TCheckBoxState::cbChecked); break;
    case TCheckBoxState::cbChecked:
        SetState(AllowGrayed ? TCheckBoxState::cbGrayed : TCheckBoxState::cbUnchecked);
        break;
    case TCheckBoxState::cbGrayed: SetState(TCheckBoxState::cbUnchecked); break;
    }
}

void TMyComboBox::CloseUp()
{
    if (OnCloseup)
        OnCloseup(this);
}

void TMyComboBox::WndProc(TMessage& m)
{
    if (m.Msg == WM_RBUTTONUP && OnRButtonUp && !Designing())
        OnRButtonUp(this, m);
    TComboBox::WndProc(m);
}

// ---- spin buttons ----

std::string SpinText(const std::string& text, bool up)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // Empty text needs its own test, since strtol then stops at the terminator just as after a
    // full number. "9" gives "10" or "8", "0" stays "0" going down, and "7a" gives "1".
    if (text.empty() || end == nullptr || *end != '\0')
        return "1";
    return std::to_string(up ? value + 1 : std::max(0L, value - 1));
}

TScrollBar* MakeSpinButton(TComponent* owner, TWinControl* parent, const char* name, TEdit* edit, int left, int top,
                           int height)
{
    auto* spin = new TScrollBar(owner, TScrollBarKind::sbVertical);
    spin->Name = name;
    spin->SetParent(parent);
    spin->SetBounds(left, top, 16, height);
    // Position 1 in a range of 0 to 2 leaves one step free each way.
    spin->SetParams(1, 0, 2);
    // The handler keeps plain pointers, so the edit must live as long as the bar can scroll.
    spin->OnScroll = [spin, edit](TObject*, WPARAM, int& pos) {
        if (pos == 1)
            return;
        // The bar's upper arrow lowers its position: that is the spin's up button.
        edit->SetText(SpinText(edit->Text(), pos < 1));
        // Back to the middle, or the next click the same way would have no room to move.
        pos = 1;
        spin->SetPosition(1);
    };
    return spin;
}
