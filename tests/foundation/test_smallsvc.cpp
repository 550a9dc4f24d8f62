// Size texts and archive extensions.
#include <gtest/gtest.h>

#include "foundation/smallsvc.h"
#include "fsworld.h"

namespace {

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
    FormatFileSize(0, 1, halves, 0);
    EXPECT_STREQ(halves, "4,294,967,296") << "the high half counts";
}

TEST_F(SmallServices, ArchiveAndPackerExtensions)
{
    EXPECT_TRUE(IsArchiveExt("TGZ"));
    EXPECT_TRUE(IsArchiveExt("zip"));
    EXPECT_FALSE(IsArchiveExt("txt"));
    EXPECT_FALSE(IsArchiveExt(nullptr));
    EXPECT_FALSE(IsPackerExt("tgz"));
    EXPECT_TRUE(IsPackerExt("LHA"));
}

}  // namespace
