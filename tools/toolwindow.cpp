/*
 * Catches a tool window's change to minimised, minimises the main window with it, then passes the
 * event on to the base form.
 */
#include "tools/toolwindow.h"

#include <QEvent>

#include "foundation/mainform.h"
#include "foundation/panelaccess.h"
#include "foundation/panelstate.h"
#include "foundation/progress.h"
#include "platform/win16/user.h"

namespace {

void MinimizeWithMainWindow(HWND tool)
{
    const HWND main = MainFormHandle();
    if (main == 0)
        return;
    // Enabling comes first, since a disabled window cannot take the focus.
    EnableWindow(main, TRUE);
    FocusPanelListControl(ActivePanel);
    ShowWindow(main, SW_MINIMIZE);
    SetCurrentToolWindow(tool);
}

}  // namespace

bool TToolWindow::QtEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange && WindowState() == TWindowState::wsMinimized)
        MinimizeWithMainWindow(Handle());
    return tTovinForm::QtEvent(event);
}
