// The Qt side of a control: a widget class that hands its events to the control first.
// Internal to the class library.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QWidget>

#include "platform/vcl/controls.h"

namespace vcl {

// Tab or Shift+Tab that a Qt widget inside the control (the edit part of a combo box) would take
// to Qt's own focus chain: the control's form walks its tab order from the control instead.
// False when the control is on no form.
bool TabFromInside(TWinControl* control, bool forward);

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
    // Tab in a widget of Qt's own inside the control (the edit part of a combo box) would walk
    // Qt's focus chain; the control's form walks its own tab order instead. The control's own
    // widget hands Tab to the control first (TWinControl::TabToForm) and never comes here for it.
    bool focusNextPrevChild(bool next) override
    {
        QWidget* focus = QApplication::focusWidget();
        auto* owner = dynamic_cast<TWinControl*>(control);
        if (owner != nullptr && !owner->Destroying() && focus != nullptr && focus != this &&
            this->isAncestorOf(focus) && dynamic_cast<BridgeBase*>(focus) == nullptr && TabFromInside(owner, next))
            return true;
        return Base::focusNextPrevChild(next);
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
