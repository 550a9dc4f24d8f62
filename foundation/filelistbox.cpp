// The file list box, the column header and the in-place edit.
#include "foundation/filelistbox.h"

#include <QLineEdit>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

#include "foundation/smallctl.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/keystate.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/user.h"

// ---- TMyListBox ----

TMyListBox::TMyListBox(TComponent* owner) : TCustomListBox(owner)
{
    // The multiple selection, not the extended one: the cursor entry is no selected entry, and
    // moving it never changes the selection; the program selects by its own keys and clicks.
    SetListStyle(OwnerDrawnListStyle(ListStyle()) | LBS_MULTIPLESEL | LBS_OWNERDRAWFIXED);
    Style = TListBoxStyle::lbOwnerDrawFixed;
}

// The requested width is kept unclamped while the control gets at most the client width. A request
// of 300 in a client area of 200 sets 200, and SetBounds can give the full 300 back once the list
// has grown. Without columns the request is dropped and not remembered.
void TMyListBox::SetTrueColumnWidth(WORD width)
{
    if (Columns() <= 0)
        return;
    TrueColumnWidth = width;
    Perform(LB_SETCOLUMNWIDTH, std::min<int>(width, ClientRect().right), 0);
}

void TMyListBox::SetBounds(int left, int top, int width, int height)
{
    TCustomListBox::SetBounds(left, top, width, height);
    // A TrueColumnWidth of 0 means none was asked for yet. The clamp is worked out after the base
    // call, because ClientRect must already reflect the new bounds.
    if (Columns() > 0 && TrueColumnWidth != 0)
        Perform(LB_SETCOLUMNWIDTH, std::min<int>(TrueColumnWidth, ClientRect().right), 0);
}

