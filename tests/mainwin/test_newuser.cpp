// Korvane started as a new user starts it: a fresh home and configuration folder, offscreen. Its
// main form is found by its class from here, and a posted WM_CLOSE ends the program cleanly with
// the panels' paths written.
#include <gtest/gtest.h>

#include <QApplication>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "platform/host/hostpath.h"
#include "platform/win16/ipc.h"
#include "platform/win16/messages.h"
#include "platform/win16/process.h"
#include "platform/win16/user.h"

namespace fs = std::filesystem;

namespace {

class NewUser : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/kvnewuser-XXXXXX";
        root = mkdtemp(tmpl);
        oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        setenv("HOME", root.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/cfg").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        fs::create_directories(root + "/run");
        fs::permissions(root + "/run", fs::perms::owner_all);
        kvhost::ReloadHostState(kvhost::HostOptions{});
    }
    void TearDown() override
    {
        setenv("HOME", oldHome.c_str(), 1);
        fs::remove_all(root);
    }
    std::string root, oldHome;
};

TEST_F(NewUser, TheMainFormComesUpAndEndsOnClose)
{
    static int argc = 1;
    static char name[] = "newuser";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr)
        new QApplication(argc, argv);
    const kvwin::SpawnResult program = kvwin::SpawnHostProgram({std::string(KV_PROGRAM_DIR) + "/korvane"}, "");
    ASSERT_EQ(program.error, 0u);
    HWND form = 0;
    // The program starts on its own; its form is asked for until it is there.
    for (int i = 0; i < 400 && form == 0; ++i) {
        form = kvwin::ipc::FindRemoteWindow("TKORVANE", nullptr);
        if (form == 0)
            usleep(25000);
    }
    ASSERT_NE(form, 0u) << "a TKORVANE window";
    PostMessage(form, WM_CLOSE, 0, 0);
    const bool ended = kvwin::WaitForProcess(program.process, 20000) == WAIT_OBJECT_0;
    // A program that never started has no process id: kill(0) would end this test's whole group.
    const int pid = kvwin::ProcessIdOf(program.process);
    if (!ended && pid > 0)
        kill(pid, SIGKILL);
    ASSERT_TRUE(ended);
    DWORD code = 99;
    kvwin::GetProcessExitCode(program.process, &code);
    EXPECT_EQ(code, 0u);
    // Both panels started in the home folder (drive C:), and the close wrote that down.
    std::ifstream in(root + "/cfg/korvane/KALDRITH.INI");
    std::stringstream text;
    text << in.rdbuf();
    const std::string settings = text.str();
    EXPECT_NE(settings.find("[left]"), std::string::npos) << settings;
    EXPECT_NE(settings.find("[right]"), std::string::npos) << settings;
    EXPECT_NE(settings.find("path=c:\\"), std::string::npos) << settings;
}

}  // namespace
