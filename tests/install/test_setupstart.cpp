// The built setup folder (build/setup) as a new user meets it: its kvsetup.inf and korvane.zip
// install into the home folder's prefix; the installed program, started through the launcher
// with a fresh HOME, shows its main window (found over the channel between copies) and ends with
// 0 on WM_CLOSE; a running copy is closed by the next setup run before it installs.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "install/closeprograms.h"
#include "install/setuprun.h"
#include "platform/win16/messages.h"
#include "platform/win16/user.h"
#include "runworld.h"

extern char** environ;

namespace {

using setuptest::ReadAll;

const std::string kSetupFolder = std::string(KV_PROGRAM_DIR) + "/../setup";

class SetupStart : public setuptest::RunWorld {
public:
    void SetUp() override
    {
        RunWorld::SetUp();
        const std::string run = fs.root + "/run";
        std::filesystem::create_directories(run);
        std::filesystem::permissions(run, std::filesystem::perms::owner_all);
        world->SetEnv("XDG_RUNTIME_DIR", run);
        world->SetEnv("QT_QPA_PLATFORM", "offscreen");
        for (const char* f : {"kvsetup.inf", "korvane.zip"}) {
            ASSERT_TRUE(std::filesystem::exists(kSetupFolder + "/" + f)) << "build the setup folder first (kvsetup_files)";
            std::filesystem::copy_file(kSetupFolder + "/" + f, H(std::string("setup/") + f));
        }
        kvprofile::ResetProfileCache();
        ASSERT_TRUE(ReadSetupBasics("C:\\setup\\kvsetup"));
        SetupRun().targetFolder = ReadSetupString("Destination", "Dir", "");
        SetupRun().versionMask = 0;
    }
    void TearDown() override
    {
        for (pid_t p : started)
            if (p > 0 && waitpid(p, nullptr, WNOHANG) == 0) {
                kill(p, SIGKILL);
                waitpid(p, nullptr, 0);
            }
        RunWorld::TearDown();
    }

    pid_t StartLauncher()
    {
        const std::string launcher = fs.home + "/.local/bin/korvane";
        char* argv[] = {const_cast<char*>(launcher.c_str()), nullptr};
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, launcher.c_str(), nullptr, nullptr, argv, environ), 0);
        started.push_back(pid);
        return pid;
    }
    // The main window of a running copy, once it answers (at most a minute).
    HWND WaitForMainWindow(pid_t pid)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            if (const HWND h = FindWindow("TKORVANE", nullptr); h != 0)
                return h;
            if (waitpid(pid, nullptr, WNOHANG) == pid)
                return 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return 0;
    }
    int ExitStatus(pid_t pid)
    {
        int status = -1;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    }

    std::vector<pid_t> started;
};

TEST_F(SetupStart, InstalledProgramStartsThroughTheLauncherAndClosesOnRequest)
{
    EXPECT_EQ(SetupRun().targetFolder, "C:\\.local\\share\\korvane");
    RunInstallation();
    ASSERT_TRUE(Shown("Installation successful!"));
    EXPECT_EQ(std::filesystem::read_symlink(fs.home + "/.local/bin/korvane"), Target("korvane"));
    EXPECT_TRUE(std::filesystem::exists(fs.home + "/.local/share/applications/korvane-setup-korvane-1.desktop"));
    const auto perms = std::filesystem::status(Target("korvane")).permissions();
    EXPECT_NE(perms & std::filesystem::perms::owner_exec, std::filesystem::perms::none);

    const pid_t first = StartLauncher();
    const HWND window = WaitForMainWindow(first);
    ASSERT_NE(window, 0u) << "the installed program shows its main window";
    PostMessage(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(ExitStatus(first), 0);

    // A second run finds the running copy and closes it before it installs.
    const pid_t second = StartLauncher();
    ASSERT_NE(WaitForMainWindow(second), 0u);
    boxes.clear();
    EXPECT_TRUE(CloseRunningPrograms());
    EXPECT_TRUE(Shown("The program Korvane is already running"));
    EXPECT_EQ(ExitStatus(second), 0);
}

}  // namespace
