// The controls of the hand-built forms: a named control placed on its parent (tests and the
// translation find it by its name), a caption label, and the OK and Cancel buttons, with the tags the translation knows them by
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
// The Help button (tag 4003): opens the help file at the form's help context as it is when clicked.
TButton* MakeHelpButton(TForm* form, const char* name, TButtonPlace place);

// The owner is the parent unless another is given (a control on a panel that its form must reach
// for translation and mirroring).
template <typename Control>
Control* MakeControl(TWinControl* parent, const char* name, int x, int y, int w, int h,
                     TComponent* owner = nullptr)
{
    auto* c = new Control(owner != nullptr ? owner : parent);
    c->Name = name;
    c->SetParent(parent);
    c->SetBounds(x, y, w, h);
    return c;
}

// A caption line 16 pixels high in front of a field.
TLabel* MakeCaptionLabel(TWinControl* parent, const char* caption, int x, int y, int w = 90);
