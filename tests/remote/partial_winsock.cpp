// A sockets library for the binding's tests that lacks one entry point ("WSAIsBlocking"): the
// binding must then leave nothing loaded. Every other entry point only fails.
#include <cstdint>

// Gives a loader plain functions to find by name: extern "C" keeps the names unmangled, and
// default visibility exports them even in a build that hides symbols. They hold no state and open
// no socket. Most answer with a failure value, while startup and cleanup report success.
#define KV_EXPORT extern "C" __attribute__((visibility("default")))

// Sockets are unsigned here, so failure is all bits set.
KV_EXPORT unsigned accept(unsigned, void*, int*) { return ~0u; }
KV_EXPORT int bind(unsigned, const void*, int) { return -1; }
KV_EXPORT int closesocket(unsigned) { return -1; }
KV_EXPORT int connect(unsigned, const void*, int) { return -1; }
KV_EXPORT int getsockname(unsigned, void*, int*) { return -1; }
// Returns the value unswapped: port 80 stays 0x0050, where a little-endian machine would need
// 0x5000.
KV_EXPORT std::uint16_t htons(std::uint16_t v) { return v; }
KV_EXPORT std::uint32_t ntohl(std::uint32_t v) { return v; }
KV_EXPORT std::uint32_t inet_addr(const char*) { return ~0u; }
KV_EXPORT int listen(unsigned, int) { return -1; }
KV_EXPORT int recv(unsigned, char*, int, int) { return -1; }
KV_EXPORT int select(int, void*, void*, void*, const void*) { return -1; }
KV_EXPORT int send(unsigned, const char*, int, int) { return -1; }
KV_EXPORT int setsockopt(unsigned, int, int, const char*, int) { return -1; }
KV_EXPORT int shutdown(unsigned, int) { return -1; }
KV_EXPORT unsigned socket(int, int, int) { return ~0u; }
KV_EXPORT void* gethostbyaddr(const char*, int, int) { return nullptr; }
KV_EXPORT void* gethostbyname(const char*) { return nullptr; }
KV_EXPORT void* getservbyname(const char*, const char*) { return nullptr; }
KV_EXPORT int gethostname(char*, int) { return -1; }
KV_EXPORT int getpeername(unsigned, void*, int*) { return -1; }
KV_EXPORT void* WSASetBlockingHook(void*) { return nullptr; }
KV_EXPORT int WSAUnhookBlockingHook() { return 0; }
// Stays 0 whatever was set before, as WSASetLastError drops its argument.
KV_EXPORT int WSAGetLastError() { return 0; }
KV_EXPORT void WSASetLastError(int) {}
KV_EXPORT int WSACancelBlockingCall() { return -1; }
// Reports success but leaves the caller's record unfilled.
KV_EXPORT int WSAStartup(std::uint16_t, void*) { return 0; }
KV_EXPORT int WSACleanup() { return 0; }
KV_EXPORT int ioctlsocket(unsigned, long, std::uint32_t*) { return -1; }
