// Generic thunks: declaring 32-bit functions on each Windows version, signatures, name lookup
// and the binding of the file-system layer.
#include <gtest/gtest.h>

#include "foundation/runtime.h"
#include "fsworld.h"
#include "platform/win16/msgbox.h"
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
}

// The question box of a call through a failed declaration, answered by a stand-in.
class Call32Question : public ::testing::Test {
protected:
    void SetUp() override { world.Build(fstest::kLong); }
    void TearDown() override { kvwin::SetMessageBoxHook(nullptr); }
    void Answer(int answer)
    {
        kvwin::SetMessageBoxHook([this, answer](HWND owner, const std::string& text,
                                                const std::string& caption, UINT type) {
            ++asked;
            EXPECT_EQ(owner, HWND(0));
            EXPECT_EQ(text, "Error calling 32 bit function, continue?");
            EXPECT_EQ(caption, "Call32");
            EXPECT_EQ(type, MB_ICONQUESTION | MB_YESNO);
            return answer;
        });
    }
    fstest::World world;
    int asked = 0;
};

TEST_F(Call32Question, YesGoesOnWithZero)
{
    Answer(IDYES);
    EXPECT_EQ(CallWin32Function({21}, -2), 0u);
    EXPECT_EQ(asked, 1);
}

TEST_F(Call32Question, NoEndsTheProgramWithCodeOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Answer(IDNO);
            CallWin32Function({21}, -2);
        },
        ::testing::ExitedWithCode(1), "");
}

// Thunks follow the reported version: NT by its flag, Windows 95 by its version 3.95, and
// Windows 3.1 has none. Where they work, the unit chains its exit routine, which releases the
// table.
TEST(FsThunks, UsableByVersionWithExitRoutine)
{
    struct Row { const fstest::Mode* mode; bool usable; };
    const fstest::Mode win95{"95", true, "Win95"};
    const Row rows[] = {{&fstest::kLong, true}, {&win95, true}, {&fstest::kDos, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mode->version);
        fstest::World world;
        world.Build(*r.mode);
        RunExitProcs();
        InitCall32();
        const LONG first = DeclareWin32Function("GetLastError", "kernel32", "");
        EXPECT_EQ(first >= 0, r.usable);
        RunExitProcs();
        // The exit routine released the table: a declaration after it is the first again.
        if (r.usable) {
            EXPECT_EQ(first, 0);
            EXPECT_EQ(DeclareWin32Function("GetLastError", "kernel32", ""), 0);
        }
    }
}

}  // namespace
