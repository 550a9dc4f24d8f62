// WinSock 1.1 over BSD sockets (IPv4).
//
// WinSock 1.1 sockets block, and while a call blocks the library calls its blocking hook, which
// dispatches the program's messages; a handler may then cancel the call (WSACancelBlockingCall),
// which ends it with WSAEINTR. Here every socket is non-blocking underneath; a call that would
// block waits in the blocking hook: the default one runs the Qt event loop until the socket is
// ready (a QSocketNotifier wakes it), a message handler cancels, or a slice of time passes. Name
// look-ups run on a thread of their own and are waited for the same way.
//
// The C library's functions are reached only under names this library does not export
// (recvfrom, sendto, accept4, poll, getaddrinfo, the socket system calls), so nothing here can
// call its own export by mistake.
#include "platform/winsock/wsimpl.h"

// WinSock's numbers, named before the system headers make the same names macros.
namespace {
// Carries out each WinSock call on a non-blocking host descriptor and turns the results back into
// WinSock's records and numbers. A call passes Usable, tries the host function and, if that would
// block, goes through WaitSocket into WaitReady, then tries again or collects the outcome. The
// waits, the cancel call and the socket checks share one State, whose blocking flag turns away
// calls made from inside a wait. Startup has to succeed before the socket and look-up calls work,
// and the last matching Cleanup closes what is still open.
constexpr auto kWs_AF_INET = winsock::AF_INET;
constexpr auto kWs_SOCK_STREAM = winsock::SOCK_STREAM;
constexpr auto kWs_SOCK_DGRAM = winsock::SOCK_DGRAM;
// The host may use other numbers for the same names, so what the program passes is compared with
// the kWs_ constants and only the host's macros go to the system.
constexpr auto kWs_SOL_SOCKET = winsock::SOL_SOCKET;
constexpr auto kWs_SO_REUSEADDR = winsock::SO_REUSEADDR;
constexpr auto kWs_SO_KEEPALIVE = winsock::SO_KEEPALIVE;
constexpr auto kWs_SO_LINGER = winsock::SO_LINGER;
constexpr auto kWs_SO_SNDBUF = winsock::SO_SNDBUF;
constexpr auto kWs_SO_RCVBUF = winsock::SO_RCVBUF;
constexpr auto kWs_IPPROTO_TCP = winsock::IPPROTO_TCP;
constexpr auto kWs_TCP_NODELAY = winsock::TCP_NODELAY;
constexpr auto kWs_SD_RECEIVE = winsock::SD_RECEIVE;
constexpr auto kWs_SD_SEND = winsock::SD_SEND;
constexpr auto kWs_INADDR_NONE = winsock::INADDR_NONE;
}  // namespace

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/win16/messages.h"

