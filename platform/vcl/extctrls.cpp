// Panel, timer, image, speed button, radio group, notebooks and header.
#include "platform/vcl/extctrls.h"

#include "platform/vcl/dlgscale.h"

#include <QLabel>
#include <QPainter>
#include <QTabBar>
#include <QTimer>
#include <QWidget>

#include <algorithm>

#include "platform/vcl/bridge.h"
#include "platform/vcl/stdctrls.h"

// ---- TCustomPanel ----

TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner)
{
    // A panel is a container, so neither Tab nor a click gives it the focus.
    TabStop = false;
    Widget()->setFocusPolicy(Qt::NoFocus);
}

namespace {

// Draws one bevel ring inside r. Frame3D narrows the rectangle it is given, so r comes back as the
// area within the ring, ready for the next one; bvNone leaves r untouched. Raised and lowered
// differ in which side gets the highlight and which the shadow.
void Bevel(TCanvas& c, TRect& r, TPanelBevel b, int width)
{
    if (b == TPanelBevel::bvNone)
        return;
    const bool raised = b == TPanelBevel::bvRaised;
    Frame3D(c, r, raised ? clBtnHighlight : clBtnShadow, raised ? clBtnShadow : clBtnHighlight, width);
}

}  // namespace

// Works from the outside in: outer bevel, a border in the panel's own colour, inner bevel, then
// the fill of what is left. The order matters because each step paints into the rectangle the
// previous one narrowed.
void TCustomPanel::Paint()
{
    TCanvas& c = Canvas();
    TRect r = ClientRect();
    Bevel(c, r, BevelOuter, BevelWidth);
    Frame3D(c, r, Color(), Color(), BorderWidth);
    Bevel(c, r, BevelInner, BevelWidth);
    c.Brush.Style = TBrushStyle::bsSolid;
    c.Brush.Color = Color();
    c.FillRect(r);
    if (!Caption().empty()) {
        c.Brush.Style = TBrushStyle::bsClear;
        c.Font = Font();
        const UINT align = Alignment == TAlignment::taLeftJustify    ? DT_LEFT
                           : Alignment == TAlignment::taRightJustify ? DT_RIGHT
                                                                     : DT_CENTER;
        // DT_NOPREFIX shows an ampersand in the caption as it stands instead of underlining the
        // letter after it.
        c.DrawText(Caption(), r, align | DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS | DT_NOPREFIX);
    }
}

// ---- TTimer ----

TTimer::TTimer(TComponent* owner) : TComponent(owner), timer_(std::make_unique<QTimer>())
{
    // The connection ends with timer_, which this object owns, so the captured pointer does not
    // outlive it. The Destroying() test keeps a late tick from calling a handler while the
    // component is torn down.
    QObject::connect(timer_.get(), &QTimer::timeout, [this] {
        if (OnTimer && !Destroying())
            OnTimer(this);
    });
    Restart();
}

// Defined here because the header has QTimer as a forward declaration, and unique_ptr needs the
// complete type to delete it.
TTimer::~TTimer() = default;

void TTimer::SetEnabled(bool v)
{
    enabled_ = v;
    Restart();
}

void TTimer::SetInterval(UINT ms)
{
    interval_ = ms;
    Restart();
}

// Applies enabled_ and interval_ together; the constructor and both setters end here, so changing
// either one begins a full new period. An interval of 0 keeps the timer stopped, where a QTimer
// started with 0 would fire on every pass of the event loop.
void TTimer::Restart()
{
    timer_->stop();
    if (enabled_ && interval_ > 0)
        timer_->start(static_cast<int>(interval_));
}

// ---- TImage ----

TImage::TImage(TComponent* owner) : TControl(owner, new vcl::Bridge<QWidget>()) {}

void TImage::SetPicture(const QPixmap& pixmap)
{
    picture_ = pixmap;
    Invalidate();
}

void TImage::Paint()
{
    if (!picture_.isNull())
        Canvas().Draw(0, 0, picture_);
}

// ---- TSpeedButton ----

TSpeedButton::TSpeedButton(TComponent* owner) : TControl(owner, new vcl::Bridge<QWidget>()) {}

