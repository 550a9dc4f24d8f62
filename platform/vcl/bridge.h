// The Qt side of a control: a widget class that hands its events to the control first.
// Internal to the class library.
#pragma once

#include <QEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QWidget>

#include "platform/vcl/controls.h"

namespace vcl {

// Cleared when the control goes, so that events during its destruction reach nobody.
class BridgeBase {
public:
    TControl* control = nullptr;
};

template <class Base>
class Bridge : public Base, public BridgeBase {
public:
    template <class... Args>
    explicit Bridge(Args&&... args) : Base(std::forward<Args>(args)...)
    {
        this->setMouseTracking(true);
    }

    // The base's own handling, for controls that add to it.
    bool BaseEvent(QEvent* e) { return Base::event(e); }

protected:
    bool event(QEvent* e) override
    {
        if (control != nullptr && !control->Destroying() && e->type() != QEvent::Paint &&
            control->QtEvent(e))
            return true;
        return Base::event(e);
    }
    void paintEvent(QPaintEvent* e) override
    {
        if (control != nullptr && control->SelfPainted()) {
            if (!control->Destroying())
                control->PaintFromQt();
            return;
        }
        Base::paintEvent(e);
    }
};

// The bridge of a widget, or nullptr when it has none.
inline BridgeBase* BridgeOf(QWidget* w)
{
    return dynamic_cast<BridgeBase*>(w);
}

}  // namespace vcl
