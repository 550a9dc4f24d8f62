// WinSock 1.1 as the program sees it: the records, constants and the shapes of the 29 entry points
// that the transports take by name from the library LoadLibrary finds for "winsock.dll".
//
// The library itself (libwinsock.so, platform/winsock/) is never linked: it is loaded at run time,
// privately, so its exported names (connect, send, select ...) never stand in for the C library's.
// The records live in namespace winsock because the C library has records of the same names.
#pragma once

#include <cstdint>

namespace winsock {

using SOCKET = unsigned int;
constexpr SOCKET INVALID_SOCKET = ~0u;
constexpr int SOCKET_ERROR = -1;
using u_short = std::uint16_t;
using u_long = std::uint32_t;

constexpr int AF_INET = 2;
constexpr int SOCK_STREAM = 1;
constexpr int SOCK_DGRAM = 2;
constexpr int IPPROTO_TCP = 6;
constexpr u_long INADDR_ANY = 0;
constexpr u_long INADDR_NONE = 0xffffffffu;

constexpr int SOL_SOCKET = 0xffff;
constexpr int SO_REUSEADDR = 0x0004;
constexpr int SO_KEEPALIVE = 0x0008;
constexpr int SO_LINGER = 0x0080;
constexpr int SO_SNDBUF = 0x1001;
constexpr int SO_RCVBUF = 0x1002;
constexpr int TCP_NODELAY = 0x0001;

constexpr int SD_RECEIVE = 0, SD_SEND = 1, SD_BOTH = 2;
constexpr int MSG_OOB = 0x1, MSG_PEEK = 0x2;
// ioctlsocket: *argp non-zero makes the socket's sends and receives return at once (WSAEWOULDBLOCK
// when nothing fits or has come), zero makes them block again.
constexpr long FIONBIO = static_cast<long>(0x8004667eu);

// The error numbers WSAGetLastError gives.
constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEDESTADDRREQ = 10039;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEPROTOTYPE = 10041;
constexpr int WSAENOPROTOOPT = 10042;
constexpr int WSAEPROTONOSUPPORT = 10043;
constexpr int WSAESOCKTNOSUPPORT = 10044;
constexpr int WSAEOPNOTSUPP = 10045;
constexpr int WSAEPFNOSUPPORT = 10046;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAENETRESET = 10052;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETOOMANYREFS = 10059;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAELOOP = 10062;
constexpr int WSAENAMETOOLONG = 10063;
constexpr int WSAEHOSTDOWN = 10064;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSASYSNOTREADY = 10091;
constexpr int WSAVERNOTSUPPORTED = 10092;
constexpr int WSANOTINITIALISED = 10093;
constexpr int WSAHOST_NOT_FOUND = 11001;
constexpr int WSATRY_AGAIN = 11002;
constexpr int WSANO_RECOVERY = 11003;
constexpr int WSANO_DATA = 11004;

struct in_addr {
    u_long s_addr;  // network byte order
};

struct sockaddr {
    u_short sa_family;
    char sa_data[14];
};

struct sockaddr_in {
    std::int16_t sin_family;
    u_short sin_port;  // network byte order
    in_addr sin_addr;
    char sin_zero[8];
};
static_assert(sizeof(sockaddr_in) == 16 && sizeof(sockaddr) == 16);

struct hostent {
    char* h_name;
    char** h_aliases;
    std::int16_t h_addrtype;
    std::int16_t h_length;
    char** h_addr_list;
};

struct servent {
    char* s_name;
    char** s_aliases;
    std::int16_t s_port;  // network byte order
    char* s_proto;
};

// WinSock's fd_set is a counted array of sockets (the C library's FD_ names are macros, so the
// helpers here have names of their own).
constexpr int kFdSetSize = 64;
struct fd_set {
    unsigned int fd_count;
    SOCKET fd_array[kFdSetSize];
};

struct timeval {
    long tv_sec;
    long tv_usec;
};

struct linger {
    u_short l_onoff;
    u_short l_linger;
};

constexpr int WSADESCRIPTION_LEN = 256, WSASYS_STATUS_LEN = 128;
struct WSADATA {
    std::uint16_t wVersion;
    std::uint16_t wHighVersion;
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
    std::uint16_t iMaxSockets;
    std::uint16_t iMaxUdpDg;
    char* lpVendorInfo;
};

using BlockingHook = int (*)();

// The shapes of the entry points, in the order the program takes them.
using AcceptProc = SOCKET (*)(SOCKET s, sockaddr* addr, int* addrlen);
using BindProc = int (*)(SOCKET s, const sockaddr* addr, int namelen);
using CloseSocketProc = int (*)(SOCKET s);
using ConnectProc = int (*)(SOCKET s, const sockaddr* name, int namelen);
using GetSockNameProc = int (*)(SOCKET s, sockaddr* name, int* namelen);
using HtonsProc = u_short (*)(u_short hostshort);
using NtohlProc = u_long (*)(u_long netlong);
using InetAddrProc = u_long (*)(const char* cp);
using ListenProc = int (*)(SOCKET s, int backlog);
using RecvProc = int (*)(SOCKET s, char* buf, int len, int flags);
using SelectProc = int (*)(int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const timeval* timeout);
using SendProc = int (*)(SOCKET s, const char* buf, int len, int flags);
using SetSockOptProc = int (*)(SOCKET s, int level, int optname, const char* optval, int optlen);
using ShutdownProc = int (*)(SOCKET s, int how);
using SocketProc = SOCKET (*)(int af, int type, int protocol);
using GetHostByAddrProc = hostent* (*)(const char* addr, int len, int type);
using GetHostByNameProc = hostent* (*)(const char* name);
using GetServByNameProc = servent* (*)(const char* name, const char* proto);
using GetHostNameProc = int (*)(char* name, int namelen);
using GetPeerNameProc = int (*)(SOCKET s, sockaddr* name, int* namelen);
using WSASetBlockingHookProc = BlockingHook (*)(BlockingHook hook);
using WSAUnhookBlockingHookProc = int (*)();
using WSAGetLastErrorProc = int (*)();
using WSASetLastErrorProc = void (*)(int error);
using WSACancelBlockingCallProc = int (*)();
using WSAIsBlockingProc = int (*)();
using WSAStartupProc = int (*)(std::uint16_t version, WSADATA* data);
using WSACleanupProc = int (*)();
using IoctlSocketProc = int (*)(SOCKET s, long cmd, u_long* argp);

// The names, in the order of the entry-point table.
inline constexpr const char* kEntryNames[29] = {
    "accept",         "bind",           "closesocket",          "connect",
    "getsockname",    "htons",          "ntohl",                "inet_addr",
    "listen",         "recv",           "select",               "send",
    "setsockopt",     "shutdown",       "socket",               "gethostbyaddr",
    "gethostbyname",  "getservbyname",  "gethostname",          "getpeername",
    "WSASetBlockingHook", "WSAUnhookBlockingHook", "WSAGetLastError", "WSASetLastError",
    "WSACancelBlockingCall", "WSAIsBlocking", "WSAStartup",     "WSACleanup",
    "ioctlsocket",
};

inline void FdZero(fd_set* set) { set->fd_count = 0; }
inline void FdSet(SOCKET s, fd_set* set)
{
    for (unsigned int i = 0; i < set->fd_count; ++i)
        if (set->fd_array[i] == s)
            return;
    if (set->fd_count < kFdSetSize)
        set->fd_array[set->fd_count++] = s;
}
inline bool FdIsSet(SOCKET s, const fd_set* set)
{
    for (unsigned int i = 0; i < set->fd_count; ++i)
        if (set->fd_array[i] == s)
            return true;
    return false;
}

}  // namespace winsock
