// The class library's graphics over QPainter.
#include "platform/vcl/graphics.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

#include <algorithm>
#include <cmath>

// ---- colours ----

namespace {

// The palette role that stands for a system colour index.
QColor SystemColor(int index)
{
    // A default-built palette stands in until the application object exists, so colours can be
    // asked for before it is made.
    const QPalette pal = QApplication::instance() ? QApplication::palette() : QPalette();
    switch (index) {
    case 0: return pal.color(QPalette::Mid);
    case 1: return QColor(0, 128, 128);
    // The captions: the active one in the selection colours, the inactive one in the shadow and
    // light of a button, so that a path bar in caption colours shows which panel is active.
    case 2: return pal.color(QPalette::Highlight);
    case 3: return pal.color(QPalette::Dark);
    case 9: return pal.color(QPalette::HighlightedText);
    case 19: return pal.color(QPalette::Light);
    case 5: return pal.color(QPalette::Base);
    case 8: return pal.color(QPalette::Text);
    case 13: return pal.color(QPalette::Highlight);
    case 14: return pal.color(QPalette::HighlightedText);
    case 15: return pal.color(QPalette::Button);
    case 16: return pal.color(QPalette::Dark);
    case 17: return pal.color(QPalette::Disabled, QPalette::Text);
    case 18: return pal.color(QPalette::ButtonText);
    case 20: return pal.color(QPalette::Light);
    case 24: return pal.color(QPalette::ToolTipBase);
    // Any index not listed above gets the window background, so an unknown system colour still
    // yields a usable one.
    default: return pal.color(QPalette::Window);
    }
}

}  // namespace

// GetSysColor: Windows answers the colour of a display element; here the Qt palette's colour
// of the matching role.
DWORD GetSysColor(int index)
{
    const QColor c = SystemColor(index);
    // RGB packs red into the lowest byte and blue into the third, the order QtColor unpacks.
    return static_cast<DWORD>(RGB(c.red(), c.green(), c.blue()));
}

// The top bit marks a system colour whose low byte is the index: 0x80000005 asks for index 5 and
// gives the palette's Base. A value without that bit comes back unchanged. System colours are
// looked up at each call, so they follow a palette change.
TColor ColorToRGB(TColor color)
{
    if ((static_cast<DWORD>(color) & 0x80000000u) != 0)
        return static_cast<TColor>(GetSysColor(color & 0xFF));
    return color;
}

