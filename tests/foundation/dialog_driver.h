// Driving a modal input dialog from a test: the action runs once the dialog's modal loop is
// up, and keys go to a control as the user would press them.
#pragma once

#include <functional>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QTimer>
#include <gtest/gtest.h>

#include "foundation/inputdlg.h"
#include "foundation/tovinform.h"

namespace dialogtest {

template <class Form>
void WhenShown(std::function<void(Form&)> action)
{
    SetModalShowHook([action](tTovinForm& f) {
        auto* form = dynamic_cast<Form*>(&f);
        if (form == nullptr) {
            ADD_FAILURE() << "another dialog came up";
            f.ModalResult = mrCancel;
            return;
        }
        QTimer::singleShot(0, [form, action] { action(*form); });
    });
}

inline void PressKey(TWinControl* c, int qtKey)
{
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
    QApplication::sendEvent(c->Widget(), &press);
}

// A user's choice of a combo box's entry, as a click in its dropped-down list makes it (a choice
// the program makes itself reports nothing).
inline void ChooseItem(TComboBox* box, int index)
{
    auto* combo = static_cast<QComboBox*>(box->Widget());
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

}  // namespace dialogtest
