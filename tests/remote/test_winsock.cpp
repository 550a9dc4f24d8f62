// The sockets library and its binding, as a conformance table of WinSock 1.1 calls (result and
// WSAGetLastError) against a listening socket on 127.0.0.1 that the test makes, the blocking
// hook (a recv cancelled from a posted message ends with 10004), and the binding's counting.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win16/messages.h"
#include "platform/win16/module.h"
#include "platform/win16/user.h"
#include "remote/ftpproto.h"
#include "testworld.h"

namespace {

using namespace winsock;

// Makes one QApplication per process, on the first test that needs it; later calls find the static
// pointer set. It is deliberately left undeleted, so every test of the run shares it.
void EnsureApp()
{
    static QApplication* app = [] {
        // Must come before the constructor, which picks the platform plugin. The last argument 0
        // keeps a value already in the environment, so a run can still choose a real display.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // QApplication keeps a reference to argc and the argv pointers for its whole life, so
        // these have to be static and not locals of the lambda.
        static int argc = 1;
        static char name[] = "winsock_test";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)app;
}

// Each test starts with the library folder pointed at the program directory and binds the library
// itself; what it leaves bound or started is given back in TearDown.
class WinSockTest : public kvtest::WorldTest {
protected:
    void SetUp() override
    {
        EnsureApp();
        WorldTest::SetUp();
        kvwin::SetLibraryFolderForTests(KV_PROGRAM_DIR);
    }
    void TearDown() override
    {
        WorldTest::TearDown();  // the binding's reset gives back what a test left bound
        kvwin::SetLibraryFolderForTests("");
    }
    // Binds once and starts once, leaving both for TearDown to undo. EXPECT is used because
    // gtest's ASSERT macros only work in functions that return void.
    const WinSockEntries& Bound()
    {
        EXPECT_TRUE(BindWinSock(""));
        EXPECT_TRUE(StartWinSock());
        return *WinSock();
    }
    // A listening socket on 127.0.0.1 at a port the system chose.
    SOCKET Listener(const WinSockEntries& ws, u_short& port)
    {
        // The zeroed address leaves sin_port at 0, which asks the system for a free port.
        const SOCKET s = ws.socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = ws.inet_addr("127.0.0.1");
        EXPECT_EQ(ws.bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(ws.listen(s, 4), 0);
        int len = sizeof a;
        // Only now does the address hold the real port. It stays in network byte order, as
        // Loopback takes it, so neither side calls htons.
        EXPECT_EQ(ws.getsockname(s, reinterpret_cast<sockaddr*>(&a), &len), 0);
        port = a.sin_port;
        return s;
    }
    static sockaddr_in Loopback(const WinSockEntries& ws, u_short port)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = port;
        a.sin_addr.s_addr = ws.inet_addr("127.0.0.1");
        return a;
    }
};

TEST_F(WinSockTest, CallsGiveTheResultsAndErrorsOfWinSock)
{
    ASSERT_TRUE(BindWinSock(""));
    // The entries can be called once the library is bound, even before it is started; the next
    // checks rely on that.
    const WinSockEntries& ws = *WinSock();
    // Before the start-up every socket call fails with WSANOTINITIALISED.
    ws.WSASetLastError(1);
    EXPECT_EQ(ws.socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
    // The last error was set to 1 beforehand, so this code must come from the failed socket call.
    EXPECT_EQ(ws.WSAGetLastError(), WSANOTINITIALISED);
    WSADATA data{};
    // The low byte is the major version: 0x0001 asks for 1.0, while 1.1 would be 0x0101.
    // WSAStartup returns its error directly, and the refused call does not replace the real
    // start-up below.
    EXPECT_EQ(ws.WSAStartup(0x0001, &data), WSAVERNOTSUPPORTED);
    ASSERT_TRUE(StartWinSock());

    u_short port = 0;
    const SOCKET listener = Listener(ws, port);
    // A port nobody listens on: a socket bound there and closed again.
    u_short closedPort = 0;
    // The first listener is still open, so the system cannot hand out its port again here and the
    // two ports differ.
    ws.closesocket(Listener(ws, closedPort));

    // One call with the result and the last error it must leave. An error of 77 means the call did
    // not touch the marker set before each row.
    struct Row {
        const char* call;
        std::function<int()> run;
        int result, error;
    } rows[] = {
        {"connect to a closed port", [&] {
             const SOCKET s = ws.socket(AF_INET, SOCK_STREAM, 0);
             const sockaddr_in a = Loopback(ws, closedPort);
             const int r = ws.connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a);
             // Saved before closesocket, which may set an error of its own, and put back for the
             // loop to check.
             const int e = ws.WSAGetLastError();
             ws.closesocket(s);
             ws.WSASetLastError(e);
             return r;
         }, SOCKET_ERROR, WSAECONNREFUSED},
        {"recv on what is no socket", [&] { char b[4]; return ws.recv(4242, b, 4, 0); }, SOCKET_ERROR, WSAENOTSOCK},
        {"closesocket of what is no socket", [&] { return ws.closesocket(4242); }, SOCKET_ERROR, WSAENOTSOCK},
        {"cancel while nothing blocks", [&] { return ws.WSACancelBlockingCall(); }, SOCKET_ERROR, WSAEINVAL},
        {"an IPv6 socket", [&] { return static_cast<int>(ws.socket(23, SOCK_STREAM, 0)); },
         static_cast<int>(INVALID_SOCKET), WSAEAFNOSUPPORT},
        {"an unknown option", [&] { int v = 1; return ws.setsockopt(listener, SOL_SOCKET, 0x7777,
                                                                      reinterpret_cast<char*>(&v), 4); },
         SOCKET_ERROR, WSAENOPROTOOPT},
        {"select on no socket at all", [&] { winsock::fd_set r{}; winsock::timeval t{0, 0}; return ws.select(0, &r, nullptr, nullptr, &t); },
         SOCKET_ERROR, WSAEINVAL},
        {"select with nothing to read", [&] {
             winsock::fd_set r{};
             FdSet(listener, &r);
             winsock::timeval t{0, 0};
             // WinSock ignores the first argument of select, so 0 will do. The zero time-out makes
             // it a poll: no connection is waiting, hence the result 0.
             return ws.select(0, &r, nullptr, nullptr, &t);
         }, 0, 77},
        {"inet_addr of 127.0.0.1", [&] { return static_cast<int>(ws.inet_addr("127.0.0.1")); }, 0x0100007f, 77},
        {"inet_addr of a name", [&] { return static_cast<int>(ws.inet_addr("host")); },
         static_cast<int>(INADDR_NONE), 77},
        {"htons", [&] { return static_cast<int>(ws.htons(21)); }, 0x1500, 77},
        {"ntohl", [&] { return static_cast<int>(ws.ntohl(0x0100007f)); }, 0x7f000001, 77},
        {"a host that does not exist", [&] { return ws.gethostbyname("no-such-host.invalid") == nullptr ? -1 : 0; },
         -1, WSAHOST_NOT_FOUND},
        {"localhost, looked up off the thread", [&] {
             hostent* h = ws.gethostbyname("localhost");
             // The address is in network order: the bytes 7f 00 00 01 read as a little-endian
             // number give 0x0100007f.
             return h == nullptr ? -1 : static_cast<int>(*reinterpret_cast<winsock::u_long*>(h->h_addr_list[0]));
         }, 0x0100007f, 77},
        {"gethostname", [&] { char n[256]; return ws.gethostname(n, sizeof n); }, 0, 77},
    };
    for (Row& r : rows) {
        SCOPED_TRACE(r.call);
        ws.WSASetLastError(77);  // a marker: a call that succeeds leaves it
        EXPECT_EQ(r.run(), r.result);
        EXPECT_EQ(ws.WSAGetLastError(), r.error);
    }
    ws.closesocket(listener);
}

TEST_F(WinSockTest, DataTravelsBetweenTwoSocketsAndSelectSeesIt)
{
    const WinSockEntries& ws = Bound();
    u_short port = 0;
    const SOCKET listener = Listener(ws, port);
    const SOCKET client = ws.socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in a = Loopback(ws, port);
    // The listener's backlog completes the connection, so connect returns before accept is called
    // and one thread can play both ends.
    ASSERT_EQ(ws.connect(client, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
    sockaddr_in peer{};
    int len = sizeof peer;
    const SOCKET server = ws.accept(listener, reinterpret_cast<sockaddr*>(&peer), &len);
    ASSERT_NE(server, INVALID_SOCKET);
    EXPECT_EQ(peer.sin_addr.s_addr, ws.inet_addr("127.0.0.1"));
    EXPECT_EQ(ws.send(client, "hello", 5, 0), 5);
    winsock::fd_set r{};
    FdSet(server, &r);
    winsock::timeval t{5, 0};
    // Returns as soon as the data arrives; the five seconds only bound a failure. The result
    // counts the ready sockets, and only those stay in the set.
    EXPECT_EQ(ws.select(0, &r, nullptr, nullptr, &t), 1);
    EXPECT_TRUE(FdIsSet(server, &r));
    char buffer[16] = {};
    EXPECT_EQ(ws.recv(server, buffer, sizeof buffer, 0), 5);
    EXPECT_STREQ(buffer, "hello");
    EXPECT_EQ(ws.shutdown(client, SD_SEND), 0);
    EXPECT_EQ(ws.recv(server, buffer, sizeof buffer, 0), 0);  // the peer's end
    for (SOCKET s : {client, server, listener})
        EXPECT_EQ(ws.closesocket(s), 0);
}

TEST_F(WinSockTest, ARecvCancelledFromAPostedMessageEndsWith10004)
{
    const WinSockEntries& ws = Bound();
    u_short port = 0;
    const SOCKET listener = Listener(ws, port);
    const SOCKET client = ws.socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in a = Loopback(ws, port);
    ASSERT_EQ(ws.connect(client, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
    const SOCKET server = ws.accept(listener, nullptr, nullptr);
    bool wasBlocking = false;
    // The procedure captures locals by reference, so the window must be destroyed before the test
    // returns.
    const HWND window = kvwin::CreateHandle("WinSockTest", "", [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_USER + 1) {
            wasBlocking = ws.WSAIsBlocking() != 0;
            ws.WSACancelBlockingCall();
            return 0;
        }
        return DefWindowProc(h, m, w, l);
    });
    // Posted before the recv, the message waits in the queue until the blocking call pumps it;
    // that is how the cancel gets in on a single thread.
    PostMessage(window, WM_USER + 1, 0, 0);
    char buffer[8];
    EXPECT_EQ(ws.recv(server, buffer, sizeof buffer, 0), SOCKET_ERROR);  // nobody sends
    EXPECT_EQ(ws.WSAGetLastError(), WSAEINTR);
    EXPECT_TRUE(wasBlocking);
    EXPECT_FALSE(ws.WSAIsBlocking());
    // The time-out timer cancels a call the same way.
    TimedOut = 0;
    StartFtpTimeout(50);
    EXPECT_EQ(ws.recv(server, buffer, sizeof buffer, 0), SOCKET_ERROR);
    EXPECT_EQ(ws.WSAGetLastError(), WSAEINTR);
    // The flag was cleared before the timer started, so 1 shows that the time-out, and not the
    // window, ended this recv.
    EXPECT_EQ(TimedOut, 1);
    // A blocking hook of the program's own runs instead, and may cancel as well.
    static const WinSockEntries* hookWs = nullptr;
    // The hook is a plain function pointer, so its lambda cannot capture and reaches the entries
    // and the counter through statics. They are assigned anew below because a static's initializer
    // runs only once.
    static int hookCalls = 0;
    hookWs = &ws;
    hookCalls = 0;
    const BlockingHook previous = ws.WSASetBlockingHook([]() -> int {
        ++hookCalls;
        hookWs->WSACancelBlockingCall();
        return 0;
    });
    EXPECT_NE(previous, nullptr);
    EXPECT_EQ(ws.recv(server, buffer, sizeof buffer, 0), SOCKET_ERROR);
    EXPECT_EQ(ws.WSAGetLastError(), WSAEINTR);
    // The first call cancels, and the recv ends without asking the hook again.
    EXPECT_EQ(hookCalls, 1);
    EXPECT_EQ(ws.WSAUnhookBlockingHook(), 1);
    DestroyWindow(window);
    for (SOCKET s : {client, server, listener})
        ws.closesocket(s);
}

TEST_F(WinSockTest, ATimeOutWithoutABlockingCallOnlySetsTheFlag)
{
    Bound();
    TimedOut = 0;
    // Long enough not to fire during the test: the direct call below is what sets the flag.
    StartFtpTimeout(10000);
    FtpTimeoutProc();
    EXPECT_EQ(TimedOut, 1);
    StopFtpTimeout();  // nothing left to stop
}

TEST_F(WinSockTest, ALibraryWithoutOneEntryPointStaysUnloaded)
{
    kvwin::SetLibraryFolderForTests(KV_PARTIAL_WINSOCK_DIR);
    EXPECT_FALSE(BindWinSock(""));
    EXPECT_EQ(WinSock(), nullptr);
    // A failed bind takes no reference, so no release is owed for it.
    EXPECT_EQ(WinSockRefCount(), 0);
    EXPECT_FALSE(StartWinSock());
}

TEST_F(WinSockTest, AMissingNamedLibraryFallsBackToWinsockDll)
{
    EXPECT_TRUE(BindWinSock("C:\\nowhere\\mysock.dll"));
    EXPECT_NE(WinSock(), nullptr);
}

TEST_F(WinSockTest, ThreeUsersShareOneLoadAndOneStartUp)
{
    // Two FTP connections and an HTTP download each bind and start.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(BindWinSock(""));
        ASSERT_TRUE(StartWinSock());
    }
    EXPECT_EQ(WinSockRefCount(), 3);
    // Bindings and start-ups are counted apart, and each needs its own matching call: StopWinSock
    // for a start, ReleaseWinSock for a bind.
    EXPECT_EQ(WinSockStartCount(), 3);
    const WinSockEntries& ws = *WinSock();
    StopWinSock();
    StopWinSock();
    // Still started for the last user: the library's clean-up has not run.
    const SOCKET s = ws.socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_NE(s, INVALID_SOCKET);
    ws.closesocket(s);
    StopWinSock();
    // The third stop brings the count from 3 to 0 and cleans up, yet the entries stay callable
    // because the three bindings still hold the library.
    EXPECT_EQ(ws.socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
    EXPECT_EQ(ws.WSAGetLastError(), WSANOTINITIALISED);
    StopWinSock();  // one too many does nothing
    EXPECT_EQ(WinSockStartCount(), 0);
    ReleaseWinSock();
    ReleaseWinSock();
    // Two of three releases leave one binding. The third unloads, after which `ws` must not be
    // used, and a fourth leaves the count at 0.
    EXPECT_NE(WinSock(), nullptr);
    ReleaseWinSock();
    EXPECT_EQ(WinSock(), nullptr);
    ReleaseWinSock();
    EXPECT_EQ(WinSockRefCount(), 0);
}

}  // namespace
