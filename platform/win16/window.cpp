// USER windows: the table of the program's windows and what the program asks of them.
#include "platform/win16/user.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <map>
#include <strings.h>
#include <vector>

#include "platform/host/globalreset.h"
#include "platform/win16/codepage.h"
#include "platform/win16/ipc.h"
#include "platform/win16/messages.h"
#include "platform/win16/userstate.h"

// ---- the table ----

namespace kvwin::detail {
namespace {

struct Table {
    std::map<HWND, WindowRecord> windows;
    std::vector<WNDCLASS> classes;
    std::vector<std::string> classNames;
    HWND nextHandle = 1;
    HWND active = 0;
    std::uint64_t topZOrder = 0;
};

Table& TheTable()
{
    static Table table;
    return table;
}

bool SameText(const char* a, const std::string& b)
{
    return strcasecmp(a, b.c_str()) == 0;
}

const WNDCLASS* FindClass(const char* name, std::string* registeredName = nullptr)
{
    Table& t = TheTable();
    for (size_t i = 0; i < t.classes.size(); ++i) {
        if (SameText(name, t.classNames[i])) {
            if (registeredName != nullptr)
                *registeredName = t.classNames[i];
            return &t.classes[i];
        }
    }
    return nullptr;
}

// Handles stay small and are not reused soon, so a stale handle does not reach a new window.
HWND NewHandle()
{
    Table& t = TheTable();
    while (t.windows.count(t.nextHandle) != 0 || t.nextHandle == 0 ||
           (t.nextHandle & kRemoteBit) != 0)
        t.nextHandle = (t.nextHandle + 1) & ~kRemoteBit;
    return t.nextHandle++;
}

// A text into a buffer of size bytes, cut at a whole character.
int CopyText(const std::string& text, LPSTR buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return 0;
    const int n = static_cast<int>(Utf8FittingLength(text, static_cast<size_t>(size - 1)));
    std::memcpy(buffer, text.data(), static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

// A window that is no child: the desktop is its parent (an owned popup is top-level too).
bool IsTopLevel(const WindowRecord& r)
{
    return r.parent == 0 || (r.style & WS_CHILD) == 0;
}

// Puts a window on top of the z-order.
void RaiseInZOrder(WindowRecord& r)
{
    r.zOrder = ++TheTable().topZOrder;
}

}  // namespace

WindowRecord* FindRecord(HWND hwnd)
{
    auto& w = TheTable().windows;
    auto it = w.find(hwnd);
    return it == w.end() ? nullptr : &it->second;
}

LRESULT CallProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowRecord* r = FindRecord(hwnd);
    if (r == nullptr)
        return 0;
    // A copy: the procedure may destroy its own window while it runs.
    if (r->procedure) {
        WindowProcedure proc = r->procedure;
        return proc(hwnd, message, wParam, lParam);
    }
    if (r->classProc != nullptr)
        return r->classProc(hwnd, message, wParam, lParam);
    return DefWindowProc(hwnd, message, wParam, lParam);
}

HWND FindLocalWindow(const char* className, const char* title)
{
    for (auto& [hwnd, r] : TheTable().windows) {
        if (!IsTopLevel(r))
            continue;
        if (className != nullptr && !SameText(className, r.className))
            continue;
        if (title != nullptr && !SameText(title, r.title))
            continue;
        return hwnd;
    }
    return 0;
}

}  // namespace kvwin::detail

using kvwin::detail::FindRecord;
using kvwin::detail::kRemoteBit;
using kvwin::detail::TheTable;
using kvwin::detail::WindowRecord;

namespace {

HWND MakeWindow(WindowRecord record, LPVOID param)
{
    const HWND hwnd = kvwin::detail::NewHandle();
    const bool visible = (record.style & WS_VISIBLE) != 0;
    kvwin::detail::RaiseInZOrder(record);
    TheTable().windows.emplace(hwnd, std::move(record));
    if (kvwin::detail::CallProcedure(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(param)) == -1) {
        DestroyWindow(hwnd);
        return 0;
    }
    if (visible)
        ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

// Qt's window state for the flags the program reads, when a widget shows the window.
// Back to a fresh process's table: the windows made from registered classes go (the forms'
// windows belong to their form objects, which destroy them), then the classes themselves.
void ResetWindowTable()
{
    std::vector<HWND> left;
    for (auto& [h, r] : TheTable().windows)
        if (r.classProc != nullptr && r.parent == 0)
            left.push_back(h);
    for (HWND h : left)
        DestroyWindow(h);
    auto& t = TheTable();
    t.classes.clear();
    t.classNames.clear();
    t.active = 0;
}

const kvhost::GlobalReset kWindowResetRegistered(
    kvhost::ResetStage::Platform, &ResetWindowTable);

void SyncFromWidget(WindowRecord& r)
{
    if (r.widget.isNull())
        return;
    r.visible = r.widget->isVisible();
    r.iconic = r.widget->isMinimized();
    r.zoomed = r.widget->isMaximized();
    r.enabled = r.widget->isEnabled();
}

}  // namespace

// ---- exported functions ----

// RegisterClass: Windows keeps the class for CreateWindow by name; here the same, ignoring the
// instance (one program per process). A second registration of a name fails.
ATOM RegisterClass(const WNDCLASS* wc)
{
    if (wc == nullptr || wc->lpszClassName == nullptr || kvwin::detail::FindClass(wc->lpszClassName))
        return 0;
    auto& t = TheTable();
    t.classes.push_back(*wc);
    t.classNames.emplace_back(wc->lpszClassName);
    t.classes.back().lpszClassName = nullptr;
    return static_cast<ATOM>(0xC000 + t.classes.size() - 1);
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE)
{
    auto& t = TheTable();
    for (size_t i = 0; className != nullptr && i < t.classes.size(); ++i) {
        if (kvwin::detail::SameText(className, t.classNames[i])) {
            t.classes.erase(t.classes.begin() + static_cast<long>(i));
            t.classNames.erase(t.classNames.begin() + static_cast<long>(i));
            return TRUE;
        }
    }
    return FALSE;
}

// CreateWindow: makes the window of a registered class and sends WM_CREATE (lParam = the
// creation parameter here, not a CREATESTRUCT); a -1 answer destroys it again.
HWND CreateWindow(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    return CreateWindowEx(0, className, title, style, x, y, width, height, parent, menu, instance,
                          param);
}

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int, int, int,
                    int, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    WindowRecord r;
    const WNDCLASS* wc = className ? kvwin::detail::FindClass(className, &r.className) : nullptr;
    if (wc == nullptr)
        return 0;
    r.title = title ? title : "";
    r.classProc = wc->lpfnWndProc;
    r.parent = parent;
    r.style = style;
    r.exStyle = exStyle;
    r.id = static_cast<LONG>(menu);
    r.instance = instance;
    return MakeWindow(std::move(r), param);
}

// DestroyWindow: WM_DESTROY to the window, then its children go, its timers stop.
BOOL DestroyWindow(HWND hwnd)
{
    if (FindRecord(hwnd) == nullptr)
        return FALSE;
    kvwin::detail::CallProcedure(hwnd, WM_DESTROY, 0, 0);
    std::vector<HWND> children;
    for (auto& [h, r] : TheTable().windows)
        if (r.parent == hwnd)
            children.push_back(h);
    for (HWND child : children)
        DestroyWindow(child);
    kvwin::detail::CallProcedure(hwnd, WM_NCDESTROY, 0, 0);
    kvwin::detail::KillWindowTimers(hwnd);
    TheTable().windows.erase(hwnd);
    if (TheTable().active == hwnd)
        TheTable().active = 0;
    return TRUE;
}

BOOL IsWindow(HWND hwnd)
{
    if (kvwin::IsRemoteWindow(hwnd))
        return kvwin::ipc::RemoteWindowOp(hwnd, kvwin::ipc::WindowOp::IsWindow, 0) != 0;
    return FindRecord(hwnd) != nullptr;
}

HWND FindWindow(LPCSTR className, LPCSTR title)
{
    const HWND local = kvwin::detail::FindLocalWindow(className, title);
    return local != 0 ? local : kvwin::ipc::FindRemoteWindow(className, title);
}

BOOL EnumWindows(WNDENUMPROC callback, LPARAM lParam)
{
    if (callback == nullptr)
        return FALSE;
    std::vector<std::pair<std::uint64_t, HWND>> order;
    for (auto& [h, r] : TheTable().windows)
        if (kvwin::detail::IsTopLevel(r))
            order.emplace_back(r.zOrder, h);
    std::sort(order.rbegin(), order.rend());
    // The callback may destroy windows: one that has gone meanwhile is not handed out.
    for (const auto& [z, h] : order)
        if (FindRecord(h) != nullptr && !callback(h, lParam))
            break;
    return TRUE;
}

int GetClassName(HWND hwnd, LPSTR buffer, int size)
{
    if (kvwin::IsRemoteWindow(hwnd))
        return kvwin::detail::CopyText(
            kvwin::ipc::RemoteWindowText(hwnd, kvwin::ipc::WindowOp::ClassName), buffer, size);
    const WindowRecord* r = FindRecord(hwnd);
    return r ? kvwin::detail::CopyText(r->className, buffer, size) : 0;
}

// GetWindowText: Windows sends WM_GETTEXT; the table holds the text, which is what that does.
int GetWindowText(HWND hwnd, LPSTR buffer, int size)
{
    if (kvwin::IsRemoteWindow(hwnd))
        return kvwin::detail::CopyText(
            kvwin::ipc::RemoteWindowText(hwnd, kvwin::ipc::WindowOp::Title), buffer, size);
    const WindowRecord* r = FindRecord(hwnd);
    return r ? kvwin::detail::CopyText(r->title, buffer, size) : 0;
}

int GetWindowTextLength(HWND hwnd)
{
    const WindowRecord* r = FindRecord(hwnd);
    return r ? static_cast<int>(r->title.size()) : 0;
}

BOOL SetWindowText(HWND hwnd, LPCSTR text)
{
    WindowRecord* r = FindRecord(hwnd);
    if (r == nullptr)
        return FALSE;
    r->title = text ? text : "";
    if (!r->widget.isNull() && r->widget->isWindow())
        r->widget->setWindowTitle(QString::fromStdString(r->title));
    return TRUE;
}

HWND GetParent(HWND hwnd)
{
    const WindowRecord* r = FindRecord(hwnd);
    return r ? r->parent : 0;
}

// DefWindowProc: closing destroys the window (the system menu's Close sends WM_CLOSE first); the
// text messages read and write the title.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SYSCOMMAND:
        // The low four bits of a system command are the system's own.
        if ((wParam & 0xFFF0) == SC_CLOSE)
            SendMessage(hwnd, WM_CLOSE, 0, 0);
        return 0;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SETTEXT:
        return SetWindowText(hwnd, reinterpret_cast<LPCSTR>(lParam));
    case WM_GETTEXT:
        return GetWindowText(hwnd, reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH:
        return GetWindowTextLength(hwnd);
    case WM_QUERYENDSESSION:
        return TRUE;
    default:
        return 0;
    }
}

