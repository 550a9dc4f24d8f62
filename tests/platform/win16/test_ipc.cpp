// Two copies of the program: the second finds the first's window through the per-user socket,
// posts to it and sends it WM_COPYDATA, which arrives bounded by its size.
#include "platform/win16/ipc.h"
#include "platform/win16/messages.h"
#include "platform/win16/process.h"
#include "platform/win16/user.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "testworld.h"

namespace fs = std::filesystem;

namespace {

constexpr LPARAM kCheck = 0x4B564E31;
constexpr UINT kActivate = 0x600;

// The first copy: run by the test below as a second process of this test program. Its exit code
// tells what it received: 1 the activation with the check value, 2 the data, 4 the quit request.
TEST(IpcChild, ServeUntilAsked)
{
    if (std::getenv("KV_IPC_CHILD") == nullptr)
        GTEST_SKIP() << "only run as the other copy";
    // The copy never outlives the test that started it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    int argc = 1;
    char name[] = "ipc-child";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    int seen = 0;
    const HWND h = kvwin::CreateHandle(
        "TApplication", "Kaldrith", [&](HWND self, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == kActivate && w == 0 && l == kCheck)
                seen |= 1;
            if (m == WM_COPYDATA) {
                const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
                if (cds->dwData == 0x4443 && cds->cbData == 6 &&
                    std::memcmp(cds->lpData, "C:\\x\0", 5) == 0 && kvwin::IsRemoteWindow(w))
                    seen |= 2;
                return 77;
            }
            if (m == WM_USER + 1) {
                seen |= 4;
                PostQuitMessage(0);
            }
            return DefWindowProc(self, m, w, l);
        });
    ASSERT_TRUE(kvwin::ListenForOtherCopies());
    // Tells the test it listens: one byte into the test's pipe.
    if (const char* ready = std::getenv("KV_IPC_READY")) {
        const int fd = open(ready, O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            (void)!write(fd, "r", 1);
            close(fd);
        }
    }
    QApplication::exec();
    DestroyWindow(h);
    kvwin::StopListening();
    std::_Exit(seen);
}

// The started copy ends with the test: when an assertion ends the test early, the copy is killed
// instead of serving on and holding the test run.
class ChildProcess {
public:
    explicit ChildProcess(HANDLE process) : process_(process) {}
    ~ChildProcess()
    {
        if (process_ != 0 && kvwin::WaitForProcess(process_, 0) != WAIT_OBJECT_0) {
            kill(kvwin::ProcessIdOf(process_), SIGKILL);
            kvwin::WaitForProcess(process_, INFINITE);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

private:
    HANDLE process_;
};

// Waits until the other copy writes into the pipe (it listens then); false when it ended
// without writing. The bound only keeps a broken copy from hanging the run.
bool WaitForReady(int fd)
{
    pollfd p{fd, POLLIN, 0};
    while (true) {
        const int n = poll(&p, 1, 300000);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        char c = 0;
        return read(fd, &c, 1) == 1;
    }
}

class Ipc : public ::testing::Test {
protected:
    void SetUp() override
    {
        world.emplace();
        runtime = world->Root() + "/run";
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        world->SetEnv("XDG_RUNTIME_DIR", runtime);
    }
    void TearDown() override { world.reset(); }
    std::optional<kvtest::World> world;
    std::string runtime;
};

TEST_F(Ipc, SecondCopyReachesTheFirst)
{
    const std::string fifo = runtime + "/ready";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int readyFd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(readyFd, 0);
    setenv("KV_IPC_CHILD", "1", 1);
    setenv("KV_IPC_READY", fifo.c_str(), 1);
    const kvwin::SpawnResult child = kvwin::SpawnHostProgram(
        {"/proc/self/exe", "--gtest_filter=IpcChild.ServeUntilAsked"}, "");
    unsetenv("KV_IPC_CHILD");
    unsetenv("KV_IPC_READY");
    ASSERT_EQ(child.error, 0u);
    ChildProcess guard(child.process);
    const bool ready = WaitForReady(readyFd);
    close(readyFd);
    ASSERT_TRUE(ready) << "the other copy never listened";

    const HWND first = FindWindow("tapplication", "KALDRITH");  // names compare without case
    ASSERT_NE(first, 0u);
    EXPECT_TRUE(kvwin::IsRemoteWindow(first));
    EXPECT_TRUE(IsWindow(first));
    char text[64];
    EXPECT_EQ(GetWindowText(first, text, sizeof(text)), 8);
    EXPECT_STREQ(text, "Kaldrith");
    EXPECT_EQ(FindWindow("TKORVANE", nullptr), 0u);

    EXPECT_TRUE(PostMessage(first, kActivate, 0, kCheck));
    const HWND me = kvwin::CreateHandle("TSender", "", nullptr);
    char data[] = "C:\\x\0y";
    COPYDATASTRUCT cds;
    cds.dwData = 0x4443;
    cds.cbData = 6;
    cds.lpData = data;
    EXPECT_EQ(SendMessage(first, WM_COPYDATA, me, reinterpret_cast<LPARAM>(&cds)), 77);
    EXPECT_FALSE(PostMessage(first, WM_COPYDATA, me, reinterpret_cast<LPARAM>(&cds)))
        << "WM_COPYDATA cannot be posted";
    cds.cbData = kvwin::kMaxCopyDataBytes + 1;
    EXPECT_EQ(SendMessage(first, WM_COPYDATA, me, reinterpret_cast<LPARAM>(&cds)), 0)
        << "more than the bound is not sent";
    EXPECT_TRUE(PostMessage(first, WM_USER + 1, 0, 0));

    ASSERT_EQ(kvwin::WaitForProcess(child.process, 20000), WAIT_OBJECT_0);
    DWORD code = 0;
    kvwin::GetProcessExitCode(child.process, &code);
    EXPECT_EQ(code, 7u) << "activation, data and quit all arrived";
    EXPECT_FALSE(IsWindow(first)) << "the copy has ended";
    DestroyWindow(me);
}

TEST_F(Ipc, SocketFolderIsPrivate)
{
    const std::string dir = kvwin::IpcFolder();
    ASSERT_EQ(dir, runtime + "/korvane");
    struct stat st{};
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    chmod(dir.c_str(), 0755);
    EXPECT_EQ(kvwin::IpcFolder(), dir) << "opened up: closed again";
    stat(dir.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    fs::remove(dir);
    fs::create_directories(runtime + "/elsewhere");
    fs::create_directory_symlink(runtime + "/elsewhere", dir);
    EXPECT_EQ(kvwin::IpcFolder(), "") << "a link is not our folder";
}

}  // namespace
