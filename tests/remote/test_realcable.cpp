// Row 2300 through the real window: the user opens the cable link from the Net menu, picks the
// client role, sees the drives and folders a second copy serves on the other end of the cable,
// and copies a file from there with F5.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "mainwin/realform.h"

extern char** environ;

namespace {

class RealCable : public RealFormTest {
protected:
    void SetUp() override
    {
        RealFormTest::SetUp();
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        savedRuntime_ = old != nullptr ? old : "";
        hadRuntime_ = old != nullptr;
        setenv("XDG_RUNTIME_DIR", world.root.c_str(), 1);
        std::ofstream(world.root + "/config/korvane/platform.ini", std::ios::app) << "\n[Ports]\nLPT1=cable:w\n";
        world.Write("served/hello.txt", "greetings over the cable\n");
        world.Write("right/.keep", "");
        std::filesystem::remove(world.home + "/right/.keep");
        char program[] = KV_CABLE_SERVER;
        std::string root = world.root;
        char* argv[] = {program, root.data(), nullptr};
        ASSERT_EQ(posix_spawn(&server_, program, nullptr, nullptr, argv, environ), 0);
    }

    void TearDown() override
    {
        if (server_ > 0) {
            ::kill(server_, SIGTERM);
            int status = 0;
            ::waitpid(server_, &status, 0);
        }
        RealFormTest::TearDown();
        if (hadRuntime_)
            setenv("XDG_RUNTIME_DIR", savedRuntime_.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }

    // Waits, the program running, until the side lists name.
    bool Lists(PanelSide side, const std::string& name)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until) {
            Settle();
            const auto names = Names(side);
            if (std::find(names.begin(), names.end(), name) != names.end())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    static std::string Joined(const std::vector<std::string>& names)
    {
        std::string all;
        for (const std::string& n : names)
            all += "[" + n + "]";
        return all;
    }

    pid_t server_ = 0;
    std::string savedRuntime_;
    bool hadRuntime_ = false;
};

TEST_F(RealCable, TheNetMenuLinksToTheServedDrivesAndF5CopiesAFile)
{
    Start();
    AnswerNextDialog({realform::Stroke::Click(" Client ")});
    ChooseMenuItem('N', "PORT Connection To Other PC...");
    EXPECT_EQ(UnusedAnswers(), 0u);
    const PanelSide side = ActiveSide();
    ASSERT_TRUE(Lists(side, "C:")) << PanelPath(side) << " " << Joined(Names(side));
    DoubleClickRow(side, RowOf(side, "C:"));
    ASSERT_TRUE(Lists(side, "served")) << PanelPath(side);
    DoubleClickRow(side, RowOf(side, "served"));
    ASSERT_TRUE(Lists(side, "hello.txt")) << PanelPath(side);
    CursorTo("hello.txt");
    AnswerNextDialog({realform::Stroke(Qt::Key_Return)});
    Press(Qt::Key_F5);
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(Read("right/hello.txt"), "greetings over the cable\n");
}

}  // namespace