namespace vcl {

// Resolves system colours first, then takes red from the low byte: 0x0000FF becomes pure red,
// 0xFF0000 pure blue.
QColor QtColor(TColor color)
{
    const TColor c = ColorToRGB(color);
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

}  // namespace vcl

// ---- font ----

int TFont::Size() const
{
    // At 96 pixels per inch: points = -Height * 72 / 96, rounded.
    return Height < 0 ? static_cast<int>(std::lround(-Height * 72.0 / 96.0)) : Height * 72 / 96;
}

// Stores the height as a negative number, which ToQFont takes as the pixel size itself. 8 points
// give 10.67, rounded to -11; Size turns 11 pixels into 8.25 and answers 8 again.
void TFont::SetSize(int points)
{
    Height = -static_cast<int>(std::lround(points * 96.0 / 72.0));
}

QFont TFont::ToQFont() const
{
    QFont f;
    // The Windows dialog fonts have no Linux namesakes; the desktop's sans font stands in.
    if (Name == "MS Sans Serif" || Name == "Tahoma" || Name == "Arial" || Name.empty())
        f.setStyleHint(QFont::SansSerif);
    else
        f.setFamily(QString::fromStdString(Name));
    // A positive Height counts the whole line cell, so about three quarters of it is taken for the
    // glyphs: 16 gives 12 pixels. The floor of 1 matters for heights 0 and 1, which would come out
    // as 0, a size Qt refuses.
    f.setPixelSize(Height < 0 ? -Height : std::max(1, Height * 3 / 4));
    f.setBold((Style & fsBold) != 0);
    f.setItalic((Style & fsItalic) != 0);
    f.setUnderline((Style & fsUnderline) != 0);
    f.setStrikeOut((Style & fsStrikeOut) != 0);
    if (Pitch == TFontPitch::fpFixed)
        f.setFixedPitch(true);
    return f;
}

// Line height that leaves room for the ink of low glyphs even where a font reaches below its
// stated descent. QRect's bottom() is the last row inside the box, hence the 1 added: a glyph with
// bottom() 3 needs 4 rows, which wins over a descent of 3.
int vcl::TextLineHeight(const QFont& font)
{
    const QFontMetrics fm(font);
    int bottom = fm.descent();
    // The lowest glyphs of a name; each one's ink, measured below the baseline.
    for (const QChar low : QStringLiteral("_gjpqy"))
        bottom = std::max(bottom, fm.boundingRect(low).bottom() + 1);
    return fm.ascent() + bottom;
}

// ---- canvas ----

void TCanvas::ApplyPen() const
{
    if (Pen.Style == TPenStyle::psClear) {
        painter_->setPen(Qt::NoPen);
        return;
    }
    QPen p(vcl::QtColor(Pen.Color));
    // Qt treats width 0 as a cosmetic pen, which ignores scaling; at least 1 keeps it an ordinary
    // pen.
    p.setWidth(std::max(1, Pen.Width));
    switch (Pen.Style) {
    case TPenStyle::psDash: p.setStyle(Qt::DashLine); break;
    case TPenStyle::psDot: p.setStyle(Qt::DotLine); break;
    case TPenStyle::psDashDot: p.setStyle(Qt::DashDotLine); break;
    case TPenStyle::psDashDotDot: p.setStyle(Qt::DashDotDotLine); break;
    // A new QPen is solid, so the remaining styles need no call.
    default: break;
    }
    painter_->setPen(p);
}

// A pattern brush without a bitmap falls through to the plain brush colour.
void TCanvas::ApplyBrush() const
{
    if (Brush.Style == TBrushStyle::bsClear)
        painter_->setBrush(Qt::NoBrush);
    else if (Brush.Style == TBrushStyle::bsPattern && Brush.Bitmap != nullptr)
        painter_->setBrush(QBrush(*Brush.Bitmap));
    else
        painter_->setBrush(vcl::QtColor(Brush.Color));
}

// From (0,0) to (5,0) the step dx is 1, so Qt draws to (4,0) and pixels 0 to 4 are set. The next
// LineTo starts at pixel 5, so joined lines paint no point twice.
void TCanvas::LineTo(int x, int y)
{
    if (painter_ != nullptr) {
        ApplyPen();
        // Windows leaves out the end point of a line; Qt draws it, so the line stops a step short.
        const int dx = (x > penPos_.x) - (x < penPos_.x);
        const int dy = (y > penPos_.y) - (y < penPos_.y);
        // A line to the current position draws nothing, not even a dot.
        if (dx != 0 || dy != 0)
            painter_->drawLine(penPos_.x, penPos_.y, x - dx, y - dy);
    }
    // The full end point is kept, not the shortened one, and it moves even without a painter, so
    // chained calls stay in step.
    penPos_ = {x, y};
}

// x2 and y2 lie just outside the shape. Qt's one-pixel outline covers one pixel more than the
// width it is given, so (0,0,10,10) is outlined with 9 by 9 and covers pixels 0 to 9, the same
// area as the fill.
void TCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    if (painter_ == nullptr)
        return;
    if (Brush.Style != TBrushStyle::bsClear) {
        ApplyBrush();
        painter_->fillRect(x1, y1, x2 - x1, y2 - y1, painter_->brush());
    }
    if (Pen.Style != TPenStyle::psClear) {
        ApplyPen();
        // The inside is already filled, or is to stay clear; a brush left on the painter would
        // make drawRect fill it again.
        painter_->setBrush(Qt::NoBrush);
        painter_->drawRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1);
    }
}

void TCanvas::FillRect(const TRect& r)
{
    if (painter_ == nullptr || Brush.Style == TBrushStyle::bsClear)
        return;
    ApplyBrush();
    painter_->fillRect(r.left, r.top, r.right - r.left, r.bottom - r.top, painter_->brush());
}

// The one-pixel frame takes the brush's colour, whatever its style, and ignores the canvas Pen.
void TCanvas::FrameRect(const TRect& r)
{
    if (painter_ == nullptr)
        return;
    painter_->setPen(vcl::QtColor(Brush.Color));
    painter_->setBrush(Qt::NoBrush);
    painter_->drawRect(r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1);
}

// The dotted frame is painted plainly, not inverted, so drawing it a second time does not remove
// it; the area has to be repainted.
void TCanvas::DrawFocusRect(const TRect& r)
{
    if (painter_ == nullptr)
        return;
    QPen p(Qt::DotLine);
    p.setColor(vcl::QtColor(clWindowText));
    painter_->setPen(p);
    painter_->setBrush(Qt::NoBrush);
    painter_->drawRect(r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1);
}

void TCanvas::TextOut(int x, int y, const std::string& text)
{
    if (painter_ == nullptr)
        return;
    const QFont f = Font.ToQFont();
    const QFontMetrics fm(f);
    const QString s = QString::fromStdString(text);
    // The background covers only the text's own advance and line height, and a clear brush leaves
    // what lies beneath visible.
    if (Brush.Style != TBrushStyle::bsClear)
        painter_->fillRect(x, y, fm.horizontalAdvance(s), fm.height(), vcl::QtColor(Brush.Color));
    painter_->setFont(f);
    painter_->setPen(vcl::QtColor(Font.Color));
    // The caller's y is the top of the text, while Qt places text by its baseline.
    painter_->drawText(x, y + fm.ascent(), s);
    // The pen ends just after the text, at its top, so further output can continue from there.
    penPos_ = {x + fm.horizontalAdvance(s), y};
}

