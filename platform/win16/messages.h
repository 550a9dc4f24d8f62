// USER message functions: the one message queue of the program's thread, sent and posted
// messages, and the loop functions the program calls where it pumps messages itself.
//
// The queue lives beside Qt's event loop: PostMessage wakes the Qt loop, which dispatches posted
// messages and due timers when it gets control (the class library's message loop); PeekMessage
// and GetMessage look at the same queue and let Qt process its own events while they wait.
#pragma once

#include <functional>

#include "platform/win16/wintypes.h"

// ---- message numbers ----

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUERYENDSESSION = 0x0011;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_QUERYOPEN = 0x0013;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
constexpr UINT WM_ENDSESSION = 0x0016;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_WININICHANGE = 0x001A;
constexpr UINT WM_DEVMODECHANGE = 0x001B;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_FONTCHANGE = 0x001D;
constexpr UINT WM_TIMECHANGE = 0x001E;
constexpr UINT WM_CANCELMODE = 0x001F;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_MOUSEACTIVATE = 0x0021;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_MEASUREITEM = 0x002C;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_QUERYDRAGICON = 0x0037;
constexpr UINT WM_COPYDATA = 0x004A;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_INITMENU = 0x0116;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_MENUSELECT = 0x011F;
constexpr UINT WM_MENUCHAR = 0x0120;
constexpr UINT WM_ENTERIDLE = 0x0121;
constexpr UINT WM_MOUSEFIRST = 0x0200;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSELAST = 0x0209;
constexpr UINT WM_KEYFIRST = 0x0100;
constexpr UINT WM_KEYLAST = 0x0108;
constexpr UINT WM_DEVICECHANGE = 0x0219;
constexpr UINT WM_DROPFILES = 0x0233;
constexpr UINT WM_USER = 0x0400;

// WM_SYSCOMMAND values.
constexpr WPARAM SC_SIZE = 0xF000;
constexpr WPARAM SC_MOVE = 0xF010;
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_RESTORE = 0xF120;

// PeekMessage flags.
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;

// ---- records ----

struct MSG {
    HWND hwnd = 0;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    POINT pt;
};

// WM_COPYDATA's record: lpData holds cbData bytes that the receiver may read during the call.
struct COPYDATASTRUCT {
    DWORD dwData = 0;
    DWORD cbData = 0;
    LPVOID lpData = nullptr;
};

// ---- exported functions ----

// SendMessage: calls the window's procedure at once and returns its answer. For a window of
// another copy of the program the message travels over the local socket; only messages whose
// parameters are plain numbers, and WM_COPYDATA with its data, can travel.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// PostMessage: queues the message and returns at once; hwnd 0 posts to the thread itself.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// PeekMessage: looks for a posted message (then a due timer) for hwnd (0 = any) in the range
// [first, last] (both 0 = all); PM_REMOVE takes it from the queue.
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT flags);

// GetMessage: waits for a message as PeekMessage would remove it; FALSE for WM_QUIT.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last);

// TranslateMessage: Windows makes WM_CHAR from key messages; Qt delivers the characters itself
// here, so this only answers whether the message was a key message.
BOOL TranslateMessage(const MSG* msg);

// DispatchMessage: hands a message to its window's procedure, or a WM_TIMER with a callback to
// that callback.
LRESULT DispatchMessage(const MSG* msg);

// PostQuitMessage: posts WM_QUIT; when the Qt loop runs it ends with that exit code.
void PostQuitMessage(int exitCode);

namespace kvwin {

// The application message filter of the class library (Application.OnMessage): sees each posted
// message before it is dispatched by the main loop; true = handled, not dispatched.
using MessageFilter = std::function<bool(MSG&)>;
void SetMessageFilter(MessageFilter filter);
// Input the desktop delivers straight to a control (key presses and releases) passes the same
// filter first, as on Windows, where it came through the queue; true = handled.
bool FilterInputMessage(MSG& message);

// One round of the class library's ProcessMessages: lets Qt handle its pending events, then
// dispatches every posted message and due timer through the filter. Returns FALSE after WM_QUIT.
BOOL ProcessMessages();

// Whether WM_QUIT was taken from the queue, and its exit code.
bool QuitReceived();
int QuitExitCode();

// Drops every posted message and timer state; for tests that need an empty queue.
void ResetMessageQueueForTests();

}  // namespace kvwin
