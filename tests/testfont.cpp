// The proportional test face: see testfont.h. The font file holds the ten tables a TrueType face
// needs (glyph outlines, their index, the character map, metrics and names), written big-endian.
#include "testfont.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QStringList>

#include <cstdint>
#include <map>
#include <string>

namespace kvtest {

namespace {

constexpr int kUnitsPerEm = 1000;
constexpr int kUnitsPerPixel = kUnitsPerEm / kTestFontPixels;
constexpr int kInkHeight = 700;
constexpr int kAscender = 800;
constexpr int kDescender = -200;
constexpr char kFirstChar = 0x20;
constexpr char kLastChar = 0x7E;
// Glyph 0 is the missing-character glyph; the printable ASCII characters follow in order.
constexpr int kGlyphs = kLastChar - kFirstChar + 2;
const char* const kFamily = "KvTestProportional";

// A big-endian byte string.
struct Bytes {
    std::string data;
    void U8(unsigned v) { data += char(v & 0xFF); }
    void U16(unsigned v)
    {
        U8(v >> 8);
        U8(v);
    }
    void I16(int v) { U16(unsigned(std::uint16_t(std::int16_t(v)))); }
    void U32(std::uint32_t v)
    {
        U16(v >> 16);
        U16(v & 0xFFFF);
    }
    void Zeros(int n) { data.append(std::size_t(n), '\0'); }
    void Pad4()
    {
        while (data.size() % 4 != 0)
            U8(0);
    }
};

int AdvanceUnits(int glyph)
{
    return glyph == 0 ? kUnitsPerEm / 2 : TestFontAdvance(char(kFirstChar + glyph - 1)) * kUnitsPerPixel;
}
bool HasInk(int glyph) { return glyph != 0 && glyph != 1; }  // the blank is glyph 1
int InkWidth(int glyph) { return AdvanceUnits(glyph) - 2 * kUnitsPerPixel; }

std::string Head()
{
    Bytes b;
    b.U32(0x00010000);  // version
    b.U32(0x00010000);  // font revision
    b.U32(0);           // checksum adjustment (not checked by the font library)
    b.U32(0x5F0F3CF5);  // magic
    b.U16(0x000B);      // baseline at 0, left bearing at 0, whole pixel sizes
    b.U16(kUnitsPerEm);
    b.Zeros(16);  // created, modified
    b.I16(0);
    b.I16(0);
    b.I16(8 * kUnitsPerPixel);  // widest ink
    b.I16(kInkHeight);
    b.U16(0);  // mac style
    b.U16(8);  // smallest readable size
    b.I16(2);  // left to right
    b.I16(1);  // long glyph offsets
    b.I16(0);
    return b.data;
}

std::string Hhea()
{
    Bytes b;
    b.U32(0x00010000);
    b.I16(kAscender);
    b.I16(kDescender);
    b.I16(0);                                 // line gap
    b.U16(10 * kUnitsPerPixel);               // widest advance
    b.I16(0);                                 // least left bearing
    b.I16(2 * kUnitsPerPixel);                // least right bearing
    b.I16(8 * kUnitsPerPixel);                // widest extent
    b.I16(1);                                 // caret upright
    b.I16(0);
    b.I16(0);
    b.Zeros(8);
    b.I16(0);                                 // metric data format
    b.U16(kGlyphs);                           // one metric per glyph
    return b.data;
}

std::string Maxp()
{
    Bytes b;
    b.U32(0x00010000);
    b.U16(kGlyphs);
    b.U16(4);  // points of a glyph
    b.U16(1);  // contours of a glyph
    b.Zeros(4);
    b.U16(2);  // zones
    b.Zeros(16);
    return b.data;
}

std::string Os2()
{
    Bytes b;
    b.U16(1);  // version
    b.I16(6 * kUnitsPerPixel);  // average advance
    b.U16(400);  // regular weight
    b.U16(5);    // normal width
    b.U16(0);    // installable
    b.Zeros(20);  // sub- and superscript, strikeout
    b.I16(0);     // family class
    b.Zeros(10);  // panose: any (not monospaced)
    b.U32(1);     // Basic Latin
    b.Zeros(12);
    b.data += "KVTS";
    b.U16(0x0040);  // regular
    b.U16(kFirstChar);
    b.U16(kLastChar);
    b.I16(kAscender);
    b.I16(kDescender);
    b.I16(0);
    b.U16(kAscender);
    b.U16(-kDescender);
    b.U32(1);  // Latin 1
    b.U32(0);
    return b.data;
}

// One segment maps the printable ASCII characters to glyphs 1 on; the closing segment is required.
std::string Cmap()
{
    Bytes b;
    b.U16(0);
    b.U16(1);
    b.U16(3);  // Windows
    b.U16(1);  // Unicode BMP
    b.U32(12);
    b.U16(4);   // format
    b.U16(32);  // length
    b.U16(0);   // language
    b.U16(4);   // two segments
    b.U16(4);   // search range
    b.U16(1);   // entry selector
    b.U16(0);   // range shift
    b.U16(kLastChar);
    b.U16(0xFFFF);
    b.U16(0);
    b.U16(kFirstChar);
    b.U16(0xFFFF);
    b.I16(1 - kFirstChar);
    b.I16(1);
    b.U16(0);
    b.U16(0);
    return b.data;
}

// A box from (0, 0) to (ink width, ink height), clockwise; every point on the curve, its
// coordinates as 16-bit steps.
std::string Glyph(int glyph)
{
    Bytes b;
    if (!HasInk(glyph))
        return b.data;
    const int w = InkWidth(glyph);
    b.I16(1);
    b.I16(0);
    b.I16(0);
    b.I16(w);
    b.I16(kInkHeight);
    b.U16(3);  // last point of the contour
    b.U16(0);  // no instructions
    for (int i = 0; i < 4; ++i)
        b.U8(0x01);
    for (int x : {0, 0, w, 0})
        b.I16(x);
    for (int y : {0, kInkHeight, 0, -kInkHeight})
        b.I16(y);
    b.Pad4();
    return b.data;
}

std::string Hmtx()
{
    Bytes b;
    for (int g = 0; g < kGlyphs; ++g) {
        b.U16(unsigned(AdvanceUnits(g)));
        b.I16(0);
    }
    return b.data;
}

std::string Name()
{
    const std::map<int, std::string> names = {{1, kFamily}, {2, "Regular"}, {4, kFamily}, {6, kFamily}};
    Bytes b, strings;
    b.U16(0);
    b.U16(unsigned(names.size()));
    b.U16(unsigned(6 + 12 * names.size()));
    for (const auto& [id, text] : names) {
        b.U16(3);
        b.U16(1);
        b.U16(0x0409);
        b.U16(unsigned(id));
        b.U16(unsigned(2 * text.size()));
        b.U16(unsigned(strings.data.size()));
        for (char c : text)
            strings.U16(unsigned(c));
    }
    return b.data + strings.data;
}

std::string Post()
{
    Bytes b;
    b.U32(0x00030000);  // no glyph names
    b.U32(0);
    b.I16(-2 * kUnitsPerPixel);
    b.I16(kUnitsPerPixel);
    b.U32(0);  // proportional
    b.Zeros(16);
    return b.data;
}

std::uint32_t Checksum(const std::string& table)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < table.size(); i += 4) {
        std::uint32_t word = 0;
        for (std::size_t k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < table.size() ? std::uint8_t(table[i + k]) : 0u);
        sum += word;
    }
    return sum;
}