LONG GetWindowLong(HWND hwnd, int index)
{
    return static_cast<LONG>(GetWindowLongPtr(hwnd, index));
}

LONG SetWindowLong(HWND hwnd, int index, LONG value)
{
    return static_cast<LONG>(SetWindowLongPtr(hwnd, index, value));
}

// GetWindowLongPtr: GWL_WNDPROC answers the class procedure only; a procedure object set with
// kvwin::SetWindowProcedure has no function address.
LONG_PTR GetWindowLongPtr(HWND hwnd, int index)
{
    WindowRecord* r = FindRecord(hwnd);
    if (r == nullptr)
        return 0;
    SyncFromWidget(*r);
    switch (index) {
    case GWL_STYLE:
        return static_cast<LONG_PTR>((r->style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE |
                                                   WS_DISABLED)) |
                                     (r->visible ? WS_VISIBLE : 0) | (r->iconic ? WS_MINIMIZE : 0) |
                                     (r->zoomed ? WS_MAXIMIZE : 0) | (r->enabled ? 0 : WS_DISABLED));
    case GWL_EXSTYLE:
        return r->exStyle;
    case GWL_ID:
        return r->id;
    case GWL_USERDATA:
        return r->userData;
    case GWL_HWNDPARENT:
        return r->parent;
    case GWL_HINSTANCE:
        return static_cast<LONG_PTR>(r->instance);
    case GWL_WNDPROC:
        return reinterpret_cast<LONG_PTR>(r->classProc);
    default:
        return 0;
    }
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value)
{
    WindowRecord* r = FindRecord(hwnd);
    if (r == nullptr)
        return 0;
    const LONG_PTR old = GetWindowLongPtr(hwnd, index);
    switch (index) {
    case GWL_STYLE:
        r->style = static_cast<DWORD>(value);
        break;
    case GWL_EXSTYLE:
        r->exStyle = static_cast<DWORD>(value);
        break;
    case GWL_ID:
        r->id = static_cast<LONG>(value);
        break;
    case GWL_USERDATA:
        r->userData = value;
        break;
    case GWL_HWNDPARENT:
        r->parent = static_cast<HWND>(value);
        break;
    case GWL_WNDPROC:
        r->classProc = reinterpret_cast<WNDPROC>(value);
        r->procedure = nullptr;
        break;
    default:
        return 0;
    }
    return old;
}

