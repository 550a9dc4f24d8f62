// Dialog layout that follows the dialog font's real metrics.
#include "platform/vcl/dlgscale.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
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

// ---- making room in a row ----

int Right(const TControl& c) { return c.Left() + c.Width(); }

bool SameRow(const TControl& a, const TControl& b)
{
    return a.Top() < b.Top() + b.Height() && b.Top() < a.Top() + a.Height();
}

// The visible controls beside `c` in its row: to its right (or left), clear of it.
std::vector<TControl*> Beside(const TControl& c, bool right)
{
    std::vector<TControl*> out;
    const TWinControl* p = c.Parent();
    for (int i = 0; p != nullptr && i < p->ControlCount(); ++i) {
        TControl* s = p->Controls(i);
        if (s == &c || !s->Visible() || !SameRow(c, *s))
            continue;
        if (right ? s->Left() >= Right(c) : Right(*s) <= c.Left())
            out.push_back(s);
    }
    return out;
}

int GrowParentRight(TWinControl& parent, int extra);

// Room to the right of `c`: free room up to each neighbour of its row and the parent's edge, then
// room the neighbours give by moving right, then (when `grow`) a wider parent. Neighbours move
// as far as needed; the room got, at most `extra`.
int MakeRoomRight(TControl& c, int extra, bool grow)
{
    if (extra <= 0 || c.Parent() == nullptr)
        return 0;
    int got = extra;
    for (TControl* s : Beside(c, true)) {
        const int gap = std::min(kGap, s->Left() - Right(c));
        const int free = s->Left() - gap - Right(c);
        if (free >= got)
            continue;
        const int moved = MakeRoomRight(*s, got - free, grow);
        s->SetLeft(s->Left() + moved);
        got = std::min(got, free + moved);
    }
    TWinControl& parent = *c.Parent();
    const int edge = parent.ClientWidth() - std::clamp(parent.ClientWidth() - Right(c), 0, kGap);
    const int free = edge - Right(c);
    if (free < got)
        got = free + (grow ? GrowParentRight(parent, got - free) : 0);
    return std::max(0, got);
}

// Room to the left of `c`: free room up to its neighbours and the parent's edge, then room the
// neighbours give by moving left. A parent never grows to the left.
int MakeRoomLeft(TControl& c, int extra)
{
    if (extra <= 0 || c.Parent() == nullptr)
        return 0;
    int got = std::min(extra, c.Left() - std::clamp(c.Left(), 0, kGap));
    for (TControl* s : Beside(c, false)) {
        const int gap = std::min(kGap, c.Left() - Right(*s));
        const int free = c.Left() - gap - Right(*s);
        if (free >= got)
            continue;
        const int moved = MakeRoomLeft(*s, got - free);
        s->SetLeft(s->Left() - moved);
        got = std::min(got, free + moved);
    }
    return std::max(0, got);
}

// A wider parent: a form up to the screen's work area, a container by the room its own row has
// (a notebook's page through its notebook).
int GrowParentRight(TWinControl& parent, int extra)
{
    if (auto* form = dynamic_cast<TForm*>(&parent)) {
        if (form->Parent() != nullptr)
            return 0;
        int x = 0, y = 0, w = 0, h = 0;
        kvwin::WorkArea(x, y, w, h);
        const int got = std::clamp(w - form->Width(), 0, extra);
        form->SetClientWidth(form->ClientWidth() + got);
        return got;
    }
    TControl* outer = &parent;
    if (PlacedByParent(parent))
        outer = parent.Parent();
    const int got = MakeRoomRight(*outer, extra, true);
    outer->SetWidth(outer->Width() + got);
    return got;
}

// Widens `c` by `extra`: to the right first for left-aligned text, to the left first for text
// aligned right; a centred text takes both sides evenly.
void Widen(TControl& c, int extra, TAlignment align)
{
    int left = 0, right = 0;
    if (align == TAlignment::taCenter) {
        right = MakeRoomRight(c, extra - extra / 2, false);
        left = MakeRoomLeft(c, extra - right);
    } else if (align == TAlignment::taRightJustify) {
        left = MakeRoomLeft(c, extra);
        right = MakeRoomRight(c, extra - left, false);
    } else {
        right = MakeRoomRight(c, extra, false);
        left = MakeRoomLeft(c, extra - right);
    }
    if (left + right < extra)
        right += MakeRoomRight(c, extra - left - right, true);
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

// The room a container needs to hold its visible controls, with the margin it has on its left.
int HoldNeed(const TWinControl& w)
{
    int right = 0, margin = kGap;
    for (int i = 0; i < w.ControlCount(); ++i) {
        const TControl* c = w.Controls(i);
        if (!c->Visible() || PlacedByParent(*c))
            continue;
        right = std::max(right, Right(*c));
        margin = std::min(margin, std::max(0, c->Left()));
    }
    return right > 0 ? right + margin : 0;
}

void FitControls(TWinControl& parent)
{
    for (int i = 0; i < parent.ControlCount(); ++i) {
        TControl* c = parent.Controls(i);
        if (!c->Visible())
            continue;
        if (auto* w = dynamic_cast<TWinControl*>(c)) {
            FitControls(*w);
            if (dynamic_cast<TForm*>(w) == nullptr && !PlacedByParent(*w)) {
                const int hold = HoldNeed(*w);
                if (hold > w->ClientWidth())
                    Widen(*w, hold - w->ClientWidth(), TAlignment::taLeftJustify);
            }
        }
        const int need = TextWidthNeeded(*c);
        if (need > c->Width())
            Widen(*c, need - c->Width(), TextAlignment(*c));
    }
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
    }
}

void FitTextsToControls(TForm& form)
{
    FitControls(form);
    const int title = CaptionWidthNeeded(form.Caption());
    if (title > form.Width())
        GrowParentRight(form, title - form.Width());
}

}  // namespace vcl
