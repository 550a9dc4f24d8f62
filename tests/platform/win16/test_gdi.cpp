// GDI bitmaps: handles that fit a word, pixels read the Windows way, registered resources, and
// deleting once, twice and through the bitmap cache's item.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include <cstdlib>
#include <set>

#include "foundation/filelist.h"
#include "platform/win16/gdi.h"
#include "platform/win16/module.h"

namespace {

// Tests the life and the contents of GDI bitmaps. SetUpTestSuite builds the Qt application; SetUp
// then notes the number of live objects and TearDown expects the same number again, so a test has
// to delete the bitmaps it makes. Bitmaps are read back either as a BITMAP record through Describe
// or as pixels through kvgdi::BitmapImage. Comparing with the earlier count, not with zero, keeps
// objects that were alive before the test out of the result.
class Gdi : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Has to come before the application is built, since Qt picks its platform plugin then.
        // The last argument 0 keeps a value already set in the environment.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // Static because QGuiApplication holds on to argc and argv by reference; they must live as
        // long as the application does.
        static int argc = 1;
        static char name[] = "gdi_test";
        static char* argv[] = {name, nullptr};
        static QGuiApplication app(argc, argv);
    }
    void SetUp() override { before = kvgdi::LiveObjectCount(); }
    void TearDown() override { EXPECT_EQ(kvgdi::LiveObjectCount(), before) << "a bitmap leaked"; }
    std::size_t before = 0;
};

BITMAP Describe(HBITMAP b)
{
    BITMAP info;
    EXPECT_EQ(GetObject(b, sizeof info, &info), static_cast<int>(sizeof info));
    return info;
}

TEST_F(Gdi, CreatedBitmapIsDeletedOnceAndNotTwice)
{
    const HBITMAP b = CreateCompatibleBitmap(0, 16, 8);
    ASSERT_NE(b, 0);
    EXPECT_GT(b, 1) << "0 and 1 mean no bitmap to the program";
    EXPECT_EQ(kvgdi::LiveObjectCount(), before + 1);
    EXPECT_TRUE(DeleteObject(b));
    EXPECT_FALSE(DeleteObject(b));
    EXPECT_EQ(GetObject(b, sizeof(BITMAP), nullptr), 0);
    EXPECT_FALSE(DeleteObject(0));
    EXPECT_FALSE(DeleteObject(1));
    // A handle this test was never given is refused like the deleted one.
    EXPECT_FALSE(DeleteObject(static_cast<HGDIOBJ>(b + 1)));
}

TEST_F(Gdi, DeletedHandleIsNotGivenOutAgainAtOnce)
{
    const HBITMAP a = CreateBitmap(4, 4, 1, 1, nullptr);
    ASSERT_TRUE(DeleteObject(a));
    std::set<HBITMAP> handles;
    // The new bitmaps stay alive until the loop below, so their handles must differ from each
    // other as well as from the deleted one; insert reports a repeat through second.
    for (int i = 0; i < 50; ++i) {
        const HBITMAP b = CreateBitmap(4, 4, 1, 1, nullptr);
        EXPECT_NE(b, a);
        EXPECT_TRUE(handles.insert(b).second);
    }
    for (HBITMAP b : handles)
        EXPECT_TRUE(DeleteObject(b));
}

