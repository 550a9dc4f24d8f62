// Two copies of the program: the second finds the first's window through the per-user socket,
// posts to it and sends it messages. What a message points at travels by value or not at all,
// hostile requests crash nothing, and a copy that sends half a request holds up no one.
#include "platform/win16/ipc.h"
#include "platform/win16/messages.h"
#include "platform/win16/process.h"
#include "platform/win16/user.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <optional>
#include <vector>

#include "testworld.h"

namespace fs = std::filesystem;
using kvwin::ipc::wire::Op;
using kvwin::ipc::wire::Reply;
using kvwin::ipc::wire::Request;

namespace {

constexpr LPARAM kCheck = 0x4B564E31;
constexpr UINT kActivate = 0x600;
constexpr UINT kQuit = WM_USER + 1;
constexpr UINT kUndeclared = WM_USER + 256;  // carries a text pointer in the program
constexpr DWORD kCountRemotes = 0x5453;      // WM_COPYDATA asking how many remote windows
constexpr int kAnswerCeilingMs = 5000;

// Exit-code bits of the first copy.
constexpr int kSawActivation = 1, kSawData = 2, kSawQuit = 4, kSawPointerMessage = 8;

void DeclareMessages()
{
    kvwin::ipc::ForgetAllowedMessages();
    kvwin::ipc::AllowBetweenCopies(kActivate);
    kvwin::ipc::AllowBetweenCopies(kQuit);
}

// The first copy: run by the tests below as a second process of this test program. Its exit code
// tells what it received.
TEST(IpcChild, ServeUntilAsked)
{
    if (std::getenv("KV_IPC_CHILD") == nullptr)
        GTEST_SKIP() << "only run as the other copy";
    int argc = 1;
    char name[] = "ipc-child";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    DeclareMessages();
    int seen = 0;
    const HWND h = kvwin::CreateHandle(
        "TApplication", "Kaldrith", [&](HWND self, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == kActivate && w == 0 && l == kCheck)
                seen |= kSawActivation;
            if (m == WM_COPYDATA) {
                const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
                if (cds->dwData == kCountRemotes)
                    return static_cast<LRESULT>(kvwin::ipc::RemoteWindowsKnown());
                if (cds->dwData == 0x4443 && cds->cbData == 6 &&
                    std::memcmp(cds->lpData, "C:\\x\0", 5) == 0 && kvwin::IsRemoteWindow(w))
                    seen |= kSawData;
                return 77;
            }
            if (m == kUndeclared || m == WM_DRAWITEM || m == WM_TIMER)
                seen |= kSawPointerMessage;  // must never arrive from another copy
            if (m == kQuit) {
                seen |= kSawQuit;
                PostQuitMessage(0);
            }
            return DefWindowProc(self, m, w, l);
        });
    ASSERT_TRUE(kvwin::ListenForOtherCopies());
    QApplication::exec();
    DestroyWindow(h);
    kvwin::StopListening();
    std::_Exit(seen);
}

// ---- a hostile copy: raw requests on the socket ----

