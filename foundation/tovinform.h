// The modal base form of the program's dialogs: a popup owned by the window that opened it, with
// its own modal loop that disables exactly one owner window and keeps the close box meaning
// Cancel.
#pragma once

#include <functional>

#include "platform/vcl/forms.h"

class tTovinForm : public TForm {
public:
    explicit tTovinForm(TComponent* owner);
    const char* WindowClassName() const override { return "tTovinForm"; }
    // Set while the form runs in ShowModalFor; stays set after the loop ends.
    BYTE InModal = 0;
    void CloseOrCancel();
    // Asks the close query once ModalResult is set; a refusal sets it back to 0.
    void ModalCloseQuery();
    void WndProc(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;
};

// Called with every form just before its modal loop runs, the one place where tests and scripted
// runs answer the program's dialogs (the hook usually queues its action with a zero timer). An
// empty hook: the dialogs run for the user.
using ModalShowHook = std::function<void(tTovinForm& form)>;
void SetModalShowHook(ModalShowHook hook);

// Shows the form modally for Owner (0 or the desktop: the form's owner control) and answers its
// ModalResult: 1 OK, 2 Cancel or closed, others as the dialog sets them.
WORD ShowModalFor(HWND owner, tTovinForm* form);
