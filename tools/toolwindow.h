// What the modal tool windows (synchronize, multi-rename) share with the main window.
#pragma once

#include "foundation/tovinform.h"

class QEvent;

// A modal tool window. Minimised, it takes the main window along: the main window is enabled again
// (the modal tool had disabled it), its panel list gets the focus and it goes to the task bar too;
// the restored main window brings the tool back.
class TToolWindow : public tTovinForm {
public:
    explicit TToolWindow(TComponent* owner) : tTovinForm(owner) {}
    // A minimised window (Windows: WM_SIZE with SIZE_MINIMIZED) takes the main window along.
    bool QtEvent(QEvent* event) override;
};
