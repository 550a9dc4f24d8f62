/*
 * Builds the OK, Cancel and Help buttons and the caption labels for forms that are put together in
 * code. The button makers go through MakeButton, which creates, names and places the control; they
 * then add the key or click behaviour that sets them apart. An owner frees its controls, so
 * callers just use the returned pointers.
 */
#include "foundation/formbuttons.h"

namespace {

TButton* MakeButton(TWinControl* parent, TComponent* owner, const char* name, const char* caption, TButtonPlace place,
                    int tag, int modalResult)
{
    // The owner frees the button, the parent shows it; without a separate owner the parent does
    // both.
    auto* button = new TButton(owner != nullptr ? owner : parent);
    button->Name = name;
    button->SetParent(parent);
    button->SetBounds(place.left, place.top, place.width, place.height);
    button->Tag = tag;
    button->SetCaption(caption);
    button->ModalResult = modalResult;
    return button;
}

}  // namespace

TButton* MakeOkButton(TWinControl* parent, const char* name, const char* caption, TButtonPlace place, int modalResult,
                      TComponent* owner)
{
    TButton* ok = MakeButton(parent, owner, name, caption, place, 4001, modalResult);
    ok->SetDefault(true);
    return ok;
}

TButton* MakeCloseButton(TWinControl* parent, const char* name, const char* caption, TButtonPlace place,
                         int modalResult, TComponent* owner)
{
    TButton* ok = MakeOkButton(parent, name, caption, place, modalResult, owner);
    ok->SetCancel(true);
    return ok;
}

TButton* MakeCancelButton(TWinControl* parent, const char* name, TButtonPlace place, int modalResult, TComponent* owner)
{
    TButton* cancel = MakeButton(parent, owner, name, "Cancel", place, 4002, modalResult);
    cancel->SetCancel(true);
    return cancel;
}

TButton* MakeHelpButton(TForm* form, const char* name, TButtonPlace place)
{
    TButton* help = MakeButton(form, nullptr, name, "&Help", place, 4003, mrNone);
    // The handler keeps the bare form pointer, which holds as long as the button does because the
    // form is also its owner.
    help->OnClick = [form](TObject*) { Application->HelpContext(form->HelpContext); };
    return help;
}

TLabel* MakeCaptionLabel(TWinControl* parent, const char* caption, int x, int y, int w)
{
    auto* l = new TLabel(parent);
    l->SetParent(parent);
    l->SetBounds(x, y, w, 16);
    l->SetCaption(caption);
    return l;
}
