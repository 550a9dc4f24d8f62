/*
 * Answers Win32 window calls (placement, client-to-screen, flashing, exit) with Qt widgets, and
 * runs popup menus built from a list of TrackItem. SetWindowPlacement turns a frame rectangle into
 * a client one and stores it as a widget property; GetWindowPlacement reads that back through
 * NormalClientOf while the window is maximised or minimised, and adds the frame again. TrackPopup
 * gets its choice either from an installed hook or from a QMenu, then returns the command or posts
 * it to the owner.
 */
#include "platform/vcl/placement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include "platform/vcl/forms.h"
#include "platform/vcl/menus.h"
#include "platform/win16/messages.h"
#include "platform/win16/user.h"

namespace {

kvwin::TrackPopupHook trackHook;

// The frame rectangle of a client geometry, with the forms' fixed frame metrics.
RECT FrameOf(const QRect& client)
{
    // The corner stays as it is and only the far edges grow: a 400 by 300 client at (100, 50)
    // gives right = 500 + 2 * FormFrameX and bottom = 350 + FormCaptionY + FormFrameX.
    // SetWindowPlacement subtracts the same amounts, so the two must change together.
    RECT r;
    r.left = client.x();
    r.top = client.y();
    r.right = client.x() + client.width() + 2 * FormFrameX;
    r.bottom = client.y() + client.height() + FormCaptionY + FormFrameX;
    return r;
}

// The rectangle SetWindowPlacement gave, kept while the window is maximised or minimised: the
// desktop's own record of it may differ by its frame.
constexpr const char* kNormalProperty = "kvNormalClient";

QRect NormalClientOf(QWidget* w)
{
    if (!w->isMaximized() && !w->isMinimized())
        return QRect(w->pos(), w->size());
    // The kept rectangle holds while the desktop's record still has its size; a window the user
    // resized since then reports the desktop's record.
    const QVariant kept = w->property(kNormalProperty);
    const QRect normal = w->normalGeometry();
    // Only sizes are compared, since the positions may differ by the frame. A kept 400 by 300 wins
    // over a record of 400 by 300 elsewhere, but loses to one of 500 by 300.
    if (kept.isValid() && (!normal.isValid() || normal.size() == kept.toRect().size()))
        return kept.toRect();
    if (normal.isValid())
        return normal;
    return QRect(w->pos(), w->size());
}

}  // namespace

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement)
{
    QWidget* w = kvwin::WidgetOf(hwnd);
    if (w == nullptr || placement == nullptr)
        return FALSE;
    placement->flags = 0;
    placement->ptMinPosition = {-1, -1};
    placement->ptMaxPosition = {-1, -1};
    placement->rcNormalPosition = FrameOf(NormalClientOf(w));
    // Minimised is tested first because a window can hold both states, as WPF_RESTORETOMAXIMIZED
    // sets them below.
    if (w->isMinimized())
        placement->showCmd = SW_SHOWMINIMIZED;
    else if (w->isMaximized())
        placement->showCmd = SW_SHOWMAXIMIZED;
    else
        placement->showCmd = SW_SHOWNORMAL;
    return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement)
{
    QWidget* w = kvwin::WidgetOf(hwnd);
    if (w == nullptr || placement == nullptr)
        return FALSE;
    const RECT& r = placement->rcNormalPosition;
    // A rectangle smaller than the frame gives a size of 0, not a negative one.
    const int width = std::max<LONG>(0, r.right - r.left - 2 * FormFrameX);
    const int height = std::max<LONG>(0, r.bottom - r.top - FormCaptionY - FormFrameX);
    // Read before the state is reset below, as the SW_HIDE case needs the earlier state.
    const bool wasMaximized = w->isMaximized();
    // Back to the normal state first, so that the move and resize apply to the normal geometry.
    if (wasMaximized || w->isMinimized())
        w->setWindowState(Qt::WindowNoState);
    w->move(r.left, r.top);
    w->resize(width, height);
    w->setProperty(kNormalProperty, QRect(r.left, r.top, width, height));
    switch (placement->showCmd) {
    case SW_HIDE:
        // The window is not shown by this call; a maximised one stays maximised.
        if (wasMaximized)
            w->setWindowState(Qt::WindowMaximized);
        break;
    case SW_SHOWMAXIMIZED:
        w->showMaximized();
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        // With both states set, restoring the minimised window brings it back maximised.
        if ((placement->flags & WPF_RESTORETOMAXIMIZED) != 0)
            w->setWindowState(Qt::WindowMaximized | Qt::WindowMinimized);
        else
            w->setWindowState(Qt::WindowMinimized);
        // showMinimized would also show a hidden window, so a hidden one only has its state set.
        if (w->isVisible())
            w->showMinimized();
        break;
    default:
        w->showNormal();
        break;
    }
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point)
{
    QWidget* w = kvwin::WidgetOf(hwnd);
    if (w == nullptr || point == nullptr)
        return FALSE;
    const QPoint g = w->mapToGlobal(QPoint(point->x, point->y));
    point->x = g.x();
    point->y = g.y();
    return TRUE;
}

