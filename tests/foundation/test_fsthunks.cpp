// Generic thunks: declaring 32-bit functions on each Windows version, signatures, name lookup
// and the binding of the file-system layer.
#include <gtest/gtest.h>

#include "fsworld.h"
#include "platform/win32/genthunk.h"

namespace {

TEST(FsThunks, OnWindows31NothingCanBeDeclared)
{
    fstest::World world;
    world.Build(fstest::kDos);
    EXPECT_EQ(Win32Unavailable, 1);
    EXPECT_LT(FsWin32.FindFirstFile, 0);
    EXPECT_LT(FsWin32.SHFileOperation, 0);
    EXPECT_EQ(FsWin32.CreateFile, -8);  // minus (signature length + 1)
    EXPECT_FALSE(FsWin32Available());
    FsSetLongNameMode(true);
    EXPECT_EQ(LongNameMode, 0);
    EXPECT_EQ(FsLayerReady, 1);
}

TEST(FsThunks, OnWindowsNTTheCoreIsBound)
{
    fstest::World world;
    world.Build(fstest::kLong);
    EXPECT_EQ(Win32Unavailable, 0);
    EXPECT_GE(FsWin32.FindFirstFile, 0);
    EXPECT_GE(FsWin32.GetTimeZoneInformation, 0);
    EXPECT_GE(FsWin32.SHFileOperation, 0);
    // An optional function that no stand-in offers (user32's scroll information) is missing,
    // which leaves the core untouched.
    EXPECT_LT(FsWin32.SetScrollInfo, 0);
    EXPECT_EQ(LongNameMode, 1);
    FsSetLongNameMode(false);
    EXPECT_EQ(LongNameMode, 0);
    EXPECT_TRUE(FsWin32Available());
}

TEST(FsThunks, SignaturesAndNames)
{
    fstest::World world;
    world.Build(fstest::kLong);
    EXPECT_EQ(DeclareWin32Function("GetLastError", "kernel32", "iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii"), -34);
    EXPECT_EQ(DeclareWin32Function("GetLastError", "kernel32", "ix"), -3);
    EXPECT_EQ(DeclareWin32Function("NoSuchFunction", "kernel32", "i"), -2);
    EXPECT_EQ(DeclareWin32Function("GetLastError", "nosuch", ""), -1);
    EXPECT_EQ(Win32Unavailable, 1);  // a failed declaration says so
    const LONG id = DeclareWin32Function("GetCurrentDirectory", "KERNEL32.DLL", "ip");  // found as ...A
    ASSERT_GE(id, 0);
    char buf[MAX_PATH] = {};
    EXPECT_GT(CallWin32Function({MAX_PATH, reinterpret_cast<std::uintptr_t>(buf)}, id), 0u);
    EXPECT_EQ(buf[1], ':');
    EXPECT_GE(DeclareWin32Function("GetLastError", "kernel32", ""), 0);  // no parameters
}

TEST(FsThunks, ADecoratedExportIsFound)
{
    fstest::World world;
    world.Build(fstest::kLong);
    RegisterExport32("testlib", "_Twice@4", [](const std::uintptr_t* a) { return static_cast<DWORD>(a[0] * 2); }, 1);
    const LONG id = DeclareWin32Function("Twice", "testlib", "i");
    ASSERT_GE(id, 0);
    EXPECT_EQ(CallWin32Function({21}, id), 42u);
    EXPECT_EQ(CallWin32Function({21}, -2), 0u);  // a failed declaration answers 0
}

}  // namespace
