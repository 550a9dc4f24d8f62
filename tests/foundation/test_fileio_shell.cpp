// The file-system layer's process and shell calls: the caller side of the helpers, the 16-bit
// result convention, exit codes.
#include "foundation/fileio_shell.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/win16/process.h"

namespace fs = std::filesystem;

namespace {

TEST(Shortcuts, LinkNameCase)
{
    struct Row { const char* in; const char* out; };
    const Row rows[] = {
        {"C:\\Desk\\Readme.LNK", "C:\\Desk\\Readme.lnk"},
        {"C:\\Desk\\README.LNK", "C:\\Desk\\README.LNK"},
        {"C:\\Desk\\Readme.LNK.bak", "C:\\Desk\\Readme.lnk"},
        {"C:\\Desk\\readme.lnk", "C:\\Desk\\readme.lnk"},
        {"C:\\LOWER.DIR\\Mixed.txt", "C:\\LOWER.DIR\\Mixed.txt"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ShortcutLinkName(r.in), r.out) << r.in;
    EXPECT_EQ(MakeShortcut(0, "C:\\a.txt", "C:\\a.lnk"), -2) << "no shortcut library yet";
}

TEST(Properties, FolderAndNameSent)
{
    struct Row { const char* path; bool ok; const char* folder; const char* name; };
    const Row rows[] = {
        {"D:\\AUTOEXEC.BAT", true, "D:\\", "AUTOEXEC.BAT"},
        {"D:\\DIR\\A.TXT", true, "D:\\DIR", "A.TXT"},
        {"D:\\", true, "D:\\", ""},
        {"\\NAME", true, "", "NAME"},
        {"NOSLASH", false, "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        std::string folder, name;
        EXPECT_EQ(SplitPropertiesPath(r.path, folder, name), r.ok);
        if (r.ok) {
            EXPECT_EQ(folder, r.folder);
            EXPECT_EQ(name, r.name);
        }
    }
}

class ShellCalls : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/kvshell-XXXXXX";
        root = mkdtemp(tmpl);
        oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        setenv("HOME", root.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/cfg").c_str(), 1);
        fs::create_directories(root + "/cfg/korvane");
        fs::create_directories(root + "/my tools");
        // Exits with its first argument, after writing all of them to args.txt.
        std::ofstream(root + "/my tools/ex it")
            << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$HOME/args.part\"\nmv \"$HOME/args.part\" "
               "\"$HOME/args.txt\"\nexit \"${1:-0}\"\n";
        fs::permissions(root + "/my tools/ex it", fs::perms::owner_all);
    }
    void TearDown() override
    {
        setenv("HOME", oldHome.c_str(), 1);
        fs::remove_all(root);
    }
    std::string Args()
    {
        std::ifstream in(root + "/args.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string root, oldHome;
};

TEST_F(ShellCalls, WinExecWithQuotedProgramAndExitCode)
{
    HANDLE h = 0;
    EXPECT_EQ(FsWinExec(0, "\"C:\\my tools\\ex it\" 5 -x", 1, true, &h), 33);
    ASSERT_NE(h, 0u);
    ASSERT_NE(h, kStartedNoHandle);
    EXPECT_EQ(kvwin::WaitForProcess(h, 20000), WAIT_OBJECT_0);
    EXPECT_FALSE(FsProcessRunning(h, false));
    EXPECT_EQ(FsProcessExitCode(h), 5);
    EXPECT_EQ(Args(), "5\n-x\n");
    kvwin::CloseProcessHandle(h);

    EXPECT_EQ(FsWinExec(0, "\"C:\\my tools\\ex it\"", 1, false, &h), 33);
    EXPECT_EQ(h, kStartedNoHandle) << "started, no handle kept";
    EXPECT_EQ(FsWinExec(0, "C:\\nothing\\here.exe x", 1, true, &h), 2);
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(FsProcessExitCode(0x7777), 0) << "unknown handle";
}

TEST_F(ShellCalls, ProcessRunningWhileItRuns)
{
    HANDLE h = 0;
    ASSERT_EQ(FsShellExecute(0, nullptr, "sleep", "30", nullptr, 1, true, &h), 33);
    EXPECT_TRUE(FsProcessRunning(h, false));
    kill(kvwin::ProcessIdOf(h), SIGTERM);
    EXPECT_EQ(kvwin::WaitForProcess(h, 20000), WAIT_OBJECT_0);
    EXPECT_FALSE(FsProcessRunning(h, false));
    kvwin::CloseProcessHandle(h);
}

TEST_F(ShellCalls, DocumentWithoutAssociationFails)
{
    std::ofstream(root + "/data.unknownext-kv") << "\x01\x02";
    HANDLE h = 5;
    EXPECT_EQ(StartProcess(0, "C:\\data.unknownext-kv", "", "", 1, true, &h), 31);
    EXPECT_EQ(h, 0u);
}

TEST_F(ShellCalls, NetworkDialogsAndDesktopFolder)
{
    EXPECT_EQ(FsNetConnectDialog(0, 1), 0xFFFFFFFFu) << "nothing was done";
    char desktop[MAX_PATH];
    EXPECT_TRUE(FsGetDesktopFolder(0, desktop));
    EXPECT_STREQ(desktop, "C:\\Desktop");
}

}  // namespace
