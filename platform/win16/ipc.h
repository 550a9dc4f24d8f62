// Messages between copies of the program of one user: each copy that listens owns a local socket
// in a private folder of $XDG_RUNTIME_DIR (mode 0700; the peer's user is checked on every
// connection), through which other copies find its windows and send or post to them.
//
// No pointer crosses from one copy to another. A message travels only when its parameters are
// plain numbers, or when this file knows what they point at and carries that by value:
// WM_COPYDATA's bytes, the text of WM_SETTEXT (and of WM_WININICHANGE, WM_DEVMODECHANGE), the
// text WM_GETTEXT answers. Every other system message is refused, and so is every message of the
// program's own (WM_USER and up) that the program has not declared a message of plain numbers
// with AllowBetweenCopies: the platform cannot know what its parameters are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/win16/wintypes.h"

namespace kvwin {

// Makes this copy's windows reachable by other copies (the program start calls it once). False
// when the socket cannot be made; the copy then runs alone.
bool ListenForOtherCopies();
// Closes the socket and every connection (also done at process end).
void StopListening();

// The private folder of the sockets; empty when none can be made safely.
std::string IpcFolder();

// The most WM_COPYDATA bytes one message may carry between copies.
constexpr DWORD kMaxCopyDataBytes = 1u << 20;

namespace ipc {

// Declares a message of the program's own (WM_USER and up) whose wParam and lParam are plain
// numbers, so that it may be sent and posted between copies. Both the sending and the receiving
// copy declare it (the program start does, before it looks for another copy).
void AllowBetweenCopies(UINT message);
// Forgets every declaration (tests start from none).
void ForgetAllowedMessages();

// How a message's parameters travel between copies.
enum class Carriage {
    Values,    // plain numbers
    InText,    // lParam: a zero-terminated text (or null), carried by value
    OutText,   // WM_GETTEXT: wParam the room, lParam the buffer; the text comes back by value
    CopyData,  // lParam: a COPYDATASTRUCT, its bytes carried by value
    Refused,   // a pointer or a handle of this copy that means nothing in another
};
Carriage CarriageOf(UINT message);

// The most remote windows this copy keeps handles for; the least recently used goes first.
constexpr std::size_t kMaxRemoteWindows = 64;
// How many remote windows this copy has handles for now (for tests).
std::size_t RemoteWindowsKnown();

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

// The records on the socket. One connection carries one request (the header, then payloadSize
// bytes) and its reply (the header, then textSize bytes).
namespace wire {

constexpr std::uint32_t kMagic = 0x3257564B;  // "KVW2"
// The most text bytes a reply or a text parameter carries.
constexpr std::uint32_t kMaxText = 4096;
// The most payload bytes a request may announce: WM_COPYDATA's bytes, or a class and a title.
constexpr std::uint32_t kMaxPayload = kMaxCopyDataBytes + 2 * kMaxText + 2;

enum class Op : std::uint32_t { Find = 1, Send, Post, Window };

struct Request {
    std::uint32_t magic = kMagic;
    Op op = Op::Find;
    std::uint32_t reserved0 = 0;
    std::uint32_t hwnd = 0;
    std::uint32_t message = 0;
    std::uint32_t windowOp = 0;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;
    std::uint32_t hasData = 0;  // WM_COPYDATA: lpData not null; a text parameter: not null
    std::uint32_t copyDwData = 0;
    std::uint32_t payloadSize = 0;  // bytes after the header
    std::uint32_t reserved1 = 0;
};

struct Reply {
    std::uint32_t magic = kMagic;
    std::uint32_t ok = 0;
    std::int64_t result = 0;
    std::uint32_t textSize = 0;
    std::uint32_t reserved = 0;
};

}  // namespace wire

}  // namespace ipc
}  // namespace kvwin
