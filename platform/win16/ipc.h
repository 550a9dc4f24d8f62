// Messages between copies of the program of one user: each copy that listens owns a local socket
// in a private folder of $XDG_RUNTIME_DIR (mode 0700; the peer's user is checked on every
// connection), through which other copies find its windows and send or post to them.
#pragma once

#include <string>

#include "platform/win16/wintypes.h"

namespace kvwin {

// Makes this copy's windows reachable by other copies (the program start calls it once). False
// when the socket cannot be made; the copy then runs alone.
bool ListenForOtherCopies();
// Closes the socket (also done at process end).
void StopListening();

// The private folder of the sockets; empty when none can be made safely.
std::string IpcFolder();

// The most WM_COPYDATA bytes one message may carry between copies.
constexpr DWORD kMaxCopyDataBytes = 1u << 20;

namespace ipc {

// Operations on a window of another copy, for the USER functions (0 / FALSE when the copy does
// not answer).
enum class WindowOp : std::uint32_t {
    IsWindow = 1,
    IsIconic,
    ShowWindow,
    BringToTop,
    SetForeground,
    LastActivePopup,
    ClassName,
    Title,
};

HWND FindRemoteWindow(const char* className, const char* title);
LRESULT SendRemote(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostRemote(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT RemoteWindowOp(HWND hwnd, WindowOp op, std::int64_t arg);
std::string RemoteWindowText(HWND hwnd, WindowOp op);

}  // namespace ipc
}  // namespace kvwin
