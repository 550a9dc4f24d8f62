// Dialog layout that follows the dialog font's real metrics.
#include "platform/vcl/dlgscale.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>

#include <algorithm>
#include <vector>

#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/listbox.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win16/screensize.h"

namespace vcl {

namespace {

// Room left free between a grown control and its neighbour or its parent's edge.
constexpr int kGap = 4;

struct Ratio {
    int num = 1;
    int den = 1;
    int Of(int v) const { return ScaleLength(v, den, num); }
    bool Identity() const { return num == den; }
};

// The scale of one axis, held back so that the design length still fits the room the screen has
// (never below the design size itself).
Ratio HeldToRoom(Ratio r, int design, int room)
{
    if (r.num <= r.den || r.Of(design) <= room)
        return r;
    if (design >= room)
        return {};
    return {room, design};
}

struct Placed {
    TControl* control;
    int left, top, width, height;
};

void CollectControls(const TWinControl& parent, std::vector<Placed>& out)
{
    for (int i = 0; i < parent.ControlCount(); ++i) {
        TControl* c = parent.Controls(i);
        out.push_back({c, c->Left(), c->Top(), c->Width(), c->Height()});
        if (auto* w = dynamic_cast<TWinControl*>(c))
            CollectControls(*w, out);
    }
}

// A notebook's page is placed by its notebook.
bool PlacedByParent(const TControl& c)
{
    return dynamic_cast<const TPage*>(&c) != nullptr && dynamic_cast<const TNotebook*>(c.Parent()) != nullptr;
}

QFont FontOf(const TControl& c)
{
    return c.SelfPainted() ? c.Font().ToQFont() : c.Widget()->font();
}

int LongestLine(const QFontMetrics& fm, const QString& text)
{
    int widest = 0;
    for (const QString& line : text.split('\n'))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

// The text of a button as it draws it: "&" marks the accelerator and is not drawn.
int MnemonicWidth(const QFontMetrics& fm, const QString& text)
{
    return fm.size(Qt::TextShowMnemonic, text).width();
}

int ButtonNeed(const QPushButton& b)
{
    QStyleOptionButton opt;
    opt.initFrom(&b);
    opt.text = b.text();
    const QRect contents = b.style()->subElementRect(QStyle::SE_PushButtonContents, &opt, &b);
    return MnemonicWidth(b.fontMetrics(), b.text()) + (b.width() - contents.width()) + kGap;
}

int MarkedNeed(const QAbstractButton& b, QStyle::SubElement element)
{
    QStyleOptionButton opt;
    opt.initFrom(&b);
    opt.text = b.text();
    const QRect contents = b.style()->subElementRect(element, &opt, &b);
    const int inset = b.layoutDirection() == Qt::RightToLeft ? b.width() - contents.right() - 1 : contents.left();
    return inset + MnemonicWidth(b.fontMetrics(), b.text()) + kGap / 2;
}

int ComboNeed(const TComboBox& c)
{
    const QComboBox* box = c.Combo();
    if (c.Style() != TComboBoxStyle::csDropDownList || box->currentText().isEmpty())
        return 0;
    QStyleOptionComboBox opt;
    opt.initFrom(box);
    opt.editable = false;
    opt.currentText = box->currentText();
    const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
    return box->fontMetrics().horizontalAdvance(box->currentText()) + (box->width() - field.width()) + kGap;
}

// ---- making room in a row (or, downwards, in a column) ----

// One direction of a form: across (left to right) or down (top to bottom).
struct Axis {
    bool down = false;
    int Pos(const TControl& c) const { return down ? c.Top() : c.Left(); }
    int Len(const TControl& c) const { return down ? c.Height() : c.Width(); }
    int End(const TControl& c) const { return Pos(c) + Len(c); }
    int Inside(const TWinControl& w) const { return down ? w.ClientHeight() : w.ClientWidth(); }
    void Place(TControl& c, int pos, int len) const
    {
        if (down)
            c.SetBounds(c.Left(), pos, c.Width(), len);
        else
            c.SetBounds(pos, c.Top(), len, c.Height());
    }
    // Whether two controls share a row (across) or a column (down).
    bool Share(const TControl& a, const TControl& b) const
    {
        return down ? a.Left() < b.Left() + b.Width() && b.Left() < a.Left() + a.Width()
                    : a.Top() < b.Top() + b.Height() && b.Top() < a.Top() + a.Height();
    }
};

// The visible controls beside `c` in its row (column): after it, or before it, clear of it.
std::vector<TControl*> Beside(const TControl& c, Axis axis, bool after)
{
    std::vector<TControl*> out;
    const TWinControl* p = c.Parent();
    for (int i = 0; p != nullptr && i < p->ControlCount(); ++i) {
        TControl* s = p->Controls(i);
        if (s == &c || !s->Visible() || PlacedByParent(*s) || !axis.Share(c, *s))
            continue;
        if (after ? axis.Pos(*s) >= axis.End(c) : axis.End(*s) <= axis.Pos(c))
            out.push_back(s);
    }
    return out;
}

int GrowParent(TWinControl& parent, int extra, Axis axis);

// Room after `c`: free room up to each neighbour of its row and the parent's edge, then room the
// neighbours give by moving on, then (when `grow`) a larger parent. Neighbours move as far as
// needed; the room got, at most `extra`.
int MakeRoomAfter(TControl& c, int extra, Axis axis, bool grow)
{
    if (extra <= 0 || c.Parent() == nullptr)
        return 0;
    int got = extra;
    for (TControl* s : Beside(c, axis, true)) {
        const int gap = std::min(kGap, axis.Pos(*s) - axis.End(c));
        const int free = axis.Pos(*s) - gap - axis.End(c);
        if (free >= got)
            continue;
        const int moved = MakeRoomAfter(*s, got - free, axis, grow);
        axis.Place(*s, axis.Pos(*s) + moved, axis.Len(*s));
        got = std::min(got, free + moved);
    }
    TWinControl& parent = *c.Parent();
    const int inside = axis.Inside(parent);
    const int free = inside - std::clamp(inside - axis.End(c), 0, kGap) - axis.End(c);
    if (free < got)
        got = free + (grow ? GrowParent(parent, got - free, axis) : 0);
    return std::max(0, got);
}

// Room before `c`: free room up to its neighbours and the parent's edge, then room the
// neighbours give by moving back. A parent never grows backwards.
int MakeRoomBefore(TControl& c, int extra, Axis axis)
{
    if (extra <= 0 || c.Parent() == nullptr)
        return 0;
    int got = std::min(extra, axis.Pos(c) - std::clamp(axis.Pos(c), 0, kGap));
    for (TControl* s : Beside(c, axis, false)) {
        const int gap = std::min(kGap, axis.Pos(c) - axis.End(*s));
        const int free = axis.Pos(c) - gap - axis.End(*s);
        if (free >= got)
            continue;
        const int moved = MakeRoomBefore(*s, got - free, axis);
        axis.Place(*s, axis.Pos(*s) - moved, axis.Len(*s));
        got = std::min(got, free + moved);
    }
    return std::max(0, got);
}

// A larger parent: a form up to the screen's work area, a container by the room its own row
// (column) has (a notebook's page through its notebook).
int GrowParent(TWinControl& parent, int extra, Axis axis)
{
    if (auto* form = dynamic_cast<TForm*>(&parent)) {
        if (form->Parent() != nullptr)
            return 0;
        int x = 0, y = 0, w = 0, h = 0;
        kvwin::WorkArea(x, y, w, h);
        const int got = std::clamp((axis.down ? h - form->Height() : w - form->Width()), 0, extra);
        if (axis.down)
            form->SetClientHeight(form->ClientHeight() + got);
        else
            form->SetClientWidth(form->ClientWidth() + got);
        return got;
    }
    TControl* outer = &parent;
    if (PlacedByParent(parent))
        outer = parent.Parent();
    const int got = MakeRoomAfter(*outer, extra, axis, true);
    axis.Place(*outer, axis.Pos(*outer), axis.Len(*outer) + got);
    return got;
}

// Widens `c` by `extra`: to the right first for left-aligned text, to the left first for text
// aligned right; a centred text takes both sides evenly.
void Widen(TControl& c, int extra, TAlignment align)
{
    const Axis across;
    int left = 0, right = 0;
    if (align == TAlignment::taCenter) {
        right = MakeRoomAfter(c, extra - extra / 2, across, false);
        left = MakeRoomBefore(c, extra - right, across);
    } else if (align == TAlignment::taRightJustify) {
        left = MakeRoomBefore(c, extra, across);
        right = MakeRoomAfter(c, extra - left, across, false);
    } else {
        right = MakeRoomAfter(c, extra, across, false);
        left = MakeRoomBefore(c, extra - right, across);
    }
    if (left + right < extra)
        right += MakeRoomAfter(c, extra - left - right, across, true);
    if (left + right > 0)
        c.SetBounds(c.Left() - left, c.Top(), c.Width() + left + right, c.Height());
}

TAlignment TextAlignment(const TControl& c)
{
    if (auto* l = dynamic_cast<const TLabel*>(&c))
        return l->Alignment();
    if (dynamic_cast<const TButton*>(&c) != nullptr || dynamic_cast<const TSpeedButton*>(&c) != nullptr ||
        dynamic_cast<const TCustomPanel*>(&c) != nullptr)
        return TAlignment::taCenter;
    return TAlignment::taLeftJustify;
}

// The room a container needs to hold its visible controls.
int HoldNeed(const TWinControl& w, Axis axis)
{
    int end = 0;
    for (int i = 0; i < w.ControlCount(); ++i) {
        const TControl* c = w.Controls(i);
        if (c->Visible() && !PlacedByParent(*c))
            end = std::max(end, axis.End(*c));
    }
    return end;
}

void Hold(TWinControl& w)
{
    for (const Axis axis : {Axis{false}, Axis{true}}) {
        const int need = HoldNeed(w, axis) - axis.Inside(w);
        if (need <= 0)
            continue;
        if (auto* form = dynamic_cast<TForm*>(&w))
            GrowParent(*form, need, axis);
        else if (PlacedByParent(w))
            GrowParent(w, need, axis);
        else
            axis.Place(w, axis.Pos(w), axis.Len(w) + MakeRoomAfter(w, need, axis, true));
    }
}

// A text control that reaches past its parent's edge or over a sibling after it gives back the room
// its text does not need: its right edge or its bottom comes back to the edge; when its text needs
// the room of a sibling, the sibling moves on. A label that sizes itself to its text keeps the size
// it took.
bool TakesBackRoom(const TControl& c)
{
    if (auto* l = dynamic_cast<const TLabel*>(&c))
        return l->WordWrap() || !l->AutoSize;
    return dynamic_cast<const TCheckBox*>(&c) != nullptr || dynamic_cast<const TRadioButton*>(&c) != nullptr;
}

// The height a control's text needs: its lines, the last one as high as the font draws its
// underscore (vcl::TextLineHeight), which may be below the font's descent.
int TextHeightNeeded(const TControl& c)
{
    const auto* l = dynamic_cast<const TLabel*>(&c);
    const QFont font = FontOf(c);
    const int line = TextLineHeight(font);
    if (l == nullptr || !l->WordWrap())
        return line;
    const QFontMetrics fm(font);
    const QString text = static_cast<const QLabel*>(c.Widget())->text();
    const int lines = fm.boundingRect(QRect(0, 0, c.Width(), 100000), Qt::TextWordWrap, text).height();
    return std::max(lines, lines - fm.lineSpacing() + line);
}

void Untangle(TWinControl& parent)
{
    for (int i = 0; i < parent.ControlCount(); ++i) {
        TControl* c = parent.Controls(i);
        if (!c->Visible() || !TakesBackRoom(*c))
            continue;
        // Past its parent's edge: back to the edge, when its text still fits there.
        const int inside = parent.ClientWidth();
        if (c->Left() + c->Width() > inside && c->Left() + TextWidthNeeded(*c) <= inside) {
            const int was = c->Width();
            c->SetWidth(inside - c->Left());
            if (TextHeightNeeded(*c) > c->Height())
                c->SetWidth(was);
        }
        for (int j = 0; j < parent.ControlCount(); ++j) {
            TControl* s = parent.Controls(j);
            if (s == c || !s->Visible() || !c->Widget()->geometry().intersects(s->Widget()->geometry()))
                continue;
            // A word-wrapping text has no one width it needs: it gives back height only.
            const int need = TextWidthNeeded(*c);
            if (need > 0 && s->Left() > c->Left() && s->Left() - c->Left() >= need) {
                c->SetWidth(s->Left() - c->Left());
            } else if (s->Top() > c->Top() && s->Top() - c->Top() >= TextHeightNeeded(*c)) {
                c->SetHeight(s->Top() - c->Top());
            } else if (need > 0 && s->Left() > c->Left()) {
                // The text needs all its room: the sibling moves on, as far as its row lets it.
                const Axis across;
                const int moved = MakeRoomAfter(*s, across.End(*c) - s->Left(), across, true);
                s->SetLeft(s->Left() + moved);
            }
        }
    }
}

void FitControls(TWinControl& parent)
{
    for (int i = 0; i < parent.ControlCount(); ++i) {
        TControl* c = parent.Controls(i);
        if (!c->Visible())
            continue;
        if (auto* w = dynamic_cast<TWinControl*>(c)) {
            FitControls(*w);
            Hold(*w);
        }
        const int need = TextWidthNeeded(*c);
        if (need > c->Width())
            Widen(*c, need - c->Width(), TextAlignment(*c));
    }
    Untangle(parent);
}

}  // namespace

FontUnits FontUnitsOf(const QFont& font)
{
    QFont plain(font);
    plain.setBold(false);
    plain.setItalic(false);
    const QFontMetrics fm(plain);
    static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    return {(fm.horizontalAdvance(letters) / 26 + 1) / 2, fm.height()};
}

FontUnits DesignFontUnits() { return FontUnitsOf(TFont().ToQFont()); }

int ScaleLength(int value, int designUnit, int realUnit)
{
    if (designUnit <= 0 || realUnit <= 0)
        return value;
    const long long n = static_cast<long long>(value) * realUnit;
    const long long half = designUnit / 2;
    return static_cast<int>((n >= 0 ? n + half : n - half) / designUnit);
}

int TextWidthNeeded(const TControl& c)
{
    if (c.Caption().empty() && dynamic_cast<const TComboBox*>(&c) == nullptr)
        return 0;
    const QFontMetrics fm(FontOf(c));
    if (auto* l = dynamic_cast<const TLabel*>(&c)) {
        if (l->WordWrap() || l->AutoSize)
            return 0;
        return LongestLine(fm, static_cast<const QLabel*>(c.Widget())->text());
    }
    if (dynamic_cast<const TButton*>(&c) != nullptr)
        return ButtonNeed(*static_cast<const QPushButton*>(c.Widget()));
    // A group box's title, on its frame line.
    if (auto* g = dynamic_cast<const QGroupBox*>(c.Widget()); g != nullptr && dynamic_cast<const TGroupBox*>(&c) != nullptr)
        return g->title().isEmpty() ? 0 : g->fontMetrics().size(Qt::TextShowMnemonic, g->title()).width() + 2 * kGap;
    if (dynamic_cast<const TCheckBox*>(&c) != nullptr)
        return MarkedNeed(*static_cast<const QAbstractButton*>(c.Widget()), QStyle::SE_CheckBoxContents);
    if (dynamic_cast<const TRadioButton*>(&c) != nullptr)
        return MarkedNeed(*static_cast<const QAbstractButton*>(c.Widget()), QStyle::SE_RadioButtonContents);
    if (auto* combo = dynamic_cast<const TComboBox*>(&c))
        return ComboNeed(*combo);
    if (auto* s = dynamic_cast<const TSpeedButton*>(&c)) {
        const int glyph = s->Glyph().isNull() ? 0 : s->Glyph().width() / std::max(1, s->NumGlyphs) + s->Spacing;
        return glyph + fm.horizontalAdvance(QString::fromStdString(StripAccelChars(c.Caption()))) + 2 * kGap;
    }
    if (auto* p = dynamic_cast<const TCustomPanel*>(&c)) {
        const int frame = (p->BevelOuter != TPanelBevel::bvNone ? p->BevelWidth : 0) +
                          (p->BevelInner != TPanelBevel::bvNone ? p->BevelWidth : 0) + p->BorderWidth;
        return fm.horizontalAdvance(QString::fromStdString(c.Caption())) + 2 * frame + kGap;
    }
    return 0;
}

int CaptionWidthNeeded(const std::string& caption)
{
    if (caption.empty())
        return 0;
    QFont title = QApplication::font();
    title.setBold(true);
    // The system menu's icon on the left, the close box and one more frame button on the right.
    return QFontMetrics(title).horizontalAdvance(QString::fromStdString(caption)) + 3 * FormCaptionY +
           2 * FormFrameX;
}

void ScaleFormToFont(TForm& form)
{
    const FontUnits design = DesignFontUnits();
    const FontUnits real = FontUnitsOf(form.Font().ToQFont());
    Ratio x{real.cx, design.cx}, y{real.cy, design.cy};
    if (design.cx <= 0 || design.cy <= 0 || real.cx <= 0 || real.cy <= 0 || (x.Identity() && y.Identity()))
        return;
    // The rows of an owner-drawn list follow the font whether or not the form's scale is held back.
    const Ratio rows = y;
    int areaX = 0, areaY = 0, areaW = 0, areaH = 0;
    kvwin::WorkArea(areaX, areaY, areaW, areaH);
    const int designW = form.ClientWidth(), designH = form.ClientHeight();
    x = HeldToRoom(x, designW, areaW - (form.Width() - designW));
    y = HeldToRoom(y, designH, areaH - (form.Height() - designH));
    std::vector<Placed> placed;
    CollectControls(form, placed);
    form.SetClientWidth(x.Of(designW));
    form.SetClientHeight(y.Of(designH));
    for (const Placed& p : placed) {
        if (PlacedByParent(*p.control))
            continue;
        const int left = x.Of(p.left), top = y.Of(p.top);
        p.control->SetBounds(left, top, x.Of(p.left + p.width) - left, y.Of(p.top + p.height) - top);
        if (auto* list = dynamic_cast<TCustomListBox*>(p.control);
            list != nullptr && list->ItemHeightSet() && list->Style != TListBoxStyle::lbStandard)
            list->SetItemHeight(std::clamp(rows.Of(list->ItemHeight()), 1, 255));
    }
}

// The hidden pages of every notebook are fitted too: the dialog takes the room its widest page
// needs when it shows and keeps its size from page to page.
void FitHiddenPages(TWinControl& parent)
{
    for (int i = 0; i < parent.ControlCount(); ++i) {
        auto* w = dynamic_cast<TWinControl*>(parent.Controls(i));
        if (w == nullptr)
            continue;
        if (auto* book = dynamic_cast<TNotebook*>(w)) {
            for (int k = 0; k < book->PageCount(); ++k) {
                if (k == book->PageIndex())
                    continue;
                FitControls(*book->Page(k));
                Hold(*book->Page(k));
            }
        }
        FitHiddenPages(*w);
    }
}

void FitTextsToControls(TForm& form)
{
    FitControls(form);
    FitHiddenPages(form);
    Hold(form);
    const int title = CaptionWidthNeeded(form.Caption());
    if (title > form.Width())
        GrowParent(form, title - form.Width(), Axis{});
}

}  // namespace vcl

namespace vcl {

void FitShownForm(TControl& control)
{
    TWinControl* w = dynamic_cast<TWinControl*>(&control);
    TForm* form = w != nullptr ? w->ParentForm() : nullptr;
    if (form != nullptr && form != Application->MainForm && form->Widget()->isVisible())
        FitTextsToControls(*form);
}

}  // namespace vcl
