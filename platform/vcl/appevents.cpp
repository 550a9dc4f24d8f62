// The application object's activation events.
#include <QGuiApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include "platform/vcl/forms.h"
#include "platform/win16/messages.h"

// The desktop tells when the program as a whole gains or loses the focus, or is minimised;
// those notices become the application's events.
void TApplication::HookActivationEvents()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    static QGuiApplication* hooked = nullptr;
    if (app == nullptr || app == hooked)
        return;
    hooked = app;
    QObject::connect(app, &QGuiApplication::applicationStateChanged, app,
                     [this](Qt::ApplicationState state) {
                         // The main form hears of it as WM_ACTIVATEAPP, as on Windows.
                         const HWND main = MainHandle();
                         if (main != 0 && (state == Qt::ApplicationActive || state == Qt::ApplicationInactive))
                             SendMessage(main, WM_ACTIVATEAPP, state == Qt::ApplicationActive ? 1 : 0, 0);
                         if (state == Qt::ApplicationActive && OnActivate)
                             OnActivate(this);
                         else if (state == Qt::ApplicationInactive && OnDeactivate)
                             OnDeactivate(this);
                         else if (state == Qt::ApplicationHidden && OnMinimize)
                             OnMinimize(this);
                     });
    WatchMountTable(app);
}

// A drive that comes or goes changes the mount table; the kernel marks /proc/self/mountinfo
// (POLLPRI) and the main form hears of it as WM_DEVICECHANGE, as from Windows 95.
void TApplication::WatchMountTable(QObject* app)
{
    const int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Exception, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, [this, fd] {
        char buffer[4096];
        ::lseek(fd, 0, SEEK_SET);
        while (::read(fd, buffer, sizeof buffer) > 0) {
        }
        const HWND main = MainHandle();
        if (main != 0)
            SendMessage(main, WM_DEVICECHANGE, 0x0007, 0);   // DBT_DEVNODES_CHANGED
    });
    QObject::connect(notifier, &QObject::destroyed, [fd] { ::close(fd); });
}