BOOL FlashWindow(HWND hwnd, BOOL)
{
    QWidget* w = kvwin::WidgetOf(hwnd);
    if (w == nullptr)
        return FALSE;
    // The result is the state before the call, so it is read before the alert.
    const bool active = w->isActiveWindow();
    QApplication::alert(w);
    return active ? TRUE : FALSE;
}

BOOL ExitWindows(DWORD, UINT)
{
    // Ends this program only, not the desktop session; both arguments are ignored.
    if (Application != nullptr)
        Application->Terminate();
    else
        PostQuitMessage(0);
    return TRUE;
}

namespace kvwin {

namespace {

void FillTrackMenu(QMenu& menu, const std::vector<TrackItem>& items)
{
    for (const TrackItem& item : items) {
        if (item.text == "-") {
            menu.addSeparator();
            continue;
        }
        QString text = QString::fromStdString(item.text);
        text.replace(QLatin1String("&&"), QLatin1String("\x01"));
        // Qt would treat the text after a tab as a shortcut column; spaces keep it in the caption.
        text.replace(QLatin1Char('\t'), QLatin1String("    "));
        text.replace(QLatin1Char('\x01'), QLatin1String("&&"));
        if (!item.submenu.empty()) {
            QMenu* sub = menu.addMenu(text);
            sub->setEnabled(item.enabled);
            FillTrackMenu(*sub, item.submenu);
            continue;
        }
        QAction* a = menu.addAction(text);
        // TrackPopup reads the id back from the chosen action; a submenu's own entry carries none.
        a->setData(item.id);
        a->setEnabled(item.enabled);
        if (item.checked) {
            a->setCheckable(true);
            a->setChecked(true);
        }
    }
}

// A menu opened from the keyboard (no mouse button held) starts on its first item that can be
// chosen, so that Enter at once chooses it; one opened by the mouse starts with none.
void HighlightFirstForKeyboard(QMenu& menu)
{
    if (QGuiApplication::mouseButtons() != Qt::NoButton)
        return;
    for (QAction* a : menu.actions()) {
        if (a->isSeparator() || !a->isEnabled() || !a->isVisible())
            continue;
        // The zero timer fires once exec runs the menu's event loop, when the menu is open. An
        // entry already active by then is left alone, and the timer is dropped if the menu is
        // destroyed first.
        QTimer::singleShot(0, &menu, [&menu, a] {
            if (menu.activeAction() == nullptr)
                menu.setActiveAction(a);
        });
        return;
    }
}

}  // namespace

void SetTrackPopupHook(TrackPopupHook hook) { trackHook = std::move(hook); }

UINT TrackPopup(const std::vector<TrackItem>& items, int x, int y, UINT flags, HWND owner)
{
    // 0 means nothing was chosen, so an item with id 0 cannot be told from a dismissed menu.
    UINT chosen = 0;
    if (trackHook) {
        chosen = trackHook(items);
    } else {
        QMenu menu;
        FillTrackMenu(menu, items);
        vcl::TakeWindowFont(menu, WidgetOf(owner));
        HighlightFirstForKeyboard(menu);
        if (QAction* a = menu.exec(QPoint(x, y)))
            chosen = a->data().toUInt();
    }
    // For a chosen id of 105, TPM_RETURNCMD returns 105 and posts nothing; without it WM_COMMAND
    // with 105 is posted to the owner and TRUE is returned.
    if ((flags & TPM_RETURNCMD) != 0)
        return chosen;
    if (chosen != 0 && owner != 0)
        PostMessage(owner, WM_COMMAND, chosen, 0);
    return chosen != 0 ? TRUE : FALSE;
}

}  // namespace kvwin