// ShowWindow: acts on the widget when the window has one; answers whether it was visible.
BOOL ShowWindow(HWND hwnd, int command)
{
    if (kvwin::IsRemoteWindow(hwnd))
        return static_cast<BOOL>(
            kvwin::ipc::RemoteWindowOp(hwnd, kvwin::ipc::WindowOp::ShowWindow, command));
    WindowRecord* r = FindRecord(hwnd);
    if (r == nullptr)
        return FALSE;
    SyncFromWidget(*r);
    const BOOL wasVisible = r->visible ? TRUE : FALSE;
    QWidget* w = r->widget.data();
    switch (command) {
    case SW_HIDE:
        r->visible = false;
        if (w) w->hide();
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        r->visible = true;
        r->iconic = true;
        if (w) w->showMinimized();
        break;
    case SW_SHOWMAXIMIZED:
        r->visible = true;
        r->iconic = false;
        r->zoomed = true;
        if (w) w->showMaximized();
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        r->visible = true;
        r->iconic = false;
        r->zoomed = false;
        if (w) w->showNormal();
        break;
    default:
        r->visible = true;
        if (w) w->show();
        break;
    }
    kvwin::detail::CallProcedure(hwnd, WM_SHOWWINDOW, command != SW_HIDE, 0);
    return wasVisible;
}

