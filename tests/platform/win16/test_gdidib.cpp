// Device-independent bitmaps, memory contexts and block transfers, as Windows keeps them: rows
// padded to 4 bytes, bottom-up and top-down DIBs, the default colour tables of the palette
// depths, rows in part, bad headers refused, and copies between memory contexts.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include <cstdlib>
#include <vector>

#include "platform/win16/gdi.h"

namespace {

// Tests how pixels travel between bitmaps, DIB buffers and memory contexts. Header builds a DIB
// header, Picture and Bitmap make a bitmap of known pixels, and GetDIBits and SetDIBits then carry
// rows out and in, with Stride giving the expected row size. The transfer test selects bitmaps
// into contexts and copies between those. As SetUp and TearDown compare the count of live objects,
// a test must delete its bitmaps and contexts, and a bitmap has to leave its context before it can
// be deleted.
class GdiDib : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Must precede the QGuiApplication below, which reads the variable when it is built; a
        // value already set wins.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "gdidib_test";
        static char* argv[] = {name, nullptr};
        static QGuiApplication app(argc, argv);
    }
    void SetUp() override { before = kvgdi::LiveObjectCount(); }
    void TearDown() override { EXPECT_EQ(kvgdi::LiveObjectCount(), before) << "an object leaked"; }
    std::size_t before = 0;
};

// A header with room for a full colour table.
struct Info {
    // The colour table has to follow the header directly, as in BITMAPINFO, because get() hands
    // this struct out under that type. The calls write through that pointer too: GetDIBits fills
    // in both header and colours.
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
    BITMAPINFO* get() { return reinterpret_cast<BITMAPINFO*>(this); }
};

// Sets only size and depth; the other fields keep what value-initialisation gives them. A negative
// height makes the DIB top-down.
Info Header(int width, int height, int depth)
{
    Info i{};
    i.header.biWidth = width;
    i.header.biHeight = height;
    i.header.biBitCount = static_cast<WORD>(depth);
    return i;
}

// Rounds a row's bits up to whole 32-bit units and turns them into bytes: 3 pixels of 24 bits are
// 72 bits, (72 + 31) / 32 = 3 units, so 12 bytes.
size_t Stride(int width, int depth) { return ((static_cast<size_t>(width) * depth + 31) / 32) * 4; }

// The caller owns the new bitmap and has to delete it.
HBITMAP Bitmap(const QImage& image) { return kvgdi::BitmapFromImage(image); }

// Takes the pixels row by row from the top; the vector must hold at least width * height of them,
// as the index is not checked.
QImage Picture(int width, int height, const std::vector<QRgb>& pixels)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, pixels[static_cast<size_t>(y * width + x)]);
    return image;
}