int RawConnect(const std::string& socketPath)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socketPath.c_str(), sizeof(addr.sun_path) - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool ReadWithin(int fd, void* data, size_t size)
{
    char* p = static_cast<char*>(data);
    while (size > 0) {
        pollfd pf{fd, POLLIN, 0};
        if (poll(&pf, 1, kAnswerCeilingMs) <= 0)
            return false;
        const ssize_t n = recv(fd, p, size, 0);
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Sends bytes as one request and reads the reply; false when the copy closed the connection
// without one.
bool RawAsk(const std::string& socketPath, const std::vector<char>& bytes, Reply* reply,
            std::string* text = nullptr)
{
    const int fd = RawConnect(socketPath);
    if (fd < 0)
        return false;
    bool ok = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size()) &&
              ReadWithin(fd, reply, sizeof(*reply));
    if (ok && reply->textSize > 0 && reply->textSize <= kvwin::ipc::wire::kMaxText) {
        std::string t(reply->textSize, '\0');
        ok = ReadWithin(fd, t.data(), t.size());
        if (text != nullptr)
            *text = t;
    }
    close(fd);
    return ok;
}

// The request with its payload; the payload's size goes into the header unless one is set.
std::vector<char> Bytes(Request req, const std::string& payload = {})
{
    if (req.payloadSize == 0)
        req.payloadSize = static_cast<std::uint32_t>(payload.size());
    std::vector<char> out(sizeof(req));
    std::memcpy(out.data(), &req, sizeof(req));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Request SendRequest(HWND local, UINT message, std::uint64_t wParam, std::int64_t lParam)
{
    Request req;
    req.op = Op::Send;
    req.hwnd = local;
    req.message = message;
    req.wParam = wParam;
    req.lParam = lParam;
    return req;
}

// ---- the fixture: a private runtime folder and the first copy ----

class Ipc : public ::testing::Test {
protected:
    void SetUp() override
    {
        world_.emplace();
        runtime_ = world_->Root() + "/run";
        DeclareMessages();
    }
    void TearDown() override
    {
        if (child_ != 0 && kvwin::WaitForProcess(child_, 0) == WAIT_TIMEOUT) {
            kill(kvwin::ProcessIdOf(child_), SIGKILL);
            kvwin::WaitForProcess(child_, kAnswerCeilingMs);
        }
        kvwin::ipc::ForgetAllowedMessages();
        world_.reset();
    }

    // Starts the first copy and waits (on the folder's change notices, with a generous ceiling)
    // until its socket is there; gives the socket's path.
    std::string StartFirstCopy()
    {
        const std::string dir = kvwin::IpcFolder();
        const int watch = inotify_init1(IN_CLOEXEC);
        EXPECT_GE(inotify_add_watch(watch, dir.c_str(), IN_MOVED_TO | IN_CREATE), 0);
        setenv("KV_IPC_CHILD", "1", 1);
        const kvwin::SpawnResult child = kvwin::SpawnHostProgram(
            {"/proc/self/exe", "--gtest_filter=IpcChild.ServeUntilAsked"}, "");
        unsetenv("KV_IPC_CHILD");
        EXPECT_EQ(child.error, 0u);
        child_ = child.process;
        const std::string path = dir + "/" + std::to_string(kvwin::ProcessIdOf(child_)) + ".win";
        while (!fs::exists(path)) {
            pollfd pf{watch, POLLIN, 0};
            if (poll(&pf, 1, 20000) <= 0)
                break;
            char events[4096];
            [[maybe_unused]] const ssize_t n = read(watch, events, sizeof events);
        }
        close(watch);
        EXPECT_TRUE(fs::exists(path)) << "the first copy listens";
        return path;
    }

    // Asks the first copy to end and gives its exit code.
    DWORD EndFirstCopy(HWND first)
    {
        EXPECT_TRUE(PostMessage(first, kQuit, 0, 0));
        EXPECT_EQ(kvwin::WaitForProcess(child_, 20000), WAIT_OBJECT_0);
        DWORD code = 0;
        kvwin::GetProcessExitCode(child_, &code);
        return code;
    }

    // The first copy's own handle of its window, as a hostile copy would learn it.
    HWND LocalHandle(const std::string& socketPath)
    {
        Request find;
        find.op = Op::Find;
        find.wParam = 1;
        Reply reply;
        EXPECT_TRUE(RawAsk(socketPath, Bytes(find, std::string("TApplication\0\0", 14)), &reply));
        return static_cast<HWND>(reply.result);
    }

    std::optional<kvtest::World> world_;
    std::string runtime_;
    HANDLE child_ = 0;
};

long MillisecondsOf(const std::function<void()>& call)
{
    const auto start = std::chrono::steady_clock::now();
    call();
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count());
}

TEST_F(Ipc, SecondCopyReachesTheFirst)
{
    StartFirstCopy();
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

    EXPECT_EQ(EndFirstCopy(first), DWORD(kSawActivation | kSawData | kSawQuit))
        << "activation, data and quit all arrived";
    EXPECT_FALSE(IsWindow(first)) << "the copy has ended";
    DestroyWindow(me);
}

TEST_F(Ipc, MessagesOfPointersTravelByValueOrNotAtAll)
{
    const std::string socket = StartFirstCopy();
    const HWND first = FindWindow("TApplication", nullptr);
    ASSERT_NE(first, 0u);

    // Marshalled: the text of WM_SETTEXT goes, the text of WM_GETTEXT comes back, cut to the room
    // at a whole character.
    EXPECT_EQ(SendMessage(first, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("ab\xC3\xA4")), TRUE);
    char text[8];
    EXPECT_EQ(GetWindowText(first, text, sizeof text), 4);
    EXPECT_STREQ(text, "ab\xC3\xA4");
    std::memset(text, '#', sizeof text);
    EXPECT_EQ(SendMessage(first, WM_GETTEXT, 4, reinterpret_cast<LPARAM>(text)), 2);
    EXPECT_EQ(std::string(text, 4), std::string("ab\0#", 4)) << "no byte beyond the room";
    // Refused: a pointer the platform cannot carry, and posting what must be carried.
    EXPECT_EQ(SendMessage(first, kUndeclared, 0, reinterpret_cast<LPARAM>("line")), 0);
    EXPECT_FALSE(PostMessage(first, kUndeclared, 0, reinterpret_cast<LPARAM>("line")));
    EXPECT_FALSE(PostMessage(first, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("x")));

    // A hostile copy sends raw pointers of its own: none is ever used.
    const HWND local = LocalHandle(socket);
    ASSERT_NE(local, 0u);
    struct Row {
        Request request;
        std::string payload;
        bool answered;  // a reply comes (else the connection is dropped)
        std::uint32_t ok;
        const char* note;
    };
    Request badMagic = SendRequest(local, WM_NULL, 0, 0);
    badMagic.magic = 0x12345678;
    Request huge = SendRequest(local, WM_NULL, 0, 0);
    huge.payloadSize = 0xFFFFFFF0u;
    Request posted = SendRequest(local, WM_SETTEXT, 0, 0x1234);
    posted.op = Op::Post;
    Request setText = SendRequest(local, WM_SETTEXT, 0, 0xDEAD0000);
    setText.hasData = 1;
    const Row rows[] = {
        {SendRequest(local, kUndeclared, 0, 0x1234), "", true, 0, "an undeclared message of the program"},
        {SendRequest(local, WM_DRAWITEM, 0, 0x1234), "", true, 0, "a system message with a pointer"},
        {SendRequest(local, WM_TIMER, 1, 0x1234), "", true, 0, "a timer with a callback pointer"},
        {posted, "", true, 0, "a posted text message"},
        {setText, "", true, 1, "WM_SETTEXT with an empty payload: the empty text"},
        {setText, "safe", true, 1, "WM_SETTEXT takes its payload, never lParam"},
        {SendRequest(local, WM_GETTEXT, 0xFFFFFFFFFFFFull, 0x1234), "", true, 1,
         "WM_GETTEXT with any room and buffer: bounded, by value"},
        {badMagic, "", false, 0, "no request of ours"},
        {huge, "", false, 0, "a payload beyond the bound"},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i << ": " << rows[i].note);
        Reply reply;
        std::string answer;
        EXPECT_EQ(RawAsk(socket, Bytes(rows[i].request, rows[i].payload), &reply, &answer),
                  rows[i].answered);
        if (rows[i].answered)
            EXPECT_EQ(reply.ok, rows[i].ok);
        EXPECT_LE(answer.size(), kvwin::ipc::wire::kMaxText);
    }
    EXPECT_TRUE(IsWindow(first)) << "the first copy still runs";
    EXPECT_EQ(GetWindowText(first, text, sizeof text), 4);
    EXPECT_STREQ(text, "safe");
    EXPECT_EQ(EndFirstCopy(first), DWORD(kSawQuit)) << "no pointer message reached a procedure";
}

