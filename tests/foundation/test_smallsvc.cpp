// Size texts, archive extensions and the bitmap helpers.
#include <gtest/gtest.h>

#include <QImage>

#include "foundation/smallsvc.h"
#include "fsworld.h"

namespace {

// Checks size texts and extension tests against expected values, and the bitmap helpers pixel by
// pixel. Each test gets a freshly built file world. The bitmap test depends on its order: it
// recolours, reads the pixels while the bitmap lives, then frees it and compares the number of
// live GDI objects.
class SmallServices : public ::testing::Test {
protected:
    void SetUp() override { world.Build(fstest::kLong); }
    fstest::World world;
};

TEST_F(SmallServices, FormatFileSizeTable)
{
    struct Row {
        std::uint64_t size;
        int style;
        const char* text;
    };
    // Style 1 cuts 1536 / 1024 = 1.5 to 1. Styles 2 and 3 move to the next unit as soon as the
    // number would need four digits, so 1000 is already in k and 1048575, just under 1024 k, is in
    // M. M is the last unit, hence 5,120 M. Style 3 cuts its decimal: 1000 / 1024 = 0.97 gives
    // 0.9.
    const Row rows[] = {
        {1234567, 0, "1,234,567"},
        {1536, 1, "1 k"},
        {999, 2, "999 b"},
        {1000, 2, "1 k"},
        {1048575, 2, "1 M"},
        {5ull << 30, 2, "5,120 M"},
        {1536, 3, "1.5 k"},
        {1000, 3, "0.9 k"},
        {999, 3, "999 b"},
        {3ull << 20, 3, "3.0 M"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        char text[48];
        FormatFileSize64(r.size, text, r.style);
        EXPECT_STREQ(text, r.text);
    }
    char halves[48];
    // The low half comes first: 0 + 1 * 2^32. Dropping the high half would give 0.
    FormatFileSize(0, 1, halves, 0);
    EXPECT_STREQ(halves, "4,294,967,296") << "the high half counts";
}

TEST_F(SmallServices, ArchiveAndPackerExtensions)
{
    EXPECT_TRUE(IsArchiveExt("TGZ"));
    EXPECT_TRUE(IsArchiveExt("zip"));
    EXPECT_FALSE(IsArchiveExt("txt"));
    EXPECT_FALSE(IsArchiveExt(nullptr));
    // An archive extension need not be a packer extension: tgz is only the first. Case does not
    // matter to either test.
    EXPECT_FALSE(IsPackerExt("tgz"));
    EXPECT_TRUE(IsPackerExt("LHA"));
}

// Only the given area changes, and only the pixels of the old colour; equal colours change
// nothing. The freed variable holds 0 and the object is gone.
TEST_F(SmallServices, RecolorBitmapAndFreeGdiObject)
{
    QImage picture(4, 2, QImage::Format_RGB32);
    picture.fill(qRgb(0xC0, 0xC0, 0xC0));
    picture.setPixel(1, 0, qRgb(0, 0, 0x80));
    HGDIOBJ bitmap = kvgdi::BitmapFromImage(picture);
    ASSERT_NE(bitmap, 0);
    const std::size_t live = kvgdi::LiveObjectCount();
    RecolorBitmap(bitmap, 0xC0C0C0, 0xC0C0C0, 4, 2);
    // The image holds 0xRRGGBB, so this red reads back as 0xFF0000, while the grey is the same in
    // both orders. Width 3 and height 1 cover x = 0 to 2 of the top row.
    RecolorBitmap(bitmap, 0xC0C0C0, 0x0000FF, 3, 1);   // 0x00BBGGRR: red
    const QImage* image = kvgdi::BitmapImage(bitmap);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(image->pixel(1, 0) & 0xFFFFFF, 0x000080u) << "another colour stays";
    EXPECT_EQ(image->pixel(2, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(image->pixel(3, 0) & 0xFFFFFF, 0xC0C0C0u) << "outside the width";
    EXPECT_EQ(image->pixel(0, 1) & 0xFFFFFF, 0xC0C0C0u) << "outside the height";
    FreeGdiObject(bitmap);
    EXPECT_EQ(bitmap, 0);
    EXPECT_EQ(kvgdi::LiveObjectCount(), live - 1);
    // The first call set the variable to 0 through its reference, so this one has nothing left to
    // free.
    FreeGdiObject(bitmap);
    EXPECT_EQ(kvgdi::LiveObjectCount(), live - 1) << "nothing for 0";
}

}  // namespace
