#include "platform/win16/sysparams.h"

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusInterface>
#include <QtDBus/QDBusReply>

#include "platform/host/globalreset.h"

namespace {

constexpr const char* kService = "org.freedesktop.ScreenSaver";
constexpr const char* kPath = "/org/freedesktop/ScreenSaver";

// The cookie of the inhibition this process holds; 0 none.
uint inhibitCookie = 0;

bool BusHasScreenSaver()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr)
        return false;
    const QDBusReply<bool> registered = bus.interface()->isServiceRegistered(kService);
    return registered.isValid() && registered.value();
}

bool Inhibit()
{
    if (inhibitCookie != 0)
        return true;
    QDBusInterface saver(kService, kPath, kService, QDBusConnection::sessionBus());
    const QDBusReply<uint> reply = saver.call("Inhibit", QString("Korvane"), QString("parallel-cable server"));
    if (!reply.isValid() || reply.value() == 0)
        return false;
    inhibitCookie = reply.value();
    return true;
}

bool UnInhibit()
{
    if (inhibitCookie == 0)
        return true;
    QDBusInterface saver(kService, kPath, kService, QDBusConnection::sessionBus());
    const QDBusMessage reply = saver.call("UnInhibit", inhibitCookie);
    inhibitCookie = 0;
    return reply.type() != QDBusMessage::ErrorMessage;
}

void ResetScreenSaver()
{
    if (inhibitCookie != 0)
        (void)UnInhibit();
}

const kvhost::GlobalReset kReset(kvhost::ResetStage::Platform, &ResetScreenSaver);

}  // namespace

BOOL SystemParametersInfo(UINT action, UINT uiParam, void* param, UINT)
{
    if (action == SPI_GETSCREENSAVEACTIVE) {
        if (param == nullptr)
            return FALSE;
        *static_cast<BOOL*>(param) = inhibitCookie == 0 && BusHasScreenSaver() ? TRUE : FALSE;
        return TRUE;
    }
    if (action == SPI_SETSCREENSAVEACTIVE) {
        if (uiParam == 0)
            return BusHasScreenSaver() && Inhibit() ? TRUE : FALSE;
        return UnInhibit() ? TRUE : FALSE;
    }
    return FALSE;
}
