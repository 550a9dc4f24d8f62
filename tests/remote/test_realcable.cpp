// Row 2300 through the real window: the user opens the cable link from the Net menu, picks the
// client role, sees the drives and folders a second copy serves on the other end of the cable,
// and copies a file from there with F5.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "foundation/logwin.h"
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
        if (!serve_)
            return;
        server_ = SecondCopy("");
        ASSERT_GT(server_, 0);
    }

    // Starts the second copy of the program on the other end of the cable; its mode as the
    // program's second argument when not empty.
    pid_t SecondCopy(std::string mode)
    {
        char program[] = KV_CABLE_SERVER;
        std::string root = world.root;
        char* argv[] = {program, root.data(), mode.empty() ? nullptr : mode.data(), nullptr};
        pid_t pid = 0;
        return posix_spawn(&pid, program, nullptr, nullptr, argv, environ) == 0 ? pid : -1;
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

    bool serve_ = true;  // whether a second copy serves on the other end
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

// The cable test with nobody on the other end: its lines run in the log window until the user
// presses Abort there, and then it says that no data came.
class RealCableAlone : public RealCable {
protected:
    RealCableAlone() { serve_ = false; }
};

TEST_F(RealCableAlone, TheCableTestStoppedByAbortSaysNoDataCame)
{
    Start();
    AnswerNextDialog({realform::Stroke::Click(" Test ")});
    AnswerNextDialog({realform::Stroke(Qt::Key_Return)});
    // The user watches the log window, and presses its Abort button once the test has begun.
    bool running = false, pressed = false;
    QTimer watch;
    watch.setInterval(5);
    // A test whose line never comes is stopped after half a minute.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    QObject::connect(&watch, &QTimer::timeout, [&running, &pressed, giveUp] {
        if (pressed || ProgressLogForm == nullptr || !ProgressLogForm->Widget()->isVisible())
            return;
        for (int i = 0; i < ProgressLogForm->ListBox1->Count(); ++i)
            running = running || ProgressLogForm->ListBox1->Item(i) == "Sending data, waiting for response...";
        if (running || std::chrono::steady_clock::now() > giveUp) {
            pressed = true;
            QTest::mouseClick(ProgressLogForm->Button1->Widget(), Qt::LeftButton);
        }
    });
    watch.start();
    ChooseMenuItem('N', "PORT Connection To Other PC...");
    watch.stop();
    EXPECT_TRUE(running) << "the log window showed the test running";
    EXPECT_EQ(UnusedAnswers(), 0u);
    const std::string noData =
        "No data received! Either you have the wrong cable, or it's connected to the wrong port.";
    EXPECT_NE(std::find_if(answeredTexts.begin(), answeredTexts.end(),
                           [&](const std::string& t) { return t.find(noData) != std::string::npos; }),
              answeredTexts.end())
        << Joined(answeredTexts);
}

// This copy serves: the user picks the server role, the second copy fetches a file as the
// client, and the user stops the server with Abort in its log window.
TEST_F(RealCableAlone, TheServerRoleServesAClientUntilAbort)
{
    Start();
    AnswerNextDialog({realform::Stroke::Click(" Server ")});
    pid_t client = 0;
    int clientStatus = -1;
    // A client that never ends is stopped with the server after half a minute.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (ProgressLogForm == nullptr || !ProgressLogForm->Widget()->isVisible())
            return;
        if (client == 0)
            client = SecondCopy("client");
        const bool ended = client > 0 && clientStatus == -1 && ::waitpid(client, &clientStatus, WNOHANG) == client;
        if (ended || std::chrono::steady_clock::now() > giveUp)
            QTest::mouseClick(ProgressLogForm->Button1->Widget(), Qt::LeftButton);
    });
    watch.start();
    ChooseMenuItem('N', "PORT Connection To Other PC...");
    watch.stop();
    ASSERT_GT(client, 0) << "the log window showed the server running";
    EXPECT_TRUE(WIFEXITED(clientStatus) && WEXITSTATUS(clientStatus) == 0);
    EXPECT_EQ(Read("right/fetched.txt"), "greetings over the cable\n");
    ASSERT_NE(ProgressLogForm, nullptr);
    std::vector<std::string> lines;
    for (int i = 0; i < ProgressLogForm->ListBox1->Count(); ++i)
        lines.push_back(ProgressLogForm->ListBox1->Item(i));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "DOWNLOAD OK"), lines.end()) << Joined(lines);
}

}  // namespace