BOOL IsIconic(HWND hwnd)
{
    if (kvwin::IsRemoteWindow(hwnd))
        return static_cast<BOOL>(kvwin::ipc::RemoteWindowOp(hwnd, kvwin::ipc::WindowOp::IsIconic, 0));
    WindowRecord* r = FindRecord(hwnd);
    if (r) SyncFromWidget(*r);
    return r && r->iconic;
}

BOOL IsZoomed(HWND hwnd)
{
    WindowRecord* r = FindRecord(hwnd);
    if (r) SyncFromWidget(*r);
    return r && r->zoomed;
}

BOOL IsWindowVisible(HWND hwnd)
{
    WindowRecord* r = FindRecord(hwnd);
    if (r) SyncFromWidget(*r);
    return r && r->visible;
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    WindowRecord* r = FindRecord(hwnd);
    if (r == nullptr)
        return FALSE;
    SyncFromWidget(*r);
    const BOOL wasDisabled = r->enabled ? FALSE : TRUE;
    r->enabled = enable != FALSE;
    if (!r->widget.isNull())
        r->widget->setEnabled(r->enabled);
    if (wasDisabled == (enable != FALSE))
        kvwin::detail::CallProcedure(hwnd, WM_ENABLE, enable != FALSE, 0);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    WindowRecord* r = FindRecord(hwnd);
    if (r) SyncFromWidget(*r);
    return r && r->enabled;
}

// SetForegroundWindow / BringWindowToTop: raise and activate the widget; the desktop decides
// whether a window of another program may take the focus.
BOOL SetForegroundWindow(HWND hwnd)
{
    if (kvwin::IsRemoteWindow(hwnd))
        return static_cast<BOOL>(
            kvwin::ipc::RemoteWindowOp(hwnd, kvwin::ipc::WindowOp::SetForeground, 0));
    WindowRecord* r = FindRecord(hwnd);
    if (r == nullptr)
        return FALSE;
    if (!r->widget.isNull()) {
        r->widget->raise();
        r->widget->activateWindow();
    }
    kvwin::detail::RaiseInZOrder(*r);
    TheTable().active = hwnd;
    return TRUE;
}

BOOL BringWindowToTop(HWND hwnd)
{
    if (kvwin::IsRemoteWindow(hwnd))
        return static_cast<BOOL>(
            kvwin::ipc::RemoteWindowOp(hwnd, kvwin::ipc::WindowOp::BringToTop, 0));
    return SetForegroundWindow(hwnd);
}