void TSpeedButton::SetEnabled(bool enabled)
{
    TControl::SetEnabled(enabled);
    // down_ survives disabling, so a button enabled again returns to bsExclusive or bsUp as it was
    // before.
    state_ = enabled ? (down_ ? TButtonState::bsExclusive : TButtonState::bsUp) : TButtonState::bsDisabled;
    Invalidate();
}

// Changes the lasting down state and keeps the group's rule. Without a group v is forced to false,
// so such a button is pressed just while the mouse holds it. Raising a button needs AllowAllUp or
// another down button of the same GroupIndex under the same parent; otherwise the call changes
// nothing.
void TSpeedButton::SetDown(bool v)
{
    if (GroupIndex == 0)
        v = false;
    if (v == down_)
        return;
    if (!v && !AllowAllUp) {
        // The last down button of a group stays down unless all may be up.
        bool other = false;
        if (Parent() != nullptr)
            for (int i = 0; i < Parent()->ControlCount(); ++i)
                if (auto* b = dynamic_cast<TSpeedButton*>(Parent()->Controls(i)))
                    other |= b != this && b->GroupIndex == GroupIndex && b->down_;
        if (!other)
            return;
    }
    down_ = v;
    state_ = v ? TButtonState::bsExclusive : TButtonState::bsUp;
    if (v)
        UpdateExclusive();
    Invalidate();
}

// Raises the other down buttons of the group. Their fields are written directly, not through
// SetDown or Click, so no sibling reports a click of its own.
void TSpeedButton::UpdateExclusive()
{
    if (Parent() == nullptr || GroupIndex == 0)
        return;
    for (int i = 0; i < Parent()->ControlCount(); ++i)
        if (auto* b = dynamic_cast<TSpeedButton*>(Parent()->Controls(i)))
            if (b != this && b->GroupIndex == GroupIndex && b->down_) {
                b->down_ = false;
                b->state_ = TButtonState::bsUp;
                b->Invalidate();
            }
}

void TSpeedButton::Click()
{
    TControl::Click();
}

void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TControl::MouseDown(button, shift, x, y);
    if (button == TMouseButton::mbLeft && Enabled()) {
        // A button that is already down keeps bsExclusive, which is painted with the same pressed
        // frame.
        if (!down_)
            state_ = TButtonState::bsDown;
        dragging_ = true;
        Repaint();
    }
}

void TSpeedButton::MouseMove(TShiftState shift, int x, int y)
{
    TControl::MouseMove(shift, x, y);
    if (!dragging_)
        return;
    const bool inside = x >= 0 && y >= 0 && x < Width() && y < Height();
    // While the button is held, leaving its area shows it raised and coming back shows it pressed.
    // A button that is already down does not change its look during the drag.
    const TButtonState want = inside ? TButtonState::bsDown : (down_ ? TButtonState::bsExclusive : TButtonState::bsUp);
    if (!down_ && want != state_) {
        state_ = want;
        Invalidate();
    }
}

// Ends the press that MouseDown began. Released inside, a grouped button toggles through SetDown,
// which may refuse to raise the last one down; released outside, the look goes back to what down_
// says and no click follows.
void TSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TControl::MouseUp(button, shift, x, y);
    if (!dragging_ || button != TMouseButton::mbLeft)
        return;
    dragging_ = false;
    const bool inside = x >= 0 && y >= 0 && x < Width() && y < Height();
    if (GroupIndex == 0) {
        state_ = TButtonState::bsUp;
    } else if (inside) {
        SetDown(!down_);
    } else {
        state_ = down_ ? TButtonState::bsExclusive : TButtonState::bsUp;
    }
    Invalidate();
    // The click comes last, so a handler that reads Down() or State() sees the result of this
    // press.
    if (inside)
        Click();
}