// The list paints nothing itself. SendMessage returns only after the main window has handled the
// message, so the pointer to the caller's structure stays valid for the whole drawing.
void TMyListBox::DrawItem(const DRAWITEMSTRUCT& item)
{
    const HWND main = Application->MainHandle();
    if (main != 0)
        SendMessage(main, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
}

void TMyListBox::Click()
{
    TCustomListBox::Click();
    const int current = static_cast<int>(Perform(LB_GETCURSEL, 0, 0));
    if (current != lastCurrent_) {
        // Stored before the handler runs, so a Click that OnChange causes on the same entry does
        // not report it again.
        lastCurrent_ = current;
        if (OnChange)
            OnChange(this);
    }
}

// The owner's handlers run ahead of the list's own processing and receive the message itself, so
// what they change in it is what the base class then sees. Only for the left press is a zeroed Msg
// taken as a request to stop here.
void TMyListBox::WndProc(TMessage& m)
{
    switch (m.Msg) {
    case WM_RBUTTONDOWN: if (OnRButtonDown) OnRButtonDown(this, m); break;
    case WM_RBUTTONUP: if (OnRButtonUp) OnRButtonUp(this, m); break;
    case WM_LBUTTONUP: if (OnLButtonUp) OnLButtonUp(this, m); break;
    case WM_HSCROLL: if (OnHScroll) OnHScroll(this, m); break;
    case WM_LBUTTONDOWN:
        if (OnLButtonDown) {
            OnLButtonDown(this, m);
            if (m.Msg == 0)
                return;   // the handler took the click: no selection, no focus
        }
        break;
    case WM_LBUTTONDBLCLK:
        if (OnLButtonDown) {
            // An owner that takes the presses takes the second one too: the double click alone, so
            // nothing of a list it opened in the meantime is selected by the list's own click.
            DblClick();
            return;
        }
        break;
    case LB_RESETCONTENT: {
        // The owner resets its horizontal position with a made-up scroll message.
        TMessage scroll{WM_HSCROLL, SB_THUMBPOSITION, 0, 0};
        // The made-up message goes to the handler alone. The list's own processing gets just the
        // reset, which follows after the switch.
        if (OnHScroll)
            OnHScroll(this, scroll);
        break;
    }
    case WM_CHAR: {
        // OnKeyPress comes first, as for every control; then OnKeyPress1. The list's own
        // incremental search never sees characters.
        char32_t ch = static_cast<char32_t>(m.WParam);
        KeyPress(ch);
        // KeyPress can consume the character by setting it to 0; OnKeyPress1 is then skipped.
        if (ch != 0 && OnKeyPress1)
            OnKeyPress1(this, ch);
        return;
    }
    default: break;
    }
    TCustomListBox::WndProc(m);
}

void TMyListBox::DefaultHandler(TMessage& m)
{
    if (m.Msg == WM_KEYDOWN && m.WParam == VK_RETURN)
        return;
    TCustomListBox::DefaultHandler(m);
}

// ---- THeaderClick ----

namespace {

// The 8 x 8 pattern of the sorted section: white where row and column have the same parity.
const QPixmap& SelectedPattern()
{
    // Built on the first call and not at program start, since a QPixmap needs the GUI application
    // object to exist.
    static QPixmap pattern = [] {
        QPixmap p(8, 8);
        QPainter painter(&p);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                painter.fillRect(x, y, 1, 1, (x % 2) == (y % 2) ? QColor(Qt::white) : vcl::QtColor(clBtnFace));
        return p;
    }();
    return pattern;
}

}  // namespace

void THeaderClick::SetSelectedHeader(int index)
{
    // An index of -1 becomes 65535 in the cast, which matches no section in Paint, so no section
    // is drawn as the sorted one.
    selected_ = static_cast<WORD>(index);
    Repaint();
}

void THeaderClick::SetArrow(int direction)
{
    // Above 0 the arrow points up, below 0 down, and 0 draws none. Paint shows it in the selected
    // section only.
    arrow_ = static_cast<SHORT>(direction);
    Repaint();
}

void THeaderClick::SetFlatButtons(bool flag)
{
    flat_ = flag;
    if (Visible())
        Repaint();
}

void THeaderClick::Paint()
{
    TCanvas& c = Canvas();
    c.Font = Font();
    int left = 0;
    for (int i = 0; i < SectionCount(); ++i) {
        int right = left + SectionWidth(i);
        // The last section, or one ending less than 2 pixels from the right edge, is stretched to
        // the edge. With a width of 200 and sections of 100, 99 and 50, the second would end at
        // 199, so it is drawn to 200 and the loop ends before the third.
        if (i == SectionCount() - 1 || Width() - right < 2)
            right = Width();
        const bool sel = i == selected_;
        TRect r = Rect(left, 0, right, Height());
        c.Brush.Style = sel ? TBrushStyle::bsPattern : TBrushStyle::bsSolid;
        c.Brush.Bitmap = &SelectedPattern();
        c.Brush.Color = clBtnFace;
        c.FillRect(r);
        c.Brush.Style = TBrushStyle::bsSolid;
        TRect t = r;
        // The contents of the sorted section move one pixel right and down for a pressed look; the
        // frame below still uses the unmoved r.
        if (sel) { ++t.left; ++t.top; ++t.right; ++t.bottom; }
        int textX = t.left + 3;
        if (sel && arrow_ != 0) {
            // d is the reach of the arrow's wings. For a height of 20 it is 15 / 3 + 1 = 6. In a
            // first section t.left is 1, so x is (7 / 2) * 2 + 1 = 7, the wings run from 1 to 13
            // and the text starts at 14. The rounding makes x odd.
            const int d = (Height() - 5) / 3 + 1;
            const int x = ((t.left + 3 + d - 3) / 2) * 2 + 1;
            c.Pen.Color = clBlack;
            const int tip = arrow_ > 0 ? t.top + 2 : t.bottom - 3;
            const int tail = arrow_ > 0 ? t.bottom - 3 : t.top + 2;
            const int wing = arrow_ > 0 ? tip + d : tip - d;
            c.MoveTo(x, tail);
            c.LineTo(x, tip);
            c.MoveTo(x, tip);
            c.LineTo(x - d, wing);
            c.MoveTo(x, tip);
            c.LineTo(x + d, wing);
            textX = x + d + 1;
        }
        // A clear brush lets the text be drawn without a background box, which would cover the
        // pattern of the sorted section.
        c.Brush.Style = TBrushStyle::bsClear;
        TRect tr = Rect(textX, t.top, t.right, t.bottom);
        c.DrawText(Section(i), tr, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
        c.Pen.Style = TPenStyle::psSolid;
        if (sel) {
            // Frame3D shrinks the rectangle it is given, so it works on a copy; r is left as it
            // was.
            TRect e = r;
            Frame3D(c, e, clBlack, clBtnHighlight, 1);
        } else if (flat_) {
            c.Pen.Color = clBtnHighlight;
            c.MoveTo(r.left, r.top);
            c.LineTo(r.left, r.bottom);
            c.Pen.Color = clBtnShadow;
            c.MoveTo(r.right - 1, r.top);
            c.LineTo(r.right - 1, r.bottom);
        } else {
            TRect e = r;
            Frame3D(c, e, clBtnHighlight, clBtnShadow, 1);
        }
        left = right;
        if (right >= Width())
            break;
    }
}

void THeaderClick::Sizing(int section, int width)
{
    // Tells ButtonUp that this press was a drag of a section border, so its release must not count
    // as a click.
    resized_ = true;
    THeader::Sizing(section, width);
}

void THeaderClick::EndResize()
{
    Repaint();
    // The end of a resize is the header's own event.
    for (int i = 0; i < SectionCount(); ++i)
        if (OnSized)
            OnSized(this, i, SectionWidth(i));
}

// Finishes a press: gives the focus back, then reports either a resize or a click, never both. The
// focus is returned before the events run, so a handler that moves it has the last word.
void THeaderClick::ButtonUp(int x, int y)
{
    if (!pressed_)
        return;
    if (focusBefore_ != 0)
        ::SetFocus(focusBefore_);
    if (resized_) {
        EndResize();
    } else if (x >= 0 && y >= 0 && x < Width() && y < Height()) {
        int left = 0;
        for (int i = 0; i < SectionCount(); ++i) {
            const int right = left + SectionWidth(i);
            // Four pixels at both ends of a section belong to border dragging. A section from 0 to
            // 100 takes clicks from 4 to 96.
            if (x >= left + 4 && x <= right - 4) {
                if (OnSectionClick)
                    OnSectionClick(this, i);
                break;
            }
            left = right;
        }
    }
    pressed_ = false;
    resized_ = false;
}

void THeaderClick::WndProc(TMessage& m)
{
    const int x = PointParamX(m.LParam), y = PointParamY(m.LParam);
    switch (m.Msg) {
    case WM_LBUTTONDOWN:
        THeader::WndProc(m);
        pressed_ = true;
        focusBefore_ = GetFocus();
        // Keeps the widths for Escape to restore. Both loops must use the same limit of 50;
        // sections beyond it are neither saved nor restored.
        for (int i = 0; i < std::min(SectionCount(), 50); ++i)
            saved_[i] = SectionWidth(i);
        cancelled_ = false;
        return;
    case WM_KEYDOWN:
        if (m.WParam == VK_ESCAPE && Sizing()) {
            cancelled_ = true;
            CancelSizing();
            for (int i = 0; i < std::min(SectionCount(), 50); ++i)
                SetSectionWidth(i, saved_[i]);
            // Must be cleared before ButtonUp, which would otherwise report the cancelled drag
            // through OnSized. The position -1, -1 lies outside the header, so no click is
            // reported either, and the later real button release finds pressed_ already false.
            resized_ = false;
            ButtonUp(-1, -1);
            return;
        }
        break;
    case WM_RBUTTONUP:
        if (OnRButtonUp)
            OnRButtonUp(this, x, y);
        break;
    case WM_LBUTTONUP: {
        THeader::WndProc(m);
        ButtonUp(x, y);
        return;
    }
    default: break;
    }
    THeader::WndProc(m);
}

// ---- TInEdit ----

TInEdit::TInEdit(TComponent* owner) : TEdit(owner)
{
    TControl::SetVisible(false);
}

// Returns true only for a key that should leave the edit; otherwise reason is left untouched and
// the key stays with the edit. Left and Right leave only without modifiers, without a selection
// and with the caret at the matching end: in "abc" Right leaves from position 3 but just moves the
// caret from 2.
bool TInEdit::ReasonOfKey(WORD key, TShiftState shift, TGoingOffReason& reason)
{
    const bool plain = (shift & (ssShift | ssCtrl | ssAlt)) == 0;
    const bool nothingSelected = SelLength() == 0;
    switch (key) {
    case VK_LEFT:
        if (!plain || !nothingSelected || SelStart() != 0) return false;
        reason = TGoingOffReason::LeftAtStart; return true;
    case VK_RIGHT:
        if (!plain || !nothingSelected || SelStart() != static_cast<int>(LineEdit()->text().size())) return false;
        reason = TGoingOffReason::RightAtEnd; return true;
    case VK_UP: reason = TGoingOffReason::Up; return true;
    case VK_DOWN: reason = TGoingOffReason::Down; return true;
    case VK_TAB: reason = (shift & ssShift) ? TGoingOffReason::ShiftTab : TGoingOffReason::Tab; return true;
    case VK_RETURN: reason = TGoingOffReason::Enter; return true;
    case VK_ESCAPE: reason = TGoingOffReason::Esc; return true;
    case VK_PRIOR: reason = TGoingOffReason::PageUp; return true;
    case VK_NEXT: reason = TGoingOffReason::PageDown; return true;
    case VK_HOME:
        if (!(shift & ssCtrl)) return false;
        reason = TGoingOffReason::CtrlHome; return true;
    case VK_END:
        if (!(shift & ssCtrl)) return false;
        reason = TGoingOffReason::CtrlEnd; return true;
    default: return false;
    }
}

// F6: all of the text, then the name before the last ".".
void TInEdit::SelectNamePart()
{
    const QString text = LineEdit()->text();
    // Repeated F6 alternates. For "report.tar.txt" the first press selects everything, the second
    // "report.tar", the third everything again. Without a dot the second press removes the
    // selection.
    if (LineEdit()->selectedText() != text || text.isEmpty()) {
        LineEdit()->selectAll();
        return;
    }
    const int dot = static_cast<int>(text.lastIndexOf('.'));
    if (dot < 0) {
        LineEdit()->deselect();
        return;
    }
    LineEdit()->setSelection(0, dot);
}

// Asks the owner whether the edit may close. Without a handler it may; a handler refuses by
// setting allowExit to false.
bool TInEdit::GoingOff(TGoingOffReason reason)
{
    bool allowExit = true;
    if (!OnGoingOff)
        return allowExit;
    // Cut by characters, never inside one.
    const QString full = LineEdit()->text();
    // The limit counts QString units, so the UTF-8 text handed over can be longer than 255 bytes.
    // The flag tells the handler that it did not get the whole text.
    const bool cut = full.size() > 255;
    OnGoingOff(this, reason, cut ? full.left(255).toStdString() : full.toStdString(), cut, allowExit);
    return allowExit;
}

void TInEdit::WndProc(TMessage& m)
{
    switch (m.Msg) {
    case CM_ENTER:
        entered_ = true;
        break;
    case CM_EXIT: {
        TEdit::WndProc(m);
        bool allowExit = true;
        // entered_ is set while an edit is open. An exit already accepted by a key has cleared it,
        // so the focus change that follows does not ask the owner a second time.
        if (entered_) {
            allowExit = GoingOff(TGoingOffReason::FocusLost);
            if (allowExit) {
                entered_ = false;
                Hide();
            } else {
                MessageBeep(static_cast<UINT>(-1));
                // After a refusal entered_ stays true, so the next attempt to leave asks again.
                SetFocus();
            }
        }
        return;
    }
    case WM_KEYDOWN: {
        const WORD key = static_cast<WORD>(m.WParam);
        // LParam carries the shift state here, not the repeat count and scan code of a Win32 key
        // message.
        const TShiftState shift = static_cast<TShiftState>(m.LParam);
        if (key == VK_F6) {
            SelectNamePart();
            return;
        }
        TGoingOffReason reason;
        if (ReasonOfKey(key, shift, reason)) {
            bool allowExit = true;
            allowExit = GoingOff(reason);
            if (allowExit) {
                // Cleared before Hide and the parent's SetFocus, as either can bring a CM_EXIT
                // that would call GoingOff again.
                entered_ = false;
                m.Result = 1;
                Hide();
                if (Parent() != nullptr)
                    Parent()->SetFocus();
            } else {
                MessageBeep(static_cast<UINT>(-1));
            }
            // A refused key is swallowed too, so the edit control never acts on it.
            return;
        }
        break;
    }
    default: break;
    }
    TEdit::WndProc(m);
}
