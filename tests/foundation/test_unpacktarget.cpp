// The unpackers' gate on names: which targets are refused, and where the archive's names begin.
#include <gtest/gtest.h>

#include <string>

#include "foundation/unpacktarget.h"

namespace {

// Tests three questions about names: whether a path inside an archive is refused, whether a full
// target is refused, and how many leading characters of a target belong to the caller's folder.
// That last number, from UnpackRootLength, is of the same kind as the second argument of
// IsUnsafeUnpackTarget: the index where the archive's names begin, with 0 when no such place is
// known. The tests only pass strings and create no files.
TEST(UnpackTarget, MemberPathsAsTheGateSeesThem)
{
    // 255 characters are the most one name may have; the last row adds one more and must be
    // refused.
    const std::string longest(255, 'n');
    struct Row {
        std::string path;
        bool unsafe;
        const char* note;
    } rows[] = {
        {"a.txt", false, "a plain name"},
        {"docs\\sub\\a.txt", false, "folders"},
        {"docs/a.txt", false, "a slash separates as well"},
        {"docs\\", false, "a folder member"},
        {"x.", false, "a trailing dot leaves a name"},
        {"x ", false, "a trailing blank leaves a name"},
        {".profile", false, "a dot name"},
        {"..x", false, "dots and more"},
        {longest, false, "the longest host name"},
        {"", true, "nothing"},
        {"..", true, "parent"},
        {".", true, "this folder"},
        {"..\\x", true, "parent first"},
        {"a\\..\\..\\x", true, "climbing"},
        {".. \\x", true, "parent with a blank, as DOS cleans it"},
        {"...\\x", true, "three dots clean up to nothing"},
        {". .\\x", true, "dots and blanks only"},
        {"a\\.\\b", true, "this folder inside"},
        {"a\\\\b", true, "an empty name: a root inside"},
        {"\\x", true, "a root"},
        {"/x", true, "a root written with a slash"},
        {"C:x", true, "a drive"},
        {"a\\C:x", true, "a drive further in"},
        {"a:b", true, "a stream"},
        {longest + "n", true, "longer than a host name"},
    };
    for (const Row& row : rows) {
        // The note names the failing row, since an empty path or one of dots and blanks says
        // little when printed.
        SCOPED_TRACE(row.note);
        EXPECT_EQ(IsUnsafeMemberPath(row.path), row.unsafe) << row.path;
    }
}

TEST(UnpackTarget, WholeTargetsFitAndAreAbsolute)
{
    // Seven characters long, so the two length checks below append 252 and 253 letters. Both names
    // stay under the 255 allowed for one name, which leaves the total of 259 or 260 to decide.
    const std::string base = "C:\\out\\";
    EXPECT_FALSE(IsUnsafeUnpackTarget(base + "a.txt", base.size()));
    EXPECT_FALSE(IsUnsafeUnpackTarget(base + "a.txt", 0));
    EXPECT_FALSE(IsUnsafeUnpackTarget(base + std::string(259 - base.size(), 'a'), 0));
    EXPECT_TRUE(IsUnsafeUnpackTarget(base + std::string(260 - base.size(), 'a'), 0)) << "260 characters never fit";
    EXPECT_TRUE(IsUnsafeUnpackTarget("out\\a.txt", 0)) << "relative";
    EXPECT_TRUE(IsUnsafeUnpackTarget("\\\\server\\share\\a.txt", 0)) << "network";
    EXPECT_TRUE(IsUnsafeUnpackTarget("C:\\.. \\a.txt", 0)) << "the caller's folder is checked too";
    // Index 4 falls inside "out", behind the "o" and not behind a backslash.
    EXPECT_TRUE(IsUnsafeUnpackTarget(base + "a.txt", 4)) << "the archive's names start behind a separator";
    EXPECT_TRUE(IsUnsafeUnpackTarget(base, base.size())) << "no name from the archive";
}

TEST(UnpackTarget, RootIsTheFolderBeforeTheMembersOwnNames)
{
    struct Row {
        const char* target;
        const char* member;
        // When true, all names of the member must stand at the end of the target; when false, a
        // matching tail is enough. For top\sub\a.txt in C:\out\sub\a.txt the tail sub\a.txt
        // matches and leaves C:\out\, 7 characters.
        bool whole;
        std::size_t root;
        const char* note;
    } rows[] = {
        {"C:\\out\\docs\\a.txt", "docs\\a.txt", false, 7, "the whole name"},
        {"C:\\out\\DOCS\\a.txt", "docs/a.txt", false, 7, "without case, either separator"},
        {"C:\\out\\sub\\a.txt", "top\\sub\\a.txt", false, 7, "unpacked out of a folder of the archive"},
        {"C:\\out\\sub\\a.txt", "top\\sub\\a.txt", true, 0, "the library takes only the whole name"},
        {"C:\\out\\docs\\", "docs\\", false, 7, "a folder member"},
        {"C:\\tmp\\copy.txt", "docs\\a.txt", false, 0, "another name: only the drive's root"},
        {"C:\\a.txt", "a.txt", false, 3, "straight into a drive's root"},
        {"out\\a.txt", "a.txt", false, 0, "not a full path"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        EXPECT_EQ(UnpackRootLength(row.target, row.member, row.whole), row.root);
    }
}

}  // namespace
