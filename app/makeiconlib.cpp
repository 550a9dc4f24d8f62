// Builds kdmicons.dll, the program's icon library: sixteen icons of our own drawing (32 x 32, 32-bit
// with alpha) as icon group resources of a small NE image, which ExtractIcon reads by index.
// The button bars take their icons from it: 14 leads to a sub-bar, 15 back to the parent bar.
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

constexpr int kEdge = 32;
constexpr int kIcons = 16;
constexpr int kShift = 4;   // resources aligned to 16 bytes

void Put16(std::vector<std::uint8_t>& out, unsigned v)
{
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void Set16(std::vector<std::uint8_t>& out, size_t at, unsigned v)
{
    out[at] = static_cast<std::uint8_t>(v & 0xFF);
    out[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

void Page(QPainter& p, int x, int y, const QColor& c)
{
    p.setBrush(Qt::white);
    p.setPen(QPen(c, 2));
    p.drawRect(x, y, 14, 18);
    p.drawLine(x + 3, y + 5, x + 11, y + 5);
    p.drawLine(x + 3, y + 9, x + 11, y + 9);
    p.drawLine(x + 3, y + 13, x + 9, y + 13);
}

void Folder(QPainter& p, const QColor& c)
{
    p.setPen(QPen(c.darker(160), 1.5));
    p.setBrush(c);
    p.drawRect(4, 10, 24, 16);
    p.drawRect(4, 7, 10, 4);
}

void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& c)
{
    p.setPen(QPen(c, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
    const QPointF d = (to - from) / std::max(1.0, std::hypot((to - from).x(), (to - from).y()));
    const QPointF n(-d.y(), d.x());
    QPainterPath head;
    head.moveTo(to + d * 4);
    head.lineTo(to - d * 5 + n * 6);
    head.lineTo(to - d * 5 - n * 6);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(head);
}

QImage DrawIcon(int n)
{
    QImage img(kEdge, kEdge, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor blue(30, 90, 200), green(30, 150, 60), red(200, 40, 40), brown(190, 140, 50);
    switch (n) {
    case 0:   // reread: a circular arrow
        p.setPen(QPen(green, 3));
        p.drawArc(6, 6, 20, 20, 30 * 16, 280 * 16);
        Arrow(p, {24, 10}, {25, 6}, green);
        break;
    case 1:   // brief view: short rows in two columns
        for (int r = 0; r < 4; ++r) {
            p.fillRect(4, 6 + r * 6, 10, 3, blue);
            p.fillRect(18, 6 + r * 6, 10, 3, blue);
        }
        break;
    case 2:   // full view: long rows with a size column
        for (int r = 0; r < 4; ++r) {
            p.fillRect(4, 6 + r * 6, 16, 3, blue);
            p.fillRect(23, 6 + r * 6, 5, 3, blue.lighter(140));
        }
        break;
    case 3:   // pack: a box with a band
        p.setPen(QPen(brown.darker(150), 1.5));
        p.setBrush(brown);
        p.drawRect(5, 10, 22, 17);
        p.fillRect(14, 10, 4, 17, red);
        Arrow(p, {16, 2}, {16, 9}, blue);
        break;
    case 4:   // unpack: an open box, arrow out
        p.setPen(QPen(brown.darker(150), 1.5));
        p.setBrush(brown);
        p.drawRect(5, 14, 22, 13);
        Arrow(p, {16, 16}, {16, 5}, blue);
        break;
    case 5: {   // hotlist: a star
        QPainterPath star;
        for (int i = 0; i < 10; ++i) {
            const double r = i % 2 == 0 ? 13 : 5.5;
            const double a = -M_PI / 2 + i * M_PI / 5;
            const QPointF pt(16 + r * std::cos(a), 17 + r * std::sin(a));
            i == 0 ? star.moveTo(pt) : star.lineTo(pt);
        }
        star.closeSubpath();
        p.setPen(QPen(brown.darker(140), 1));
        p.setBrush(QColor(240, 200, 40));
        p.drawPath(star);
        break;
    }
    case 6:   // compare: two pages with an equals sign
        Page(p, 2, 6, blue);
        Page(p, 16, 6, green);
        break;
    case 7:   // copy: two pages
        Page(p, 4, 3, blue);
        Page(p, 13, 10, blue);
        break;
    case 8:   // move: a page and an arrow
        Page(p, 3, 6, blue);
        Arrow(p, {15, 16}, {27, 16}, green);
        break;
    case 9:   // new folder: a folder and a plus
        Folder(p, QColor(240, 200, 80));
        p.setPen(QPen(green, 3));
        p.drawLine(22, 2, 22, 12);
        p.drawLine(17, 7, 27, 7);
        break;
    case 10:   // delete: a cross
        p.setPen(QPen(red, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(8, 8, 24, 24);
        p.drawLine(24, 8, 8, 24);
        break;
    case 11:   // view: a page with a lens
        Page(p, 4, 4, blue);
        p.setPen(QPen(Qt::black, 2.5));
        p.setBrush(QColor(200, 230, 255, 180));
        p.drawEllipse(14, 14, 10, 10);
        p.drawLine(23, 23, 29, 29);
        break;
    case 12:   // edit: a page with a pencil
        Page(p, 4, 4, blue);
        p.setPen(QPen(brown, 4, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(14, 27, 28, 13);
        break;
    case 13:   // a program window
        p.setPen(QPen(Qt::black, 1.5));
        p.setBrush(Qt::white);
        p.drawRect(3, 5, 26, 22);
        p.fillRect(4, 6, 25, 5, blue);
        break;
    case 14:   // a sub-bar: a bar with an arrow down
        p.setPen(QPen(Qt::black, 1.5));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(3, 4, 26, 8);
        Arrow(p, {16, 14}, {16, 26}, green);
        break;
    default:   // back to the parent bar: an arrow up to a bar
        p.setPen(QPen(Qt::black, 1.5));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(3, 4, 26, 8);
        Arrow(p, {16, 28}, {16, 16}, blue);
        break;
    }
    return img;
}

// The icon resource of a picture: a 32-bit device-independent bitmap of twice its height (colour
// rows, then the all-opaque mask), rows bottom-up.
std::vector<std::uint8_t> IconResource(const QImage& img)
{
    std::vector<std::uint8_t> out;
    const int maskStride = ((kEdge + 31) / 32) * 4;
    Put32(out, 40);
    Put32(out, kEdge);
    Put32(out, kEdge * 2);
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, 0);
    Put32(out, kEdge * kEdge * 4 + maskStride * kEdge);
    for (int i = 0; i < 4; ++i)
        Put32(out, 0);
    for (int y = kEdge - 1; y >= 0; --y)
        for (int x = 0; x < kEdge; ++x) {
            const QRgb c = img.pixel(x, y);
            out.push_back(static_cast<std::uint8_t>(qBlue(c)));
            out.push_back(static_cast<std::uint8_t>(qGreen(c)));
            out.push_back(static_cast<std::uint8_t>(qRed(c)));
            out.push_back(static_cast<std::uint8_t>(qAlpha(c)));
        }
    out.insert(out.end(), static_cast<size_t>(maskStride * kEdge), 0);
    return out;
}

std::vector<std::uint8_t> GroupResource(unsigned id, std::uint32_t bytes)
{
    std::vector<std::uint8_t> out;
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, 1);
    out.push_back(kEdge);
    out.push_back(kEdge);
    out.push_back(0);
    out.push_back(0);
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, bytes);
    Put16(out, id);
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: makeiconlib <output file>\n");
        return 2;
    }
    std::vector<std::vector<std::uint8_t>> icons, groups;
    for (int n = 0; n < kIcons; ++n) {
        icons.push_back(IconResource(DrawIcon(n)));
        groups.push_back(GroupResource(static_cast<unsigned>(n + 1), static_cast<std::uint32_t>(icons.back().size())));
    }
    // "MZ" header pointing to the "NE" header at 64; the resource table right after it.
    std::vector<std::uint8_t> f(128, 0);
    f[0] = 'M';
    f[1] = 'Z';
    Set16(f, 0x3C, 64);
    f[64] = 'N';
    f[65] = 'E';
    Set16(f, 64 + 0x24, 64);
    const size_t table = f.size();
    Put16(f, kShift);
    std::vector<size_t> records;   // where each record's offset and length go
    for (unsigned type : {0x800Eu, 0x8003u}) {
        Put16(f, type);
        Put16(f, kIcons);
        Put32(f, 0);
        for (int n = 0; n < kIcons; ++n) {
            records.push_back(f.size());
            Put16(f, 0);
            Put16(f, 0);
            Put16(f, 0x30);
            Put16(f, 0x8000u | static_cast<unsigned>(n + 1));
            Put32(f, 0);
        }
    }
    Put16(f, 0);
    (void)table;
    auto place = [&](size_t record, const std::vector<std::uint8_t>& data) {
        while (f.size() % (1u << kShift) != 0)
            f.push_back(0);
        Set16(f, record, static_cast<unsigned>(f.size() >> kShift));
        Set16(f, record + 2, static_cast<unsigned>((data.size() + (1u << kShift) - 1) >> kShift));
        f.insert(f.end(), data.begin(), data.end());
    };
    for (int n = 0; n < kIcons; ++n)
        place(records[static_cast<size_t>(n)], groups[static_cast<size_t>(n)]);
    for (int n = 0; n < kIcons; ++n)
        place(records[static_cast<size_t>(kIcons + n)], icons[static_cast<size_t>(n)]);
    while (f.size() % (1u << kShift) != 0)
        f.push_back(0);
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
    return out ? 0 : 1;
}