// GetLastActivePopup: the popup of the window that was active last, else the window itself.
HWND GetLastActivePopup(HWND hwnd)
{
    if (kvwin::IsRemoteWindow(hwnd))
        return static_cast<HWND>(
            kvwin::ipc::RemoteWindowOp(hwnd, kvwin::ipc::WindowOp::LastActivePopup, 0));
    const WindowRecord* r = FindRecord(hwnd);
    if (r == nullptr)
        return 0;
    return (r->lastActivePopup != 0 && FindRecord(r->lastActivePopup)) ? r->lastActivePopup : hwnd;
}

HWND GetActiveWindow()
{
    const QWidget* w = QApplication::instance() ? QApplication::activeWindow() : nullptr;
    const HWND fromQt = w ? kvwin::HandleOfWidget(w) : 0;
    return fromQt != 0 ? fromQt : TheTable().active;
}

HWND SetActiveWindow(HWND hwnd)
{
    const HWND old = GetActiveWindow();
    SetForegroundWindow(hwnd);
    return old;
}

// GetDesktopWindow: there is no desktop window in the table; 0 stands for it.
HWND GetDesktopWindow()
{
    return 0;
}

// ---- the class library's side ----

namespace kvwin {

HWND CreateHandle(const char* className, const char* title, WindowProcedure procedure,
                  HWND parent, QWidget* widget)
{
    WindowRecord r;
    r.className = className ? className : "";
    r.title = title ? title : "";
    r.procedure = std::move(procedure);
    r.parent = parent;
    r.style = parent != 0 ? WS_CHILD : WS_OVERLAPPED;
    r.widget = widget;
    return MakeWindow(std::move(r), nullptr);
}

WindowProcedure SetWindowProcedure(HWND hwnd, WindowProcedure procedure)
{
    WindowRecord* r = FindRecord(hwnd);
    if (r == nullptr)
        return nullptr;
    WindowProcedure old = r->procedure;
    if (!old && r->classProc != nullptr) {
        WNDPROC cp = r->classProc;
        old = [cp](HWND h, UINT m, WPARAM w, LPARAM l) { return cp(h, m, w, l); };
    }
    r->procedure = std::move(procedure);
    return old;
}

void AttachWidget(HWND hwnd, QWidget* widget)
{
    if (WindowRecord* r = FindRecord(hwnd))
        r->widget = widget;
}

QWidget* WidgetOf(HWND hwnd)
{
    WindowRecord* r = FindRecord(hwnd);
    return r ? r->widget.data() : nullptr;
}

HWND HandleOfWidget(const QWidget* widget)
{
    if (widget == nullptr)
        return 0;
    for (auto& [h, r] : TheTable().windows)
        if (r.widget.data() == widget)
            return h;
    return 0;
}

void SetActiveHandle(HWND hwnd)
{
    auto& t = TheTable();
    t.active = hwnd;
    if (WindowRecord* r = FindRecord(hwnd))
        detail::RaiseInZOrder(*r);
    // The owner chain remembers its popup, for GetLastActivePopup.
    for (HWND p = GetParent(hwnd); p != 0; p = GetParent(p))
        if (WindowRecord* r = FindRecord(p))
            r->lastActivePopup = hwnd;
}

HWND LastActivatedHandle()
{
    return TheTable().active;
}

bool IsRemoteWindow(HWND hwnd)
{
    return (hwnd & detail::kRemoteBit) != 0;
}

namespace {

// The window a window belongs to, when it is shown and takes input; nullptr otherwise.
QWidget* ActivatableWindowOf(HWND hwnd)
{
    QWidget* w = hwnd != 0 && !IsRemoteWindow(hwnd) ? WidgetOf(hwnd) : nullptr;
    w = w != nullptr ? w->window() : nullptr;
    return w != nullptr && w->isVisible() && w->isEnabled() ? w : nullptr;
}

}  // namespace

ModalActivationKeeper::ModalActivationKeeper(HWND owner) : before_(GetActiveWindow()), owner_(owner) {}

ModalActivationKeeper::~ModalActivationKeeper()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    QWidget* next = ActivatableWindowOf(before_);
    if (next == nullptr)
        next = ActivatableWindowOf(owner_);
    if (next == nullptr)
        return;
    if (const HWND h = HandleOfWidget(next); h != 0)
        SetActiveWindow(h);
    else
        next->activateWindow();
}

}  // namespace kvwin