void TSpeedButton::Paint()
{
    TCanvas& c = Canvas();
    TRect r = ClientRect();
    c.Brush.Style = TBrushStyle::bsSolid;
    c.Brush.Color = clBtnFace;
    c.FillRect(r);
    const bool pressed = state_ == TButtonState::bsDown || state_ == TButtonState::bsExclusive;
    if (pressed) {
        Frame3D(c, r, clBtnShadow, clBtnHighlight, 1);
    } else {
        Frame3D(c, r, clBtnHighlight, clBlack, 1);
        Frame3D(c, r, clBtnFace, clBtnShadow, 1);
    }
    // Pressed content moves one pixel right and down, which gives the impression of depth.
    const int shift = pressed ? 1 : 0;
    int x = Margin >= 0 ? Margin : 0;
    int glyphW = 0;
    if (!glyph_.isNull()) {
        const int n = std::max(1, NumGlyphs);
        glyphW = glyph_.width() / n;
        // The glyph bitmap holds NumGlyphs images of equal width side by side. With a width of 32
        // and two images, each is 16 wide and a disabled button copies from x = 16; with a single
        // image the disabled button shows that one.
        const int image = (state_ == TButtonState::bsDisabled && n > 1) ? 1 : 0;
        const QPixmap part = glyph_.copy(image * glyphW, 0, glyphW, glyph_.height());
        const int textW = Caption().empty() ? 0 : c.TextWidth(Caption()) + Spacing;
        // A negative Margin centres glyph and caption as one block. Width 100, glyph 16, text 40
        // and Spacing 4 give x = (100 - 16 - 44) / 2 = 20, and the caption then starts at 20 + 16
        // + 4 = 40.
        if (Margin < 0)
            x = (Width() - glyphW - textW) / 2;
        c.Draw(x + shift, (Height() - glyph_.height()) / 2 + shift, part);
        x += glyphW + Spacing;
    }
    if (!Caption().empty()) {
        c.Font = Font();
        c.Font.Color = state_ == TButtonState::bsDisabled ? clGrayText : clBtnText;
        c.Brush.Style = TBrushStyle::bsClear;
        TRect tr = glyph_.isNull() ? Rect(shift, shift, Width() + shift, Height() + shift)
                                   : Rect(x + shift, shift, Width(), Height() + shift);
        c.DrawText(Caption(), tr, (glyph_.isNull() ? DT_CENTER : DT_LEFT) | DT_VCENTER | DT_SINGLELINE);
    }
}

// ---- TRadioGroup ----

TRadioGroup::TRadioGroup(TComponent* owner) : TWinControl(owner, new vcl::Bridge<QWidget>())
{
    // The group never takes the focus itself; Tab goes on to its buttons.
    Widget()->setFocusPolicy(Qt::NoFocus);
    TabStop = false;
}

std::string TRadioGroup::Item(int i) const
{
    // An index outside the list makes at() throw std::out_of_range; a negative one becomes a huge
    // size_t and throws too.
    return buttons_.at(static_cast<size_t>(i))->Caption();
}

void TRadioGroup::SetItem(int i, const std::string& text)
{
    buttons_.at(static_cast<size_t>(i))->SetCaption(text);
}

// The button has the group as owner and parent; buttons_ just refers to it. It must be in the list
// before Arrange, which counts the list's entries.
void TRadioGroup::AddItem(const std::string& text)
{
    auto* b = new TRadioButton(this);
    b->SetParent(this);
    b->SetCaption(text);
    // The group's OnClick reports the newly checked item, whether the user or the program chose it.
    b->OnClick = [this](TObject*) {
        if (!Destroying())
            Click();
    };
    buttons_.push_back(b);
    Arrange();
}

int TRadioGroup::ItemIndex() const
{
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i]->Checked())
            return static_cast<int>(i);
    return -1;
}

void TRadioGroup::SetItemIndex(int i)
{
    // An index outside the list is ignored.
    if (i >= 0 && i < ItemCount())
        buttons_[static_cast<size_t>(i)]->SetChecked(true);
}

void TRadioGroup::CaptionChanged()
{
    Invalidate();
}

// Fills the columns from top to bottom. Five items in two columns give (5 + 1) / 2 = 3 rows: items
// 0 to 2 go left, 3 and 4 right. AddItem is the caller, so Columns and the group's size count as
// they are when an item is added.
void TRadioGroup::Arrange()
{
    const int n = ItemCount();
    const int cols = std::max(1, Columns);
    const int rows = (n + cols - 1) / cols;
    // 16 pixels at the top stay free for the caption and 4 at the bottom. The lower limits of 1
    // prevent a division by zero and empty buttons in a small group.
    const int top = 16, h = std::max(1, (Height() - top - 4) / std::max(1, rows));
    const int w = std::max(1, (Width() - 16) / cols);
    for (int i = 0; i < n; ++i)
        buttons_[static_cast<size_t>(i)]->SetBounds(8 + (i / rows) * w, top + (i % rows) * h, w, std::min(h, 17));
}

