#include "platform/win16/sysparams.h"

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusReply>

#include "platform/host/globalreset.h"

namespace {

constexpr const char* kService = "org.freedesktop.ScreenSaver";
constexpr const char* kPath = "/org/freedesktop/ScreenSaver";
constexpr const char* kConnection = "korvane-screensaver";

// The cookie of the inhibition this process holds; 0 none.
uint inhibitCookie = 0;
// The session bus address the connection was made for, while there is one.
bool haveConnection = false;
QString connectedAddress;

void DropBus()
{
    if (haveConnection)
        QDBusConnection::disconnectFromBus(kConnection);
    haveConnection = false;
    inhibitCookie = 0;
}

// The session bus the environment names now: the connection is made once per address, so a
// missing bus is tried once, and a bus that changed (another login, a test's own bus) is reached.
QDBusConnection SaverBus()
{
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (haveConnection && address == connectedAddress)
        return QDBusConnection(kConnection);
    DropBus();
    haveConnection = true;
    connectedAddress = address;
    if (address.isEmpty())
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnection);
    return QDBusConnection::connectToBus(address, kConnection);
}

bool BusHasScreenSaver()
{
    QDBusConnection bus = SaverBus();
    if (!bus.isConnected() || bus.interface() == nullptr)
        return false;
    const QDBusReply<bool> registered = bus.interface()->isServiceRegistered(kService);
    return registered.isValid() && registered.value();
}

QDBusMessage CallSaver(const char* method, const QList<QVariant>& arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, method);
    call.setArguments(arguments);
    return SaverBus().call(call);
}

bool Inhibit()
{
    if (inhibitCookie != 0)
        return true;
    const QDBusReply<uint> reply = CallSaver("Inhibit", {QString("Korvane"), QString("parallel-cable server")});
    if (!reply.isValid() || reply.value() == 0)
        return false;
    inhibitCookie = reply.value();
    return true;
}

bool UnInhibit()
{
    if (inhibitCookie == 0)
        return true;
    const QDBusMessage reply = CallSaver("UnInhibit", {inhibitCookie});
    inhibitCookie = 0;
    return reply.type() != QDBusMessage::ErrorMessage;
}

void ResetScreenSaver()
{
    if (inhibitCookie != 0)
        (void)UnInhibit();
    DropBus();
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
