// USER functions that the class library's windows answer: the system menu, capture, focus,
// window rectangles and a few metrics.
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>
#include <QWidget>

#include <cmath>
#include <map>
#include <set>

#include "platform/vcl/forms.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/messages.h"
#include "platform/win16/user.h"

namespace {

struct SystemMenuState {
    std::set<UINT> removed;
    std::set<UINT> grayed;
};

std::map<HWND, SystemMenuState>& SystemMenus()
{
    static std::map<HWND, SystemMenuState> menus;
    return menus;
}

// A system menu handle is its window's handle with a mark, so that it can never be 0.
constexpr HMENU kSystemMenuMark = HMENU(1) << 40;

HWND WindowOfSystemMenu(HMENU menu)
{
    return (menu & kSystemMenuMark) != 0 ? static_cast<HWND>(menu & 0xFFFFFFFFu) : 0;
}

void RefreshFrame(HWND hwnd)
{
    for (TForm* f : Screen->forms)
        if (f->HandleAllocated() && f->Handle() == hwnd)
            f->ApplyWindowFlags();
}

HWND captureWindow = 0;

}  // namespace

// GetSystemMenu: Windows gives the window menu (revert restores the standard one).
HMENU GetSystemMenu(HWND hwnd, BOOL revert)
{
    if (!IsWindow(hwnd))
        return 0;
    if (revert) {
        SystemMenus().erase(hwnd);
        RefreshFrame(hwnd);
        return 0;
    }
    return kSystemMenuMark | hwnd;
}

// DeleteMenu: removes the item; only system menus exist here, by command.
BOOL DeleteMenu(HMENU menu, UINT item, UINT)
{
    const HWND hwnd = WindowOfSystemMenu(menu);
    if (hwnd == 0)
        return FALSE;
    SystemMenus()[hwnd].removed.insert(item & 0xFFF0);
    RefreshFrame(hwnd);
    return TRUE;
}

// EnableMenuItem: answers the previous state (MF_GRAYED or MF_ENABLED), -1 for no such item.
UINT EnableMenuItem(HMENU menu, UINT item, UINT enable)
{
    const HWND hwnd = WindowOfSystemMenu(menu);
    if (hwnd == 0)
        return static_cast<UINT>(-1);
    auto& st = SystemMenus()[hwnd];
    const UINT cmd = item & 0xFFF0;
    const UINT old = st.grayed.count(cmd) ? MF_GRAYED : MF_ENABLED;
    if (enable & (MF_GRAYED | MF_DISABLED))
        st.grayed.insert(cmd);
    else
        st.grayed.erase(cmd);
    RefreshFrame(hwnd);
    return old;
}

namespace vcl {

bool SystemMenuHas(HWND hwnd, UINT command)
{
    auto it = SystemMenus().find(hwnd);
    return it == SystemMenus().end() || it->second.removed.count(command & 0xFFF0) == 0;
}

bool SystemMenuGrayed(HWND hwnd, UINT command)
{
    auto it = SystemMenus().find(hwnd);
    return it != SystemMenus().end() &&
           (it->second.grayed.count(command & 0xFFF0) != 0 ||
            it->second.removed.count(command & 0xFFF0) != 0);
}

}  // namespace vcl

UINT GetDoubleClickTime()
{
    return QGuiApplication::instance() ? static_cast<UINT>(QGuiApplication::styleHints()->mouseDoubleClickInterval())
                                       : 500;
}

// MulDiv: Windows rounds the 64-bit product's quotient to the nearest, halves away from zero.
int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const long long p = static_cast<long long>(a) * b;
    return static_cast<int>(std::llround(static_cast<double>(p) / c));
}

BOOL GetCursorPos(POINT* point)
{
    if (point == nullptr)
        return FALSE;
    const QPoint p = QCursor::pos();
    point->x = p.x();
    point->y = p.y();
    return TRUE;
}