// ---- notebooks ----

TPage::TPage(TComponent* owner) : TWinControl(owner, new vcl::Bridge<QWidget>())
{
    Widget()->setFocusPolicy(Qt::NoFocus);
    TabStop = false;
}

TNotebook::TNotebook(TComponent* owner) : TWinControl(owner, new vcl::Bridge<QWidget>())
{
    Widget()->setFocusPolicy(Qt::NoFocus);
    TabStop = false;
}

TPage* TNotebook::AddPage(const std::string& name)
{
    auto* p = new TPage(this);
    p->SetParent(this);
    p->SetCaption(name);
    const TRect a = PageArea();
    p->SetBounds(a.left, a.top, a.right - a.left, a.bottom - a.top);
    pages_.push_back(p);
    // The first page becomes current through the virtual SetPageIndex, which also fires
    // OnPageChanged; later pages start hidden, so one page shows at a time.
    if (pageIndex_ < 0)
        SetPageIndex(0);
    else
        p->Hide();
    return p;
}

void TNotebook::SetPageName(int i, const std::string& name)
{
    Page(i)->SetCaption(name);
}

// Ignores an index outside the pages. The handler runs before the form is fitted, so texts it
// fills in on the new page get their room too.
void TNotebook::SetPageIndex(int i)
{
    if (i < 0 || i >= PageCount())
        return;
    pageIndex_ = i;
    for (int k = 0; k < PageCount(); ++k)
        Page(k)->SetVisible(k == i);
    if (OnPageChanged)
        OnPageChanged(this);
    vcl::FitShownForm(*this);
}

TRect TNotebook::PageArea() const
{
    return Rect(0, 0, Width(), Height());
}

void TNotebook::SetBounds(int left, int top, int width, int height)
{
    TWinControl::SetBounds(left, top, width, height);
    // Hidden pages are resized as well, so a page already has the right size when it is switched
    // to.
    const TRect a = PageArea();
    for (TPage* p : pages_)
        p->SetBounds(a.left, a.top, a.right - a.left, a.bottom - a.top);
}

TTabbedNotebook::TTabbedNotebook(TComponent* owner) : TNotebook(owner)
{
    tabs_ = new QTabBar(Widget());
    tabs_->setFocusPolicy(Qt::TabFocus);
    // Handles a tab chosen by the user. The comparison with pageIndex_ stops the echo when
    // SetPageIndex itself moves the tab bar.
    QObject::connect(tabs_, &QTabBar::currentChanged, tabs_, [this](int i) {
        if (!Destroying() && i != pageIndex_)
            TNotebook::SetPageIndex(i);
    });
}

// Tabs and pages share their indexes, so pages of a tabbed notebook must be added here; AddPage
// alone makes no tab. Adding the first tab already emits currentChanged(0), which the base
// SetPageIndex ignores because there is no page yet; AddPage then selects it.
TPage* TTabbedNotebook::AddTabPage(const std::string& name)
{
    tabs_->addTab(QString::fromStdString(StripAccelChars(name)));
    return AddPage(name);
}

void TTabbedNotebook::SetPageName(int i, const std::string& name)
{
    TNotebook::SetPageName(i, name);
    tabs_->setTabText(i, QString::fromStdString(StripAccelChars(name)));
}

void TTabbedNotebook::SetPageIndex(int i)
{
    // The base call comes first: it updates pageIndex_, so the signal from setCurrentIndex finds
    // nothing left to do.
    TNotebook::SetPageIndex(i);
    if (tabs_->currentIndex() != i)
        tabs_->setCurrentIndex(i);
}

void TTabbedNotebook::ApplyTabFont()
{
    // TabFont is a plain field, so a change to it shows on the tabs after this call.
    tabs_->setFont(TabFont.ToQFont());
}

