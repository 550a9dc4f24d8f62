/*
 * Cursor handles pass from LoadCursor to SetCursor, which remembers the last one in a file-wide
 * variable and maps it to a Qt shape for the application's override cursor.
 */
#include "platform/win16/kernelsvc.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

HCURSOR CurrentShownCursor = IDC_ARROW;

Qt::CursorShape ShapeOf(HCURSOR cursor)
{
    switch (cursor) {
    case IDC_IBEAM: return Qt::IBeamCursor;
    case IDC_WAIT: return Qt::WaitCursor;
    case IDC_CROSS: return Qt::CrossCursor;
    case IDC_HAND: return Qt::PointingHandCursor;
    default: return Qt::ArrowCursor;
    }
}

} // namespace

// ---- exported functions ----

HCURSOR LoadCursor(HINSTANCE instance, WORD cursorId)
{
    // Tested before the instance, because a nonzero instance is refused for every other cursor.
    if (cursorId == IDC_HAND)
        return IDC_HAND;
    if (instance != 0)
        return 0;
    switch (cursorId) {
    case IDC_ARROW:
    case IDC_IBEAM:
    case IDC_WAIT:
    case IDC_CROSS:
        return cursorId;
    default:
        return 0;
    }
}

HCURSOR SetCursor(HCURSOR cursor)
{
    const HCURSOR previous = CurrentShownCursor;
    CurrentShownCursor = cursor;
    // The cast gives null both without an application and with a console-only QCoreApplication.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        // Qt stacks override cursors, so the stack is emptied first; otherwise setting the arrow
        // could uncover an older shape.
        while (QGuiApplication::overrideCursor() != nullptr)
            QGuiApplication::restoreOverrideCursor();
        if (cursor != 0 && cursor != IDC_ARROW)
            QGuiApplication::setOverrideCursor(QCursor(ShapeOf(cursor)));
    }
    return previous;
}

DWORD GetDialogBaseUnits()
{
    // 16 * 65536 + 8 = 0x00100008.
    return MAKELONG(8, 16);
}
