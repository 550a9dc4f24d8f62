// The 29 entry points of WinSock 1.1 under their own names, for GetProcAddress. Nothing else in
// the process links against these names: the library is only ever loaded privately.
#include "platform/winsock/wsimpl.h"

// Gives each WinSock name an exported C function that hands its arguments unchanged to its kvsock
// counterpart and returns what that gives; no state or check lives here. C linkage keeps the names
// unmangled, so a look-up by plain string finds them, and default visibility keeps them exported
// even in a build that hides its symbols.
#define KV_EXPORT extern "C" __attribute__((visibility("default")))

using namespace winsock;

// The record types come from namespace winsock. A system socket header included here would declare
// the same C functions with other parameter types and no longer compile.
KV_EXPORT SOCKET accept(SOCKET s, sockaddr* addr, int* addrlen) { return kvsock::Accept(s, addr, addrlen); }
KV_EXPORT int bind(SOCKET s, const sockaddr* addr, int namelen) { return kvsock::Bind(s, addr, namelen); }
KV_EXPORT int closesocket(SOCKET s) { return kvsock::CloseSocket(s); }
KV_EXPORT int connect(SOCKET s, const sockaddr* name, int namelen) { return kvsock::Connect(s, name, namelen); }
KV_EXPORT int getsockname(SOCKET s, sockaddr* name, int* namelen) { return kvsock::GetSockName(s, name, namelen); }
KV_EXPORT u_short htons(u_short v) { return kvsock::Htons(v); }
KV_EXPORT u_long ntohl(u_long v) { return kvsock::Ntohl(v); }
KV_EXPORT u_long inet_addr(const char* cp) { return kvsock::InetAddr(cp); }
KV_EXPORT int listen(SOCKET s, int backlog) { return kvsock::Listen(s, backlog); }
KV_EXPORT int recv(SOCKET s, char* buf, int len, int flags) { return kvsock::Recv(s, buf, len, flags); }
// The three sets are both input and output: after a successful call they hold just the sockets
// that are ready.
KV_EXPORT int select(int nfds, fd_set* r, fd_set* w, fd_set* e, const timeval* timeout)
{
    return kvsock::Select(nfds, r, w, e, timeout);
}
KV_EXPORT int send(SOCKET s, const char* buf, int len, int flags) { return kvsock::Send(s, buf, len, flags); }
KV_EXPORT int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen)
{
    return kvsock::SetSockOpt(s, level, optname, optval, optlen);
}
KV_EXPORT int shutdown(SOCKET s, int how) { return kvsock::Shutdown(s, how); }
KV_EXPORT SOCKET socket(int af, int type, int protocol) { return kvsock::Socket(af, type, protocol); }
KV_EXPORT hostent* gethostbyaddr(const char* addr, int len, int type) { return kvsock::GetHostByAddr(addr, len, type); }
KV_EXPORT hostent* gethostbyname(const char* name) { return kvsock::GetHostByName(name); }
KV_EXPORT servent* getservbyname(const char* name, const char* proto) { return kvsock::GetServByName(name, proto); }
KV_EXPORT int gethostname(char* name, int namelen) { return kvsock::GetHostName(name, namelen); }
KV_EXPORT int getpeername(SOCKET s, sockaddr* name, int* namelen) { return kvsock::GetPeerName(s, name, namelen); }
KV_EXPORT BlockingHook WSASetBlockingHook(BlockingHook hook) { return kvsock::SetBlockingHook(hook); }
KV_EXPORT int WSAUnhookBlockingHook() { return kvsock::UnhookBlockingHook(); }
// The error is kept per thread, so it has to be asked for on the thread whose call failed.
KV_EXPORT int WSAGetLastError() { return kvsock::GetLastError(); }
KV_EXPORT void WSASetLastError(int error) { kvsock::SetLastError(error); }
KV_EXPORT int WSACancelBlockingCall() { return kvsock::CancelBlockingCall(); }
KV_EXPORT int WSAIsBlocking() { return kvsock::IsBlocking(); }
// A failure is the return value itself; WSAGetLastError does not learn of it.
KV_EXPORT int WSAStartup(std::uint16_t version, WSADATA* data) { return kvsock::Startup(version, data); }
KV_EXPORT int WSACleanup() { return kvsock::Cleanup(); }
KV_EXPORT int ioctlsocket(SOCKET s, long cmd, u_long* argp) { return kvsock::IoctlSocket(s, cmd, argp); }