// Translates the Windows flags to Qt's, measures, then paints unless DT_CALCRECT is set. The
// answer is the text height in either case.
int TCanvas::DrawText(const std::string& text, TRect& r, UINT flags)
{
    const QFont f = Font.ToQFont();
    const QFontMetrics fm(f);
    QString s = QString::fromStdString(text);
    if ((flags & DT_EXPANDTABS) == 0)
        s.replace('\t', ' ');
    int qflags = 0;
    qflags |= (flags & DT_CENTER) ? Qt::AlignHCenter : (flags & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    // Vertical placement counts only together with DT_SINGLELINE; other text starts at the top.
    if (flags & DT_SINGLELINE)
        qflags |= (flags & DT_VCENTER) ? Qt::AlignVCenter : (flags & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
    else
        qflags |= Qt::AlignTop;
    if (flags & DT_WORDBREAK)
        qflags |= Qt::TextWordWrap;
    if (flags & DT_SINGLELINE)
        qflags |= Qt::TextSingleLine;
    // Without DT_NOPREFIX an ampersand underlines the next character and takes no room itself,
    // both in measuring and in painting.
    if ((flags & DT_NOPREFIX) == 0)
        qflags |= Qt::TextShowMnemonic;
    if (flags & DT_EXPANDTABS)
        qflags |= Qt::TextExpandTabs;
    const QRect box(r.left, r.top, r.right - r.left, r.bottom - r.top);
    QString shown = s;
    if ((flags & DT_NOPREFIX) == 0)
        shown.replace("&&", QString(QChar(0xE000)));
    // Measured inside the caller's rectangle, so with DT_WORDBREAK its width decides where lines
    // wrap and how tall the result is.
    const QRect need = fm.boundingRect(box, qflags, s);
    // Only right and bottom change; the top left corner stays even for centred text. This needs no
    // painter, so text can be measured outside painting.
    if (flags & DT_CALCRECT) {
        r.right = r.left + need.width();
        r.bottom = r.top + need.height();
        return need.height();
    }
    if (painter_ != nullptr) {
        // Keeps the clip, font and pen set here from reaching later drawing. The clip is
        // intersected, so text cannot leave an area set by SetClipRect.
        painter_->save();
        if ((flags & DT_NOCLIP) == 0)
            painter_->setClipRect(box, Qt::IntersectClip);
        painter_->setFont(f);
        painter_->setPen(vcl::QtColor(Font.Color));
        painter_->drawText(box, qflags, s);
        painter_->restore();
    }
    return need.height();
}

int TCanvas::TextWidth(const std::string& text) const
{
    return QFontMetrics(Font.ToQFont()).horizontalAdvance(QString::fromStdString(text));
}

// The text is ignored: the height depends on the font alone, so all lines come out equally tall.
int TCanvas::TextHeight(const std::string&) const
{
    return vcl::TextLineHeight(Font.ToQFont());
}

void TCanvas::Draw(int x, int y, const QPixmap& pixmap)
{
    if (painter_ != nullptr)
        painter_->drawPixmap(x, y, pixmap);
}

// A rectangle replaces the current clip rather than narrowing it; null turns clipping off
// altogether.
void TCanvas::SetClipRect(const TRect* r)
{
    if (painter_ == nullptr)
        return;
    if (r == nullptr)
        painter_->setClipping(false);
    else
        painter_->setClipRect(r->left, r->top, r->right - r->left, r->bottom - r->top);
}

// Draws nested one-pixel rings and shrinks r to the area left inside: (0,0,10,10) with width 2
// ends as (2,2,8,8), so calls can be stacked for several bevels.
void Frame3D(TCanvas& canvas, TRect& r, TColor topLeft, TColor bottomRight, int width)
{
    const TPen keep = canvas.Pen;
    canvas.Pen.Width = 1;
    canvas.Pen.Style = TPenStyle::psSolid;
    // Right and bottom become the last pixels inside while drawing; they are moved back out after
    // the loop.
    --r.bottom;
    --r.right;
    for (int i = 0; i < width; ++i) {
        canvas.Pen.Color = topLeft;
        canvas.MoveTo(r.left, r.bottom);
        canvas.LineTo(r.left, r.top);
        canvas.LineTo(r.right, r.top);
        canvas.Pen.Color = bottomRight;
        canvas.LineTo(r.right, r.bottom);
        // LineTo stops a pixel short, so aiming at left - 1 paints the bottom left corner too, in
        // the bottomRight colour over the topLeft one.
        canvas.LineTo(r.left - 1, r.bottom);
        ++r.left;
        ++r.top;
        --r.right;
        --r.bottom;
    }
    ++r.bottom;
    ++r.right;
    canvas.Pen = keep;
}