TEST_F(Ipc, HalfRequestsHoldUpNoOne)
{
    const std::string socket = StartFirstCopy();
    const HWND first = FindWindow("TApplication", nullptr);
    ASSERT_NE(first, 0u);
    ASSERT_TRUE(IsWindow(first));

    // Four copies send half a request and wait; one more announces a payload it never sends.
    std::vector<int> half;
    Request req = SendRequest(0, WM_NULL, 0, 0);
    for (int i = 0; i < 4; ++i) {
        half.push_back(RawConnect(socket));
        ASSERT_GE(half.back(), 0);
        ASSERT_EQ(send(half.back(), &req, sizeof(req) / 2, MSG_NOSIGNAL), ssize_t(sizeof(req) / 2));
    }
    req.payloadSize = 1000;
    half.push_back(RawConnect(socket));
    ASSERT_EQ(send(half.back(), &req, sizeof(req), MSG_NOSIGNAL), ssize_t(sizeof(req)));

    // The fifth asks: the answer comes at once, not after the others' time-outs.
    BOOL alive = FALSE;
    EXPECT_LT(MillisecondsOf([&] { alive = IsWindow(first); }), 100);
    EXPECT_TRUE(alive);
    HWND found = 0;
    EXPECT_LT(MillisecondsOf([&] { found = FindWindow("TApplication", "Kaldrith"); }), 100);
    EXPECT_EQ(found, first);

    // More waiting connections than the copy keeps: the oldest go, the new asker is served.
    for (int i = 0; i < 40; ++i) {
        half.push_back(RawConnect(socket));
        send(half.back(), &req, 8, MSG_NOSIGNAL);
    }
    EXPECT_LT(MillisecondsOf([&] { alive = IsWindow(first); }), 100);
    EXPECT_TRUE(alive);
    for (int fd : half)
        close(fd);
    EXPECT_EQ(EndFirstCopy(first), DWORD(kSawQuit));
}