QByteArray FontFile()
{
    std::string glyf;
    Bytes loca;
    for (int g = 0; g < kGlyphs; ++g) {
        loca.U32(std::uint32_t(glyf.size()));
        glyf += Glyph(g);
    }
    loca.U32(std::uint32_t(glyf.size()));
    // The table directory is sorted by tag.
    const std::map<std::string, std::string> tables = {
        {"OS/2", Os2()}, {"cmap", Cmap()}, {"glyf", glyf},   {"head", Head()},   {"hhea", Hhea()},
        {"hmtx", Hmtx()}, {"loca", loca.data}, {"maxp", Maxp()}, {"name", Name()}, {"post", Post()},
    };
    Bytes file, body;
    file.U32(0x00010000);
    file.U16(unsigned(tables.size()));
    file.U16(128);  // 16 x the largest power of two not above the table count (8)
    file.U16(3);
    file.U16(unsigned(16 * tables.size() - 128));
    std::uint32_t offset = std::uint32_t(12 + 16 * tables.size());
    for (const auto& [tag, table] : tables) {
        file.data += tag;
        file.U32(Checksum(table));
        file.U32(offset + std::uint32_t(body.data.size()));
        file.U32(std::uint32_t(table.size()));
        body.data += table;
        body.Pad4();
    }
    const std::string all = file.data + body.data;
    return QByteArray(all.data(), qsizetype(all.size()));
}

}  // namespace

int TestFontAdvance(char c)
{
    if (c == '0' || c == 'F')
        return 9;
    if ((c >= '1' && c <= '9') || (c >= 'A' && c <= 'E') || c == ' ' || c == ':' || c == '|')
        return 3;
    return 4 + (c % 4) * 2;
}

QString ProportionalTestFamily()
{
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFontFromData(FontFile());
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    return family;
}

}  // namespace kvtest