// WindowFromPoint: the innermost window of the program under the point; 0 over other programs.
HWND WindowFromPoint(POINT point)
{
    if (QApplication::instance() == nullptr)
        return 0;
    for (QWidget* w = QApplication::widgetAt(point.x, point.y); w != nullptr; w = w->parentWidget())
        if (const HWND h = kvwin::HandleOfWidget(w); h != 0)
            return h;
    return 0;
}

// SetCapture: Qt grabs the mouse for the window's widget.
HWND SetCapture(HWND hwnd)
{
    const HWND old = captureWindow;
    if (QWidget* w = kvwin::WidgetOf(hwnd)) {
        if (w->isVisible())
            w->grabMouse();
        captureWindow = hwnd;
    }
    return old;
}

BOOL ReleaseCapture()
{
    if (QWidget* w = kvwin::WidgetOf(captureWindow))
        w->releaseMouse();
    captureWindow = 0;
    return TRUE;
}

HWND GetCapture()
{
    return captureWindow;
}

HWND GetFocus()
{
    QWidget* w = QApplication::instance() ? QApplication::focusWidget() : nullptr;
    for (; w != nullptr; w = w->parentWidget())
        if (const HWND h = kvwin::HandleOfWidget(w); h != 0)
            return h;
    return 0;
}

HWND SetFocus(HWND hwnd)
{
    const HWND old = GetFocus();
    if (QWidget* w = kvwin::WidgetOf(hwnd))
        w->setFocus(Qt::OtherFocusReason);
    return old;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL)
{
    QWidget* w = kvwin::WidgetOf(hwnd);
    if (w == nullptr)
        return FALSE;
    if (rect != nullptr)
        w->update(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    else
        w->update();
    return TRUE;
}

namespace {

const char* BarName(int bar) { return bar == SB_VERT ? "kv_vscroll" : "kv_hscroll"; }

// The bar's code for a step of the user; -1 for moves that only track the box.
int ScrollCodeOf(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: return static_cast<int>(SB_LINEDOWN);
    case QAbstractSlider::SliderSingleStepSub: return static_cast<int>(SB_LINEUP);
    case QAbstractSlider::SliderPageStepAdd: return static_cast<int>(SB_PAGEDOWN);
    case QAbstractSlider::SliderPageStepSub: return static_cast<int>(SB_PAGEUP);
    default: return -1;
    }
}

// Each bar along its edge; where both show, the horizontal one ends before the vertical one.
void PlaceBars(QWidget* w)
{
    auto* v = w->findChild<QScrollBar*>(BarName(SB_VERT), Qt::FindDirectChildrenOnly);
    auto* h = w->findChild<QScrollBar*>(BarName(SB_HORZ), Qt::FindDirectChildrenOnly);
    const int vThick = v != nullptr && !v->isHidden() ? v->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    const int hThick = h != nullptr && !h->isHidden() ? h->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    if (v != nullptr)
        v->setGeometry(w->width() - vThick, 0, vThick, w->height() - hThick);
    if (h != nullptr)
        h->setGeometry(0, w->height() - hThick, w->width() - vThick, hThick);
}

QScrollBar* BarOf(HWND hwnd, int bar, bool make)
{
    QWidget* w = kvwin::WidgetOf(hwnd);
    if (w == nullptr)
        return nullptr;
    auto* b = w->findChild<QScrollBar*>(BarName(bar), Qt::FindDirectChildrenOnly);
    if (b != nullptr || !make)
        return b;
    b = new QScrollBar(bar == SB_VERT ? Qt::Vertical : Qt::Horizontal, w);
    b->setObjectName(BarName(bar));
    b->setFocusPolicy(Qt::NoFocus);
    b->setSingleStep(1);
    b->setPageStep(1);
    b->hide();
    const UINT message = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
    // The window hears of the step after the bar moved itself, and then sets the true position.
    QObject::connect(b, &QAbstractSlider::actionTriggered, b, [hwnd, message](int action) {
        const int code = ScrollCodeOf(action);
        if (code >= 0)
            PostMessage(hwnd, message, static_cast<WPARAM>(code), 0);
    });
    QObject::connect(b, &QAbstractSlider::sliderReleased, b, [hwnd, message, b] {
        PostMessage(hwnd, message, SB_THUMBPOSITION, static_cast<LPARAM>(b->value()));
    });
    return b;
}

}  // namespace