TEST_F(Gdi, SizesAndDepthsAsWindowsGivesThem)
{
    struct Row {
        int width, height;
        UINT planes, bits;
        int wantWidth, wantHeight, wantRowBytes, wantBitsPixel;
        const char* note;
    };
    // Row bytes are the pixels' bits rounded up to whole 16-bit words: 17 pixels of 1 bit need 3
    // bytes and take 4, 5 pixels of 32 bits take 20 as they are.
    const Row rows[] = {
        {17, 3, 1, 1, 17, 3, 4, 1, "monochrome rows are padded to a word"},
        {3, 2, 1, 24, 3, 2, 10, 24, "24-bit rows: 9 bytes padded to 10"},
        {5, 5, 1, 32, 5, 5, 20, 32, "32-bit rows"},
        {0, 7, 1, 24, 1, 1, 2, 1, "an empty size gives the 1 x 1 monochrome bitmap"},
        {8, 8, 1, 8, 8, 8, 8, 8, "a palette depth is made blank"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        const HBITMAP b = CreateBitmap(r.width, r.height, r.planes, r.bits, nullptr);
        ASSERT_NE(b, 0);
        const BITMAP info = Describe(b);
        EXPECT_EQ(info.bmWidth, r.wantWidth);
        EXPECT_EQ(info.bmHeight, r.wantHeight);
        EXPECT_EQ(info.bmWidthBytes, r.wantRowBytes);
        EXPECT_EQ(info.bmBitsPixel, r.wantBitsPixel);
        EXPECT_TRUE(DeleteObject(b));
    }
    // A negative size is refused, unlike the empty one above, so there is nothing to delete.
    EXPECT_EQ(CreateBitmap(-1, 4, 1, 1, nullptr), 0);
    // Palette depths read their bits through the depth's default colour table.
    const BYTE palette[4] = {0xF9, 0x07, 0x00, 0x00};   // 8 bits: red, silver; rows of a word
    const HBITMAP p8 = CreateBitmap(2, 1, 1, 8, palette);
    ASSERT_NE(p8, 0);
    EXPECT_EQ(kvgdi::BitmapImage(p8)->pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(kvgdi::BitmapImage(p8)->pixel(1, 0), qRgb(192, 192, 192));
    EXPECT_TRUE(DeleteObject(p8));
    // Index 9 sits in the high nibble and is the left pixel, index 12 in the low one; the second
    // byte only fills the word.
    const BYTE nibbles[2] = {0x9C, 0x00};   // 4 bits: red, blue
    const HBITMAP p4 = CreateBitmap(2, 1, 1, 4, nibbles);
    ASSERT_NE(p4, 0);
    EXPECT_EQ(kvgdi::BitmapImage(p4)->pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(kvgdi::BitmapImage(p4)->pixel(1, 0), qRgb(0, 0, 255));
    EXPECT_TRUE(DeleteObject(p4));
    // Four 16-bit pixels would take 8 bytes and the array has 4, so the refusal must come before
    // the bits are read.
    EXPECT_EQ(CreateBitmap(2, 2, 1, 16, palette), 0) << "a depth with no colours of its own takes no bits";
}

TEST_F(Gdi, BitsAreReadInWindowsOrder)
{
    // Monochrome: the highest bit is the left pixel, 1 is white; each row is one word.
    const BYTE mono[] = {0x80, 0x00, 0x40, 0x00};
    // 0x80 starts with the bits 1 0, so the top row is white, black; 0x40 starts with 0 1, so the
    // lower row is black, white.
    const HBITMAP m = CreateBitmap(2, 2, 1, 1, mono);
    const QImage* mi = kvgdi::BitmapImage(m);
    ASSERT_NE(mi, nullptr);
    EXPECT_EQ(mi->pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(mi->pixel(1, 0), qRgb(0, 0, 0));
    EXPECT_EQ(mi->pixel(1, 1), qRgb(255, 255, 255));
    // 24 bits: blue, green, red; two pixels are 6 bytes, the row is padded to 6.
    const BYTE colour[] = {0x10, 0x20, 0x30, 0xFF, 0x00, 0x00};
    const HBITMAP c = CreateBitmap(2, 1, 1, 24, colour);
    EXPECT_EQ(kvgdi::BitmapImage(c)->pixel(0, 0), qRgb(0x30, 0x20, 0x10));
    EXPECT_EQ(kvgdi::BitmapImage(c)->pixel(1, 0), qRgb(0, 0, 0xFF));
    EXPECT_TRUE(DeleteObject(m));
    EXPECT_TRUE(DeleteObject(c));
}

TEST_F(Gdi, ResourceIsFoundByNameInAnyCaseOrNumber)
{
    // Filled transparent in a format with alpha, so the check after loading shows whether the
    // alpha channel survives.
    QImage picture(32, 16, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    // The registrations are not undone, yet TearDown still expects the old count, so registered
    // pictures must not count as live objects; the loaded bitmaps do.
    kvgdi::RegisterBitmapResource("TestPicture", picture);
    kvgdi::RegisterBitmapResource(MAKEINTRESOURCE(7), QImage(3, 3, QImage::Format_RGB32));
    const HINSTANCE program = 0x4000;
    const HBITMAP a = LoadBitmap(program, "TESTPICTURE");
    const HBITMAP b = LoadBitmap(program, "testpicture");
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    EXPECT_NE(a, b) << "each load is a bitmap of its own";
    EXPECT_EQ(Describe(a).bmWidth, 32);
    EXPECT_TRUE(kvgdi::BitmapImage(a)->hasAlphaChannel());
    const HBITMAP n = LoadBitmap(program, MAKEINTRESOURCE(7));
    EXPECT_EQ(Describe(n).bmWidth, 3);
    EXPECT_EQ(LoadBitmap(program, "nosuchpicture"), 0);
    EXPECT_EQ(LoadBitmap(0, "testpicture"), 0) << "instance 0 asks for the system's bitmaps";
    for (HBITMAP h : {a, b, n})
        EXPECT_TRUE(DeleteObject(h));
}

TEST_F(Gdi, BitmapCacheItemFreesItsBitmaps)
{
    char name[] = "app.dll";
    {
        // The item takes over both bitmaps, the one passed in and the one assigned afterwards.
        // Leaving the block runs its destructor, which must free the two; the test never deletes
        // them itself.
        tBmpItem item(name, CreateBitmap(16, 32, 1, 32, nullptr), 0);
        item.LargeBitmap = CreateBitmap(32, 64, 1, 32, nullptr);
        EXPECT_EQ(kvgdi::LiveObjectCount(), before + 2);
    }
    EXPECT_EQ(kvgdi::LiveObjectCount(), before);
    // 0 and 1 own nothing; deleting them is no fault.
    tBmpItem::DeleteBitmap(0);
    tBmpItem::DeleteBitmap(1);
}

}  // namespace