// Exact rows of a few small DIBs: bit order, nibble order, colour order and the padding.
TEST_F(GdiDib, RowsAreLaidOutTheWindowsWay)
{
    const QRgb W = qRgb(255, 255, 255), K = qRgb(0, 0, 0), R = qRgb(255, 0, 0), L = qRgb(0, 255, 0),
               B = qRgb(0, 0, 255);
    struct Row {
        const char* note;
        int width, height, depth;
        std::vector<QRgb> pixels;   // top row first
        std::vector<BYTE> bytes;    // as the DIB holds them
    };
    // In the first row the picture's top line W K W is the bits 101, or 0xA0, and its bottom line
    // K W K is 010, or 0x40; bottom-up storage puts 0x40 first. In the 8-bit row white is expected
    // at 225 although entry 255 is white as well.
    const Row rows[] = {
        {"1 bit bottom-up: the bottom row first, the high bit left", 3, 2, 1, {W, K, W, K, W, K},
         {0x40, 0, 0, 0, 0xA0, 0, 0, 0}},
        {"1 bit top-down", 3, -2, 1, {W, K, W, K, W, K}, {0xA0, 0, 0, 0, 0x40, 0, 0, 0}},
        {"4 bits: the high nibble left, VGA indexes", 3, 1, 4, {R, L, B}, {0x9A, 0xC0, 0, 0}},
        {"8 bits: rows padded to 4 bytes; the first entry of a colour wins (the cube before the top statics)", 5, 1, 8,
         {R, L, B, W, K}, {15, 40, 190, 225, 0, 0, 0, 0}},
        {"24 bits: blue, green, red, padded", 3, 1, 24, {R, L, B},
         {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0}},
        {"32 bits: blue, green, red, unused", 2, 1, 32, {R, B}, {0, 0, 255, 0, 255, 0, 0, 0}},
        {"a colour between table entries takes the nearest", 1, 1, 4, {qRgb(250, 10, 5)}, {0x90, 0, 0, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        // The sign of the height only tells the row order; the picture and the line counts need
        // the plain number.
        const int h = std::abs(r.height);
        const HBITMAP b = Bitmap(Picture(r.width, h, r.pixels));
        Info info = Header(r.width, r.height, r.depth);
        // Filled with 0xEE so that padding bytes GetDIBits leaves untouched would differ from the
        // expected zeros.
        std::vector<BYTE> bits(r.bytes.size(), 0xEE);
        EXPECT_EQ(GetDIBits(0, b, 0, static_cast<UINT>(h), bits.data(), info.get(), DIB_RGB_COLORS), h);
        EXPECT_EQ(bits, r.bytes);
        EXPECT_EQ(info.header.biSizeImage, Stride(r.width, r.depth) * static_cast<size_t>(h));
        // And back: the same bytes give the same picture.
        const HBITMAP c = CreateCompatibleBitmap(0, r.width, h);
        // The header goes in as GetDIBits left it, with the default colour table written into it,
        // so the palette indexes turn back into the right colours.
        EXPECT_EQ(SetDIBits(0, c, 0, static_cast<UINT>(h), r.bytes.data(), info.get(), DIB_RGB_COLORS), h);
        // Leaves out the nearest-colour case: (250, 10, 5) was stored as index 9 and comes back as
        // pure red, not as the colour it started from.
        for (int i = 0; i < r.width * h; ++i)
            if (r.depth != 4 || r.width != 1)
                EXPECT_EQ(kvgdi::BitmapImage(c)->pixel(i % r.width, i / r.width), r.pixels[static_cast<size_t>(i)]) << i;
        EXPECT_TRUE(DeleteObject(b));
        EXPECT_TRUE(DeleteObject(c));
    }
}

// The default colour tables GetDIBits writes, and what a caller's own table does.
TEST_F(GdiDib, ColourTablesOfThePaletteDepths)
{
    const HBITMAP b = CreateCompatibleBitmap(0, 4, 4);
    struct Row {
        int depth;
        size_t entries;
        int index;
        QRgb colour;
    };
    const Row rows[] = {{1, 2, 0, qRgb(0, 0, 0)},       {1, 2, 1, qRgb(255, 255, 255)},
                        {4, 16, 7, qRgb(192, 192, 192)}, {4, 16, 8, qRgb(128, 128, 128)},
                        {8, 256, 9, qRgb(166, 202, 240)}, {8, 256, 246, qRgb(255, 251, 240)},
                        {8, 256, 255, qRgb(255, 255, 255)}};
    for (const Row& r : rows) {
        // A new header for each row, so a table written for an earlier depth cannot satisfy the
        // check.
        Info info = Header(4, 4, r.depth);
        // The answer is the number of lines asked for, although no pixels are copied.
        EXPECT_EQ(GetDIBits(0, b, 0, 4, nullptr, info.get(), DIB_RGB_COLORS), 4) << "a nil buffer asks for the table";
        const RGBQUAD q = info.colours[r.index];
        EXPECT_EQ(qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue), r.colour) << r.depth << " bits, entry " << r.index;
    }
    // A caller's table of two entries: index 1 is its second colour, index 5 lies past it (black).
    Info mine = Header(2, 1, 8);
    mine.header.biClrUsed = 2;
    // RGBQUAD lists blue, green, red: the second entry {40, 50, 60} is therefore expected as
    // qRgb(60, 50, 40).
    mine.colours[0] = RGBQUAD{10, 20, 30, 0};
    mine.colours[1] = RGBQUAD{40, 50, 60, 0};
    // White on purpose: if the lookup went past biClrUsed, the pixel with index 5 would turn white
    // instead of black.
    mine.colours[5] = RGBQUAD{255, 255, 255, 0};
    // One byte per pixel, indexes 1 and 5; the last two bytes pad the row to 4.
    const BYTE row[4] = {1, 5, 0, 0};
    EXPECT_EQ(SetDIBits(0, b, 0, 1, row, mine.get(), DIB_RGB_COLORS), 1);
    EXPECT_EQ(kvgdi::BitmapImage(b)->pixel(0, 0), qRgb(60, 50, 40)) << "a one-row DIB lies on the top row";
    EXPECT_EQ(kvgdi::BitmapImage(b)->pixel(1, 0), qRgb(0, 0, 0));
    EXPECT_TRUE(DeleteObject(b));
}

// Rows in part: the start counts in the DIB's own order, rows past the DIB or the bitmap are
// left out of the count; a DIB larger than the bitmap lies on its top-left corner.
TEST_F(GdiDib, RowsInPartAndDibsOfAnotherSize)
{
    struct Row {
        const char* note;
        int dibWidth, dibHeight;
        UINT start, lines;
        int copied;
        std::vector<int> rowsSet;   // bitmap rows (of 4) that turned white
    };
    // In a bottom-up DIB 4 high, scan s is row 3 - s, so start 3 with 5 lines leaves only scan 3,
    // the top row. In the one 6 high, scans 0 and 1 fall below the 4-row bitmap and scans 2 to 5
    // land on rows 3 to 0, which makes 4 copied.
    const Row rows[] = {
        {"bottom-up scans 1 and 2 are rows 2 and 1", 4, 4, 1, 2, 2, {1, 2}},
        {"top-down scans 1 and 2 are rows 1 and 2", 4, -4, 1, 2, 2, {1, 2}},
        {"lines past the DIB's height are cut", 4, 4, 3, 5, 1, {0}},
        {"a DIB taller than the bitmap: its top lies on the bitmap's", 4, 6, 0, 6, 4, {0, 1, 2, 3}},
        {"a DIB wider than the bitmap fills its width", 6, -1, 0, 1, 1, {0}},
        {"a start past the end copies nothing", 4, 4, 9, 1, 0, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        // The untouched rows are checked for black, so the test relies on a new bitmap starting
        // out black.
        const HBITMAP b = CreateCompatibleBitmap(0, 4, 4);
        Info info = Header(r.dibWidth, r.dibHeight, 24);
        // Eight rows are more than the tallest DIB here has (6), so the buffer covers the scans
        // whatever the start.
        const std::vector<BYTE> white(Stride(r.dibWidth, 24) * 8, 0xFF);
        EXPECT_EQ(SetDIBits(0, b, r.start, r.lines, white.data(), info.get(), DIB_RGB_COLORS), r.copied);
        for (int y = 0; y < 4; ++y) {
            const bool set = std::find(r.rowsSet.begin(), r.rowsSet.end(), y) != r.rowsSet.end();
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(kvgdi::BitmapImage(b)->pixel(x, y), set ? qRgb(255, 255, 255) : qRgb(0, 0, 0)) << x << "," << y;
        }
        std::vector<BYTE> back(Stride(r.dibWidth, 24) * 8, 0xEE);
        // Reading back with the same start and lines must clip to the same count as writing did;
        // the bytes themselves are not compared.
        EXPECT_EQ(GetDIBits(0, b, r.start, r.lines, back.data(), info.get(), DIB_RGB_COLORS), r.copied);
        EXPECT_TRUE(DeleteObject(b));
    }
}

// What a header of depth 0 asks, and the headers and uses that are refused.
TEST_F(GdiDib, HeaderQueryAndRefusals)
{
    const HBITMAP b = CreateCompatibleBitmap(0, 5, 3);
    // Depth 0 with no buffer asks for the bitmap's own description. The answer is its height, 3,
    // even though 0 lines are requested, and the image size is 5 pixels * 4 bytes * 3 rows = 60.
    Info query{};
    EXPECT_EQ(GetDIBits(0, b, 0, 0, nullptr, query.get(), DIB_RGB_COLORS), 3);
    EXPECT_EQ(query.header.biWidth, 5);
    EXPECT_EQ(query.header.biHeight, 3);
    EXPECT_EQ(query.header.biBitCount, 32);
    EXPECT_EQ(query.header.biSizeImage, 60u);

    struct Row {
        const char* note;
        // Changes one thing in an otherwise good header. A plain function pointer is enough, as
        // the lambdas capture nothing.
        void (*spoil)(Info&);
        UINT usage;
    };
    const Row rows[] = {
        {"a short header", [](Info& i) { i.header.biSize = 12; }, DIB_RGB_COLORS},
        {"two planes", [](Info& i) { i.header.biPlanes = 2; }, DIB_RGB_COLORS},
        {"compressed rows", [](Info& i) { i.header.biCompression = 1; }, DIB_RGB_COLORS},
        {"16 bits", [](Info& i) { i.header.biBitCount = 16; }, DIB_RGB_COLORS},
        {"no width", [](Info& i) { i.header.biWidth = 0; }, DIB_RGB_COLORS},
        {"a negative width", [](Info& i) { i.header.biWidth = -4; }, DIB_RGB_COLORS},
        {"no height", [](Info& i) { i.header.biHeight = 0; }, DIB_RGB_COLORS},
        {"a height past 16 bits", [](Info& i) { i.header.biHeight = 70000; }, DIB_RGB_COLORS},
        {"palette indexes", [](Info&) {}, DIB_PAL_COLORS},
    };
    std::vector<BYTE> bits(4096);
    for (const Row& r : rows) {
        // Starts from the good 8-bit header each time, so the spoilt field, or in the last row the
        // usage alone, is what causes the refusal. Both directions must refuse alike.
        Info info = Header(5, 3, 8);
        r.spoil(info);
        EXPECT_EQ(GetDIBits(0, b, 0, 3, bits.data(), info.get(), r.usage), 0) << r.note;
        EXPECT_EQ(SetDIBits(0, b, 0, 3, bits.data(), info.get(), r.usage), 0) << r.note;
    }
    Info good = Header(5, 3, 8);
    EXPECT_EQ(GetDIBits(0, 0, 0, 3, bits.data(), good.get(), DIB_RGB_COLORS), 0) << "no bitmap";
    // Unlike GetDIBits, which takes a null buffer as a question about the header, SetDIBits has
    // nothing to copy without bits.
    EXPECT_EQ(SetDIBits(0, b, 0, 3, nullptr, good.get(), DIB_RGB_COLORS), 0) << "no bits";
    EXPECT_TRUE(DeleteObject(b));
}

// Memory contexts: one bitmap in one context at a time, not deleted while selected, and copies
// between contexts, stretched, shrunk and mirrored.
TEST_F(GdiDib, MemoryContextsAndBlockTransfers)
{
    const QRgb A = qRgb(10, 20, 30), B = qRgb(200, 100, 50);
    const HBITMAP from = Bitmap(Picture(2, 1, {A, B}));
    const HBITMAP to = CreateCompatibleBitmap(0, 4, 2);
    const HDC src = CreateCompatibleDC(0);
    const HDC dst = CreateCompatibleDC(0);
    ASSERT_NE(src, 0);
    // SelectObject answers the bitmap that was in the context before. It is kept so that it can be
    // put back, which is what releases the test's own bitmap later.
    const HGDIOBJ stock = SelectObject(src, from);
    EXPECT_NE(stock, 0) << "a new context holds its own small bitmap";
    EXPECT_EQ(SelectObject(dst, from), 0) << "already selected elsewhere";
    EXPECT_FALSE(DeleteObject(from)) << "selected bitmaps stay";
    // The refused selection above must have left the context unchanged, so this answers its own
    // first bitmap.
    const HGDIOBJ stock2 = SelectObject(dst, to);

    // Each source pixel covers two target pixels, which fills the top row with A A B B.
    EXPECT_TRUE(StretchBlt(dst, 0, 0, 4, 1, src, 0, 0, 2, 1, SRCCOPY));
    // A source width of -2 from x 2 covers pixel 1 and then pixel 0, so the lower row begins B A.
    EXPECT_TRUE(StretchBlt(dst, 0, 1, 2, 1, src, 2, 0, -2, 1, SRCCOPY)) << "mirrored: x 2 leftwards";
    EXPECT_TRUE(BitBlt(dst, 3, 1, 1, 1, src, 1, 0, SRCCOPY));
    // The refused operation must also draw nothing: the loop below still finds A at (0, 0).
    EXPECT_FALSE(BitBlt(dst, 0, 0, 1, 1, src, 0, 0, 0x00EE0086)) << "only copies";
    const QImage& out = *kvgdi::BitmapImage(to);
    // Two rows of four. The seventh value is opaque black, for the pixel at (2, 1) that none of
    // the copies reach.
    const std::vector<QRgb> want = {A, A, B, B, B, A, 0xFF000000, B};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out.pixel(i % 4, i / 4), want[static_cast<size_t>(i)] | 0xFF000000) << i;

    // Shrinking keeps one of the pixels of each block.
    const HBITMAP small = CreateCompatibleBitmap(0, 2, 1);
    const HDC third = CreateCompatibleDC(0);
    const HGDIOBJ stock3 = SelectObject(third, small);
    // Setting a mode answers the previous one, here the mode a new context starts with; an unknown
    // mode answers 0.
    EXPECT_EQ(SetStretchBltMode(third, COLORONCOLOR), BLACKONWHITE);
    EXPECT_EQ(GetStretchBltMode(third), COLORONCOLOR);
    EXPECT_EQ(SetStretchBltMode(third, 9), 0);
    // The target of the earlier copies now serves as the source. Its top row A A B B falls into
    // the blocks A A and B B, so the result is the same whichever pixel of a block is kept.
    EXPECT_TRUE(StretchBlt(third, 0, 0, 2, 1, dst, 0, 0, 4, 1, SRCCOPY));
    EXPECT_EQ(kvgdi::BitmapImage(small)->pixel(0, 0), A | 0xFF000000);
    EXPECT_EQ(kvgdi::BitmapImage(small)->pixel(1, 0), B | 0xFF000000);

    // Putting the first bitmaps back has to come before the deletions below: DeleteObject refused
    // this same bitmap while it was selected.
    EXPECT_EQ(SelectObject(src, stock), from);
    EXPECT_EQ(SelectObject(dst, stock2), to);
    EXPECT_EQ(SelectObject(third, stock3), small);
    EXPECT_TRUE(DeleteDC(src));
    EXPECT_TRUE(DeleteDC(dst));
    // A context can be deleted only once; the second try answers FALSE.
    EXPECT_FALSE(DeleteDC(dst));
    EXPECT_TRUE(DeleteDC(third));
    EXPECT_TRUE(DeleteObject(from));
    EXPECT_TRUE(DeleteObject(to));
    EXPECT_TRUE(DeleteObject(small));

    // A context deleted with a bitmap still in it lets the bitmap go.
    const HBITMAP kept = CreateCompatibleBitmap(0, 1, 1);
    const HDC dc = CreateCompatibleDC(0);
    // The context's own bitmap is not remembered here, so it cannot be put back; DeleteDC alone
    // has to release the selected one.
    SelectObject(dc, kept);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(DeleteObject(kept));
}

}  // namespace
