// The OK and Cancel buttons of the hand-built forms, with the tags the translation knows them by
// (4001 OK, 4002 Cancel): OK is the default button (Enter), Cancel takes Esc; a form with one
// button has it take both.
#pragma once

#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"

struct TButtonPlace {
    int left, top, width, height;
};

// Each closes its form with the modal result given; a form that decides in its click handler
// passes mrNone. The owner is the parent unless another is given (a button on a panel of a form).
TButton* MakeOkButton(TWinControl* parent, const char* name, const char* caption, TButtonPlace place,
                      int modalResult = mrOk, TComponent* owner = nullptr);
// The one button of a form that only shows something: OK, which takes Enter and Esc alike.
TButton* MakeCloseButton(TWinControl* parent, const char* name, const char* caption, TButtonPlace place,
                         int modalResult = mrOk, TComponent* owner = nullptr);
TButton* MakeCancelButton(TWinControl* parent, const char* name, TButtonPlace place, int modalResult = mrCancel,
                          TComponent* owner = nullptr);
