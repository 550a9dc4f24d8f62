// User-command parameters: the placeholders, the quoting of a path and name, the escape rule and
// the list-file flags.
#include <gtest/gtest.h>

#include "foundation/usercmd.h"

namespace {

TUserCommandInput Input()
{
    TUserCommandInput in;
    in.activeDirLong = "C:\\My Files\\";
    in.activeDirShort = "C:\\MYFILE~1\\";
    in.otherDirLong = "D:\\Other Dir\\";
    in.otherDirShort = "D:\\OTHERD~1\\";
    in.fileLong = "long name.text";
    in.fileShort = "LONGNA~1.TEX";
    in.targetLong = "target file.doc";
    in.targetShort = "TARGET~1.DOC";
    in.listFile = "C:\\TMP\\~CMD1234.TMP";
    return in;
}

TEST(UserParameters, ExpansionTable)
{
    const TUserCommandInput in = Input();
    struct Row { const char* params; const char* expanded; };
    const Row rows[] = {
        {"%P%N", "\"C:\\My Files\\long name.text\""},
        {"%p%n", "C:\\MYFILE~1\\LONGNA~1.TEX"},
        {"%N", "\"long name.text\""},
        {"%n", "LONGNA~1.TEX"},
        {"%%N", "%N"},
        {"%%%N", "%\"long name.text\""},
        {"%o %O", "LONGNA~1 long name"},
        {"%e %E", "TEX text"},
        {"%t %T", "D:\\OTHERD~1\\ D:\\Other Dir\\"},
        {"%T%M", "\"D:\\Other Dir\\target file.doc\""},
        {"%M", "target file.doc"},
        {"%m", "TARGET~1.DOC"},
        {"%L", "C:\\TMP\\~CMD1234.TMP"},
        {"-x %q %", "-x  "},
        {"a%%b", "a%b"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ExpandUserParameters(r.params, in), r.expanded) << r.params;
    // The output stops at 259 characters.
    EXPECT_EQ(ExpandUserParameters(std::string(400, 'x'), in).size(), 259u);
}

TEST(UserParameters, APlaceholderCountsOnlyBehindAnOddRunOfPercents)
{
    EXPECT_TRUE(ContainsPlaceholder("%L", 'L'));
    EXPECT_FALSE(ContainsPlaceholder("%%L", 'L'));
    EXPECT_TRUE(ContainsPlaceholder("%%%L", 'L'));
    EXPECT_FALSE(ContainsPlaceholder("L", 'L'));
    EXPECT_FALSE(ContainsPlaceholder("", 'L'));
    const TListFileFlags none = ListFileFlagsOf("%P%N");
    EXPECT_FALSE(none.wanted);
    const TListFileFlags d = ListFileFlagsOf("x %d");
    EXPECT_TRUE(d.wanted);
    EXPECT_TRUE(d.shortNames);
    EXPECT_TRUE(d.namesOnly);
    EXPECT_TRUE(d.oem);
    const TListFileFlags big = ListFileFlagsOf("%L");
    EXPECT_TRUE(big.wanted);
    EXPECT_FALSE(big.shortNames || big.namesOnly || big.oem);
}

}  // namespace
