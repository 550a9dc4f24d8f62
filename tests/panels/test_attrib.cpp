// Attribute changes against stat and user.DOSATTRIB: set and clear below a directory, never
// through a link; changing only the time keeps each file's date.
#include <gtest/gtest.h>

#include <sys/xattr.h>

#include "fileops_world.h"
#include "panels/attrib.h"

namespace {

using fileops::RunProgram;
using fileops::WriteAll;

// Each test fills the global AttributeChangeOptions, applies it through a Windows path (W) and
// checks the outcome on the host path (H) with stat, or with the layer's own file-time calls. The
// options outlive a test, so TearDown empties them.
class Attributes : public fileops::World {
protected:
    void TearDown() override
    {
        AttributeChangeOptions = {};
        fileops::World::TearDown();
    }
    // stat ends its output with a newline, hence expected values such as "444\n".
    static std::string Mode(const std::string& p) { return RunProgram({"stat", "-c", "%a", p}); }
};

TEST_F(Attributes, RecursiveChangeNeverReachesThroughLinks)
{
    WriteAll(H("outside/target.txt"), "t");
    WriteAll(H("d/a.txt"), "a");
    WriteAll(H("d/sub/b.txt"), "b");
    std::filesystem::create_symlink(H("outside/target.txt"), H("d/link.txt"));
    // Two ways now lead from d to target.txt, a link to the file and a link to its folder; a walk
    // that followed either would change its 644.
    std::filesystem::create_directory_symlink(H("outside"), H("d/sub/link dir"));
    AttributeChangeOptions.readOnlySet = 1;
    AttributeChangeOptions.systemSet = 1;
    ApplyAttributesBelow(W("d").c_str());
    EXPECT_EQ(Mode(H("d/a.txt")), "444\n");
    EXPECT_EQ(Mode(H("d/sub/b.txt")), "444\n");
    EXPECT_EQ(Mode(H("outside/target.txt")), "644\n");
    char value[64] = {};
    const ssize_t n = ::getxattr(H("d/sub/b.txt").c_str(), "user.DOSATTRIB", value, sizeof value - 1);
    // Where no value can be read, as on a file system without user attributes, the system mark is
    // not checked.
    if (n > 0)
        EXPECT_NE(FsGetAttr(W("d/sub/b.txt").c_str()) & faSysFile, 0);
    EXPECT_LT(::getxattr(H("outside/target.txt").c_str(), "user.DOSATTRIB", value, sizeof value), 1);
    // Emptied first, or readOnlySet would still be on beside readOnlyClear.
    AttributeChangeOptions = {};
    AttributeChangeOptions.readOnlyClear = 1;
    ApplyAttributesToOne(W("d/a.txt").c_str());
    EXPECT_EQ(Mode(H("d/a.txt")).substr(0, 1), "6");
}

TEST_F(Attributes, OnlyTheTimeKeepsTheDate)
{
    WriteAll(H("f.txt"), "f");
    const DWORD before = [&] {
        const FsHandle h = FsOpen(W("f.txt").c_str(), fmOpenRead);
        const DWORD t = FsGetFileTime(h);
        FsClose(h);
        return t;
    }();
    AttributeChangeOptions.dateTimeMode = 2;
    // The hour sits above bit 11, so 12 << 11 is 0x6000. The date half, 0x4A21, must be ignored.
    AttributeChangeOptions.newDateTime = static_cast<LONG>((0x4A21u << 16) | 0x6000u);  // 12:00:00
    ::chmod(H("f.txt").c_str(), 0444);
    ApplyAttributesToOne(W("f.txt").c_str());
    const FsHandle h = FsOpen(W("f.txt").c_str(), fmOpenRead);
    const DWORD after = FsGetFileTime(h);
    FsClose(h);
    EXPECT_EQ(after >> 16, before >> 16);
    EXPECT_EQ(after & 0xFFFF, 0x6000u);
    EXPECT_EQ(Mode(H("f.txt")), "444\n") << "read-only is back afterwards";
}

}  // namespace