// Besides returning the page rectangle, it lays the tab bar across the top 22 pixels. AddPage and
// SetBounds both ask for the area, which keeps the tabs as wide as the notebook.
TRect TTabbedNotebook::PageArea() const
{
    tabs_->setGeometry(0, 0, Width(), 22);
    return Rect(4, 26, Width() - 4, Height() - 4);
}

// ---- THeader ----

THeader::THeader(TComponent* owner) : TCustomControl(owner)
{
    TabStop = false;
    Widget()->setFocusPolicy(Qt::ClickFocus);
}

void THeader::SetSection(int i, const std::string& text)
{
    sections_.at(static_cast<size_t>(i)).text = text;
    Invalidate();
}

void THeader::AddSection(const std::string& text, int width)
{
    sections_.push_back({text, width});
    Invalidate();
}

void THeader::SetSectionWidth(int i, int width)
{
    // A section dragged past its left edge stops at width 0.
    sections_.at(static_cast<size_t>(i)).width = std::max(0, width);
    Invalidate();
}

int THeader::SectionEdgeAt(int x) const
{
    int right = 0;
    for (int i = 0; i < SectionCount(); ++i) {
        right += sections_[static_cast<size_t>(i)].width;
        // Where edges lie close together the lower index wins: with widths 50 and 4, x = 52 is
        // within reach of both 50 and 54 and gives section 0.
        if (x >= right - 3 && x <= right + 3)
            return i;
    }
    return -1;
}

void THeader::Paint()
{
    TCanvas& c = Canvas();
    int left = 0;
    for (int i = 0; i < SectionCount(); ++i) {
        const bool last = i == SectionCount() - 1;
        int right = left + sections_[static_cast<size_t>(i)].width;
        // The last section, or one ending less than 2 pixels short of the right side, is drawn to
        // the full width; the stored width stays as it is. With Width() 200 and sections of 120,
        // 79 and 50, the second ends at 199, is drawn to 200, and the third is not drawn.
        if (last || Width() - right < 2)
            right = Width();
        TRect r = Rect(left, 0, right, Height());
        c.Brush.Style = TBrushStyle::bsSolid;
        c.Brush.Color = clBtnFace;
        c.FillRect(r);
        TRect t = r;
        Frame3D(c, t, clBtnHighlight, clBtnShadow, 1);
        c.Brush.Style = TBrushStyle::bsClear;
        t.left += 3;
        c.DrawText(Section(i), t, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        left = right;
        if (right >= Width())
            break;
    }
}

void THeader::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TControl::MouseDown(button, shift, x, y);
    if (button != TMouseButton::mbLeft || !AllowResize)
        return;
    const int edge = SectionEdgeAt(x);
    if (edge >= 0) {
        // The starting position and width are kept for the whole drag, and sizing_ marks it as
        // running.
        sizing_ = edge;
        sizeStartX_ = x;
        sizeStartWidth_ = SectionWidth(edge);
        SetCapture(HandleAllocated() ? Handle() : 0);
    }
}

void THeader::MouseMove(TShiftState shift, int x, int y)
{
    TControl::MouseMove(shift, x, y);
    if (sizing_ >= 0) {
        // The width is reckoned from the start of the drag, not from the last move, so the edge
        // stays with the mouse after hitting 0. From width 40 at x = 100, moving to 50 gives 0 and
        // back to 80 gives 20.
        SetSectionWidth(sizing_, sizeStartWidth_ + x - sizeStartX_);
        Sizing(sizing_, SectionWidth(sizing_));
    }
}

void THeader::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TControl::MouseUp(button, shift, x, y);
    if (sizing_ >= 0) {
        // sizing_ is cleared before Sized runs, so its handler finds Sizing() false; the index is
        // saved first for the call.
        const int s = sizing_;
        sizing_ = -1;
        ReleaseCapture();
        Sized(s, SectionWidth(s));
    }
}

// The section keeps the width it reached; the starting width is not put back.
void THeader::CancelSizing()
{
    if (sizing_ >= 0) {
        sizing_ = -1;
        ReleaseCapture();
    }
}

void THeader::Sizing(int section, int width)
{
    if (OnSizing)
        OnSizing(this, section, width);
}

void THeader::Sized(int section, int width)
{
    if (OnSized)
        OnSized(this, section, width);
}