void SetScrollRange(HWND hwnd, int bar, int minimum, int maximum, BOOL)
{
    QScrollBar* b = BarOf(hwnd, bar, true);
    if (b == nullptr)
        return;
    const QSignalBlocker quiet(b);
    b->setRange(minimum, std::max(minimum, maximum));
    b->setVisible(maximum > minimum);
    PlaceBars(b->parentWidget());
    if (maximum > minimum)
        b->raise();
}

int SetScrollPos(HWND hwnd, int bar, int position, BOOL)
{
    QScrollBar* b = BarOf(hwnd, bar, true);
    if (b == nullptr)
        return 0;
    const int old = b->value();
    const QSignalBlocker quiet(b);
    b->setValue(position < b->minimum() ? b->minimum() : position);
    return old;
}

int ScrollBarSpace(HWND hwnd, int bar)
{
    QScrollBar* b = BarOf(hwnd, bar, false);
    if (b == nullptr || b->isHidden())
        return 0;
    return bar == SB_VERT ? b->width() : b->height();
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT*, const RECT*)
{
    QWidget* w = kvwin::WidgetOf(hwnd);
    if (w == nullptr)
        return FALSE;
    // The window's own scroll bars stay where they are.
    QRect area = w->rect();
    area.setRight(area.right() - ScrollBarSpace(hwnd, SB_VERT));
    area.setBottom(area.bottom() - ScrollBarSpace(hwnd, SB_HORZ));
    if (std::abs(dy) >= area.height() || std::abs(dx) >= area.width())
        w->update();
    else
        w->scroll(dx, dy, area);
    return TRUE;
}

// GetWindowRect: a form's frame (its fixed frame around the client area), a control's box, on
// the screen.
BOOL GetWindowRect(HWND hwnd, RECT* rect)
{
    QWidget* w = kvwin::WidgetOf(hwnd);
    if (w == nullptr || rect == nullptr)
        return FALSE;
    if (w->isWindow()) {
        rect->left = w->x();
        rect->top = w->y();
        rect->right = w->x() + w->width() + 2 * FormFrameX;
        rect->bottom = w->y() + w->height() + FormCaptionY + FormFrameX;
        return TRUE;
    }
    const QPoint p = w->mapToGlobal(QPoint(0, 0));
    *rect = RECT{p.x(), p.y(), p.x() + w->width(), p.y() + w->height()};
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect)
{
    QWidget* w = kvwin::WidgetOf(hwnd);
    if (w == nullptr || rect == nullptr)
        return FALSE;
    *rect = RECT{0, 0, w->width(), w->height()};
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags)
{
    QWidget* w = kvwin::WidgetOf(hwnd);
    if (w == nullptr)
        return FALSE;
    if (after == HWND_TOPMOST && w->isWindow() && !(w->windowFlags() & Qt::WindowStaysOnTopHint))
        w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if ((flags & SWP_NOMOVE) == 0)
        w->move(x, y);
    if ((flags & SWP_NOSIZE) == 0)
        w->resize(cx, cy);
    if (flags & SWP_SHOWWINDOW) {
        if (flags & SWP_NOACTIVATE)
            w->setAttribute(Qt::WA_ShowWithoutActivating, true);
        w->show();
    }
    if (flags & SWP_HIDEWINDOW)
        w->hide();
    if ((flags & SWP_NOZORDER) == 0)
        w->raise();
    return TRUE;
}
