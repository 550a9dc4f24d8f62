/*
 * Puts up a label as a temporary main form, gives it a window handle the rest of the program can
 * use, and withdraws that handle when the label goes.
 */
#include "app/placeholderform.h"

#include <QLabel>
#include <QString>

#include "foundation/mainform.h"
#include "foundation/programstart.h"
#include "platform/win16/user.h"

HWND CreatePlaceholderMainForm()
{
    auto* form = new QLabel(
        QString::fromUtf8("Korvane\n\nThe start-up has run; the main window is not built yet."));
    form->setAlignment(Qt::AlignCenter);
    form->setWindowTitle(QString::fromUtf8(kApplicationTitle));
    form->resize(640, 400);
    form->setAttribute(Qt::WA_DeleteOnClose);
    const HWND handle = kvwin::CreateHandle(kMainFormClass, kApplicationTitle, nullptr, 0, form);
    SetMainFormHandle(handle);
    // WA_DeleteOnClose makes closing destroy the label, which runs this clean-up.
    QObject::connect(form, &QObject::destroyed, [] {
        DestroyWindow(MainFormHandle());
        SetMainFormHandle(0);
    });
    ShowWindow(handle, FirstShowState);
    return handle;
}
