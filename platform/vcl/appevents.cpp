// The application object's message filter and activation events.
#include <QGuiApplication>

#include "platform/vcl/forms.h"
#include "platform/win16/messages.h"

// TApplication.OnMessage: the class library hands each posted message to the filter first.
void TApplication::SetOnMessage(std::function<bool(MSG&)> filter)
{
    kvwin::SetMessageFilter(std::move(filter));
}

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
                         if (state == Qt::ApplicationActive && OnActivate)
                             OnActivate(this);
                         else if (state == Qt::ApplicationInactive && OnDeactivate)
                             OnDeactivate(this);
                         else if (state == Qt::ApplicationHidden && OnMinimize)
                             OnMinimize(this);
                     });
}
