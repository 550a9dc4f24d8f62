// Whole archives unpacked by the archive commands' unpacking give the same trees as the tools
// (unzip -d, tar -x, arj x, lha x); hostile names land inside the target or nowhere.
#include "archive/unpacksel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "archive/arctype.h"
#include "archive/packworld.h"
#include "foundation/fileio.h"
#include "foundation/thunks.h"
#include "hostile_archives.h"
#include "platform/win16/msgbox.h"

namespace fs = std::filesystem;

namespace {

// Message boxes are caught and their texts collected, so a test can state whether the unpacking
// was allowed to report anything.
class UnpackSel : public packtest::PackWorld {
protected:
    void SetUp() override
    {
        PackWorld::SetUp();
        // Answering IDOK at once keeps a test from waiting for a user. The hook captures this
        // fixture, so it must be taken out in TearDown before the object goes away.
        kvwin::SetMessageBoxHook([this](HWND, const std::string& text, const std::string&, UINT) {
            messages.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        kvwin::SetMessageBoxHook(nullptr);
        PackWorld::TearDown();
    }
    // The source tree every packer gets: folders, an inner folder, a read-only member.
    void MakeSource()
    {
        Write("src/top.txt", "top");
        std::string deep;
        // 10007 is prime, so the numbers (0, 7919, 5831 and so on) do not repeat within the
        // roughly 2300 lines needed. The text passes 64 KiB without being one repeated line.
        for (int i = 0; deep.size() < 70000; ++i)
            deep += "line " + std::to_string(i * 7919 % 10007) + " of the inner folder\n";
        Write("src/dir/inner/deep.txt", deep);
        Write("src/dir/ro.txt", "read only");
        // This replaces all permission bits, so it has to come after the file is written.
        fs::permissions(Host("src/dir/ro.txt"), fs::perms::owner_read | fs::perms::group_read);
        fs::create_directories(Host("src/empty"));
    }
    // For archives that should unpack without a word: each collected message becomes a test
    // failure. The list is not cleared between calls, so a message from an earlier call in the
    // same test is reported again.
    int Unpack(const std::string& archiveRel, const std::string& outRel, const std::string& mask = "*.*",
               bool paths = true)
    {
        const int r = UnpackQuiet(archiveRel, outRel, mask, paths);
        for (const auto& m : messages)
            ADD_FAILURE() << "message: " << m;
        return r;
    }
    // Leaves the messages for the caller to judge, for tests that expect one. The archive type is
    // found from the file itself, and the flags start at 0 on each call.
    int UnpackQuiet(const std::string& archiveRel, const std::string& outRel, const std::string& mask = "*.*",
                    bool paths = true)
    {
        fs::create_directories(Host(outRel));
        BYTE flags = 0;
        const std::string archive = Win(archiveRel);
        return UnpackArchiveInternal(GetArchiveType(archive.c_str()), archive, Win(outRel), mask, paths, flags, 0);
    }
    // diff -r compares names and contents through all folders and returns 0 only when the trees
    // agree; times and permissions are not compared.
    int Diff(const std::string& a, const std::string& b)
    {
        std::string out;
        const int r = arctest::RunTool({"diff", "-r", Host(a), Host(b)}, "/", &out);
        EXPECT_EQ(r, 0) << out;
        return r;
    }

    std::vector<std::string> messages;
};

TEST_F(UnpackSel, TreesEqualTheTools)
{
    // Packing runs in src/ and unpacking in the tool's own ref_ folder. Both lie directly under
    // the test's root, so "../" names the same archive from either. The arj and lha rows leave out
    // the empty folder.
    const struct {
        const char* tool;
        const char* archive;
        std::vector<std::string> pack;
        std::vector<std::string> unpack;   // run in ref/
    } rows[] = {
        {"zip", "a.zip", {"zip", "-q", "-r", "../a.zip", "top.txt", "dir", "empty"}, {"unzip", "-q", "../a.zip"}},
        {"tar", "a.tar", {"tar", "cf", "../a.tar", "top.txt", "dir", "empty"}, {"tar", "xf", "../a.tar"}},
        {"arj", "a.arj", {"arj", "a", "-y", "-r", "../a.arj", "top.txt", "dir"}, {"arj", "x", "-y", "../a.arj"}},
        {"lha", "a.lzh", {"lha", "-aq", "../a.lzh", "top.txt", "dir"}, {"lha", "-xq", "../a.lzh"}},
    };
    MakeSource();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.tool);
        // Only the row of a missing tool is passed over; the others still run.
        if (!arctest::HaveProgram(r.tool))
            continue;
        ASSERT_EQ(arctest::RunTool(r.pack, Host("src")), 0);
        const std::string ref = std::string("ref_") + r.tool, out = std::string("out_") + r.tool;
        fs::create_directories(Host(ref));
        ASSERT_EQ(arctest::RunTool(r.unpack, Host(ref)), 0);
        EXPECT_EQ(Unpack(r.archive, out), 0);
        Diff(ref, out);
        EXPECT_TRUE(messages.empty()) << messages.front();
    }
}

TEST_F(UnpackSel, AMaskAndNoPaths)
{
    if (!arctest::HaveProgram("zip"))
        GTEST_SKIP();
    MakeSource();
    ASSERT_EQ(arctest::RunTool({"zip", "-q", "-r", "../a.zip", "top.txt", "dir"}, Host("src")), 0);
    // Without paths, dir/inner/deep.txt must land directly in flat/, and no folder may be made on
    // the way.
    EXPECT_EQ(Unpack("a.zip", "flat", "*.txt", false), 0);
    EXPECT_TRUE(Read("flat/deep.txt") == Read("src/dir/inner/deep.txt"));
    EXPECT_EQ(Read("flat/top.txt"), "top");
    EXPECT_FALSE(fs::exists(Host("flat/dir")));
    // The mask is matched against the file name alone: "deep*" finds dir/inner/deep.txt, and with
    // paths kept the member still gets its folders.
    EXPECT_EQ(Unpack("a.zip", "masked", "deep*"), 0);
    EXPECT_TRUE(fs::exists(Host("masked/dir/inner/deep.txt")));
    EXPECT_FALSE(fs::exists(Host("masked/top.txt")));
}

TEST_F(UnpackSel, TestingAnArchive)
{
    if (!arctest::HaveProgram("zip"))
        GTEST_SKIP();
    MakeSource();
    ASSERT_EQ(arctest::RunTool({"zip", "-q", "-r", "../a.zip", "dir"}, Host("src")), 0);
    BYTE flags = 0;
    EXPECT_EQ(UnpackArchiveInternal(PackerZip, Win("a.zip"), "", "*.*", true, flags, 0), 0);
    EXPECT_TRUE(messages.empty());
    // The archive holds a single encrypted member, so the result 3 below is due to that member.
    ASSERT_EQ(arctest::RunTool({"zip", "-q", "-P", "pw", "../e.zip", "top.txt"}, Host("src")), 0);
    EXPECT_EQ(UnpackArchiveInternal(PackerZip, Win("e.zip"), Win("x"), "*.*", true, flags, 0), 3);
}

TEST_F(UnpackSel, ClimbingNamesLandInsideTheTarget)
{
    const std::vector<hostile::Member> members = {
        {"../up.txt", "up"}, {"../../two.txt", "two"}, {"/abs.txt", "abs"}, {"C:drive.txt", "drive"}};
    // The archive is built directly from the listed names, so the climbing steps and the drive
    // letter reach the unpacking as written.
    Write("a.zip", hostile::Build(hostile::Format::Zip, members));
    // The target lies two folders deep, so a followed "../" would end in t/ and "../../" in the
    // test's root, where the checks below can see the files.
    fs::create_directories(Host("t/out"));
    EXPECT_EQ(Unpack("a.zip", "t/out"), 0);
    EXPECT_FALSE(fs::exists(Host("t/up.txt")));
    EXPECT_FALSE(fs::exists(Host("two.txt")));
    EXPECT_FALSE(fs::exists(Host("abs.txt")));
    for (const auto& e : fs::recursive_directory_iterator(Host("t/out")))
        EXPECT_TRUE(e.path().string().rfind(Host("t/out"), 0) == 0);
    // Climbing members are not dropped: they unpack under the name left once the steps are cut
    // out.
    EXPECT_EQ(Read("t/out/up.txt"), "up");
    EXPECT_EQ(Read("t/out/two.txt"), "two");
}

TEST_F(UnpackSel, ALinkToOutsideIsNeverWrittenThrough)
{
    Write("outside/keep.txt", "keep");
    // Order matters: the link l to the outside folder comes first, then two files whose paths go
    // through it. One would replace an existing file there and the other would create a new one.
    const std::vector<hostile::Member> members = {
        {"l", "", '2', Host("outside")}, {"l/keep.txt", "evil"}, {"l/new.txt", "evil"}};
    Write("a.tar", hostile::Build(hostile::Format::Tar, members));
    fs::create_directories(Host("out"));
    UnpackQuiet("a.tar", "out");
    EXPECT_EQ(Read("outside/keep.txt"), "keep");
    EXPECT_FALSE(fs::exists(Host("outside/new.txt")));
    EXPECT_FALSE(messages.empty());
}

TEST_F(UnpackSel, AFailingMemberLeavesTheExistingFile)
{
    hostile::Member bad{"f.txt", "new contents"};
    bad.badCrc = true;
    Write("a.zip", hostile::Build(hostile::Format::Zip, {bad}));
    Write("out/f.txt", "old");
    // Overwriting is switched on, so the old file can only survive because the new contents failed
    // their CRC.
    BYTE flags = uoOverwrite;
    // The call returns 0 although its one member failed; the failure shows only in the single
    // message counted below.
    EXPECT_EQ(UnpackArchiveInternal(PackerZip, Win("a.zip"), Win("out"), "*.*", true, flags, 0), 0);
    EXPECT_EQ(Read("out/f.txt"), "old");
    EXPECT_EQ(messages.size(), 1u);
}

TEST(UnpackTargets, ClimbingStepsAreCutOut)
{
    // "inner" is the number of leading characters dropped from the member name: 4 removes "dir\"
    // and leaves "sub\f.txt". Without paths only the last part remains. A step of three dots is
    // cut out like "..", and a folder keeps its trailing backslash.
    const struct {
        const char* member;
        bool paths;
        std::size_t inner;
        const char* target;
    } rows[] = {{"..\\..\\autoexec.bat", true, 0, "C:\\t\\autoexec.bat"},
                {"a\\...\\b.txt", true, 0, "C:\\t\\a\\b.txt"},
                {"dir\\sub\\f.txt", false, 0, "C:\\t\\f.txt"},
                {"dir\\sub\\f.txt", true, 4, "C:\\t\\sub\\f.txt"},
                {"dir\\sub\\", true, 0, "C:\\t\\dir\\sub\\"}};
    for (const auto& r : rows)
        EXPECT_EQ(MemberTargetPath("C:\\t", r.member, r.paths, r.inner), r.target) << r.member;
}

}  // namespace
