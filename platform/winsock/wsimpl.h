// The WinSock functions over BSD sockets, under names of their own: wsexports.cpp gives them the
// WinSock names. This header includes no system header, so the file that exports "connect",
// "send" and "select" never meets the C library's functions of those names.
#pragma once

#include "platform/winsock/winsock.h"

namespace kvsock {

using namespace winsock;

SOCKET Accept(SOCKET s, sockaddr* addr, int* addrlen);
int Bind(SOCKET s, const sockaddr* addr, int namelen);
int CloseSocket(SOCKET s);
int Connect(SOCKET s, const sockaddr* name, int namelen);
int GetSockName(SOCKET s, sockaddr* name, int* namelen);
u_short Htons(u_short v);
u_long Ntohl(u_long v);
u_long InetAddr(const char* cp);
int Listen(SOCKET s, int backlog);
int Recv(SOCKET s, char* buf, int len, int flags);
int Select(int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const timeval* timeout);
int Send(SOCKET s, const char* buf, int len, int flags);
// FIONBIO only: a socket whose sends and receives return at once.
int IoctlSocket(SOCKET s, long cmd, winsock::u_long* argp);
int SetSockOpt(SOCKET s, int level, int optname, const char* optval, int optlen);
int Shutdown(SOCKET s, int how);
SOCKET Socket(int af, int type, int protocol);
hostent* GetHostByAddr(const char* addr, int len, int type);
hostent* GetHostByName(const char* name);
servent* GetServByName(const char* name, const char* proto);
int GetHostName(char* name, int namelen);
int GetPeerName(SOCKET s, sockaddr* name, int* namelen);
BlockingHook SetBlockingHook(BlockingHook hook);
int UnhookBlockingHook();
int GetLastError();
void SetLastError(int error);
int CancelBlockingCall();
int IsBlocking();
int Startup(std::uint16_t version, WSADATA* data);
int Cleanup();

}  // namespace kvsock