TEST_F(Ipc, TheTableOfRemoteSendersIsBounded)
{
    const std::string socket = StartFirstCopy();
    const HWND first = FindWindow("TApplication", nullptr);
    ASSERT_NE(first, 0u);
    const HWND local = LocalHandle(socket);
    // Each WM_COPYDATA names another sender window, which the first copy keeps a handle for.
    std::int64_t known = 0;
    for (std::uint64_t sender = 1; sender <= 3 * kvwin::ipc::kMaxRemoteWindows; ++sender) {
        Request req = SendRequest(local, WM_COPYDATA, sender, 0);
        req.copyDwData = kCountRemotes;
        Reply reply;
        ASSERT_TRUE(RawAsk(socket, Bytes(req), &reply));
        known = reply.result;
        ASSERT_LE(known, std::int64_t(kvwin::ipc::kMaxRemoteWindows));
    }
    EXPECT_EQ(known, std::int64_t(kvwin::ipc::kMaxRemoteWindows));
    EXPECT_EQ(EndFirstCopy(first), DWORD(kSawQuit));
}

TEST_F(Ipc, SocketFolderIsPrivate)
{
    const std::string dir = kvwin::IpcFolder();
    ASSERT_EQ(dir, runtime_ + "/korvane");
    struct stat st{};
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    chmod(dir.c_str(), 0755);
    EXPECT_EQ(kvwin::IpcFolder(), dir) << "opened up: closed again";
    stat(dir.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    fs::remove(dir);
    fs::create_directories(runtime_ + "/elsewhere");
    fs::create_directory_symlink(runtime_ + "/elsewhere", dir);
    EXPECT_EQ(kvwin::IpcFolder(), "") << "a link is not our folder";
}

// Every test world has a runtime folder of its own, so that no test finds, asks or closes a copy
// of the program that the user is running.
TEST(IpcWorld, EveryTestFindsOtherCopiesOnlyInItsOwnWorld)
{
    kvtest::World world;
    const std::string folder = kvwin::IpcFolder();
    EXPECT_EQ(folder, world.Root() + "/run/korvane");
    EXPECT_EQ(FindWindow("TKORVANE", nullptr), 0u);
}

TEST(IpcCarriage, WhatEachMessageCarries)
{
    using kvwin::ipc::Carriage;
    DeclareMessages();
    struct Row {
        UINT message;
        Carriage carriage;
    };
    const Row rows[] = {
        {WM_NULL, Carriage::Values},          {WM_CLOSE, Carriage::Values},
        {WM_SYSCOMMAND, Carriage::Values},    {WM_KEYDOWN, Carriage::Values},
        {WM_LBUTTONDOWN, Carriage::Values},   {WM_SETTEXT, Carriage::InText},
        {WM_WININICHANGE, Carriage::InText},  {WM_GETTEXT, Carriage::OutText},
        {WM_COPYDATA, Carriage::CopyData},    {WM_CREATE, Carriage::Refused},
        {WM_DRAWITEM, Carriage::Refused},     {WM_GETMINMAXINFO, Carriage::Refused},
        {WM_COMMAND, Carriage::Refused},      {WM_TIMER, Carriage::Refused},
        {kActivate, Carriage::Values},        {kUndeclared, Carriage::Refused},
        {0xC123, Carriage::Refused},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "message 0x" << std::hex << r.message);
        EXPECT_EQ(kvwin::ipc::CarriageOf(r.message), r.carriage);
    }
    kvwin::ipc::ForgetAllowedMessages();
    EXPECT_EQ(kvwin::ipc::CarriageOf(kActivate), Carriage::Refused);
}

}  // namespace
