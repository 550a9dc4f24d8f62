// How much of a text shows where a control drew it: the rows of ink in a grabbed image, compared
// with the rows the same text has when it is drawn whole with room all round. A row the control
// cut (an underscore below its bottom edge, a line covered by the next row) is missing.
#pragma once

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/vcl/graphics.h"

namespace kvtest {

// How far apart two colours are.
inline int ColourDistance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// How many rows of an image show text: pixels at least half way from the background (the most
// frequent colour) to the text's colour (the colour farthest from it). The image's edge of one
// pixel is left out, where a bevel is drawn.
inline int InkRows(const QImage& image)
{
    std::map<QRgb, int> counts;
    for (int y = 1; y + 1 < image.height(); ++y)
        for (int x = 1; x + 1 < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    if (counts.empty())
        return 0;
    const QRgb back = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    int far = 0;
    for (const auto& [color, n] : counts)
        far = std::max(far, ColourDistance(color, back));
    int rows = 0;
    for (int y = 1; y + 1 < image.height(); ++y)
        for (int x = 1; x + 1 < image.width(); ++x)
            if (2 * ColourDistance(image.pixel(x, y), back) >= far) {
                ++rows;
                break;
            }
    return rows;
}

// How many rows of ink a text has in a font when it is drawn whole, with room all round.
inline int WholeTextRows(const TFont& font, const std::string& text)
{
    const QFont f = font.ToQFont();
    const QFontMetrics metrics(f);
    QImage image(metrics.horizontalAdvance(QString::fromStdString(text)) + 20, metrics.height() * 3,
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(f);
    painter.setPen(Qt::black);
    painter.drawText(10, metrics.height() + metrics.ascent(), QString::fromStdString(text));
    painter.end();
    return InkRows(image);
}

// A widget as it shows, drawn on white (a widget that leaves its background to its parent would
// otherwise be transparent, and its text would not stand out from it), with a white pixel all
// round: the edge InkRows leaves out is that margin, and a text's last row at the widget's
// bottom counts.
inline QImage ShownOnWhite(QWidget& widget)
{
    QImage image(widget.width() + 2, widget.height() + 2, QImage::Format_RGB32);
    image.fill(Qt::white);
    widget.render(&image, QPoint(1, 1));
    return image;
}

}  // namespace kvtest