namespace kvsock {

// ---- state ----
namespace {

// Set on failure and not cleared on success, so it has a meaning only right after a call that
// reported an error.
thread_local int lastError = 0;

// One for the whole process, while lastError is per thread.
struct State {
    int started = 0;                 // WSAStartup calls not yet cleaned up
    // Usable looks descriptors up here, so a number that belongs to some other open file of the
    // process is refused with WSAENOTSOCK.
    std::set<int> sockets;           // the descriptors handed out as SOCKETs
    // The host descriptor is non-blocking in either case; membership here decides whether Recv and
    // Send wait or give WSAEWOULDBLOCK.
    std::set<int> nonBlocking;       // ... that the program made non-blocking (FIONBIO)
    bool blocking = false;           // a blocking call is waiting
    bool cancelled = false;          // ... and was cancelled
    // Points at a local of RunDefaultHook, so it is non-null only while that loop runs.
    QEventLoop* waitLoop = nullptr;  // the loop the default hook runs, to end at a cancel
    BlockingHook hook = nullptr;     // a hook the program set, or none (the default)
};

State& S()
{
    static State state;
    return state;
}

// Returns SOCKET_ERROR so that a caller can set the error and leave in one expression. Functions
// that return a socket or a pointer ignore the result and return their own failure value.
int Fail(int error)
{
    lastError = error;
    return SOCKET_ERROR;
}

// errno as the WinSock error the program expects, in one table.
int MapErrno(int e)
{
    // Several host errors may share one WinSock number: EPIPE, a send after the peer has gone,
    // reads as WSAECONNRESET just like ECONNRESET.
    static const struct {
        int posix, wsa;
    } table[] = {
        {EINTR, WSAEINTR},
        {EBADF, WSAENOTSOCK},
        {EACCES, WSAEACCES},
        {EPERM, WSAEACCES},
        {EFAULT, WSAEFAULT},
        {EINVAL, WSAEINVAL},
        {EMFILE, WSAEMFILE},
        {ENFILE, WSAEMFILE},
        {EAGAIN, WSAEWOULDBLOCK},
        {EINPROGRESS, WSAEINPROGRESS},
        {EALREADY, WSAEALREADY},
        {ENOTSOCK, WSAENOTSOCK},
        {EDESTADDRREQ, WSAEDESTADDRREQ},
        {EMSGSIZE, WSAEMSGSIZE},
        {EPROTOTYPE, WSAEPROTOTYPE},
        {ENOPROTOOPT, WSAENOPROTOOPT},
        {EPROTONOSUPPORT, WSAEPROTONOSUPPORT},
        {ESOCKTNOSUPPORT, WSAESOCKTNOSUPPORT},
        {EOPNOTSUPP, WSAEOPNOTSUPP},
        {EPFNOSUPPORT, WSAEPFNOSUPPORT},
        {EAFNOSUPPORT, WSAEAFNOSUPPORT},
        {EADDRINUSE, WSAEADDRINUSE},
        {EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
        {ENETDOWN, WSAENETDOWN},
        {ENETUNREACH, WSAENETUNREACH},
        {ENETRESET, WSAENETRESET},
        {ECONNABORTED, WSAECONNABORTED},
        {ECONNRESET, WSAECONNRESET},
        {EPIPE, WSAECONNRESET},
        {ENOBUFS, WSAENOBUFS},
        {ENOMEM, WSAENOBUFS},
        {EISCONN, WSAEISCONN},
        {ENOTCONN, WSAENOTCONN},
        {ESHUTDOWN, WSAESHUTDOWN},
        {ETOOMANYREFS, WSAETOOMANYREFS},
        {ETIMEDOUT, WSAETIMEDOUT},
        {ECONNREFUSED, WSAECONNREFUSED},
        {ELOOP, WSAELOOP},
        {ENAMETOOLONG, WSAENAMETOOLONG},
        {EHOSTDOWN, WSAEHOSTDOWN},
        {EHOSTUNREACH, WSAEHOSTUNREACH},
    };
    for (const auto& row : table)
        if (row.posix == e)
            return row.wsa;
    // An errno without a row becomes WSAEINVAL, so a failure never comes out as error 0.
    return WSAEINVAL;
}

// Has to run directly after the failed host call, before anything else can overwrite errno.
int FailErrno() { return Fail(MapErrno(errno)); }

// The checks every socket call starts with: a start-up, no other blocking call, a known socket.
bool Usable(int fd = -1)
{
    // Tested first, so before a start-up even a bad socket number gives WSANOTINITIALISED.
    if (S().started == 0) {
        lastError = WSANOTINITIALISED;
        return false;
    }
    // A message handler that runs inside a wait can call back into the library. Refusing it here
    // keeps the single cancelled flag and waitLoop for one wait, and keeps CloseSocket from
    // closing a descriptor that is being polled.
    if (S().blocking) {
        lastError = WSAEINPROGRESS;  // one blocking call at a time, as in WinSock 1.1
        return false;
    }
    // The default -1 means there is no socket to check, as for Socket, Select and the look-ups.
    if (fd != -1 && S().sockets.count(fd) == 0) {
        lastError = WSAENOTSOCK;
        return false;
    }
    return true;
}

// Values too large for an int become -2, not -1, because Usable would skip its socket check for
// -1. INVALID_SOCKET (0xffffffff) thus ends as WSAENOTSOCK.
int Fd(SOCKET s) { return s > 0x7fffffffu ? -2 : static_cast<int>(s); }

// ---- waiting in the blocking hook ----

enum class WaitResult { Ready, TimedOut, Cancelled };

// Looks without waiting. The old revents are cleared first because a failing poll need not write
// them, and Select reads them afterwards; a failure counts as nothing ready.
bool PollNow(std::vector<pollfd>& fds)
{
    for (pollfd& p : fds)
        p.revents = 0;
    return ::poll(fds.data(), fds.size(), 0) > 0;
}

// One round of the default hook: the Qt event loop runs (and with it the program's posted
// messages) until one of fds is ready, the call is cancelled or a slice of time passes.
void RunDefaultHook(const std::vector<pollfd>& fds, int sliceMs)
{
    // Without an application object there is no event loop to run, so the thread sleeps in poll
    // for at most 20 ms. It works on a copy, since WaitReady polls the real list itself.
    if (QCoreApplication::instance() == nullptr) {
        std::vector<pollfd> copy = fds;
        ::poll(copy.data(), copy.size(), std::min(sliceMs, 20));
        return;
    }
    // Handlers run here while waitLoop is still null, so a cancel from one of them can only set
    // the flag. Without the test that follows, the loop below would start anyway and sleep out its
    // slice.
    kvwin::ProcessMessages();
    if (S().cancelled)
        return;
    std::vector<pollfd> now = fds;
    // Dispatching may have taken a while; if a socket has become ready meanwhile, the loop and its
    // notifiers are not needed.
    if (PollNow(now))
        return;
    QEventLoop loop;
    // Declared after loop, so the notifiers are destroyed before the loop they are connected to.
    std::vector<std::unique_ptr<QSocketNotifier>> notifiers;
    for (const pollfd& p : fds) {
        const auto type = (p.events & POLLOUT) ? QSocketNotifier::Write : QSocketNotifier::Read;
        auto n = std::make_unique<QSocketNotifier>(p.fd, type);
        QObject::connect(n.get(), &QSocketNotifier::activated, &loop, &QEventLoop::quit);
        notifiers.push_back(std::move(n));
    }
    // With the loop as its context object, a timer still pending when the loop is destroyed is
    // dropped instead of calling into a dead object.
    QTimer::singleShot(sliceMs, &loop, &QEventLoop::quit);
    S().waitLoop = &loop;
    loop.exec();
    S().waitLoop = nullptr;
}

// Waits until one of fds is ready; timeoutMs < 0: no limit.
WaitResult WaitReady(std::vector<pollfd>& fds, int timeoutMs)
{
    State& s = S();
    // From here until the end of the wait Usable refuses other calls. The cancelled flag starts
    // false, so only a cancel made during this wait can end it.
    s.blocking = true;
    s.cancelled = false;
    // A steady clock, so setting the system time neither shortens nor stretches the timeout.
    const auto start = std::chrono::steady_clock::now();
    WaitResult result = WaitResult::TimedOut;
    for (;;) {
        // Looked at before the cancel flag: if the socket is ready and the call was cancelled in
        // the same round, the call still succeeds.
        if (PollNow(fds)) {
            result = WaitResult::Ready;
            break;
        }
        if (s.cancelled) {
            result = WaitResult::Cancelled;
            break;
        }
        // The longest time until the next look at the sockets and the clock. With timeoutMs 250
        // and full slices the rounds get 100, 100 and then 50 ms.
        int slice = 100;
        if (timeoutMs >= 0) {
            const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - start)
                                   .count();
            // Leaves with the initial result, TimedOut. The poll at the top of this round found
            // nothing, so the revents are all zero.
            if (spent >= timeoutMs)
                break;
            slice = static_cast<int>(std::min<long long>(slice, timeoutMs - spent));
        }
        // Read anew each round, because UnhookBlockingHook is allowed during a wait; the next
        // round then uses the default hook.
        if (s.hook != nullptr) {
            // A hook of the program's own: it dispatches what it will; the socket is looked at
            // between its calls.
            if (!s.hook()) {
                // Zero from the hook means it had nothing to dispatch. The short sleep, at most 10
                // ms, keeps the loop from spinning; after a non-zero result the hook's turn comes
                // again without it.
                std::vector<pollfd> copy = fds;
                ::poll(copy.data(), copy.size(), std::min(slice, 10));
            }
        } else {
            RunDefaultHook(fds, slice);
        }
    }
    // Every way out of the loop passes here. A return that skipped it would leave the library
    // answering WSAEINPROGRESS from then on.
    s.blocking = false;
    s.cancelled = false;
    return result;
}

// Waits for one socket; false with the error set when cancelled (WSAEINTR).
bool WaitSocket(int fd, short events)
{
    std::vector<pollfd> fds{{fd, events, 0}};
    // Without a time limit the wait ends only as Ready or Cancelled. Ready is no promise that the
    // next host call succeeds, so Accept, Recv and Send try again in a loop.
    if (WaitReady(fds, -1) == WaitResult::Cancelled) {
        lastError = WSAEINTR;
        return false;
    }
    return true;
}

// ---- addresses ----

bool ToHost(const winsock::sockaddr* addr, int len, ::sockaddr_in& out)
{
    // Anything shorter than the full 16-byte record is refused before it is read.
    if (addr == nullptr || len < static_cast<int>(sizeof(winsock::sockaddr_in))) {
        lastError = WSAEFAULT;
        return false;
    }
    winsock::sockaddr_in in{};
    // Copied rather than cast, so the program's buffer may have any alignment.
    std::memcpy(&in, addr, sizeof in);
    if (in.sin_family != kWs_AF_INET) {
        lastError = WSAEAFNOSUPPORT;
        return false;
    }
    out = {};
    out.sin_family = AF_INET;
    // Port and address are in network order in both records, so they are copied without a swap.
    out.sin_port = in.sin_port;
    out.sin_addr.s_addr = in.sin_addr.s_addr;
    return true;
}

// On failure the caller's buffer stays untouched; on success *len becomes 16, whatever larger size
// came in.
bool FromHost(const ::sockaddr_in& in, winsock::sockaddr* addr, int* len)
{
    if (addr == nullptr || len == nullptr || *len < static_cast<int>(sizeof(winsock::sockaddr_in))) {
        lastError = WSAEFAULT;
        return false;
    }
    winsock::sockaddr_in out{};
    out.sin_family = kWs_AF_INET;
    out.sin_port = in.sin_port;
    out.sin_addr.s_addr = in.sin_addr.s_addr;
    std::memcpy(addr, &out, sizeof out);
    *len = sizeof out;
    return true;
}

// ---- look-ups off the thread ----

// The answer of one look-up; shared with its thread, which may outlive a cancelled call.
struct Lookup {
    // A pipe: the look-up thread writes to fds[1], and the waiting call polls fds[0].
    int fds[2] = {-1, -1};
    std::vector<std::uint32_t> addresses;  // network order
    std::string name;
    // A getaddrinfo or getnameinfo code, not an errno; LookupError translates it.
    int error = 0;
    // Runs when the last owner lets go. After a cancel that can be the look-up thread, which
    // therefore still has an open pipe to write to.
    ~Lookup()
    {
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
    }
};

// Runs work on a thread and waits for it in the blocking hook. None when cancelled.
std::shared_ptr<Lookup> RunOffThread(std::function<void(Lookup&)> work)
{
    auto lookup = std::make_shared<Lookup>();
    if (::pipe2(lookup->fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        lastError = WSAENOBUFS;
        return nullptr;
    }
    // The thread holds its own reference to the Lookup and its own copy of work. The work must in
    // turn own what it uses, because after a cancel the caller's frame is gone while the thread
    // still runs.
    std::thread([lookup, work = std::move(work)] {
        work(*lookup);
        // Written only after work has filled the Lookup, so once the pipe is readable the results
        // are complete. The byte itself is never read.
        const char done = 1;
        (void)!::write(lookup->fds[1], &done, 1);
    }).detach();
    std::vector<pollfd> fds{{lookup->fds[0], POLLIN, 0}};
    if (WaitReady(fds, -1) == WaitResult::Cancelled) {
        lastError = WSAEINTR;
        return nullptr;
    }
    return lookup;
}

// The hostent a look-up gives, kept until the next look-up of this thread.
struct HostEntry {
    // Its pointers lead into the other fields of the same HostEntry, so the strings and vectors
    // must not change while the program uses it.
    winsock::hostent entry{};
    std::string name;
    std::vector<std::uint32_t> addresses;
    std::vector<char*> list;
    char* noAliases[1] = {nullptr};
};

winsock::hostent* MakeHostEntry(const std::string& name, const std::vector<std::uint32_t>& addresses)
{
    // One per thread: the next answer on this thread overwrites the one the program holds, and the
    // program must not free it.
    thread_local HostEntry h;
    h.name = name;
    h.addresses = addresses;
    h.list.clear();
    // Takes the addresses of the stored elements, so h.addresses has to be complete by now. Two
    // addresses give the list {&a0, &a1, nullptr}, each pointing at 4 bytes in network order.
    for (std::uint32_t& a : h.addresses)
        h.list.push_back(reinterpret_cast<char*>(&a));
    h.list.push_back(nullptr);
    h.entry.h_name = h.name.data();
    h.entry.h_aliases = h.noAliases;
    h.entry.h_addrtype = kWs_AF_INET;
    h.entry.h_length = 4;
    h.entry.h_addr_list = h.list.data();
    return &h.entry;
}

// Also called with 0 when a look-up succeeded without any address; the default then gives
// WSAHOST_NOT_FOUND.
int LookupError(int gaiError)
{
    switch (gaiError) {
    case EAI_AGAIN:
        return WSATRY_AGAIN;
    case EAI_FAIL:
        return WSANO_RECOVERY;
#ifdef EAI_NODATA
    case EAI_NODATA:
        return WSANO_DATA;
#endif
    default:
        return WSAHOST_NOT_FOUND;
    }
}

// Socket options: WinSock's levels and numbers as the host's.
bool HostOption(int level, int name, int& hostLevel, int& hostName)
{
    // False for a pair that is not listed, which SetSockOpt reports as WSAENOPROTOOPT. The outputs
    // count only when the result is true.
    if (level == kWs_SOL_SOCKET) {
        hostLevel = SOL_SOCKET;
        switch (name) {
        case kWs_SO_REUSEADDR: hostName = SO_REUSEADDR; return true;
        case kWs_SO_KEEPALIVE: hostName = SO_KEEPALIVE; return true;
        case kWs_SO_LINGER: hostName = SO_LINGER; return true;
        case kWs_SO_SNDBUF: hostName = SO_SNDBUF; return true;
        case kWs_SO_RCVBUF: hostName = SO_RCVBUF; return true;
        default: return false;
        }
    }
    if (level == kWs_IPPROTO_TCP && name == kWs_TCP_NODELAY) {
        hostLevel = ::IPPROTO_TCP;
        hostName = TCP_NODELAY;
        return true;
    }
    return false;
}

// Returns -1 with errno set on failure, like the C functions, so FailErrno works after it.
// Pointers are passed as long.
long Sys(long number, long a, long b = 0, long c = 0)
{
    return ::syscall(number, a, b, c);
}

}  // namespace

// ---- sockets ----

SOCKET Socket(int af, int type, int protocol)
{
    if (!Usable())
        return INVALID_SOCKET;
    if (af != kWs_AF_INET) {
        lastError = WSAEAFNOSUPPORT;
        return INVALID_SOCKET;
    }
    // Only stream and datagram sockets are offered; another type becomes -1 and is refused before
    // the system is asked.
    const int hostType = type == kWs_SOCK_STREAM ? ::SOCK_STREAM : type == kWs_SOCK_DGRAM ? ::SOCK_DGRAM : -1;
    if (hostType < 0) {
        lastError = WSAESOCKTNOSUPPORT;
        return INVALID_SOCKET;
    }
    // The non-blocking flag is set at creation, so no host call on this socket can stall the
    // thread outside the hook. Close-on-exec keeps the descriptor out of programs that are started
    // later.
    const long fd = Sys(SYS_socket, AF_INET, hostType | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
    if (fd < 0) {
        FailErrno();
        return INVALID_SOCKET;
    }
    S().sockets.insert(static_cast<int>(fd));
    return static_cast<SOCKET>(fd);
}

int CloseSocket(SOCKET s)
{
    const int fd = Fd(s);
    if (!Usable(fd))
        return SOCKET_ERROR;
    S().sockets.erase(fd);
    // The system reuses descriptor numbers. An entry left behind would make a later socket with
    // this number non-blocking from the start.
    S().nonBlocking.erase(fd);
    ::close(fd);
    return 0;
}

int Bind(SOCKET s, const winsock::sockaddr* addr, int namelen)
{
    const int fd = Fd(s);
    ::sockaddr_in host{};
    if (!Usable(fd) || !ToHost(addr, namelen, host))
        return SOCKET_ERROR;
    return Sys(SYS_bind, fd, reinterpret_cast<long>(&host), sizeof host) == 0 ? 0 : FailErrno();
}

int Listen(SOCKET s, int backlog)
{
    const int fd = Fd(s);
    if (!Usable(fd))
        return SOCKET_ERROR;
    return Sys(SYS_listen, fd, backlog) == 0 ? 0 : FailErrno();
}

int Connect(SOCKET s, const winsock::sockaddr* name, int namelen)
{
    const int fd = Fd(s);
    ::sockaddr_in host{};
    if (!Usable(fd) || !ToHost(name, namelen, host))
        return SOCKET_ERROR;
    if (Sys(SYS_connect, fd, reinterpret_cast<long>(&host), sizeof host) == 0)
        return 0;
    // EINPROGRESS means that the connection is being set up in the background; any other error is
    // final.
    if (errno != EINPROGRESS)
        return FailErrno();
    if (!WaitSocket(fd, POLLOUT))
        return SOCKET_ERROR;
    // The socket turns writable on failure as well as on success, so the outcome has to be fetched
    // from SO_ERROR. A refused connection gives ECONNREFUSED here, which becomes WSAECONNREFUSED.
    int error = 0;
    socklen_t len = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0)
        return FailErrno();
    return error == 0 ? 0 : Fail(MapErrno(error));
}

SOCKET Accept(SOCKET s, winsock::sockaddr* addr, int* addrlen)
{
    const int fd = Fd(s);
    if (!Usable(fd))
        return INVALID_SOCKET;
    // A connection that was reported can be gone again before it is accepted, so an EAGAIN after a
    // wait just leads to another wait.
    for (;;) {
        ::sockaddr_in peer{};
        socklen_t len = sizeof peer;
        const int got = ::accept4(fd, reinterpret_cast<::sockaddr*>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (got >= 0) {
            S().sockets.insert(got);
            // The peer's address is optional: if either pointer is null it is not reported.
            if (addr != nullptr && addrlen != nullptr)
                FromHost(peer, addr, addrlen);
            return static_cast<SOCKET>(got);
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            FailErrno();
            return INVALID_SOCKET;
        }
        if (!WaitSocket(fd, POLLIN))
            return INVALID_SOCKET;
    }
}

int Recv(SOCKET s, char* buf, int len, int flags)
{
    const int fd = Fd(s);
    if (!Usable(fd))
        return SOCKET_ERROR;
    // A null buffer is accepted only together with length 0.
    if (len < 0 || (buf == nullptr && len > 0))
        return Fail(WSAEFAULT);
    for (;;) {
        // Only the out-of-band and peek flags pass, which have the same numbers on both sides;
        // other bits are dropped.
        const ssize_t got = ::recvfrom(fd, buf, static_cast<size_t>(len), (flags & (::MSG_OOB | ::MSG_PEEK)) | MSG_DONTWAIT,
                                       nullptr, nullptr);
        // Zero goes through unchanged: on a stream it means that the peer has finished sending.
        if (got >= 0)
            return static_cast<int>(got);
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return FailErrno();
        if (S().nonBlocking.count(fd) != 0)
            return Fail(WSAEWOULDBLOCK);
        if (!WaitSocket(fd, POLLIN))
            return SOCKET_ERROR;
    }
}

int Send(SOCKET s, const char* buf, int len, int flags)
{
    const int fd = Fd(s);
    if (!Usable(fd))
        return SOCKET_ERROR;
    if (len < 0 || (buf == nullptr && len > 0))
        return Fail(WSAEFAULT);
    int sent = 0;
    // A blocking send returns when all of it is on its way; a non-blocking one with what fitted.
    const bool once = S().nonBlocking.count(fd) != 0;
    while (sent < len) {
        // MSG_NOSIGNAL matters: writing to a connection the peer has closed would otherwise raise
        // SIGPIPE, which by default ends the process. Now it fails with EPIPE.
        const ssize_t n = ::sendto(fd, buf + sent, static_cast<size_t>(len - sent),
                                   (flags & ::MSG_OOB) | MSG_DONTWAIT | MSG_NOSIGNAL, nullptr, 0);
        if (n >= 0) {
            sent += static_cast<int>(n);
            continue;
        }
        // Bytes already handed over are reported before the error. If 600 of 1000 are sent and the
        // connection then breaks, the result is 600, and a later send meets the error.
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return sent > 0 ? sent : FailErrno();
        if (once)
            return sent > 0 ? sent : Fail(WSAEWOULDBLOCK);
        // A cancel follows the same rule: the partial count if there is one, otherwise
        // SOCKET_ERROR with WSAEINTR.
        if (!WaitSocket(fd, POLLOUT))
            return sent > 0 ? sent : SOCKET_ERROR;
    }
    return sent;
}

int IoctlSocket(SOCKET s, long cmd, winsock::u_long* argp)
{
    const int fd = Fd(s);
    if (!Usable(fd))
        return SOCKET_ERROR;
    if (cmd != winsock::FIONBIO)
        return Fail(WSAEINVAL);
    if (argp == nullptr)
        return Fail(WSAEFAULT);
    // Only the record of the program's wish changes; the host descriptor stays as it is.
    if (*argp != 0)
        S().nonBlocking.insert(fd);
    else
        S().nonBlocking.erase(fd);
    return 0;
}

int Shutdown(SOCKET s, int how)
{
    const int fd = Fd(s);
    if (!Usable(fd))
        return SOCKET_ERROR;
    // Any value other than SD_RECEIVE and SD_SEND shuts down both directions.
    const int hostHow = how == kWs_SD_RECEIVE ? SHUT_RD : how == kWs_SD_SEND ? SHUT_WR : SHUT_RDWR;
    return Sys(SYS_shutdown, fd, hostHow) == 0 ? 0 : FailErrno();
}

int SetSockOpt(SOCKET s, int level, int optname, const char* optval, int optlen)
{
    const int fd = Fd(s);
    if (!Usable(fd))
        return SOCKET_ERROR;
    int hostLevel = 0, hostName = 0;
    if (!HostOption(level, optname, hostLevel, hostName))
        return Fail(WSAENOPROTOOPT);
    if (optval == nullptr)
        return Fail(WSAEFAULT);
    // Needs its own path because the layouts differ: WinSock's record has two 16-bit fields, the
    // host's two ints. Copied raw, both would land in the first int.
    if (hostName == SO_LINGER && hostLevel == SOL_SOCKET) {
        if (optlen < static_cast<int>(sizeof(winsock::linger)))
            return Fail(WSAEFAULT);
        winsock::linger in{};
        std::memcpy(&in, optval, sizeof in);
        const ::linger l{in.l_onoff != 0, in.l_linger};
        return ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l) == 0 ? 0 : FailErrno();
    }
    // Starts at zero because a shorter option fills only part of it: the two bytes 01 00 give 1 on
    // a little-endian host. Of a longer one the first four bytes are used.
    int value = 0;
    std::memcpy(&value, optval, static_cast<size_t>(std::min<int>(optlen, sizeof value)));
    return ::setsockopt(fd, hostLevel, hostName, &value, sizeof value) == 0 ? 0 : FailErrno();
}

namespace {
// Shared by GetSockName and GetPeerName, which differ only in the system call. A null or too small
// buffer is noticed after that call, in FromHost, and gives WSAEFAULT.
int NameOf(bool peer, SOCKET s, winsock::sockaddr* name, int* namelen)
{
    const int fd = Fd(s);
    if (!Usable(fd))
        return SOCKET_ERROR;
    ::sockaddr_in host{};
    socklen_t len = sizeof host;
    if (Sys(peer ? SYS_getpeername : SYS_getsockname, fd, reinterpret_cast<long>(&host),
            reinterpret_cast<long>(&len)) != 0)
        return FailErrno();
    return FromHost(host, name, namelen) ? 0 : SOCKET_ERROR;
}
}  // namespace

int GetSockName(SOCKET s, winsock::sockaddr* name, int* namelen) { return NameOf(false, s, name, namelen); }
int GetPeerName(SOCKET s, winsock::sockaddr* name, int* namelen) { return NameOf(true, s, name, namelen); }

// The first parameter is ignored, since the sets carry their own counts.
int Select(int, winsock::fd_set* readfds, winsock::fd_set* writefds, winsock::fd_set* exceptfds,
           const winsock::timeval* timeout)
{
    if (!Usable())
        return SOCKET_ERROR;
    // One flat list over the three sets in order, with an entry for each membership, so a socket
    // in both the read and the write set appears twice.
    std::vector<pollfd> fds;
    std::vector<std::pair<winsock::fd_set*, short>> sets{{readfds, POLLIN}, {writefds, POLLOUT}, {exceptfds, POLLPRI}};
    for (auto& [set, events] : sets) {
        if (set == nullptr)
            continue;
        for (unsigned int i = 0; i < set->fd_count; ++i) {
            const int fd = Fd(set->fd_array[i]);
            // Ends the call before any wait, with the program's sets still unchanged.
            if (S().sockets.count(fd) == 0)
                return Fail(WSAENOTSOCK);
            fds.push_back({fd, events, 0});
        }
    }
    if (fds.empty())
        return Fail(WSAEINVAL);
    // Null means no limit. 2 s and 500000 us give 2500 ms; anything below a millisecond is cut
    // off, so 0 s and 900 us become 0, a single look that never enters the hook.
    const int timeoutMs = timeout == nullptr ? -1 : static_cast<int>(timeout->tv_sec * 1000 + timeout->tv_usec / 1000);
    if (timeoutMs == 0)
        PollNow(fds);
    else if (WaitReady(fds, timeoutMs) == WaitResult::Cancelled)
        return Fail(WSAEINTR);
    // Each set keeps the sockets that are ready for what it asked.
    int count = 0;
    // Runs on across the sets and must visit them in the order in which fds was filled, or results
    // would go to the wrong sockets.
    std::size_t at = 0;
    for (auto& [set, events] : sets) {
        if (set == nullptr)
            continue;
        winsock::fd_set ready{};
        for (unsigned int i = 0; i < set->fd_count; ++i, ++at) {
            const short got = fds[at].revents;
            // An error or a hang-up counts as ready for reading and writing, because the next call
            // on that socket would return at once instead of blocking.
            const bool isReady = events == POLLPRI ? (got & POLLPRI) != 0
                                                   : (got & (events | POLLERR | POLLHUP)) != 0;
            if (isReady) {
                ready.fd_array[ready.fd_count++] = set->fd_array[i];
                ++count;
            }
        }
        *set = ready;
    }
    // Counts memberships, so a socket ready for reading and writing counts twice. After a timeout
    // it is 0 and the given sets are empty.
    return count;
}

// ---- names ----

winsock::u_short Htons(winsock::u_short v) { return static_cast<winsock::u_short>((v >> 8) | (v << 8)); }
// Swaps unconditionally, which fits a little-endian host: 0x0100007f becomes 0x7f000001.
winsock::u_long Ntohl(winsock::u_long v) { return __builtin_bswap32(v); }

winsock::u_long InetAddr(const char* cp)
{
    ::in_addr a{};
    if (cp == nullptr || ::inet_aton(cp, &a) == 0)
        return kWs_INADDR_NONE;
    return a.s_addr;
}

winsock::hostent* GetHostByName(const char* name)
{
    if (!Usable())
        return nullptr;
    if (name == nullptr) {
        lastError = WSAEFAULT;
        return nullptr;
    }
    ::in_addr literal{};
    // An address in text form is answered at once, without a thread or a wait, and keeps the given
    // text as its name.
    if (::inet_aton(name, &literal) != 0)
        return MakeHostEntry(name, {literal.s_addr});
    // An own copy for the thread, which may still be running after a cancel when the caller's
    // buffer is gone.
    const std::string wanted = name;
    auto lookup = RunOffThread([wanted](Lookup& l) {
        ::addrinfo hints{};
        hints.ai_family = AF_INET;
        // Asking for one socket type keeps getaddrinfo from listing each address once per type.
        hints.ai_socktype = ::SOCK_STREAM;
        hints.ai_flags = AI_CANONNAME;
        ::addrinfo* list = nullptr;
        l.error = ::getaddrinfo(wanted.c_str(), nullptr, &hints, &list);
        if (l.error != 0)
            return;
        l.name = list->ai_canonname != nullptr ? list->ai_canonname : wanted;
        for (::addrinfo* p = list; p != nullptr; p = p->ai_next) {
            const std::uint32_t a = reinterpret_cast<::sockaddr_in*>(p->ai_addr)->sin_addr.s_addr;
            // Drops repeats and keeps the resolver's order, so the first address stays first.
            if (std::find(l.addresses.begin(), l.addresses.end(), a) == l.addresses.end())
                l.addresses.push_back(a);
        }
        ::freeaddrinfo(list);
    });
    // Null after a cancel or when no pipe could be made; RunOffThread has already set the error.
    if (!lookup)
        return nullptr;
    if (lookup->error != 0 || lookup->addresses.empty()) {
        lastError = LookupError(lookup->error);
        return nullptr;
    }
    return MakeHostEntry(lookup->name, lookup->addresses);
}

winsock::hostent* GetHostByAddr(const char* addr, int len, int type)
{
    if (!Usable())
        return nullptr;
    if (addr == nullptr || len < 4 || type != kWs_AF_INET) {
        lastError = addr == nullptr || len < 4 ? WSAEFAULT : WSAEAFNOSUPPORT;
        return nullptr;
    }
    std::uint32_t a = 0;
    // The argument is 4 raw bytes in network order, not text, and may be unaligned.
    std::memcpy(&a, addr, 4);
    auto lookup = RunOffThread([a](Lookup& l) {
        ::sockaddr_in in{};
        in.sin_family = AF_INET;
        in.sin_addr.s_addr = a;
        char host[NI_MAXHOST] = {};
        // NI_NAMEREQD makes an address without a name fail; otherwise its numeric text would come
        // back as if it were a name.
        l.error = ::getnameinfo(reinterpret_cast<::sockaddr*>(&in), sizeof in, host, sizeof host, nullptr, 0,
                                NI_NAMEREQD);
        l.name = host;
        l.addresses.push_back(a);
    });
    if (!lookup)
        return nullptr;
    if (lookup->error != 0) {
        lastError = LookupError(lookup->error);
        return nullptr;
    }
    return MakeHostEntry(lookup->name, lookup->addresses);
}

winsock::servent* GetServByName(const char* name, const char* proto)
{
    if (!Usable())
        return nullptr;
    // Kept per thread like the host entry: the next successful call on this thread overwrites the
    // record and both strings.
    thread_local winsock::servent out{};
    thread_local std::string outName, outProto;
    thread_local char* noAliases[1] = {nullptr};
    ::servent entry{};
    ::servent* found = nullptr;
    char buffer[1024];
    // Runs on the calling thread without the blocking hook, so no messages are dispatched
    // meanwhile. A null proto matches any protocol.
    if (name == nullptr || ::getservbyname_r(name, proto, &entry, buffer, sizeof buffer, &found) != 0 ||
        found == nullptr) {
        lastError = WSANO_DATA;
        return nullptr;
    }
    // The found strings lie in the local buffer, so they are copied before the function returns.
    outName = found->s_name;
    outProto = found->s_proto;
    out.s_name = outName.data();
    out.s_aliases = noAliases;
    out.s_port = static_cast<std::int16_t>(found->s_port);
    out.s_proto = outProto.data();
    return &out;
}

int GetHostName(char* name, int namelen)
{
    if (!Usable())
        return SOCKET_ERROR;
    ::utsname u{};
    // The terminating zero needs room as well: a name of 8 characters requires namelen 9 or more.
    if (name == nullptr || ::uname(&u) != 0 || static_cast<int>(std::strlen(u.nodename)) >= namelen)
        return Fail(WSAEFAULT);
    std::strcpy(name, u.nodename);
    return 0;
}

// ---- the library ----

namespace {
// Stands for the built-in hook when SetBlockingHook reports the previous one, so the program gets
// something it can call. The waits themselves use RunDefaultHook.
int DefaultBlockingHook()
{
    return kvwin::ProcessMessages() ? 1 : 0;
}
}  // namespace

BlockingHook SetBlockingHook(BlockingHook hook)
{
    if (S().blocking) {
        lastError = WSAEINPROGRESS;
        return nullptr;
    }
    BlockingHook previous = S().hook != nullptr ? S().hook : &DefaultBlockingHook;
    // Handing the built-in hook back, as a program does to restore the old state, is stored as
    // null, so the waits use the Qt event loop again.
    S().hook = hook == &DefaultBlockingHook ? nullptr : hook;
    return previous;
}

int UnhookBlockingHook()
{
    S().hook = nullptr;
    return 1;
}

int GetLastError() { return lastError; }
void SetLastError(int error) { lastError = error; }

int CancelBlockingCall()
{
    // Makes sense only from a handler or hook that runs inside a wait; otherwise there is nothing
    // to cancel.
    if (!S().blocking)
        return Fail(WSAEINVAL);
    // Only asks for the end: WaitReady sees the flag in its next round. Quitting the loop brings
    // that round on at once, while a hook of the program's own has to return first.
    S().cancelled = true;
    if (S().waitLoop != nullptr)
        S().waitLoop->quit();
    return 0;
}

int IsBlocking() { return S().blocking ? 1 : 0; }

int Startup(std::uint16_t version, WSADATA* data)
{
    // Version 1.1: the low byte is the major number.
    const int major = version & 0xff, minor = version >> 8;
    // 0x0101 is 1.1 and passes, 0x0001 is 1.0 and is refused. 0x0002 is 2.0 and passes too, but
    // the record filled in below still says 1.1.
    if (major < 1 || (major == 1 && minor < 1))
        return WSAVERNOTSUPPORTED;
    if (data == nullptr)
        return WSAEFAULT;
    *data = {};
    data->wVersion = 0x0101;
    data->wHighVersion = 0x0101;
    std::strcpy(data->szDescription, "Korvane WinSock 1.1 over BSD sockets");
    std::strcpy(data->szSystemStatus, "Running");
    data->iMaxSockets = 32767;
    data->iMaxUdpDg = 65467;
    // Counted only on success, so a refused start-up needs no Cleanup.
    ++S().started;
    return 0;
}

int Cleanup()
{
    State& s = S();
    if (s.started == 0)
        return Fail(WSANOTINITIALISED);
    if (s.blocking)
        return Fail(WSAEINPROGRESS);
    // Two start-ups need two clean-ups. The last one closes the sockets the program left open and
    // drops its hook, so a later start-up begins afresh.
    if (--s.started == 0) {
        for (int fd : s.sockets)
            ::close(fd);
        s.sockets.clear();
        s.nonBlocking.clear();
        s.hook = nullptr;
    }
    return 0;
}

}  // namespace kvsock
