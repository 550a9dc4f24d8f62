// USER window functions: the program's window table. A window handle is a small number; each
// window has a class name, a title, a message procedure and, when the class library made it, the
// Qt widget that shows it. Windows of other copies of the program are reached through handles
// that FindWindow hands out for them (see ipc.h).
#pragma once

#include <functional>

#include "platform/win16/wintypes.h"

class QWidget;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct WNDCLASS {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = 0;
    HANDLE hIcon = 0;
    HANDLE hCursor = 0;
    HANDLE hbrBackground = 0;
    LPCSTR lpszMenuName = nullptr;
    LPCSTR lpszClassName = nullptr;
};

// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWDEFAULT = 10;

// Window styles the program tests or sets.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;

// GetWindowLong indexes.
constexpr int GWL_WNDPROC = -4;
constexpr int GWL_HINSTANCE = -6;
constexpr int GWL_HWNDPARENT = -8;
constexpr int GWL_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWL_USERDATA = -21;

// ---- exported functions ----

ATOM RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(LPCSTR className, HINSTANCE instance);

HWND CreateWindow(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                    LPVOID param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);

// FindWindow: a top-level window of that class and title (nil = any, both compared ignoring
// case), first in this process, then in the other running copies of the program of this user.
HWND FindWindow(LPCSTR className, LPCSTR title);

// EnumWindows: hands each top-level window of this process to the callback, the one on top of the
// z-order first (a window comes on top when it is made, brought to the top or activated), until
// the callback answers FALSE. Other copies' windows are not listed (FindWindow reaches them).
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
BOOL EnumWindows(WNDENUMPROC callback, LPARAM lParam);

int GetClassName(HWND hwnd, LPSTR buffer, int size);
int GetWindowText(HWND hwnd, LPSTR buffer, int size);
int GetWindowTextLength(HWND hwnd);
BOOL SetWindowText(HWND hwnd, LPCSTR text);
HWND GetParent(HWND hwnd);

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

LONG GetWindowLong(HWND hwnd, int index);
LONG SetWindowLong(HWND hwnd, int index, LONG value);
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);

BOOL ShowWindow(HWND hwnd, int command);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
BOOL SetForegroundWindow(HWND hwnd);
BOOL BringWindowToTop(HWND hwnd);
HWND GetLastActivePopup(HWND hwnd);
HWND GetActiveWindow();
HWND SetActiveWindow(HWND hwnd);
HWND GetDesktopWindow();

namespace kvwin {

// A message procedure as the class library keeps it: an object's method bound to its window.
using WindowProcedure = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// Creates a window of the class library: class name, title and procedure given directly (no
// RegisterClass needed); the widget, when given, is what ShowWindow and friends act on.
HWND CreateHandle(const char* className, const char* title, WindowProcedure procedure,
                  HWND parent = 0, QWidget* widget = nullptr);

// Replaces a window's procedure and returns the one it had (subclassing, as the class library
// does when it hooks a window).
WindowProcedure SetWindowProcedure(HWND hwnd, WindowProcedure procedure);

void AttachWidget(HWND hwnd, QWidget* widget);
QWidget* WidgetOf(HWND hwnd);
HWND HandleOfWidget(const QWidget* widget);

// Marks the window the user works in (the class library calls this when a form activates).
void SetActiveHandle(HWND hwnd);
// The window the program activated last: the desktop may not have confirmed it yet.
HWND LastActivatedHandle();

// A handle that stands for a window of another copy of the program.
bool IsRemoteWindow(HWND hwnd);

// Windows gives the activation back to the window that had it (else to the owner) when a message
// box or a dialog's modal loop ends; without a window manager nobody else would, and the keys that
// follow would reach no control. Held while such a loop runs.
class ModalActivationKeeper {
public:
    explicit ModalActivationKeeper(HWND owner);
    ~ModalActivationKeeper();
    ModalActivationKeeper(const ModalActivationKeeper&) = delete;
    ModalActivationKeeper& operator=(const ModalActivationKeeper&) = delete;

private:
    HWND before_;
    HWND owner_;
};

}  // namespace kvwin
